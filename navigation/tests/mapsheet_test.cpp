/*
 * Passes latitudes and longitudes in degrees to ComputeMapSheets and compares the sheet numbers it
 * writes, smallest scale first, then repeats one position without the names block.
 */
#include <gtest/gtest.h>

#include "mapsheet.h"

namespace {

// Each name is filled with NULs to 12 bytes: 8 letters and 4 NULs, or 11 and 1. Another length
// would shift the names after it.
const char kNames[] = "NP-19/20\0\0\0\0NP-17/18\0\0\0\0NP-16/17\0\0\0\0NK/NL-21/22\0NM-21/22\0\0\0\0";

TEST(MapSheets, NumbersAtTheFourScales) {
  const struct {
    double phi, lambda;
    const char* texts[4];
  } cases[] = {
      {45.5, -73.5, {"NL-18", "31H", "31H12", "31H12-200-0102"}},
      {46.8, -71.2, {"NL-19", "21L", "21L14", "21L14-200-0102"}},
      {62.0, -70.0, {"NP-19/20", "", "", ""}},
      {46.0, -55.0, {"NK/NL-21/22", "", "", ""}},
      // West of 88 W: no 1:1 000 000 number; row 1 of the 250 000 block runs westward (G).
      {45.3, -90.0, {"--", "51G", "51G8", "51G8-200-0102"}},
      // The four quarters of a 1:50 000 sheet at 1:20 000.
      {45.1, -73.1, {"NL-18", "31H", "31H3", "31H3-200-0102"}},
      {45.1, -73.3, {"NL-18", "31H", "31H3", "31H3-200-0101"}},
      {45.2, -73.1, {"NL-18", "31H", "31H3", "31H3-200-0202"}},
      {45.24, -73.26, {"NL-18", "31H", "31H3", "31H3-200-0201"}},
  };
  for (auto c : cases) {
    char texts[4][MAPSHEET_TEXT];
    ComputeMapSheets(c.phi, c.lambda, kNames, "--", texts);
    for (int i = 0; i < 4; ++i) {
      // An empty expected text means that the scale is not checked, not that the result must be
      // empty.
      if (c.texts[i][0]) {
        EXPECT_STREQ(texts[i], c.texts[i]) << c.phi << "," << c.lambda << " #" << i;
      }
    }
  }
  char texts[4][MAPSHEET_TEXT];
  ComputeMapSheets(62.0, -70.0, nullptr, "--", texts);
  EXPECT_STREQ(texts[0], "--");  // the names resource is missing
}

}  // namespace
