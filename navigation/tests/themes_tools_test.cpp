// The theme and scale lists filtered by coverage and the Change Scale tool, on the sample index.
#include <cstring>

#include "appwnd.h"
#include "prefs.h"
#include "statwnd.h"
#include "toolbox.h"
#include "navindex_fixture.h"
#include "themes.h"
#include "winplat/testing.h"

namespace {

// A main window for the notification list, without the start-up checks.
class TPlainMain : public TAppWindow {
 public:
  TPlainMain() { lstrcpy(GetAppName(), "VOK"); }
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CREATE || message == WM_DESTROY || message == WM_CLOSE) return 0;
    return TAppWindow::wndProc(message, wParam, lParam);
  }
};

class ThemeTools : public NavIndexTest {
 protected:
  void SetUp() override {
    NavIndexTest::SetUp();
    ASSERT_EQ(OpenIndex(), 0);
    ASSERT_EQ(main.Open(1), 1);
    stat.SetPlacement({0, 560, 800, 36});
    StatWnd = &stat;
    ASSERT_EQ(stat.Open(1), 1);
    owner = CreateWindow("Static", "", WS_POPUP, 0, 0, 200, 200, 0, 0, hInst, 0);
    for (int id : {380, 320, 321})
      CreateWindow("ListBox", "", WS_CHILD | LBS_USETABSTOPS, 0, 0, 60, 60, owner,
                   (HMENU)(UINT_PTR)id, hInst, 0);
  }
  void TearDown() override {
    DestroyWindow(owner);
    // Moves with mode 4 opened the navigation tool boxes in the main window.
    CloseToolBoxes();
    ResetToolBoxes();
    stat.Destroy();
    StatWnd = 0;
    main.Destroy();
    NavIndexTest::TearDown();
  }
  LONG Go(double lat, double lon, DWORD code, BYTE theme) {
    double latLong[2] = {lat, lon};
    TNavPosition p = {code, 2.0f, theme};
    return NavigIndexDb.GoTo(latLong, 1, p, InternalDb, 12);
  }
  std::vector<WORD> Codes(const TScaleList& list) {
    std::vector<WORD> codes;
    TScaleEntry e;
    for (short i = 0; list.EntryAt(i, &e); ++i) codes.push_back(e.code);
    return codes;
  }
  std::vector<std::string> Items(short id) {
    std::vector<std::string> items;
    for (int i = 0; i < SendDlgItemMessage(owner, id, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = {};
      SendDlgItemMessage(owner, id, LB_GETTEXT, i, (LPARAM)text);
      items.push_back(text);
    }
    return items;
  }
  std::string Pane(short i) {
    char text[256];
    return stat.GetPaneText(text, i) < 0 ? "<none>" : text;
  }
  HWND owner = 0;
  TPlainMain main;
  TStatWnd stat;
};

// Only what reaches a frame at the point is listed: 1:20 000 falls in a gap at the second point,
// and theme 1 covers only the first.
TEST_F(ThemeTools, ListsKeepWhatCoversThePoint) {
  const double inside[2] = {46.80, -71.20}, gap[2] = {46.8035, -71.20}, west[2] = {46.789, -71.222};
  TScaleList list;
  ASSERT_TRUE(list.SelectTheme(0));
  ASSERT_TRUE(list.Load(inside, 1, TRUE, FALSE, nullptr));
  EXPECT_EQ(Codes(list), (std::vector<WORD>{4, 3}));
  ASSERT_TRUE(list.Load(gap, 1, TRUE, FALSE, nullptr));
  EXPECT_EQ(Codes(list), (std::vector<WORD>{3}));
  ASSERT_TRUE(list.SelectTheme(1));
  EXPECT_FALSE(list.Load(west, 1, TRUE, FALSE, nullptr));
  EXPECT_EQ(list.EntryCount(), 0);

  TThemeList themes;
  ASSERT_TRUE(themes.Fill(owner, 0, inside, 1));
  EXPECT_EQ(Items(380), (std::vector<std::string>{"Topographic", "Aerial"}));
  ASSERT_TRUE(themes.Fill(owner, 0, west, 1));
  EXPECT_EQ(Items(380), (std::vector<std::string>{"Topographic"}));
  EXPECT_EQ(themes.ThemeAt(0), 0);
  // Mode 1 wants the context's theme: theme 1 is not listed there.
  ASSERT_EQ(Go(46.80, -71.20, 4, 1), 103);
  EXPECT_FALSE(themes.Fill(owner, 1, west, 1));
  ASSERT_TRUE(themes.Fill(owner, 1, inside, 1));
  EXPECT_EQ(themes.CurrentTheme(), 1);
  EXPECT_EQ(GetThemeCount(), 2);
}

// The Scale box at a clicked point offers the neighbours of the frame shown and goes there; a theme
// with one entry offers no list of scales.
TEST_F(ThemeTools, ScaleBoxGoesToTheNextScale) {
  ASSERT_EQ(Go(46.80, -71.20, 3, 0), 6);
  TScaleTool tool;
  POINT centre = {348, 235};
  tool.LButtonDown(0, &centre);
  HWND box = tool.ScaleBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, 310)));  // no smaller scale than 1:50 000
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(box, 311)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(box, 320)));
  SendMessage(box, WM_COMMAND, 311, MAKELONG(WORD((UINT_PTR)GetDlgItem(box, 311)), BN_CLICKED));
  EXPECT_EQ(tool.ScaleBox(), nullptr);
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 20);

  ASSERT_EQ(Go(46.80, -71.20, 4, 1), 103);
  tool.LButtonDown(0, &centre);
  box = tool.ScaleBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, 320)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, 310)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, 311)));
  // Any command told to the tool closes the box; outside the frame rectangle a click does too.
  tool.Command(6101);
  EXPECT_EQ(tool.ScaleBox(), nullptr);
  tool.LButtonDown(0, &centre);
  ASSERT_NE(tool.ScaleBox(), nullptr);
  POINT margin = {10, 10};
  tool.LButtonDown(0, &margin);
  EXPECT_EQ(tool.ScaleBox(), nullptr);
  EXPECT_TRUE(s_boxes.empty());
}

