// The whole program on a copy of the sample machine: Setup > Calibrate opens the calibration tool
// box over the navigation, the calibration window moves its points by scroll bar, keys and mouse,
// refuses corners more than 4 pixels apart and accepts them within, and OK writes the points back
// where the navigation reads them. On a base without calibration the first run asks for one; the
// navigation's calibration request opens the box again, and once calibrated the index is loaded
// again at the position the request carried.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "appwnd.h"
#include "calibstore.h"
#include "calibtool.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "dbtask.h"
#include "geocontext.h"
#include "navengine.h"
#include "bench/bench.h"
#include "bench/player.h"
#include "toolbox.h"
#include "vista/vista.h"
#include "../../resources/calibrationres.h"
#include "../../resources/vokres.h"
#include "winplat/testing.h"

namespace {

using sample::texts;

TCalibrationBox* Box() {
  return RibbonTemplate() == IDR_CALIBRATIONBOX ? dynamic_cast<TCalibrationBox*>(GetRibbon()) : nullptr;
}

std::string ComboText(HWND combo, int i) {
  char text[64] = "";
  if (SendMessage(combo, CB_GETLBTEXT, i, (LPARAM)text) < 0) return "<none>";
  return text;
}

void Press(HWND box, short id) {
  PostMessage(box, WM_COMMAND, id, MAKELONG(WORD((UINT_PTR)GetDlgItem(box, id)), BN_CLICKED));
}

// The calibration window is on the screen.
bool Shown() {
  HWND dlg = win::find_dialog_by_template(IDD_CALIBRATION);
  return dlg && IsWindowVisible(dlg);
}

// The calibration window's control id has the focus.
bool FocusOn(short id) {
  HWND dlg = win::find_dialog_by_template(IDD_CALIBRATION);
  return dlg && GetFocus() == GetDlgItem(dlg, id);
}

class CalibrationRun : public sample::SampleMachineTest {};

TEST_F(CalibrationRun, RecalibrateFromTheMenu) {
  bool started = false, opened = false, okEnabled = false, windowShown = false, again = false;
  std::string disc, format;
  int discs = 0, formats = 0;
  long shown = 0;
  RECT pane0 = {}, pane4 = {};
  short stored[5][2] = {};
  short kept[5][2] = {};
  HWND main = 0;
  TCalibration record = {};
  TCalibEntry entry = {2.0f, 0, 0, 0, 0};
  RECT frame = {};
  bool navBoxes = false, centreFocused = false, released = false;
  win::Script script;
  script
      .when(
          [&](const win::IdleInfo& i) {
            return i.kind == win::LoopKind::Main && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 200);
          },
          [&] {
            started = GetGeoContext()->FrameNumber() == 6;
            main = GetMainWnd() ? GetMainWnd()->GetHandle() : 0;
            if (started) PostMessage(main, WM_COMMAND, CM_CALIBRATE, 0);
          })
      .when([&](const win::IdleInfo& i) { return (Box() && i.kind == win::LoopKind::Main) || i.idle_count > 100; },
            [&] {
              TCalibrationBox* box = Box();
              opened = box != nullptr;
              if (!box) return;
              HWND h = box->GetHandle();
              discs = int(SendDlgItemMessage(h, IDC_CALDISCS, CB_GETCOUNT, 0, 0));
              disc = ComboText(GetDlgItem(h, IDC_CALDISCS), 0);
              formats = int(SendDlgItemMessage(h, IDC_CALFORMATS, CB_GETCOUNT, 0, 0));
              format = ComboText(GetDlgItem(h, IDC_CALFORMATS), 0);
              okEnabled = IsWindowEnabled(GetDlgItem(h, IDOK));
              TCalibItem item;
              if (box->GetItem(0, item)) std::memcpy(stored, item.image.points, sizeof stored);
              // The player went to the format's calibration frame.
              if (bench::Bench* b = bench::current_bench())
                if (bench::Player* p = b->player("COM1")) shown = long(p->frame());
              Press(h, IDC_CALIBRATE);
            })
      .when([&](const win::IdleInfo& i) { return Shown() || i.idle_count > 100; },
            [&] {
              HWND dlg = win::find_dialog_by_template(IDD_CALIBRATION);
              windowShown = Shown();
              if (!dlg) return;
              HWND p0 = GetDlgItem(dlg, IDC_CALPANE), p4 = GetDlgItem(dlg, IDC_CALPANE + 4);
              GetWindowRect(p0, &pane0);
              GetWindowRect(p4, &pane4);
              MapWindowPoints(0, dlg, reinterpret_cast<POINT*>(&pane0), 2);
              MapWindowPoints(0, dlg, reinterpret_cast<POINT*>(&pane4), 2);
              // Point 1 five pixels right: its x differs from point 3's by 5, refused.
              SetFocus(p0);
              SendMessage(p0, WM_HSCROLL, SB_PAGEDOWN, 0);
              SendMessage(dlg, WM_COMMAND, IDOK, 0);
              again = win::find_dialog_by_template(IDD_CALIBRATION) != nullptr;
              // Four pixels back: 1 apart.
              for (int k = 0; k < 4; ++k) SendMessage(p0, WM_KEYDOWN, VK_LEFT, 0);
              // A click on the centre pane gives it the focus.
              POINT c = win::client_to_screen(p4, POINT{104, 68});
              win::click_at(c.x, c.y);
            })
      .when([&](const win::IdleInfo& i) { return FocusOn(IDC_CALPANE + 4) || i.idle_count > 100; },
            [&] {
              HWND dlg = win::find_dialog_by_template(IDD_CALIBRATION);
              HWND p4 = GetDlgItem(dlg, IDC_CALPANE + 4);
              centreFocused = GetFocus() == p4;
              // A press away from the cross does not drag; one within 6 pixels does.
              POINT c = win::client_to_screen(p4, POINT{104, 68});
              win::click_at(c.x + 40, c.y + 30);
              win::drag_along({POINT{c.x + 5, c.y + 2}, POINT{c.x + 4, c.y - 1}, POINT{c.x + 3, c.y - 2}});
            })
      .when([&](const win::IdleInfo& i) { return (Shown() && i.idle_count >= 2) || i.idle_count > 100; },
            [&] {
              HWND dlg = win::find_dialog_by_template(IDD_CALIBRATION);
              if (!dlg) return;
              RECT clip;
              GetClipCursor(&clip);
              released = GetCapture() == 0 && clip.right - clip.left >= 800;
              PostMessage(dlg, WM_COMMAND, IDOK, 0);
            })
      .when([&](const win::IdleInfo& i) {
              return (i.kind == win::LoopKind::Main && !win::find_dialog_by_template(IDD_CALIBRATION)) ||
                     i.idle_count > 100;
            },
            [&] {
              TCalibItem item;
              if (Box() && Box()->GetItem(0, item)) std::memcpy(kept, item.image.points, sizeof kept);
              if (Box()) Press(Box()->GetHandle(), IDOK);
            })
      .when([&](const win::IdleInfo& i) {
              return (i.kind == win::LoopKind::Main && RibbonTemplate() == 6050 &&
                      GetGeoContext()->FrameNumber() == 6) ||
                     i.idle_count > 200;
            },
            [&] {
              // What the navigation reads now: the calibration as stored.
              navBoxes = RibbonTemplate() == 6050 && PaletteTemplate() == 6100;
              if (CartoWnd) CartoWnd->GetFrameRect(&frame);
              if (InternalDb.LoadCalibrations(&record)) InternalDb.FindCalibration(entry);
              PostMessage(main, WM_COMMAND, CM_QUIT, 0);
            });
  RunProgram();
  ASSERT_TRUE(started) << (texts().empty() ? "" : texts()[0]);
  ASSERT_TRUE(opened);
  EXPECT_EQ(discs, 1);
  EXPECT_EQ(disc, "Vok00SMP");
  EXPECT_EQ(formats, 1);
  EXPECT_EQ(format, "5,08 cm");
  EXPECT_EQ(shown, 1000);
  EXPECT_TRUE(okEnabled);  // the stored calibration covers the disc's one format
  EXPECT_EQ(stored[0][0], 40);
  EXPECT_EQ(stored[4][1], 235);
  ASSERT_TRUE(windowShown);
  // 696 / 3.3 and 470 / 3.3 down to multiples of 8, 8 pixels in; the centre pane in the middle.
  EXPECT_EQ(pane0.left, 8);
  EXPECT_EQ(pane0.top, 8);
  EXPECT_EQ(pane0.right - pane0.left, 208);
  EXPECT_EQ(pane0.bottom - pane0.top, 136);
  EXPECT_EQ(pane4.left, 244);
  EXPECT_EQ(pane4.top, 167);
  EXPECT_TRUE(again);
  ASSERT_FALSE(texts().empty());
  EXPECT_EQ(texts()[0].rfind("Coordinate difference on the X axis between the two purple points", 0), 0u)
      << texts()[0];
  EXPECT_EQ(kept[0][0], 41);
  EXPECT_EQ(kept[0][1], 20);
  EXPECT_EQ(kept[2][0], 40);
  EXPECT_TRUE(centreFocused);
  EXPECT_TRUE(released);
  EXPECT_EQ(kept[4][0], 351);  // dropped at (107, 66) of the pane at (244, 167)
  EXPECT_EQ(kept[4][1], 233);
  // Back in navigation on the start frame, the frame rectangle and the entry from the new points.
  EXPECT_TRUE(navBoxes);
  EXPECT_EQ(frame.left, 40);
  EXPECT_EQ(frame.right, 656);
  EXPECT_EQ(record.rect[0], 40);  // the least of points 1 and 3
  EXPECT_EQ(entry.width, 615);    // (656 + 656 - 41 - 40) / 2
  EXPECT_EQ(entry.height, 430);
  EXPECT_EQ(entry.centreX, 351);
  EXPECT_EQ(entry.centreY, 233);
  EXPECT_EQ(texts().size(), 1u);
}

