// The datum table and its names, and datum changes: a published pair, round trips, identity and
// bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <GeographicLib/Geodesic.hpp>

#include "azulon/azulon.h"
#include "datums.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DatumTable, HoldsTheFourEllipsoids) {
  struct Case {
    double a, b_or_zero, inverse_f;
  } const cases[] = {
      {6378206.4, 6356583.8, 0}, {6378137.0, 0, 298.257222101}, {6378249.145, 0, 293.465},
      {6378388.0, 0, 297.0},
  };
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const TDatumRecord& r = DatumTable[d];
    const Case& c = cases[d];
    double b = c.b_or_zero ? c.b_or_zero : c.a * (1 - 1 / c.inverse_f);
    EXPECT_EQ(r.a_m, c.a);
    EXPECT_NEAR(r.b_m, b, 1e-6);
    EXPECT_NEAR(r.e2, 1 - (b * b) / (c.a * c.a), 1e-15);
    EXPECT_NEAR(r.e * r.e, r.e2, 1e-15);
    EXPECT_NEAR(r.flattening, (c.a - b) / c.a, 1e-15);
  }
  EXPECT_EQ(Pi, 3.14159265358979323846264338327950288L);
  EXPECT_NEAR(static_cast<double>(45.0L / DegreesPerRadian), M_PI / 4, 1e-16);
}

TEST(GetDatumNames, CopiesEightByteNamesAndZeroesTheRest) {
  char buf[6 * 8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetDatumNames(buf, 6, 0), 4);
  const char expected[4][8] = {{'N', 'A', 'D', '2', '7'}, {'N', 'A', 'D', '8', '3'},
                               {'C', 'R', 'K', '1', '8', '8', '0'},
                               {'H', 'A', 'Y', 'F', 'O', 'R', 'D'}};
  EXPECT_EQ(std::memcmp(buf, expected, sizeof expected), 0);
  for (int i = 32; i < 48; ++i) EXPECT_EQ(buf[i], 0) << i;

  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetDatumNames(buf, 2, 0), 2);
  EXPECT_EQ(buf[16], 'x');
  EXPECT_EQ(GetDatumNames(buf, -1, 0), 0);
  EXPECT_EQ(GetDatumNames(nullptr, 4, 0), 0);
  EXPECT_EQ(buf[0], 'N');
}

double ground_distance_m(const double* p, const double* q) {
  double s;
  GeographicLib::Geodesic::WGS84().Inverse(p[0], p[1], q[0], q[1], s);
  return s;
}

// Meades Ranch, Kansas, the origin of NAD27, in both datums as the survey publishes them:
// NAD27 39°13'26.686" N 98°32'30.506" W, NAD83 39°13'26.71220" N 98°32'31.74540" W; about 30 m
// apart. TR 8350.2's mean translation for the conterminous United States (-8, 160, 176 m, +- 5 m
// per axis) must land within its stated accuracy; the table's eastern Canada translation, fitted
// far from Kansas, within 25 m (a reversed shift would miss by hundreds of metres).
TEST(ChangeDatum, AgreesWithAPublishedPair) {
  const double nad27[2] = {39 + 13 / 60.0 + 26.686 / 3600, -(98 + 32 / 60.0 + 30.506 / 3600)};
  const double nad83[2] = {39 + 13 / 60.0 + 26.71220 / 3600, -(98 + 32 / 60.0 + 31.74540 / 3600)};
  ASSERT_GT(ground_distance_m(nad27, nad83), 25.0);

  const GeographicLib::Geocentric clarke1866(6378206.4, (6378206.4 - 6356583.8) / 6378206.4);
  const GeographicLib::Geocentric grs80(6378137.0, 1 / 298.257222101);
  const double conus_mean[3] = {-8, 160, 176};
  double p[2] = {nad27[0], nad27[1]};
  ASSERT_TRUE(azulon::geocentric_translation(clarke1866, grs80, conus_mean, p[0], p[1]));
  EXPECT_LT(ground_distance_m(p, nad83), 5.0);

  double q[2] = {nad27[0], nad27[1]};
  ASSERT_EQ(ChangeDatum(q, 0, 1, nullptr, 0, 0), 1);
  EXPECT_LT(ground_distance_m(q, nad83), 25.0);
}

TEST(ChangeDatum, RoundTripsBetweenEveryPair) {
  const double points[][2] = {{45.5, -68.4}, {-33.9, 151.2}, {0, 0}, {89.5, 10}, {10, 179.9999}};
  for (int16_t from = 0; from < 4; ++from) {
    for (int16_t to = 0; to < 4; ++to) {
      for (const auto& q : points) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to << " at " << q[0] << "," << q[1]);
        double p[2] = {q[0], q[1]};
        int16_t method = -1;
        ASSERT_EQ(ChangeDatum(p, from, to, &method, 0, 0), 1);
        if (from == to) {
          EXPECT_EQ(std::memcmp(p, q, sizeof p), 0);  // bit-exact
        } else {
          // Mean shifts are tens to hundreds of metres.
          EXPECT_GT(ground_distance_m(p, q), 1.0);
        }
        ASSERT_EQ(ChangeDatum(p, to, from, &method, 0, 0), 1);
        EXPECT_NEAR(p[0], q[0], 1e-12);
        EXPECT_NEAR(p[1], q[1], 1e-12);  // on the same longitude branch
      }
    }
  }
}

TEST(ChangeDatum, KeepsTheLongitudeBranch) {
  double p[2] = {45, 190};
  ASSERT_EQ(ChangeDatum(p, 0, 1, nullptr, 0, 0), 1);
  EXPECT_NEAR(p[1], 190, 0.01);
}

TEST(ChangeDatum, RefusesBadInputAndChangesNothing) {
  struct Case {
    const char* what;
    double p[2];
    int16_t from, to;
  } const cases[] = {
      {"from 4", {45, -69}, 4, 1},       {"to -1", {45, -69}, 0, -1},
      {"same bad datum", {45, -69}, 7, 7}, {"NaN", {kNaN, -69}, 0, 1},
      {"infinite longitude", {45, INFINITY}, 0, 0}, {"latitude 90.5", {90.5, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double p[2] = {c.p[0], c.p[1]};
    EXPECT_EQ(ChangeDatum(p, c.from, c.to, nullptr, 0, 1), 0);
    EXPECT_EQ(std::memcmp(p, c.p, sizeof p), 0);
  }
  EXPECT_EQ(ChangeDatum(nullptr, 0, 1, nullptr, 0, 0), 0);
}

}  // namespace
