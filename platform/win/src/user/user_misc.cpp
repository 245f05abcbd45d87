// The reset, the window dump, a previous instance's classes and the clean-up when a window goes.
#include <cstdio>
#include <vector>

#include "user/user_state.h"
#include "winplat/casemap.h"
#include "winplat/user.h"

namespace win::user {
namespace {

// Prints the window tree as text, looks up window classes that belong to another program instance,
// and resets the whole of USER. Planted foreign classes live in one shared list, which is searched
// before the channel that publishes a real first instance's classes. The reset empties the shared
// state itself, then has each other area drop its own.
std::vector<ForeignClass>& foreign() {
  static std::vector<ForeignClass> v;
  return v;
}

void dump(Hw h, int depth, std::string& out) {
  Window* w = find(h);
  if (!w) return;
  RECT r = window_rect_screen(*w);
  char line[512];
  std::snprintf(line, sizeof line, "%*s%04X \"%s\" class \"%s\" id %u style %08X%s%s (%d,%d)-(%d,%d)\n",
                depth * 2, "", unsigned(h), w->text.c_str(), w->cls->name.c_str(),
                unsigned(w->id), unsigned(w->style), (w->style & WS_VISIBLE) ? " visible" : "",
                (w->style & WS_DISABLED) ? " disabled" : "", r.left, r.top, r.right, r.bottom);
  out += line;
  for (Hw c : w->children) dump(c, depth + 1, out);
}

}  // namespace

void window_freed(Hw h) {
  input_window_freed(h);
  menu_window_freed(h);
  // A top-level window owns its menu and takes it along. This needs the table entry, so
  // free_window calls here before removing the window.
  if (Window* w = find(h); w && !w->is_child() && w->menu) {
    DestroyMenu(w->menu);
    w->menu = nullptr;
  }
  paint_window_freed(h);
}


}  // namespace win::user

namespace win {

void reset_testing();

std::string dump_windows() {
  std::string out;
  user::ensure_desktop();
  user::Window* d = user::find(user::state().desktop);
  if (!d) return out;
  for (user::Hw t : d->children) user::dump(t, 0, out);
  char tail[128];
  std::snprintf(tail, sizeof tail, "active %04X focus %04X capture %04X\n",
                unsigned(user::state().active), unsigned(user::state().focus),
                unsigned(user::state().capture));
  return out + tail;
}

void plant_foreign_class(const ForeignClass& fc) { user::foreign().push_back(fc); }

bool foreign_class_info(HINSTANCE instance, const char* name, WNDCLASS* out) {
  if (!name || !out) return false;
  for (ForeignClass& fc : user::foreign()) {
    if (fc.instance != instance || !casemap::equal_nocase(fc.name, name)) continue;
    *out = fc.wc;
    out->cbClsExtra = fc.cb_cls_extra;
    // The name points into the planted entry, so it lasts only until the list is changed or
    // cleared.
    out->lpszClassName = fc.name.c_str();
    return true;
  }
  // A first instance in another process.
  static std::string spelled;
  WORD extra = 0;
  if (user::read_published_class(name, out, &extra, &spelled)) {
    out->hInstance = instance;
    // The static string keeps this pointer valid after the return, until a later lookup overwrites
    // it.
    out->lpszClassName = spelled.c_str();
    return true;
  }
  return false;
}

void reset_user() {
  user::UserState& s = user::state();
  // Windows go before classes, because each window holds a plain pointer to its class.
  s.windows.clear();
  s.classes.clear();
  s.class_atoms.clear();
  // With the desktop handle at 0, the next ensure_desktop builds a new one.
  s.desktop = s.active = s.focus = s.capture = 0;
  s.default_position_count = 0;
  s.in_activation = false;
  s.focus_generation = 0;
  s.task_override = nullptr;
  user::foreign().clear();
  reset_testing();
  user::reset_queue();
  user::reset_menus();
  user::reset_clipboard();
  user::reset_instance();
  user::reset_input();
  user::reset_paint();
  user::reset_positions();
  user::reset_system_settings();
}

}  // namespace win
