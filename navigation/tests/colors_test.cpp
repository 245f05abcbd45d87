// Picture adjustments over a small navigation index made here and the simulated board: the stored
// sets, their application, and the Colours window with its percentages, Restore, Accept and the
// questions before changes are lost.
#include <cstring>
#include <string>
#include <vector>

#include "../../database/tests/dbtest.h"
#include "appwnd.h"
#include "azulon/azulon.h"
#include "board.h"
#include "cartownd.h"
#include "colors.h"
#include "msgbuf.h"
#include "prefs.h"
#include "vokmsg.h"
#include "vw/board.h"
#include "../../resources/boardres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/module.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

std::vector<std::string> asked;
std::vector<int> answers;
int Answer(HWND, LPCSTR text, LPCSTR, UINT) {
  asked.push_back(text);
  if (answers.empty()) return IDOK;
  int a = answers.front();
  answers.erase(answers.begin());
  return a;
}

class Colors : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    std::filesystem::copy_file(BinDir() / "BWCC.DLL", m_root / "C/WINDOWS/SYSTEM/BWCC.DLL");
    ASSERT_GE((UINT_PTR)LoadLibrary("BWCC.DLL"), 32u);
    MakeBase("VOK/NAVIG", NavigIndexSchema());
    NavigIndexDb.SetName("NavigNDX");
    NavigIndexDb.SetDirectory("C:\\VOK\\NAVIG");
    ASSERT_EQ(BaseTask.Open(), 0);
    ASSERT_EQ(NavigIndexDb.Open("o"), 0);
    // Scale code 3, format 2.0, theme 0: plain and attenuated sets.
    plain = AddColors(3, 2.0f, 0, {128, 63, 32, 32, 32, 32, 32});
    attenuated = AddColors(3 | 0x8000, 2.0f, 0, {128, 20, 24, 36, 32, 32, 32});
    AddColors(3, 1.0f, 0, {1, 2, 3, 4, 5, 6, 7});

    vw::reset_board();
    map.SetPlacement({102, 30, 698, 472});
    CartoWnd = &map;
    ASSERT_TRUE(SelectBoardModel("Bravado16", FALSE));
    VideoBoard = new (slot) TVideoBoard();
    VideoBoard->Start();
    ASSERT_EQ(GetBoardState(), 1);
    vw::clear_calls();

    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    ShowFrame(300012, 2.0f, 0);
    Preferences.flags &= WORD(~PF_ATTENUATED);
    asked.clear();
    answers.clear();
    MessageBoxHook = Answer;
  }
  void TearDown() override {
    DestroyModelessDialogs();
    win::run_pending();
    MessageBoxHook = 0;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    Preferences.flags &= WORD(~PF_ATTENUATED);
    if (VideoBoard) VideoBoard->~TVideoBoard();
    VideoBoard = 0;
    CartoWnd = 0;
    vw::reset_board();
    NavigIndexDb.Close();
    win::reset_user();
    DbTest::TearDown();
    win::reset_modules();  // BWCC's classes are made again at its next load
  }
  uint32_t AddColors(uint16_t image, float format, uint8_t theme, std::vector<uint8_t> values) {
    uint8_t rec[IC_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(rec + 8, &image, 2);
    std::memcpy(rec + 10, &format, 4);
    rec[14] = theme;
    std::memcpy(rec + IC_VALUES, values.data(), 7);
    EXPECT_EQ(VsRecCreate(IMAGE_COLORS, rec, sizeof rec, NavigIndexDb.Area(), NavigIndexDb.DbNumber()), 0);
    uint32_t a = 0;
    VsCurAddr(&a, NavigIndexDb.Area(), NavigIndexDb.DbNumber());
    return a;
  }
  std::vector<uint8_t> Stored(uint32_t address) {
    uint8_t rec[IC_SIZE] = {};
    EXPECT_EQ(VsSetCur(address, NavigIndexDb.Area(), NavigIndexDb.DbNumber()), 0);
    EXPECT_EQ(VsRecRead(rec, sizeof rec, NavigIndexDb.Area(), NavigIndexDb.DbNumber()), 0);
    return std::vector<uint8_t>(rec, rec + IC_SIZE);
  }
  static void ShowFrame(DWORD key, float format, BYTE theme) {
    CurrentContext->valid = 1;
    TNavPosition p = {key, format, theme};
    std::memcpy(CurrentContext->position, &p, sizeof p);
  }
  // The adjustment calls (29) the board received since the last clear: {index, value}.
  static std::vector<std::pair<long, long>> Sent() {
    std::vector<std::pair<long, long>> v;
    for (const vw::Call& c : vw::calls())
      if (c.ordinal == 29) v.push_back({c.args[0], c.args[1]});
    return v;
  }
  HWND Open() {
    TAppWindow app;
    CmColors(app, 0);
    return GetColorDlg() ? GetColorDlg()->GetHandle() : nullptr;
  }
  static std::string Text(HWND dlg, int id) {
    char t[16] = "";
    GetDlgItemText(dlg, id, t, sizeof t);
    return t;
  }
  static void Scroll(HWND dlg, int index, WORD code) {
    HWND bar = GetDlgItem(dlg, IDC_COLORBAR + index);
    SendMessage(dlg, WM_HSCROLL, code, MAKELONG(0, vok_handle_value(bar)));
  }

  TCartoWnd map;
  alignas(TVideoBoard) unsigned char slot[sizeof(TVideoBoard)];
  uint32_t plain = 0, attenuated = 0;
};

