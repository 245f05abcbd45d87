// Painting: update regions and exposure.
// TODO: update regions, BeginPaint/EndPaint and the non-client look over GDI's window-DC hooks.
#include "user/user_state.h"

namespace win::user {

void geometry_changed() {}
void invalidate_everything() {}
void invalidate_window_area(Hw, bool) {}
void expose_screen_area(const RECT&, Hw) {}
bool next_paint_message(MSG&, Hw) { return false; }
bool paint_pending() { return false; }
void caption_changed(Hw) {}
LRESULT default_erase_background(Hw h, HDC) {
  Window* w = find(h);
  return w && w->cls->background ? 1 : 0;
}
void default_paint(Hw) {}
void default_nc_paint(Hw) {}
LRESULT default_ctl_color(HDC, UINT) { return 0; }
void reset_paint() {}

}  // namespace win::user
