// The polygon tool on a small network: a square of four chains on the active layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer.h"
#include "msgbuf.h"
#include "polytool.h"
#include "shell_fixture.h"
#include "snaptool.h"
#include "vector_fixture.h"
#include "vectoctl.h"

namespace {

std::vector<std::string> boxes;
// Stands in for the message box: it keeps caption and text for the checks and answers OK at once,
// so no test waits for a user.
int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  boxes.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

class PolygonToolTest : public ShellTest {
 protected:
  // Builds one active layer, with no polygon yet, and four chains that share their corner nodes,
  // so the walk can pass from each side to the next.
  void SetUp() override {
    ShellTest::SetUp();
    FreeVectorLayers();
    UserDb.SetDatum(0);
    VectorTest::SetContext();
    FreeLayerTable();
    TLayer layer;
    layer.SetDefaults();
    lstrcpy(layer.name, "Parcels");
    layer.address = 7;
    AppendLayer(layer);
    ActiveLayerIndexRef() = 0;
    // With the confirm option off, a right click creates the polygon without running the dialog.
    SetVectorToolOptions(FALSE, VO_AUTOSNAP | VO_CONFIRM);
    boxes.clear();
    MessageBoxHook = RecordBox;
    // North A-B, east B-C, south D-C and west A-D: the south and west chains run against the
    // ring's sense.
    a = Node(100, 100), b = Node(300, 100), c = Node(300, 300), d = Node(100, 300);
    north = Chain(a, b, {{200, 100}});
    east = Chain(b, c, {});
    south = Chain(d, c, {{200, 300}});
    west = Chain(a, d, {});
  }
  void TearDown() override {
    MessageBoxHook = nullptr;
    SnapMarker().ResetMarker();
    FreeVectorLayers();
    FreeLayerTable();
    ActiveLayerIndexRef() = -1;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    ShellTest::TearDown();
  }
  static short Node(int x, int y) { return VectorTest::AddNode(x, y); }
  // Inner points are given in pixels and go through their ground position, because the tool
  // searches by latitude and longitude.
  static short Chain(short begin, short end, std::initializer_list<POINT> inner) {
    TChain chain;
    chain.begin = begin;
    chain.end = end;
    chain.layer = 0;
    for (POINT p : inner) {
      TVertex v;
      double g[2];
      VectorTest::Ground(p.x, p.y, g);
      v.ProjectPoint(g);
      v.state |= VS_DRAWABLE;
      chain.vertices.Append(v);
    }
    chain.ComputeBox();
    return RegisterChain(chain);
  }
  short a, b, c, d, north, east, south, west;
};

// The meridian through x = 180 meets the north chain between (100, 100) and (200, 100), running
// eastward, so that chain is side 0 and followed forward. Right turns at B, C and D then give east
// forward, south backward and west backward, ending at A.
TEST_F(PolygonToolTest, ARingOfTheFourSidesBecomesAPolygon) {
  TPolygonTool tool;
  POINT inside{180, 220};
  tool.LButtonDown(0, &inside);
  ASSERT_TRUE(tool.State() & TPolygonTool::PT_SHOWN) << (boxes.empty() ? "" : boxes.back());
  ASSERT_EQ(tool.Ring().SideCount(), 4);
  EXPECT_EQ(tool.Ring().Side(0), WORD(north));
  EXPECT_EQ(tool.Ring().Side(1), WORD(east));
  EXPECT_EQ(tool.Ring().Side(2), WORD(south));
  EXPECT_EQ(tool.Ring().Side(3), WORD(west));

  tool.RButtonDown(0, &inside);
  ASSERT_EQ(PolygonCount(), 1);
  EXPECT_EQ(tool.State() & TPolygonTool::PT_SHOWN, 0);
  EXPECT_EQ(PolygonAt(0)->orientation & TPolygon::PO_FORWARD, TPolygon::PO_FORWARD);
  // Followed forward: side B; followed backward: side A.
  EXPECT_EQ(ChainAt(north)->sideB, 0);
  EXPECT_EQ(ChainAt(east)->sideB, 0);
  EXPECT_EQ(ChainAt(south)->sideA, 0);
  EXPECT_EQ(ChainAt(west)->sideA, 0);
  EXPECT_TRUE(boxes.empty());

  // The same place again: that polygon exists.
  tool.LButtonDown(0, &inside);
  // The north chain's side B is now taken, so the search stops at the reference chain with a
  // single message and shows no ring.
  EXPECT_EQ(tool.State() & TPolygonTool::PT_SHOWN, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("This polygon on layer Parcels has already been created."), std::string::npos) << boxes[0];
  tool.RButtonDown(0, &inside);
  EXPECT_EQ(PolygonCount(), 1);
}

// Below the square, the walk closes around it but the ring does not contain the point. At y = 101
// the crossing at y = 100 is within 2 pixels of the click, so the search fails before any walk.
TEST_F(PolygonToolTest, NoRingAroundThePointCreatesNothing) {
  // Outside the square, and on its northern chain.
  for (POINT p : {POINT{180, 400}, POINT{180, 101}}) {
    boxes.clear();
    TPolygonTool tool;
    tool.LButtonDown(0, &p);
    EXPECT_EQ(tool.State() & TPolygonTool::PT_SHOWN, 0) << p.y;
    ASSERT_EQ(boxes.size(), 1u) << p.y;
    EXPECT_NE(boxes[0].find("Unable to create a polygon at this point on layer Parcels."), std::string::npos)
        << boxes[0];
    // With no ring shown, the right click must leave the polygon count at 0.
    tool.RButtonDown(0, &p);
    EXPECT_EQ(PolygonCount(), 0);
  }
}

}  // namespace
