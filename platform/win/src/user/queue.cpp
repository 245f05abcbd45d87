// The task's message queue: sending, posting, retrieval in Windows 3.1 order, dispatch, the idle
// point of every loop, timers and the message-filter hooks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

#include "user/user_state.h"
#include "win/kernel_module.h"
#include "winplat/atom.h"
#include "winplat/clock.h"
#include "winplat/env.h"
#include "winplat/user.h"

namespace win::user {
namespace {

struct Timer {
  Hw hwnd = 0;
  UINT id = 0;
  uint32_t interval_ms = 1;
  TIMERPROC proc = nullptr;
  uint32_t start_ms = 0;
  uint32_t next_due_ms = 0;
  uint64_t seq = 0;
};

struct Hook {
  int kind;
  HOOKPROC proc;
  uintptr_t handle;
};

struct Queue {
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  MSG last{};
  int send_depth = 0;

  std::vector<Timer> timers;
  int timer_limit = 32;
  uint64_t timer_seq = 0;
  int due_source = 0;

  std::vector<Hook> hooks;  // newest first
  uintptr_t next_hook = 1;

  LoopKind loop_kind = LoopKind::Main;
  HWND loop_modal = nullptr;
  int loop_depth = 0;
  std::map<int, IdleStep> steps;
  int next_step = 1;
  StuckHandler stuck;
  uint32_t stuck_limit = 1000;
  uint32_t idle_count = 0;
};

Queue& q() {
  static Queue s;
  return s;
}

bool in_range(UINT m, UINT min, UINT max) {
  return (min == 0 && max == 0) || (m >= min && m <= max);
}

void spy(const char* what, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WIN_LOG("message", "%s %04X %04X %04X %llX", what, unsigned(hv(h)), unsigned(msg), unsigned(wp),
          (unsigned long long)(ULONG_PTR)lp);
}

bool due(const Timer& t, uint32_t now) { return int32_t(now - t.next_due_ms) >= 0; }

std::optional<uint32_t> earliest_timer() {
  std::optional<uint32_t> best;
  uint32_t now = clock::now_ms();
  for (const Timer& t : q().timers) {
    if (!best || int32_t(t.next_due_ms - now) < int32_t(*best - now)) best = t.next_due_ms;
  }
  return best;
}

void ensure_due_source() {
  Queue& s = q();
  if (s.due_source) return;
  s.due_source = clock::add_due_source([] { return earliest_timer(); });
}

bool next_timer_message(MSG& out, Hw filter, bool remove) {
  Queue& s = q();
  uint32_t now = clock::now_ms();
  Timer* best = nullptr;
  for (Timer& t : s.timers) {
    if (filter && t.hwnd != filter) continue;
    if (!due(t, now)) continue;
    if (!best || int32_t(t.next_due_ms - best->next_due_ms) < 0 ||
        (t.next_due_ms == best->next_due_ms && t.seq < best->seq))
      best = &t;
  }
  if (!best) return false;
  POINT pt = cursor_pos();
  out = MSG{hw(best->hwnd), WM_TIMER, WPARAM(best->id), (LPARAM)best->proc, now, pt};
  if (remove) {
    uint32_t elapsed = now - best->start_ms;
    uint32_t k = elapsed / best->interval_ms + 1;
    best->next_due_ms = best->start_ms + k * best->interval_ms;
  }
  return true;
}

bool retrieve(MSG* out, Hw filter, UINT min, UINT max, bool remove) {
  check_session_end();
  Queue& s = q();
  MSG m{};
  bool found = false;
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if ((filter && hv(it->hwnd) != filter) || !in_range(it->message, min, max)) continue;
    m = *it;
    if (remove) s.posted.erase(it);
    found = true;
    break;
  }
  if (!found && s.quit && in_range(WM_QUIT, min, max)) {
    m = MSG{nullptr, WM_QUIT, WPARAM(s.quit_code), 0, clock::now_ms(), cursor_pos()};
    if (remove) s.quit = false;
    found = true;
  }
  if (!found) found = next_input_message(m, filter, min, max, remove);
  if (!found && in_range(WM_PAINT, min, max)) found = next_paint_message(m, filter);
  if (!found && in_range(WM_TIMER, min, max)) found = next_timer_message(m, filter, remove);
  if (!found) return false;
  if (remove) s.last = m;
  if (out) *out = m;
  return true;
}

IdleInfo info_for(LoopKind plain) {
  Queue& s = q();
  IdleInfo i;
  i.kind = s.loop_depth ? s.loop_kind : plain;
  i.depth = s.loop_depth;
  i.modal = s.loop_modal;
  i.idle_count = s.idle_count;
  return i;
}

void default_stuck(const IdleInfo& info) {
  std::fprintf(stderr, "USER: a message loop is stuck (kind %d, depth %d, %u idle passes): no "
               "input, no timer and no script step\n%s",
               int(info.kind), info.depth, unsigned(info.idle_count), dump_windows().c_str());
  auto lines = log::lines("message");
  size_t from = lines.size() > 20 ? lines.size() - 20 : 0;
  for (size_t i = from; i < lines.size(); ++i) std::fprintf(stderr, "  %s\n", lines[i].c_str());
  std::abort();
}

// One idle pass. Returns whether anything moved (a step acted, the clock jumped).
bool idle_pass(LoopKind plain, bool waiting) {
  Queue& s = q();
  IdleInfo info = info_for(plain);
  bool acted = pump_presenter();
  std::vector<std::pair<int, IdleStep>> steps(s.steps.begin(), s.steps.end());
  for (auto& [id, step] : steps) {
    if (!q().steps.count(id)) continue;
    if (step(info)) acted = true;
  }
  if (acted) return true;
  std::optional<uint32_t> next = clock::ms_until_next_due();
  if (auto t = earliest_timer()) {
    uint32_t d = int32_t(*t - clock::now_ms()) <= 0 ? 0 : *t - clock::now_ms();
    if (!next || d < *next) next = d;
  }
  if (clock::mode() == ClockMode::Virtual) {
    // Only a waiting loop jumps: a PeekMessage loop draining the queue must end, and one polling
    // GetCurrentTime moves the clock by its own reads.
    if (waiting && next && *next > 0) {
      clock::advance(*next);
      return true;
    }
    return false;
  }
  if (waiting) {
    uint32_t ms = next ? std::min<uint32_t>(*next, 10) : 10;
    env().sleep_ms(ms ? ms : 1);
    return next && *next <= 10;
  }
  return false;
}

void note_idle(bool progressed) {
  Queue& s = q();
  if (progressed) {
    s.idle_count = 0;
    return;
  }
  ++s.idle_count;
  // Only a virtual clock can wait for ever; a real one moves on by itself.
  if (clock::mode() != ClockMode::Virtual) return;
  if (s.idle_count >= s.stuck_limit) {
    IdleInfo info = info_for(LoopKind::Main);
    s.idle_count = 0;
    if (s.stuck)
      s.stuck(info);
    else
      default_stuck(info);
  }
}

Hook* hook_by_handle(uintptr_t h) {
  for (Hook& k : q().hooks)
    if (k.handle == h) return &k;
  return nullptr;
}

LRESULT run_chain(int kind, int code, WPARAM wp, LPARAM lp) {
  for (Hook& k : q().hooks)
    if (k.kind == kind) return k.proc(code, wp, lp);
  return 0;
}

}  // namespace

