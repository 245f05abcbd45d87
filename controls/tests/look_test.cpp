// Dialogs as the user sees them; each test also leaves a screenshot in the build tree
// (screenshots/controls_*.png) for a look by eye.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_fixture.h"
#include "msgbox.h"
#include "winplat/presenter.h"
#include "winplat/testing.h"

namespace ctltest {
namespace {

// Needs VOK_BIN_DIR in the environment. A failed mkdir is recorded as a test failure, but the path
// is still returned.
std::string ShotPath(const char* name) {
  std::string dir = std::string(std::getenv("VOK_BIN_DIR")) + "/../screenshots";
  std::string cmd = "mkdir -p '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return dir + "/" + name;
}

// Green must lead both other channels by more than 64: (0, 128, 0) counts, while (0, 64, 0) and
// any grey do not.
bool Greenish(COLORREF c) {
  return GetGValue(c) > GetRValue(c) + 64 && GetGValue(c) > GetBValue(c) + 64;
}

// Reads back what is on the screen, so the window must be painted and uncovered before the call.
int GreenPixels(HWND w) {
  RECT rc;
  GetClientRect(w, &rc);
  HDC dc = GetDC(w);
  int n = 0;
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x) n += Greenish(GetPixel(dc, x, y));
  ReleaseDC(w, dc);
  return n;
}

// A dialog template in memory: header, then items added one by one.
class TemplateBytes {
 public:
  // Writes the 16-bit dialog header, whose fields must come in exactly this order. The point size
  // and face name at the end are read only if the style has DS_SETFONT, so callers must pass it.
  TemplateBytes(DWORD style, int cx, int cy, const char* caption) {
    Long(style);
    // The item count, at offset 4 just after the style. It starts at 0 and Item raises it in
    // place.
    Byte(0);
    Word(0), Word(0), Word(WORD(cx)), Word(WORD(cy));
    Byte(0);
    Str("");
    Str(caption);
    Word(8);
    Str("Helv");
  }
  // Appends one item; the order of calls is the order of creation and of tabbing. The closing zero
  // byte says that no creation data follows.
  void Item(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, WORD id) {
    Word(WORD(x)), Word(WORD(y)), Word(WORD(cx)), Word(WORD(cy)), Word(id);
    Long(WS_CHILD | WS_VISIBLE | style);
    Str(cls);
    Str(text);
    Byte(0);
    ++m_bytes[4];
  }
  // Valid until the next Item call, which may move the vector's storage.
  const void* data() const { return m_bytes.data(); }

 private:
  void Byte(BYTE b) { m_bytes.push_back(b); }
  // Low byte first: 0x1234 is stored as 34 12. Long does the same with its words.
  void Word(WORD w) { Byte(BYTE(w)), Byte(BYTE(w >> 8)); }
  void Long(DWORD d) { Word(WORD(d)), Word(WORD(d >> 16)); }
  void Str(const char* s) { m_bytes.insert(m_bytes.end(), s, s + std::strlen(s) + 1); }
  std::vector<BYTE> m_bytes;
};

BOOL CALLBACK PlainDlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

using LookTest = CtlTest;

TEST_F(LookTest, DialogOfControls) {
  HINSTANCE own = LoadLibrary("facefix.dll");
  ASSERT_EQ(ADDRESLIB(own), 1);
  TemplateBytes t(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 200, 120,
                  "Controls");
  t.Item(QL_STATIC, "A labelled panel", 0x6000, 8, 8, 120, 14, 300);
  t.Item(QL_RADIOBUTTON, "", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 140, 8, 20, 20, 10);
  t.Item(QL_RADIOBUTTON, "", BS_AUTORADIOBUTTON, 165, 8, 20, 20, 10);
  t.Item(QL_PUSHBUTTON, "", 0x4000 | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 8, 34, 56, 24, IDOK);
  t.Item(QL_PUSHBUTTON, "", 0x4000 | WS_TABSTOP, 70, 34, 60, 24, IDCANCEL);
  t.Item(QL_PUSHBUTTON, "&Help", 0x8000 | WS_TABSTOP, 8, 64, 40, 40, 98);
  t.Item(QL_PUSHBUTTON, "E&xit", 0x8000 | WS_TABSTOP | WS_DISABLED, 54, 64, 40, 40, 50);
  t.Item(QL_PUSHBUTTON, "", WS_TABSTOP, 100, 64, 40, 40, IDNO);
  HWND d = CreateDialogIndirect(0, t.data(), 0, PlainDlgProc);
  ASSERT_NE(d, nullptr);
  parents.push_back(d);
  // Two radio buttons have id 10; the message goes to the first one found.
  SendDlgItemMessage(d, 10, BM_SETCHECK, 1, 0);
  UpdateWindow(d);
  win::run_pending();

  HWND ok = GetDlgItem(d, IDOK);
  char text[16] = "";
  GetWindowText(ok, text, sizeof text);
  // The template gave this button an empty text, so "OK" was filled in by the control.
  EXPECT_STREQ(text, "OK");
  EXPECT_GT(GreenPixels(ok), 20);  // the check mark face
  EXPECT_EQ(Pixel(ok, 1, 5), 0u);  // default: the thick frame
  EXPECT_EQ(GreenPixels(GetDlgItem(d, 50)), 0);
  RECT rc;
  GetWindowRect(d, &rc);
  EXPECT_TRUE(win::SaveScreenshot(ShotPath("controls_dialog.png"), win::ScreenshotKind::Raw, &rc));
  DestroyWindow(d);
  REMOVERESLIB(own);
  FreeLibrary(own);
}

TEST_F(LookTest, MessageBoxCentredWithFaces) {
  int shown = 0;
  win::Script script;
  win::FindSpec spec;
  spec.class_name = "BorDlg";
  // Runs while SLPMESSAGEBOX is still waiting below, so the count is carried out in shown and
  // checked after the box has closed.
  script.when_window(spec, [&](HWND d) {
    RECT rc;
    GetWindowRect(d, &rc);
    // Adding 4 and clearing the low three bits rounds to the nearest multiple of 8: on an 800 wide
    // screen a box of 301 gives 249, then 253, then 248.
    EXPECT_EQ(rc.left, ((GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2 + 4) & ~7);
    UpdateWindow(d);
    win::run_pending();
    shown = GreenPixels(GetDlgItem(d, IDYES));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, IDNO));  // the default button
    EXPECT_TRUE(win::SaveScreenshot(ShotPath("controls_msgbox.png"), win::ScreenshotKind::Raw, &rc));
    // Ends the modal call. Yes is not the default button, so the result proves that the command
    // decided it.
    SendMessage(d, WM_COMMAND, IDYES, 0);
  });
  EXPECT_EQ(SLPMESSAGEBOX(parent, "The base could not be opened.\nOpen it read-only instead?", "Vok",
                          MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDYES);
  EXPECT_GT(shown, 20);
}

}  // namespace
}  // namespace ctltest
