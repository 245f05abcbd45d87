// Input: the system input queue, the mouse hit test, key state and the cursor position.
#include "user/user_state.h"

namespace win::user {
namespace {

struct InputState {
  POINT cursor{0, 0};
  bool alt_alone = false;
};

InputState& in() {
  static InputState s;
  return s;
}

// The window under s inside parent_h (which holds s), or 0 when everything there is transparent.
Hw hit_in(Hw parent_h, POINT s, int& code) {
  Window* p = find(parent_h);
  if (!p) return 0;
  RECT cr = client_rect_screen(*p);
  if (PtInRect(&cr, s) && !(p->style & WS_MINIMIZE)) {
    for (Hw c : std::vector<Hw>(p->children)) {
      Window* cw = find(c);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      RECT r = window_rect_screen(*cw);
      if (!PtInRect(&r, s)) continue;
      if (cw->style & WS_DISABLED) break;  // the parent gets it
      Hw hit = hit_in(c, s, code);
      if (hit) return hit;
    }
  }
  code = int(int16_t(send(parent_h, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y))));
  if (code == HTTRANSPARENT) return 0;
  return parent_h;
}

}  // namespace

Hw hit_test(POINT s, int& code) {
  ensure_desktop();
  UserState& st = state();
  Window* d = find(st.desktop);
  code = HTNOWHERE;
  if (!d) return 0;
  for (Hw t : std::vector<Hw>(d->children)) {
    Window* tw = find(t);
    if (!tw || !(tw->style & WS_VISIBLE)) continue;
    RECT r = window_rect_screen(*tw);
    if (!PtInRect(&r, s)) continue;
    if (tw->style & WS_DISABLED) {
      code = HTERROR;
      return t;
    }
    Hw hit = hit_in(t, s, code);
    if (hit) return hit;
  }
  code = HTNOWHERE;
  return st.desktop;
}

POINT cursor_pos() { return in().cursor; }
bool next_input_message(MSG&, Hw, UINT, UINT, bool) { return false; }
bool input_pending() { return false; }
uint8_t key_char(const MSG&) { return 0; }
bool menu_key_alone() { return in().alt_alone; }
LRESULT default_set_cursor(Hw, WPARAM, LPARAM) { return FALSE; }
bool pump_presenter() { return false; }
void reset_input() { in() = InputState(); }

}  // namespace win::user