// The box's 320 opens dialog 139 on the point's scales with the frame's selected; the scale chosen
// there with OK is where the map goes.
TEST_F(ThemeTools, ScaleDialogChoosesTheScale) {
  ASSERT_EQ(Go(46.80, -71.20, 3, 0), 6);
  Preferences.thousands = ',';
  TScaleTool tool;
  POINT centre = {348, 235};
  tool.LButtonDown(0, &centre);
  HWND box = tool.ScaleBox();
  ASSERT_NE(box, nullptr);
  std::vector<std::string> scales, formats;
  win::Script script;
  script.when([](const win::IdleInfo&) { return win::find_dialog_by_template(139) != nullptr; },
              [&] {
                HWND d = win::find_dialog_by_template(139);
                HWND s = GetDlgItem(d, 320);
                for (int i = 0; i < SendMessage(s, LB_GETCOUNT, 0, 0); ++i) {
                  char text[32] = {};
                  SendMessage(s, LB_GETTEXT, i, (LPARAM)text);
                  scales.push_back(text);
                }
                EXPECT_EQ(SendMessage(s, LB_GETCURSEL, 0, 0), 1);
                SendMessage(s, LB_SETCURSEL, 0, 0);
                SendMessage(d, WM_COMMAND, 320, MAKELONG(WORD((UINT_PTR)s), LBN_SELCHANGE));
                char text[32] = {};
                SendDlgItemMessage(d, 321, LB_GETTEXT, 0, (LPARAM)text);
                formats.push_back(text);
                EXPECT_EQ(SendDlgItemMessage(d, 321, LB_GETCURSEL, 0, 0), 0);
                SendMessage(d, WM_COMMAND, IDOK, 0);
              });
  SendMessage(box, WM_COMMAND, 320, MAKELONG(WORD((UINT_PTR)GetDlgItem(box, 320)), BN_CLICKED));
  EXPECT_TRUE(script.done());
  EXPECT_EQ(tool.ScaleBox(), nullptr);
  EXPECT_EQ(scales, (std::vector<std::string>{"20,000", "50,000"}));
  ASSERT_EQ(formats.size(), 1u);
  // The format in centimetres and the small unit of the preferences.
  char unit[4] = {};
  std::memcpy(unit, Preferences.units + 6, 3);
  char expected[32];
  std::snprintf(expected, sizeof expected, "5%c08 %s", Preferences.decimal, unit);
  EXPECT_EQ(formats[0], expected);
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 20);
  Preferences.thousands = ' ';
}

