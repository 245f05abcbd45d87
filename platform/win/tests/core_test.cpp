/*
 * Exercises the basic pieces of the Windows layer one by one: integer widths and packing macros,
 * the handle table, log channels, file access with injected faults, case mapping and the kernel
 * reset. The tests share no objects. Those that touch process-wide state, namely the log and the
 * kernel's handles and atoms, reset it at both ends so nothing carries over, while the file test
 * works in a scratch directory that is removed afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "windows.h"
#include "winplat/env.h"
#include "winplat/handle_table.h"
#include "winplat/log.h"

namespace {

TEST(Types, WidthsAndPacking) {
  static_assert(sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(LONG) == 4);
  static_assert(sizeof(WPARAM) == 2 && sizeof(UINT) == 2);
  static_assert(sizeof(LPARAM) == sizeof(void*));
  LPARAM l = MAKELPARAM(0xFFFF, 0xFFFF);
  // LPARAM is as wide as a pointer, so the value is cut to 32 bits first: 0xFFFFFFFF then reads as
  // -1.
  EXPECT_EQ((LONG)l, -1);
  EXPECT_EQ(LOWORD(0x12345678), 0x5678);
  EXPECT_EQ(HIWORD(0x12345678), 0x1234);
  EXPECT_EQ((LONG)MAKELPARAM(0, 0xFFFF), (LONG)0xFFFF0000);
  HWND h = vok_make_handle<HWND>(0x1234);
  EXPECT_EQ((WORD)(UINT_PTR)h, 0x1234);
  EXPECT_TRUE(IS_INTRESOURCE(MAKEINTRESOURCE(70)));
  EXPECT_FALSE(IS_INTRESOURCE("NAME"));
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(PALETTEINDEX(3), 0x01000003u);
}

struct Obj {
  int v;
};

TEST(HandleTable, ValuesAreFifoReusedAndBounded) {
  // Values run from 1 to 3, which leaves 0 free to mean "no handle" or "table full".
  win::HandleTable<Obj> t(1, 3);
  uint16_t a = t.add(std::make_unique<Obj>(Obj{1}));
  uint16_t b = t.add(std::make_unique<Obj>(Obj{2}));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(t.remove(a));
  EXPECT_EQ(t.get(a), nullptr);
  // A freed value comes back only after the unused ones.
  EXPECT_EQ(t.add(std::make_unique<Obj>(Obj{3})), 3);
  EXPECT_EQ(t.add(std::make_unique<Obj>(Obj{4})), 1);
  EXPECT_EQ(t.add(std::make_unique<Obj>(Obj{5})), 0);  // full
  EXPECT_EQ(t.get(0), nullptr);
  EXPECT_EQ(t.get(9), nullptr);
  EXPECT_EQ(t.get(2)->v, 2);
}

TEST(Log, ChannelsKeepLinesOnlyWhenOn) {
  win::log::reset();
  WIN_LOG("test", "dropped %d", 1);
  win::log::enable("test");
  WIN_LOG("test", "kept %d", 2);
  ASSERT_EQ(win::log::lines("test").size(), 1u);
  EXPECT_EQ(win::log::lines("test")[0], "kept 2");
  win::log::reset();
}

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs out of each other's directory.
    m_dir = std::filesystem::temp_directory_path() /
            ("vok-env-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string path(const char* name) { return (m_dir / name).string(); }
  std::filesystem::path m_dir;
};

TEST_F(EnvTest, AtomicWriteAndFaults) {
  win::Env& e = win::posix_env();
  ASSERT_TRUE(e.write_file_atomic(path("a.ini"), "one"));
  EXPECT_EQ(*e.read_file(path("a.ini")), "one");

  win::FaultEnv faults(e);
  // Two bytes are left but "three" needs five, so the write has to fail.
  faults.space_left_bytes = 2;
  win::Status s = faults.write_file_atomic(path("a.ini"), "three");
  EXPECT_EQ(s.error(), win::Error::NoSpace);
  // The old contents survive a failed atomic write, and no temporary file is left.
  EXPECT_EQ(*e.read_file(path("a.ini")), "one");
  EXPECT_FALSE(std::filesystem::exists(path("a.ini.~tmp")));

  EXPECT_EQ(e.read_file(path("missing")).error(), win::Error::NotFound);
}

}  // namespace

#include "winplat/casemap.h"

namespace {

// Every byte against the Windows 3.1 ANSI rule.
TEST(CaseMap, AllBytesFollowTheAnsiRule) {
  for (int c = 0; c < 256; ++c) {
    uint8_t b = uint8_t(c);
    // The gap at 0xF7 is the division sign, and 0xD7 below is the multiplication sign: neither is
    // a letter. 0xDF and 0xFF are lower case without a partner here, so they map to themselves.
    bool lower_pair = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE);
    bool upper_pair = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE);
    EXPECT_EQ(win::casemap::to_upper(b), lower_pair ? c - 0x20 : c) << c;
    EXPECT_EQ(win::casemap::to_lower(b), upper_pair ? c + 0x20 : c) << c;
  }
  EXPECT_TRUE(win::casemap::is_lower(0xDF));
  EXPECT_TRUE(win::casemap::is_lower(0xFF));
  EXPECT_FALSE(win::casemap::is_alpha(0xD7));
  // The literals are split because a hex escape takes in each hex digit that follows, and c is
  // one.
  EXPECT_TRUE(win::casemap::equal_nocase("\xE9" "cole", "\xC9" "COLE"));
  EXPECT_LT(win::casemap::compare_nocase("abc", "ABD"), 0);
}

}  // namespace

#include "winplat/kernel_reset.h"
#include "winplat/memory.h"

namespace {

TEST(KernelReset, StartsHandleValuesAgain) {
  win::reset_kernel();
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 16);
  ATOM atom = GlobalAddAtom("reset-probe");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(atom, 0);
  win::reset_kernel();
  EXPECT_EQ(GlobalFindAtom("reset-probe"), 0);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), first);  // the same value again: deterministic
  win::reset_kernel();
}

}  // namespace
