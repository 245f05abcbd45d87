// The dialog keyboard interface: Tab and the arrows, Enter and Escape, mnemonics, and the default
// push button that follows the focus.
#include <cctype>
#include <string>
#include <vector>

#include "dialog/dialog_state.h"
#include "dialog/user_shim.h"
#include "winplat/casemap.h"

using namespace win::dlg;

namespace win::dlg {

// Visible and enabled by its own style bits: the dialog itself may still be hidden.
bool usable(HWND h) {
  DWORD st = DWORD(GetWindowLong(h, GWL_STYLE));
  return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

namespace {

// A snapshot of the direct children in window order. Callers send messages while they loop, and a
// program may create, move or destroy windows in reply without upsetting the walk.
std::vector<HWND> children_of(HWND dlg) {
  std::vector<HWND> v;
  for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
  return v;
}

DWORD style_of(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }

std::string class_of(HWND h) {
  char b[64] = {};
  GetClassName(h, b, sizeof b);
  return b;
}

bool is_auto_radio(HWND h) {
  if ((style_of(h) & 0x0F) != BS_AUTORADIOBUTTON) return false;
  std::string c = class_of(h);
  return casemap::equal_nocase(c, "Button") || casemap::equal_nocase(c, "BorRadio");
}

// A click as the keyboard makes it: Space down, then up.
void click(HWND h) {
  SendMessage(h, WM_KEYDOWN, VK_SPACE, 0x00390001);
  // The key-down may run program code that destroys the button.
  if (IsWindow(h)) SendMessage(h, WM_KEYUP, VK_SPACE, LPARAM(0xC0390001u));
}

// The character after a single '&' in text, 0 when none.
uint8_t mnemonic_of(const std::string& text) {
  // A doubled "&&" is skipped as a pair, so "A&&B &Copy" gives 'C'. The bound i + 1 leaves a
  // trailing '&' without effect.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return uint8_t(text[i + 1]);
  }
  return 0;
}

std::string text_of(HWND h) {
  int n = GetWindowTextLength(h);
  // One byte more than the length, for the terminator that GetWindowText writes; the string is
  // then cut to what was really copied.
  std::string s(size_t(n > 0 ? n : 0) + 1, '\0');
  int got = GetWindowText(h, s.data(), int(s.size()));
  s.resize(size_t(got > 0 ? got : 0));
  return s;
}

bool mnemonic(HWND dlg, HWND focus, uint8_t ch) {
  if (!ch) return false;
  std::vector<HWND> kids = children_of(dlg);
  if (kids.empty()) return false;
  // The focus may sit in a window nested inside a control, such as the edit field of a combo box;
  // climb to the direct child so it can be found in kids.
  HWND from = focus;
  while (from && GetParent(from) != dlg) from = GetParent(from);
  size_t start = 0;
  // The search begins after the focused child and wraps, so repeated presses step through controls
  // that share a letter. With five children and the focus on index 2 the order is 3, 4, 0, 1, 2.
  // Without a focused child it begins at 0.
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == from) start = i + 1;
  uint8_t up = casemap::to_upper(ch);
  for (size_t n = 0; n < kids.size(); ++n) {
    HWND h = kids[(start + n) % kids.size()];
    if (!usable(h)) continue;
    uint8_t m = mnemonic_of(text_of(h));
    if (!m) continue;
    if (casemap::to_upper(m) != up) continue;
    UINT code = dlg_code(h);
    // A label hands the focus to the next tab stop after it, which is how a static text gives its
    // letter to an edit field. GetNextDlgTabItem returns h itself when there is no other stop; the
    // key still counts as handled.
    if (code & DLGC_STATIC) {
      HWND next = GetNextDlgTabItem(dlg, h, FALSE);
      if (next && next != h) dialog_set_focus(dlg, next, true);
      return true;
    }
    dialog_set_focus(dlg, h, true);
    if (code & DLGC_BUTTON) click(h);
    return true;
  }
  return false;
}

void enter_key(HWND dlg, HWND focus) {
  WORD id = IDOK;
  UINT fc = focus ? dlg_code(focus) : 0;
  // A focused push button answers Enter with its own id. Otherwise the id comes from DM_GETDEFID,
  // and IDOK remains when the dialog reports no default.
  if (focus && is_push_button(fc) && IsChild(dlg, focus)) {
    id = WORD(GetDlgCtrlID(focus));
  } else {
    LRESULT d = SendMessage(dlg, DM_GETDEFID, 0, 0);
    if (HIWORD(d) == DC_HASDEFID) id = LOWORD(d);
  }
  // The cast sign-extends the 16-bit id, so 0xFFFF is looked up as -1.
  HWND ctl = GetDlgItem(dlg, int16_t(id));
  if (ctl && !IsWindowEnabled(ctl)) {
    MessageBeep(0);
    return;
  }
  // Sent even when no control has this id, so a dialog without an OK button still gets the
  // command; only a disabled control blocks it.
  SendMessage(dlg, WM_COMMAND, id, MAKELPARAM(vok_handle_value(ctl), BN_CLICKED));
}

void escape_key(HWND dlg) {
  HWND ctl = GetDlgItem(dlg, IDCANCEL);
  if (ctl && !IsWindowEnabled(ctl)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(vok_handle_value(ctl), BN_CLICKED));
}

// The checked radio button of h's group, or h.
HWND checked_in_group(HWND dlg, HWND h) {
  HWND g = h;
  // The walk normally ends on coming back to h. The bound ends it when h is hidden or disabled,
  // since GetNextDlgGroupItem then skips h and would circle among the others.
  size_t bound = children_of(dlg).size() + 1;
  for (size_t i = 0; i < bound; ++i) {
    if ((dlg_code(g) & DLGC_RADIOBUTTON) && SendMessage(g, BM_GETCHECK, 0, 0)) return g;
    g = GetNextDlgGroupItem(dlg, g, FALSE);
    if (!g || g == h) break;
  }
  return h;
}

}  // namespace