LRESULT send(Hw h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (!w || !w->proc) return 0;
  spy("send", hw(h), msg, wp, lp);
  Queue& s = q();
  ++s.send_depth;
  LRESULT r = w->proc(hw(h), msg, wp, lp);
  --s.send_depth;
  return r;
}

void drop_posted_for(Hw h) {
  auto& p = q().posted;
  p.erase(std::remove_if(p.begin(), p.end(), [h](const MSG& m) { return hv(m.hwnd) == h; }),
          p.end());
}

void kill_window_timers(Hw h) {
  auto& t = q().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [h](const Timer& x) { return x.hwnd == h; }),
          t.end());
}

void reset_queue() {
  Queue& s = q();
  if (s.due_source) clock::remove_due_source(s.due_source);
  s = Queue();
}

}  // namespace win::user

namespace win {

LoopScope::LoopScope(LoopKind kind, HWND modal) {
  auto& s = user::q();
  m_prev_kind = s.loop_kind;
  m_prev_modal = s.loop_modal;
  s.loop_kind = kind;
  s.loop_modal = modal;
  ++s.loop_depth;
}

LoopScope::~LoopScope() {
  auto& s = user::q();
  s.loop_kind = m_prev_kind;
  s.loop_modal = m_prev_modal;
  --s.loop_depth;
}

IdleInfo current_loop() { return user::info_for(LoopKind::Main); }

int add_idle_step(IdleStep step) {
  auto& s = user::q();
  int id = s.next_step++;
  s.steps[id] = std::move(step);
  return id;
}

void remove_idle_step(int id) { user::q().steps.erase(id); }

void set_stuck_handler(StuckHandler handler) { user::q().stuck = std::move(handler); }
void set_stuck_limit(uint32_t passes) { user::q().stuck_limit = passes ? passes : 1; }

void set_timer_limit(int count) { user::q().timer_limit = count < 0 ? 0 : count; }
int timers_alive() { return int(user::q().timers.size()); }

}  // namespace win

