/*
 * Drives push and radio buttons with the messages that mouse, keyboard and focus would cause, and
 * judges them by their replies, their pixels on the screen and the notifications the parent
 * recorded. A test usually makes its buttons, calls Paint so that there are pixels to read, sends
 * messages and compares. The record is emptied between tests but not within one, so counts of
 * notifications are running totals.
 */
#include <string>
#include <vector>

#include "ctl_fixture.h"
#include "winplat/memory.h"
#include "winplat/testing.h"

namespace ctltest {
namespace {

LPARAM At(int x, int y) { return MAKELONG(x, y); }

class ButtonTest : public CtlTest {
 protected:
  // Counts the WM_COMMAND records whose whole wParam is the id, since the start of the test.
  int Clicks(WORD id) {
    int n = 0;
    for (const Told& t : told_of(WM_COMMAND))
      if (t.wp == id) ++n;
    return n;
  }
  // Both corners are included and the pixels run row by row, so two results for the same area can
  // be compared directly: (5, 4) to (74, 25) gives 70 x 22 = 1540 pixels.
  std::vector<COLORREF> Area(HWND w, int x0, int y0, int x1, int y1) {
    std::vector<COLORREF> px;
    HDC dc = GetDC(w);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) px.push_back(GetPixel(dc, x, y));
    ReleaseDC(w, dc);
    return px;
  }
  // The margin of 64 keeps greys out, whose three parts are equal; pure green of 128 passes, as
  // 128 > 0 + 64.
  static bool Greenish(COLORREF c) {
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    return g > r + 64 && g > b + 64;
  }
};

TEST_F(ButtonTest, StandardCaptionAndDialogCodes) {
  HWND ok = Make(QL_PUSHBUTTON, "", 0x4000 | BS_DEFPUSHBUTTON, 0, 0, 90, 40, IDOK);
  char text[16] = "";
  GetWindowText(ok, text, sizeof text);
  EXPECT_STREQ(text, "OK");
  // DLGC_BUTTON with DLGC_DEFPUSHBUTTON; 0x2020 below has DLGC_UNDEFPUSHBUTTON instead. A dialog
  // finds its default button by these codes, so they must follow BM_SETSTYLE.
  EXPECT_EQ(SendMessage(ok, WM_GETDLGCODE, 0, 0), 0x2010);
  HWND other = Make(QL_PUSHBUTTON, "Go", 0, 100, 0, 60, 30, 40);
  EXPECT_EQ(SendMessage(other, WM_GETDLGCODE, 0, 0), 0x2020);
  SendMessage(other, BM_SETSTYLE, BS_DEFPUSHBUTTON, 0);
  EXPECT_EQ(SendMessage(other, WM_GETDLGCODE, 0, 0), 0x2010);

  // A new caption is laid out by a message to itself, which keeps the text.
  SetWindowText(ok, "Fine");
  win::run_pending();
  GetWindowText(ok, text, sizeof text);
  EXPECT_STREQ(text, "Fine");
}

// Either of the bits 0x4000 and 0x8000 alone shows the caption; neither or both together hide it.
TEST_F(ButtonTest, CaptionOnlyBesideOrBelowTheFace) {
  const struct {
    DWORD style;
    bool caption;
  } cases[] = {{0, false}, {0x4000, true}, {0x8000, true}, {0xC000, false}};
  for (auto c : cases) {
    HWND b = Make(QL_PUSHBUTTON, "WWWW", c.style | 0x2000, 0, 0, 80, 40, 40);
    Paint();
    int dark = 0;
    // Leaves a margin of 5 pixels on each side of the 80 x 40 button, so that the frame is not
    // taken for caption text.
    for (COLORREF px : Area(b, 5, 5, 74, 34))
      if (px == 0) ++dark;
    EXPECT_EQ(dark > 0, c.caption) << std::hex << c.style;
    // The next case puts its button in the same place under the same id.
    DestroyWindow(b);
  }
}

TEST_F(ButtonTest, MouseClickOnlyWhenReleasedOnTheButton) {
  HWND b = Make(QL_PUSHBUTTON, "", 0x2000, 10, 10, 60, 30, 40);
  Paint();
  EXPECT_EQ(Pixel(b, 1, 5), 0xFFFFFFu);  // raised
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
  EXPECT_EQ(GetCapture(), b);
  EXPECT_EQ(GetFocus(), b);
  // Bit 4 of the state is the pressed look and bit 8 the focus.
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 4, 4);
  EXPECT_EQ(Pixel(b, 1, 5), 0u);  // thick black frame while pressed
  ASSERT_EQ(told_of(CTLN_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(told_of(CTLN_LBUTTONDOWN)[0].wp, (WPARAM)(UINT_PTR)b);

  SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, At(100, 10));  // dragged off
  // x = 100 is outside the 60 pixel wide button: the pressed look goes, but the capture must stay
  // for the drag back to work.
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 4, 0);
  EXPECT_EQ(Pixel(b, 1, 5), 0xFFFFFFu);
  SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, At(10, 10));  // and back
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 4, 4);
  // MAKELONG stores -5 as 0xFFFB, so the button has to read the coordinate as a signed 16-bit
  // number.
  SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, At(-5, 10));
  SendMessage(b, WM_LBUTTONUP, 0, At(-5, 10));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Clicks(40), 0);
  // The parent hears of the release even though it was no click.
  EXPECT_EQ(told_of(CTLN_LBUTTONUP).size(), 1u);

  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, At(59, 10));  // on the frame: ignored
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, At(30, 15));
  SendMessage(b, WM_LBUTTONUP, 0, At(30, 15));
  ASSERT_EQ(Clicks(40), 1);
  // The low word is the button's handle and the high word the notification code, 0 for BN_CLICKED.
  EXPECT_EQ(told_of(WM_COMMAND)[0].lp, MAKELONG((WORD)(UINT_PTR)b, 0));
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), 8);  // focused, not pressed
}

