// UTM and MTM: a published value, round trips per zone, zone choice, zone checks, entry limits and
// bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "azulon/azulon.h"

namespace {

using azulon::kSystemMtm;
using azulon::kSystemUtm;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMetreTol = 1e-6;
// 1e-10 degrees of latitude is about a hundredth of a millimetre.
constexpr double kDegTol = 1e-10;

// Snyder, Map Projections - A Working Manual (USGS PP 1395, 1987), worked example of the
// ellipsoidal transverse Mercator: Clarke 1866, 40°30' N 73°30' W, central meridian 75° W,
// k0 0.9996: x = 127 106.5 m, y = 4 484 124.4 m (UTM zone 18 with the false easting).
TEST(GeographicToProjected, MatchesPublishedUtmValue) {
  double p[2] = {40.5, -73.5};
  // kChooseZone asks for the zone of the point. The call replaces it with that zone's meridian,
  // here -75, which the inverse below needs.
  double cm = azulon::kChooseZone;
  ASSERT_EQ(GeographicToProjected(p, 0, kSystemUtm, &cm, 0), 1);
  EXPECT_EQ(cm, -75.0);
  // The published figures are rounded to 0.1 m, so half of that is the closest agreement that can
  // be asked.
  EXPECT_NEAR(p[0], 500000 + 127106.5, 0.05);
  EXPECT_NEAR(p[1], 4484124.4, 0.05);

  // The point is converted in place: p holds metres going in and degrees coming out.
  ASSERT_EQ(GeographicToProjected(p, 0, kSystemUtm, &cm, azulon::kOptionInverse), 1);
  EXPECT_NEAR(p[0], 40.5, kDegTol);
  EXPECT_NEAR(p[1], -73.5, kDegTol);
}

// Forward then inverse over a grid of points of each zone, through both inverse calls.
TEST(GeographicToProjected, RoundTripsOverEachZone) {
  struct Grid {
    int16_t system, kind;
    std::vector<int> zones;
    // Half the width of a zone in degrees of longitude, so the sweep below reaches both edge
    // meridians.
    double half_width;
  } const grids[] = {
      {kSystemUtm, TProjectionRecord::kUtm, {1, 18, 19, 31, 60}, 3.0},
      {kSystemMtm, TProjectionRecord::kMtm, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 1.5},
  };
  for (const Grid& g : grids) {
    for (int zone : g.zones) {
      for (int16_t datum = 0; datum < 4; ++datum) {
        // Zone numbers rise eastward in UTM and westward in MTM: UTM zone 19 gives 114 - 183 =
        // -69, MTM zone 6 gives -(58.5 + 9) = -67.5.
        double zone_cm = g.system == kSystemUtm ? 6.0 * zone - 183 : -(58.5 + 3.0 * (zone - 3));
        TProjectionRecord rec{};
        // The record fixes the kind and the datum but not the zone, which travels as the third
        // coordinate of each point. One record can therefore serve several zones.
        ASSERT_EQ(MakeProjection(g.kind, datum, 1000.0, &rec), 1);
        for (double lat = 0; lat <= 84; lat += 12) {
          // Five offsets per zone: -3, -1.5, 0, 1.5 and 3 for UTM. The steps are exact in binary,
          // so the last one is not lost to rounding.
          for (double off = -g.half_width; off <= g.half_width; off += g.half_width / 2) {
            SCOPED_TRACE(testing::Message() << "system " << g.system << " zone " << zone
                                            << " datum " << datum << " at " << lat << "," << off);
            double p[2] = {lat, zone_cm + off};
            // The meridian is given, not chosen. A point on the east edge belongs to the next
            // zone, so at -66 the choice would be -63 instead of -69.
            double params = zone_cm;
            ASSERT_EQ(GeographicToProjected(p, datum, g.system, &params, 0), 1);
            // The grid coordinates are saved here because the inverse on the next line overwrites
            // p with degrees, and the second inverse needs them too.
            const double xyz[3] = {p[0], p[1], double(zone)};
            ASSERT_EQ(GeographicToProjected(p, datum, g.system, &params, 1), 1);
            EXPECT_NEAR(p[0], lat, kDegTol);
            EXPECT_NEAR(p[1], zone_cm + off, kDegTol);
            ASSERT_EQ(ProjectedToGeographic(xyz, &rec), 1);
            EXPECT_NEAR(rec.lat_deg, lat, kDegTol);
            EXPECT_NEAR(rec.lon_deg, zone_cm + off, kDegTol);
          }
        }
      }
    }
  }
}

// Points mirrored in the equator have the same easting, and their northings add up to the false
// northing of 10000000 m.
TEST(GeographicToProjected, SouthernPointsTakeTheFalseNorthing) {
  double north[2] = {33.9, 151.2}, south[2] = {-33.9, 151.2};
  double cm_n = azulon::kChooseZone, cm_s = azulon::kChooseZone;
  ASSERT_EQ(GeographicToProjected(north, 1, kSystemUtm, &cm_n, 0), 1);
  ASSERT_EQ(GeographicToProjected(south, 1, kSystemUtm, &cm_s, 0), 1);
  EXPECT_EQ(cm_s, 153.0);
  EXPECT_NEAR(south[0], north[0], kMetreTol);
  EXPECT_NEAR(south[1], 10000000.0 - north[1], kMetreTol);
}

// A zone owns its west edge but not its east one: -72 belongs to -69, while -72.0001 belongs to
// -75. Longitudes wrap, so 180 is taken as -180 and 190 as -170. MTM zones run from -102 up to but
// not including -57.
TEST(GeographicToProjected, ChoosesTheZoneOfThePoint) {
  struct Case {
    int16_t system;
    double lon, cm;  // cm NaN: no zone
  } const cases[] = {
      {kSystemUtm, -69, -69},     {kSystemUtm, -72, -69},       {kSystemUtm, -72.0001, -75},
      {kSystemUtm, -180, -177},   {kSystemUtm, 180, -177},      {kSystemUtm, 179.99, 177},
      {kSystemUtm, 190, -171},    {kSystemMtm, -61.5, -61.5},   {kSystemMtm, -60, -58.5},
      {kSystemMtm, -60.0001, -61.5}, {kSystemMtm, -57.0001, -58.5}, {kSystemMtm, -102, -100.5},
      {kSystemMtm, -57, kNaN},    {kSystemMtm, -102.0001, kNaN}, {kSystemMtm, 2, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "system " << c.system << " longitude " << c.lon);
    double p[2] = {46, c.lon};
    double params = azulon::kChooseZone;
    int16_t ok = GeographicToProjected(p, 1, c.system, &params, 0);
    // NaN in the table marks a longitude without a zone and needs isnan, as it equals nothing. The
    // call must then leave both the request and the point as they were.
    if (std::isnan(c.cm)) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(params, azulon::kChooseZone);
      EXPECT_EQ(p[1], c.lon);
    } else {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(params, c.cm);
    }
  }
}

