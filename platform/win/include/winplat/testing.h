// Test support over USER: input at screen points and on windows, finding and listing windows,
// scripts run at the idle points of every message loop (modal ones included), and shortcuts for
// tests that are not about input. Everything runs on the program's thread, inside its loops.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/user.h"
#include "winplat/user.h"
#include "winplat/user_input.h"

namespace win {

// Input through the system input queue (delivered when a loop retrieves it).
void click_at(int x, int y, MouseButton button = MouseButton::Left);
void double_click_at(int x, int y);
// Moves to the first point, presses, moves along the path, releases at the last point.
void drag_along(const std::vector<POINT>& path, MouseButton button = MouseButton::Left);
// A point of a window's client area in screen coordinates.
POINT client_to_screen(HWND hwnd, POINT client);
// Clicks the centre of a window (a control found by id, for instance).
void click_window(HWND hwnd);
void press_key(uint16_t vk);
// Each character as its key (Shift held for capitals and shifted symbols), carrying the character.
void type_text(const std::string& text);

// Shortcuts for tests that are not about input (they bypass the input path).
void post_command(HWND hwnd, WORD id);
void set_text(HWND hwnd, const std::string& text);

struct WindowInfo {
  HWND hwnd = nullptr;
  std::string class_name;
  std::string text;
  WORD id = 0;
  DWORD style = 0;
  HWND parent = nullptr;  // 0 for top-level windows
  HWND owner = nullptr;
  bool visible = false;   // IsWindowVisible
  bool enabled = false;
  RECT window{};          // screen
  RECT client{};          // screen
};
// Every window, top-level ones in z-order (top first), each followed by its descendants.
std::vector<WindowInfo> list_windows();

struct FindSpec {
  std::string class_name{};           // without case; empty = any
  std::optional<std::string> text{};  // exact, or a prefix with text_prefix
  bool text_prefix = false;
  std::optional<WORD> id{};
  HWND parent = nullptr;        // only under this window (any depth); 0 = anywhere
  bool visible_only = false;
};
// The first match in list_windows() order; 0 when none.
HWND find_window(const FindSpec& spec);

// Dialog templates: the dialog code records the template id a dialog came from; tests find it.
void record_dialog_template(HWND dialog, WORD template_id);
HWND find_dialog_by_template(WORD template_id);

// Dispatches every message that is ready now (PeekMessage loop), without waiting.
void run_pending();

// A script: ordered steps, each a condition and an action. At each idle point the current step's
// condition is tested; when it holds, its action runs and the script moves on. Steps run inside
// nested loops. While installed, a loop stuck with no step ready calls the stuck handler (default:
// abort with a dump), so a test never hangs. Removed when destroyed.
class Script {
 public:
  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  Script& when(std::function<bool(const IdleInfo&)> ready, std::function<void()> act);
  // Shorthand: when a window matching spec exists (and is visible when asked).
  Script& when_window(const FindSpec& spec, std::function<void(HWND)> act);
  // Shorthand: right away at the next idle point.
  Script& then(std::function<void()> act);
  bool done() const { return m_next >= m_steps.size(); }
  size_t steps_run() const { return m_next; }

 private:
  struct Step {
    std::function<bool(const IdleInfo&)> ready;
    std::function<void()> act;
  };
  bool idle(const IdleInfo& info);
  std::vector<Step> m_steps;
  size_t m_next = 0;
  int m_id = 0;
};

}  // namespace win
