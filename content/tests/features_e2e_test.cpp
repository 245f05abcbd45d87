// The whole program on the sample machine: the navigation palette carries the information set,
// its indicators are crossed without a current feature, and a click on one opens nothing.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include "featuresres.h"
#include "geocontext.h"
#include "infoset.h"
#include "toolbox.h"
#include "vokres.h"
#include "winplat/testing.h"

namespace {

// The whole program runs under a script of two steps that fire while its message loop is idle. The
// first waits for the map and the palette, reads the centre pixel of one indicator and clicks it;
// the second looks for the window the click could have opened, then asks the program to quit. The
// steps only record into locals, and the expectations are checked once RunProgram has returned.
class FeaturesRun : public sample::SampleMachineTest {};

TEST_F(FeaturesRun, ThePaletteShowsTheIndicatorsOfNoFeature) {
  // opened starts as true, so a second step that never runs fails the test.
  bool ready = false, setMade = false, opened = true;
  COLORREF centre = 0;
  HWND map = 0;
  win::Script script;
  script
      .when(
          [&](const win::IdleInfo& i) {
            if (i.kind != win::LoopKind::Main) return false;
            map = win::find_window(win::FindSpec{"VOK:CARTO", {}, false, {}, nullptr, true});
            // After 300 idle rounds the wait ends anyway: a missing window then fails on ready
            // instead of hanging the run.
            return (map && GetPalette() && IsWindowVisible(GetPalette()->GetHandle())) ||
                   i.idle_count > 300;
          },
          [&] {
            ready = map && GetPalette();
            if (!ready) return;
            setMade = GetInfoSet() != nullptr;
            HWND indicator = GetDlgItem(GetPalette()->GetHandle(), IND_NOTES);
            // Pending painting is done now, before the pixel is read.
            UpdateWindow(GetPalette()->GetHandle());
            RECT r;
            GetClientRect(indicator, &r);
            HDC dc = GetDC(indicator);
            centre = GetPixel(dc, r.right / 2, r.bottom / 2);
            ReleaseDC(indicator, dc);
            win::click_window(indicator);
          })
      .when([&](const win::IdleInfo& i) { return i.kind == win::LoopKind::Main && i.idle_count > 5; },
            [&] {
              opened = win::find_dialog_by_template(IDD_NOTESINFO) != nullptr;
              // Posted, not sent, so this step returns before the quit is handled.
              if (map) PostMessage(GetParent(map), WM_COMMAND, CM_QUIT, 0);
            });
  RunProgram();
  ASSERT_TRUE(ready) << (sample::texts().empty() ? "" : sample::texts()[0]);
  EXPECT_TRUE(setMade);
  EXPECT_TRUE(centre == RGB(255, 0, 0) || centre == RGB(128, 0, 0)) << std::hex << centre;
  EXPECT_FALSE(opened) << "no feature: nothing to show";
  EXPECT_EQ(GetInfoSet(), nullptr) << "gone with the palette";
}

}  // namespace