// A caller may pass its only copy of a point, so a refusal must leave point and params untouched.
// The domain row has its point 10.1 degrees from its meridian. The inverse cannot choose a zone,
// since the same metres exist in each of them.
TEST(GeographicToProjected, RefusesBadInputAndChangesNothing) {
  struct Case {
    const char* what;
    double p[2];
    int16_t datum, system;
    double params;
    int16_t option;
  } const cases[] = {
      {"datum 4", {46, -69}, 4, kSystemUtm, 1000, 0},
      {"datum -1", {46, -69}, -1, kSystemUtm, 1000, 0},
      {"geographic system", {46, -69}, 1, -1, 1000, 0},
      {"system 3", {46, -69}, 1, 3, 1000, 0},
      {"NaN latitude", {kNaN, -69}, 1, kSystemUtm, 1000, 0},
      {"latitude 91", {91, -69}, 1, kSystemUtm, 1000, 0},
      {"meridian of no zone", {46, -69}, 1, kSystemUtm, -70, 0},
      {"MTM meridian of no zone", {46, -69}, 1, kSystemMtm, -69, 0},
      {"beyond the domain of the meridian", {46, -58.9}, 1, kSystemUtm, -69, 0},
      {"inverse without a meridian", {500000, 5e6}, 1, kSystemUtm, 1000, 1},
      {"inverse far east", {5e6, 5e6}, 1, kSystemUtm, -69, 1},
      {"inverse NaN", {kNaN, 5e6}, 1, kSystemUtm, -69, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double p[2] = {c.p[0], c.p[1]};
    double params = c.params;
    EXPECT_EQ(GeographicToProjected(p, c.datum, c.system, &params, c.option), 0);
    // Comparing bytes lets the NaN rows match themselves.
    EXPECT_EQ(std::memcmp(p, c.p, sizeof p), 0);
    EXPECT_EQ(params, c.params);
  }
  EXPECT_EQ(GeographicToProjected(nullptr, 1, kSystemUtm, nullptr, 0), 0);
}

// The error handler is a plain function without a user argument, so what it sees is passed to the
// test through these globals.
int g_error_calls;
double g_error_value;
int16_t g_error_system, g_error_kind;
// The handler only records its arguments and leaves *value alone, so the test can check that
// CheckZone does not change a rejected value either.
int16_t on_zone_error(double* value, int16_t system, int16_t is_zone) {
  ++g_error_calls;
  g_error_value = *value;
  g_error_system = system;
  g_error_kind = is_zone;
  return 0;
}

// With is_zone 1 the value is a zone number, with 0 a central meridian. Success replaces it with
// the zone number: UTM -69 gives (-69 + 183) / 6 = 19. The meridian 183 would be zone 61 and -70
// falls between zones, so both are refused.
TEST(CheckZone, AcceptsZonesAndMeridiansOfTheTable) {
  struct Case {
    int16_t system, is_zone;
    double value;
    int zone;  // 0: invalid
  } const cases[] = {
      {kSystemUtm, 1, 1, 1},       {kSystemUtm, 1, 60, 60},     {kSystemUtm, 1, 0, 0},
      {kSystemUtm, 1, 61, 0},      {kSystemUtm, 1, 19.5, 0},    {kSystemUtm, 1, kNaN, 0},
      {kSystemUtm, 0, -69, 19},    {kSystemUtm, 0, -177, 1},    {kSystemUtm, 0, 177, 60},
      {kSystemUtm, 0, 3, 31},      {kSystemUtm, 0, -70, 0},     {kSystemUtm, 0, 183, 0},
      {kSystemMtm, 1, 3, 3},       {kSystemMtm, 1, 17, 17},     {kSystemMtm, 1, 2, 0},
      {kSystemMtm, 1, 18, 0},      {kSystemMtm, 0, -58.5, 3},   {kSystemMtm, 0, -61.5, 4},
      {kSystemMtm, 0, -100.5, 17}, {kSystemMtm, 0, -61, 0},     {kSystemMtm, 0, -55.5, 0},
      {3, 1, 19, 0},               {-1, 0, -69, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "system " << c.system << " is_zone " << c.is_zone
                                    << " value " << c.value);
    // The counter adds up over calls and must be cleared for each case, which expects exactly one
    // call on failure and none on success.
    g_error_calls = 0;
    double value = c.value;
    int16_t ok = CheckZone(&value, c.is_zone, c.system, on_zone_error);
    if (c.zone == 0) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(g_error_calls, 1);
      EXPECT_EQ(g_error_system, c.system);
      EXPECT_EQ(g_error_kind, c.is_zone);
      EXPECT_TRUE(std::isnan(c.value) ? std::isnan(value) : value == c.value);
    } else {
      EXPECT_NE(ok, 0);
      EXPECT_EQ(g_error_calls, 0);
      EXPECT_EQ(value, c.zone);
    }
  }
  EXPECT_EQ(CheckZone(nullptr, 1, kSystemUtm, nullptr), 0);
  double v = 99;
  // The handler is optional: a bad zone is still refused when there is none to call.
  EXPECT_EQ(CheckZone(&v, 1, kSystemUtm, nullptr), 0);
}

