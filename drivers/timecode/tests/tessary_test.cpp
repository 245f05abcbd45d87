/*
 * Checks the time-code conversions against fixed tables, the busy wait against a virtual clock,
 * and the exports of the built tessary.dll. The conversion tests are plain calls, while the wait
 * and export tests change global clock and machine settings, so they reset these before they
 * start.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tessary.h"

namespace {

TEST(Tessary, FramesToTimeCodes) {
  const struct {
    DWORD frames, code;
  } cases[] = {
      {0, 0},           {29, 29},         {30, 100},         {1799, 5929},     {1800, 10000},
      {1859, 10129},    {107999, 595929}, {108000, 1000000}, {324030, 3000100},
  };
  for (auto c : cases) EXPECT_EQ(FRTOTM(c.frames), c.code) << c.frames;
}

// TMTOFR rewrites its argument, so each case runs on a copy in buf. "100x7" stops at the x and
// reads as 100, which is one second and no frames, hence "30".
TEST(Tessary, TimeCodeTextsToFrames) {
  const struct {
    const char* text;
    const char* frames;
  } cases[] = {
      {"0", "0"},           {"10129", "1859"},  {"  1000000", "108000"}, {"+595929", "107999"},
      {"100x7", "30"},      {"3000100", "324030"},
  };
  for (auto c : cases) {
    char buf[16];
    std::strcpy(buf, c.text);
    EXPECT_EQ(TMTOFR(buf), WORD(std::strlen(c.frames))) << c.text;
    EXPECT_STREQ(buf, c.frames) << c.text;
  }
}

}  // namespace

#include "winplat/clock.h"

namespace {

TEST(Tessary, WaitCountsTicksOfTheClock) {
  win::clock::reset_clock();
  win::clock::set_mode(win::ClockMode::Virtual);
  win::clock::set_auto(true);
  // The wait ends at the first reading above start + ticks * 55, so two ticks from 1000 end past
  // 1110, after at least 111 ms. The upper bounds leave 4 ms or so of slack.
  const struct {
    WORD ticks;
    uint32_t start, min_ms, max_ms;
  } cases[] = {
      {0, 1000, 1, 5},
      {2, 1000, 111, 115},
      {4, 0x7FFFFF00u, 221, 225},
      // The target wraps past 2^32: the unsigned compare ends the wait at once, as it always did.
      {4, 0xFFFFFFF0u, 0, 5},
      // n x 55 beyond 65535 wraps in 16 bits.
      {1200, 5000, (1200 * 55) % 65536 + 1, (1200 * 55) % 65536 + 5},
  };
  for (auto c : cases) {
    win::clock::set_ms(c.start);
    WAIT(c.ticks);
    uint32_t waited = win::clock::now_ms() - c.start;
    EXPECT_GE(waited, c.min_ms) << c.ticks;
    EXPECT_LE(waited, c.max_ms) << c.ticks;
  }
  win::clock::reset_clock();
}

}  // namespace

#include <cstdlib>

#include "winplat/module.h"

namespace {

// The drivers bind the library by ordinal; it answers by name too, under any case.
TEST(Tessary, ExportsByOrdinalAndName) {
  win::reset_machine();
  win::MachineConfig& mc = win::machine_mut();
  // Drive C is rooted at the folder named by VOK_BIN_DIR, and the system directories point to its
  // root, where LoadLibrary looks.
  mc.drives['C' - 'A'].root = std::getenv("VOK_BIN_DIR");
  mc.windows_dir = mc.system_dir = mc.program_dir = "C:\\";
  HINSTANCE h = LoadLibrary("tessary.dll");
  // Handles below 32 are LoadLibrary error codes.
  ASSERT_GE((UINT_PTR)h, 32u);
  EXPECT_EQ((void*)GetProcAddress(h, MAKEINTRESOURCE(2)), (void*)&FRTOTM);
  EXPECT_EQ((void*)GetProcAddress(h, MAKEINTRESOURCE(3)), (void*)&TMTOFR);
  EXPECT_EQ((void*)GetProcAddress(h, MAKEINTRESOURCE(4)), (void*)&WAIT);
  EXPECT_EQ((void*)GetProcAddress(h, "frtotm"), (void*)&FRTOTM);
  EXPECT_NE(GetProcAddress(h, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(5)), nullptr);
  FreeLibrary(h);
  win::reset_machine();
}

}  // namespace
