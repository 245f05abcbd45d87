// Dialog boxes: creation from a template, the modal loop, EndDialog and the default dialog
// procedure.
//
// DS_SYSMODAL disables the other top-level windows of the process for the run.
#include <cstring>
#include <string>
#include <vector>

#include "dialog/dialog_state.h"
#include "winplat/resource_templates.h"
#include "winplat/testing.h"
#include "winplat/user.h"

using namespace win::dlg;

namespace win::dlg {
namespace {

// Builds dialogs from binary templates and runs them. The DialogBox and CreateDialog entry points
// find the template bytes and hand them to create_dialog, which makes the window, its record and
// its controls and sends WM_INITDIALOG. Modal dialogs go on to run_modal, which handles messages
// until the record is marked ended, the window is gone or WM_QUIT arrives. Messages for the window
// reach DefDlgProc, which asks the application's dialog procedure first. Application code may
// destroy the window in many of these calls, so the window and its record are checked again after
// them.
const char* predefined_class(uint8_t b) {
  switch (b) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return nullptr;
  }
}

// Climbs from a child window to the first ancestor without WS_CHILD, since only a top-level window
// can own a dialog.
HWND top_level_of(HWND h) {
  while (h && (GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = GetParent(h);
  return h;
}

SIZE font_units(HFONT font) {
  // Stays in force when no device context or metrics can be had.
  SIZE s{8, 16};
  HDC dc = GetDC(nullptr);
  if (!dc) return s;
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc, &tm)) {
    s.cx = tm.tmAveCharWidth;
    s.cy = tm.tmHeight;
  }
  // The font must not stay selected in a context that is given back.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return s;
}

}  // namespace

