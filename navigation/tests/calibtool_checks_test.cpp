// The calibration window's point checks, and the size and enclosing rectangle written with the
// points.
#include <gtest/gtest.h>

#include <algorithm>

#include "calibtool.h"

namespace {

// The sample's calibration: corners of a 616 x 430 frame, centre on the diagonals' crossing.
constexpr POINT kSample[CALIB_POINTS] = {{40, 20}, {656, 20}, {40, 450}, {656, 450}, {348, 235}};

struct TCase {
  const char* name;
  short point;   // the point changed from the sample, -1 none
  POINT value;
  UINT message;  // expected
  char axis;
  short first, second;
};

TEST(CalibrationChecks, CornerPairsThenTheCentre) {
  const TCase cases[] = {
      {"sample", -1, {}, 0, 0, -1, -1},
      {"left pair 4 apart in x", 2, {44, 450}, 0, 0, -1, -1},
      {"left pair 5 apart in x", 2, {45, 450}, 38, 'X', 0, 2},
      {"left pair 5 apart the other way", 0, {45, 20}, 38, 'X', 0, 2},
      {"right pair 5 apart in x", 3, {651, 450}, 38, 'X', 1, 3},
      {"top pair 5 apart in y", 1, {656, 25}, 38, 'Y', 0, 1},
      {"bottom pair 4 apart in y", 3, {656, 446}, 0, 0, -1, -1},
      {"bottom pair 5 apart in y", 3, {656, 445}, 38, 'Y', 2, 3},
      {"centre 4 off in x", 4, {352, 235}, 0, 0, -1, -1},
      {"centre 5 off in x", 4, {353, 235}, 37, 'X', 4, -1},
      {"centre 5 off in y", 4, {348, 230}, 37, 'Y', 4, -1},
  };
  for (const TCase& c : cases) {
    POINT p[CALIB_POINTS];
    std::copy(kSample, kSample + CALIB_POINTS, p);
    if (c.point >= 0) p[c.point] = c.value;
    TCalibCheck r = CheckCalibrationPoints(p);
    EXPECT_EQ(r.message, c.message) << c.name;
    if (!c.message) continue;
    EXPECT_EQ(r.axis, c.axis) << c.name;
    EXPECT_EQ(r.first, c.first) << c.name;
    EXPECT_EQ(r.second, c.second) << c.name;
  }
}

TEST(CalibrationChecks, ThePartsOwnPairAndDegenerateDiagonals) {
  // Points 1 (100, 50) and 3 (104, 400) pass the x check, (105, 400) fails it.
  POINT p[CALIB_POINTS] = {{100, 50}, {500, 50}, {104, 400}, {504, 400}, {302, 225}};
  EXPECT_EQ(CheckCalibrationPoints(p).message, 0u);
  p[2].x = 105;
  TCalibCheck r = CheckCalibrationPoints(p);
  EXPECT_EQ(r.message, 38u);
  EXPECT_EQ(r.axis, 'X');

  // All five points on one spot: the diagonals do not cross; refused, not divided by zero.
  POINT same[CALIB_POINTS] = {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}};
  r = CheckCalibrationPoints(same);
  EXPECT_EQ(r.message, 37u);
  EXPECT_EQ(r.axis, 'X');
}

TEST(CalibrationChecks, SizeAndRectangleOfTheWrittenFormats) {
  TCalibFormat f = {2.0f, 0, 0, {{41, 20}, {656, 21}, {40, 450}, {655, 451}, {348, 235}}};
  SetCalibSize(f);
  EXPECT_EQ(f.width, 615);   // (656 + 655 - 41 - 40) / 2, truncated
  EXPECT_EQ(f.height, 430);  // (450 + 451 - 20 - 21) / 2

  // Over two formats: the least left and top, the greatest right and bottom.
  WORD rect[4] = {0xFFFF, 0xFFFF, 0, 0};
  EncloseCalibPoints(rect, f);
  TCalibFormat g = {4.0f, 0, 0, {{60, 30}, {640, 10}, {30, 440}, {660, 430}, {350, 230}}};
  EncloseCalibPoints(rect, g);
  EXPECT_EQ(rect[0], 30);   // point 3 of g
  EXPECT_EQ(rect[1], 10);   // point 2 of g
  EXPECT_EQ(rect[2], 660);  // point 4 of g
  EXPECT_EQ(rect[3], 451);  // point 4 of f
}

}  // namespace
