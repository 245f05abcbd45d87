// Geodesic problems: known values, round trips, symmetry, the back azimuth, coincident points and
// bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "azulon/azulon.h"

namespace {

constexpr double kDegTol = 1e-9;    // about 0.1 mm
constexpr double kLengthTol = 1e-6; // metres
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Azimuths and longitudes may differ by whole turns and still be equal. fmod brings the difference
// within one turn and a single step of 360 then brings it to -180..180: 266.2 against -93.8 gives
// 360, then 0; -179 against 180 gives -359, then 1.
double angle_diff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// The datum is an input that the calls read from the record. The rest starts at zero, so set flags
// or results must come from the call.
TGeodesic make(int16_t datum) {
  TGeodesic g{};
  g.datum = datum;
  return g;
}

// Values printed by GeographicLib's GeodSolve (-p 9) with the ellipsoids of the datum table; the
// back azimuth is GeodSolve's azi2 + 180.
struct InverseCase {
  int16_t datum;
  double p1[2], p2[2];
  // Azimuths are listed within -180..180 while the library answers in 0..360, so -93.79 stands for
  // 266.21. The comparison therefore goes through angle_diff.
  double azimuth, azi2, length;
};
// The datums 0 to 3 each occur. The rows ending near longitude 180 are nearly antipodal, where
// simple iterations for the inverse problem converge slowly or not at all.
const InverseCase kInverse[] = {
    {0, {45, -69}, {46, -68}, 34.76140071796834, 35.47468731129332, 135869.793994211},
    {0, {40.5, -73.5}, {-33.9, 151.2}, -93.79067430776647, -113.86839187816985, 16031352.798212294},
    {1, {45, -69}, {46, -68}, 34.76040696468947, 35.47369355702033, 135869.091246524},
    {1, {0, 0}, {0.5, 179.7}, 15.55688275306136, 164.44251393128579, 19944127.420599524},
    {2, {-30, 0}, {29.9, 179.8}, 162.13071949405500, 17.85080951238409, 19989676.178366531},
    {3, {40.5, -73.5}, {-33.9, 151.2}, -93.79219193660417, -113.86895041329353, 16031936.138351923},
};

TEST(GeodesicInverse, MatchesKnownValues) {
  for (const InverseCase& c : kInverse) {
    SCOPED_TRACE(testing::Message() << "datum " << c.datum << " to " << c.p2[0] << "," << c.p2[1]);
    TGeodesic g = make(c.datum);
    ASSERT_EQ(GeodesicInverse(c.p1, c.p2, &g), 1);
    EXPECT_EQ(g.flags, TGeodesic::kEndPoint | TGeodesic::kBackAzimuth);
    EXPECT_NEAR(g.length_m, c.length, kLengthTol);
    // The unary plus passes a temporary value. The comparison macros take references, and a
    // reference cannot bind to a member of a packed record; EXPECT_NEAR takes doubles by value and
    // needs no plus.
    EXPECT_GE(+g.azimuth_deg, 0.0);
    EXPECT_LT(+g.azimuth_deg, 360.0);
    EXPECT_NEAR(angle_diff(g.azimuth_deg, c.azimuth), 0, kDegTol);
    EXPECT_GE(+g.back_azimuth_deg, 0.0);
    EXPECT_LT(+g.back_azimuth_deg, 360.0);
    EXPECT_NEAR(angle_diff(g.back_azimuth_deg, c.azi2 + 180), 0, kDegTol);
    // The end point is the second input point handed back unchanged, so exact equality is right
    // here.
    EXPECT_EQ(+g.end_lat_deg, c.p2[0]);
    EXPECT_EQ(+g.end_lon_deg, c.p2[1]);
  }
}

TEST(GeodesicDirect, MatchesKnownValues) {
  struct Case {
    // azi2 is the forward azimuth on arrival; adding 180 turns it back toward the start. In the
    // last row -169.9992 becomes 10.0008. That line runs 20000 km, almost to the opposite side of
    // the earth.
    double start[2], azimuth, distance, lat2, lon2, azi2;
  } const cases[] = {
      {{45, -69}, 0, 1000, 45.00899839116420, -69.0, 0.0},
      {{46, -68}, 123.4, 5e6, 13.73021776144678, -30.65420594119391, 143.27836241908687},
      {{-10, 170}, 350, 2e7, 10.02478383517781, -9.89131394652856, -169.99923350157940},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << " distance " << c.distance);
    TGeodesic g = make(0);
    ASSERT_EQ(GeodesicDirect(c.start, c.azimuth, c.distance, 2, &g), 1);
    EXPECT_EQ(g.flags, TGeodesic::kEndPoint | TGeodesic::kBackAzimuth);
    EXPECT_NEAR(g.end_lat_deg, c.lat2, kDegTol);
    EXPECT_NEAR(angle_diff(g.end_lon_deg, c.lon2), 0, kDegTol);
    EXPECT_NEAR(angle_diff(g.back_azimuth_deg, c.azi2 + 180), 0, kDegTol);
    EXPECT_NEAR(g.azimuth_deg, c.azimuth, kDegTol);
    // The distance given is returned in the record exactly, not recomputed.
    EXPECT_EQ(+g.length_m, c.distance);
  }
}