// Yes to every question, OK to the rest; all recorded.
int AnswerYes(HWND, LPCSTR text, LPCSTR, UINT style) {
  texts().push_back(text ? text : "");
  return (style & 0xF) == MB_YESNO ? IDYES : IDOK;
}

// Changes the copied internal base before the run: stale adds a second CALIB_FORMAT to the sample's
// calibration (the disc has one format), otherwise every calibration goes (the released base).
void EditCalibrations(bool stale) {
  BaseTask.SetNames(0, "CALTEST");
  ASSERT_EQ(BaseTask.Open(), 0);
  InternalDb.SetName("naviginf");
  InternalDb.SetDirectory("C:\\VOK\\NAVIG");
  ASSERT_EQ(InternalDb.Open("o"), 0);
  VS_TASK* t = InternalDb.Area();
  short db = InternalDb.DbNumber();
  DWORD a = 0;
  if (stale) {
    TCalibFormat extra = {4.0f, 616, 430, {{40, 20}, {656, 20}, {40, 450}, {656, 450}, {348, 235}}};
    ASSERT_EQ(VsRecFirst(CALIBRATION, t, db), VS_OK);
    ASSERT_EQ(VsOwnerFromCur(CALIBRATION_FORMATS, t, db), VS_OK);
    ASSERT_EQ(VsRecCreate(CALIB_FORMAT, &extra, sizeof extra, t, db), VS_OK);
    ASSERT_EQ(VsConnect(CALIBRATION_FORMATS, t, db), VS_OK);
  } else {
    while (VsRecFirst(CALIBRATION, t, db) == VS_OK && VsCurAddr(&a, t, db) == VS_OK)
      ASSERT_TRUE(DeleteCalibration(InternalDb, a));
  }
  InternalDb.Close();
  BaseTask.Close();
  BaseTask.SetNames("", "");
  InternalDb.SetDirectory("");
  InternalDb.ResetSearch();
}