// Dialog 146 lists the themes covering the point with the current one chosen; choosing another
// theme and OK moves there. Where the current theme does not cover the point it does not open.
TEST_F(ThemeTools, ThemeDialogMovesToTheChosenTheme) {
  ASSERT_EQ(Go(46.80, -71.20, 4, 0), 20);
  TThemeTool tool;
  std::vector<std::string> themes, scales, names;
  short paneAfter = 0;
  StatWnd->ResetPanes(0);
  ASSERT_EQ(stat.GetPaneId(2), 291);
  win::Script script;
  script.when([](const win::IdleInfo&) { return win::find_dialog_by_template(146) != nullptr; },
              [&] {
                HWND d = win::find_dialog_by_template(146);
                HWND list = GetDlgItem(d, 380);
                for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                  char text[32] = {};
                  SendMessage(list, LB_GETTEXT, i, (LPARAM)text);
                  themes.push_back(text);
                }
                EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
                // While the list has the focus the status line shows the theme's second name.
                SendMessage(d, WM_COMMAND, 380, MAKELONG(WORD((UINT_PTR)list), LBN_SETFOCUS));
                names.push_back(Pane(0));
                SendMessage(list, LB_SETCURSEL, 1, 0);
                SendMessage(d, WM_COMMAND, 380, MAKELONG(WORD((UINT_PTR)list), LBN_SELCHANGE));
                names.push_back(Pane(0));
                SendMessage(d, WM_COMMAND, 380, MAKELONG(WORD((UINT_PTR)list), LBN_KILLFOCUS));
                paneAfter = stat.GetPaneId(2);
                HWND s = GetDlgItem(d, 320);
                for (int i = 0; i < SendMessage(s, LB_GETCOUNT, 0, 0); ++i) {
                  char text[32] = {};
                  SendMessage(s, LB_GETTEXT, i, (LPARAM)text);
                  scales.push_back(text);
                }
                EXPECT_EQ(SendMessage(s, LB_GETCURSEL, 0, 0), 0);
                EXPECT_EQ(SendDlgItemMessage(d, 321, LB_GETCURSEL, 0, 0), 0);
                SendMessage(d, WM_COMMAND, IDOK, 0);
              });
  EXPECT_EQ(tool.Open({348, 235}), 1);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(themes, (std::vector<std::string>{"Topographic", "Aerial"}));
  EXPECT_EQ(scales.size(), 1u);
  EXPECT_EQ(names, (std::vector<std::string>{"Topographic map", "Aerial photographs"}));
  EXPECT_EQ(paneAfter, 291);
  // Frame 20's centre (46.799, -71.200) is row 0 of theme 1's grid.
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 101);

  // Theme 1 at the west of the territory: no dialog.
  double west[2] = {46.789, -71.222};
  TNavPosition p = {3, 2.0f, 0};
  ASSERT_EQ(NavigIndexDb.GoTo(west, 1, p, InternalDb, 12), 1);
  p = {4, 2.0f, 1};
  double inside[2] = {46.80, -71.20};
  ASSERT_EQ(NavigIndexDb.GoTo(inside, 1, p, InternalDb, 12), 103);
  POINT westPixel;
  double w[2] = {46.789, -71.222};
  ASSERT_EQ(GroundToPixel(w, 1, -1, nullptr, 0), azulon::kConverted);
  westPixel = {LONG(w[0]), LONG(w[1])};
  EXPECT_EQ(tool.Open(westPixel), -1);
  EXPECT_EQ(win::find_dialog_by_template(146), nullptr);
}

}  // namespace
