// The current tool and what it asks of the map window: the cursor update when a tool becomes
// current, the default cursor choice, the cursor clip of drags, commands.
#include "tool_fixture.h"
#include "tool.h"

namespace {

class TPlainTool : public TTool {
 public:
  TPlainTool(short kind, HCURSOR cursor) : TTool(6104, kind), cursor(cursor) {}
  void LButtonDown(WORD, POINT*) override {}
  void LButtonUp(WORD, POINT*) override {}
  void RButtonDown(WORD, POINT*) override {}
  void Activate() override {}
  short Command(WORD id) override {
    commands.push_back(id);
    return 7;
  }
  HCURSOR GetCursor() override { return cursor; }
  HCURSOR cursor;
  std::vector<WORD> commands;
};

using ToolTest = MapHostTest;

// The first WM_MOUSEMOVE waiting for the map window with wParam 0 (what SetCurrentTool posts).
bool PostedMove(HWND map, LPARAM* where) {
  MSG m;
  while (PeekMessage(&m, map, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
    if (m.wParam == 0 && m.hwnd == map) {
      *where = m.lParam;
      return true;
    }
  return false;
}

// Over the map window the new tool gets a move at once; elsewhere nothing is posted; without a
// tool the map window takes the default cursor.
TEST_F(ToolTest, MakingAToolCurrentUpdatesTheCursorOverTheMap) {
  HWND other = CreateWindow("FakeMap", "", WS_POPUP | WS_VISIBLE, 500, 400, 100, 100, 0, 0,
                            vok_make_handle<HINSTANCE>(0x1234), 0);
  TPlainTool a(0, 0), b(0, 0);
  SetCursorPos(150, 100);
  win::run_pending();
  EXPECT_EQ(SetCurrentTool(&a), nullptr);
  LPARAM where = 0;
  ASSERT_TRUE(PostedMove(map.hwnd, &where));
  EXPECT_EQ(where, MAKELPARAM(100, 60));
  SetCursorPos(550, 450);
  win::run_pending();
  EXPECT_EQ(SetCurrentTool(&b), &a);
  EXPECT_FALSE(PostedMove(map.hwnd, &where));
  EXPECT_EQ(GetCurrentTool(), &b);
  EXPECT_TRUE(map.selected.empty());
  EXPECT_EQ(SetCurrentTool(0), &b);
  EXPECT_EQ(map.selected.size(), 1u);
  DestroyWindow(other);
}

// The default move: with navigation the tool's cursor inside and the default one outside, decided
// by the map window; without it the tool's cursor.
TEST_F(ToolTest, DefaultMouseMoveAsksTheMapForTheCursor) {
  HCURSOR own = LoadCursor(0, IDC_CROSS);
  TPlainTool tool(0, own);
  POINT p = {12, 34};
  tool.MouseMove(0, &p);
  ASSERT_EQ(map.selected.size(), 1u);
  EXPECT_EQ(map.selected[0], own);
  EXPECT_TRUE(map.setAt.empty());
  map.navigate = TRUE;
  tool.MouseMove(0, &p);
  ASSERT_EQ(map.setAt.size(), 1u);
  EXPECT_EQ(map.setAt[0].in, own);
  EXPECT_EQ(map.setAt[0].out, GetDefaultMapCursor());
  EXPECT_EQ(map.setAt[0].p.x, 12);
  EXPECT_EQ(map.selected.size(), 1u);
}

// Drags are clipped to the frame rectangle (or the client area) within the main window's client.
TEST_F(ToolTest, ConfineCursorClipsToTheFrameWithinTheMainWindow) {
  class TMain : public TMainWnd {
   public:
    short Register() override { return 1; }
    short Create() override { return 0; }
  } main;
  main.SetHandle(CreateWindow("FakeMap", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0,
                              vok_make_handle<HINSTANCE>(0x1234), 0));
  MainWindow = &main;
  struct Case {
    BOOL navigate;
    RECT expected;
  } cases[] = {{TRUE, {60, 50, 250, 200}}, {FALSE, {50, 40, 300, 200}}};
  map.frame = {10, 10, 200, 250};
  for (const Case& c : cases) {
    map.navigate = c.navigate;
    TTool::ConfineCursor();
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_TRUE(EqualRect(&clip, &c.expected))
        << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
  }
  ClipCursor(0);
  MainWindow = 0;
  DestroyWindow(main.GetHandle());
  main.SetHandle(0);
}

TEST_F(ToolTest, CommandsGoToTheCurrentToolOnly) {
  EXPECT_EQ(SendToolCommand(1000 | 0x8000), 0);
  TPlainTool tool(0, 0);
  SetCurrentTool(&tool);
  EXPECT_EQ(SendToolCommand(TC_TEMPORARY), 7);
  EXPECT_EQ(tool.commands, std::vector<WORD>{TC_TEMPORARY});
  SetCurrentTool(0);
}

}  // namespace
