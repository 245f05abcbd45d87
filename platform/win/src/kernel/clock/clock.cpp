// The platform clock (real or virtual), its due-time sources and its wall-time base.
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "winplat/clock.h"
#include "winplat/env.h"

namespace win::clock {
namespace {

constexpr int64_t kVirtualWallBase_s = 757382400;  // 1994-01-01 00:00:00 UTC

// Guarded by g_mutex. Times are 32-bit milliseconds that wrap around, so differences between them
// must be taken in unsigned arithmetic.
struct State {
  bool ready = false;
  ClockMode mode = ClockMode::Real;
  bool auto_advance = true;
  uint32_t tick_ms = 1;
  uint32_t start_ms = 0;
  int64_t wall_base_s = 0;
  uint32_t virtual_ms = 0;   // virtual mode: the time
  uint64_t mono_base_ms = 0; // real mode: time = real_offset_ms + (monotonic - mono_base_ms)
  uint32_t real_offset_ms = 0;
  std::map<int, DueSource> sources;
  int next_source_id = 1;
};

std::mutex g_mutex;

State& raw_state() {
  static State s;
  return s;
}

// Replaces the whole state, so registered due sources are dropped and their ids start again at 1.
void setup(State& s) {
  const MachineConfig& m = machine();
  s = State{};
  s.ready = true;
  s.mode = m.clock_mode;
  s.auto_advance = m.clock_auto;
  // A tick of 0 would make quantised divide by zero; set_tick applies the same rule.
  s.tick_ms = m.clock_tick_ms ? m.clock_tick_ms : 1;
  s.start_ms = m.clock_start_ms;
  s.virtual_ms = m.clock_start_ms;
  s.mono_base_ms = env().monotonic_ms();
  s.real_offset_ms = m.clock_start_ms;
  s.wall_base_s = s.mode == ClockMode::Virtual ? kVirtualWallBase_s : env().wall_time_s();
}

// The state, set up on first use. Call with g_mutex held.
State& state() {
  State& s = raw_state();
  if (!s.ready) setup(s);
  return s;
}

uint32_t raw_now(const State& s) {
  if (s.mode == ClockMode::Virtual) return s.virtual_ms;
  // The 64-bit sum is cut to 32 bits, so the time wraps to 0 after about 49.7 days.
  return uint32_t(s.real_offset_ms + (env().monotonic_ms() - s.mono_base_ms));
}

void set_raw(State& s, uint32_t ms) {
  if (s.mode == ClockMode::Virtual)
    s.virtual_ms = ms;
  else
    s.real_offset_ms = uint32_t(ms - (env().monotonic_ms() - s.mono_base_ms));
}

// Rounds down to a whole tick: with a tick of 55, 120 becomes 110.
uint32_t quantised(const State& s, uint32_t ms) { return ms - ms % s.tick_ms; }

}  // namespace

uint32_t now_ms() {
  std::lock_guard<std::mutex> g(g_mutex);
  State& s = state();
  return quantised(s, raw_now(s));
}

uint32_t program_read_ms() {
  std::lock_guard<std::mutex> g(g_mutex);
  State& s = state();
  uint32_t t = quantised(s, raw_now(s));
  // The caller gets the time from before the step. Each read moves virtual time by 1 ms, so a loop
  // that polls the clock comes to an end; with a longer tick it needs several reads to see a
  // change.
  if (s.mode == ClockMode::Virtual && s.auto_advance) ++s.virtual_ms;
  return t;
}

void advance(uint32_t ms) {
  std::lock_guard<std::mutex> g(g_mutex);
  State& s = state();
  set_raw(s, raw_now(s) + ms);
}

void set_ms(uint32_t ms) {
  std::lock_guard<std::mutex> g(g_mutex);
  set_raw(state(), ms);
}

void set_mode(ClockMode mode) {
  std::lock_guard<std::mutex> g(g_mutex);
  State& s = state();
  // Read under the old mode and written back under the new one, so the time carries on without a
  // jump.
  uint32_t t = raw_now(s);
  s.mode = mode;
  set_raw(s, t);
}

ClockMode mode() {
  std::lock_guard<std::mutex> g(g_mutex);
  return state().mode;
}

void set_auto(bool on) {
  std::lock_guard<std::mutex> g(g_mutex);
  state().auto_advance = on;
}

void set_tick(uint32_t ms) {
  std::lock_guard<std::mutex> g(g_mutex);
  state().tick_ms = ms ? ms : 1;
}

int add_due_source(DueSource source) {
  std::lock_guard<std::mutex> g(g_mutex);
  State& s = state();
  int id = s.next_source_id++;
  s.sources.emplace(id, std::move(source));
  return id;
}

void remove_due_source(int id) {
  std::lock_guard<std::mutex> g(g_mutex);
  state().sources.erase(id);
}

std::optional<uint32_t> ms_until_next_due() {
  std::vector<DueSource> sources;
  uint32_t now;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    State& s = state();
    // The sources are copied because the list may change once the lock is released.
    for (auto& [id, src] : s.sources) sources.push_back(src);
    now = raw_now(s);
  }
  // Sources run without the lock: they may read the clock themselves.
  std::optional<uint32_t> best;
  for (auto& src : sources) {
    auto due = src ? src() : std::nullopt;
    if (!due) continue;
    // Unsigned subtraction gives the right distance across the wrap: now 0xFFFFFFF0 and due 0x10
    // give 0x20. A result in the upper half of the range means the due time lies behind now.
    uint32_t ahead = *due - now;
    if (ahead >= 0x80000000u) ahead = 0;  // already past
    if (!best || ahead < *best) best = ahead;
  }
  return best;
}

bool jump_to_next_due() {
  auto ahead = ms_until_next_due();
  // Nothing is scheduled, or something is due already, so there is no gap to skip.
  if (!ahead || *ahead == 0) return false;
  std::lock_guard<std::mutex> g(g_mutex);
  State& s = state();
  if (s.mode != ClockMode::Virtual) return false;
  s.virtual_ms += *ahead;
  return true;
}

int64_t wall_time_s() {
  std::lock_guard<std::mutex> g(g_mutex);
  State& s = state();
  // Counts from start_ms, so a clock that starts at a nonzero time still begins at the wall base.
  return s.wall_base_s + int64_t(uint32_t(raw_now(s) - s.start_ms) / 1000);
}

void dos_date_time(uint16_t* date, uint16_t* time) {
  // mode() and wall_time_s() each take g_mutex, which is not recursive, so this function must not
  // hold it. Virtual time is shown as UTC and so does not depend on the host's time zone.
  bool local = mode() == ClockMode::Real;
  std::time_t t = std::time_t(wall_time_s());
  std::tm tm{};
  if (local)
    localtime_r(&t, &tm);
  else
    gmtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) year = 1980;  // DOS dates start in 1980
  // 1994-01-01 packs as 14 << 9 | 1 << 5 | 1 = 0x1C21.
  if (date) *date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  if (time) *time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

void reset_clock() {
  std::lock_guard<std::mutex> g(g_mutex);
  // Uses raw_state() because state() would skip setup once the clock is ready.
  setup(raw_state());
}

}  // namespace win::clock
