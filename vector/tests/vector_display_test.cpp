#include <gtest/gtest.h>

#include <cmath>

#include "cartownd.h"
#include "chaindrw.h"
#include "polyring.h"
#include "vecpick.h"
#include "vector_fixture.h"

namespace {

class VectorDisplayTest : public VectorTest {
 protected:
  void SetUp() override {
    VectorTest::SetUp();
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 696, 470);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 696, 470, WHITENESS);
    previous = SetDrawDC(dc);
  }
  void TearDown() override {
    SetDrawDC(previous);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    VectorTest::TearDown();
  }
  // Black at the pixel or one above or below it (positions round-trip through the ground).
  BOOL Black(int x, int y) {
    for (int d = -1; d <= 1; ++d)
      if (GetPixel(dc, x, y + d) == RGB(0, 0, 0)) return TRUE;
    return FALSE;
  }
  // A chain between two nodes through inner vertices, all at pixels, registered on layer 0.
  short Chain(std::initializer_list<POINT> pts, short layer = 0) {
    TChain c;
    c.layer = layer;
    auto it = pts.begin();
    c.begin = AddNode(it->x, it->y);
    const POINT* lastPt = pts.end() - 1;
    for (++it; it != lastPt; ++it) c.vertices.Append(VertexAt(it->x, it->y));
    c.end = AddNode(lastPt->x, lastPt->y);
    ProjectChain(c);
    return RegisterChain(c);
  }
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  HDC previous = 0;
};

TEST_F(VectorDisplayTest, SegmentsOffTheFrame) {
  // Both ends off the frame on opposite sides: the segment crosses it and is drawn.
  short across = Chain({{-50, 200}, {750, 200}});
  EXPECT_FALSE(ChainAt(across)->IsHidden());
  // Both ends beyond the same limit: not drawn.
  short above = Chain({{100, -50}, {300, -60}});
  EXPECT_TRUE(ChainAt(above)->IsHidden());

  DrawChain(*ChainAt(across));
  EXPECT_TRUE(Black(0, 200));
  EXPECT_TRUE(Black(695, 200));
}

TEST_F(VectorDisplayTest, FarOutsideStartCutsOnItsLine) {
  // The begin node lies 10000 pixels to the left; the line from it to (300, 100) is drawn
  // from x = -10 on that line.
  short c = Chain({{-10000, 100}, {300, 100}, {300, 300}});
  TChain& chain = *ChainAt(c);
  EXPECT_TRUE(NodeAt(chain.begin)->state & VS_FAROUTSIDE);
  EXPECT_TRUE(NodeAt(chain.begin)->state & VS_DRAWABLE);
  DrawChain(chain);
  EXPECT_TRUE(Black(0, 100));
  EXPECT_TRUE(Black(150, 100));
  EXPECT_TRUE(Black(300, 200));
}

TEST_F(VectorDisplayTest, AzimuthFromTheCentre) {
  const double pi = std::acos(-1.0);
  double c[2] = {45.0, -73.0};
  struct {
    double lat, lon, azimuth;
  } cases[] = {{45.0, -72.0, pi / 2}, {45.0, -74.0, 3 * pi / 2}, {46.0, -73.0, 0}, {44.0, -73.0, pi}};
  for (const auto& k : cases) {
    double q[2] = {k.lat, k.lon};
    EXPECT_NEAR(GroundAzimuth(c, q), k.azimuth, 1e-12);
  }
  EXPECT_NEAR(AzimuthChange(0.1, 2 * pi - 0.1), -0.2, 1e-12);
}

TPolygon PolygonOf(std::initializer_list<short> sides, BYTE orientation = TPolygon::PO_FORWARD) {
  TPolygon p;
  for (short s : sides) p.sides.Append(WORD(s));
  p.orientation = orientation;
  return p;
}

