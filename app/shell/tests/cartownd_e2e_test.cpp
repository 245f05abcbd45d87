// The whole program on a copy of the sample machine: once the start-up has shown frame 6, clicks in
// the margins outside the frame rectangle move the map to the neighbouring frames and show the
// zoom target where the click landed.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "cartownd.h"
#include "dbui.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "prefs.h"
#include "shellmod.h"
#include "../../resources/vokres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace fs = std::filesystem;

namespace {

using sample::SampleMachine;
using sample::texts;



class MapClicks : public sample::SampleMachineTest {
 protected:
  MapClicks() { m_withBwcc = false; }
};

// The frame rectangle of the sample's calibration is (40, 20)-(656, 450) around frame 6 (row 1,
// column 1 of the 3 x 4 frames of scale code 3): the left margin leads to frame 5, then the top
// margin one row north to frame 9, and a click inside the frame moves nothing.
TEST_F(MapClicks, MarginClicksReachTheNeighbouringFrames) {
  struct Click {
    int x, y;
    long frame;
  };
  const Click clicks[] = {{300, 200, 6}, {20, 235, 5}, {348, 8, 9}, {680, 235, 10}};
  std::vector<long> frames;
  std::vector<bool> targets;
  size_t next = 0;
  bool started = false;
  HWND map = 0;
  win::Script script;
  script.when(
      [&](const win::IdleInfo& i) {
        if (i.kind != win::LoopKind::Main) return false;
        map = win::find_window(win::FindSpec{"VOK:CARTO", {}, false, {}, nullptr, true});
        return map && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 200);
      },
      [&] { started = GetGeoContext()->FrameNumber() == 6; });
  for (size_t k = 0; k < sizeof clicks / sizeof clicks[0]; ++k) {
    script.then([&] {
      if (!started) return;
      POINT s = win::client_to_screen(map, POINT{clicks[next].x, clicks[next].y});
      win::click_at(s.x, s.y);
    });
    // Looked at as soon as the frame changed, before the clock moves on to the target's delay.
    script.when(
        [&](const win::IdleInfo& i) {
          return i.kind == win::LoopKind::Main &&
                 (GetGeoContext()->FrameNumber() != (next ? clicks[next - 1].frame : 6) ||
                  i.idle_count > 2);
        },
        [&] {
                  frames.push_back(GetGeoContext()->FrameNumber());
                  targets.push_back(ZoomTargetShown() != 0);
                  ++next;
                });
  }
  script.then([&] { PostMessage(GetParent(map), WM_COMMAND, CM_QUIT, 0); });
  RunProgram();
  ASSERT_TRUE(started) << (texts().empty() ? "" : texts()[0]);
  ASSERT_EQ(frames.size(), 4u);
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(frames[k], clicks[k].frame) << k;
    EXPECT_EQ(targets[k], k > 0) << k;  // a click inside the frame does not navigate
  }
  EXPECT_TRUE(texts().empty()) << texts()[0];
}

}  // namespace
