/*
 * Checks the topology operations directly on the tables, without tools or mouse input. Nodes and
 * chains are placed at chosen pixels, with the ground position computed from the pixel, so the
 * expected results are plain integers. After an operation the tests compare the inner vertices,
 * the end counts of the nodes and the whole set of vertex keys, because an edit that updates the
 * chains but misses a key would leave later picking wrong. Loose polylines, which are in no table,
 * serve for the crossing tests and as raw material for new chains.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chain.h"
#include "topology.h"
#include "vector_fixture.h"
#include "vectoctl.h"

namespace {

class TopologyTest : public VectorTest {
 protected:
  void TearDown() override {
    // The tool options are not part of the tables, so they are put back to off separately.
    VectorTest::TearDown();
    SetVectorToolOptions(FALSE, VO_AUTOSNAP | VO_CONFIRM);
  }
  // A node exactly at a pixel (ground from the pixel), no chain ends yet.
  static short Node(int x, int y) {
    TNode n;
    n.x = short(x);
    n.y = short(y);
    Ground(x, y, &n.lat);
    n.state = VS_DRAWABLE;
    return short(NodeTable().Append(n));
  }
  static TVertex Pixel(int x, int y) {
    TVertex v;
    v.x = short(x);
    v.y = short(y);
    Ground(x, y, &v.lat);
    v.state = VS_DRAWABLE;
    return v;
  }
  // A loaded chain between two nodes through pixels: its index (keys and end counts by the loader).
  static short Chain(short begin, short end, std::vector<POINT> inner) {
    TChain c;
    c.begin = begin;
    c.end = end;
    for (POINT p : inner) c.vertices.Append(Pixel(p.x, p.y));
    c.ComputeBox();
    return RegisterChain(c);
  }
  // Here the end points are vertices like the others, as in a polyline still being drawn; there
  // are no nodes, keys or box yet.
  static TChain Polyline(std::vector<POINT> points) {
    TChain c;
    for (POINT p : points) c.vertices.Append(Pixel(p.x, p.y));
    return c;
  }
  // Every key as (node, x, y, chain), sorted, to compare with what the operations must leave.
  using Key = std::tuple<int, int, int, int>;
  // Sorting makes the comparison independent of the order the index keeps.
  static std::vector<Key> Keys() {
    std::vector<Key> out;
    TVertexKeyIndex& keys = VertexKeys();
    if (keys.IsEmpty()) return out;
    const TVertexKey* k = keys.First();
    // LastIndex is the position of the last key and not a count, hence the inclusive bound; the
    // empty index was handled above.
    for (LONG i = 0; i <= keys.LastIndex(); ++i) out.emplace_back(k[i].node, k[i].x, k[i].y, k[i].chain);
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<Key> Sorted(std::vector<Key> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  using Pts = std::vector<std::pair<LONG, LONG>>;
  static Pts Points(const TChain& c) {
    Pts out;
    for (WORD i = 0; i < c.VertexCount(); ++i) out.emplace_back(c.Vertex(i)->x, c.Vertex(i)->y);
    return out;
  }
};

TEST(SegmentsCrossTest, CrossingsAndNonCrossings) {
  struct Case {
    const char* what;
    POINT p1, p2, p3, p4;
    bool crosses;
    POINT at;
  } cases[] = {
      {"an X", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
      {"vertical across horizontal", {5, -5}, {5, 5}, {0, 0}, {10, 0}, true, {5, 0}},
      {"truncated toward zero", {0, 0}, {3, 1}, {1, 1}, {2, -1}, true, {1, 0}},
      {"touching inside, bounds included", {0, 0}, {10, 0}, {5, 0}, {5, 8}, true, {5, 0}},
      {"shared end point", {0, 0}, {10, 10}, {10, 10}, {20, 0}, false, {}},
      {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false, {}},
      {"parallel", {0, 0}, {10, 10}, {0, 5}, {10, 15}, false, {}},
      {"lines meet beyond the segments", {0, 0}, {4, 4}, {10, 0}, {6, 4}, false, {}},
  };
  for (const Case& c : cases) {
    // A start value that no case expects, so a crossing reported without its point being written
    // would show.
    POINT at{-1, -1};
    // For the truncated case the lines are y = x / 3 and 2x + y = 3. They meet at x = 9/7 and y =
    // 3/7, which becomes (1, 0). In the last case y = x and x + y = 10 meet at (5, 5), past the
    // end at (4, 4).
    EXPECT_EQ(SegmentsCross(c.p1, c.p2, c.p3, c.p4, &at) != 0, c.crosses) << c.what;
    if (c.crosses) {
      EXPECT_EQ(at.x, c.at.x) << c.what;
      EXPECT_EQ(at.y, c.at.y) << c.what;
    }
  }
}

TEST_F(TopologyTest, SelfCrossingGetsAVertexOnBothPassesAndCutsThere) {
  // The last segment crosses the first at (166, 100).
  TChain c = Polyline({{100, 100}, {200, 100}, {200, 200}, {150, 50}});
  // The last segment climbs 150 over 50 columns, so it reaches y = 100 at x = 150 + 50/3 = 166.67,
  // cut to 166. That point goes into both segments, hence two vertices for one crossing.
  EXPECT_EQ(SplitSelfCrossings(c), 2);
  Pts want = {{100, 100}, {166, 100}, {200, 100}, {200, 200}, {166, 100}, {150, 50}};
  EXPECT_EQ(Points(c), want);
  EXPECT_EQ(FirstRepeatedVertex(c), 1);

  // A figure eight crossing itself twice, and a polyline that does not cross.
  TChain eight = Polyline({{0, 0}, {100, 100}, {100, 0}, {0, 100}, {0, 50}, {200, 50}});
  // The answer counts vertices, not places. The last segment passes (50, 50), where the first and
  // third segments already met, and then (100, 50) on the second. That makes three hits of two
  // vertices each.
  EXPECT_EQ(SplitSelfCrossings(eight), 6);
  TChain plain = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  EXPECT_EQ(SplitSelfCrossings(plain), 0);
  EXPECT_EQ(plain.VertexCount(), 4);
}

TEST_F(TopologyTest, FirstRepeatedVertex) {
  struct Case {
    const char* what;
    std::vector<POINT> points;
    short answer;
  } cases[] = {
      {"too short", {{0, 0}, {1, 0}, {0, 0}}, -1},
      {"no repeat", {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, -1},
      {"only ends where it began", {{0, 0}, {9, 0}, {9, 9}, {0, 0}}, -1},
      {"back at the first point before the end", {{0, 0}, {9, 0}, {9, 9}, {0, 0}, {-9, -9}}, 3},
      {"repeats an inner point", {{0, 0}, {9, 0}, {9, 9}, {5, 9}, {9, 0}, {20, 20}}, 1},
  };
  // A repeat at the very end of the polyline is an ordinary closed chain and gives -1, while a
  // return to the first point earlier gives the later position, 3, because there is nothing to cut
  // off before position 0.
  for (const Case& c : cases) EXPECT_EQ(FirstRepeatedVertex(Polyline(c.points)), c.answer) << c.what;
}

TEST_F(TopologyTest, SplittingAClosedChainCountsEachEnd) {
  short n = Node(100, 100);
  short c = Chain(n, n, {{200, 100}, {200, 200}, {100, 200}});
  // A closed chain counts once on its node. After the split the node holds the begin of one chain
  // and the end of another, so the count must go up to 2.
  ASSERT_EQ(NodeAt(n)->EndCount(), 1);

  short split = SplitChainAtKey(TVertexKey{-1, 200, 200, c}, -1);
  ASSERT_GE(split, 0);
  short added = short(ChainCount() - 1);
  EXPECT_EQ(NodeAt(n)->EndCount(), 2);
  EXPECT_EQ(NodeAt(split)->EndCount(), 2);
  EXPECT_EQ(NodeAt(split)->x, 200);
  EXPECT_TRUE(NodeAt(split)->flags & TDbItem::DI_NEW);

  TChain* old = ChainAt(c);
  TChain* made = ChainAt(added);
  EXPECT_EQ(old->end, split);
  EXPECT_TRUE(old->flags & TDbItem::DI_RESHAPED);
  EXPECT_EQ(Points(*old), (Pts{{200, 100}}));
  EXPECT_EQ(made->begin, split);
  EXPECT_EQ(made->end, n);
  EXPECT_EQ(Points(*made), (Pts{{100, 200}}));
  EXPECT_TRUE(made->flags & TDbItem::DI_NEW);

  // The split vertex's single key with node -1 is replaced by two keys naming the new node, one
  // per chain. The vertex after it, and one of the two ends at n, now belong to the added chain.
  EXPECT_EQ(Keys(), Sorted({{n, 100, 100, c}, {-1, 200, 100, c}, {split, 200, 200, c},
                            {split, 200, 200, added}, {-1, 100, 200, added}, {n, 100, 100, added}}));
}

TEST_F(TopologyTest, SplittingAtAGivenNodeAndRefusals) {
  short a = Node(0, 0), b = Node(300, 0), m = Node(150, 0);
  short c = Chain(a, b, {{100, 0}, {150, 0}, {200, 0}});
  EXPECT_EQ(SplitChainAtKey(TVertexKey{-1, 150, 0, c}, m), m);
  // The node started with no ends and gets one from each half. Node b keeps its count of 1, since
  // its end just passes from the old chain to the new one.
  EXPECT_EQ(NodeAt(m)->EndCount(), 2);
  EXPECT_EQ(NodeAt(b)->EndCount(), 1);
  EXPECT_EQ(ChainAt(short(ChainCount() - 1))->end, b);

  // No vertex at the key's point, or a node key: nothing changes.
  WORD chains = ChainCount(), nodes = NodeCount();
  auto keys = Keys();
  // This refusal comes after a table entry has been made for the new chain, so the unchanged
  // counts also prove that the entry is taken back.
  EXPECT_EQ(SplitChainAtKey(TVertexKey{-1, 123, 0, c}, -1), -1);
  EXPECT_EQ(SplitChainAtKey(TVertexKey{a, 0, 0, c}, -1), -1);
  EXPECT_EQ(ChainCount(), chains);
  EXPECT_EQ(NodeCount(), nodes);
  EXPECT_EQ(Keys(), keys);
}

TEST_F(TopologyTest, FinishingNewChains) {
  // Open polyline: two new nodes.
  TChain open = Polyline({{10, 10}, {20, 10}, {30, 10}});
  // The index is passed in because the keys need it; the chain itself is not in the chain table in
  // this test.
  ASSERT_TRUE(FinishNewChain(0, -1, -1, open));
  ASSERT_EQ(NodeCount(), 2);
  EXPECT_EQ(open.begin, 0);
  EXPECT_EQ(open.end, 1);
  EXPECT_EQ(Points(open), (Pts{{20, 10}}));
  EXPECT_EQ(NodeAt(0)->EndCount(), 1);
  EXPECT_EQ(Keys(), Sorted({{0, 10, 10, 0}, {-1, 20, 10, 0}, {1, 30, 10, 0}}));

  // Closed polyline on a given node: one more end on it, counted once.
  TChain closed = Polyline({{30, 10}, {40, 20}, {30, 30}, {30, 10}});
  // The end is passed as -1, but as the first and last points coincide the given node 1 serves for
  // both ends and no node is made.
  ASSERT_TRUE(FinishNewChain(1, 1, -1, closed));
  EXPECT_EQ(closed.begin, 1);
  EXPECT_EQ(closed.end, 1);
  EXPECT_EQ(NodeCount(), 2);
  EXPECT_EQ(NodeAt(1)->EndCount(), 2);
  EXPECT_EQ(closed.VertexCount(), 2);

  TChain single = Polyline({{5, 5}});
  EXPECT_FALSE(FinishNewChain(2, -1, -1, single));
  // A refused polyline keeps its point.
  EXPECT_EQ(single.VertexCount(), 1);
}

TEST_F(TopologyTest, FusingTwoChainsEndingAtANode) {
  short p = Node(0, 0), n = Node(100, 0), q = Node(200, 50);
  short a = Chain(p, n, {{50, 0}});
  // Both chains end at n, so the second has to be walked backward: its vertices (150, 50) and
  // (120, 10) come out in the opposite order.
  short b = Chain(q, n, {{150, 50}, {120, 10}});
  short f = FuseChains(a, b, n);
  ASSERT_GE(f, 0);
  TChain* fused = ChainAt(f);
  EXPECT_EQ(fused->begin, p);
  EXPECT_EQ(fused->end, q);
  EXPECT_EQ(Points(*fused), (Pts{{50, 0}, {100, 0}, {120, 10}, {150, 50}}));
  EXPECT_DOUBLE_EQ(fused->Vertex(1)->lat, NodeAt(n)->lat);
  EXPECT_TRUE(fused->flags & TDbItem::DI_NEW);
  EXPECT_TRUE(ChainAt(a)->IsHidden());
  EXPECT_TRUE(ChainAt(b)->IsHidden());
  EXPECT_TRUE(NodeAt(n)->flags & TDbItem::DI_DELETED);
  // All keys now name the fused chain, and the former node has become an inner vertex with node
  // -1.
  EXPECT_EQ(Keys(), Sorted({{p, 0, 0, f}, {-1, 50, 0, f}, {-1, 100, 0, f}, {-1, 120, 10, f},
                            {-1, 150, 50, f}, {q, 200, 50, f}}));
  // Only the fused chain is left in the chain index.
  ASSERT_FALSE(ChainIndex().IsEmpty());
  EXPECT_EQ(ChainIndex().LastIndex(), 0);
  EXPECT_EQ(ChainIndex().First()->chain, WORD(f));

  // Chains that do not meet at the node are refused.
  short lone = Chain(Node(400, 400), Node(450, 400), {});
  // The fused chain does begin at p, so it is the other chain that causes the refusal.
  EXPECT_EQ(FuseChains(f, lone, p), -1);
}

TEST_F(TopologyTest, RingReferencesFollowTheSides) {
  // A square: north (0 -> 1) forward, east (2 -> 1) backward, south (2 -> 3) forward, west (0 -> 3)
  // backward.
  short n0 = Node(0, 0), n1 = Node(100, 0), n2 = Node(100, 100), n3 = Node(0, 100);
  short north = Chain(n0, n1, {}), east = Chain(n2, n1, {}), south = Chain(n2, n3, {}),
        west = Chain(n0, n3, {});
  TPolygon ring;
  for (short s : {north, east, south, west}) ring.sides.Append(WORD(s));
  short p = RegisterPolygon(ring);
  ASSERT_GE(p, 0);
  // TRUE says that north is walked from n0 to n1. The walk then reaches n1, where east ends, so
  // east is taken backward; a forward side gets the polygon in sideB and a backward one in sideA.
  SetRingReferences(p, TRUE);
  EXPECT_EQ(ChainAt(north)->sideB, p);
  EXPECT_EQ(ChainAt(east)->sideA, p);
  EXPECT_EQ(ChainAt(south)->sideB, p);
  EXPECT_EQ(ChainAt(west)->sideA, p);
  EXPECT_EQ(ChainAt(north)->sideA, -1);
  EXPECT_EQ(ChainAt(east)->sideB, -1);
}

TEST_F(TopologyTest, AppendingPointsToThePolyline) {
  TChain c;
  ResetChain(c);
  ASSERT_TRUE(AppendScreenPoint(c, POINT{100, 100}));
  // The first point has been marked; NODE_SELF records that, so the second point draws no marker.
  EXPECT_EQ(c.begin, NODE_SELF);
  double g[2];
  Ground(200, 100, g);
  ASSERT_TRUE(AppendGroundPoint(c, g));
  EXPECT_EQ(c.VertexCount(), 2);
  EXPECT_TRUE(c.Vertex(1)->TestState(VS_DRAWABLE));

  // Without a valid context the pixel has no ground position, and the point is refused before the
  // polyline changes.
  CurrentContext->valid = 0;
  EXPECT_FALSE(AppendScreenPoint(c, POINT{300, 100}));
  EXPECT_EQ(c.VertexCount(), 2);

  ResetChain(c);
  EXPECT_EQ(c.begin, NODE_NONE);
  EXPECT_EQ(c.layer, -1);
  EXPECT_EQ(c.VertexCount(), 0);
}

}  // namespace
