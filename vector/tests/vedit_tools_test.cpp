/*
 * Drives the vector editing tools as a user would, through their mouse handlers, and checks what
 * is left in the node and chain tables. The fixture gives each test a clean state: empty tables,
 * one layer, snapping and confirmation off, message boxes captured in a list, and the dialog
 * libraries copied into the test's own system directory. Tests that reach the validation dialog
 * set up a script before the call, because the call does not return until the dialog is answered.
 * Chains are addressed by number, in order of creation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "digitize.h"
#include "layer.h"
#include "msgbuf.h"
#include "nodetool.h"
#include "shell_fixture.h"
#include "snaptool.h"
#include "vector_fixture.h"
#include "valdlg.h"
#include "vectoctl.h"
#include "veditres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

std::vector<std::string> shown;
// Takes the place of the message box: it keeps "caption: text" for the tests to compare and
// answers OK at once, so a refusal does not wait for a user.
int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  shown.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

// One active layer (index 0) holding the chains; the snap option off, as the tools must not need it.
class VectorEditToolTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    FreeVectorLayers();
    UserDb.SetDatum(0);
    VectorTest::SetContext();
    FreeLayerTable();
    TLayer layer;
    layer.SetDefaults();
    layer.address = 7;
    AppendLayer(layer);
    ActiveLayerIndexRef() = 0;
    SetVectorToolOptions(FALSE, VO_AUTOSNAP | VO_CONFIRM);
    // The list is global, so whatever an earlier test recorded is dropped before the hook goes in.
    shown.clear();
    MessageBoxHook = RecordBox;
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    for (const char* dll : {"BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL"})
      std::filesystem::copy_file(std::filesystem::path(std::getenv("VOK_BIN_DIR")) / dll,
                                 m_root / "C/WINDOWS/SYSTEM" / dll,
                                 std::filesystem::copy_options::overwrite_existing);
    // Loaded once the copies are in place; the handle is kept for TearDown to release.
    quorlib = LoadLibrary("QUORLIB.DLL");
  }
  void TearDown() override {
    // Windows go before the libraries are released, since destroying a window can still run code
    // from the library that serves it.
    DestroyAllWindows();
    // A LoadLibrary result below 32 is an error code and must not reach FreeLibrary. The loop
    // after it drops the BWCC references one by one until the module is gone.
    if ((UINT_PTR)quorlib >= 32) FreeLibrary(quorlib);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    win::reset_user();
    MessageBoxHook = nullptr;
    SnapMarker().ResetMarker();
    FreeVectorLayers();
    FreeLayerTable();
    ActiveLayerIndexRef() = -1;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    ShellTest::TearDown();
  }
  static short Node(int x, int y) {
    TNode n;
    n.x = short(x);
    n.y = short(y);
    VectorTest::Ground(x, y, &n.lat);
    return short(NodeTable().Append(n));
  }
  // The inner list leaves out the two end points, since these live in the nodes. A chain with an
  // empty list is thus a single straight segment.
  static short Chain(short begin, short end, std::initializer_list<POINT> inner) {
    TChain c;
    c.begin = begin;
    c.end = end;
    for (POINT p : inner) {
      TVertex v;
      v.x = short(p.x);
      v.y = short(p.y);
      VectorTest::Ground(p.x, p.y, &v.lat);
      v.state = VS_DRAWABLE;
      c.vertices.Append(v);
    }
    c.ComputeBox();
    return RegisterChain(c);
  }
  HINSTANCE quorlib = 0;
};

// The answer is the button pressed; the class style is restored whatever the answer.
TEST_F(VectorEditToolTest, ValidationAnswers) {
  for (WORD button : {WORD(IDOK), WORD(IDCANCEL)}) {
    WORD styleInside = 0;
    // Prepared before Run, which blocks in its modal loop: the condition is tried when that loop
    // is idle, and the action then presses the button by posting its command.
    win::Script s;
    s.when([](const win::IdleInfo& i) {
          HWND d = win::find_dialog_by_template(IDD_VALIDATION);
          return i.modal && d && IsWindowVisible(d);
        },
        [&] {
          HWND d = win::find_dialog_by_template(IDD_VALIDATION);
          styleInside = WORD(GetClassWord(d, GCW_STYLE));
          PostMessage(d, WM_COMMAND, button, 0);
        });
    EXPECT_EQ(TValidationDlg::Run(), short(button));
    // The style was sampled while the dialog was open, so this shows that the class had the bit
    // during the run.
    EXPECT_TRUE(styleInside & CS_SAVEBITS);
  }
}

TEST_F(VectorEditToolTest, NodeInsertionSplitsAtTheVertexNearTheClick) {
  short a = Node(100, 100), b = Node(300, 100);
  short c = Chain(a, b, {{200, 100}});
  TNodeInsertTool tool;
  POINT away{250, 300};
  tool.LButtonDown(0, &away);
  EXPECT_EQ(ChainCount(), 1);

  POINT close{203, 98};
  // 3 pixels right of the vertex at (200, 100) and 2 above it, which is near enough to pick it.
  // The vertex becomes a node, so the old chain keeps no inner vertex and the new one runs on to
  // b.
  tool.LButtonDown(0, &close);
  ASSERT_EQ(ChainCount(), 2);
  EXPECT_EQ(ChainAt(c)->VertexCount(), 0);
  EXPECT_EQ(NodeAt(ChainAt(c)->end)->x, 200);
  EXPECT_EQ(ChainAt(1)->end, b);
  EXPECT_EQ(ChainAt(1)->layer, 0);
  // The snap option is the user's again.
  EXPECT_EQ(VectorToolOptions() & VO_AUTOSNAP, 0);

  // On a node: nothing more.
  POINT onNode{200, 100};
  tool.LButtonDown(0, &onNode);
  EXPECT_EQ(ChainCount(), 2);
}

TEST_F(VectorEditToolTest, WhatCanBeFused) {
  short n = Node(200, 100);
  Chain(Node(100, 100), n, {{150, 100}});
  Chain(n, Node(300, 100), {});
  short three = Node(200, 300);
  Chain(Node(100, 300), three, {});
  Chain(three, Node(300, 300), {});
  Chain(three, Node(200, 400), {});
  short loop = Node(500, 100);
  Chain(loop, loop, {{550, 100}, {550, 150}});
  // Snapping is switched on here, unlike in the fixture's default state.
  SetVectorToolOptions(TRUE, VO_AUTOSNAP);

  struct Case {
    const char* what;
    POINT at;
    bool fusible;
  } cases[] = {
      {"two chains at a node", {202, 101}, true},
      {"three chains at a node", {200, 300}, false},
      {"a chain closed on its node", {500, 100}, false},
      {"an inner vertex", {150, 100}, false},
      {"nothing near", {400, 400}, false},
  };
  for (const Case& c : cases) {
    // CanFuse takes a pointer to a modifiable point, so it gets a copy of the table's one.
    POINT p = c.at;
    EXPECT_EQ(TChainFusionTool::CanFuse(&p) != 0, c.fusible) << c.what;
  }
}

TEST_F(VectorEditToolTest, FusionAndItsRefusal) {
  short n = Node(200, 100), m = Node(200, 300);
  short a = Chain(Node(100, 100), n, {});
  short b = Chain(n, Node(300, 100), {});
  Chain(Node(100, 300), m, {});
  short side = Chain(m, Node(300, 300), {});
  // Polygon number 0 on one side is enough to make this chain part of a polygon; no polygon needs
  // to exist for the refusal.
  ChainAt(side)->sideB = 0;
  TChainFusionTool tool;

  POINT p{200, 300};
  tool.LButtonDown(0, &p);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "VECTOR: Unable to fuse these two chains because they are part of a polygon.");
  EXPECT_EQ(ChainCount(), 4);

  POINT q{199, 100};
  tool.LButtonDown(0, &q);
  EXPECT_EQ(shown.size(), 1u);
  // Fusing appends a fifth chain and leaves the two old ones in the table, hidden, so the indexes
  // a and b stay valid. The one vertex of the new chain is the former node n.
  ASSERT_EQ(ChainCount(), 5);
  EXPECT_TRUE(ChainAt(a)->IsHidden());
  EXPECT_TRUE(ChainAt(b)->IsHidden());
  EXPECT_EQ(ChainAt(4)->VertexCount(), 1);
  EXPECT_TRUE(NodeAt(n)->IsHidden());
}

void Click(TTool& tool, int x, int y) {
  POINT p{x, y};
  tool.LButtonDown(MK_LBUTTON, &p);
  // Set again so that the release starts from the same position, whatever the press handler wrote
  // through the pointer.
  p = POINT{x, y};
  tool.LButtonUp(0, &p);
}

TEST_F(VectorEditToolTest, DigitizingUntilARightClick) {
  TDigitizeTool tool;
  tool.Activate();
  for (POINT p : {POINT{100, 100}, POINT{200, 100}, POINT{200, 200}}) Click(tool, p.x, p.y);
  ASSERT_EQ(WorkChain().VertexCount(), 3);
  EXPECT_EQ(ChainCount(), 0);
  POINT r{0, 0};
  // The right click ends the polyline without adding its own position: of the three points
  // clicked, two become nodes and one stays an inner vertex.
  tool.RButtonDown(0, &r);
  EXPECT_EQ(WorkChain().VertexCount(), 0);
  ASSERT_EQ(ChainCount(), 1);
  const TChain* c = ChainAt(0);
  EXPECT_EQ(c->VertexCount(), 1);
  EXPECT_EQ(NodeAt(c->begin)->x, 100);
  EXPECT_EQ(NodeAt(c->end)->y, 200);
  EXPECT_TRUE(c->flags & TDbItem::DI_NEW);
}

TEST_F(VectorEditToolTest, DigitizingEndsOnTheNetworkAndOnItself) {
  SetVectorToolOptions(TRUE, VO_AUTOSNAP);
  TDigitizeTool tool;
  tool.Activate();
  // Back onto its own inner vertex: a chain up to it and a chain closed on it.
  for (POINT p : {POINT{100, 100}, POINT{200, 100}, POINT{200, 200}, POINT{100, 200}, POINT{201, 102}})
    Click(tool, p.x, p.y);
  EXPECT_EQ(WorkChain().VertexCount(), 0);
  ASSERT_EQ(ChainCount(), 2);
  const TChain* open = ChainAt(0);
  const TChain* loop = ChainAt(1);
  EXPECT_EQ(open->VertexCount(), 0);
  EXPECT_EQ(loop->begin, loop->end);
  EXPECT_EQ(loop->begin, open->end);
  EXPECT_EQ(loop->VertexCount(), 2);
  // Two ends meet here: the end of the open chain, and the loop, which counts once on its node
  // although it both begins and ends there.
  EXPECT_EQ(NodeAt(open->end)->EndCount(), 2);

  // A new polyline ending on an inner vertex of the network splits that chain there.
  Click(tool, 300, 300);
  Click(tool, 202, 201);
  EXPECT_EQ(WorkChain().VertexCount(), 0);
  // Chain 2 is the part split off the loop and chain 3 the new polyline. The split node therefore
  // has three ends: one from each part of the loop and one from the polyline.
  ASSERT_EQ(ChainCount(), 4);
  const TNode* split = NodeAt(ChainAt(3)->end);
  EXPECT_EQ(split->x, 200);
  EXPECT_EQ(split->y, 200);
  EXPECT_EQ(split->EndCount(), 3);
  EXPECT_EQ(ChainAt(1)->end, ChainAt(3)->end);
}

TEST_F(VectorEditToolTest, RefusedValidationDropsThePolyline) {
  SetVectorToolOptions(TRUE, VO_CONFIRM);
  TDigitizeTool tool;
  tool.Activate();
  Click(tool, 100, 100);
  Click(tool, 200, 100);
  win::Script s;
  s.when([](const win::IdleInfo& i) {
        HWND d = win::find_dialog_by_template(IDD_VALIDATION);
        return i.modal && d && IsWindowVisible(d);
      },
      [] { PostMessage(win::find_dialog_by_template(IDD_VALIDATION), WM_COMMAND, IDCANCEL, 0); });
  POINT r{0, 0};
  // Asks for confirmation, as VO_CONFIRM is on; the script cancels it, and neither the two points
  // nor a chain may remain.
  tool.RButtonDown(0, &r);
  EXPECT_EQ(WorkChain().VertexCount(), 0);
  EXPECT_EQ(ChainCount(), 0);
}

}  // namespace
