/*
 * Checks how the static control passes input on to its parent and how it paints. The fixture logs
 * what the parent is told, and answer() lets a test choose the parent's reply, so both directions
 * of a forwarded message can be seen. Painting is judged by reading pixels back after Paint.
 */
#include "ctl_fixture.h"

namespace ctltest {
namespace {

using StaticTest = CtlTest;

TEST_F(StaticTest, InputHandedToTheParent) {
  // Style 0x8000 turns the forwarding on; the control made without it further down tells its
  // parent nothing about the cursor.
  HWND s = Make(QL_STATIC, "", 0x8000, 0, 0, 0, 0, 9);
  answer() = [](UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == CTLN_SETCURSOR) return 77;
    return std::nullopt;
  };
  // For keys and scrolling the control's id 9 replaces the high word of lParam: 0x00500001 arrives
  // as MAKELONG(1, 9). Mouse messages keep their position in lParam and name the control in
  // wParam, by id for moves and double clicks and by window handle for button down and up.
  const struct {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    UINT told;
    WPARAM told_wp;
    LPARAM told_lp;
  } cases[] = {
      {WM_KEYDOWN, VK_DOWN, 0x00500001, CTLN_KEYDOWN, VK_DOWN, MAKELONG(1, 9)},
      {WM_HSCROLL, SB_LINEDOWN, MAKELONG(7, 0), CTLN_HSCROLL, SB_LINEDOWN, MAKELONG(7, 9)},
      {WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(3, 0), CTLN_VSCROLL, SB_THUMBPOSITION, MAKELONG(3, 9)},
      {WM_MOUSEMOVE, 0, MAKELONG(2, 3), CTLN_MOUSEMOVE, 9, MAKELONG(2, 3)},
      {WM_LBUTTONDOWN, 0, MAKELONG(2, 3), CTLN_LBUTTONDOWN, (WPARAM)(UINT_PTR)s, MAKELONG(2, 3)},
      {WM_LBUTTONUP, 0, MAKELONG(2, 3), CTLN_LBUTTONUP, (WPARAM)(UINT_PTR)s, MAKELONG(2, 3)},
      {WM_LBUTTONDBLCLK, 0, MAKELONG(2, 3), CTLN_LBUTTONDBLCLK, 9, MAKELONG(2, 3)},
      {WM_SETCURSOR, (WPARAM)(UINT_PTR)s, MAKELONG(HTCLIENT, WM_MOUSEMOVE), CTLN_SETCURSOR,
       (WPARAM)(UINT_PTR)s, MAKELONG(HTCLIENT, WM_MOUSEMOVE)},
  };
  for (auto c : cases) {
    told().clear();
    LRESULT r = SendMessage(s, c.msg, c.wp, c.lp);
    ASSERT_EQ(told().size(), 1u) << std::hex << c.msg;
    EXPECT_EQ(told()[0].msg, c.told);
    EXPECT_EQ(told()[0].wp, c.told_wp) << std::hex << c.msg;
    EXPECT_EQ(told()[0].lp, c.told_lp) << std::hex << c.msg;
    if (c.msg == WM_SETCURSOR) {
      // The parent's reply must come back as the control's own result.
      EXPECT_EQ(r, 77);
    }
  }
  // DLGC_STATIC (0x100) with DLGC_WANTARROWS (1), so a dialog leaves the arrow keys to the
  // control.
  EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), 0x101);

  HWND plain = Make(QL_STATIC, "", 0, 0, 0, 10, 10, 8);
  told().clear();
  SendMessage(plain, WM_SETCURSOR, (WPARAM)(UINT_PTR)plain, MAKELONG(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_TRUE(told().empty());
}

TEST_F(StaticTest, PaintsPictureThenTextAndGreysWhenDisabled) {
  HWND s = Make(QL_STATIC, "Label", 0x4000 | 0x2000, 10, 10, 120, 30, 9);
  HWND bare = Make(QL_STATIC, "", 0, 10, 60, 120, 30, 8);
  Paint();
  ASSERT_EQ(told_of(CTLN_PAINT).size(), 2u);
  EXPECT_EQ(told_of(CTLN_PAINT)[0].wp, 9);
  EXPECT_EQ(Pixel(s, 0, 0), 0x808080u);   // sunken contour
  EXPECT_EQ(Pixel(s, 119, 29), 0xFFFFFFu);
  EXPECT_EQ(Pixel(s, 100, 15), GetSysColor(COLOR_BTNFACE));  // filled background
  // Counts pure black pixels in the area where the text starts, clear of the contour.
  auto black = [&] {
    int n = 0;
    for (int x = 4; x < 60; ++x)
      for (int y = 2; y < 28; ++y) n += Pixel(s, x, y) == 0;
    return n;
  };
  const int enabled = black();
  EXPECT_GT(enabled, 10);

  RECT rc;
  EnableWindow(s, FALSE);
  EXPECT_TRUE(GetUpdateRect(s, &rc, FALSE));
  EnableWindow(bare, FALSE);
  EXPECT_FALSE(GetUpdateRect(bare, &rc, FALSE));  // no text: nothing to repaint
  Paint();
  // Fewer than three quarters of the black pixels may remain: from 100, at most 74.
  EXPECT_LT(black() * 4, enabled * 3);  // dimmed through the grey pattern
}

}  // namespace
}  // namespace ctltest
