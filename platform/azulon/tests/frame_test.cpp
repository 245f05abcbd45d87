// The pixel/ground transforms over a frame context filled the way the navigation fills it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "azulon/azulon.h"
#include "state.h"

namespace {

using azulon::kBeyondEast;
using azulon::kBeyondWest;
using azulon::kConverted;
using azulon::kNoGround;
using azulon::kOutsideWindow;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPixelTol = 1e-6;

// The record stores the central meridian as raw bytes, so it is copied out with memcpy, just as
// fill copies it in. Reading it through a cast pointer would depend on alignment and aliasing.
double params_of(const TGeoContextRecord& c) {
  double v;
  std::memcpy(&v, c.projection_params, sizeof v);
  return v;
}

// The transforms take no context argument: they read the global that fill writes through
// CurrentContext. The state is therefore reset on both sides of a test, or a frame filled by one
// test would still be in force in the next. A test calls fill first and converts afterwards.
class FrameTest : public testing::Test {
 protected:
  void SetUp() override { azulon::reset_state(); }
  void TearDown() override { azulon::reset_state(); }

  // A 640-pixel frame of the sample disc's territory (UTM zone 19, NAD27): centre, projection,
  // north point, rotation and scale as the navigation computes them.
  TGeoContextRecord& fill(double lat, double lon, int16_t kind = TGeoContextRecord::kFrameUtm,
                          int16_t datum = 0) {
    TGeoContextRecord& c = *CurrentContext;
    c.map_width_px = 696;
    c.map_height_px = 470;
    c.frame_width_px = 640;
    c.frame_height_px = 480;
    // The centre pixel is half of the 696 by 470 map, not half of the 640 by 480 frame.
    c.centre_x_px = 348;
    c.centre_y_px = 235;
    c.datum = datum;
    c.projection = kind;
    // centre_proj_m holds degrees only for the moment. GeographicToProjected converts in place, so
    // the call further down turns this copy into metres while centre_geo_deg keeps the latitude
    // and longitude.
    c.centre_geo_deg[0] = c.centre_proj_m[0] = lat;
    c.centre_geo_deg[1] = c.centre_proj_m[1] = lon;
    // 3.0925 m times 640 pixels is 1979.2 m. The north point is laid off at half of that, 989.6 m
    // from the centre.
    const double d = 3.0925 * 640;
    // The first projection replaces kChooseZone with the meridian it picked, and the second then
    // reuses it. Both points must lie in one grid, because their difference gives the rotation and
    // the distance.
    double params = azulon::kChooseZone;
    TGeodesic g{};
    g.datum = datum;
    EXPECT_EQ(GeodesicDirect(c.centre_geo_deg, 0.0, d / 2, 2, &g), 1);
    m_north[0] = g.end_lat_deg;
    // Azimuth 0 follows the meridian, so the north point keeps the centre's longitude exactly and
    // only its latitude is taken from the geodesic.
    m_north[1] = lon;
    double north[2] = {m_north[0], m_north[1]};
    EXPECT_EQ(GeographicToProjected(c.centre_proj_m, datum, kind, &params, 0), 1);
    EXPECT_EQ(GeographicToProjected(north, datum, kind, &params, 0), 1);
    std::memcpy(c.projection_params, &params, sizeof params);
    // Index 0 is the easting and index 1 the northing, so atan2 gives the bearing of true north
    // from grid north, and theta is its negative. At 45.5, -68.4 the centre is 0.6 degrees east of
    // the meridian -69, true north leans west in the grid, and theta is about +0.43 degrees.
    double theta = -std::atan2(north[0] - c.centre_proj_m[0], north[1] - c.centre_proj_m[1]);
    c.sin_rotation = std::sin(theta);
    c.cos_rotation = std::cos(theta);
    c.metres_per_px_x = 3.0925;
    c.metres_per_px_y = 3.3227;
    // This is the grid distance, not the ground distance, over the vertical scale: about 989.2 m /
    // 3.3227, or 298 pixels. CentreIsTheCentrePixelAndUpIsNorth uses it to find the north point's
    // row.
    m_north_px = std::hypot(north[0] - c.centre_proj_m[0], north[1] - c.centre_proj_m[1]) /
                 c.metres_per_px_y;
    c.valid = 1;
    return c;
  }

