// The sample cell table, read by the navigation library under the index's name on the sample
// machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "navlib/navlib.h"
#include "sample_fixture.h"
#include "windows.h"
#include "winplat/dos_path.h"
#include "winplat/machine.h"
#include "winplat/module.h"

using namespace mkdata_test;

TEST_F(SampleMachine, NavigationLibraryFindsTheSampleCells) {
  const char* bin = std::getenv("VOK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  fs::copy_file(fs::path(bin) / "NAVLIB.DLL", path("drives/C/VOK/NAVIG/CDNSMP.DLL"),
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(win::load_machine(path("vok-machine.ini").string()));
  win::dos::reset_files();
  win::reset_modules();
  HINSTANCE h = LoadLibrary("C:\\VOK\\NAVIG\\CDNSMP.DLL");
  ASSERT_GE(UINT_PTR(h), 32u);
  using GetFrameCellFn = LONG (*)(TNavPosition*, double*, int16_t*, int16_t);
  auto get = reinterpret_cast<GetFrameCellFn>(reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(2))));
  ASSERT_NE(get, nullptr);
  struct Case {
    uint32_t code;
    uint8_t theme;
    double lat, lon;
    LONG cell;
  } cases[] = {
      {3, 0, 46.80, -71.20, 1},    // the start position
      {4, 0, 46.80, -71.20, 1},    //
      {4, 0, 46.8035, -71.20, 1},  // inside the box: the gap is the run list's business
      {4, 1, 46.80, -71.20, 1},    //
      {3, 0, 46.82, -71.20, 0},    // north of 46.8165
      {4, 1, 46.80, -71.215, 0},   // west of the aerial cell's -71.208
      {4, 0, 46.80, -71.175, 0},   // east of -71.1775
  };
  for (const Case& c : cases) {
    TNavPosition pos{c.code, 2.0f, c.theme};
    double pt[2] = {c.lat, c.lon};
    int16_t datum = 1;
    EXPECT_EQ(get(&pos, pt, &datum, 0), c.cell) << c.code << "/" << int(c.theme) << " " << c.lat << " " << c.lon;
  }
  FreeLibrary(h);
  win::reset_modules();
  win::reset_machine();
  win::dos::reset_files();
}