bool dialog_keys(HWND dlg, MSG* m) {
  if (!m || !m->hwnd || !IsWindow(dlg)) return false;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return false;
  HWND focus = GetFocus();
  // A focus outside this dialog counts as none.
  if (focus && focus != dlg && !IsChild(dlg, focus)) focus = nullptr;
  switch (m->message) {
    case WM_KEYDOWN: {
      // Asked of the window the key was sent to, with the key and message, so that a control can
      // claim single keys. A break below leads to the normal dispatch, which gives the control its
      // key.
      UINT code = dlg_code(m->hwnd, m->wParam, m);
      if (code & DLGC_WANTALLKEYS) break;
      switch (m->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          HWND from = focus == dlg ? nullptr : focus;
          while (from && GetParent(from) != dlg) from = GetParent(from);
          HWND to = GetNextDlgTabItem(dlg, from, key_down(VK_SHIFT));
          // The tab stop of a radio group need not be its checked button; Tab lands on the checked
          // one.
          if (to && (dlg_code(to) & DLGC_RADIOBUTTON)) to = checked_in_group(dlg, to);
          if (to) dialog_set_focus(dlg, to, true);
          return true;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND from = focus == dlg ? nullptr : focus;
          while (from && GetParent(from) != dlg) from = GetParent(from);
          // Without a focused child there is no group to move in, and the arrow is swallowed.
          if (!from) return true;
          bool prev = m->wParam == VK_LEFT || m->wParam == VK_UP;
          HWND to = GetNextDlgGroupItem(dlg, from, prev);
          if (to && to != from) {
            dialog_set_focus(dlg, to, true);
            // Arrows select as they move among automatic radio buttons. Other controls only get
            // the focus, so that an arrow does not press a push button.
            if (is_auto_radio(to) && IsWindow(to)) click(to);
          }
          return true;
        }
        case VK_RETURN:
          enter_key(dlg, focus);
          return true;
        case VK_ESCAPE:
          escape_key(dlg);
          return true;
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = focus ? dlg_code(focus, m->wParam, m) : 0;
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      // These keys do their work at WM_KEYDOWN, so their characters are dropped here.
      if (m->wParam == VK_TAB || m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) return true;
      if (mnemonic(dlg, focus, uint8_t(m->wParam))) return true;
      break;
    }
    // The focused control is not asked for its code here, so Alt with a letter reaches a mnemonic
    // even from an edit field that wants plain characters.
    case WM_SYSCHAR:
      if (mnemonic(dlg, focus, uint8_t(m->wParam))) return true;
      break;
    default:
      break;
  }
  // Reached by each message not consumed above. The result is still true because the message has
  // been dispatched, and the caller must not dispatch it again.
  TranslateMessage(m);
  DispatchMessage(m);
  return true;
}

}  // namespace win::dlg

