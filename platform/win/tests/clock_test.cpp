#include <gtest/gtest.h>

#include "windows.h"
#include "winplat/clock.h"
#include "winplat/env.h"
#include "winplat/machine.h"

namespace {

// An environment whose monotonic clock the test moves.
class StepEnv : public win::FaultEnv {
 public:
  StepEnv() : win::FaultEnv(win::posix_env()) {}
  uint64_t mono_ms = 1000000;
  uint64_t monotonic_ms() override { return mono_ms; }
};

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::set_env(&m_env);
    win::reset_machine();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::machine_mut().clock_start_ms = 0xFFFFFF00u;
    win::clock::reset_clock();
  }
  void TearDown() override {
    win::reset_machine();
    win::clock::reset_clock();
    win::set_env(nullptr);
  }
  StepEnv m_env;
};

TEST_F(ClockTest, VirtualClockWrapsAndMovesOnlyWhenTold) {
  win::clock::set_auto(false);
  DWORD t0 = GetTickCount();
  EXPECT_EQ(t0, 0xFFFFFF00u);
  m_env.mono_ms += 5000;  // real time passing does not move it
  EXPECT_EQ(GetCurrentTime(), t0);
  win::clock::advance(0x180);
  DWORD t1 = GetTickCount();
  EXPECT_EQ(t1, 0x80u);  // wrapped
  EXPECT_EQ(t1 - t0, 0x180u);
  win::clock::set_ms(10);
  EXPECT_EQ(win::clock::now_ms(), 10u);
}

TEST_F(ClockTest, AutoModeEndsBusyWaits) {
  // Each program read moves the clock 1 ms after it is taken; internal reads do not.
  DWORD a = GetTickCount();
  DWORD b = GetTickCount();
  EXPECT_EQ(b - a, 1u);
  EXPECT_EQ(win::clock::now_ms(), b + 1);
  EXPECT_EQ(win::clock::now_ms(), b + 1);

  // A 110 ms busy wait across the wrap ends after a bounded number of reads.
  win::clock::set_ms(0xFFFFFFC0u);
  DWORD t0 = GetTickCount();
  int reads = 0;
  while (GetTickCount() - t0 <= 110 && reads < 1000) ++reads;
  EXPECT_EQ(reads, 110);
}

TEST_F(ClockTest, TickQuantisesReads) {
  win::clock::set_auto(false);
  win::clock::set_ms(1000);
  win::clock::set_tick(55);
  EXPECT_EQ(GetTickCount(), 990u);
  win::clock::advance(44);  // 1044
  EXPECT_EQ(GetTickCount(), 1045u - 55u);
  win::clock::advance(1);   // 1045 = 19 x 55
  EXPECT_EQ(GetTickCount(), 1045u);
}

TEST_F(ClockTest, RealModeFollowsTheMonotonicClock) {
  win::machine_mut().clock_mode = win::ClockMode::Real;
  win::machine_mut().clock_start_ms = 500;
  win::clock::reset_clock();
  EXPECT_EQ(GetTickCount(), 500u);
  EXPECT_EQ(GetTickCount(), 500u);  // no auto step on the real clock
  m_env.mono_ms += 250;
  EXPECT_EQ(GetTickCount(), 750u);
  win::clock::advance(50);
  EXPECT_EQ(win::clock::now_ms(), 800u);
  // Switching modes keeps the time continuous.
  win::clock::set_mode(win::ClockMode::Virtual);
  m_env.mono_ms += 1000;
  EXPECT_EQ(win::clock::now_ms(), 800u);
  win::clock::set_mode(win::ClockMode::Real);
  m_env.mono_ms += 10;
  EXPECT_EQ(win::clock::now_ms(), 810u);
}

TEST_F(ClockTest, JumpsToTheEarliestDueTime) {
  win::clock::set_auto(false);
  win::clock::set_ms(0xFFFFFFF0u);
  std::optional<uint32_t> due_a = 0x20u;  // beyond the wrap
  std::optional<uint32_t> due_b;
  int a = win::clock::add_due_source([&] { return due_a; });
  int b = win::clock::add_due_source([&] { return due_b; });
  EXPECT_EQ(win::clock::ms_until_next_due(), 0x30u);
  due_b = 0xFFFFFFF8u;
  EXPECT_TRUE(win::clock::jump_to_next_due());
  EXPECT_EQ(win::clock::now_ms(), 0xFFFFFFF8u);
  // A due time already past does not move the clock (nor backwards).
  due_b = 0xFFFFFF00u;
  EXPECT_EQ(win::clock::ms_until_next_due(), 0u);
  EXPECT_FALSE(win::clock::jump_to_next_due());
  win::clock::remove_due_source(b);
  EXPECT_TRUE(win::clock::jump_to_next_due());
  EXPECT_EQ(win::clock::now_ms(), 0x20u);
  win::clock::remove_due_source(a);
  EXPECT_FALSE(win::clock::ms_until_next_due());

  // The real clock is never jumped.
  win::clock::add_due_source([] { return std::optional<uint32_t>(0x1000u); });
  win::clock::set_mode(win::ClockMode::Real);
  EXPECT_FALSE(win::clock::jump_to_next_due());
}

TEST_F(ClockTest, VirtualWallTimeIsAFixedDate) {
  win::clock::set_auto(false);
  uint16_t date = 0, time = 0;
  win::clock::dos_date_time(&date, &time);
  EXPECT_EQ(date, ((1994 - 1980) << 9) | (1 << 5) | 1);
  EXPECT_EQ(time, 0);
  win::clock::advance(3600u * 1000u + 62u * 1000u);  // 01:01:02
  win::clock::dos_date_time(&date, &time);
  EXPECT_EQ(time, (1 << 11) | (1 << 5) | 1);
}

}  // namespace
