// "Select - Icons", scripted over a user base made with the engine.
#include <filesystem>
#include <string>
#include <vector>

#include "icondlg.h"
#include "icons_dlgtest.h"
#include "iconsres.h"
#include "ordbox.h"

namespace {

class IconDialogs : public IconDialogTest {
 protected:
  // Stores a bitmap under the name and returns its address. The newest bitmap goes to the front of
  // the display list, so entry 0 is the one just stored: after A, B, C, D the list reads D, C, B,
  // A.
  DWORD Store(const char* name) {
    HDC screen = GetDC(0);
    HBITMAP b32 = CreateCompatibleBitmap(screen, 32, 32), b16 = CreateCompatibleBitmap(screen, 16, 16);
    EXPECT_EQ(StoreBitmap(name, nullptr, 0, b32, b16), 1);
    DeleteObject(b32);
    DeleteObject(b16);
    ReleaseDC(0, screen);
    return IconListEntries()[0].address;
  }
  // Selects the item of that name alone and presses the button.
  static void MoveItem(HWND d, int list, const char* name, int button) {
    HWND l = GetDlgItem(d, list);
    // Index -1 makes LB_SETSEL act on the whole multiple-selection list, so what an earlier move
    // left selected does not travel along.
    SendMessage(l, LB_SETSEL, FALSE, -1);
    LRESULT i = SendMessage(l, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)name);
    ASSERT_GE(i, 0) << name;
    SendMessage(l, LB_SETSEL, TRUE, i);
    // LB_SETSEL sends no notification to the parent. The dialog must be told by hand, or the
    // button would not be enabled for the new selection.
    SendMessage(d, WM_COMMAND, WPARAM(list), MAKELPARAM(WORD(UINT_PTR(l)), LBN_SELCHANGE));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, button)));
    SendMessage(d, WM_COMMAND, WPARAM(button), 0);
  }
};

TEST_F(IconDialogs, SelectKeepsPlacesAndFlags) {
  DWORD a = Store("A"), b = Store("B"), c = Store("C"), d = Store("D");
  // Entry 0 is D, the last one stored; entries 1 to 3 are C, B and A.
  TIconDisplayEntry kept[3] = {IconListEntries()[1], IconListEntries()[2], IconListEntries()[3]};
  kept[1].flags = 0;  // B hidden
  ASSERT_TRUE(SetIconList(kept, 3));  // C, B, A; D left out
  std::vector<std::string> unselected, selected, after;
  win::Script s;
  OnDialog(s, IDD_SELECTICONS, [&](HWND w) {
        unselected = Items(GetDlgItem(w, IDC_UNSELICONS));
        selected = Items(GetDlgItem(w, IDC_SELICONS));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_TOSELECTED)));
        // B goes out and comes back to its old place, second, still hidden. D was not in the list
        // before, so it lands at the end and counts as shown: C, B, A becomes C, B, D.
        MoveItem(w, IDC_SELICONS, "B", IDC_TOUNSELECTED);
        MoveItem(w, IDC_UNSELICONS, "B", IDC_TOSELECTED);
        MoveItem(w, IDC_SELICONS, "A", IDC_TOUNSELECTED);
        MoveItem(w, IDC_UNSELICONS, "D", IDC_TOSELECTED);
        after = Items(GetDlgItem(w, IDC_SELICONS));
        // Posted, not sent, so that the dialog closes after this step has returned.
        PostMessage(w, WM_COMMAND, IDOK, 0);
      });
  TSelectIconsDlg dialog;
  EXPECT_EQ(dialog.Run(0), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(unselected, std::vector<std::string>{"D"});
  EXPECT_EQ(selected, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(after, (std::vector<std::string>{"C", "B", "D"}));
  ASSERT_EQ(IconListCount(), 3);
  const TIconDisplayEntry* e = IconListEntries();
  EXPECT_EQ(e[0].address, c);
  EXPECT_EQ(e[1].address, b);
  EXPECT_EQ(e[1].flags, 0);
  EXPECT_EQ(e[2].address, d);
  EXPECT_EQ(e[2].flags, IE_SHOWN);
  EXPECT_EQ(IconIndexEntries(), nullptr);  // the lookup copy was released
  (void)a;
}

TEST_F(IconDialogs, LayoutClearsAMarkWithoutRemovingTheEntry) {
  DWORD a = Store("A"), b = Store("B");
  win::Script s;
  OnDialog(s, IDD_LAYOUTICONS, [&](HWND w) {
    HWND box = GetDlgItem(w, IDC_BMPLIST);
    EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 2);
    // The first number is the item, the second the new mark. Clearing it hides A, but both entries
    // must survive OK: B shown, A with flags 0.
    SendMessage(box, OBM_SETMARK, 1, 0);  // A, second in the list
    PostMessage(w, WM_COMMAND, IDOK, 0);
  });
  TLayoutIconsDlg dialog;
  EXPECT_EQ(dialog.Run(0), 1);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(IconListCount(), 2);
  EXPECT_EQ(IconListEntries()[0].address, b);
  EXPECT_EQ(IconListEntries()[0].flags, IE_SHOWN);
  EXPECT_EQ(IconListEntries()[1].address, a);
  EXPECT_EQ(IconListEntries()[1].flags, 0);
  EXPECT_TRUE(AnyIconShown());
}

TEST_F(IconDialogs, SelectWithoutBitmaps) {
  // Nothing is stored in this test, so Run gives -1 after one message and no script is needed.
  TSelectIconsDlg dialog;
  EXPECT_EQ(dialog.Run(0), -1);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "The data base does not contain  any BITMAP feature.");
}

}  // namespace
