// Menus.
// TODO: menu objects, LoadMenu, the menu bar and the menu loop.
#include "user/user_state.h"

namespace win::user {

bool close_blocked(Hw h) {
  Window* w = find(h);
  return w && (w->cls->style & CS_NOCLOSE);
}
void enter_menu_loop(Hw, WPARAM, LPARAM) {}
void load_class_menu(Hw) {}
void draw_menu_bar(Hw, HDC, const RECT&) {}

}  // namespace win::user
