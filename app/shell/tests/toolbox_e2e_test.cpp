// The whole program on a copy of the sample machine: once navigation runs, the navigation ribbon
// and palette are shown, the Change Scale tool's box takes the map from 1:50 000 to 1:20 000, and
// the ribbon's Locate button opens the Locate dialog.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "dbui.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "shellmod.h"
#include "tool.h"
#include "toolbox.h"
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



class ToolBoxRun : public sample::SampleMachineTest {};

TEST_F(ToolBoxRun, ScaleBoxAndLocateButton) {
  // The steps only record what they saw; the checks come after RunProgram. An idle limit lets a
  // step fire without its condition, so a missed one shows up as a failed check.
  bool started = false, boxShown = false, toolBoxes = false, again = false, located = false;
  long frame = 0;
  HWND map = 0;
  auto box = [] { return win::find_dialog_by_template(148); };
  win::Script script;
  script
      .when(
          [&](const win::IdleInfo& i) {
            if (i.kind != win::LoopKind::Main) return false;
            map = win::find_window(win::FindSpec{"VOK:CARTO", {}, false, {}, nullptr, true});
            // Without a map window the step does not fire even past the idle limit: the click and
            // the closing step both need its handle.
            return map && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 200);
          },
          [&] {
            started = GetGeoContext()->FrameNumber() == 6;
            toolBoxes = GetRibbon() && GetPalette() && IsWindowVisible(GetRibbon()->GetHandle()) &&
                        IsWindowVisible(GetPalette()->GetHandle()) &&
                        RibbonTemplate() == 6050 && PaletteTemplate() == 6100;
            // No click is made on another frame; the next step then goes on through its idle limit
            // with boxShown still false.
            if (!started) return;
            POINT s = win::client_to_screen(map, POINT{348, 235});
            win::click_at(s.x, s.y);
          })
      .when([&](const win::IdleInfo& i) { return box() != nullptr || i.idle_count > 50; },
            [&] {
              boxShown = box() != nullptr;
              if (boxShown) win::click_window(GetDlgItem(box(), 311));
            })
      .when(
          [&](const win::IdleInfo& i) {
            // Both conditions count: the frame must have become 20 and the box must be open again,
            // otherwise the step waits for its idle limit.
            return (GetGeoContext()->FrameNumber() == 20 && box()) || i.idle_count > 100;
          },
          [&] {
            frame = GetGeoContext()->FrameNumber();
            again = box() != nullptr;  // shown again at the point's new pixel
            // The ribbon's Locate button opens the Locate dialog.
            win::click_window(GetDlgItem(GetRibbon()->GetHandle(), 6401));
          })
      .when(
          [&](const win::IdleInfo& i) {
            return win::find_dialog_by_template(124) != nullptr || i.idle_count > 50;
          },
          [&] {
            HWND locate = win::find_dialog_by_template(124);
            located = locate != nullptr;
            // Posted, not sent, so this step returns before the dialog handles the cancel.
            if (locate) PostMessage(locate, WM_COMMAND, IDCANCEL, 0);
          })
      .when([&](const win::IdleInfo& i) { return i.kind == win::LoopKind::Main; },
            [&] { PostMessage(GetParent(map), WM_COMMAND, CM_QUIT, 0); });
  // The script and the locals its steps capture by reference have to live until this returns.
  RunProgram();
  // Stops the test here when navigation never started, showing the program's first message text if
  // there is one.
  ASSERT_TRUE(started) << (texts().empty() ? "" : texts()[0]);
  EXPECT_TRUE(toolBoxes);
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(frame, 20);
  EXPECT_TRUE(again);
  EXPECT_TRUE(located);
  // The streamed operand is evaluated only when the check fails, and then texts() has a first
  // element.
  EXPECT_TRUE(texts().empty()) << texts()[0];
}

}  // namespace
