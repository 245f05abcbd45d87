// The vector editing tool boxes: the samples they paint, and the whole program opening them on the
// sample machine, switching tools with the keys held, and closing them again.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include "appwnd.h"
#include "database.h"
#include "geocontext.h"
#include "layer.h"
#include "pending.h"
#include "tool.h"
#include "vecboxres.h"
#include "vecribn.h"
#include "vectoctl.h"
#include "vokmsg.h"
#include "vokres.h"
#include "winplat/testing.h"

namespace {

// A 60 x 28 white memory bitmap the size of a sample control.
struct Canvas {
  Canvas() {
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC, since a new memory DC holds a monochrome bitmap and a
    // bitmap compatible with that would lose the colours the tests read.
    bitmap = CreateCompatibleBitmap(screen, 60, 28);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 60, 28};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  ~Canvas() {
    // The bitmap has to be deselected before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  RECT rect = {0, 0, 60, 28};
};

// The centre pixel shows the brush colour. The pixels at (2, 2) and (57, 25) lie outside the inset
// area, which spans 4 to 56 across and 4 to 24 down, and must stay white.
TEST(VectorBoxSamples, BrushSampleInsetAndColour) {
  struct Case {
    short kind;
    COLORREF brush;
    COLORREF centre;
  } cases[] = {
      {LK_SOLID, RGB(255, 0, 0), RGB(255, 0, 0)},
      // A hollow brush shows as light grey, whatever its colour.
      {LK_HOLLOW, RGB(255, 0, 0), RGB(192, 192, 192)},
  };
  for (const Case& c : cases) {
    TLayer layer;
    layer.SetDefaults();
    layer.brushKind = c.kind;
    layer.SetBrushColor(c.brush);
    Canvas canvas;
    TVectorRibbon::PaintBrushSample(canvas.dc, canvas.rect, layer);
    EXPECT_EQ(GetPixel(canvas.dc, 30, 14), c.centre) << c.kind;
    EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(255, 255, 255)) << "inset by 4";
    EXPECT_EQ(GetPixel(canvas.dc, 57, 25), RGB(255, 255, 255)) << "inset by 4";
  }
}

// The sample is 28 high, so the line runs at y = 14. It must cover x = 8 and x = 30 but leave x =
// 4 and x = 55 white, and the pixel 4 rows above it shows that it stays thin.
TEST(VectorBoxSamples, LineSampleAtHalfHeightBetweenMargins) {
  TLayer layer;
  layer.SetDefaults();
  layer.lineStyle = PS_SOLID;
  layer.thickness = 1;
  layer.SetPenColor(RGB(0, 0, 255));
  Canvas canvas;
  TVectorRibbon::PaintLineSample(canvas.dc, canvas.rect, layer);
  EXPECT_EQ(GetPixel(canvas.dc, 8, 14), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 30, 14), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 4, 14), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 55, 14), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 30, 10), RGB(255, 255, 255));
}

class VectorBoxRun : public sample::SampleMachineTest {
 protected:
  void SetUp() override {
    // Cleared before the base class sets up the sample machine, so a value in the caller's
    // environment cannot influence the run.
    unsetenv("VOK_VISTA_USERS");
    sample::SampleMachineTest::SetUp();
  }
};

// 0 stands for no current tool, so a missing tool shows up as a wrong id in the comparison instead
// of a crash.
short CurrentId() { return GetCurrentTool() ? GetCurrentTool()->Id() : 0; }