TEST_F(VectorDisplayTest, PolygonAroundTheFrameFillsIt) {
  // A square far larger than the frame, around its centre, with no segment crossing the frame.
  short s1 = Chain({{-2000, -2000}, {3000, -2000}, {3000, 3000}});
  short s2 = Chain({{3000, 3000}, {-2000, 3000}, {-2000, -2000}});
  ChainAt(s2)->begin = ChainAt(s1)->end;
  ChainAt(s2)->end = ChainAt(s1)->begin;
  TPolygon p = PolygonOf({s1, s2});
  TScreenRing ring(p);
  ASSERT_EQ(ring.Count(), 4);
  const POINT want[4] = {{0, 0}, {695, 0}, {695, 469}, {0, 469}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ring.Points()[i].x, want[i].x);
    EXPECT_EQ(ring.Points()[i].y, want[i].y);
  }
  EXPECT_TRUE(PolygonContains(POINT{348, 235}, p));

  // Far away and not around the centre: empty, nothing inside.
  short t1 = Chain({{5000, 5000}, {6000, 5000}, {6000, 6000}});
  short t2 = Chain({{6000, 6000}, {5000, 6000}, {5000, 5000}});
  ChainAt(t2)->begin = ChainAt(t1)->end;
  ChainAt(t2)->end = ChainAt(t1)->begin;
  TPolygon q = PolygonOf({t1, t2});
  EXPECT_EQ(TScreenRing(q).Count(), 0);
  EXPECT_FALSE(PolygonContains(POINT{348, 235}, q));
}

TEST_F(VectorDisplayTest, RingCutAtTheTopLeftCornerGetsIt) {
  // A triangle whose corner lies above and left of the frame's top-left corner: the outline
  // leaves through the top and comes back through the left side, with the corner (0, 0) between.
  short s = Chain({{100, 100}, {300, -100}, {-100, -100}, {-100, 300}, {100, 100}});
  ChainAt(s)->end = ChainAt(s)->begin;
  TPolygon p = PolygonOf({s});
  TScreenRing ring(p);
  ASSERT_GE(ring.Count(), 4);
  int corners = 0, at00 = -1;
  for (short i = 0; i < ring.Count(); ++i) {
    POINT q = ring.Points()[i];
    if ((q.x == 0 || q.x == 695) && (q.y == 0 || q.y == 469)) ++corners;
    if (q.x == 0 && q.y == 0) at00 = i;
  }
  EXPECT_EQ(corners, 1);
  ASSERT_GE(at00, 1);
  EXPECT_EQ(ring.Points()[at00 - 1].y, 0);           // left through the top
  EXPECT_EQ(ring.Points()[(at00 + 1) % ring.Count()].x, 0);  // back through the left side
  EXPECT_TRUE(PolygonContains(POINT{20, 20}, p));
  EXPECT_FALSE(PolygonContains(POINT{300, 300}, p));
}

TEST_F(VectorDisplayTest, KeysAndChainsNearAPoint) {
  short a = Chain({{100, 100}, {200, 100}, {300, 100}});
  short b = Chain({{100, 104}, {150, 200}});
  (void)b;
  // Two keys at the same distance: the first in (y, x) order wins and the point moves onto it.
  POINT p{100, 102};
  LONG k = FindKeyNear(&p, FALSE);
  ASSERT_GE(k, 0);
  EXPECT_EQ(p.y, 100);
  // The snap option off: nothing.
  SetVectorToolOptions(FALSE, VO_AUTOSNAP);
  POINT q{100, 102};
  EXPECT_EQ(FindKeyNear(&q, FALSE), -1);
  SetVectorToolOptions(TRUE, VO_AUTOSNAP);

  // A node and a vertex at the same distance: the vertex wins.
  TChain& chain = *ChainAt(a);
  BOOL nodeWon = TRUE;
  short v = NearestChainVertex(POINT{150, 100}, &nodeWon, chain);
  EXPECT_EQ(v, -1);  // both 50 pixels away: outside the pick box
  chain.Vertex(0)->x = 104;
  EXPECT_EQ(NearestChainVertex(POINT{102, 100}, &nodeWon, chain), 0);
  EXPECT_FALSE(nodeWon);
  chain.Vertex(0)->x = 200;

  // Picking a chain: closer than 10 pixels only.
  EXPECT_EQ(PickChain(0, POINT{250, 109}), a);
  EXPECT_EQ(PickChain(0, POINT{250, 110}), -1);
  // A point without ground position picks nothing.
  CurrentContext->valid = 0;
  EXPECT_EQ(PickChain(0, POINT{250, 101}), -1);
}

}  // namespace
