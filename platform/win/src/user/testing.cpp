// Test support over USER: input helpers, window lists and searches, scripts at idle points.
#include "winplat/testing.h"

#include <map>

#include "user/user_state.h"
#include "winplat/casemap.h"

namespace win {
namespace {

// Feeds mouse and keyboard input to the window system, finds windows and runs scripted steps at
// idle points. The input helpers build whole gestures from the inject calls, in the order a user's
// hand would make them. Searches flatten the desktop's tree into a list of snapshots through
// collect, and find_window filters that list. A Script registers one idle step for its lifetime
// and works through its own steps in order. The dialog template map is shared by the whole process
// until reset_testing empties it.
std::map<WORD, HWND>& templates() {
  static std::map<WORD, HWND> m;
  return m;
}

// Puts a window before its children, and siblings in z-order, so find_window returns the frontmost
// match among siblings.
void collect(user::Hw h, std::vector<WindowInfo>& out) {
  user::Window* w = user::find(h);
  if (!w) return;
  WindowInfo i;
  i.hwnd = user::hw(h);
  i.class_name = w->cls->name;
  i.text = w->text;
  i.id = w->is_child() ? w->id : 0;
  i.style = w->style;
  i.parent = w->is_child() && w->parent != user::state().desktop ? user::hw(w->parent) : nullptr;
  i.owner = user::hw(w->owner);
  i.visible = user::is_visible(*w);
  i.enabled = !(w->style & WS_DISABLED);
  i.window = user::window_rect_screen(*w);
  i.client = user::client_rect_screen(*w);
  out.push_back(i);
  for (user::Hw c : w->children) collect(c, out);
}

// Key and shift state for a character on a US keyboard.
std::pair<uint16_t, bool> key_for(uint8_t ch) {
  // Letter keys are coded by their capital: 'a' is 97, less 32 gives 65, which is 'A'. Shift alone
  // separates the two.
  if (ch >= 'a' && ch <= 'z') return {uint16_t(ch - 32), false};
  if (ch >= 'A' && ch <= 'Z') return {ch, true};
  if (ch >= '0' && ch <= '9') return {ch, false};
  // The index is the digit on the same key: '%' stands at 5, so it becomes key '5' with Shift.
  static const char shifted[] = ")!@#$%^&*(";
  for (int i = 0; i < 10; ++i)
    if (ch == uint8_t(shifted[i])) return {uint16_t('0' + i), true};
  switch (ch) {
    case ' ': return {VK_SPACE, false};
    case '\r':
    case '\n': return {VK_RETURN, false};
    case '\t': return {VK_TAB, false};
    case 8: return {VK_BACK, false};
    case 27: return {VK_ESCAPE, false};
    case '*': return {VK_MULTIPLY, false};
    case '+': return {VK_ADD, false};
    case '-': return {VK_SUBTRACT, false};
    case '.': return {VK_DECIMAL, false};
    case '/': return {VK_DIVIDE, false};
  }
  return {0, false};
}

}  // namespace

void click_at(int x, int y, MouseButton button) {
  inject_mouse_move(x, y);
  inject_mouse_button(button, true);
  inject_mouse_button(button, false);
}

void double_click_at(int x, int y) {
  click_at(x, y);
  click_at(x, y);
}

// The first point gets the press and the last the release, so a path of one point is a plain
// click.
void drag_along(const std::vector<POINT>& path, MouseButton button) {
  if (path.empty()) return;
  inject_mouse_move(path.front().x, path.front().y);
  inject_mouse_button(button, true);
  for (size_t i = 1; i < path.size(); ++i) inject_mouse_move(path[i].x, path[i].y);
  inject_mouse_button(button, false);
}

POINT client_to_screen(HWND hwnd, POINT p) {
  ClientToScreen(hwnd, &p);
  return p;
}

void click_window(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  click_at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void press_key(uint16_t vk) {
  inject_key(vk, true);
  inject_key(vk, false);
}

void type_text(const std::string& text) {
  for (char c : text) {
    uint8_t ch = uint8_t(c);
    auto [vk, shift] = key_for(ch);
    if (!vk) {
      inject_char(ch);
      continue;
    }
    // A Shift that is already down stays down; otherwise it is pressed and released around this
    // one key.
    bool held = GetAsyncKeyState(VK_SHIFT) < 0;
    if (shift && !held) inject_key(VK_SHIFT, true);
    inject_key(vk, true, ch);
    inject_key(vk, false);
    if (shift && !held) inject_key(VK_SHIFT, false);
  }
}

void post_command(HWND hwnd, WORD id) { PostMessage(hwnd, WM_COMMAND, id, 0); }

void set_text(HWND hwnd, const std::string& text) { SetWindowText(hwnd, text.c_str()); }

std::vector<WindowInfo> list_windows() {
  std::vector<WindowInfo> out;
  user::ensure_desktop();
  user::Window* d = user::find(user::state().desktop);
  if (d)
    for (user::Hw t : d->children) collect(t, out);
  return out;
}

HWND find_window(const FindSpec& spec) {
  for (const WindowInfo& i : list_windows()) {
    if (!spec.class_name.empty() && !casemap::equal_nocase(i.class_name, spec.class_name))
      continue;
    if (spec.text) {
      if (spec.text_prefix ? i.text.compare(0, spec.text->size(), *spec.text) != 0
                           : i.text != *spec.text)
        continue;
    }
    if (spec.id && i.id != *spec.id) continue;
    // IsChild climbs the parents, so a match may lie at any depth below spec.parent.
    if (spec.parent && !IsChild(spec.parent, i.hwnd)) continue;
    if (spec.visible_only && !i.visible) continue;
    return i.hwnd;
  }
  return nullptr;
}

void record_dialog_template(HWND dialog, WORD id) { templates()[id] = dialog; }

HWND find_dialog_by_template(WORD id) {
  auto it = templates().find(id);
  // The map keeps handles of dialogs that have since closed, hence the IsWindow test.
  return it != templates().end() && IsWindow(it->second) ? it->second : nullptr;
}

void run_pending() {
  MSG m;
  // Bounds the loop when handlers keep posting new messages.
  int guard = 100000;
  while (guard-- > 0 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    if (m.message == WM_QUIT) {
      // The quit message was just removed, so it is posted again for the program's own loop to
      // find.
      PostQuitMessage(int(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

Script::Script() {
  // The step captures this, so the destructor has to remove it before the object goes.
  m_id = add_idle_step([this](const IdleInfo& info) { return idle(info); });
}

Script::~Script() { remove_idle_step(m_id); }

Script& Script::when(std::function<bool(const IdleInfo&)> ready, std::function<void()> act) {
  m_steps.push_back(Step{std::move(ready), std::move(act)});
  return *this;
}

Script& Script::when_window(const FindSpec& spec, std::function<void(HWND)> act) {
  return when([spec](const IdleInfo&) { return find_window(spec) != nullptr; },
              [spec, act] { act(find_window(spec)); });
}

Script& Script::then(std::function<void()> act) {
  return when([](const IdleInfo&) { return true; }, std::move(act));
}

bool Script::idle(const IdleInfo& info) {
  if (done()) return false;
  Step& s = m_steps[m_next];
  if (!s.ready(info)) return false;
  // Advances before acting: if the action runs a nested message loop that goes idle, the next step
  // is tried, not this one again.
  ++m_next;
  s.act();
  return true;
}

void reset_testing() { templates().clear(); }

}  // namespace win
