// The shared small pieces: the About box, the progress gauge, the colour selector and the edit-mode
// group.
#include <filesystem>
#include <string>
#include <vector>

#include "aboutdlg.h"
#include "editmode.h"
#include "msgbuf.h"
#include "progress.h"
#include "rgbsel.h"
#include "shell_fixture.h"
#include "smalldlgres.h"
#include "vokmsg.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

// Counts the colour notifications that reach the owner window. It is a global because a window
// procedure has no object to keep it in; SetUp sets it back to 0.
int changes = 0;
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == UM_COLORCHANGED) ++changes;
  return DefWindowProc(h, m, w, l);
}

// Lets TRgbSelector work on a plain window: the test hands it the handle of a window that already
// exists, whose messages OwnerProc counts.
class TPlainOwner : public TWinBase {
 public:
  LRESULT wndProc(UINT, WPARAM, LPARAM) override { return 0; }
};

// Adds the control libraries, a virtual clock and a visible owner window to ShellTest, so that
// controls can be created outside a dialog and their pixels read back.
class SmallDialogs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    for (const char* dll : {"BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL"})
      std::filesystem::copy_file(std::filesystem::path(std::getenv("VOK_BIN_DIR")) / dll,
                                 m_root / "C/WINDOWS/SYSTEM" / dll,
                                 std::filesystem::copy_options::overwrite_existing);
    quorlib = LoadLibrary("QUORLIB.DLL");
    ASSERT_GE((UINT_PTR)quorlib, 32u);
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "SmallOwner";
    RegisterClass(&wc);
    owner = CreateWindow("SmallOwner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, 0);
    changes = 0;
  }
  // Windows are destroyed before the libraries are freed, because a control's code must still be
  // loaded while its window goes away.
  void TearDown() override {
    DestroyAllWindows();
    if (IsWindow(owner)) DestroyWindow(owner);
    MessageBoxHook = 0;
    FreeLibrary(quorlib);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    win::reset_user();
    ShellTest::TearDown();
  }
  // For a child window the menu argument of CreateWindow carries the control's id, which
  // GetDlgItem later looks up.
  HWND Child(const char* cls, DWORD style, int id, int x, int y, int w, int h) {
    return CreateWindow(cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, owner,
                        (HMENU)(UINT_PTR)id, 0, 0);
  }
  COLORREF Pixel(HWND h, int x, int y) {
    HDC dc = GetDC(h);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return c;
  }
  HINSTANCE quorlib = 0;
  HWND owner = 0;
};

TEST_F(SmallDialogs, AboutShowsThePictureAndEndsWithTheCommand) {
  COLORREF centre = 0;
  win::Script script;
  script.when([](const win::IdleInfo& i) {
                HWND d = win::find_dialog_by_template(IDD_ABOUT);
                return i.modal && d && IsWindowVisible(d);
              },
              [&] {
                HWND dlg = win::find_dialog_by_template(IDD_ABOUT);
                HWND picture = GetDlgItem(dlg, IDC_ABOUTPICTURE);
                ASSERT_NE(picture, nullptr);
                // Paints what is still pending at once, so that the pixel read below comes from
                // the finished picture.
                UpdateWindow(dlg);
                RECT rc;
                GetClientRect(picture, &rc);
                centre = Pixel(picture, rc.right / 2, rc.bottom / 2);
                PostMessage(dlg, WM_COMMAND, IDC_ABOUTCLOSE, 0);
              });
  TAboutDlg about(owner);
  EXPECT_EQ(about.GetResult(), IDC_ABOUTCLOSE);
  EXPECT_EQ(centre, RGB(0, 0, 0)) << "the product picture's hub is drawn in the static";
}

TEST_F(SmallDialogs, TheGaugeFillsWithThePosition) {
  // This dialog is opened without a modal loop, so the test drives it directly and needs no
  // script.
  TProgressDlg progress(0);
  ASSERT_EQ(progress.Open(), 1);
  HWND gauge = GetDlgItem(progress.GetHandle(), IDC_GAUGE);
  ASSERT_NE(gauge, nullptr);
  RECT rc;
  GetClientRect(gauge, &rc);
  // The gauge runs from 10 to 20. At 15 it is (15 - 10) / (20 - 10), or half, full: the left edge
  // is filled and the right edge is not.
  progress.Begin("Importing", 10, 20);
  char title[32];
  GetWindowText(progress.GetHandle(), title, sizeof title);
  EXPECT_STREQ(title, "Importing");
  EXPECT_EQ(Pixel(gauge, 2, 2), RGB(0xC0, 0xC0, 0xC0)) << "empty at the first count";
  progress.SetPos(15);
  EXPECT_EQ(Pixel(gauge, 2, 2), RGB(0, 0, 0x80));
  EXPECT_EQ(Pixel(gauge, rc.right - 3, 2), RGB(0xC0, 0xC0, 0xC0));
  progress.SetPos(20);
  EXPECT_EQ(Pixel(gauge, rc.right - 3, 2), RGB(0, 0, 0x80)) << "full at the last count";
  progress.Destroy();
  EXPECT_EQ(progress.open, 0);
}