TEST_F(ButtonTest, SpaceBarClicksOnceAndLosingFocusCancels) {
  HWND b = Make(QL_PUSHBUTTON, "", 0, 0, 0, 60, 30, 40);
  SetFocus(b);
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
  // Bit 30 says that the key was already down; the repeat must not add a second click.
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0x40000000);  // auto-repeat
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), 4 | 8);
  SendMessage(b, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(Clicks(40), 1);

  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 10));
  SetFocus(parent);  // the press goes with the focus
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessage(b, WM_LBUTTONUP, 0, At(20, 10));
  // Still the one click from the space bar: the release after the lost focus adds none.
  EXPECT_EQ(Clicks(40), 1);
  EXPECT_EQ(told_of(CTLN_FOCUSIN).size(), 1u);
  ASSERT_EQ(told_of(CTLN_FOCUSOUT).size(), 1u);
  EXPECT_EQ(HIWORD(told_of(CTLN_FOCUSOUT)[0].lp), (WORD)(UINT_PTR)b);
}

TEST_F(ButtonTest, FocusDotsPaintBackWhatWasUnderThem) {
  HWND b = Make(QL_PUSHBUTTON, "Go", 0x4000, 0, 0, 80, 30, 40);
  HWND other = Make(QL_PUSHBUTTON, "", 0, 100, 0, 40, 30, 41);
  Paint();
  std::vector<COLORREF> before = Area(b, 5, 4, 74, 25);
  SetFocus(b);
  EXPECT_NE(Area(b, 5, 4, 74, 25), before);
  SetFocus(other);
  EXPECT_EQ(Area(b, 5, 4, 74, 25), before);
  // The second round shows that the background is saved afresh and not spoiled by the first
  // restore.
  SetFocus(b);
  SetFocus(other);
  EXPECT_EQ(Area(b, 5, 4, 74, 25), before);
}

TEST_F(ButtonTest, NoMemoryForTheFocusBackgroundClosesTheButton) {
  HWND b = Make(QL_PUSHBUTTON, "Go", 0x4000, 0, 0, 80, 30, 40);
  HWND plain = Make(QL_PUSHBUTTON, "Go", 0x4000 | 0x2000, 0, 40, 80, 30, 41);  // keeps no dots
  // The fault covers just the painting and is lifted before the queued messages run, so that
  // closing the window does not itself meet a lack of memory.
  win::memory_faults().heap = win::MemoryHeap::Global;
  win::memory_faults().fail_above_bytes = 1;
  Paint();
  win::memory_faults() = win::MemoryFaults{};
  win::run_pending();
  EXPECT_FALSE(IsWindow(b));
  EXPECT_TRUE(IsWindow(plain));
}

