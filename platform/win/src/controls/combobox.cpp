// "ComboBox": simple, drop-down and drop-down list combo boxes over an "Edit" field (id 1001) and a
// "ComboLBox" list (id 1000).
//
// The dropped list is a top-level window owned by the combo's dialog, shown under the field with the
// combo's width; it holds the capture while dropped and passes the mouse to the combo, which
// decides. Known gap: CS_SAVEBITS has no save-under yet (USER's), so hiding the list invalidates.
#include <algorithm>
#include <cstring>

#include "controls/control_common.h"
#include "controls/listbox_internal.h"

namespace win::ctl {
namespace {

// The edit's id matters to the code: WM_COMMAND from any other id is ignored.
constexpr WORD kListId = 1000;
constexpr WORD kEditId = 1001;

// Per-window state. `edit` stays null for a drop-down list, which draws its own field, and many
// cases branch on that. `list` is a child in a simple combo and a popup in the other two kinds.
struct ComboState {
  HWND edit = nullptr;
  HWND list = nullptr;
  bool dropped = false;
  // The height asked for at creation, field and list together. The drop-down kinds shrink the
  // window to the field, so this is the only record of how tall the list should be.
  int full_height = 0;
  int field_height = 0;
  // The selection when the list opened; close_up() compares against it to decide on CBN_SELCHANGE.
  int sel_at_drop = -1;
  // Set once the parent has heard of a change made while the list was open, so that closing does
  // not report it twice.
  bool change_reported = false;
  bool has_focus = false;
  bool extended_ui = false;
  bool pressed = false;
  bool filling = false;  // the field is being set from the list: no CBN_EDIT* notices
  HFONT font = nullptr;
};

// The low two style bits hold the kind.
UINT kind(HWND h) { return UINT(style_of(h) & 3); }
bool simple(HWND h) { return kind(h) == CBS_SIMPLE; }
bool drop_list(HWND h) { return kind(h) == CBS_DROPDOWNLIST; }

// Without a list the answer is CB_ERR, which is negative, so callers need only one test for no
// list, no item and no selection.
LRESULT to_list(ComboState* s, UINT msg, WPARAM wp, LPARAM lp) {
  return s->list ? SendMessage(s->list, msg, wp, lp) : CB_ERR;
}

int cur_sel(ComboState* s) { return int(to_list(s, LB_GETCURSEL, 0, 0)); }

// The buffer has one byte more than the reported length for the terminator, and is then cut at the
// first zero byte. A bad index gives an empty string.
std::string item_text(ComboState* s, int i) {
  LRESULT n = to_list(s, LB_GETTEXTLEN, WPARAM(i), 0);
  if (n < 0) return {};
  std::string t(size_t(n) + 1, '\0');
  to_list(s, LB_GETTEXT, WPARAM(i), (LPARAM)t.data());
  t.resize(std::strlen(t.c_str()));
  return t;
}

void draw_field(HWND h, HDC dc) {
  ComboState* s = state_of<ComboState>(h);
  if (!s) return;
  RECT r;
  GetClientRect(h, &r);
  r.bottom = s->field_height;
  // A simple combo has no button, and its edit and list are child windows that paint themselves.
  if (simple(h)) return;
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  RECT btn{r.right - bw, r.top, r.right, r.bottom};
  FillRect(dc, &btn, sys_brush(COLOR_BTNFACE));
  FrameRect(dc, &btn, solid_brush(RGB(0, 0, 0)));
  RECT in = btn;
  InflateRect(&in, -1, -1);
  if (s->pressed)
    bevel(dc, in, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
  else
    bevel(dc, in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  int cx = (btn.left + btn.right) / 2, cy = (btn.top + btn.bottom) / 2;
  // The arrow is four rows, each shorter by one pixel at both ends: the first goes from cx - 3 to
  // cx + 4, the last from cx to cx + 1.
  for (int k = 0; k < 4; ++k) line(dc, cx - 3 + k, cy - 1 + k, cx + 4 - k, cy - 1 + k, RGB(0, 0, 0));
  // With an edit field only the button is drawn here; the edit paints the rest.
  if (!drop_list(h)) return;
  RECT f{r.left, r.top, btn.left, r.bottom};
  HBRUSH bg = ctl_color(h, dc, CTLCOLOR_EDIT);
  FillRect(dc, &f, bg);
  FrameRect(dc, &f, solid_brush(RGB(0, 0, 0)));
  InflateRect(&f, -2, -2);
  int sel = cur_sel(s);
  DWORD st = style_of(h);
  if (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_COMBOBOX;
    di.CtlID = id_of(h);
    // With no selection this is -1 as unsigned, and itemData is 0. The parent's WM_DRAWITEM code
    // has to expect that.
    di.itemID = UINT(sel);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (s->has_focus ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = f;
    di.itemData = sel >= 0 ? DWORD(to_list(s, LB_GETITEMDATA, WPARAM(sel), 0)) : 0;
    if (HWND p = GetParent(h)) SendMessage(p, WM_DRAWITEM, di.CtlID, (LPARAM)&di);
    return;
  }
  HGDIOBJ old = select_font(dc, s->font);
  std::string t = sel >= 0 ? item_text(s, sel) : std::string();
  // The highlight shows focus only while the list is closed; once dropped, the list carries it.
  if (s->has_focus && !s->dropped) {
    FillRect(dc, &f, sys_brush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  RECT tr = f;
  tr.left += 1;
  draw_label(h, dc, t, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

void draw_now(HWND h) {
  if (!IsWindowVisible(h)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  draw_field(h, dc);
  ReleaseDC(h, dc);
}

// The field shows the list's selection.
void update_field(HWND h, ComboState* s) {
  int sel = cur_sel(s);
  if (s->edit) {
    std::string t = sel >= 0 ? item_text(s, sel) : std::string();
    // Setting the text makes the edit send EN_UPDATE and EN_CHANGE as if the user had typed. The
    // flag holds them back in WM_COMMAND, and must be cleared afterwards or real typing would go
    // unreported.
    s->filling = true;
    SetWindowText(s->edit, t.c_str());
    if (!IsWindow(h) || !(s = state_of<ComboState>(h))) return;
    s->filling = false;
    // Selects the whole text, so the next typed character replaces it.
    SendMessage(s->edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
  draw_now(h);
}

void place_list(HWND h, ComboState* s) {
  RECT wr;
  GetWindowRect(h, &wr);
  int ih = int(to_list(s, LB_GETITEMHEIGHT, 0, 0));
  // The list gets what the field leaves of the full height, but at least one item plus 2 pixels of
  // border, or 18 if the item height is unknown.
  int height = std::max(s->full_height - s->field_height, ih > 0 ? ih + 2 : 18);
  // Rounds down to whole items: full height 100 and field 22 leave 78; with items of 16, 76 / 16
  // is 4, so the list is 4 * 16 + 2 = 66 high.
  if (ih > 0 && !(style_of(h) & CBS_NOINTEGRALHEIGHT)) height = std::max(ih, (height - 2) / ih * ih) + 2;
  SetWindowPos(s->list, HWND_TOP, wr.left, wr.top + s->field_height, wr.right - wr.left, height,
               SWP_NOACTIVATE);
}

void drop(HWND h, ComboState* s) {
  if (simple(h) || s->dropped || !s->list) return;
  // Sent before the selection is read and the list is placed, so a parent may fill the list in its
  // handler. That handler may also destroy the combo, hence the new lookup.
  notify(h, CBN_DROPDOWN);
  if (!IsWindow(h) || !(s = state_of<ComboState>(h))) return;
  s->sel_at_drop = cur_sel(s);
  s->change_reported = false;
  s->dropped = true;
  place_list(h, s);
  // Shown without activation, so the dialog stays active and the keyboard focus stays with the
  // combo.
  ShowWindow(s->list, SW_SHOWNA);
  int sel = cur_sel(s);
  if (sel >= 0) {
    int top = int(to_list(s, LB_GETTOPINDEX, 0, 0));
    if (sel < top) to_list(s, LB_SETTOPINDEX, WPARAM(sel), 0);
  }
  // With the capture, clicks outside the list reach it as well, which is how mouse_from_list()
  // learns that it should close.
  SetCapture(s->list);
  draw_now(h);
}

// Ok and Cancel each send their own CBN_SELEND notice, and only Ok can go on to CBN_SELCHANGE.
// Quiet is for CB_SHOWDROPDOWN and sends CBN_CLOSEUP alone.
enum class Close { Ok, Cancel, Quiet };

// The parent sees CBN_SELENDOK or CBN_SELENDCANCEL while the list is still open, then CBN_CLOSEUP,
// then perhaps CBN_SELCHANGE. Each notice can destroy the combo, so the state is fetched again
// after it.
void close_up(HWND h, ComboState* s, Close how) {
  if (!s->dropped) return;
  if (how == Close::Ok) notify(h, CBN_SELENDOK);
  if (how == Close::Cancel) notify(h, CBN_SELENDCANCEL);
  if (!IsWindow(h) || !(s = state_of<ComboState>(h))) return;
  // Cleared before the list is hidden and CBN_CLOSEUP goes out, so a nested call made from there
  // returns at once.
  s->dropped = false;
  s->pressed = false;
  ShowWindow(s->list, SW_HIDE);
  // Released only if the list still has it; another window may have taken the capture since.
  if (GetCapture() == s->list) ReleaseCapture();
  draw_now(h);
  notify(h, CBN_CLOSEUP);
  if (!IsWindow(h) || !(s = state_of<ComboState>(h))) return;
  // Opened on item 2 and released over item 5, this reports once. If arrow keys made the move,
  // key_select() has already reported it and nothing more is sent.
  if (how == Close::Ok && cur_sel(s) != s->sel_at_drop && !s->change_reported) {
    s->change_reported = true;
    notify(h, CBN_SELCHANGE);
  }
}

// A selection change by the keyboard: field updated, CBN_SELCHANGE.
void key_select(HWND h, ComboState* s, int to) {
  int n = int(to_list(s, LB_GETCOUNT, 0, 0));
  if (n <= 0) return;
  // Callers may pass any target: Page Up from item 3 asks for -5 and gets 0.
  to = std::clamp(to, 0, n - 1);
  // No move, no notice: Up on the first item stays silent.
  if (to == cur_sel(s)) return;
  to_list(s, LB_SETCURSEL, WPARAM(to), 0);
  update_field(h, s);
  // Set before the notice, while `s` is still known to be good; the parent's handler may destroy
  // the combo.
  if (s->dropped) s->change_reported = true;
  notify(h, CBN_SELCHANGE);
}

// True means the key is used up; on false the caller hands it to DefWindowProc.
bool key(HWND h, ComboState* s, WPARAM vk, bool alt) {
  int sel = cur_sel(s), n = int(to_list(s, LB_GETCOUNT, 0, 0));
  // Alt with either arrow toggles the list, whichever the direction, as F4 does below.
  if (alt && (vk == VK_DOWN || vk == VK_UP)) {
    if (s->dropped) close_up(h, s, Close::Ok);
    else drop(h, s);
    return true;
  }
  switch (vk) {
    case VK_F4:
      if (s->dropped) close_up(h, s, Close::Ok);
      else drop(h, s);
      return true;
    // With no selection both arrows go to the first item.
    case VK_UP: key_select(h, s, sel < 0 ? 0 : sel - 1); return true;
    case VK_DOWN: key_select(h, s, sel < 0 ? 0 : sel + 1); return true;
    // A page is a fixed 8 items, whatever the height of the list. From no selection, -1, Page Down
    // lands on 7.
    case VK_PRIOR: key_select(h, s, sel - 8); return true;
    case VK_NEXT: key_select(h, s, sel + 8); return true;
    // Home and End move the selection only in a drop-down list; the kinds with an edit field
    // report them as not handled.
    case VK_HOME: if (drop_list(h)) key_select(h, s, 0); return drop_list(h);
    case VK_END: if (drop_list(h)) key_select(h, s, n - 1); return drop_list(h);
    default: return false;
  }
}

void focus_in(HWND h, ComboState* s) {
  // Focus can be announced more than once, as by repeated EN_SETFOCUS; the flag keeps CBN_SETFOCUS
  // and CBN_KILLFOCUS in pairs.
  if (s->has_focus) return;
  s->has_focus = true;
  draw_now(h);
  notify(h, CBN_SETFOCUS);
}

void focus_out(HWND h, ComboState* s) {
  if (!s->has_focus) return;
  // The open list is closed first, so CBN_CLOSEUP comes before CBN_KILLFOCUS.
  close_up(h, s, Close::Cancel);
  if (!IsWindow(h) || !(s = state_of<ComboState>(h))) return;
  s->has_focus = false;
  draw_now(h);
  notify(h, CBN_KILLFOCUS);
}

// Handles the mouse while the list is dropped. `lp` is in the list's client coordinates: the item
// lookup takes it as it is, while the tests against field and list need the screen point.
void mouse_from_list(HWND h, ComboState* s, UINT msg, LPARAM lp) {
  POINT lpnt = MAKEPOINT(lp);
  int i = int(to_list(s, kLbItemFromPoint, 0, lp));
  POINT sp = lpnt;
  ClientToScreen(s->list, &sp);
  RECT field;
  GetWindowRect(h, &field);
  field.bottom = field.top + s->field_height;
  bool on_field = PtInRect(&field, sp) != 0;
  switch (msg) {
    case WM_MOUSEMOVE:
      // The highlight follows the pointer with no button held, and an edit field follows it. The
      // parent hears nothing until the list closes.
      if (i >= 0 && i != cur_sel(s)) {
        to_list(s, kLbHighlight, WPARAM(i), 0);
        if (s->edit) update_field(h, s);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A press on an item waits for the release, so the user can still drag to another one.
      if (i >= 0) break;
      if (on_field) {
        close_up(h, s, Close::Ok);
      } else {
        RECT lr;
        GetWindowRect(s->list, &lr);
        // Inside the list's window but on no item, such as its border, a press changes nothing.
        // Outside both list and field it cancels.
        if (!PtInRect(&lr, sp)) close_up(h, s, Close::Cancel);
      }
      break;
    case WM_LBUTTONUP:
      // A release off the items leaves the list open. The click that opened it ends this way, with
      // the pointer still on the field.
      if (i >= 0) {
        to_list(s, kLbHighlight, WPARAM(i), 0);
        update_field(h, s);
        close_up(h, s, Close::Ok);
      }
      break;
    default:
      break;
  }
}

LRESULT CALLBACK combo_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ComboState* s = state_of<ComboState>(h);
  // Covers messages before the state is attached and after it is freed, so the cases below use `s`
  // unchecked until they call out.
  if (!s && msg != WM_NCCREATE) return DefWindowProc(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      attach_state<ComboState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCCALCSIZE:
      // WS_VSCROLL and WS_BORDER belong to the list: the combo has no frame of its own.
      return 0;
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST: {
      RECT wr;
      GetWindowRect(h, &wr);
      return PtInRect(&wr, MAKEPOINT(lp)) ? HTCLIENT : HTNOWHERE;
    }
    case WM_CREATE: {
      auto* cs = (CREATESTRUCT*)lp;
      HINSTANCE inst = cs ? cs->hInstance : nullptr;
      s->full_height = cs ? cs->cy : 0;
      s->field_height = font_height(nullptr) + 6;
      RECT cr;
      GetClientRect(h, &cr);
      DWORD st = style_of(h);
      // The list is told not to round its own height, since place_list() does that from the
      // combo's style.
      DWORD lstyle = WS_BORDER | LBS_NOTIFY | (st & CBS_DISABLENOSCROLL ? LBS_DISABLENOSCROLL : 0) |
                     ((st & WS_VSCROLL) ? WS_VSCROLL : 0) | LBS_NOINTEGRALHEIGHT;
      if (simple(h)) {
        s->list = CreateWindowEx(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | lstyle, 0, s->field_height,
                                 cr.right, std::max(0, int(cr.bottom) - s->field_height), h,
                                 (HMENU)(UINT_PTR)kListId, inst, (void*)h);
      } else {
        // A child would be clipped to the combo, which is only as tall as the field, so the
        // dropped list is a popup owned by the combo's parent.
        HWND owner = GetParent(h);
        s->list = CreateWindowEx(WS_EX_TOPMOST, "ComboLBox", "", WS_POPUP | lstyle, 0, 0, cr.right,
                                 std::max(0, s->full_height - s->field_height), owner, nullptr,
                                 inst, (void*)h);
        // For a popup the menu argument of CreateWindowEx means a menu, not an id, so the id is
        // written afterwards.
        if (s->list) SetWindowWord(s->list, GWW_ID, kListId);
      }
      // -1 from WM_CREATE makes the creation of the combo fail.
      if (!s->list) return -1;
      SendMessage(s->list, kLbSetCombo, (WPARAM)(UINT_PTR)vok_handle_value(h), 0);
      if (!drop_list(h)) {
        int bw = simple(h) ? 0 : GetSystemMetrics(SM_CXVSCROLL);
        DWORD es = WS_CHILD | WS_VISIBLE | WS_BORDER | ((st & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        s->edit = CreateWindowEx(0, "Edit", "", es, 0, 0, cr.right - bw, s->field_height, h,
                                 (HMENU)(UINT_PTR)kEditId, inst, nullptr);
        if (!s->edit) return -1;
      }
      if (!simple(h)) {
        RECT wr;
        GetWindowRect(h, &wr);
        // Shrinks the window to the field. A combo created 100 high with a field of 22 becomes 22
        // high, and the other 78 are left for place_list().
        SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, s->field_height + (wr.bottom - wr.top - cr.bottom),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_DESTROY:
      // A popup list is not destroyed along with the combo as a child is, so it is done here.
      // Clearing the handle makes later to_list() calls answer CB_ERR.
      if (s->list && !(style_of(s->list) & WS_CHILD)) {
        if (GetCapture() == s->list) ReleaseCapture();
        DestroyWindow(s->list);
        s->list = nullptr;
      }
      return 0;
    case WM_NCDESTROY:
      free_state<ComboState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: {
      // While dropped, Enter and Escape close the list rather than the dialog.
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      auto* m = (const MSG*)lp;
      if (s->dropped && m && m->message == WM_KEYDOWN &&
          (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFONT:
      // The handle is only stored and passed on to both parts; nothing here deletes it.
      s->font = (HFONT)(UINT_PTR)wp;
      if (s->edit) SendMessage(s->edit, WM_SETFONT, wp, lp);
      if (s->list) SendMessage(s->list, WM_SETFONT, wp, lp);
      if (LOWORD(lp)) draw_now(h);
      return 0;
    case WM_GETFONT:
      return (LRESULT)(UINT_PTR)vok_handle_value(s->font);
    case WM_SETFOCUS:
      // The edit takes the focus over, and focus_in() then runs from its EN_SETFOCUS. Only a
      // drop-down list keeps the focus itself.
      if (s->edit) {
        SetFocus(s->edit);
        SendMessage(s->edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
      } else {
        focus_in(h, s);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!s->edit) focus_out(h, s);
      return 0;
    case WM_COMMAND: {
      // From the edit field.
      if (LOWORD(wp) != kEditId) return 0;
      // 16-bit packing: the id is in wp and the notification code in the high word of lp.
      switch (HIWORD(lp)) {
        case EN_SETFOCUS: focus_in(h, s); break;
        case EN_KILLFOCUS: {
          HWND f = GetFocus();
          // Focus that moves to the combo or one of its children, such as the list of a simple
          // combo, has not left the control.
          if (f != h && !IsChild(h, f)) focus_out(h, s);
          break;
        }
        case EN_CHANGE:
          if (!s->filling) notify(h, CBN_EDITCHANGE);
          break;
        case EN_UPDATE:
          if (!s->filling) notify(h, CBN_EDITUPDATE);
          break;
        default: break;
      }
      return 0;
    }
    case kLbNotify:
      // While dropped, changes are left to close_up() and key_select(), which decide when the
      // parent is told.
      if (WORD(wp) == LBN_SELCHANGE && !s->dropped) {
        update_field(h, s);
        notify(h, CBN_SELCHANGE);
      } else if (WORD(wp) == LBN_DBLCLK && simple(h)) {
        notify(h, CBN_DBLCLK);
      }
      return 0;
    case kComboMouse:
      if (s->dropped) mouse_from_list(h, s, UINT(wp), lp);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (simple(h)) return 0;
      HWND f = GetFocus();
      // Focus moves before the list opens. SetFocus runs other windows' handlers, so the state is
      // looked up again after it.
      if (s->edit ? f != s->edit : f != h) SetFocus(s->edit ? s->edit : h);
      if (!IsWindow(h) || !(s = state_of<ComboState>(h))) return 0;
      RECT cr;
      GetClientRect(h, &cr);
      POINT p = MAKEPOINT(lp);
      bool on_button = p.x >= cr.right - GetSystemMetrics(SM_CXVSCROLL);
      // A drop-down list opens from anywhere in its field; with an edit field only the button
      // strip at the right counts.
      if (drop_list(h) || on_button) {
        if (s->dropped) {
          close_up(h, s, Close::Ok);
        } else {
          // Set before drop(), whose redraw then shows the button pressed; close_up() resets it.
          s->pressed = true;
          drop(h, s);
        }
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Alt with an arrow key arrives as WM_SYSKEYDOWN, so the message itself tells whether Alt is
      // down.
      bool alt = msg == WM_SYSKEYDOWN;
      if (!alt && s->dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        close_up(h, s, wp == VK_RETURN ? Close::Ok : Close::Cancel);
        return 0;
      }
      if (key(h, s, wp, alt)) return 0;
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CHAR: {
      // Enter and Escape also come as characters. They are swallowed even when the list is closed,
      // so they never reach the search below.
      if (wp == 13 || wp == 27) {
        if (s->dropped) close_up(h, s, wp == 13 ? Close::Ok : Close::Cancel);
        return 0;
      }
      if (!drop_list(h) || wp < 0x20) return 0;
      char t[2] = {char(wp), 0};
      // LB_FINDSTRING starts after the current item and wraps, so repeating a letter steps through
      // its matches: with "Ash" and "Ant" and the first selected, A goes to "Ant" and A again to
      // "Ash".
      int i = int(to_list(s, LB_FINDSTRING, WPARAM(cur_sel(s)), (LPARAM)t));
      if (i >= 0) key_select(h, s, i);
      return 0;
    }
    case CB_GETEDITSEL:
      return s->edit ? SendMessage(s->edit, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      SendMessage(s->edit, EM_SETSEL, 0, lp);
      return TRUE;
    case CB_LIMITTEXT:
      if (!s->edit) return CB_ERR;
      SendMessage(s->edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_ADDSTRING: return to_list(s, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return to_list(s, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: return to_list(s, LB_DELETESTRING, wp, lp);
    case CB_GETCOUNT: return to_list(s, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return cur_sel(s);
    case CB_GETLBTEXT: return to_list(s, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return to_list(s, LB_GETTEXTLEN, wp, lp);
    case CB_RESETCONTENT:
      to_list(s, LB_RESETCONTENT, 0, 0);
      if (s->edit) {
        // Emptying the field is not an edit by the user, so its notices are held back as in
        // update_field().
        s->filling = true;
        SetWindowText(s->edit, "");
        if (!IsWindow(h) || !(s = state_of<ComboState>(h))) return CB_OKAY;
        s->filling = false;
      }
      draw_now(h);
      return CB_OKAY;
    case CB_FINDSTRING: return to_list(s, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return to_list(s, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: {
      LRESULT r = to_list(s, LB_SELECTSTRING, wp, lp);
      // A failed search leaves both the selection and the field text as they were.
      if (r >= 0) update_field(h, s);
      return r;
    }
    case CB_SETCURSEL: {
      LRESULT r = to_list(s, LB_SETCURSEL, wp, 0);
      // Done whatever the result: index -1 clears the selection and LB_SETCURSEL answers with an
      // error, yet the field must still be emptied. No CBN_SELCHANGE is sent, as the program made
      // the change.
      update_field(h, s);
      return r;
    }
    case CB_GETITEMDATA: return to_list(s, LB_GETITEMDATA, wp, 0);
    case CB_SETITEMDATA: return to_list(s, LB_SETITEMDATA, wp, lp);
    case CB_SETITEMHEIGHT:
      // Index -1 stands for the field rather than an item. The cast makes a 16-bit 0xFFFF compare
      // equal to -1.
      if (int16_t(wp) == -1) {
        s->field_height = LOWORD(lp);
        return CB_OKAY;
      }
      return to_list(s, LB_SETITEMHEIGHT, wp, lp);
    case CB_GETITEMHEIGHT:
      if (int16_t(wp) == -1) return s->field_height;
      return to_list(s, LB_GETITEMHEIGHT, wp, 0);
    case CB_SHOWDROPDOWN:
      if (wp) drop(h, s);
      else close_up(h, s, Close::Quiet);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = (LPRECT)lp;
      if (!r) return CB_ERR;
      GetWindowRect(h, r);
      // Reports field and list together in screen coordinates, whether or not the list is open.
      // The height is the one asked for, before rounding to whole items.
      r->bottom = r->top + std::max(s->full_height, s->field_height);
      return CB_OKAY;
    }
    case CB_SETEXTENDEDUI:
      s->extended_ui = wp != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return s->extended_ui;
    case CB_DIR: {
      std::string path = lp ? (LPCSTR)lp : "*.*";
      return dlg::fill_dir_list(h, path, UINT(wp), true);
    }
    case WM_SETTEXT:
      if (s->edit) return SendMessage(s->edit, WM_SETTEXT, wp, lp);
      {
        // A drop-down list has no free text, so setting it selects the item with exactly that
        // text, searching from the top. Without a match the selection stays and the result is
        // CB_ERR.
        LRESULT i = to_list(s, LB_FINDSTRINGEXACT, WPARAM(-1), lp);
        if (i < 0) return CB_ERR;
        to_list(s, LB_SETCURSEL, WPARAM(i), 0);
        draw_now(h);
        return TRUE;
      }
    case WM_GETTEXT: {
      if (s->edit) return SendMessage(s->edit, WM_GETTEXT, wp, lp);
      auto* buf = (LPSTR)lp;
      if (!buf || !wp) return 0;
      int sel = cur_sel(s);
      std::string t = sel >= 0 ? item_text(s, sel) : std::string();
      // wp counts the terminator: a buffer of 5 gets "Hell" from "Hello" and returns 4. Zero was
      // turned away above, where wp - 1 would wrap to a huge size.
      size_t n = std::min(t.size(), size_t(wp - 1));
      std::memcpy(buf, t.data(), n);
      buf[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
      if (s->edit) return SendMessage(s->edit, WM_GETTEXTLENGTH, 0, 0);
      int sel = cur_sel(s);
      return sel >= 0 ? LRESULT(item_text(s, sel).size()) : 0;
    }
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, wp != 0);
      // Only a simple combo's list is always in view and must be disabled too.
      if (s->list && simple(h)) EnableWindow(s->list, wp != 0);
      draw_now(h);
      return 0;
    case WM_ERASEBKGND:
      // No erase is needed: draw_field() fills what it draws and the child windows paint
      // themselves.
      return 1;
    case WM_PAINT:
      return paint_with(h, [&](HDC dc) { draw_field(h, dc); });
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

// With CS_DBLCLKS the second of two fast clicks comes as WM_LBUTTONDBLCLK, which is why the
// procedure handles it together with WM_LBUTTONDOWN.
void register_combobox() { register_control("ComboBox", combo_proc, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace win::ctl