using namespace win::user;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if ((ULONG_PTR)hwnd == 0xFFFF) {
    ensure_desktop();
    Window* d = find(state().desktop);
    std::vector<Hw> tops = d ? d->children : std::vector<Hw>();
    for (Hw t : tops) send(t, msg, wp, lp);
    return 0;
  }
  if (!find_logged(hwnd, "SendMessage")) return 0;
  return send(hv(hwnd), msg, wp, lp);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Queue& s = q();
  POINT pt = cursor_pos();
  uint32_t now = win::clock::now_ms();
  if ((ULONG_PTR)hwnd == 0xFFFF) {
    ensure_desktop();
    Window* d = find(state().desktop);
    if (d)
      for (Hw t : d->children) {
        spy("post", hw(t), msg, wp, lp);
        s.posted.push_back(MSG{hw(t), msg, wp, lp, now, pt});
      }
    return TRUE;
  }
  if (hwnd && !find_logged(hwnd, "PostMessage")) return FALSE;
  spy("post", hwnd, msg, wp, lp);
  s.posted.push_back(MSG{hwnd, msg, wp, lp, now, pt});
  return TRUE;
}

BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wp, LPARAM lp) {
  if (task && task != GetCurrentTask()) return FALSE;
  return PostMessage(nullptr, msg, wp, lp);
}

void PostQuitMessage(int code) {
  Queue& s = q();
  s.quit = true;
  s.quit_code = code;
  WIN_LOG("message", "quit %d", code);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (hwnd && !find_logged(hwnd, "GetMessage")) return -1;
  Hw filter = hv(hwnd);
  MSG local{};
  MSG* out = msg ? msg : &local;
  while (true) {
    if (!find(filter) && filter) return -1;
    if (retrieve(out, filter, min, max, true)) {
      q().idle_count = 0;
      return out->message != WM_QUIT;
    }
    note_idle(idle_pass(win::LoopKind::Main, true));
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags) {
  if (hwnd && !find_logged(hwnd, "PeekMessage")) return FALSE;
  Hw filter = hv(hwnd);
  bool remove = (flags & PM_REMOVE) != 0;
  if (retrieve(msg, filter, min, max, remove)) return TRUE;
  idle_pass(win::LoopKind::Peek, false);
  if (filter && !find(filter)) return FALSE;
  return retrieve(msg, filter, min, max, remove) ? TRUE : FALSE;
}

void WaitMessage(void) {
  while (!retrieve(nullptr, 0, 0, 0, false)) note_idle(idle_pass(win::LoopKind::Main, true));
  q().idle_count = 0;
}

BOOL TranslateMessage(const MSG* m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  uint8_t ch = key_char(*m);
  if (!ch) return FALSE;
  UINT out = m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  spy("post", m->hwnd, out, ch, m->lParam);
  q().posted.push_back(MSG{m->hwnd, out, WPARAM(ch), m->lParam, m->time, m->pt});
  return TRUE;
}

LRESULT DispatchMessage(const MSG* m) {
  if (!m) return 0;
  if (m->message == WM_TIMER && m->lParam) {
    spy("dispatch", m->hwnd, m->message, m->wParam, m->lParam);
    ((TIMERPROC)m->lParam)(m->hwnd, WM_TIMER, m->wParam, win::clock::now_ms());
    return 0;
  }
  if (!m->hwnd) return 0;
  Window* w = find(m->hwnd);
  if (!w || !w->proc) return 0;
  spy("dispatch", m->hwnd, m->message, m->wParam, m->lParam);
  return w->proc(m->hwnd, m->message, m->wParam, m->lParam);
}

BOOL InSendMessage(void) { return FALSE; }
void ReplyMessage(LRESULT) {}

DWORD GetMessagePos(void) {
  const MSG& m = q().last;
  return DWORD(MAKELONG(m.pt.x, m.pt.y));
}

LONG GetMessageTime(void) { return LONG(q().last.time); }

DWORD GetQueueStatus(UINT flags) {
  Queue& s = q();
  UINT now = 0;
  if (!s.posted.empty()) now |= QS_POSTMESSAGE;
  if (input_pending()) now |= QS_KEY | QS_MOUSE;
  if (paint_pending()) now |= QS_PAINT;
  MSG m;
  if (next_timer_message(m, 0, false)) now |= QS_TIMER;
  now &= flags;
  return DWORD(MAKELONG(now, now));
}

BOOL GetInputState(void) { return input_pending() ? TRUE : FALSE; }

UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  uint16_t a = win::global_atoms().add(name);
  return a >= 0xC000 ? a : 0;
}

