// The whole program on a copy of the sample machine: once navigation shows frame 6 the status
// window has its standard panes, the cursor's coordinates follow the mouse over the map, and the
// Locate dialog moves the map to coordinates typed in it.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "azulon/azulon.h"
#include "dbui.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "numtext.h"
#include "shellmod.h"
#include "statwnd.h"
#include "../../resources/statusres.h"
#include "../../resources/vokres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/user.h"
#include "winplat/user_input.h"

namespace fs = std::filesystem;

namespace {

using sample::SampleMachine;
using sample::texts;



std::string Value(short pane) {
  char buf[64];
  return StatWnd && StatWnd->GetPaneValue(buf, pane) >= 0 ? buf : "<none>";
}

class StatusRun : public sample::SampleMachineTest {};

TEST_F(StatusRun, PanesCoordinatesAndLocate) {
  bool started = false;
  HWND map = 0;
  std::vector<short> ids;
  std::string theme, datum, scale, lat, lon;
  // Starts at -1 so the final check fails if the step that reads the frame number does not run.
  long located = -1;
  bool framed = false;
  win::Script script;
  script.when(
      [&](const win::IdleInfo& i) {
        if (i.kind != win::LoopKind::Main) return false;
        map = win::find_window(win::FindSpec{"VOK:CARTO", {}, false, {}, nullptr, true});
        // The idle limit lets the step run even if frame 6 does not appear; started then stays
        // false and the run is reported as not started.
        return map && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 200);
      },
      [&] {
        started = GetGeoContext()->FrameNumber() == 6;
        if (!started) return;
        char buf[64];
        // A negative result marks the first missing pane and ends the list; panes with literal
        // text add -1 as their id.
        for (short i = 0; i < 6 && StatWnd->GetPaneText(buf, i) >= 0; ++i)
          ids.push_back(StatWnd->GetPaneId(i));
        StatWnd->GetPaneText(buf, 0);
        theme = buf;
        StatWnd->GetPaneText(buf, 1);
        datum = buf;
        scale = Value(2);
        // The pixel is relative to the map window, while the injected move takes screen
        // coordinates.
        POINT s = win::client_to_screen(map, POINT{348, 235});
        win::inject_mouse_move(s.x, s.y);
      });
  script.when([&](const win::IdleInfo& i) { return i.kind == win::LoopKind::Main && i.idle_count > 1; },
              [&] {
                lat = Value(3);
                lon = Value(4);
                // The panes' frames are on the screen, not painted over by the main window.
                HDC dc = GetDC(StatWnd->GetHandle());
                framed = GetPixel(dc, 0, 5) == RGB(255, 255, 255);
                ReleaseDC(StatWnd->GetHandle(), dc);
                // Posting returns at once, so this step finishes before the command is handled;
                // sending would hold it here until the command returned.
                if (started) PostMessage(GetParent(map), WM_COMMAND, CM_LOCATECOORD, 0);
              });
  // Locate the ground point of the left margin, where frame 5 lies.
  script.when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_LOCATE) != 0; },
              [&] {
                HWND d = win::find_dialog_by_template(IDD_LOCATE);
                // Goes in as a pixel, x then y, and is overwritten with latitude and longitude in
                // degrees.
                double p[2] = {20, 235};
                ASSERT_EQ(PixelToGround(p, short(GetGeoContext()->GetDatum()),
                                        azulon::kSystemGeographic, 0, 0),
                          azulon::kConverted);
                short f[8];
                // Fills f[0] to f[3] from the latitude and f[4] to f[7] from the longitude, each
                // starting with whole degrees.
                DegreesToDms(p, f, 0, 0, 0);
                char t[16];
                wsprintf(t, "%dN", f[0]);
                SetDlgItemText(d, IDC_LATDEG, t);
                // West longitudes are negative, so -73 is typed as "73W".
                wsprintf(t, "%dW", -f[4]);
                SetDlgItemText(d, IDC_LONGDEG, t);
                // Relies on the dialog's edit ids running consecutively from IDC_LATDEG in the
                // order of f; indexes 0 and 4 were written above with their hemisphere letters.
                for (int k : {1, 2, 5, 6}) {
                  wsprintf(t, "%02d", f[k]);
                  SetDlgItemText(d, IDC_LATDEG + k, t);
                }
                for (int k : {3, 7}) {
                  wsprintf(t, "%04d", f[k]);
                  SetDlgItemText(d, IDC_LATDEG + k, t);
                }
                SendMessage(d, WM_COMMAND, IDOK, 0);
              });
  script.when(
      [](const win::IdleInfo& i) {
        return i.kind == win::LoopKind::Main && !win::find_dialog_by_template(IDD_LOCATE);
      },
      [&] {
        located = GetGeoContext()->FrameNumber();
        PostMessage(GetParent(map), WM_COMMAND, CM_QUIT, 0);
      });
  RunProgram();
  ASSERT_TRUE(started) << (texts().empty() ? "" : texts()[0]);

  // The sample's preferences: geographic display with the symbols, NAD83.
  EXPECT_EQ(ids, (std::vector<short>{-1, 293, SP_SCALE, SP_PHI, SP_LAMBDA}));
  EXPECT_FALSE(theme.empty());
  EXPECT_EQ(datum, "NAD83");
  EXPECT_EQ(scale, "50 000");
  // Must come before the suffix check: on a string shorter than two characters size() - 2 wraps
  // around and substr throws.
  ASSERT_GT(lat.size(), 4u);
  EXPECT_EQ(lat.substr(lat.size() - 2), " N") << lat;
  // The pane marks west with O, although the dialog was given W.
  EXPECT_EQ(lon.substr(lon.size() - 2), " O") << lon;
  EXPECT_TRUE(framed);
  EXPECT_EQ(located, 5);
  EXPECT_TRUE(texts().empty()) << texts()[0];
}

}  // namespace