// The key: the image number (the cell key's scale code above 0x7FFF), the signal kind, format and
// theme; the frame shown when no position is given.
TEST_F(Colors, FindImageColorsByImageFormatThemeAndSignal) {
  struct Case {
    DWORD key;
    float format;
    BYTE theme;
    bool attenuatedSignal;
    short found;
    uint8_t brightness;
  } cases[] = {
      {3, 2.0f, 0, false, 1, 63},      {300012, 2.0f, 0, false, 1, 63},
      {300012, 2.0f, 0, true, 1, 20},  {300012, 1.0f, 0, false, 1, 2},
      {300012, 2.0f, 1, false, 0, 0},  {400001, 2.0f, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.format << " " << int(c.theme) << " "
                                    << c.attenuatedSignal);
    SetFlagBits(PF_ATTENUATED, c.attenuatedSignal, &Preferences.flags);
    BYTE rec[IC_SIZE] = {};
    DWORD address = 0;
    TNavPosition p = {c.key, c.format, c.theme};
    EXPECT_EQ(FindImageColors(rec, &p, &address), c.found);
    WORD image;
    std::memcpy(&image, rec + 8, 2);
    EXPECT_EQ(image, (c.key < 0x8000 ? c.key : c.key / 100000) | (c.attenuatedSignal ? 0x8000 : 0));
    if (c.found) {
      EXPECT_EQ(rec[IC_VALUES + 1], c.brightness);
      EXPECT_EQ(rec[0], 1);
      EXPECT_EQ(address, c.attenuatedSignal ? attenuated : (c.format == 2.0f ? plain : address));
    }
  }
  Preferences.flags &= WORD(~PF_ATTENUATED);
  BYTE rec[IC_SIZE];
  EXPECT_EQ(FindImageColors(rec, 0, 0), 1);  // the frame shown
  CurrentContext->valid = 0;
  EXPECT_EQ(FindImageColors(rec, 0, 0), 0);
  NavigIndexDb.Close();
  TNavPosition p = {3, 2.0f, 0};
  EXPECT_EQ(FindImageColors(rec, &p, 0), 0);
}

