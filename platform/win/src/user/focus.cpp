// Activation, focus, capture and enabling.
#include <algorithm>

#include "user/user_state.h"
#include "winplat/user.h"

namespace win::user {
namespace {

// Keeps the active, focus and capture windows in the shared UserState and sends the messages that
// go with each change. Setting the focus may first activate another top-level window, and
// activation may in turn set the focus through the default WM_ACTIVATE, so these functions
// re-enter each other. Handlers can also destroy windows, which is why handles are looked up again
// and the state is compared after sends. When a nested call has changed the state, the outer call
// gives way to it.
bool minimized(Hw h) {
  Window* w = find(h);
  return w && (w->style & WS_MINIMIZE);
}

// WM_ACTIVATEAPP to the top-level windows of one task; lParam carries the other task.
void send_activate_app(BOOL active, HTASK task, HTASK other) {
  Window* d = find(state().desktop);
  if (!d) return;
  for (Hw t : std::vector<Hw>(d->children))
    if (Window* w = find(t); w && w->task == task)
      send(t, WM_ACTIVATEAPP, WPARAM(active), LPARAM(vok_handle_value(other)));
}

HTASK task_of(Hw h) {
  Window* w = find(h);
  return w ? w->task : nullptr;
}

bool can_take_activation(Hw h, Hw leaving) {
  Window* w = find(h);
  // The window being left is still in the desktop's list, so it has to be excluded by handle.
  return w && h != leaving && !w->doomed && !w->is_child() && is_visible(*w) &&
         !(w->style & WS_DISABLED);
}

// Owned windows of h in z-order, bottom first.
std::vector<Hw> owned_bottom_first(Hw h) {
  std::vector<Hw> out;
  Window* d = find(state().desktop);
  if (!d) return out;
  for (auto it = d->children.rbegin(); it != d->children.rend(); ++it)
    if (Window* w = find(*it); w && w->owner == h && (w->style & WS_VISIBLE)) out.push_back(*it);
  return out;
}

}  // namespace

void activate(Hw h, UINT how) {
  UserState& s = state();
  // A child stands for its top-level window; 0 means that nothing is to be active.
  Hw nt = h ? top_level_of(h) : 0;
  if (nt == s.active) return;
  Hw old = s.active;
  HTASK old_task = task_of(old), new_task = task_of(nt);
  // The old window hears first, while s.active still names it.
  if (old && find(old)) {
    send(old, WM_NCACTIVATE, FALSE, 0);
    send(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(nt, minimized(old)));
  }
  // The handlers just run may have destroyed the window that was to become active.
  if (nt && !find(nt)) nt = 0;
  s.active = nt;
  if (!nt) {
    if (old) {
      if (s.focus) set_focus(0);
      send_activate_app(FALSE, old_task, nullptr);
    }
    return;
  }
  if (old_task != new_task) {
    if (old_task) send_activate_app(FALSE, old_task, new_task);
    send_activate_app(TRUE, new_task, old_task);
  }
  // The flag is saved, not simply cleared, so that a nested activation leaves the outer one's
  // setting in place.
  bool saved = s.in_activation;
  s.in_activation = true;
  set_window_pos(nt, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE, false);
  // Raising from the bottom up keeps the popups' order: with A above B, B is raised first and then
  // A, which ends on top again.
  for (Hw o : owned_bottom_first(nt))
    set_window_pos(o, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE, false);
  // Owners are placed directly beneath what they own. If C is owned by B and B by A, the result is
  // C, B, A.
  Hw below = nt;
  for (Window* w = find(nt); w && w->owner; w = find(w->owner)) {
    Hw o = w->owner;
    set_window_pos(o, hw(below), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE, false);
    below = o;
  }
  s.in_activation = saved;
  // Repositioning may have led to another activation or destroyed the window; the remaining
  // messages would then be out of date.
  if (s.active != nt || !find(nt)) return;
  Window* w = find(nt);
  if (w->owner)
    if (Window* o = find(w->owner)) o->last_active_popup = nt;
  send(nt, WM_NCACTIVATE, TRUE, 0);
  if (s.active != nt) return;
  send(nt, WM_ACTIVATE, how, MAKELPARAM(old, minimized(nt)));
}

void window_going(Hw h, bool destroying) {
  UserState& s = state();
  Window* w = find(h);
  if (!w) return;
  bool child = w->is_child();
  if (destroying && s.capture && (s.capture == h || is_descendant(h, s.capture))) s.capture = 0;
  bool focus_inside = s.focus && (s.focus == h || is_descendant(h, s.focus));
  if (focus_inside && child) {
    // Focus climbs to the nearest ancestor that is visible and not doomed. Reaching the desktop
    // means no window gets it.
    Hw p = w->parent;
    while (true) {
      Window* pw = find(p);
      if (!pw || p == s.desktop) {
        p = 0;
        break;
      }
      if (!pw->doomed && is_visible(*pw)) break;
      p = pw->parent;
    }
    set_focus(p);
  }
  if (!child && s.active == h) {
    Hw next = 0;
    // The owner is preferred; failing that, the first window in z-order that can take activation
    // is chosen.
    if (w->owner && can_take_activation(w->owner, h)) {
      next = w->owner;
    } else if (Window* d = find(s.desktop)) {
      for (Hw t : d->children)
        if (can_take_activation(t, h)) {
          next = t;
          break;
        }
    }
    activate(next, WA_ACTIVE);
  }
  // Activating another window need not have moved the focus, so it is dropped if it is still
  // inside.
  if (!child && s.focus && (s.focus == h || is_descendant(h, s.focus))) set_focus(0);
}

HWND set_focus(Hw h) {
  UserState& s = state();
  Hw prev = s.focus;
  if (h == prev) return hw(prev);
  if (h) {
    Hw top = top_level_of(h);
    if (top && top != s.active) {
      activate(top, WA_ACTIVE);
      // Activation may already have given h the focus through WM_ACTIVATE, or destroyed it.
      if (s.focus == h || !find(h)) return hw(prev);
    }
  }
  Hw old = s.focus;
  if (old == h) return hw(prev);
  // The counter reveals a nested focus change. If this call takes 5 and the WM_KILLFOCUS handler
  // sets the focus elsewhere, the count becomes 7 and this call stops without overwriting the
  // newer choice.
  uint32_t gen = ++s.focus_generation;
  if (old && find(old)) send(old, WM_KILLFOCUS, WPARAM(h), 0);
  if (s.focus_generation != gen) return hw(prev);
  if (h && !find(h)) h = 0;
  s.focus = h;
  gen = ++s.focus_generation;
  if (h) send(h, WM_SETFOCUS, WPARAM(old), 0);
  return hw(prev);
}

}  // namespace win::user