// Timers.
UINT SetTimer(HWND hwnd, UINT id, UINT timeout, TIMERPROC proc) {
  Queue& s = q();
  if (hwnd && !find_logged(hwnd, "SetTimer")) return 0;
  Hw h = hv(hwnd);
  uint32_t now = win::clock::now_ms();
  uint32_t interval = timeout ? timeout : 1;
  ensure_due_source();
  if (h) {
    for (Timer& t : s.timers)
      if (t.hwnd == h && t.id == id) {
        t.interval_ms = interval;
        t.proc = proc;
        t.start_ms = now;
        t.next_due_ms = now + interval;
        return id;
      }
  }
  if (int(s.timers.size()) >= s.timer_limit) {
    USER_LOG("SetTimer: no timer left (%d)", s.timer_limit);
    return 0;
  }
  if (!h) {
    id = 1;
    while (std::any_of(s.timers.begin(), s.timers.end(),
                       [id](const Timer& t) { return t.hwnd == 0 && t.id == id; }))
      ++id;
  }
  s.timers.push_back(Timer{h, id, interval, proc, now, now + interval, ++s.timer_seq});
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto& t = q().timers;
  Hw h = hv(hwnd);
  for (auto it = t.begin(); it != t.end(); ++it)
    if (it->hwnd == h && it->id == id) {
      t.erase(it);
      return TRUE;
    }
  return FALSE;
}

// Hooks.
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, HTASK) {
  if ((kind != WH_MSGFILTER && kind != WH_SYSMSGFILTER) || !proc) {
    USER_LOG("SetWindowsHookEx: kind %d not provided", kind);
    return nullptr;
  }
  Queue& s = q();
  uintptr_t h = 0x00480000u + s.next_hook++;
  s.hooks.insert(s.hooks.begin(), Hook{kind, proc, h});
  return (HHOOK)h;
}

BOOL UnhookWindowsHookEx(HHOOK hhook) {
  auto& hooks = q().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it)
    if (it->handle == (uintptr_t)hhook) {
      hooks.erase(it);
      return TRUE;
    }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hhook, int code, WPARAM wp, LPARAM lp) {
  auto& hooks = q().hooks;
  Hook* me = hook_by_handle((uintptr_t)hhook);
  if (!me) return 0;
  int kind = me->kind;
  bool after = false;
  for (size_t i = 0; i < hooks.size(); ++i) {
    if (hooks[i].handle == (uintptr_t)hhook) {
      after = true;
      continue;
    }
    if (after && hooks[i].kind == kind) return hooks[i].proc(code, wp, lp);
  }
  return 0;
}

BOOL CallMsgFilter(MSG* m, int code) {
  if (!m) return FALSE;
  if (run_chain(WH_SYSMSGFILTER, code, 0, (LPARAM)m)) return TRUE;
  return run_chain(WH_MSGFILTER, code, 0, (LPARAM)m) ? TRUE : FALSE;
}