// Pairs of points, short and long, across the antimeridian, through a pole, nearly antipodal.
struct Pair {
  // The order is latitude and longitude of the first point, then of the second, so &p[0] and &p[2]
  // can each be passed as a point.
  double p[4];
  bool antipodal;  // two shortest geodesics nearly tie: the reverse may take the other one
};
// The antipode of -45, -60 is 45, 120, so the last pair misses it by only 0.0001 degrees of
// longitude.
const Pair kPairs[] = {
    {{45.5, -68.4, 45.51, -68.39}, false}, {{45.5, -68.4, 10, 100}, false},
    {{0, 0, 0.5, 179.7}, false},           {{-30, 0, 29.9, 179.8}, false},
    {{89.9, 0, 89.9, 180}, false},         {{10, 179.5, 11, -179.5}, false},
    {{0, 0, 0, 90}, false},                {{-45, -60, 45, 120.0001}, true},
};

// The inverse solution's azimuth and length are fed to the direct problem, which must land on the
// second point. An error in either one shows up as a miss.
TEST(GeodesicInverse, DirectOfInverseReturnsToTheSecondPoint) {
  for (int16_t datum = 0; datum < 4; ++datum) {
    for (const Pair& pair : kPairs) {
      const double* p = pair.p;
      SCOPED_TRACE(testing::Message() << "datum " << datum << " " << p[0] << "," << p[1] << " -> "
                                      << p[2] << "," << p[3]);
      TGeodesic inv = make(datum), dir = make(datum);
      ASSERT_EQ(GeodesicInverse(&p[0], &p[2], &inv), 1);
      ASSERT_EQ(GeodesicDirect(&p[0], inv.azimuth_deg, inv.length_m, 0, &dir), 1);
      EXPECT_NEAR(dir.end_lat_deg, p[2], kDegTol);
      // Close to a pole a tiny shift on the ground is a large change of longitude: at 89.9 degrees
      // it is magnified more than 500 times. The longitude is therefore not compared there.
      if (std::fabs(p[2]) < 89) {
        EXPECT_NEAR(angle_diff(dir.end_lon_deg, p[3]), 0, kDegTol);
      }
      EXPECT_NEAR(angle_diff(dir.back_azimuth_deg, inv.back_azimuth_deg), 0, 1e-7);

      // Swapping the points swaps the azimuths and keeps the length.
      TGeodesic rev = make(datum);
      ASSERT_EQ(GeodesicInverse(&p[2], &p[0], &rev), 1);
      EXPECT_NEAR(rev.length_m, inv.length_m, kLengthTol);
      if (!pair.antipodal) {
        EXPECT_NEAR(angle_diff(rev.azimuth_deg, inv.back_azimuth_deg), 0, 1e-7);
        EXPECT_NEAR(angle_diff(rev.back_azimuth_deg, inv.azimuth_deg), 0, 1e-7);
      }
    }
  }
}