TEST_F(ButtonTest, FacesFromTheFaceLibraryByState) {
  HWND on = Make(QL_PUSHBUTTON, "", 0, 0, 0, 44, 40, IDOK);
  HWND off = Make(QL_PUSHBUTTON, "", WS_DISABLED, 50, 0, 44, 40, IDOK);
  Paint();
  auto greens = [&](HWND w) {
    int n = 0;
    for (COLORREF c : Area(w, 4, 4, 39, 35)) n += Greenish(c);
    return n;
  };
  EXPECT_GT(greens(on), 20);
  EXPECT_EQ(greens(off), 0);  // created disabled: the grey face at once
  EnableWindow(off, TRUE);
  // No Paint call comes between, so enabling has to redraw the face at once.
  EXPECT_GT(greens(off), 20);
}

TEST_F(ButtonTest, AutomaticRadioGroup) {
  // The library is registered before the buttons are made, because r[0] already has the size of
  // its face when it is first measured.
  HINSTANCE own = LoadLibrary("facefix.dll");
  ASSERT_EQ(ADDRESLIB(own), 1);
  HWND r[3];
  // WS_GROUP on the first button opens the group; the one on the later button ends it, which keeps
  // that button's check out of reach.
  for (int i = 0; i < 3; ++i)
    r[i] = Make(QL_RADIOBUTTON, "", BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), 10 + 40 * i, 10,
                30, 30, 10 + i);
  HWND after = Make(QL_RADIOBUTTON, "", BS_AUTORADIOBUTTON | WS_GROUP, 10, 60, 30, 30, 20);
  RECT rc;
  GetClientRect(r[0], &rc);
  EXPECT_EQ(rc.right, 10);  // sized to its 8 x 6 face and the frame
  EXPECT_EQ(rc.bottom, 8);
  GetClientRect(r[1], &rc);
  EXPECT_EQ(rc.right, 30);  // no face: as created
  SendMessage(r[0], BM_SETCHECK, 1, 0);
  SendMessage(after, BM_SETCHECK, 1, 0);
  SendMessage(r[1], WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  EXPECT_EQ(SendMessage(r[1], BM_GETSTATE, 0, 0), 4);
  SendMessage(r[1], WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_EQ(SendMessage(r[0], BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(r[1], BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(r[2], BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(after, BM_GETCHECK, 0, 0), 1);  // another group
  // The two BM_SETCHECK messages caused no WM_COMMAND; the one record is from the click.
  EXPECT_EQ(told_of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(Clicks(11), 1);
  EXPECT_NE(GetFocus(), r[1]);  // takes the focus only with style 0x8000
  EXPECT_EQ(SendMessage(r[1], WM_GETDLGCODE, 0, 0), 0x2040);
  // Unregistered while the module is still loaded, so that no later face search uses a freed
  // handle.
  REMOVERESLIB(own);
  FreeLibrary(own);
}

TEST_F(ButtonTest, RadioFaceByCheckState) {
  HINSTANCE own = LoadLibrary("facefix.dll");
  ASSERT_EQ(ADDRESLIB(own), 1);
  HWND r = Make(QL_RADIOBUTTON, "", 0, 10, 10, 30, 30, 10);
  Paint();
  EXPECT_EQ(Pixel(r, 1, 1), 0xFFFFFFu);  // raised frame: white top-left
  EXPECT_EQ(GetGValue(Pixel(r, 3, 2)), 0xFF);  // the green unchecked face
  // The new frame and face are read without a Paint call: changing the check redraws the button
  // itself.
  SendMessage(r, BM_SETCHECK, 1, 0);
  EXPECT_EQ(Pixel(r, 1, 1), 0x808080u);  // checked: sunken
  EXPECT_EQ(GetRValue(Pixel(r, 3, 3)), 0xFF);  // the red checked face, shifted by (1, 1)
  REMOVERESLIB(own);
  FreeLibrary(own);
}

}  // namespace
}  // namespace ctltest
