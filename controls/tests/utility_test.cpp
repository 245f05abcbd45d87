/*
 * Tests the containers and the directory scan without opening any window. The string arrays hold
 * records of a fixed prefix followed by text, and the ordered array adds a layer that maps
 * positions to storage slots, so most checks read the contents back through Get after each change.
 * The scan tests build a real directory tree and map it to drive D of the simulated machine.
 * Settings changed on that machine or in the memory fault switch are shared and must be reset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scandir.h"
#include "strarray.h"
#include "winplat/machine.h"
#include "winplat/memory.h"

namespace {

// A record: prefix bytes then text, as a std::string with the terminating zero.
std::string Record(const std::string& prefix, const std::string& text) {
  return prefix + text + std::string(1, '\0');
}

// Reads from index 0 until Get returns 0, then drops the prefix. The prefix length must be the one
// set on the array, and a record must fit in 256 bytes.
std::vector<std::string> Texts(TStringArray& a, unsigned short prefix) {
  std::vector<std::string> out;
  char buf[256];
  for (unsigned short i = 0; a.Get(buf, i, 0); ++i) out.emplace_back(buf + prefix);
  return out;
}

TEST(TStack, GrowsInGranulesAndFreesWhenEmptied) {
  TStack<char> s(512);
  EXPECT_EQ(s.Push("abc", 3), 1);
  EXPECT_GE(s.Allocated(), 512);
  std::string big(600, 'x');
  EXPECT_EQ(s.Push(big.data(), 600), 1);
  // 3 + 600 = 603 elements no longer fit in one granule of 512, so a second is needed; the pop
  // below brings the count back to 3.
  EXPECT_GE(s.Allocated(), 1024);
  char out[600];
  EXPECT_EQ(s.Pop(out, 600), 1);
  EXPECT_EQ(std::string(out, 600), big);
  EXPECT_LT(s.Allocated(), 1024);  // fell into a lower granule: shrunk
  EXPECT_EQ(s.Pop(nullptr, 4), 0);  // fewer held: nothing changes
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Pop(out, 3), 1);
  EXPECT_EQ(s.Data(), nullptr);

  // Never 64 KB or more: a push that would reach it fails and changes nothing.
  TStack<char> full(512);
  std::string chunk(65000, 'y');
  ASSERT_EQ(full.Push(chunk.data(), 65000), 1);
  // 65000 + 1000 would pass 65535, the largest size allowed.
  EXPECT_EQ(full.Push(chunk.data(), 1000), 0);
  EXPECT_EQ(full.Count(), 65000);
  EXPECT_LE(full.Allocated(), 0xFFFF);

  TStack<unsigned short> words(64);
  // Makes the next allocation fail. The push has to report 0 and leave the count alone.
  win::memory_faults().fail_nth = 1;
  unsigned short w = 7;
  EXPECT_EQ(words.Push(&w, 1), 0);
  EXPECT_EQ(words.Count(), 0);
  // The switch is global; left set, it could disturb later tests.
  win::memory_faults() = {};
}

TEST(TStringArray, AddGetAndDeleteKeepOffsetsRight) {
  TStringArray a;
  a.SetPrefixLength(2);
  for (auto t : {"one", "two", "three"}) ASSERT_EQ(a.Add(Record("P:", t).data()), 1);
  EXPECT_EQ(a.Longest(), 2 + 5 + 1);

  char buf[64] = "zzzz";
  EXPECT_EQ(a.Get(buf, 1, 1), 1);  // prefix only
  // The two z characters after "P:" show that the text was not copied.
  EXPECT_EQ(std::string(buf, 4), "P:zz");
  EXPECT_EQ(a.Get(buf, 3, 0), 0);

  // The cast picks deletion by index; a string argument deletes by text, compared without the
  // prefix.
  EXPECT_EQ(a.Delete((unsigned short)1), 1);  // the next-to-last of three
  EXPECT_EQ(Texts(a, 2), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(a.Delete("one"), 1);
  EXPECT_EQ(a.Delete("nothing"), 0);
  EXPECT_EQ(Texts(a, 2), (std::vector<std::string>{"three"}));
  EXPECT_EQ(a.Longest(), 8);  // does not shrink

  TStringArray plain;
  plain.Add("x");
  EXPECT_EQ(plain.Get(buf, 0, 1), 1);  // a prefix of 0 bytes
}

// Counts calls across both callbacks, so it is set to 0 before each check.
int g_calls;
// A return of 0 ends the enumeration, and 1 asks for the next string.
int StopAtOnce(char*, unsigned short) { return ++g_calls, 0; }
int Continue(char*, unsigned short) { return ++g_calls, 1; }

TEST(TStringArray, EnumString) {
  TStringArray a;
  a.Add("a");
  a.Add("b");
  char buf[8];
  g_calls = 0;
  // Starting at 2, past both strings, returns 0 and calls nothing. Stopping early still counts as
  // success.
  EXPECT_EQ(a.EnumString(buf, Continue, 2, 0), 0);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(a.EnumString(buf, StopAtOnce, 0, 0), 1);
  EXPECT_EQ(g_calls, 1);
  g_calls = 0;
  EXPECT_EQ(a.EnumString(buf, Continue, 0, 0), 1);
  EXPECT_EQ(g_calls, 2);
}

TEST(TOrderedStrArray, MovesOnlyTheOrder) {
  TOrderedStrArray a;
  for (auto t : {"a", "b", "c"}) a.Add(t);
  EXPECT_EQ(a.Move(5, 0), 1);  // clamped: the last moves to the front
  EXPECT_EQ(Texts(a, 0), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(a.Move(1, 1), 0);
  EXPECT_EQ(a.Insert("d", 9), 1);  // beyond the count: appended
  EXPECT_EQ(a.Insert("e", 0), 1);
  EXPECT_EQ(Texts(a, 0), (std::vector<std::string>{"e", "c", "a", "b", "d"}));

  TOrderedStrArray b;
  for (auto t : {"s0", "s1", "s2"}) b.Add(t);
  // From 0, 1, 2 this gives 2, 0, 1, and the next move gives 2, 1, 0.
  b.Move(2, 0);
  b.Move(2, 1);  // order 2, 1, 0
  EXPECT_EQ(b.StorageIndex(0), 2);
  // Later storage slots slide down by one, so the order entries above the deleted slot must be
  // lowered too, or position 0 would point past the end.
  EXPECT_EQ(b.Delete(1), 1);  // storage index 1 goes; 2 becomes 1
  EXPECT_EQ(b.StorageIndex(0), 1);
  EXPECT_EQ(b.StorageIndex(1), 0);
  EXPECT_EQ(Texts(b, 0), (std::vector<std::string>{"s2", "s0"}));
  EXPECT_EQ(b.Delete(2), 0);
}

class ScanDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's tree.
    m_root = std::filesystem::temp_directory_path() / ("vok-scan-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_root);
    for (auto d : {"MAPS", "MAPS/A", "MAPS/A/DEEP", "MAPS/B", "MAPS/.HID"})
      std::filesystem::create_directories(m_root / d);
    for (auto f : {"MAPS/SHEET.DAT", "MAPS/OTHER.TXT", "MAPS/A/SHEET.DAT", "MAPS/A/DEEP/SHEET.DAT",
                   "MAPS/B/SHEET.DAT", "MAPS/.HID/SHEET.DAT"})
      std::ofstream(m_root / f) << "x";
    win::machine_mut().drives['D' - 'A'].root = m_root.string();
  }
  void TearDown() override {
    // The drive is unmapped before the tree it points to is deleted.
    win::machine_mut().drives['D' - 'A'].root.clear();
    std::filesystem::remove_all(m_root);
  }
  std::vector<std::string> Paths(TScanDir& s, int directoryOnly = 0) {
    std::vector<std::string> out;
    char buf[128];
    while (s.GetNextPath(buf, directoryOnly)) out.emplace_back(buf);
    return out;
  }
  std::filesystem::path m_root;
};

TEST_F(ScanDirTest, DepthFirstWithTypes) {
  TScanDir s;
  // Five files match the pattern, but the one in the hidden directory .HID is left out.
  EXPECT_EQ(s.Scan("D:\\MAPS", "*.DAT", TScanDir::ScanType(0)), 4);
  EXPECT_EQ(Paths(s), (std::vector<std::string>{"D:\\MAPS\\SHEET.DAT", "D:\\MAPS\\A\\SHEET.DAT",
                                                "D:\\MAPS\\A\\DEEP\\SHEET.DAT",
                                                "D:\\MAPS\\B\\SHEET.DAT"}));
  EXPECT_EQ(s.GetNextPath(nullptr, 0), 0);

  // A trailing backslash on the start path is accepted and does not show up doubled in the result.
  EXPECT_EQ(s.Scan("D:\\MAPS\\", "*.DAT", TScanDir::FirstOnly), 1);
  EXPECT_EQ(Paths(s, 1), (std::vector<std::string>{"D:\\MAPS"}));

  EXPECT_EQ(s.Scan("D:\\MAPS", "SHEET.DAT", TScanDir::NoSubdirs), 1);
  EXPECT_EQ(s.Scan("D:\\NOWHERE", "*.*", TScanDir::ScanType(0)), 0);
  // The path found by the scan before was never fetched, so this shows that a new scan drops old
  // results even if it finds nothing.
  EXPECT_EQ(s.GetNextPath(nullptr, 0), 0);
}

}  // namespace