// The back azimuth at the middle point looks toward the start, so adding 180 carries on along the
// same geodesic. Legs of 30 km and 50 km must end where a single 80 km line ends.
TEST(GeodesicDirect, BackAzimuthPlus180ContinuesTheLine) {
  const double start[2] = {45.5, -68.4};
  for (double azimuth : {0.0, 37.5, 181.0, 359.0, 400.0}) {
    SCOPED_TRACE(azimuth);
    TGeodesic first = make(1), second = make(1), whole = make(1);
    ASSERT_EQ(GeodesicDirect(start, azimuth, 30000, 0, &first), 1);
    const double mid[2] = {first.end_lat_deg, first.end_lon_deg};
    // Unfolded: back + 180 may be 360 or more.
    ASSERT_EQ(GeodesicDirect(mid, first.back_azimuth_deg + 180, 50000, 0, &second), 1);
    ASSERT_EQ(GeodesicDirect(start, azimuth, 80000, 0, &whole), 1);
    EXPECT_NEAR(second.end_lat_deg, whole.end_lat_deg, kDegTol);
    EXPECT_NEAR(second.end_lon_deg, whole.end_lon_deg, kDegTol);
    // The starting azimuth comes back folded into one turn: 400 gives 40.
    EXPECT_NEAR(first.azimuth_deg, std::fmod(azimuth, 360.0), kDegTol);
  }
}

// With no distance between the points there is no direction. The call still succeeds, with length
// and azimuth 0, but the back azimuth keeps DefaultReal and its flag stays clear, so a caller must
// test the flag before using it.
TEST(GeodesicInverse, CoincidentPointsHaveNoBackAzimuth) {
  const double p[2] = {45.5, -68.4};
  TGeodesic g = make(0);
  ASSERT_EQ(GeodesicInverse(p, p, &g), 1);
  EXPECT_EQ(+g.length_m, 0.0);
  EXPECT_EQ(+g.azimuth_deg, 0.0);
  EXPECT_EQ(g.flags, TGeodesic::kEndPoint);
  EXPECT_EQ(+g.back_azimuth_deg, DefaultReal);
}

TEST(Geodesic, BadInputGivesZeroAndDefaultResults) {
  const double good[2] = {45, -69};
  const double pole_beyond[2] = {91, 0};
  const double nan_lon[2] = {45, kNaN};
  struct Case {
    const char* what;
    int16_t datum;
    const double* p;
    double azimuth, distance;
  } const cases[] = {
      {"datum 4", 4, good, 0, 1000},        {"datum -1", -1, good, 0, 1000},
      {"latitude 91", 0, pole_beyond, 0, 1000}, {"NaN longitude", 0, nan_lon, 0, 1000},
      {"NaN azimuth", 0, good, kNaN, 1000}, {"infinite distance", 0, good, 0, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGeodesic g = make(c.datum);
    // The flags start out set so that the zero found afterwards proves the failing call cleared
    // them.
    g.flags = 0xFFFF;
    EXPECT_EQ(GeodesicDirect(c.p, c.azimuth, c.distance, 2, &g), 0);
    EXPECT_EQ(g.flags, 0);
    EXPECT_EQ(+g.end_lat_deg, DefaultReal);
    EXPECT_EQ(+g.back_azimuth_deg, DefaultReal);
    EXPECT_EQ(g.datum, c.datum);
    // The inverse problem takes neither azimuth nor distance, so the rows that spoil only those
    // would succeed there and are left out.
    if (std::isfinite(c.azimuth) && std::isfinite(c.distance)) {
      TGeodesic h = make(c.datum);
      EXPECT_EQ(GeodesicInverse(c.p, good, &h), 0);
      EXPECT_EQ(h.flags, 0);
      EXPECT_EQ(+h.length_m, DefaultReal);
    }
  }
  // The datum is valid again, so a null pointer is the only reason left for these refusals.
  TGeodesic g = make(0);
  EXPECT_EQ(GeodesicDirect(nullptr, 0, 1, 0, &g), 0);
  EXPECT_EQ(GeodesicInverse(good, nullptr, &g), 0);
  EXPECT_EQ(GeodesicDirect(good, 0, 1, 0, nullptr), 0);
  EXPECT_EQ(GeodesicInverse(good, good, nullptr), 0);
}

}  // namespace
