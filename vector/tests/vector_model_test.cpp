/*
 * Checks the in-memory vector model against the fixture's frame: points turned into pixels and
 * back, bounding boxes, option bits, layer lookup and the sorted vertex keys. Items are built in
 * shared tables and refer to one another by index, so a chain's box draws on its end nodes in the
 * node table and a polygon's box on its sides in the chain table. The cases change global state,
 * such as the context's valid flag, which the fixture sets again before the next one.
 */
#include <gtest/gtest.h>

#include "chain.h"
#include "layer.h"
#include "vector_fixture.h"
#include "vectoctl.h"

namespace {

using VectorModelTest = VectorTest;

TEST_F(VectorModelTest, ProjectionSetsPositionAndVisibility) {
  struct Case {
    const char* what;
    double lat, lon;
    bool hidden;
    BYTE state;
    // At 45.5 N, 0.01 degree of longitude is about 780 m or 390 pixels, so the second case lands
    // near x = 738, past the last column 695. Half a degree is some 19,500 pixels: still
    // converted, but flagged as far outside.
    bool moved;  // the screen position was written
  } cases[] = {
      {"centre", 45.5, -73.5, false, 0, true},
      {"just east of the frame", 45.5, -73.49, true, 0, true},
      {"far east, converted", 45.5, -73.0, true, VS_FAROUTSIDE, true},
      {"beyond the west side", 45.5, -90.0, true, VS_BEYONDWEST, false},
      {"beyond the east side", 45.5, -60.0, true, VS_BEYONDEAST, false},
  };
  for (const Case& c : cases) {
    TVertex v;
    // Position, state and flags start with values that ProjectPoint must replace or clear; an x
    // still at -123 shows that no position was written.
    v.x = -123;
    v.y = -45;
    v.state = VS_DRAWABLE;
    v.flags = TDbItem::DI_HIDDEN;
    double g[2] = {c.lat, c.lon};
    v.ProjectPoint(g);
    EXPECT_EQ(v.IsHidden() != 0, c.hidden) << c.what;
    EXPECT_EQ(v.state, c.state) << c.what;
    EXPECT_EQ(v.x != -123, c.moved) << c.what;
  }
  TVertex centre;
  double g[2] = {45.5, -73.5};
  centre.ProjectPoint(g);
  EXPECT_EQ(centre.x, 348);
  EXPECT_EQ(centre.y, 235);
}

TEST_F(VectorModelTest, ScreenPointConvertsToGroundAndBack) {
  TVertex v(POINT{100, 400}, -1);
  EXPECT_EQ(v.flags, TDbItem::DI_NEW);
  EXPECT_EQ(v.state, VS_DRAWABLE);
  EXPECT_LT(v.lat, 45.5);
  EXPECT_GT(v.lon, -73.51);
  v.Project();
  // The trip through degrees may lose a fraction of a pixel, so one less is accepted on either
  // axis.
  EXPECT_TRUE(v.x == 100 || v.x == 99);
  EXPECT_TRUE(v.y == 400 || v.y == 399);

  // No valid context: no ground position, never pixel values taken as degrees.
  CurrentContext->valid = 0;
  TVertex none(POINT{10, 10}, -1);
  EXPECT_EQ(none.state, VS_NOGROUND);
}

TEST_F(VectorModelTest, NewElementsAndBoxes) {
  TChain chain;
  EXPECT_EQ(chain.layer, 0);
  EXPECT_EQ(chain.SaveState(), 0);
  EXPECT_EQ(chain.address, 0u);
  EXPECT_EQ(chain.begin, -1);
  EXPECT_EQ(chain.end, -1);
  EXPECT_EQ(chain.sideA, -1);
  EXPECT_EQ(chain.sideB, -1);
  EXPECT_EQ(chain.VertexCount(), 0);
  TPolygon polygon;
  EXPECT_EQ(polygon.layer, 0);
  EXPECT_EQ(polygon.SaveState(), 0);
  EXPECT_EQ(polygon.SideCount(), 0);

  // Two nodes only: their box widened by 0.0001.
  chain.begin = AddNode(100, 100);
  // Rows grow downwards, so the begin node is the north-west corner and the end node the
  // south-east one. The tolerance of 1e-5 is a tenth of the margin, so a box without the margin
  // would fail.
  chain.end = AddNode(200, 300);
  chain.ComputeBox();
  const TNode* a = NodeAt(chain.begin);
  const TNode* b = NodeAt(chain.end);
  EXPECT_NEAR(chain.minLat, b->lat - 0.0001, 1e-5);
  EXPECT_NEAR(chain.maxLat, a->lat + 0.0001, 1e-5);
  EXPECT_NEAR(chain.minLon, a->lon - 0.0001, 1e-5);
  EXPECT_NEAR(chain.maxLon, b->lon + 0.0001, 1e-5);
  // A vertex beyond the nodes widens it.
  chain.vertices.Append(VertexAt(50, 400));
  chain.ComputeBox();
  EXPECT_NEAR(chain.minLon, chain.Vertex(0)->lon - 0.0001, 1e-5);
  EXPECT_NEAR(chain.minLat, chain.Vertex(0)->lat - 0.0001, 1e-5);

  // The table keeps its own copy of the vertices; the polygon box covers its sides.
  short index = short(ChainTable().Append(chain));
  chain.vertices.Free();
  ASSERT_NE(ChainAt(index), nullptr);
  EXPECT_EQ(ChainAt(index)->VertexCount(), 1);
  polygon.sides.Append(WORD(index));
  polygon.ComputeBox();
  // The margin is added again around the side's already widened box, so the polygon reaches 0.0002
  // beyond the outermost point.
  EXPECT_NEAR(polygon.minLat, ChainAt(index)->minLat - 0.0001, 1e-5);
  EXPECT_NEAR(polygon.maxLon, ChainAt(index)->maxLon + 0.0001, 1e-5);
}

TEST_F(VectorModelTest, WordsAndFindLayer) {
  EXPECT_EQ(VectorToolOptions() & 3, 3);
  DWORD r = SetVectorToolOptions(TRUE, VO_EDITOPEN | VO_AUTOSNAP);
  EXPECT_EQ(LOWORD(r), VO_AUTOSNAP);
  EXPECT_EQ(HIWORD(r), VO_EDITOPEN | VO_AUTOSNAP);
  EXPECT_TRUE(IsVectorEditOpen());
  // Closing the edit must clear its own bit only; the snap option set with it has to survive.
  SetVectorEditOpen(FALSE);
  EXPECT_FALSE(IsVectorEditOpen());
  EXPECT_EQ(VectorToolOptions() & VO_AUTOSNAP, VO_AUTOSNAP);

  FreeLayerTable();
  EXPECT_EQ(FindLayer(0x01000002), -1);
  TLayer layer;
  layer.SetDefaults();
  layer.address = 0x01000002;
  // The address matches this time, but a layer flagged as deleted must stay as unfindable as one
  // that was never added.
  layer.flags = TLayer::Deleted;
  AppendLayer(layer);
  EXPECT_EQ(FindLayer(0x01000002), -1);
  FreeLayerTable();
}

TEST_F(VectorModelTest, VertexKeysSortByRowThenColumn) {
  TVertexKeyIndex& keys = VertexKeys();
  keys.Add(TVertexKey{-1, 5, 10, 0});
  keys.Add(TVertexKey{2, -3, 10, 1});
  keys.Add(TVertexKey{-1, 100, 2, 2});
  keys.Add(TVertexKey{3, -3, 10, 4});
  // Expected order: (100, 2) of chain 2, the two entries at (-3, 10), then (5, 10) of chain 0. The
  // order within the equal pair is left open.
  keys.Sort();
  const TVertexKey* k = keys.First();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k[0].chain, 2);
  EXPECT_EQ(k[1].x, -3);
  EXPECT_EQ(k[2].x, -3);
  EXPECT_EQ(k[3].chain, 0);
  // One entry of a shared point is removed by identity.
  EXPECT_EQ(keys.RemoveItem(TVertexKey{3, -3, 10, 4}), 1);
  // The key searched for differs from the remaining entry in its first and last fields, so the
  // match rests on the position alone.
  EXPECT_EQ(keys.Search(TVertexKey{0, -3, 10, 0}), 1);
  EXPECT_EQ(keys.Current()->chain, 1);
}

}  // namespace