// Steps 1-5 of every dialog: font, window, controls, WM_INITDIALOG. 0 on failure (nothing left).
HWND create_dialog(HINSTANCE inst, const void* data, size_t size, HWND parent, DLGPROC proc,
                 LPARAM param, bool modal, uint16_t template_id) {
  register_dialog_classes();
  auto parsed = parse_dialog_template(data, size);
  if (!parsed.is_ok()) {
    DLG_LOG("dialog template %u: corrupt", unsigned(template_id));
    return nullptr;
  }
  const DialogTemplate& t = parsed.value();

  HFONT font = nullptr;
  SIZE units;
  DWORD base = GetDialogBaseUnits();
  // The system's base units hold unless the template brings a font that can be created.
  units.cx = LOWORD(base);
  units.cy = HIWORD(base);
  if ((t.style & DS_SETFONT) && t.has_font) {
    // Turns points into pixels at 96 per inch; the minus sign asks for character height rather
    // than cell height. 9 points give -12.
    font = CreateFont(-mul_div(t.point_size, 96, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0,
                      0, 0, t.face.c_str());
    if (font) units = font_units(font);
  }

  // Kept hidden while the controls are made. The wish to be visible is saved in the record and
  // acted on later.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD ex_style = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  HWND owner = nullptr;
  bool child = (style & WS_CHILD) != 0;
  if (child) {
    owner = parent;
  } else if (parent) {
    owner = top_level_of(parent);
  }
  HMENU menu = nullptr;
  if (!child && (t.menu_id || !t.menu_name.empty())) {
    menu = LoadMenu(inst, t.menu_id ? MAKEINTRESOURCE(t.menu_id) : t.menu_name.c_str());
    if (!menu) DLG_LOG("dialog template %u: no menu", unsigned(template_id));
  }
  // Template units are a quarter of the character width and an eighth of its height. With units of
  // 8 by 16, x = 10 and y = 10 both give 20 pixels.
  RECT r{mul_div(t.x, units.cx, 4), mul_div(t.y, units.cy, 8), 0, 0};
  r.right = r.left + mul_div(t.cx, units.cx, 4);
  r.bottom = r.top + mul_div(t.cy, units.cy, 8);
  // The template's size is that of the client area, so the frame, caption and menu are added
  // around it.
  AdjustWindowRectEx(&r, style, menu ? TRUE : FALSE, ex_style);
  // Positions count from the owner's client area. DS_ABSALIGN keeps screen coordinates, and a
  // child is already placed relative to its parent.
  if (owner && !(t.style & DS_ABSALIGN) && !child) {
    POINT o{0, 0};
    ClientToScreen(owner, &o);
    OffsetRect(&r, o.x, o.y);
  }
  const char* cls = t.class_name.empty() ? "#32770" : t.class_name.c_str();
  HWND dlg = CreateWindowEx(ex_style, cls, t.caption.c_str(), style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, owner, menu, inst, nullptr);
  if (!dlg) {
    DLG_LOG("dialog template %u: class \"%s\" refused", unsigned(template_id), cls);
    // There is no record yet that would free the font, so it is released here along with the menu.
    if (font) DeleteObject(font);
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  // From here on the record owns the font, and WM_NCDESTROY deletes it. Later failures need only
  // destroy the window.
  DialogRecord& rec = make_record(dlg);
  rec.font = font;
  rec.units = units;
  rec.modal = modal;
  rec.template_id = template_id;
  rec.visible_style = (t.style & WS_VISIBLE) != 0;
  if (template_id) record_dialog_template(dlg, template_id);
  // Set after creation, so the dialog procedure does not see the messages sent during
  // CreateWindowEx.
  SetWindowLong(dlg, DWL_DLGPROC, (LONG_PTR)proc);
  if (font) SendMessage(dlg, WM_SETFONT, (WPARAM)(UINT_PTR)font, 0);

  for (const DialogItemTemplate& it : t.items) {
    // Making the previous control may have run code that destroyed the dialog.
    if (!IsWindow(dlg)) return nullptr;
    const char* icls = it.class_byte ? predefined_class(it.class_byte) : it.class_name.c_str();
    if (!icls) icls = it.class_name.c_str();
    LPCSTR text = it.text_is_ordinal ? MAKEINTRESOURCE(it.text_ordinal) : it.text.c_str();
    // Points into the parsed template, which is gone when create_dialog returns, so a control must
    // copy what it wants to keep.
    void* extra = it.extra.empty() ? nullptr : (void*)it.extra.data();
    int x = mul_div(it.x, units.cx, 4), y = mul_div(it.y, units.cy, 8);
    int cx = mul_div(it.cx, units.cx, 4), cy = mul_div(it.cy, units.cy, 8);
    HWND ctl = CreateWindowEx(WS_EX_NOPARENTNOTIFY, icls, text, it.style | WS_CHILD, x, y, cx, cy,
                              dlg, (HMENU)(UINT_PTR)it.id, inst, extra);
    if (!ctl) {
      DLG_LOG("dialog template %u: control %u of class \"%s\" failed", unsigned(template_id),
              unsigned(it.id), icls);
      DestroyWindow(dlg);
      return nullptr;
    }
    if (font) SendMessage(ctl, WM_SETFONT, (WPARAM)(UINT_PTR)font, 0);
    // The control itself says whether it is a default button. If several do, the last one becomes
    // the default id.
    if (dlg_code(ctl) & DLGC_DEFPUSHBUTTON) {
      if (DialogRecord* dr = record(dlg)) {
        dr->has_def_id = true;
        dr->def_id = it.id;
      }
    }
  }
  if (!IsWindow(dlg)) return nullptr;
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  LRESULT init = SendMessage(dlg, WM_INITDIALOG, (WPARAM)(UINT_PTR)first, param);
  if (!IsWindow(dlg)) return nullptr;
  // A nonzero answer to WM_INITDIALOG asks for the focus on the first tab stop. With zero the
  // focus is left as the dialog procedure set it.
  if (init && first) win::dialog_set_focus(dlg, first, true);
  if (t.style & WS_VISIBLE) {
    DialogRecord* dr = record(dlg);
    // Modal dialogs are shown by run_modal. One that was ended during WM_INITDIALOG is not shown
    // at all.
    if (!modal && !(dr && dr->ended)) ShowWindow(dlg, SW_SHOWNORMAL);
  }
  return dlg;
}

namespace {

// A copy of the template, so that the resource or memory block can be released before the dialog
// is built.
struct Loaded {
  std::vector<uint8_t> bytes;
  uint16_t id = 0;
  bool ok = false;
};

Loaded load_template(HINSTANCE inst, LPCSTR name) {
  Loaded l;
  // A template found by name has id 0, and create_dialog then records no template for the window.
  l.id = IS_INTRESOURCE(name) ? LOWORD((ULONG_PTR)name) : 0;
  HRSRC rs = FindResource(inst, name, RT_DIALOG);
  if (!rs) return l;
  HGLOBAL h = LoadResource(inst, rs);
  const void* p = h ? LockResource(h) : nullptr;
  DWORD n = SizeofResource(inst, rs);
  if (p && n) {
    l.bytes.assign((const uint8_t*)p, (const uint8_t*)p + n);
    l.ok = true;
  }
  if (h) {
    UnlockResource(h);
    FreeResource(h);
  }
  if (!l.ok) DLG_LOG("dialog template: not found");
  return l;
}

Loaded lock_block(HGLOBAL h) {
  Loaded l;
  const void* p = h ? GlobalLock(h) : nullptr;
  if (!p) return l;
  DWORD n = GlobalSize(h);
  l.bytes.assign((const uint8_t*)p, (const uint8_t*)p + n);
  l.ok = true;
  GlobalUnlock(h);
  return l;
}

struct Disabled {
  std::vector<HWND> windows;
};

BOOL CALLBACK collect_top(HWND h, LPARAM lp) {
  auto* d = (Disabled*)lp;
  // Windows that were already disabled are left out, so run_modal does not enable them at the end.
  if (IsWindowEnabled(h)) d->windows.push_back(h);
  return TRUE;
}

}  // namespace

// Returns the value given to EndDialog cut to 16 bits, or -1 without a window. The dialog is
// destroyed before the return.
int run_modal(HWND dlg, int filter_code) {
  if (!dlg) return -1;
  HWND owner = GetWindow(dlg, GW_OWNER);
  bool disabled_owner = false;
  Disabled sys;
  DWORD style = GetWindowLong(dlg, GWL_STYLE);
  DialogRecord* rec = record(dlg);
  // EndDialog may already have been called in WM_INITDIALOG. Then no window is disabled and the
  // loop stops on its first check.
  bool ended_early = rec && rec->ended;
  if (!ended_early) {
    // Remembered only if this call disabled the owner, so an owner disabled by an outer dialog
    // stays disabled.
    if (owner && IsWindowEnabled(owner)) {
      EnableWindow(owner, FALSE);
      disabled_owner = true;
    }
    if (style & DS_SYSMODAL) {
      EnumWindows(collect_top, (LPARAM)&sys);
      // The dialog must stay enabled itself, or it could take no input.
      std::erase(sys.windows, dlg);
      for (HWND h : sys.windows) EnableWindow(h, FALSE);
    }
  }
  bool shown = false;
  // The template's WS_VISIBLE was taken off for creation; the dialog appears now, or at the first
  // idle point.
  {
    LoopScope scope(filter_code == MSGF_MESSAGEBOX ? LoopKind::MessageBox : LoopKind::DialogBox, dlg);
    bool want_show = rec && rec->visible_style;
    while (IsWindow(dlg)) {
      rec = record(dlg);
      if (!rec || rec->ended) break;
      if (want_show && !shown) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        shown = true;
        // Showing sends messages that may end the dialog, so the checks at the top come first
        // again.
        continue;
      }
      MSG m{};
      if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        rec = record(dlg);
        if (!rec || rec->ended) break;
        // A dialog without WS_VISIBLE appears once the queue is empty, which gives the messages
        // already waiting their turn first.
        if (!shown) {
          ShowWindow(dlg, SW_SHOWNORMAL);
          shown = true;
          continue;
        }
        if (owner && !(style & DS_NOIDLEMSG))
          SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)(UINT_PTR)vok_handle_value(dlg));
        // The owner's WM_ENTERIDLE handler may have ended the dialog. Without this check
        // WaitMessage could sleep with nothing left to wait for.
        rec = record(dlg);
        if (!rec || rec->ended || !IsWindow(dlg)) break;
        WaitMessage();
        continue;
      }
      if (m.message == WM_QUIT) {
        // Posted again so that the loop outside this one sees it and stops too.
        PostQuitMessage(int(m.wParam));
        if ((rec = record(dlg))) {
          rec->ended = true;
          rec->result = 0;
        }
        break;
      }
      if (CallMsgFilter(&m, filter_code)) continue;
      // Keyboard handling for the dialog comes first; only what dialog_keys does not take is
      // translated and dispatched.
      if (!IsWindow(dlg) || !dialog_keys(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
  }
  int result = 0;
  // Keeps the low 16 bits with their sign: 65535 comes back as -1. The result is 0 when the record
  // is gone.
  if ((rec = record(dlg))) result = int16_t(rec->result);
  // Windows are enabled before the dialog is destroyed, because a disabled owner could not be
  // activated in its place.
  for (HWND h : sys.windows)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  if (disabled_owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

namespace {

LRESULT CALLBACK dialog_class_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefDlgProc(h, msg, wp, lp);
}

// For these messages the dialog procedure's own return value is the answer; for others it only
// says whether the message was handled.
bool returns_value(UINT msg) {
  switch (msg) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

bool is_own_control(HWND dlg, HWND h) {
  return h && IsWindow(h) && h != dlg && IsChild(dlg, h);
}

void restore_focus(HWND dlg, DialogRecord& rec) {
  HWND to = rec.focus_save;
  // The saved control may have been destroyed, moved out of the dialog or disabled since, so the
  // first tab stop takes its place.
  if (!is_own_control(dlg, to) || !IsWindowEnabled(to)) to = GetNextDlgTabItem(dlg, nullptr, FALSE);
  if (to) win::dialog_set_focus(dlg, to, false);
}

}  // namespace
}  // namespace win::dlg

namespace win {


void register_control_classes();

void register_dialog_classes() {
  WNDCLASS wc{};
  // The check lets this be called before every dialog without registering the class twice.
  if (!GetClassInfo(nullptr, "#32770", &wc)) {
    wc = WNDCLASS{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = dlg::dialog_class_proc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "#32770";
    register_system_class(wc, 0x8002);
  }
  register_control_classes();
}

SIZE dialog_base_units(HWND dlg) {
  // The record's units follow the dialog's font. Windows without a record get the system's base
  // units.
  if (dlg::DialogRecord* r = dlg::record(dlg)) return r->units;
  DWORD b = GetDialogBaseUnits();
  return SIZE{LOWORD(b), HIWORD(b)};
}

uint16_t dialog_template_id(HWND dlg) {
  dlg::DialogRecord* r = dlg::record(dlg);
  return r ? r->template_id : 0;
}

namespace ctl {
void reset_controls();
}

void reset_dialogs() {
  dlg::drop_all_records();
  dlg::reset_message_boxes();
  ctl::reset_controls();
  register_dialog_classes();
}

namespace {
// Classes exist from the start of the process.
struct Boot {
  Boot() { register_dialog_classes(); }
} boot;
}  // namespace

}  // namespace win

int DialogBox(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc) {
  return DialogBoxParam(inst, name, parent, proc, 0);
}

int DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  Loaded l = load_template(inst, name);
  // -1 stands for a missing template as well as a failed creation, and an EndDialog result of -1
  // looks the same to the caller.
  if (!l.ok) return -1;
  HWND dlg = create_dialog(inst, l.bytes.data(), l.bytes.size(), parent, proc, param, true, l.id);
  return dlg ? run_modal(dlg, MSGF_DIALOGBOX) : -1;
}

int DialogBoxIndirect(HINSTANCE inst, HGLOBAL h, HWND parent, DLGPROC proc) {
  return DialogBoxIndirectParam(inst, h, parent, proc, 0);
}

int DialogBoxIndirectParam(HINSTANCE inst, HGLOBAL h, HWND parent, DLGPROC proc, LPARAM param) {
  Loaded l = lock_block(h);
  if (!l.ok) return -1;
  // A template from memory has no resource id, so 0 is passed.
  HWND dlg = create_dialog(inst, l.bytes.data(), l.bytes.size(), parent, proc, param, true, 0);
  return dlg ? run_modal(dlg, MSGF_DIALOGBOX) : -1;
}

HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc) {
  return CreateDialogParam(inst, name, parent, proc, 0);
}

HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  Loaded l = load_template(inst, name);
  if (!l.ok) return nullptr;
  // Returns without a loop of its own; the caller's message loop must serve the dialog.
  return create_dialog(inst, l.bytes.data(), l.bytes.size(), parent, proc, param, false, l.id);
}