namespace win {

void dialog_track_default(HWND dlg, HWND ctl) {
  if (!dlg || !IsWindow(dlg)) return;
  UINT to_code = ctl ? dlg_code(ctl) : 0;
  HWND def = nullptr;
  // A push button that gains the focus becomes the default. For another control, or a null ctl,
  // the default goes back to the button named by DM_GETDEFID, if that id really belongs to a push
  // button.
  if (to_code & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)) {
    def = ctl;
  } else {
    LRESULT d = SendMessage(dlg, DM_GETDEFID, 0, 0);
    if (HIWORD(d) == DC_HASDEFID) def = GetDlgItem(dlg, int16_t(LOWORD(d)));
    if (def && !is_push_button(dlg_code(def))) def = nullptr;
  }
  // The old default is cleared before the new one is set, so two buttons don't show the default
  // frame together.
  for (HWND h : children_of(dlg)) {
    if (h == def) continue;
    if (dlg_code(h) & DLGC_DEFPUSHBUTTON) SendMessage(h, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  if (def && (dlg_code(def) & DLGC_UNDEFPUSHBUTTON))
    SendMessage(def, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void dialog_set_focus(HWND dlg, HWND ctl, bool select_all) {
  if (!ctl || !IsWindow(ctl)) return;
  // Saved before the calls below, which send messages and may run program code; that code can also
  // destroy ctl, hence the repeated IsWindow tests.
  if (dlg::DialogRecord* r = dlg::record(dlg)) r->focus_save = ctl;
  dialog_track_default(dlg, ctl);
  if (!IsWindow(ctl)) return;
  SetFocus(ctl);
  if (select_all && IsWindow(ctl) && (dlg::dlg_code(ctl) & DLGC_HASSETSEL))
    SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

}  // namespace win

BOOL IsDialogMessage(HWND dlg, MSG* m) {
  if (!m || !IsWindow(dlg) || !m->hwnd) return FALSE;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
  // A message filter hook sees the message first, and one it takes gets no keyboard handling or
  // dispatch.
  if (CallMsgFilter(m, MSGF_DIALOGBOX)) return TRUE;
  return dialog_keys(dlg, m) ? TRUE : FALSE;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL prev) {
  if (!IsWindow(dlg)) return nullptr;
  std::vector<HWND> kids;
  for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) kids.push_back(h);
  if (kids.empty()) return ctl;
  auto ok = [](HWND h) { return (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) && usable(h); };
  size_t n = kids.size();
  size_t at = n;  // position of ctl
  for (size_t i = 0; i < n; ++i)
    if (kids[i] == ctl) at = i;
  for (size_t k = 1; k <= n; ++k) {
    size_t i;
    // at == n means ctl is null or no direct child: going forward starts at the first child, going
    // back at the last. Otherwise the walk wraps round from ctl; with ctl at 1 of 4 and prev set
    // it tries 0, 3, 2.
    if (at == n)
      i = prev ? n - k : k - 1;
    else
      i = prev ? (at + n - k) % n : (at + k) % n;
    if (kids[i] == ctl) continue;
    if (ok(kids[i])) return kids[i];
  }
  // No other tab stop is usable, so the caller gets ctl back, which may be null.
  return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL prev) {
  if (!IsWindow(dlg) || !ctl || GetParent(ctl) != dlg) return ctl;
  std::vector<HWND> kids;
  for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) kids.push_back(h);
  size_t at = kids.size();
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == ctl) at = i;
  if (at == kids.size()) return ctl;
  // The first child starts a group even without WS_GROUP, which also keeps the backward search
  // from running below index 0.
  auto group_start = [&](size_t i) {
    return i == 0 || (GetWindowLong(kids[i], GWL_STYLE) & WS_GROUP);
  };
  size_t first = at;
  while (!group_start(first)) --first;
  size_t last = at;
  while (last + 1 < kids.size() && !group_start(last + 1)) ++last;
  size_t n = last - first + 1;
  for (size_t k = 1; k < n; ++k) {
    size_t off = at - first;
    // Wraps inside the group only: in a group at indexes 3 to 5, forward from 5 gives 3 + (2 + 1)
    // % 3 = 3.
    size_t i = first + (prev ? (off + n - k) % n : (off + k) % n);
    if (usable(kids[i])) return kids[i];
  }
  return ctl;
}
