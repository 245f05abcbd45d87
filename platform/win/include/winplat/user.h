// USER internals for the dialog manager, the controls, the presenters and tests: system classes,
// the loop and idle machinery, the timer pool, a previous instance's classes, and the reset.
//
// Log channels: "user" (bad handles and refused calls), "message" (the spy: one line per sent,
// posted and dispatched message, "send HWND MSG WPARAM LPARAM", hex).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "win/user.h"

namespace win {

// Registers a system class (dialogs, controls, menus): found after the caller's module's classes and
// the global ones. fixed_atom (e.g. 0x8002 for "#32770") replaces the allocated atom. 0 on failure.
ATOM register_system_class(const WNDCLASS& wc, ATOM fixed_atom = 0);

// The kind of loop that goes idle.
enum class LoopKind { Main, DialogBox, MessageBox, Menu, Peek, Other };

struct IdleInfo {
  LoopKind kind = LoopKind::Main;
  int depth = 0;          // nested loops open (LoopScope), 0 for the program's own loops
  HWND modal = nullptr;   // the innermost modal window, 0 for none
  uint32_t idle_count = 0;  // idle passes in a row with nothing delivered
};

// Marks a modal loop (dialog box, message box, menu) for the idle steps while it lives. Scopes nest;
// GetMessage/PeekMessage inside report this kind, depth and window. Not copyable.
class LoopScope {
 public:
  LoopScope(LoopKind kind, HWND modal);
  ~LoopScope();
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;

 private:
  LoopKind m_prev_kind;
  HWND m_prev_modal;
};

// The current loop as the idle steps see it.
IdleInfo current_loop();

// A step run each time a loop goes idle: it may inject input, post, advance the clock, end a
// dialog. Returns true when it did something (the loop looks again before anything else).
using IdleStep = std::function<bool(const IdleInfo&)>;
int add_idle_step(IdleStep step);
void remove_idle_step(int id);

// Called when a loop would wait for ever: virtual clock, nothing due, no step acted for
// `stuck_limit` passes. The default prints the window tree and the last "message" lines to stderr
// and aborts (a test fails instead of hanging). A handler may post (e.g. WM_QUIT) to go on.
using StuckHandler = std::function<void(const IdleInfo&)>;
void set_stuck_handler(StuckHandler handler);
void set_stuck_limit(uint32_t passes);

// The window tree as text: one line per window, depth-indented, z-order top first.
std::string dump_windows();

// The timer pool (program timers; default 32). Lowering it below the timers alive refuses new ones
// until enough are killed.
void set_timer_limit(int count);
int timers_alive();

// A previous instance's published class (second instance of a program): GetClassInfo(prev, name)
// answers from it. In-process tests plant one; the cross-process channel fills the same table.
struct ForeignClass {
  HINSTANCE instance = nullptr;
  std::string name;
  WNDCLASS wc{};
  WORD cb_cls_extra = 0;
};
void plant_foreign_class(const ForeignClass& fc);
bool foreign_class_info(HINSTANCE instance, const char* name, WNDCLASS* out);

// Back to power-on: every window dropped without messages, classes, queue, timers, hooks, focus,
// activation, capture, key state and the cursor reset.
void reset_user();

}  // namespace win

namespace win {
// Overrides one system metric until reset_user().
void set_system_metric(int index, int value);
}  // namespace win

namespace win {
// Sends WM_WININICHANGE(0, section) to every top-level window, in z-order; section may be NULL.
// Called by the settings stand-ins and tests when WIN.INI changed.
void announce_win_ini_change(const char* section);

// The end of the session: WM_QUERYENDSESSION to every top-level window; when all answer non-zero,
// WM_ENDSESSION(TRUE) to each and true (the caller then ends the process without dispatching
// anything more); else WM_ENDSESSION(FALSE) to those that agreed, and false.
bool end_session();
// From the first window on, SIGTERM asks for end_session() at the next message retrieval, and the
// process exits (code 0) when the session ends.
}  // namespace win

namespace win {
// A second task in the process (a test peer such as a stand-in of another program): windows made
// while a scope lives belong to `task`; GetActiveWindow answers for the current task only, and
// WM_ACTIVATEAPP goes out when activation passes between tasks. Scopes nest; not copyable.
class TaskScope {
 public:
  explicit TaskScope(HTASK task);
  ~TaskScope();
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

 private:
  HTASK m_prev;
};
}  // namespace win
