/*
 * Drives the vector selector the way a user's click does: a pick point is stored globally, Pick
 * and PickNext step through the items found there, and the current item is then named, tested or
 * deleted. The fixture builds on the shell's and borrows the frame and the node and vertex helpers
 * of VectorTest. Message boxes go to a recording hook, so a refusal can be checked as text.
 * Expected names such as C0 and P0 rely on the tables being emptied before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chaindrw.h"
#include "graphsel.h"
#include "layer.h"
#include "msgbuf.h"
#include "shell_fixture.h"
#include "vecsel.h"
#include "vector_fixture.h"

namespace {

constexpr DWORD kLayer = 0x00000007;

std::vector<std::string> shown;
// Answers at once with IDOK, so a test never waits for a user.
int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  shown.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

class VectorSelectTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    FreeVectorLayers();
    UserDb.SetDatum(0);
    VectorTest::SetContext();
    // Emptied first so that the layer appended below is the only one; new chains start with layer
    // 0.
    FreeLayerTable();
    TLayer layer;
    layer.SetDefaults();
    layer.address = kLayer;
    AppendLayer(layer);
    objects = CreateVectorSelectors(1);
    ASSERT_NE(objects, nullptr);
    shown.clear();
    MessageBoxHook = RecordBox;
  }
  void TearDown() override {
    MessageBoxHook = nullptr;
    // The current item is dropped before the selectors and the tables it was picked from go away.
    ForgetCurrentItem();
    DeleteVectorSelectors(objects);
    FreeVectorLayers();
    FreeLayerTable();
    StoreVectorDisplayFlags(VD_DEFAULT);
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    ShellTest::TearDown();
  }
  // The first and last points become end nodes and those between become vertices. An index of 0 or
  // more reuses that node, and the matching point is then ignored. At least two points are needed,
  // or the loop would run past the list.
  static short Chain(std::initializer_list<POINT> pts, short begin = -1, short end = -1) {
    TChain c;
    auto it = pts.begin();
    const POINT* lastPt = pts.end() - 1;
    c.begin = begin >= 0 ? begin : VectorTest::AddNode(it->x, it->y);
    for (++it; it != lastPt; ++it) c.vertices.Append(VectorTest::VertexAt(it->x, it->y));
    c.end = end >= 0 ? end : VectorTest::AddNode(lastPt->x, lastPt->y);
    ProjectChain(c);
    return RegisterChain(c);
  }
  // What a pick at the point gives, stepped to the end: "N0", "C1", "P0", ...
  std::vector<std::string> PickAll(POINT p) {
    std::vector<std::string> got;
    PickPointRef() = p;
    auto* v = static_cast<TVectorSelect*>(objects);
    // Pick starts the series and PickNext continues it; a zero result or the lack of a current
    // item ends it.
    for (short more = v->Pick(kLayer); more; more = v->PickNext(kLayer)) {
      WORD kind, index;
      if (!CurrentPickItem(&kind, &index)) break;
      got.push_back(std::string(kind == PK_NODE ? "N" : kind == PK_CHAIN ? "C" : "P") +
                    std::to_string(index));
    }
    return got;
  }
  TGraphicSelect* objects = nullptr;
};

using Picks = std::vector<std::string>;

TEST_F(VectorSelectTest, PicksNodesChainsAndPolygonsInOrder) {
  // Two chains meeting at node 1 (200, 200), both sides of one polygon closed by a third.
  short c0 = Chain({{100, 200}, {150, 200}, {200, 200}});
  short c1 = Chain({{200, 200}, {200, 300}}, ChainAt(c0)->end);
  short c2 = Chain({{200, 300}, {100, 300}, {100, 200}}, ChainAt(c1)->end, ChainAt(c0)->begin);
  TPolygon polygon;
  for (short s : {c0, c1, c2}) polygon.sides.Append(WORD(s));
  polygon.orientation = TPolygon::PO_FORWARD;
  short p = RegisterPolygon(polygon);
  // The three chains run head to tail around the square and are followed forward, so the polygon
  // lies on side B of each.
  for (short s : {c0, c1, c2}) ChainAt(s)->sideB = p;

  short node = ChainAt(c0)->end;
  // This point is 2 pixels right of the square, yet the polygon is still expected, after the node
  // and both chains.
  EXPECT_EQ(PickAll(POINT{202, 201}),
            (Picks{"N" + std::to_string(node), "C0", "C1", "P0"}));
  // On a segment away from any vertex: the chain, then its polygon.
  EXPECT_EQ(PickAll(POINT{200, 250}), (Picks{"C1", "P0"}));
  // Inside the polygon, away from its sides: the polygon alone.
  EXPECT_EQ(PickAll(POINT{150, 250}), (Picks{"P0"}));
  // Outside everything.
  EXPECT_EQ(PickAll(POINT{500, 50}), Picks{});
}

TEST_F(VectorSelectTest, ChainOfAPolygonIsNotDeleted) {
  short side = Chain({{100, 100}, {200, 100}});
  short free = Chain({{100, 150}, {200, 150}});
  // Any side index other than -1 marks the chain as part of a polygon; no polygon needs to be
  // registered for the refusal.
  ChainAt(side)->sideA = 0;
  auto* v = static_cast<TVectorSelect*>(objects);
  PickPointRef() = POINT{150, 101};
  ASSERT_EQ(v->Pick(kLayer), 1);
  EXPECT_FALSE(v->CanDelete());
  EXPECT_EQ(v->DeleteCurrent(), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "VECTOR: Unable to delete this chain because it is part of a polygon.");

  PickPointRef() = POINT{150, 151};
  ASSERT_EQ(v->Pick(kLayer), 1);
  EXPECT_TRUE(v->CanDelete());
  // Not stored: deleted in memory only, off the display and the indexes.
  EXPECT_EQ(v->DeleteCurrent(), 1);
  EXPECT_TRUE(ChainAt(free)->IsHidden());
  EXPECT_EQ(PickAll(POINT{150, 151}), Picks{});
  // Deleting must also detach the chain from its nodes, or the begin node would still count an
  // end.
  EXPECT_EQ(NodeAt(ChainAt(free)->begin)->EndCount(), 0);
}

TEST_F(VectorSelectTest, DisplayFlags) {
  auto* v = static_cast<TVectorSelect*>(objects);
  v->SetDisplayFlags(VD_SHOWN | VD_NODES);
  EXPECT_EQ(v->DisplayFlags(), DWORD(VD_SHOWN | VD_NODES));
  v->SetDisplayFlags(-1);
  EXPECT_EQ(v->DisplayFlags(), DWORD(VD_DEFAULT));
  // Starts from the defaults restored by the -1 above, on which the result depends: patterns alone
  // come back although nodes are passed too.
  EXPECT_EQ(SetVectorDisplayFlags(VD_NODES | VD_PATTERNS, TRUE, FALSE), VD_PATTERNS);
  EXPECT_TRUE(v->IsVisible(TRUE));
}

}  // namespace