// The limits must enclose exactly the zone: a limit point converts to the zone's edge meridian.
TEST(GetProjectionLimits, GiveTheZoneExtent) {
  // The first row holds the lowest and highest easting, the second the lowest and highest
  // northing.
  double lim[2][2];
  // With a northing of -1 the eastings are those at the equator, where a zone is widest. They lie
  // evenly about 500000 m, 333978.56 m to each side.
  ASSERT_EQ(GetProjectionLimits(lim, -1.0, 1, kSystemUtm), 1);
  // The UTM zone at the equator runs from 166 021 m to 833 979 m.
  EXPECT_NEAR(lim[0][0], 166021.44, 0.01);
  EXPECT_NEAR(lim[0][1], 833978.56, 0.01);
  EXPECT_EQ(lim[1][0], 0.0);
  EXPECT_EQ(lim[1][1], 9350000.0);

  struct Case {
    int16_t system, kind;
    int zone;
    double y, half_width;
  } const cases[] = {
      {kSystemUtm, TProjectionRecord::kUtm, 19, 5.0e6, 3.0},
      {kSystemUtm, TProjectionRecord::kUtm, 19, 9.0e6, 3.0},
      {kSystemMtm, TProjectionRecord::kMtm, 6, 5.0e6, 1.5},
      {kSystemMtm, TProjectionRecord::kMtm, 10, 6.5e6, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "system " << c.system << " y " << c.y);
    // With a real northing the eastings are those at that height, and they draw together toward
    // the pole. The inverse below turns them back into longitudes.
    ASSERT_EQ(GetProjectionLimits(lim, c.y, 0, c.system), 1);
    double zone_cm = c.system == kSystemUtm ? 6.0 * c.zone - 183 : -(58.5 + 3.0 * (c.zone - 3));
    TProjectionRecord rec{};
    ASSERT_EQ(MakeProjection(c.kind, 0, 1000.0, &rec), 1);
    // Side 0 is the west limit and side 1 the east limit.
    for (int side = 0; side < 2; ++side) {
      const double xyz[3] = {lim[0][side], c.y, double(c.zone)};
      ASSERT_EQ(ProjectedToGeographic(xyz, &rec), 1);
      double edge = zone_cm + (side ? c.half_width : -c.half_width);
      // At the northing y the edge meridian lies a little outside the limit (the meridian bends
      // toward the central one going north): inside the zone, within 0.1 deg of its edge.
      EXPECT_LT(std::fabs(rec.lon_deg - zone_cm), c.half_width + 1e-9);
      EXPECT_NEAR(rec.lon_deg, edge, 0.1);
    }
  }

  ASSERT_EQ(GetProjectionLimits(lim, -1.0, 0, kSystemMtm), 1);
  TProjectionRecord rec{};
  ASSERT_EQ(MakeProjection(TProjectionRecord::kMtm, 0, 1000.0, &rec), 1);
  // The MTM northing limits are checked as latitudes, 40 and 84 degrees, by converting them back
  // in zone 5.
  const double south[3] = {304800.0, lim[1][0], 5}, north[3] = {304800.0, lim[1][1], 5};
  ASSERT_EQ(ProjectedToGeographic(south, &rec), 1);
  EXPECT_NEAR(rec.lat_deg, 40.0, kDegTol);
  ASSERT_EQ(ProjectedToGeographic(north, &rec), 1);
  EXPECT_NEAR(rec.lat_deg, 84.0, kDegTol);
}