TEST_F(Colors, ApplyAdjustmentsByKind) {
  using Sends = std::vector<std::pair<long, long>>;
  BYTE got[7];
  // One value: only that index goes to the board.
  EXPECT_EQ(ApplyAdjustments(3 | (40 << 8), 1), 1);
  EXPECT_EQ(Sent(), (Sends{{3, 40}}));
  GetAppliedAdjustments(got);
  EXPECT_EQ(got[3], 40);
  EXPECT_EQ(ApplyAdjustments(7 | (40 << 8), 1), 0);

  // The start values.
  vw::clear_calls();
  EXPECT_EQ(ApplyAdjustments(0, 0), 1);
  EXPECT_EQ(Sent(), (Sends{{0, 128}, {1, 32}, {2, 32}, {3, 32}, {4, 32}, {5, 32}, {6, 32}}));

  // A kept set.
  vw::clear_calls();
  const BYTE kept[7] = {10, 11, 12, 13, 14, 15, 16};
  ApplyAdjustments(kept);
  EXPECT_EQ(Sent().size(), 7u);
  EXPECT_EQ(vw::state().adjustments[6], 16);
  GetAppliedAdjustments(got);
  EXPECT_EQ(std::memcmp(got, kept, 7), 0);

  // The stored set of a position; none stored: nothing applied.
  vw::clear_calls();
  TNavPosition p = {300012, 2.0f, 0};
  EXPECT_EQ(ApplyAdjustments(reinterpret_cast<LONG_PTR>(&p), 0), 1);
  EXPECT_EQ(vw::state().adjustments[1], 63);
  vw::clear_calls();
  TNavPosition none = {400001, 2.0f, 0};
  EXPECT_EQ(ApplyAdjustments(reinterpret_cast<LONG_PTR>(&none), 0), 0);
  EXPECT_TRUE(Sent().empty());

  // Without a board model the values are kept but the board is left alone.
  SelectBoardModel("Aucun", FALSE);
  EXPECT_EQ(ApplyAdjustments(2 | (9 << 8), 1), 1);
  EXPECT_TRUE(Sent().empty());
  GetAppliedAdjustments(got);
  EXPECT_EQ(got[2], 9);
}

// 63 shows 100%, 20 shows 31%; one step right is 32% and sends 20; Restore sends every stored value
// again, re-derived from its percentage (20 -> 31% -> 19).
TEST_F(Colors, PercentagesStepsAndRestore) {
  SetFlagBits(PF_ATTENUATED, TRUE, &Preferences.flags);
  HWND dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(ColorsWindowOpen());
  EXPECT_TRUE(IsDlgButtonChecked(dlg, IDC_COLORATTENUATED));
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 1), "31%");
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 0), "50%");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_COLORACCEPT)));

  vw::clear_calls();
  Scroll(dlg, 1, SB_LINEDOWN);
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 1), "32%");
  EXPECT_EQ(Sent(), (std::vector<std::pair<long, long>>{{1, 20}}));
  Scroll(dlg, 3, SB_PAGEDOWN);  // contrast 36: 57% -> 67%, 42
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 3), "67%");
  EXPECT_EQ(vw::state().adjustments[3], 42);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_COLORACCEPT)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_COLORRESTORE)));
  for (int i = 0; i < 12; ++i) Scroll(dlg, 3, SB_PAGEDOWN);
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 3), "100%");

  vw::clear_calls();
  SendMessage(dlg, WM_COMMAND, IDC_COLORRESTORE, 0);
  std::vector<std::pair<long, long>> sent = Sent();
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(sent[1], (std::pair<long, long>{1, 19}));
  EXPECT_EQ(sent[3], (std::pair<long, long>{3, 35}));  // 36 -> 57% -> 35
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 1), "31%");
  EXPECT_EQ(Stored(attenuated)[IC_VALUES + 1], 20);
}

// Accept rewrites the record with the working copy, the 8 leading bytes kept; without a stored set
// Accept has nothing to write to.
TEST_F(Colors, AcceptRewritesTheStoredSet) {
  HWND dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Scroll(dlg, 1, SB_LINEUP);  // 63: 100% -> 99%, 62
  SendMessage(dlg, WM_COMMAND, IDC_COLORACCEPT, 0);
  std::vector<uint8_t> rec = Stored(plain);
  EXPECT_EQ(rec[IC_VALUES + 1], 62);
  EXPECT_EQ(rec[0], 1);
  EXPECT_EQ(rec[7], 8);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_COLORACCEPT)));

  // A frame without a set: the bars show what the board has; Accept writes nothing.
  GetColorDlg()->Destroy();
  win::run_pending();
  ShowFrame(400001, 2.0f, 0);
  dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetColorDlg()->address, 0u);
  Scroll(dlg, 0, SB_LINEDOWN);
  SendMessage(dlg, WM_COMMAND, IDC_COLORACCEPT, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_COLORACCEPT)));
  EXPECT_EQ(Stored(plain)[IC_VALUES + 1], 62);
}