HWND CreateDialogIndirect(HINSTANCE inst, const void* t, HWND parent, DLGPROC proc) {
  return CreateDialogIndirectParam(inst, t, parent, proc, 0);
}

HWND CreateDialogIndirectParam(HINSTANCE inst, const void* t, HWND parent, DLGPROC proc,
                               LPARAM param) {
  if (!t) return nullptr;
  // Inside a global block the parse stops at its end; elsewhere the template's own counts bound
  // it (within 64 KB).
  size_t size = 0xFFFF;
  if (DWORD g = GlobalHandle(t)) {
    auto h = vok_make_handle<HGLOBAL>(LOWORD(g));
    if (auto* base = (const uint8_t*)GlobalLock(h)) {
      size_t offset = size_t((const uint8_t*)t - base);
      DWORD total = GlobalSize(h);
      // Only the part behind the pointer counts: offset 100 in a block of 500 bytes leaves 400. An
      // offset past the end leaves 0.
      size = offset < total ? total - offset : 0;
      GlobalUnlock(h);
    }
  }
  return create_dialog(inst, t, size, parent, proc, param, false, 0);
}

// Only marks the dialog as ended. A modal one is destroyed by run_modal once its loop sees the
// mark; a modeless one is hidden and lives on until someone destroys it. Returns FALSE for a
// window without a record.
BOOL EndDialog(HWND dlg, int result) {
  DialogRecord* r = record(dlg);
  if (!r) return FALSE;
  r->ended = true;
  r->result = result;
  if (r->modal) {
    PostMessage(dlg, WM_NULL, 0, 0);  // wakes the loop when an idle step ended it
  } else {
    ShowWindow(dlg, SW_HIDE);
  }
  return TRUE;
}

LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (!IsWindow(dlg)) return 0;
  auto proc = (DLGPROC)GetWindowLong(dlg, DWL_DLGPROC);
  if (proc) {
    // Cleared first so that a result left by an earlier message is not returned for this one.
    SetWindowLong(dlg, DWL_MSGRESULT, 0);
    BOOL r = proc(dlg, msg, wp, lp);
    if (!IsWindow(dlg)) return 0;
    if (returns_value(msg)) {
      if (r) return LRESULT(r);
    } else if (r) {
      // The procedure handled the message, and its result is what it stored in DWL_MSGRESULT, or 0
      // if it stored nothing.
      return GetWindowLong(dlg, DWL_MSGRESULT);
    }
  }
  // Looked up only after the dialog procedure has run, as that may change or drop the record.
  DialogRecord* rec = record(dlg);
  switch (msg) {
    case WM_ERASEBKGND: {
      auto hdc = (HDC)(UINT_PTR)wp;
      // Sent to the dialog itself, so its procedure can choose the background brush. Such a brush
      // is not deleted here, while the one made below is.
      auto br = (HBRUSH)SendMessage(dlg, WM_CTLCOLOR, wp,
                                    MAKELPARAM(vok_handle_value(dlg), CTLCOLOR_DLG));
      RECT rc;
      GetClientRect(dlg, &rc);
      if (br) {
        FillRect(hdc, &rc, br);
      } else {
        HBRUSH own = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        FillRect(hdc, &rc, own);
        DeleteObject(own);
      }
      return 1;
    }
    case WM_ACTIVATE:
      if (!rec) break;
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        // Saved when the dialog loses activation, for restore_focus to use when it comes back.
        if (is_own_control(dlg, f)) rec->focus_save = f;
      } else {
        restore_focus(dlg, *rec);
      }
      return 0;
    case WM_SETFOCUS:
      if (!rec) break;
      restore_focus(dlg, *rec);
      return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      // A disabled Cancel button means the dialog may not be closed now.
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      // Closing acts like a click on Cancel, and the dialog procedure decides what follows. The
      // command is posted even when there is no such button.
      PostMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(vok_handle_value(cancel), BN_CLICKED));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND to;
      // With a nonzero low word wp is the control to go to. Otherwise wp gives the direction: zero
      // for the next tab stop, nonzero for the previous one.
      if (LOWORD(lp)) {
        to = (HWND)(UINT_PTR)wp;
      } else {
        HWND f = GetFocus();
        // With the focus outside the dialog the search has no starting control.
        if (!is_own_control(dlg, f)) f = nullptr;
        to = GetNextDlgTabItem(dlg, f, wp != 0);
      }
      if (is_own_control(dlg, to)) win::dialog_set_focus(dlg, to, true);
      return 0;
    }
    case DM_GETDEFID:
      // The id is in the low word and DC_HASDEFID in the high word, so a plain 0 means that no
      // default was set.
      if (rec && rec->has_def_id) return MAKELRESULT(rec->def_id, DC_HASDEFID);
      return 0;
    case DM_SETDEFID:
      if (rec) {
        rec->has_def_id = true;
        rec->def_id = WORD(wp);
      }
      return TRUE;
    case WM_GETFONT:
      return rec ? (LRESULT)(UINT_PTR)vok_handle_value(rec->font) : 0;
    case WM_NCDESTROY:
      if (rec) {
        // Controls were given this font, so it is kept until the dialog's last message. After
        // this, record(dlg) finds nothing.
        if (rec->font) DeleteObject(rec->font);
        drop_record(dlg);
      }
      break;
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // Defaults for an owner that did not answer: 0 treats two items as equal, and -1 lets the
      // list box act on the key itself. WM_CTLCOLOR goes on to DefWindowProc.
      if (msg != WM_CTLCOLOR) return msg == WM_COMPAREITEM ? 0 : -1;
      break;
    default:
      break;
  }
  return DefWindowProc(dlg, msg, wp, lp);
}