// A calibration whose formats no longer match the disc's is found at start-up, deleted when the
// box opens, and the disc must be calibrated again; Cancel then leaves no tool box.
TEST_F(CalibrationRun, StaleCalibrationIsDeletedWhenTheBoxOpens) {
  EditCalibrations(true);
  bool started = false, opened = false, okEnabled = true, pointsCleared = false, closed = false;
  bool stillStored = true;
  long records = -1;
  HWND main = 0;
  win::Script script;
  script
      .when(
          [&](const win::IdleInfo& i) {
            return i.kind == win::LoopKind::Main && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 200);
          },
          [&] {
            started = GetGeoContext()->FrameNumber() == 6;
            main = GetMainWnd() ? GetMainWnd()->GetHandle() : 0;
            if (started) PostMessage(main, WM_COMMAND, CM_CALIBRATE, 0);
          })
      .when([&](const win::IdleInfo& i) { return (Box() && i.kind == win::LoopKind::Main) || i.idle_count > 100; },
            [&] {
              TCalibrationBox* box = Box();
              opened = box != nullptr;
              if (!box) return;
              okEnabled = IsWindowEnabled(GetDlgItem(box->GetHandle(), IDOK));
              TCalibItem item;
              pointsCleared = box->GetItem(0, item) && !IsPointSet(item.image.points[0]) && box->FormatsSet() == 0;
              records = 0;
              for (int st = VsRecFirst(CALIB_FORMAT, InternalDb.Area(), InternalDb.DbNumber()); st == VS_OK;
                   st = VsRecNext(CALIB_FORMAT, InternalDb.Area(), InternalDb.DbNumber()))
                ++records;
              Press(box->GetHandle(), IDCANCEL);
            })
      .when([&](const win::IdleInfo& i) { return (!Box() && i.kind == win::LoopKind::Main) || i.idle_count > 100; },
            [&] {
              closed = !GetRibbon() && !GetPalette();
              TCalibration record;
              stillStored = InternalDb.LoadCalibrations(&record);
              PostMessage(main, WM_COMMAND, CM_QUIT, 0);
            });
  RunProgram();
  ASSERT_TRUE(started) << (texts().empty() ? "" : texts()[0]);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(okEnabled);
  EXPECT_TRUE(pointsCleared);
  EXPECT_EQ(records, 0);  // both members went with their calibration
  EXPECT_TRUE(closed);
  EXPECT_FALSE(stillStored);
}

