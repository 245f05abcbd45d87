// The link-tool flyout of the palette: a short press opens nothing, a held one opens the row of link
// tools beside the button, and releasing over one of them makes it the palette's link-tool button.
#include <gtest/gtest.h>

#include "linkfly.h"
#include "quorlib.h"
#include "toolbox_fixture.h"
#include "winplat/clock.h"
#include "winplat/testing.h"

namespace {

using LinkFlyout = ToolBoxTest;

HWND Flyout() { return win::find_dialog_by_template(119); }

TEST_F(LinkFlyout, HoldChooseAndShortPress) {
  ResetLinkFlyout();
  ValidContext();
  OpenNavToolBoxes();
  ASSERT_TRUE(GetPalette());
  HWND palette = GetPalette()->GetHandle();
  HWND button = GetDlgItem(palette, 6412);
  ASSERT_NE(button, nullptr);

  // Released before the hold delay, without moving: no flyout.
  SendMessage(palette, CTLN_LBUTTONDOWN, (WPARAM)(UINT_PTR)button, 0);
  win::clock::advance(200);
  win::run_pending();
  SendMessage(palette, CTLN_LBUTTONUP, (WPARAM)(UINT_PTR)button, 0);
  win::clock::advance(600);
  win::run_pending();
  EXPECT_EQ(Flyout(), nullptr);
  EXPECT_EQ(CurrentLinkTool(), 6412);

  // Held: the flyout opens at the button's bottom right.
  SendMessage(palette, CTLN_LBUTTONDOWN, (WPARAM)(UINT_PTR)button, 0);
  win::clock::advance(600);
  win::run_pending();
  HWND fly = Flyout();
  ASSERT_NE(fly, nullptr);
  RECT b, f;
  GetWindowRect(button, &b);
  GetWindowRect(fly, &f);
  EXPECT_EQ(f.left, b.right);
  EXPECT_EQ(f.top, b.bottom);

  // Dragged over the note tool and released there.
  HWND note = GetDlgItem(fly, 6414);
  ASSERT_NE(note, nullptr);
  RECT n;
  GetWindowRect(note, &n);
  POINT over = {(n.left + n.right) / 2, (n.top + n.bottom) / 2};
  SetCursorPos(over.x, over.y);
  POINT inButton = over;
  ScreenToClient(button, &inButton);
  EXPECT_EQ(LinkFlyoutMove(button, inButton), 6414);
  SendMessage(palette, CTLN_LBUTTONUP, (WPARAM)(UINT_PTR)button, 0);
  win::run_pending();
  EXPECT_EQ(CurrentLinkTool(), 6414);
  EXPECT_EQ(GetDlgItem(palette, 6412), nullptr);
  HWND replaced = GetDlgItem(palette, 6414);
  ASSERT_NE(replaced, nullptr);
  RECT r;
  GetWindowRect(replaced, &r);
  EXPECT_EQ(r.left, b.left);
  EXPECT_EQ(r.top, b.top);
  EXPECT_FALSE(IsWindow(fly));
  ResetLinkFlyout();
}

}  // namespace