// Closing or switching the signal with pending changes asks first: Cancel keeps everything, No
// restores, Yes accepts.
TEST_F(Colors, PendingChangesAreAskedAbout) {
  HWND main = CreateWindow("Static", "", WS_POPUP, 0, 0, 10, 10, 0, 0, hInst, 0);
  ASSERT_NE(main, nullptr);
  HWND dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Scroll(dlg, 1, SB_LINEUP);

  // The signal switch from the menu: Cancel leaves the preference and the window as they were.
  answers = {IDCANCEL};
  AttenuatedSignal(main, 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Do you want to save your changes?");
  EXPECT_FALSE(Preferences.flags & PF_ATTENUATED);
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 1), "99%");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_COLORACCEPT)));

  // Close, Cancel: still open; Close, No: restored (nothing written) and closed.
  answers = {IDCANCEL};
  SendMessage(dlg, WM_COMMAND, IDC_COLORCLOSE, 0);
  EXPECT_TRUE(ColorsWindowOpen());
  answers = {IDNO};
  SendMessage(dlg, WM_COMMAND, IDC_COLORCLOSE, 0);
  EXPECT_FALSE(ColorsWindowOpen());
  EXPECT_EQ(Stored(plain)[IC_VALUES + 1], 63);
  win::run_pending();

  // The window's check box with pending changes, Yes: accepted, then the signal switched.
  dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Scroll(dlg, 1, SB_LINEUP);
  answers = {IDYES};
  asked.clear();
  SendMessage(dlg, WM_COMMAND, IDC_COLORATTENUATED, 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Stored(plain)[IC_VALUES + 1], 62);
  // No main window object here: the command did not reach a main window, the box shows the
  // preference.
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_COLORATTENUATED) != 0,
            (Preferences.flags & PF_ATTENUATED) != 0);

  // Switching without pending changes applies the other set and checks the box.
  asked.clear();
  AttenuatedSignal(main, 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(Preferences.flags & PF_ATTENUATED);
  EXPECT_EQ(vw::state().adjustments[1], 20);
  EXPECT_TRUE(IsDlgButtonChecked(dlg, IDC_COLORATTENUATED));
  DestroyWindow(main);
}

// The window opens on live video at the map window's top-left, then where it was left; it takes the
// set a move applied (UM_IMAGECOLORS).
TEST_F(Colors, WindowPlaceLiveVideoAndTheAppliedSet) {
  StartFreezeDelay(3);
  VideoBoard->Freeze();
  HWND dlg = Open();
  ASSERT_NE(dlg, nullptr);
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.left, 102);
  EXPECT_EQ(r.top, 30);
  SetWindowPos(dlg, 0, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  GetColorDlg()->Destroy();
  win::run_pending();
  dlg = Open();
  ASSERT_NE(dlg, nullptr);
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(GetFreezeTimer(), 0u);
  EXPECT_FALSE(vw::state().frozen);
  BYTE rec[IC_SIZE] = {};
  rec[IC_VALUES + 1] = 0;
  rec[IC_VALUES + 0] = 255;
  TImageColorsNote note = {rec, 1234};
  SendMessage(dlg, UM_IMAGECOLORS, 0, reinterpret_cast<LPARAM>(&note));
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 0), "100%");
  EXPECT_EQ(Text(dlg, IDC_COLORPERCENT + 1), "0%");
  EXPECT_EQ(GetColorDlg()->address, 1234u);
  // A second open brings the same window forward.
  EXPECT_EQ(Open(), dlg);
}

}  // namespace
