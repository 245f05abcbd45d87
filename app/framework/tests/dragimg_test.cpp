// The drag image over the map stand-in: the image follows the moves with the screen put back
// under it, the drag's start and end touch the cursor, the keyboard and the map's callback, and
// its own loop ends on keys of other windows and system keys.
#include "dragimg.h"
#include "tool_fixture.h"
#include "zoomtgt.h"

#include <algorithm>

namespace {

using DragImageTest = MapHostTest;

std::vector<short> codes;
void Record(HDC, short code) { codes.push_back(code); }

class DragTest : public MapHostTest {
 protected:
  void SetUp() override {
    MapHostTest::SetUp();
    codes.clear();
    // A 16 x 16 red layer.
    HDC mem = CreateCompatibleDC(map.dc);
    layer.bitmap = CreateCompatibleBitmap(map.dc, 16, 16);
    layer.rop = SRCCOPY;
    HBITMAP old = (HBITMAP)SelectObject(mem, layer.bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r = {0, 0, 16, 16};
    FillRect(mem, &r, red);
    DeleteObject(red);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  void TearDown() override {
    DeleteObject(layer.bitmap);
    MapHostTest::TearDown();
  }
  TDragLayer layer{};
};

// Moves leave nothing behind, overlapping or not; the end gives the screen back as it was.
TEST_F(DragTest, ImageFollowsTheMovesAndLeavesTheScreenClean) {
  // Something on the map to be saved under and put back.
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT spot = {100, 100, 140, 140};
  FillRect(map.dc, &spot, green);
  DeleteObject(green);
  const POINT centre = {120, 120};
  const std::vector<COLORREF> before = Around(centre, 40);
  map.delay = 15;
  TZoomTarget target;
  target.Show(POINT{300, 200});
  ASSERT_TRUE(target.IsShown());
  int cursor = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);

  TDragImage drag(map.hwnd, map.hwnd, Record, 0, 8, 8, 16, 16, 1, &layer, &target,
                  DI_LOCKKEYBOARD);
  const POINT moves[] = {{110, 110}, {115, 112}, {130, 135}, {90, 150}};
  for (const POINT& p : moves) {
    drag.MoveTo(p);
    EXPECT_EQ(GetPixel(map.dc, p.x, p.y), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(map.dc, p.x - 8, p.y - 8), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(map.dc, p.x - 9, p.y - 9), RGB(255, 0, 0));
  }
  EXPECT_FALSE(target.IsShown());
  EXPECT_TRUE(drag.IsActive());
  EXPECT_EQ(GetActiveDrag(), &drag);
  EXPECT_EQ(map.locks, std::vector<short>{1});
  ASSERT_EQ(map.callbacks.size(), 1u);
  EXPECT_EQ(ShowCursor(TRUE), cursor);  // hidden by the drag
  ShowCursor(FALSE);
  drag.End(5);
  EXPECT_EQ(Around(centre, 40), before);
  EXPECT_FALSE(drag.IsActive());
  EXPECT_EQ(GetActiveDrag(), nullptr);
  EXPECT_EQ(codes, (std::vector<short>{DRAG_COMPOSE, DRAG_COMPOSE, DRAG_COMPOSE, DRAG_COMPOSE, 5}));
  EXPECT_EQ(map.locks, (std::vector<short>{1, 0}));
  EXPECT_TRUE(map.callbacks.empty());
  EXPECT_EQ(ShowCursor(TRUE), cursor + 1);  // shown again
  ShowCursor(FALSE);
  drag.End(6);  // not dragging: the callback is not told again
  EXPECT_EQ(codes.back(), 5);
}

// The tick calls the callback on the window; the map's callback ends the drag with code 8.
TEST_F(DragTest, TicksAndTheMapEvent) {
  TDragImage drag(map.hwnd, map.hwnd, Record, 50, 0, 0, 16, 16, 1, &layer, 0, DI_LOCKKEYBOARD);
  drag.MoveTo(POINT{40, 40});
  Pump(160);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), DRAG_TICK), 3);
  ASSERT_EQ(map.callbacks.size(), 1u);
  map.callbacks[0].first(0, map.callbacks[0].second);
  EXPECT_FALSE(drag.IsActive());
  EXPECT_EQ(codes.back(), DRAG_MAPEVENT);
  size_t n = codes.size();
  Pump(200);
  EXPECT_EQ(codes.size(), n);  // the timer is gone
}

// Without the keyboard lock the first move runs the drag's loop: keys of the source window pass,
// a key of another window or a system key ends the drag with code 12.
TEST_F(DragTest, OwnLoopEndsOnForeignAndSystemKeys) {
  HWND other = CreateWindow("FakeMap", "", WS_POPUP | WS_VISIBLE, 500, 400, 50, 50, 0, 0,
                            vok_make_handle<HINSTANCE>(0x1234), 0);
  struct Case {
    const char* name;
    HWND to;
    UINT message;
  } cases[] = {{"another window", other, WM_KEYDOWN}, {"Alt", map.hwnd, WM_SYSKEYDOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::run_pending();  // the character the last case's key left
    codes.clear();
    TDragImage drag(map.hwnd, map.hwnd, Record, 0, 0, 0, 16, 16, 1, &layer, 0, 0);
    bool passed = false;
    win::Script script;
    script.then([&] { PostMessage(map.hwnd, WM_KEYDOWN, 'A', 0); })
        .then([&] {
          passed = drag.IsActive();
          PostMessage(c.to, c.message, 'A', 0);
        });
    drag.MoveTo(POINT{60, 60});  // returns when the drag ends
    EXPECT_TRUE(passed);
    EXPECT_FALSE(drag.IsActive());
    EXPECT_EQ(codes.back(), DRAG_KEY);
    EXPECT_TRUE(map.locks.empty());
  }
  DestroyWindow(other);
}

// The grab is the screen itself, whatever window lies there.
TEST_F(DragImageTest, GrabScreenCopiesTheScreen) {
  HBITMAP grab = 0;
  RECT area = {60, 50, 10, 10};  // x, y, width, height: inside the stand-in (client from 50, 40)
  ASSERT_TRUE(GrabScreen(&area, &grab));
  HDC mem = CreateCompatibleDC(map.dc);
  HBITMAP old = (HBITMAP)SelectObject(mem, grab);
  EXPECT_EQ(GetPixel(mem, 3, 3), GetPixel(map.dc, 13, 13));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(grab);
}

}  // namespace
