// MessageBox: a modal dialog built in memory from the type's buttons and USER's captions.
//
// The box is laid out in the System font: the text word-wrapped up to half the screen's width,
// the buttons in a row below it. Known gap: the icon is not drawn (TODO: once statics draw
// icons); its place is kept.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "dialog/dialog_state.h"

namespace win::dlg {
namespace {

// Answers message boxes either from a script or with a real modal dialog. MessageBox turns the
// type into a list of button ids, picks the default and then takes one of two paths. With
// scripting on, it takes the next queued answer and creates no window. Otherwise it measures the
// text, writes a dialog template into a byte vector, creates the box and runs the modal loop until
// box_proc ends it with an id. Both paths append a record to one function-local state, which the
// tests' accessors read, fill and reset.
struct Scripted {
  bool on = false;
  std::deque<int> answers;
  std::vector<MessageBoxRecord> records;
};

Scripted& scripted() {
  static Scripted s;
  return s;
}

// The order is the left-to-right order on screen, and the default-button number counts in it.
// Unknown types give a lone OK, so the list is not empty and ids.size() - 1 cannot wrap.
std::vector<int> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// A missing USER module or string gives the fallback. The buffer holds at most 63 characters and
// the terminator.
std::string user_string(UINT id, const char* fallback) {
  char b[64] = {};
  HMODULE user = GetModuleHandle("USER");
  if (user && LoadString(user, id, b, sizeof b) > 0) return b;
  return fallback;
}

// Low byte first, whatever the host's byte order. Negative coordinates keep their two's complement
// form: -2 is written as FE FF.
void put16(std::vector<uint8_t>& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(unsigned(v) >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, int(v & 0xFFFF));
  put16(b, int(v >> 16));
}
void putsz(std::vector<uint8_t>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

struct BoxState {
  UINT type = 0;
  int def_id = IDOK;
};

// The BoxState belongs to MessageBox's stack frame. That works because the modal loop ends before
// the frame does; a modeless use would need another owner.
BOOL CALLBACK box_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = (BoxState*)GetWindowLong(h, DWL_USER);
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLong(h, DWL_USER, lp);
      st = (BoxState*)lp;
      SendMessage(h, DM_SETDEFID, WPARAM(st->def_id), 0);
      if (HWND b = GetDlgItem(h, st->def_id)) win::dialog_set_focus(h, b, false);
      // FALSE tells the dialog manager that the focus was set here, so it does not move it to the
      // first control.
      return FALSE;
    }
    case WM_COMMAND: {
      if (!st) return FALSE;
      std::vector<int> ids = buttons_of(st->type);
      int id = int(wp);
      // Escape and the system menu's Close arrive as IDCANCEL even when there is no such button. A
      // plain OK box then answers IDOK; a Yes/No box stays open until a button is pressed.
      if (id == IDCANCEL && std::find(ids.begin(), ids.end(), IDCANCEL) == ids.end()) {
        if ((st->type & MB_TYPEMASK) == MB_OK) EndDialog(h, IDOK);
        return TRUE;
      }
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) EndDialog(h, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Windows that are already disabled are left out, so that enabling the list after the box does not
// wake them.
BOOL CALLBACK collect_task_windows(HWND h, LPARAM lp) {
  auto* v = (std::vector<HWND>*)lp;
  if (IsWindowEnabled(h)) v->push_back(h);
  return TRUE;
}

}  // namespace

void reset_message_boxes() { scripted() = Scripted(); }

}  // namespace win::dlg

namespace win {

const std::vector<MessageBoxRecord>& message_boxes() { return dlg::scripted().records; }

// Replaces the queued answers but keeps the records collected so far.
void script_message_boxes(bool on, std::deque<int> answers) {
  dlg::scripted().on = on;
  dlg::scripted().answers = std::move(answers);
}

}  // namespace win

using namespace win::dlg;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  win::register_dialog_classes();
  std::vector<int> ids = buttons_of(type);
  // MB_DEFBUTTON2 is 0x100, which gives index 1. The index is limited to the last button:
  // MB_DEFBUTTON3 on a Yes/No box becomes min(2, 1) = 1, the No button.
  size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, ids.size() - 1);
  BoxState st{type, ids[def]};
  win::MessageBoxRecord rec{owner, text ? text : "",
                            caption ? std::string(caption) : user_string(78, "Error"), type, 0};
  Scripted& sc = scripted();
  if (sc.on) {
    // An empty queue answers with the default button. Queued answers are returned as they are,
    // without a check against the box's buttons.
    rec.result = st.def_id;
    if (!sc.answers.empty()) {
      rec.result = sc.answers.front();
      sc.answers.pop_front();
    }
    sc.records.push_back(rec);
    return rec.result;
  }

  // Layout in pixels of the System font, then in its dialog units (4 and 8 per character cell).
  DWORD base = GetDialogBaseUnits();
  int bx = LOWORD(base), by = HIWORD(base);
  HDC dc = GetDC(nullptr);
  // The right edge is the wrapping limit; DT_CALCRECT replaces it with the measured size. Without
  // a DC the width stays at half the screen and the height falls back to one line below.
  RECT tr{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  if (dc) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DrawText(dc, rec.text.c_str(), int(rec.text.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  bool icon = (type & MB_ICONMASK) != 0;
  int icon_w = icon ? GetSystemMetrics(SM_CXICON) + bx * 2 : 0;
  int margin = bx * 2;
  // With an 8 by 16 cell a button is 64 by 28 pixels, which is 32 by 14 dialog units.
  int button_w = bx * 8, button_h = by * 14 / 8, gap = bx * 2;
  int buttons_w = int(ids.size()) * button_w + int(ids.size() - 1) * gap;
  int text_w = tr.right - tr.left, text_h = std::max<int>(tr.bottom - tr.top, by);
  int client_w = std::max(margin * 2 + icon_w + text_w, margin * 2 + buttons_w);
  int client_h = margin + std::max(text_h, icon ? GetSystemMetrics(SM_CYICON) : 0) + margin + button_h + margin;
  auto du_x = [&](int px) { return mul_div(px, 4, bx); };
  auto du_y = [&](int px) { return mul_div(px, 8, by); };

  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  if (type & MB_SYSTEMMODAL) style |= DS_SYSMODAL;
  std::vector<uint8_t> t;
  put32(t, style);
  // The count covers the text and the buttons, and has to match the items written below.
  t.push_back(uint8_t(ids.size() + 1));
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  put16(t, du_x((sw - client_w) / 2));
  // A third of the spare height goes above the box, two thirds below.
  put16(t, du_y((sh - client_h) / 3));
  put16(t, du_x(client_w));
  put16(t, du_y(client_h));
  t.push_back(0);  // no menu
  putsz(t, "");    // the standard class
  putsz(t, rec.caption);
  // The text.
  put16(t, du_x(margin + icon_w));
  put16(t, du_y(margin));
  put16(t, du_x(text_w + 1));
  put16(t, du_y(text_h));
  put16(t, 0xFFFF);
  put32(t, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX);
  t.push_back(0x82);
  putsz(t, rec.text);
  t.push_back(0);
  int x = (client_w - buttons_w) / 2, y = client_h - margin - button_h;
  // Both tables are indexed by button id, IDOK = 1 to IDNO = 7, so slot 0 is a filler. IDYES = 6
  // gives string 89, or "&Yes" without it.
  static const UINT captions[] = {0, 84, 85, 86, 87, 88, 89, 90};
  static const char* fallbacks[] = {"", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&Yes", "&No"};
  for (size_t i = 0; i < ids.size(); ++i) {
    int id = ids[i];
    put16(t, du_x(x));
    put16(t, du_y(y));
    put16(t, du_x(button_w));
    put16(t, du_y(button_h));
    put16(t, id);
    put32(t, WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                 (int(i) == int(def) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
    t.push_back(0x80);
    putsz(t, user_string(captions[id], fallbacks[id]));
    t.push_back(0);
    x += button_w + gap;
  }

  std::vector<HWND> task_disabled;
  if ((type & MB_TASKMODAL) && !owner) {
    EnumWindows(collect_task_windows, (LPARAM)&task_disabled);
    // Done before the box exists, so the box itself is not in the list and stays enabled.
    for (HWND h : task_disabled) EnableWindow(h, FALSE);
  }
  HWND box = create_dialog(nullptr, t.data(), t.size(), owner, box_proc, (LPARAM)&st, true, 0);
  int result = box ? run_modal(box, MSGF_MESSAGEBOX) : 0;
  // A window may have been destroyed while the box was up, hence the IsWindow check.
  for (HWND h : task_disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  rec.result = result;
  scripted().records.push_back(rec);
  return result;
}
