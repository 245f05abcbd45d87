#include <gtest/gtest.h>

#include <cmath>

#include "areacomp.h"
#include "azulon/azulon.h"
#include "chain.h"
#include "edgeclip.h"
#include "geomline.h"
#include "vector_fixture.h"

namespace {

TChain Polyline(std::initializer_list<std::pair<double, double>> points) {
  TChain c;
  for (auto [lat, lon] : points) {
    TVertex v;
    v.lat = lat;
    v.lon = lon;
    c.vertices.Append(v);
  }
  return c;
}

double Length(double lat1, double lon1, double lat2, double lon2, short datum) {
  TGeodesic g{};
  g.datum = datum;
  double a[2] = {lat1, lon1}, b[2] = {lat2, lon2};
  GeodesicInverse(a, b, &g);
  return g.length_m;
}

TEST(VectorMeasure, TriangleAreaAndPerimeter) {
  // About 11 km x 7.8 km right triangle near 45 N.
  TChain cw = Polyline({{45.0, -73.0}, {45.1, -73.0}, {45.0, -72.9}, {45.0, -73.0}});
  TChain ccw = Polyline({{45.0, -73.0}, {45.0, -72.9}, {45.1, -73.0}, {45.0, -73.0}});
  TAreaComputer a(1), b(1);
  ASSERT_TRUE(a.Compute(cw));
  ASSERT_TRUE(b.Compute(ccw));
  double sides = Length(45.0, -73.0, 45.1, -73.0, 1) + Length(45.1, -73.0, 45.0, -72.9, 1) +
                 Length(45.0, -72.9, 45.0, -73.0, 1);
  EXPECT_NEAR(a.Perimeter(), sides, 1e-6);
  EXPECT_NEAR(b.Perimeter(), sides, 1e-6);
  // Legs of 11.12 km and 7.87 km: half their product, within the geodesic sides' bulge.
  double legs = Length(45.0, -73.0, 45.1, -73.0, 1) * Length(45.0, -73.0, 45.0, -72.9, 1) / 2;
  EXPECT_GT(a.Area(), 0);
  EXPECT_NEAR(a.Area(), legs, legs * 2e-3);
  // The closing side is not densified: the two directions differ by its bulge only.
  EXPECT_NEAR(a.Area(), b.Area(), a.Area() * 1e-3);
}

TEST(VectorMeasure, AuthalicSphereOfTheEllipsoid) {
  TAreaComputer grs80(1);
  // GRS80 authalic radius 6 371 007.2 m; a quarter of the globe's surface between the equator
  // and the pole over 90 degrees of longitude.
  EXPECT_NEAR(grs80.Radius(), 6371007.2, 0.1);
  double pole[2] = {90.0, 90.0}, equator[2] = {0.0, 0.0}, xy1[2], xy2[2];
  grs80.ToAuthalic(pole, xy1);
  grs80.ToAuthalic(equator, xy2);
  EXPECT_NEAR((xy1[0] - xy2[0]) * (xy1[1] - xy2[1]), grs80.Surface() / 8, grs80.Surface() * 1e-12);
  // A side shorter than the step adds only its end.
  TChain small = Polyline({{45.0, -73.0}, {45.002, -73.0}, {45.0, -72.997}, {45.0, -73.0}});
  TAreaComputer c(1);
  ASSERT_TRUE(c.Compute(small));
  EXPECT_GT(c.Area(), 0);
  EXPECT_FALSE(TAreaComputer(7).Compute(small));
}

TEST(VectorMeasure, LinesAndAngles) {
  double slope, intercept;
  EXPECT_TRUE(LineThrough(POINT{0, 10}, POINT{10, 30}, &slope, &intercept));
  EXPECT_DOUBLE_EQ(slope, 2.0);
  EXPECT_DOUBLE_EQ(intercept, 10.0);
  EXPECT_FALSE(LineThrough(POINT{5, 0}, POINT{5, 9}, &slope, &intercept));

  TLine line;
  line.Set(TRealPoint{0, 10}, TRealPoint{10, 30});
  EXPECT_DOUBLE_EQ(line.YAt(5), 20.0);
  EXPECT_DOUBLE_EQ(line.XAt(20), 5.0);
  line.Set(TRealPoint{3, 0}, TRealPoint{3, 8});
  EXPECT_EQ(line.YAt(1), TLine::None);
  EXPECT_DOUBLE_EQ(line.XAt(100), 3.0);
  line.Set(TRealPoint{0, 4}, TRealPoint{9, 4});
  EXPECT_EQ(line.XAt(1), TLine::None);
  EXPECT_DOUBLE_EQ(line.YAt(7), 4.0);

  struct {
    double a, b, angle;
  } cases[] = {{10, 30, 20}, {350, 10, 20}, {0, 180, 180}, {90, 300, 150}};
  for (auto c : cases) EXPECT_DOUBLE_EQ(AngleBetween(c.a, c.b), c.angle) << c.a << " " << c.b;
}

using VectorEdgeTest = VectorTest;

TEST_F(VectorEdgeTest, EndBeyondTheWestSideGetsAPixelWestOfTheFrame) {
  TVertex inside = VertexAt(100, 200);
  TVertex beyond;
  double g[2] = {45.5, -90.0};
  beyond.ProjectPoint(g);
  ASSERT_TRUE(beyond.state & VS_BEYONDWEST);
  beyond.x = beyond.y = 0;
  TEdgeClipper clipper(-1);
  ASSERT_TRUE(clipper.ClipEnds(beyond, inside));
  EXPECT_LT(beyond.x, 0);
  EXPECT_GE(beyond.x, -TEdgeClipper::BOUND);
  EXPECT_TRUE(beyond.state & VS_FAROUTSIDE);
  // The inside end stays where it was.
  EXPECT_EQ(inside.x, VertexAt(100, 200).x);
}

}  // namespace