TEST_F(SmallDialogs, TheColourSelectorSpinsWrapsAndRefusesTheKeyColour) {
  TPlainOwner ownerObject;
  ownerObject.SetHandle(owner);
  // The three edits and their scroll bars have consecutive ids, in the order red, green, blue.
  for (int i = 0; i < 3; ++i) {
    Child("Edit", WS_BORDER, IDC_RED + i, 10 + 60 * i, 10, 50, 20);
    Child("ScrollBar", SBS_VERT, IDC_REDSPIN + i, 62 + 60 * i, 10, 10, 20);
  }
  HWND strip = Child("Static", 0, IDC_SWATCHES, 10, 50, 161, 41);
  TRgbSelector rgb(&ownerObject);
  rgb.SetColor(RGB(255, 10, 20));
  EXPECT_EQ(GetDlgItemInt(owner, IDC_RED, nullptr, FALSE), 255u);
  // The high word holds the scroll bar's handle, which tells the selector which component to
  // change. Line down adds one and line up takes one away.
  rgb.OnSpin(SB_LINEDOWN, MAKELONG(0, vok_handle_value(GetDlgItem(owner, IDC_REDSPIN))));
  EXPECT_EQ(rgb.Color(), RGB(0, 10, 20)) << "255 + 1 wraps to 0";
  EXPECT_EQ(GetDlgItemInt(owner, IDC_RED, nullptr, FALSE), 0u);
  rgb.OnSpin(SB_LINEUP, MAKELONG(0, vok_handle_value(GetDlgItem(owner, IDC_BLUESPIN))));
  EXPECT_EQ(rgb.Color(), RGB(0, 10, 19));
  // Typed values are masked to a byte.
  SetDlgItemInt(owner, IDC_GREEN, 300, FALSE);
  // 300 is 0x12C, and its low byte 0x2C leaves 44.
  rgb.OnEditNotify(EN_CHANGE);
  EXPECT_EQ(rgb.Color(), RGB(0, 300 & 0xFF, 19));
  // Cell 3 (row 0, column 3) is the video key colour: a beep and no change.
  COLORREF before = rgb.Color();
  // The strip is 161 by 41 pixels: eight columns and two rows of 20, with one pixel over each way.
  // The first click, at x = 70 and y = 5, falls in column 3 of row 0; the second, at x = 30 and y
  // = 25, in column 1 of row 1.
  int cw = 160 / 8;
  rgb.OnSwatchClick(strip, POINT{3 * cw + cw / 2, 5});
  EXPECT_EQ(rgb.Color(), before);
  rgb.OnSwatchClick(strip, POINT{1 * cw + cw / 2, 25});  // row 1, column 1: palette entry 13
  HDC dc = GetDC(owner);
  // The expected value is asked of the device, since a palette index has no fixed RGB value of its
  // own.
  COLORREF want = GetNearestColor(dc, PALETTEINDEX(13));
  ReleaseDC(owner, dc);
  EXPECT_EQ(rgb.Color(), want);
  // One notification for each change: SetColor, the two spins, the typed green and the second
  // swatch. The refused click adds none.
  EXPECT_EQ(changes, 5);
}

// A group over the buttons 140 to 142, where mode n belongs to button 140 + n. The test sets allow
// to choose the answer of CanChangeMode, and changed counts the calls of ModeChanged.
class TModes : public TEditModeGroup {
 public:
  explicit TModes(HWND d) : TEditModeGroup(140, 142), dialog(d) {}
  short CanChangeMode(short) override { return allow; }
  void ModeChanged() override { ++changed; }
  void RefreshDialog() override {}
  HWND GetDialog() override { return dialog; }
  HWND dialog;
  short allow = 1;
  int changed = 0;
};

int lastAnswer = IDNO;
int boxes = 0;
// Stands in for the message box through MessageBoxHook, giving the answer the test has set and
// counting the questions.
int Answer(HWND, LPCSTR, LPCSTR, UINT) {
  ++boxes;
  return lastAnswer;
}

TEST_F(SmallDialogs, UnsavedChangesAreLostOnlyWhenTheUserAgrees) {
  for (int i = 0; i < 3; ++i) Child("Button", BS_AUTORADIOBUTTON, 140 + i, 10, 10 + 20 * i, 80, 16);
  TModes modes(owner);
  EXPECT_EQ(modes.SetMode(0), 1);
  EXPECT_TRUE(IsDlgButtonChecked(owner, 140));
  modes.SetModified(1);
  MessageBoxHook = Answer;
  boxes = 0;
  lastAnswer = IDNO;
  // With unsaved changes the user is asked first. After No the mode stays 0, and both the mark and
  // the focus are on its button.
  EXPECT_EQ(modes.SetMode(2), 0);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(modes.GetMode(), 0);
  EXPECT_TRUE(IsDlgButtonChecked(owner, 140));
  EXPECT_EQ(GetFocus(), GetDlgItem(owner, 140));
  lastAnswer = IDYES;
  // Agreeing to lose the changes is not enough: CanChangeMode must allow the switch as well.
  modes.allow = 0;
  EXPECT_EQ(modes.SetMode(2), 0) << "the dialog may still refuse";
  modes.allow = 1;
  EXPECT_EQ(modes.SetMode(2), 1);
  EXPECT_TRUE(IsDlgButtonChecked(owner, 142));
  EXPECT_FALSE(IsDlgButtonChecked(owner, 140));
  EXPECT_EQ(modes.SetMode(2), 0) << "the same mode is no change";
  int before = modes.changed;
  // Unlike SetMode, ForceMode reports a change even when the mode is already the current one.
  modes.ForceMode(2);
  EXPECT_EQ(modes.changed, before + 1);
}

}  // namespace