// Runs the program once under a script. Each step waits for its condition at an idle moment and
// then acts; the results go into local variables, which are checked after the program has ended.
TEST_F(VectorBoxRun, EditingOpensWithTheLockAndClosesWithTheSave) {
  HWND main = 0;
  WORD ribbonOpen = 0, paletteOpen = 0, ribbonAfter = 0;
  // The values start opposite to what is expected, so a step that never ran cannot pass its
  // checks.
  BOOL editOpen = FALSE, exclusive = FALSE, shown = FALSE, editAfter = TRUE, exclusiveAfter = TRUE;
  std::vector<std::pair<const char*, short>> steps;
  POINT afterVertical = {0, 0}, afterDiagonal = {0, 0};
  auto mainIdle = [](const win::IdleInfo& i) { return i.kind == win::LoopKind::Main; };
  win::Script script;
  script
      .when([&](const win::IdleInfo& i) {
              // Waits for frame number 6, but goes on after more than 300 idle rounds so that the
              // script cannot hang here.
              return mainIdle(i) && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 300);
            },
            [&] {
              main = GetMainWnd() ? GetMainWnd()->GetHandle() : 0;
              // Posted, not sent: opening brings up a dialog, and a sent message would hold this
              // step until the dialog closed, while the next step is the one that answers it.
              PostMessage(main, WM_COMMAND, CM_FILEOPEN, 0);
            })
      .when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_OPENDB) != 0; },
            [] { PostMessage(win::find_dialog_by_template(IDD_OPENDB), WM_COMMAND, IDOK, 0); })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && UserDb.IsOpen(); },
            [&] {
              // Vectors hidden: opening shows them.
              StoreVectorDisplayFlags(VectorDisplayFlags() & ~VD_SHOWN);
              PostMessage(main, WM_COMMAND, CM_VECTOREDIT, 0);
            })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && RibbonTemplate() == IDR_VECRIBBON; },
            [&] {
              // Recorded while the editing boxes are open, since closing them changes these same
              // values.
              ribbonOpen = RibbonTemplate();
              paletteOpen = PaletteTemplate();
              editOpen = IsVectorEditOpen();
              exclusive = (VectorLockState() & VL_EXCLUSIVE) != 0;
              shown = VectorDisplayFlags(VD_SHOWN) != 0;

              HWND palette = GetPalette()->GetHandle();
              // Stores the tool current at the moment of the call. The commands before it are
              // sent, not posted, so their effect is already there to read.
              auto note = [&](const char* what) { steps.push_back({what, CurrentId()}); };
              SendMessage(palette, WM_COMMAND, TOOL_DIGITIZE, 0);
              note("digitize");
              // Holding a key switches tools only for as long as it is down: Ctrl leaves
              // digitizing for tool 6100, and releasing it brings digitizing back.
              ToolBoxesKeyDown(VK_CONTROL, 0);
              note("ctrl down");
              ToolBoxesKeyUp(VK_CONTROL, 0);
              note("ctrl up");
              SendMessage(palette, WM_COMMAND, TOOL_NODEINSERT, 0);
              ToolBoxesKeyDown(VK_SHIFT, 0);
              note("shift in node insertion");
              ToolBoxesKeyUp(VK_SHIFT, 0);
              note("shift up");
              SendMessage(palette, WM_COMMAND, TOOL_ACTIVELAYER, 0);
              // The active layer tool is the one Shift switches to, so here the key must leave the
              // current tool as it is.
              ToolBoxesKeyDown(VK_SHIFT, 0);
              note("shift in active layer");
              ToolBoxesKeyUp(VK_SHIFT, 0);

              // Only a move along both axes restarts the idle count.
              HWND ribbon = GetRibbon()->GetHandle();
              // The first tick records (100, 100). The move to (100, 160) changes y alone, so the
              // record must stay; (130, 170) differs in both coordinates and replaces it.
              SetCursorPos(100, 100);
              SendMessage(ribbon, UM_LOCKTICK, 0, 0);
              SetCursorPos(100, 160);
              SendMessage(ribbon, UM_LOCKTICK, 0, 0);
              afterVertical = CurrentVectorRibbon()->RecordedCursor();
              SetCursorPos(130, 170);
              SendMessage(ribbon, UM_LOCKTICK, 0, 0);
              afterDiagonal = CurrentVectorRibbon()->RecordedCursor();

              // Posted so that this step can finish with the ribbon before the ribbon is closed.
              PostMessage(ribbon, WM_COMMAND, IDC_VECCLOSE, 0);
            })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && RibbonTemplate() != IDR_VECRIBBON; },
            [&] {
              ribbonAfter = RibbonTemplate();
              editAfter = IsVectorEditOpen();
              exclusiveAfter = (VectorLockState() & VL_EXCLUSIVE) != 0;
              // Ends the message loop, which lets RunProgram return.
              PostMessage(main, WM_COMMAND, CM_QUIT, 0);
            });
  RunProgram();
  // Checked first, because the values below mean nothing if a step was not reached; the last
  // recorded text is printed as a hint to where the run stopped.
  ASSERT_TRUE(script.done()) << (sample::texts().empty() ? "" : sample::texts().back());
  EXPECT_EQ(ribbonOpen, IDR_VECRIBBON);
  EXPECT_EQ(paletteOpen, IDR_VECPALETTE);
  EXPECT_TRUE(editOpen);
  EXPECT_TRUE(exclusive);
  EXPECT_TRUE(shown);
  std::vector<std::pair<const char*, short>> expected = {
      {"digitize", TOOL_DIGITIZE},
      {"ctrl down", 6100},
      {"ctrl up", TOOL_DIGITIZE},
      {"shift in node insertion", TOOL_ACTIVELAYER},
      {"shift up", TOOL_NODEINSERT},
      {"shift in active layer", TOOL_ACTIVELAYER},
  };
  // The sizes must match before the loop indexes both lists. Only the ids are compared; the names
  // serve to label a failure.
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k].second, expected[k].second) << steps[k].first;
  EXPECT_EQ(afterVertical.x, 100);
  EXPECT_EQ(afterVertical.y, 100);
  EXPECT_EQ(afterDiagonal.x, 130);
  EXPECT_EQ(afterDiagonal.y, 170);
  EXPECT_EQ(ribbonAfter, 6050);
  EXPECT_FALSE(editAfter);
  EXPECT_FALSE(exclusiveAfter);
}

}  // namespace