namespace win {
// The previous override is kept and put back by the destructor, so scopes can nest.
TaskScope::TaskScope(HTASK task) : m_prev(user::state().task_override) {
  user::state().task_override = task;
}
TaskScope::~TaskScope() { user::state().task_override = m_prev; }
}  // namespace win

using namespace win::user;

HWND SetActiveWindow(HWND hwnd) {
  UserState& s = state();
  Hw prev = s.active;
  if (!hwnd) return hw(prev);
  Window* w = find_logged(hwnd, "SetActiveWindow");
  if (!w) {
    forward_foreign_activation(hwnd);
    return hw(prev);
  }
  activate(w->handle, WA_ACTIVE);
  return hw(prev);
}

HWND GetActiveWindow(void) {
  Hw a = state().active;
  // The active window is reported only to the task that owns it.
  return task_of(a) == current_task() ? hw(a) : nullptr;
}

HWND SetFocus(HWND hwnd) {
  if (hwnd && !find_logged(hwnd, "SetFocus")) return nullptr;
  return set_focus(hv(hwnd));
}

HWND GetFocus(void) { return hw(state().focus); }

HWND SetCapture(HWND hwnd) {
  UserState& s = state();
  Hw prev = s.capture;
  if (!find_logged(hwnd, "SetCapture")) return hw(prev);
  s.capture = hv(hwnd);
  return hw(prev);
}

void ReleaseCapture(void) { state().capture = 0; }

HWND GetCapture(void) { return hw(state().capture); }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = find_logged(hwnd, "EnableWindow");
  if (!w) return FALSE;
  Hw h = w->handle;
  bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable && was_disabled) {
    // The style changes before WM_ENABLE goes out, so the handler sees the new state.
    w->style &= ~DWORD(WS_DISABLED);
    send(h, WM_ENABLE, TRUE, 0);
  } else if (!enable && !was_disabled) {
    w->style |= WS_DISABLED;
    UserState& s = state();
    if (s.focus == h) set_focus(0);
    if (s.capture == h) s.capture = 0;
    send(h, WM_ENABLE, FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

HWND GetLastActivePopup(HWND owner) {
  Window* w = find_logged(owner, "GetLastActivePopup");
  if (!w) return nullptr;
  // The remembered popup counts only while it exists, is visible and still belongs to this owner;
  // otherwise the owner itself is the answer.
  Window* p = find(w->last_active_popup);
  if (p && p->owner == w->handle && (p->style & WS_VISIBLE)) return hw(p->handle);
  return owner;
}