TEST_F(CalibrationRun, FirstRunCalibratesAndGoesWhereTheRequestAsked) {
  EditCalibrations(false);
  MessageBoxHook = AnswerYes;
  bool asked = false, opened = false, okBefore = true, okAfter = false, placedOnly = false;
  short got[5][2] = {};
  HWND main = 0;
  TCalibration record = {};
  TCalibEntry entry = {2.0f, 0, 0, 0, 0};
  bool navBoxes = false;
  long frame = 0;
  // The crosses of frame 1000 in the pane pixels of each pane: the sample's points less the
  // panes' places (8, 8), (480, 8), (8, 326), (480, 326), (244, 167).
  const POINT target[5] = {{32, 12}, {176, 12}, {32, 124}, {176, 124}, {104, 68}};
  bool cancelled = false;
  win::Script script;
  script
      .when([&](const win::IdleInfo& i) { return (Box() && i.kind == win::LoopKind::Main) || i.idle_count > 300; },
            [&] {
              main = GetMainWnd() ? GetMainWnd()->GetHandle() : 0;
              asked = !texts().empty() && texts()[0].find("geometric adjustment") != std::string::npos;
              if (Box()) Press(Box()->GetHandle(), IDCANCEL);
            })
      .when([&](const win::IdleInfo& i) { return (!Box() && i.kind == win::LoopKind::Main) || i.idle_count > 100; },
            [&] {
              // Cancelled without a calibration: no tool box, the index still open.
              cancelled = !GetRibbon() && !GetPalette() && NavigIndexDb.IsOpen();
              // The navigation's request at 1:20 000, the second scale format of the index.
              VS_TASK* t = NavigIndexDb.Area();
              short db = NavigIndexDb.DbNumber();
              if (VsMemberFirst(INDEX_SCALE_FORMATS, t, db) != VS_OK || VsMemberNext(INDEX_SCALE_FORMATS, t, db) != VS_OK)
                return;
              const double latLong[2] = {46.80, -71.20};
              PostCalibrationRequest(1, latLong, 0);
            })
      .when([&](const win::IdleInfo& i) { return (Box() && i.kind == win::LoopKind::Main) || i.idle_count > 100; },
            [&] {
              opened = Box() != nullptr;
              if (!opened) return;
              okBefore = IsWindowEnabled(GetDlgItem(Box()->GetHandle(), IDOK));
              Press(Box()->GetHandle(), IDC_CALIBRATE);
            })
      .when([&](const win::IdleInfo& i) { return win::find_dialog_by_template(IDD_CALIBRATION) || i.idle_count > 100; },
            [&] {
              HWND dlg = win::find_dialog_by_template(IDD_CALIBRATION);
              if (!dlg) return;
              for (int k = 0; k < 4; ++k) {
                HWND pane = GetDlgItem(dlg, IDC_CALPANE + k);
                SetFocus(pane);
                SendMessage(pane, WM_HSCROLL, SB_THUMBPOSITION, MAKELONG(target[k].x, 0));
                SendMessage(pane, WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(target[k].y, 0));
              }
              // Four points placed: OK stays disabled until the fifth is.
              placedOnly = !IsWindowEnabled(GetDlgItem(dlg, IDOK));
              HWND centre = GetDlgItem(dlg, IDC_CALPANE + 4);
              SetFocus(centre);
              SendMessage(centre, WM_HSCROLL, SB_THUMBPOSITION, MAKELONG(target[4].x, 0));
              SendMessage(centre, WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(target[4].y, 0));
              PostMessage(dlg, WM_COMMAND, IDOK, 0);
            })
      .when([&](const win::IdleInfo& i) {
              return (i.kind == win::LoopKind::Main && !win::find_dialog_by_template(IDD_CALIBRATION)) ||
                     i.idle_count > 100;
            },
            [&] {
              TCalibrationBox* box = Box();
              if (!box) return;
              TCalibItem item;
              if (box->GetItem(0, item)) std::memcpy(got, item.image.points, sizeof got);
              okAfter = IsWindowEnabled(GetDlgItem(box->GetHandle(), IDOK));
              Press(box->GetHandle(), IDOK);
            })
      .when([&](const win::IdleInfo& i) {
              return (i.kind == win::LoopKind::Main && RibbonTemplate() == 6050) || i.idle_count > 200;
            },
            [&] {
              navBoxes = RibbonTemplate() == 6050 && PaletteTemplate() == 6100;
              frame = GetGeoContext()->FrameNumber();
              if (InternalDb.LoadCalibrations(&record)) InternalDb.FindCalibration(entry);
              PostMessage(main, WM_COMMAND, CM_QUIT, 0);
            });
  RunProgram();
  ASSERT_TRUE(asked) << (texts().empty() ? "" : texts()[0]);
  EXPECT_TRUE(cancelled);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(okBefore);  // the one format has no points yet
  EXPECT_TRUE(placedOnly);
  // The bottom crosses lie below the bottom panes' scroll range (1 .. 136 - 17 - 4 + 1 = 116): the
  // thumb stops at 116, y 442. The centre stays within 4 pixels of the crossing at y 231.
  const short expected[5][2] = {{40, 20}, {656, 20}, {40, 442}, {656, 442}, {348, 235}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(got[k][0], expected[k][0]) << k;
    EXPECT_EQ(got[k][1], expected[k][1]) << k;
  }
  EXPECT_TRUE(okAfter);
  // The new calibration loaded the index again and went where the request asked: the start point
  // at 1:20 000 is frame 20.
  EXPECT_TRUE(navBoxes);
  EXPECT_EQ(frame, 20);
  EXPECT_EQ(record.rect[0], 40);
  EXPECT_EQ(record.rect[1], 20);
  EXPECT_EQ(record.rect[2], 656);
  EXPECT_EQ(record.rect[3], 442);
  EXPECT_EQ(entry.width, 616);
  EXPECT_EQ(entry.height, 422);
  EXPECT_EQ(texts().size(), 1u) << texts().back();
}

}  // namespace