TEST(GetProjectionLimits, RefusesBadInput) {
  // Distinct values are put in beforehand so that a refused call that wrote to the array would be
  // noticed.
  double lim[2][2] = {{1, 2}, {3, 4}};
  EXPECT_EQ(GetProjectionLimits(lim, -1.0, 4, kSystemUtm), 0);
  EXPECT_EQ(GetProjectionLimits(lim, -1.0, 0, -1), 0);
  EXPECT_EQ(GetProjectionLimits(lim, kNaN, 0, kSystemUtm), 0);
  EXPECT_EQ(GetProjectionLimits(nullptr, -1.0, 0, kSystemUtm), 0);
  EXPECT_EQ(lim[0][0], 1);
  EXPECT_EQ(lim[1][1], 4);
}

// A refused MakeProjection leaves the record zeroed, as the kind shows. ProjectedToGeographic does
// its own checks on the record and on the zone in the third coordinate.
TEST(ProjectedToGeographic, RefusesBadRecordsAndZones) {
  TProjectionRecord rec{};
  EXPECT_EQ(MakeProjection(1, 0, 1000.0, &rec), 0);
  EXPECT_EQ(MakeProjection(4, 0, 1000.0, &rec), 0);
  EXPECT_EQ(MakeProjection(TProjectionRecord::kUtm, -1, 1000.0, &rec), 0);
  EXPECT_EQ(MakeProjection(TProjectionRecord::kUtm, 0, 1000.0, nullptr), 0);
  EXPECT_EQ(rec.kind, 0);

  ASSERT_EQ(MakeProjection(TProjectionRecord::kUtm, 0, 1000.0, &rec), 1);
  // A new record carries DefaultReal as its latitude, so a result not yet computed cannot be taken
  // for a position on the equator.
  EXPECT_EQ(+rec.lat_deg, DefaultReal);
  // The third coordinate must be a whole zone number from 1 to 60. A meridian such as -69 is not
  // accepted in its place, unlike in GeographicToProjected, which takes the meridian.
  const double cases[][3] = {
      {500000, 5e6, 0}, {500000, 5e6, 61}, {500000, 5e6, 19.5}, {500000, 5e6, -69},
      {kNaN, 5e6, 19},  {5e6, 5e6, 19},
  };
  for (const auto& xyz : cases) {
    SCOPED_TRACE(testing::Message() << xyz[0] << " " << xyz[1] << " zone " << xyz[2]);
    EXPECT_EQ(ProjectedToGeographic(xyz, &rec), 0);
    EXPECT_EQ(+rec.lat_deg, DefaultReal);
  }
  // The record was valid when it was made. Changing its datum afterwards shows that the datum is
  // checked again at each conversion.
  rec.datum = 9;
  const double ok[3] = {500000, 5e6, 19};
  EXPECT_EQ(ProjectedToGeographic(ok, &rec), 0);
  EXPECT_EQ(ProjectedToGeographic(nullptr, &rec), 0);
}

}  // namespace
