/*
 * Checks the navigation library as a loaded module: the fixture builds a drive C in a temporary
 * directory, copies NAVLIB.DLL there under an index name and loads it through LoadLibrary. The
 * tests then call GetFrameCell through the pointer found by ordinal, so naming, loading, export
 * and table reading are all covered together. One test covers lookups and the datum written back,
 * the other refused names, bad tables and the separate state of each copy.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "navlib/navlib.h"
#include "windows.h"
#include "winplat/machine.h"
#include "winplat/module.h"

namespace {

namespace fs = std::filesystem;
using GetFrameCellFn = LONG (*)(TNavPosition*, double*, int16_t*, int16_t);

// Cells 1 and 2 share the edge at 46.0; cells 7 and 8 have the box of cell 1 but differ in theme
// or format. Cell 3 crosses 180 degrees and cell 4 is the one row in datum 0.
const char* kTable =
    "; code, format, theme, cell, datum, south, north, west, east\r\n"
    "5, 1.5, 0, 1, 1, 45.0, 46.0, -75.0, -74.0\r\n"
    "5, 1.5, 0, 2, 1, 46.0, 47.0, -75.0, -74.0\r\n"
    "5, 1.5, 1, 7, 1, 45.0, 46.0, -75.0, -74.0\r\n"
    "5, 2.0, 0, 8, 1, 45.0, 46.0, -75.0, -74.0\r\n"
    "6, 1.5, 0, 3, 1, 10.0, 11.0, 179.5, -179.5\r\n"
    "7, 1.5, 0, 4, 0, 45.0, 46.0, -75.0, -74.0\r\n";

class NavLib : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    m_root = fs::temp_directory_path() / ("navlib_test_" + std::to_string(getpid()));
    fs::create_directories(m_root / "C/NAV");
    fs::create_directories(m_root / "C/WINDOWS/SYSTEM");
    win::reset_machine();
    auto& m = win::machine_mut();
    m.drives['C' - 'A'].root = (m_root / "C").string();
    m.windows_dir = "C:\\WINDOWS";
    m.system_dir = "C:\\WINDOWS\\SYSTEM";
    win::reset_modules();
  }
  void TearDown() override {
    win::reset_modules();
    win::reset_machine();
    fs::remove_all(m_root);
  }
  // Installs the library as <name>.DLL with an optional cell table, and loads it.
  HINSTANCE install(const std::string& name, const char* table) {
    // VOK_BIN_DIR must name the directory that holds the built NAVLIB.DLL.
    const char* bin = std::getenv("VOK_BIN_DIR");
    EXPECT_NE(bin, nullptr);
    // copy_file throws if the target exists, so each install within a test needs a new name.
    fs::copy_file(fs::path(bin) / "NAVLIB.DLL", m_root / "C/NAV" / (name + ".DLL"));
    if (table) std::ofstream(m_root / "C/NAV" / (name + ".CEL"), std::ios::binary) << table;
    return LoadLibrary(("C:\\NAV\\" + name + ".DLL").c_str());
  }
  GetFrameCellFn entry(HINSTANCE h) {
    // Ordinal 2 is the one the header gives for GetFrameCell. The cast by way of void (*)() avoids
    // the compiler's warning about unlike function types.
    return reinterpret_cast<GetFrameCellFn>(reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(2))));
  }
  fs::path m_root;
};

TEST_F(NavLib, FindsTheCellHoldingThePoint) {
  HINSTANCE h = install("CDNSMP", kTable);
  // LoadLibrary follows the 16-bit Windows rule: a value below 32 is an error code, not a handle.
  ASSERT_GE(UINT_PTR(h), 32u);
  GetFrameCellFn get = entry(h);
  ASSERT_NE(get, nullptr);
  EXPECT_EQ((void*)get, (void*)GetProcAddress(h, "GetFrameCell"));
  struct Case {
    uint32_t code;
    float format;
    uint8_t theme;
    double lat, lon;
    LONG expected;
  } cases[] = {
      {5, 1.5f, 0, 45.5, -74.5, 1},   {5, 1.5f, 0, 46.0, -74.5, 2},  // north edge belongs to the next
      {5, 1.5f, 1, 45.5, -74.5, 7},   {5, 2.0f, 0, 45.5, -74.5, 8},   {5, 1.5f, 0, 47.5, -74.5, 0},
      {5, 1.5f, 0, 45.5, -74.0, 0},   {5, 1.25f, 0, 45.5, -74.5, 0},  {6, 1.5f, 0, 10.5, 179.8, 3},
      {6, 1.5f, 0, 10.5, -179.8, 3},  {6, 1.5f, 0, 10.5, 0.0, 0},     {9, 1.5f, 0, 45.5, -74.5, 0},
  };
  for (const Case& c : cases) {
    TNavPosition pos{c.code, c.format, c.theme};
    double pt[2] = {c.lat, c.lon};
    int16_t datum = 1;  // the rows' datum: nothing is converted
    EXPECT_EQ(get(&pos, pt, &datum, 0), c.expected) << c.code << " " << c.lat << " " << c.lon;
    // Checked on hits and misses alike: without a datum change the caller's point must come back
    // exactly as it went in.
    EXPECT_EQ(pt[0], c.lat);
    EXPECT_EQ(pt[1], c.lon);
    EXPECT_EQ(datum, 1);
  }

  // A hit in another datum writes the converted point and the row's datum back.
  TNavPosition pos{7, 1.5f, 0};
  double pt[2] = {45.5, -74.5};
  int16_t datum = 1;
  EXPECT_EQ(get(&pos, pt, &datum, 0), 4);
  EXPECT_EQ(datum, 0);
  // The latitude must differ, which proves that a conversion took place, while the next checks
  // keep the shift below 0.01 degree.
  EXPECT_NE(pt[0], 45.5);
  EXPECT_NEAR(pt[0], 45.5, 0.01);
  EXPECT_NEAR(pt[1], -74.5, 0.01);

  // 0x8000 is one above the highest scale code, 32767, and gives an error rather than "no cell".
  TNavPosition big{0x8000, 1.5f, 0};
  EXPECT_EQ(get(&big, pt, &datum, 0), -1);
  EXPECT_EQ(get(&pos, nullptr, &datum, 1), -1);
  FreeLibrary(h);
}

TEST_F(NavLib, RefusesBadNamesAndBadTables) {
  // A name that is no index name does not load; its table is never read.
  for (const char* name : {"A-B", "A$B", "X~1"}) EXPECT_LT(UINT_PTR(install(name, kTable)), 32u) << name;

  HINSTANCE missing = install("NOTABLE", nullptr);
  // The load succeeds without a table; the error shows only at the first call, which tries to read
  // it.
  ASSERT_GE(UINT_PTR(missing), 32u);
  TNavPosition pos{5, 1.5f, 0};
  double pt[2] = {45.5, -74.5};
  int16_t datum = 1;
  EXPECT_EQ(entry(missing)(&pos, pt, &datum, 1), -1);

  // Each table breaks one rule: eight fields, cell number 0, datum 9, south above north, a format
  // that is no number, a scale code above 32767, and text after the last field.
  const char* bad[] = {"5, 1.5, 0, 1, 1, 45, 46, -75\n",           "5, 1.5, 0, 0, 1, 45, 46, -75, -74\n",
                       "5, 1.5, 0, 1, 9, 45, 46, -75, -74\n",       "5, 1.5, 0, 1, 1, 46, 45, -75, -74\n",
                       "5, x, 0, 1, 1, 45, 46, -75, -74\n",         "40000, 1.5, 0, 1, 1, 45, 46, -75, -74\n",
                       "5, 1.5, 0, 1, 1, 45, 46, -75, -74 junk\n"};
  int n = 0;
  for (const char* table : bad) {
    std::string name = "BAD" + std::to_string(n++);
    HINSTANCE h = install(name, table);
    ASSERT_GE(UINT_PTR(h), 32u) << name;
    double p[2] = {45.5, -74.5};
    int16_t d = 1;
    EXPECT_EQ(entry(h)(&pos, p, &d, 0), -1) << table;
    // An error must leave the caller's point and datum untouched.
    EXPECT_EQ(p[0], 45.5);
    EXPECT_EQ(d, 1);
  }

  // Each index's copy reads its own table.
  HINSTANCE a = install("IDXA", "5, 1.5, 0, 11, 1, 45, 46, -75, -74\n");
  // The same position gives 11 from one copy and 22 from the other, which would fail if the copies
  // shared their table.
  HINSTANCE b = install("IDXB", "5, 1.5, 0, 22, 1, 45, 46, -75, -74\n");
  EXPECT_EQ(entry(a)(&pos, pt, &datum, 0), 11);
  EXPECT_EQ(entry(b)(&pos, pt, &datum, 0), 22);
}

}  // namespace