  double m_north[2] = {};
  double m_north_px = 0;
};

TEST_F(FrameTest, SampleFrameIsInZone19) {
  TGeoContextRecord& c = fill(45.5, -68.4);
  // -68.4 lies in the zone from -72 to -66, whose central meridian is -69.
  EXPECT_EQ(params_of(c), -69.0);
  // The row is in the high 16 bits and the column in the low 16 bits.
  EXPECT_EQ(GetCentrePixel(&c), (235u << 16) | 348u);
  EXPECT_EQ(GetCentrePixel(nullptr), 0u);
}

// Pixels of the window and of the margins beyond it, out and back, for ground points in the
// frame's datum and in others.
TEST_F(FrameTest, PixelGroundRoundTrip) {
  // The second frame is 0.1 degrees from the zone's west edge at -72, where the rotation is
  // largest, about 2 degrees. The third is in the southern hemisphere, where northings carry an
  // offset.
  const double frames[][2] = {{45.5, -68.4}, {45.5, -71.9}, {-33.9, 151.2}};
  for (const auto& f : frames) {
    fill(f[0], f[1]);
    for (int16_t datum = 0; datum < 4; ++datum) {
      // -16 and 711 lie 16 pixels beyond the first and last columns, 0 and 695. The fractional
      // values would expose any rounding to whole pixels.
      for (double px : {-16.0, 0.0, 100.25, 348.0, 695.0, 711.0}) {
        for (double py : {-16.0, 0.0, 235.0, 469.5, 485.0}) {
          SCOPED_TRACE(testing::Message() << "frame " << f[0] << "," << f[1] << " datum " << datum
                                          << " pixel " << px << "," << py);
          double p[2] = {px, py};
          ASSERT_EQ(PixelToGround(p, datum, -1, nullptr, 4), kConverted);
          // Option 4 answers plain kConverted for the margin pixels too. Option 3 would add
          // kOutsideWindow there and the exact comparison would fail.
          ASSERT_EQ(GroundToPixel(p, datum, -1, nullptr, 4), kConverted);
          EXPECT_NEAR(p[0], px, kPixelTol);
          EXPECT_NEAR(p[1], py, kPixelTol);
        }
      }
    }
  }
}

TEST_F(FrameTest, CentreIsTheCentrePixelAndUpIsNorth) {
  fill(45.5, -68.4);
  double p[2] = {348, 235};
  ASSERT_EQ(PixelToGround(p, 0, -1, nullptr, 0), kConverted);
  // 1e-11 degrees of latitude is about a micrometre on the ground.
  EXPECT_NEAR(p[0], 45.5, 1e-11);
  EXPECT_NEAR(p[1], -68.4, 1e-11);

  // The north point lies straight above the centre.
  double n[2] = {348, 235 - m_north_px};
  // The row is about 235 - 298 = -63, above the top of the window, so this also needs
  // PixelToGround to accept pixels outside it.
  ASSERT_EQ(PixelToGround(n, 0, -1, nullptr, 0), kConverted);
  EXPECT_NEAR(n[0], m_north[0], 1e-11);
  EXPECT_NEAR(n[1], m_north[1], 1e-11);

  // East is to the right, south is down.
  double e[2] = {600, 235}, s[2] = {348, 400};
  ASSERT_EQ(PixelToGround(e, 0, -1, nullptr, 0), kConverted);
  ASSERT_EQ(PixelToGround(s, 0, -1, nullptr, 0), kConverted);
  EXPECT_GT(e[1], -68.4);
  EXPECT_LT(s[0], 45.5);
}

// Answers of GroundToPixel by option, inside, outside the window and beyond the zone's sides.
TEST_F(FrameTest, GroundToPixelFlags) {
  fill(45.5, -68.4);
  // Ground points are derived from chosen pixels, so their position relative to the window is
  // known. Datum 1 must match the one passed to GroundToPixel below, since the frame itself is in
  // datum 0.
  auto ground_at = [](double px, double py) {
    double p[2] = {px, py};
    EXPECT_EQ(PixelToGround(p, 1, -1, nullptr, 4), kConverted);
    return std::pair{p[0], p[1]};
  };
  // The rows bracket the limits. Column -0.5 still counts as inside and -1.001 does not; row 469.9
  // is inside and 470.001 is not. Longitudes are accepted 8.9 degrees from the meridian -69 and
  // refused at 9.1.
  struct Case {
    const char* what;
    std::pair<double, double> ground;
    // Only option 3 tells the reason: outside the window, or beyond which side of the zone.
    // Options 4 and 0 give kConverted or a bare 0. Longitude 150 is 219 degrees east of -69 but
    // 141 west, so it counts as beyond west; 100 is 169 east.
    uint16_t option3, option4, option0;
  } const cases[] = {
      {"centre", ground_at(348, 235), kConverted, kConverted, kConverted},
      {"just inside left", ground_at(-0.5, 10), kConverted, kConverted, kConverted},
      {"just inside right", ground_at(695.9, 469.9), kConverted, kConverted, kConverted},
      {"left of the window", ground_at(-1.001, 10), kConverted | kOutsideWindow, kConverted, kConverted},
      {"below the window", ground_at(10, 470.001), kConverted | kOutsideWindow, kConverted, kConverted},
      {"far out", ground_at(-40000, 20000), kConverted | kOutsideWindow, kConverted, kConverted},
      {"inside the west domain", {45.5, -69 - 8.9}, kConverted | kOutsideWindow, kConverted,
       kConverted},
      {"beyond west", {45.5, -69 - 9.1}, kBeyondWest, 0, 0},
      {"beyond east", {45.5, -69 + 9.1}, kBeyondEast, 0, 0},
      {"far away, west the shorter way round", {45.5, 150}, kBeyondWest, 0, 0},
      {"far away, east the shorter way round", {45.5, 100}, kBeyondEast, 0, 0},
      {"latitude 91", {91, -68.4}, 0, 0, 0},
      {"NaN", {kNaN, -68.4}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto [option, expected] : {std::pair<int16_t, uint16_t>{3, c.option3}, {4, c.option4},
                                    {0, c.option0}}) {
      // The call overwrites its point, so each option starts from a fresh copy.
      double p[2] = {c.ground.first, c.ground.second};
      EXPECT_EQ(GroundToPixel(p, 1, -1, nullptr, option), expected) << "option " << option;
      // Without the kConverted bit the longitude must come back bit for bit.
      if (!(expected & kConverted)) {
        EXPECT_EQ(std::memcmp(&p[1], &c.ground.second, sizeof p[1]), 0);
      }
    }
  }
}

TEST_F(FrameTest, PixelToGroundInAGrid) {
  fill(45.5, -68.4);
  struct Case {
    int16_t system;
    // cm is the meridian expected back. With kChooseZone the frame at -68.4 gives -69 in system 1
    // and -67.5 in system 2. The other rows force the neighbouring zone to the west, which must be
    // used although the point lies outside that zone.
    double params, cm;
  } const cases[] = {
      {1, azulon::kChooseZone, -69}, {1, -75, -75}, {2, azulon::kChooseZone, -67.5}, {2, -70.5, -70.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "system " << c.system << " params " << c.params);
    // The same pixel takes two routes: p goes straight to the grid, g goes to latitude and
    // longitude and is then projected. Both must give the same metres.
    double p[2] = {100, 50}, g[2] = {100, 50};
    double params = c.params;
    ASSERT_EQ(PixelToGround(p, 1, c.system, &params, 0), kConverted);
    // The meridian used is written back. The return trip below needs it, because a grid point
    // means nothing without its meridian.
    EXPECT_EQ(params, c.cm);
    ASSERT_EQ(PixelToGround(g, 1, -1, nullptr, 0), kConverted);
    double cm = c.cm;
    ASSERT_EQ(GeographicToProjected(g, 1, c.system, &cm, 0), 1);
    EXPECT_NEAR(p[0], g[0], 1e-6);
    EXPECT_NEAR(p[1], g[1], 1e-6);
    // And back from the grid to the pixel.
    ASSERT_EQ(GroundToPixel(p, 1, c.system, &params, 4), kConverted);
    EXPECT_NEAR(p[0], 100, kPixelTol);
    EXPECT_NEAR(p[1], 50, kPixelTol);
  }
}

TEST_F(FrameTest, PixelToGroundWithoutGroundAnswersOne) {
  fill(45.5, 3.0);  // UTM zone 31: no MTM zone there
  // At about 3.09 m a pixel, column 1e6 is some 3000 km east of the centre. At 3.3227 m, row -5e6
  // is over 16000 km north, farther than the pole.
  struct Case {
    const char* what;
    double p[2];
    int16_t system;
  } const cases[] = {
      {"far beyond the zone", {1e6, 235}, -1},
      {"NaN pixel", {kNaN, 235}, -1},
      {"infinite pixel", {348, INFINITY}, -1},
      {"beyond the pole", {348, -5e6}, -1},
      {"no MTM zone", {348, 235}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double p[2] = {c.p[0], c.p[1]};
    double params = azulon::kChooseZone;
    EXPECT_EQ(PixelToGround(p, 1, c.system, &params, 4), kNoGround);
    // The comparison is by bytes because a NaN pixel would not compare equal to itself.
    EXPECT_EQ(std::memcmp(p, c.p, sizeof p), 0);
    EXPECT_EQ(params, azulon::kChooseZone);
  }
}

// A context that is not valid, or not complete, converts nothing.
TEST_F(FrameTest, InvalidContextConvertsNothing) {
  struct Case {
    const char* what;
    void (*spoil)(TGeoContextRecord&);
  } const cases[] = {
      {"valid word 0", [](TGeoContextRecord& c) { c.valid = 0; }},
      {"kind 3", [](TGeoContextRecord& c) { c.projection = 3; }},
      {"datum 4", [](TGeoContextRecord& c) { c.datum = 4; }},
      {"meridian not set",
       [](TGeoContextRecord& c) { std::memcpy(c.projection_params, &azulon::kChooseZone, 8); }},
      {"no scale", [](TGeoContextRecord& c) { c.metres_per_px_x = 0; }},
      {"NaN rotation", [](TGeoContextRecord& c) { c.sin_rotation = kNaN; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils a freshly filled context, so one defect at a time is tested and an earlier
    // one cannot cause the refusal.
    c.spoil(fill(45.5, -68.4));
    double p[2] = {100, 100};
    EXPECT_EQ(PixelToGround(p, 0, -1, nullptr, 4), 0);
    EXPECT_EQ(p[0], 100);
    double g[2] = {45.5, -68.4};
    EXPECT_EQ(GroundToPixel(g, 0, -1, nullptr, 3), 0);
    EXPECT_EQ(g[0], 45.5);
  }

  // The last case left a NaN rotation behind. A good frame is needed again so that the refusals
  // below come from the arguments alone.
  fill(45.5, -68.4);
  double p[2] = {100, 100};
  EXPECT_EQ(PixelToGround(p, 4, -1, nullptr, 4), 0);       // bad datum
  EXPECT_EQ(PixelToGround(p, 0, 3, nullptr, 4), 0);        // bad system
  // The meridians of system 1 next to -70 are -75 and -69.
  double cm = -70;
  EXPECT_EQ(PixelToGround(p, 0, 1, &cm, 4), 0);            // meridian of no zone
  EXPECT_EQ(GroundToPixel(p, 0, 1, nullptr, 4), 0);        // grid point without its meridian
  EXPECT_EQ(PixelToGround(nullptr, 0, -1, nullptr, 4), 0);
  EXPECT_EQ(GroundToPixel(nullptr, 0, -1, nullptr, 4), 0);
  EXPECT_EQ(p[0], 100);
}

}  // namespace
