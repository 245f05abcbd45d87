// The zoom target on a map stand-in: when it shows, how it animates on the virtual clock, and that
// taking it off (at its delay, or around repaints) leaves the background exactly as it was.
#include "tool_fixture.h"
#include "zoomtgt.h"

namespace {

using ZoomTargetTest = MapHostTest;

const POINT kAt = {200, 150};

int Differences(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

// None shows nothing; a temporary target needs two timers and goes at its delay; a permanent one
// needs none and is then a cross at once.
TEST_F(ZoomTargetTest, ShowFollowsTheDelayAndTheFreeTimers) {
  struct Case {
    const char* name;
    short delay;
    int timerLimit;  // 0: the default pool
    bool shown, drawnAtOnce, goneAfterDelay;
  } cases[] = {
      {"none", 0, 0, false, false, false},
      {"temporary", 3, 0, true, false, true},
      {"temporary, one timer", 3, 1, false, false, false},
      {"permanent, one timer", 15, 1, true, false, false},
      {"permanent, no timer", 15, -1, true, true, false},
  };
  const std::vector<COLORREF> background = Around(kAt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::set_timer_limit(c.timerLimit == 0 ? 32 : c.timerLimit < 0 ? 0 : c.timerLimit);
    map.delay = c.delay;
    {
      TZoomTarget target;
      target.Show(kAt);
      EXPECT_EQ(target.IsShown(), c.shown);
      EXPECT_EQ(Differences(Around(kAt), background) > 0, c.drawnAtOnce);
      Pump(3100);
      EXPECT_EQ(target.IsShown(), c.shown && !c.goneAfterDelay);
      if (c.shown && !c.goneAfterDelay) {
        EXPECT_GT(Differences(Around(kAt), background), 0);
        target.Erase(0);
      }
      EXPECT_EQ(Around(kAt), background);
    }
    win::set_timer_limit(32);
  }
}

// A static target grows its rings for 0.7 s, then keeps the last ring with the cross; the centre
// mark close by is drawn again; erasing gives the background back.
TEST_F(ZoomTargetTest, StaticTargetEndsAsRingAndCross) {
  map.delay = 15;
  map.valid = map.centreMark = TRUE;
  map.centre = {kAt.x + 2, kAt.y - 3};
  const std::vector<COLORREF> background = Around(kAt);
  TZoomTarget target;
  target.Show(kAt);
  Pump(350);
  EXPECT_EQ(target.Radius(), 6);
  EXPECT_EQ(map.centreMarks, 0);
  Pump(500);
  EXPECT_EQ(target.Radius(), 14);
  EXPECT_EQ(map.centreMarks, 1);
  // The cross: the bar along x, its centre pixel inverted twice.
  EXPECT_NE(GetPixel(map.dc, kAt.x - 5, kAt.y), kTestKey);
  EXPECT_EQ(GetPixel(map.dc, kAt.x, kAt.y), kTestKey);
  std::vector<COLORREF> shown = Around(kAt);
  Pump(5000);
  EXPECT_EQ(Around(kAt), shown);  // it stopped animating
  target.Erase(0);
  EXPECT_EQ(map.centreMarks, 2);
  EXPECT_EQ(Around(kAt), background);
}

// Repaints of the map window around the target: the painted part is prepared, the target taken
// off with its state and put back. Whatever the repaint cuts, nothing of the target is left once
// it is erased, and a temporary target still goes at its delay.
TEST_F(ZoomTargetTest, RepaintsLeaveNoFragments) {
  struct Case {
    const char* name;
    BOOL dynamic;
    short delay;
    uint32_t before;  // ms of animation before the first repaint
    RECT cut;         // the repainted part, relative to the target
  } cases[] = {
      {"dynamic, through the ring", TRUE, 15, 350, {0, -30, 30, 30}},
      {"dynamic, through the cross", TRUE, 15, 450, {-2, -2, 40, 40}},
      {"dynamic, all of it", TRUE, 15, 250, {-40, -40, 40, 40}},
      {"static, after the animation", FALSE, 15, 900, {3, -20, 20, 20}},
      {"temporary, after the animation", FALSE, 2, 900, {-40, -40, 40, 40}},
  };
  TZoomTarget target;
  paintHook = [&](PAINTSTRUCT* ps) {
    TZoomTarget::TSaved saved;
    target.PreparePaint(ps);
    target.Erase(&saved);
    EXPECT_FALSE(target.IsShown());
    EXPECT_EQ(target.Restore(&saved), 1);
  };
  const std::vector<COLORREF> background = Around(kAt, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map.dynamic = c.dynamic;
    map.delay = c.delay;
    target.Show(kAt);
    Pump(c.before);
    for (int i = 0; i < 3; ++i) {
      RECT r = c.cut;
      OffsetRect(&r, kAt.x, kAt.y);
      InvalidateRect(map.hwnd, &r, TRUE);
      UpdateWindow(map.hwnd);
      EXPECT_TRUE(target.IsShown());
      Pump(130);
    }
    if (c.delay != 15) {
      Pump(2000);
      EXPECT_FALSE(target.IsShown());
    }
    target.Erase(0);
    EXPECT_EQ(Differences(Around(kAt, 30), background), 0);
  }
  paintHook = nullptr;
}

}  // namespace
