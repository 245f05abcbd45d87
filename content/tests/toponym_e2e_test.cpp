// The whole program on the sample machine: the user base opened, a family made in the family
// editor, the sample places imported, and the map moved to a place chosen by name.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include "appwnd.h"
#include "database.h"
#include "dbconst.h"
#include "geocontext.h"
#include "topimport.h"
#include "toponym.h"
#include "toponymsres.h"
#include "vokres.h"
#include "winplat/testing.h"

namespace {

class ToponymRun : public sample::SampleMachineTest {};

// The script is a chain of condition and action pairs that RunProgram works through while the
// program idles. The lambdas write their findings into the locals above, which are checked once
// the program has quit.
TEST_F(ToponymRun, APlaceChosenByNameMovesTheMap) {
  HWND main = 0;
  LONG startFrame = -1, frame = -1;
  bool imported = false, locateEnabled = false, located = false;
  // True only when the main loop is idle, so steps using it wait until no dialog runs a loop of
  // its own.
  auto mainIdle = [](const win::IdleInfo& i) { return i.kind == win::LoopKind::Main; };
  win::Script script;
  script
      .when(
          [&](const win::IdleInfo& i) {
            // The idle count is a way out: if frame 6 never comes, the step still runs after 300
            // idles and the startFrame check reports it.
            return mainIdle(i) && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 300);
          },
          [&] {
            main = GetMainWnd() ? GetMainWnd()->GetHandle() : 0;
            startFrame = GetGeoContext()->FrameNumber();
            // Posted, not sent, so the action returns before the command opens its dialog; the
            // next step can then find that dialog.
            PostMessage(main, WM_COMMAND, CM_FILEOPEN, 0);
          })
      .when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_OPENDB) != 0; },
            [] { PostMessage(win::find_dialog_by_template(IDD_OPENDB), WM_COMMAND, IDOK, 0); })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && UserDb.IsOpen(); },
            [&] { PostMessage(main, WM_COMMAND, CM_TOPONYMFAMILY, 0); })
      .when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_TOPOFAMILY) != 0; },
            [] {
              HWND d = win::find_dialog_by_template(IDD_TOPOFAMILY);
              SetDlgItemText(d, 552, "Lieux");
              // Sent, so it is fully handled with the text just set in control 552 before the
              // posted 332 arrives.
              SendMessage(d, WM_COMMAND, 331, 0);
              PostMessage(d, WM_COMMAND, 332, 0);
            })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && !win::find_dialog_by_template(IDD_TOPOFAMILY); },
            [&] {
              // The import is called directly, without dialog 114, using datum 1.
              TProgressDlg progress(0);
              imported = ImportToponymFile("C:\\VOK\\TOPONYME\\QUEBEC\\LIEUX.TOP", "LIEUX.TOP",
                                           "Lieux", 1, progress) == 0;
              HMENU bar = GetMenu(main);
              // Read after the import, which enables menus when it has inserted something.
              locateEnabled = !(GetMenuState(bar, CM_LOCATETOPONYM, MF_BYCOMMAND) & MF_GRAYED);
              PostMessage(main, WM_COMMAND, CM_LOCATETOPONYM, 0);
            })
      .when([](const win::IdleInfo&) {
              HWND d = win::find_dialog_by_template(IDD_TOPOLOCATE);
              return d && IsWindowVisible(d);
            },
            [&] {
              HWND d = win::find_dialog_by_template(IDD_TOPOLOCATE);
              // The first place of the list that the disc covers.
              int count = int(SendDlgItemMessage(d, 431, LB_GETCOUNT, 0, 0));
              // Tries each entry in turn and stops at the first that changes the frame number. An
              // empty list skips the loop and leaves located false.
              for (int i = 0; i < count && GetGeoContext()->FrameNumber() == startFrame; ++i) {
                SendDlgItemMessage(d, 431, LB_SETCURSEL, WPARAM(i), 0);
                SendMessage(d, WM_COMMAND, IDOK, 0);
              }
              located = GetGeoContext()->FrameNumber() != startFrame;
              // Without this the dialog would stay open and the last step, which waits for it to
              // go, would not run.
              if (!located) PostMessage(d, WM_COMMAND, IDCANCEL, 0);
            })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && !win::find_dialog_by_template(IDD_TOPOLOCATE); },
            [&] {
              frame = GetGeoContext()->FrameNumber();
              PostMessage(main, WM_COMMAND, CM_QUIT, 0);
            });
  RunProgram();
  // Asserted first because the values below mean something only if each step ran; the last
  // recorded text helps to explain a stall.
  ASSERT_TRUE(script.done()) << (sample::texts().empty() ? "" : sample::texts().back());
  EXPECT_EQ(startFrame, 6);
  EXPECT_TRUE(imported);
  EXPECT_TRUE(locateEnabled);
  EXPECT_TRUE(located);
  EXPECT_GT(frame, 0);
  EXPECT_NE(frame, startFrame);
}

}  // namespace
