// The standard controls inside a dialog: their messages, notifications and owner-draw traffic.
#include <filesystem>
#include <fstream>

#include "dialog_fixture.h"
#include "winplat/dos_path.h"

using namespace dlgtest;
namespace fs = std::filesystem;

namespace {

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_VISIBLE;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

LRESULT send(HWND dlg, int id, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
  return SendDlgItemMessage(dlg, id, m, wp, lp);
}

std::string text(HWND h) {
  char b[256] = {};
  GetWindowText(h, b, sizeof b);
  return b;
}

// Sends WM_CHAR straight to the control, with no key messages before it. The cast to uint8_t keeps
// a character above 127 from being widened into wParam as a negative number.
void type(HWND h, const std::string& s) {
  for (char c : s) SendMessage(h, WM_CHAR, uint8_t(c), 1);
}

// Sends the three messages directly in client coordinates, so no hit test takes place and the
// window gets the release wherever it lies. A release point outside the client area models a
// cancelled click.
void click_at(HWND h, int x, int y, int up_x, int up_y) {
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up_x, up_y));
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(up_x, up_y));
}

class ControlsTest : public DialogTest {
 protected:
  // Clears the record after creation, so the notifications a test compares begin with its own
  // actions. A failed creation is recorded and null is returned.
  HWND make(const std::vector<Item>& items) {
    HWND d = modeless(build(kPopup, {0, 0, 200, 150}, items), nullptr);
    EXPECT_NE(d, nullptr);
    seen().clear();
    return d;
  }
  // The first column of a list item's rectangle holding anything but the background; -1 for none.
  static int ink_left(HWND list, int item) {
    // Takes the item's top right pixel as background, so the text mustn't reach that corner.
    // Columns are the outer loop, which makes the first differing pixel the leftmost one.
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, WPARAM(item), (LPARAM)&r);
    COLORREF bg = screen_pixel(list, r.right - 1, r.top);
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y)
        if (screen_pixel(list, x, y) != bg) return x;
    return -1;
  }
};

TEST_F(ControlsTest, ButtonsClickOnReleaseInsideAfterTheCapture) {
  HWND dlg = make({{4, 4, 60, 12, 10, kChild | BS_AUTO3STATE, "Button", "Three"},
                   {4, 20, 60, 12, 11, kChild | BS_CHECKBOX, "Button", "Manual"},
                   {4, 36, 60, 14, 12, kChild | BS_PUSHBUTTON, "Button", "Push"},
                   {70, 4, 60, 40, 13, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, "Button", "Group"}});
  HWND three = GetDlgItem(dlg, 10), manual = GetDlgItem(dlg, 11), push = GetDlgItem(dlg, 12);
  HWND capture_at_click = (HWND)1;
  dlg_handler() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<BOOL> {
    if (m == WM_COMMAND) capture_at_click = GetCapture();
    return std::nullopt;
  };
  std::vector<UINT> states;
  // Three clicks take an automatic three-state button through checked, indeterminate and back to
  // clear: 1, 2, 0.
  for (int i = 0; i < 3; ++i) {
    click_at(three, 2, 2, 3, 3);
    states.push_back(UINT(SendMessage(three, BM_GETCHECK, 0, 0)));
  }
  EXPECT_EQ(states, (std::vector<UINT>{1, 2, 0}));
  EXPECT_EQ(capture_at_click, nullptr);
  click_at(manual, 2, 2, 3, 3);
  EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), 0);  // the program sets manual kinds
  seen().clear();
  click_at(push, 2, 2, 500, 500);  // released outside: no click
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(GetFocus(), push);
  SendMessage(push, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ(SendMessage(push, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
  SendMessage(push, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{12, BN_CLICKED}}));
  EXPECT_EQ(SendMessage(push, BM_GETSTATE, 0, 0), BST_FOCUS);
  // Style changes change the dialog code (the focused push button has the default look).
  EXPECT_EQ(SendMessage(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  SendMessage(push, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessage(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  SendMessage(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessage(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessage(GetDlgItem(dlg, 13), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, OwnerDrawButtonGetsDrawItem) {
  HWND dlg = make({{4, 4, 60, 14, 20, kChild | BS_OWNERDRAW, "Button", ""}});
  std::vector<std::pair<UINT, UINT>> draws;  // action, state
  dlg_handler() = [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<BOOL> {
    if (m != WM_DRAWITEM) return std::nullopt;
    auto* di = (DRAWITEMSTRUCT*)lp;
    EXPECT_EQ(di->CtlType, UINT(ODT_BUTTON));
    EXPECT_EQ(di->CtlID, 20u);
    draws.push_back({di->itemAction, di->itemState});
    return TRUE;
  };
  HWND b = GetDlgItem(dlg, 20);
  // With the focus elsewhere, the press has to bring it in first: the control draws the focus,
  // then the pressed state, then the released state with the focus kept. Clearing afterwards drops
  // anything drawn up to here.
  SetFocus(nullptr);
  draws.clear();
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(draws, (std::vector<std::pair<UINT, UINT>>{{ODA_FOCUS, ODS_FOCUS},
                                                        {ODA_SELECT, ODS_FOCUS | ODS_SELECTED},
                                                        {ODA_SELECT, ODS_FOCUS}}));
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{20, BN_CLICKED}}));
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, EditTypingLimitsAndNotifies) {
  HWND dlg = make({{4, 4, 100, 12, 30, kChild | WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE, "Edit", ""},
                   {4, 20, 30, 12, 31, kChild | WS_BORDER, "Edit", ""},
                   {4, 36, 100, 12, 32, kChild | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, "Edit", "fixed"}});
  HWND e = GetDlgItem(dlg, 30);
  // The limit is 4 characters, so "abcde" gives four pairs of EN_UPDATE and EN_CHANGE and then one
  // EN_MAXTEXT for the refused last letter. ES_UPPERCASE turns the rest into ABCD.
  send(dlg, 30, EM_LIMITTEXT, 4);
  type(e, "abcde");
  EXPECT_EQ(text(e), "ABCD");
  std::vector<std::pair<int, int>> expect;
  for (int i = 0; i < 4; ++i) {
    expect.push_back({30, EN_UPDATE});
    expect.push_back({30, EN_CHANGE});
  }
  expect.push_back({30, EN_MAXTEXT});
  EXPECT_EQ(commands(), expect);

  // Selection: clamped, swapped, packed as (min, max).
  send(dlg, 30, EM_SETSEL, 0, MAKELPARAM(3, 1));
  EXPECT_EQ(send(dlg, 30, EM_GETSEL), MAKELONG(1, 3));
  // 0xFFFF is cut to the text length, 4. The selection then covers C and D, so one backspace
  // removes both and leaves AB.
  send(dlg, 30, EM_SETSEL, 0, MAKELPARAM(2, 0xFFFF));
  EXPECT_EQ(send(dlg, 30, EM_GETSEL), MAKELONG(2, 4));
  SendMessage(e, WM_CHAR, VK_BACK, 1);
  EXPECT_EQ(text(e), "AB");
  send(dlg, 30, EM_SETSEL, 0, MAKELPARAM(0, 1));
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(text(e), "B");
  send(dlg, 30, EM_SETSEL, 0, MAKELPARAM(1, 1));
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(text(e), "BA");
  EXPECT_TRUE(send(dlg, 30, EM_GETMODIFY));

  // WM_SETTEXT is not limited and notifies only a real change.
  seen().clear();
  // The text has 11 characters against a limit of 4 and still goes in whole, in capitals. The
  // second call sets the same text and so adds no notification.
  SetWindowText(e, "longer text");
  SetWindowText(e, "longer text");
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{30, EN_UPDATE}, {30, EN_CHANGE}}));
  EXPECT_EQ(text(e), "LONGER TEXT");

  // Without ES_AUTOHSCROLL the field refuses what it cannot show; read-only refuses everything.
  HWND narrow = GetDlgItem(dlg, 31);
  type(narrow, std::string(40, 'W'));
  int shown = GetWindowTextLength(narrow);
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 40);
  seen().clear();
  type(GetDlgItem(dlg, 32), "x");
  SendMessage(GetDlgItem(dlg, 32), WM_CHAR, VK_BACK, 1);
  EXPECT_EQ(text(GetDlgItem(dlg, 32)), "fixed");
  EXPECT_TRUE(commands().empty());
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, MultiLineEditLinesAndLocalBlock) {
  HWND dlg = make({{4, 4, 180, 60, 40,
                    kChild | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
                    "Edit", ""}});
  HWND e = GetDlgItem(dlg, 40);
  SetWindowText(e, "one\r\ntwo\r\nthree");
  EXPECT_EQ(send(dlg, 40, EM_GETLINECOUNT), 3);
  EXPECT_EQ(send(dlg, 40, EM_LINEINDEX, 2), 10);
  EXPECT_EQ(send(dlg, 40, EM_LINEINDEX, 3), -1);
  EXPECT_EQ(send(dlg, 40, EM_LINELENGTH, 6), 3);
  // The answer depends on the key message passed with the query: for Enter the field claims all
  // keys, while with a null lParam it doesn't.
  MSG enter{e, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  EXPECT_TRUE(SendMessage(e, WM_GETDLGCODE, VK_RETURN, (LPARAM)&enter) & DLGC_WANTALLKEYS);
  EXPECT_FALSE(SendMessage(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
  // The caret stands after "one", so Enter splits there and adds an empty second line, which the
  // block read below contains as two breaks in a row.
  send(dlg, 40, EM_SETSEL, 0, MAKELPARAM(3, 3));
  SendMessage(e, WM_CHAR, 13, 1);
  EXPECT_EQ(send(dlg, 40, EM_GETLINECOUNT), 4);

  // The text lives in a local block that stays current; a block handed in is adopted, and the
  // previous one is left alone.
  auto h = (HLOCAL)(UINT_PTR)send(dlg, 40, EM_GETHANDLE);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ((const char*)LocalLock(h), "one\r\n\r\ntwo\r\nthree");
  LocalUnlock(h);
  // The 16 bytes hold "mine" and its terminator. The lock is released before the block is handed
  // over, since the control may have to resize or move it.
  HLOCAL mine = LocalAlloc(LMEM_MOVEABLE, 16);
  std::strcpy((char*)LocalLock(mine), "mine");
  LocalUnlock(mine);
  send(dlg, 40, EM_SETHANDLE, (WPARAM)(UINT_PTR)vok_handle_value(mine));
  EXPECT_EQ(text(e), "mine");
  // Adopting a block puts the selection at 0, so the X typed next goes in front: Xmine.
  EXPECT_EQ(send(dlg, 40, EM_GETSEL), 0);
  type(e, "X");
  EXPECT_STREQ((const char*)LocalLock(mine), "Xmine");
  LocalUnlock(mine);
  EXPECT_STREQ((const char*)LocalLock(h), "one\r\n\r\ntwo\r\nthree");
  LocalUnlock(h);
  // The control gave up this block when it took the other one, so the test must free it. The
  // adopted block now belongs to the control and isn't freed here.
  LocalFree(h);
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, MultiLineEditScrollsWithItsBar) {
  HWND dlg = make({{4, 4, 120, 30, 41, kChild | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                    "Edit", ""}});
  HWND e = GetDlgItem(dlg, 41);
  std::string t;
  // Ten lines each ending in a break make 11 lines, the last one empty. The upper end of the range
  // is the highest possible first line, so 11 - hi gives the number of lines shown; an upper end
  // of 8 would mean 3.
  for (int i = 0; i < 10; ++i) t += "line\r\n";
  SetWindowText(e, t.c_str());
  int lo = 0, hi = 0;
  GetScrollRange(e, SB_VERT, &lo, &hi);
  int vis = 10 + 1 - hi;  // lines shown
  EXPECT_GT(hi, 0);
  EXPECT_GT(vis, 0);
  SendMessage(e, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(send(dlg, 41, EM_GETFIRSTVISIBLELINE), 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 1);
  SendMessage(e, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(send(dlg, 41, EM_GETFIRSTVISIBLELINE), hi);
  // The caret at the end keeps the last line in view.
  send(dlg, 41, EM_SETSEL, 0, MAKELPARAM(0, 0));
  EXPECT_EQ(send(dlg, 41, EM_GETFIRSTVISIBLELINE), 0);
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, ListBoxContentsAndSearch) {
  HWND dlg = make({{4, 4, 80, 60, 50, kChild | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, "ListBox", ""}});
  for (const char* s : {"pear", "Apple", "fig", "banana"})
    send(dlg, 50, LB_ADDSTRING, 0, (LPARAM)s);
  EXPECT_EQ(send(dlg, 50, LB_ADDSTRING, 0, (LPARAM)"cherry"), 2);  // Apple banana [cherry] fig pear
  // LB_INSERTSTRING doesn't sort. -1 appends, so "aaa" lands at 5 although it would sort first,
  // and an index past the end is refused. The searches below count on this order.
  EXPECT_EQ(send(dlg, 50, LB_INSERTSTRING, WPARAM(-1), (LPARAM)"aaa"), 5);
  EXPECT_EQ(send(dlg, 50, LB_INSERTSTRING, 99, (LPARAM)"x"), LB_ERR);
  char b[32];
  EXPECT_EQ(send(dlg, 50, LB_GETTEXT, 0, (LPARAM)b), 5);
  EXPECT_STREQ(b, "Apple");
  EXPECT_EQ(send(dlg, 50, LB_GETTEXT, 9, (LPARAM)b), LB_ERR);
  EXPECT_EQ(send(dlg, 50, LB_GETTEXTLEN, 1), 6);
  // The search begins after the start index and wraps round, ignoring case. For "a", -1 finds
  // Apple at 0, 0 finds aaa at 5, and 5 wraps to 0 again. The exact form needs the whole string,
  // so "fi" fails where "FIG" finds 3.
  struct Find {
    UINT msg;
    int start;
    const char* text;
    int expect;
  } finds[] = {
      {LB_FINDSTRING, -1, "a", 0},     {LB_FINDSTRING, 0, "a", 5},   {LB_FINDSTRING, 5, "a", 0},
      {LB_FINDSTRING, -1, "FI", 3},    {LB_FINDSTRING, -1, "zz", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "FIG", 3}, {LB_FINDSTRINGEXACT, -1, "fi", LB_ERR},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(send(dlg, 50, f.msg, WPARAM(f.start), (LPARAM)f.text), f.expect);
  }
  EXPECT_EQ(send(dlg, 50, LB_SETITEMDATA, 2, 0x12345678), LB_OKAY);
  EXPECT_EQ(send(dlg, 50, LB_GETITEMDATA, 2), 0x12345678);
  // Program changes are silent; user changes notify.
  EXPECT_EQ(send(dlg, 50, LB_GETCURSEL), LB_ERR);
  EXPECT_EQ(send(dlg, 50, LB_SETCURSEL, 3), 3);
  // A bad index fails and also clears the selection made just before, as the next query shows.
  EXPECT_EQ(send(dlg, 50, LB_SETCURSEL, 42), LB_ERR);
  EXPECT_EQ(send(dlg, 50, LB_GETCURSEL), LB_ERR);
  EXPECT_EQ(send(dlg, 50, LB_SELECTSTRING, WPARAM(-1), (LPARAM)"ch"), 2);
  EXPECT_TRUE(commands().empty());
  HWND list = GetDlgItem(dlg, 50);
  SetFocus(nullptr);
  seen().clear();
  SetFocus(list);
  // LB_SELECTSTRING left cherry at 2 selected, so Down moves to 3. The double-click at y 1 hits
  // item 0 and gives a selection change before LBN_DBLCLK.
  SendMessage(list, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(send(dlg, 50, LB_GETCURSEL), 3);
  SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 1));
  EXPECT_EQ(send(dlg, 50, LB_GETCURSEL), 0);
  SetFocus(nullptr);
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{50, LBN_SETFOCUS},
                                                           {50, LBN_SELCHANGE},
                                                           {50, LBN_SELCHANGE},
                                                           {50, LBN_DBLCLK},
                                                           {50, LBN_KILLFOCUS}}));
  EXPECT_EQ(send(dlg, 50, LB_DELETESTRING, 0), 5);
  EXPECT_EQ(send(dlg, 50, LB_DELETESTRING, 7), LB_ERR);
  EXPECT_EQ(send(dlg, 50, LB_GETCOUNT), 5);
  // The bar shows only while the items exceed the view.
  EXPECT_FALSE(style(list) & WS_VSCROLL);
  for (int i = 0; i < 10; ++i) send(dlg, 50, LB_ADDSTRING, 0, (LPARAM)"more");
  EXPECT_TRUE(style(list) & WS_VSCROLL);
  send(dlg, 50, LB_RESETCONTENT);
  EXPECT_FALSE(style(list) & WS_VSCROLL);
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, MultipleSelectionLists) {
  HWND dlg = make({{4, 4, 80, 60, 51, kChild | WS_BORDER | LBS_EXTENDEDSEL | LBS_NOTIFY, "ListBox", ""}});
  for (const char* s : {"a", "b", "c", "d"}) send(dlg, 51, LB_ADDSTRING, 0, (LPARAM)s);
  EXPECT_EQ(send(dlg, 51, LB_SETCURSEL, 1), LB_ERR);
  send(dlg, 51, LB_SETSEL, TRUE, 3);
  send(dlg, 51, LB_SETSEL, TRUE, 1);
  EXPECT_EQ(send(dlg, 51, LB_GETSELCOUNT), 2);
  // Items are selected as 3, then 1, yet reported in list order as 1, 3. The buffer holds 16-bit
  // indices, and its size is given in items, not bytes.
  int16_t got[8] = {};
  EXPECT_EQ(send(dlg, 51, LB_GETSELITEMS, 8, (LPARAM)got), 2);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 3);
  // Index -1 stands for the whole list. With nothing selected, LB_GETCURSEL still answers 2 below,
  // because in such a list it reports the caret item.
  send(dlg, 51, LB_SETSEL, FALSE, LPARAM(-1));
  EXPECT_EQ(send(dlg, 51, LB_GETSELCOUNT), 0);
  send(dlg, 51, LB_SETCARETINDEX, 2);
  EXPECT_EQ(send(dlg, 51, LB_GETCARETINDEX), 2);
  EXPECT_EQ(send(dlg, 51, LB_GETCURSEL), 2);
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, ListBoxTabStopsInDialogUnits) {
  HWND dlg = make({{4, 4, 190, 60, 52, kChild | WS_BORDER | LBS_USETABSTOPS, "ListBox", ""},
                   {4, 70, 80, 20, 53, kChild | WS_BORDER, "ListBox", ""}});
  HWND list = GetDlgItem(dlg, 52);
  for (const char* s : {"X", "\tX", "\t\tX", "\t\t\t\tX"}) send(dlg, 52, LB_ADDSTRING, 0, (LPARAM)s);
  UpdateWindow(dlg);
  // Turns horizontal dialog units into pixels for this dialog's font, so the expected columns hold
  // whatever the font's size.
  auto px = [&](int units) {
    RECT r{0, 0, units, 0};
    MapDialogRect(dlg, &r);
    return int(r.right);
  };
  // The cases run in order on one list, so the last one proves that an empty set undoes the
  // earlier stops. A single stop repeats. Past several stops the last gap goes on: after 5, 9, 13
  // the fourth tab falls at 17, that is 13 + (13 - 9), computed here from the pixel positions so
  // that rounding agrees.
  struct Case {
    const char* name;
    std::vector<int16_t> stops;  // sent as they are; empty: LB_SETTABSTOPS(0, NULL)
    bool send;
    int one, two, four;  // where "\tX", "\t\tX" and "\t\t\t\tX" put X, in pixels
  } cases[] = {
      {"default", {}, false, px(32), 2 * px(32), 4 * px(32)},
      {"every 12", {12}, true, px(12), 2 * px(12), 4 * px(12)},
      {"5 9 13 then on by 4", {5, 9, 13}, true, px(5), px(9), 2 * px(13) - px(9)},
      {"back to the default", {}, true, px(32), 2 * px(32), 4 * px(32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.send) {
      EXPECT_TRUE(send(dlg, 52, LB_SETTABSTOPS, WPARAM(c.stops.size()),
                       c.stops.empty() ? 0 : (LPARAM)c.stops.data()));
      UpdateWindow(list);
    }
    // Row 0 has no tab, so its ink gives the left margin plus the letter's own blank edge.
    // Subtracting it leaves the pure tab distance in the other rows.
    int x0 = ink_left(list, 0);
    ASSERT_GE(x0, 0);
    EXPECT_EQ(ink_left(list, 1) - x0, c.one);
    EXPECT_EQ(ink_left(list, 2) - x0, c.two);
    EXPECT_EQ(ink_left(list, 3) - x0, c.four);
  }
  int16_t stop = 12;
  EXPECT_FALSE(send(dlg, 53, LB_SETTABSTOPS, 1, (LPARAM)&stop));  // without LBS_USETABSTOPS
  DestroyWindow(dlg);
}

// Owner-drawn lists: measured inside their creation (the dialog already finds them), drawn with the
// focus-off / unselect / select / focus-on sequence, told of deleted items.
TEST_F(ControlsTest, OwnerDrawListTraffic) {
  std::vector<std::string> log;
  bool found_in_measure = false;
  dlg_handler() = [&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<BOOL> {
    char b[80];
    if (m == WM_MEASUREITEM) {
      auto* mi = (MEASUREITEMSTRUCT*)lp;
      found_in_measure = GetDlgItem(h, int(mi->CtlID)) != nullptr;
      std::snprintf(b, sizeof b, "measure %u %u %u", mi->CtlType, mi->CtlID, mi->itemID);
      log.push_back(b);
      mi->itemHeight = 17;
      return TRUE;
    }
    if (m == WM_INITDIALOG) log.push_back("init");
    if (m == WM_DRAWITEM) {
      auto* di = (DRAWITEMSTRUCT*)lp;
      // Drawing of whole items is answered but not logged: how often it happens depends on
      // painting, and the log is for focus and selection changes.
      if (di->itemAction == ODA_DRAWENTIRE) return TRUE;
      // The cast to a signed 16-bit value makes the item number of an empty list print as -1.
      std::snprintf(b, sizeof b, "draw %d %u %u", int(int16_t(di->itemID)), di->itemAction, di->itemState);
      log.push_back(b);
      return TRUE;
    }
    if (m == WM_DELETEITEM) {
      auto* di = (DELETEITEMSTRUCT*)lp;
      std::snprintf(b, sizeof b, "delete %u %lu", di->itemID, (unsigned long)di->itemData);
      log.push_back(b);
      return TRUE;
    }
    return std::nullopt;
  };
  HWND dlg = modeless(build(kPopup, {0, 0, 200, 150},
                            {{4, 4, 80, 60, 60, kChild | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_NOTIFY, "ListBox", ""}}),
                      nullptr);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(found_in_measure);
  ASSERT_GE(log.size(), 2u);
  // The fields are control type 2 (ODT_LISTBOX), control id 60 and item 0. Measuring comes before
  // WM_INITDIALOG, so a program can't put off its preparation until then.
  EXPECT_EQ(log[0], "measure 2 60 0");
  EXPECT_EQ(log[1], "init");
  EXPECT_EQ(send(dlg, 60, LB_GETITEMHEIGHT), 17);
  HWND list = GetDlgItem(dlg, 60);
  SetFocus(nullptr);
  // The list has no LBS_HASSTRINGS, so lParam isn't read as a string: 100 and 200 are stored as
  // item data.
  send(dlg, 60, LB_ADDSTRING, 0, 100);
  send(dlg, 60, LB_ADDSTRING, 0, 200);
  EXPECT_EQ(send(dlg, 60, LB_GETITEMDATA, 1), 200);
  SetFocus(list);
  send(dlg, 60, LB_SETCURSEL, 0);
  log.clear();
  SendMessage(list, WM_KEYDOWN, VK_DOWN, 1);
  // Actions are 2 for ODA_SELECT and 4 for ODA_FOCUS; states add 1 for selected and 16 for focus.
  // Item 0 loses the focus while still selected (4 1) and then the selection (2 0); item 1 is
  // selected (2 1) and then focused, 16 + 1 = 17.
  EXPECT_EQ(log, (std::vector<std::string>{"draw 0 4 1", "draw 0 2 0", "draw 1 2 1", "draw 1 4 17"}));
  log.clear();
  send(dlg, 60, LB_RESETCONTENT);
  EXPECT_EQ(log, (std::vector<std::string>{"delete 1 200", "delete 0 100"}));
  log.clear();
  SetFocus(nullptr);
  SetFocus(list);
  // An empty list still shows its focus, as item -1: state 0 on losing it, 16 on gaining it.
  EXPECT_EQ(log, (std::vector<std::string>{"draw -1 4 0", "draw -1 4 16"}));
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, DropDownListComboDropsSelectsAndCloses) {
  HWND dlg = make({{4, 4, 80, 60, 70, kChild | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, "ComboBox", ""},
                   {4, 70, 80, 40, 71, kChild | CBS_DROPDOWN, "ComboBox", ""}});
  HWND combo = GetDlgItem(dlg, 70);
  for (const char* s : {"3", "1", "2"}) send(dlg, 70, CB_ADDSTRING, 0, (LPARAM)s);
  HWND list = nullptr;
  // The drop-down list is a top-level window and not a child of the dialog, so GetDlgItem can't
  // find it. It is searched by class and id 1000; a later match overwrites an earlier one.
  EnumWindows([](HWND h, LPARAM lp) -> BOOL {
    char b[16];
    GetClassName(h, b, sizeof b);
    if (std::string(b) == "ComboLBox" && GetWindowWord(h, GWW_ID) == 1000) *(HWND*)lp = h;
    return TRUE;
  }, (LPARAM)&list);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(IsWindowVisible(list));
  HWND edit = GetDlgItem(GetDlgItem(dlg, 71), 1001);
  ASSERT_NE(edit, nullptr);
  char cls[16];
  GetClassName(edit, cls, sizeof cls);
  EXPECT_STREQ(cls, "Edit");

  EXPECT_EQ(send(dlg, 70, CB_SETCURSEL, 1), 1);
  EXPECT_EQ(text(combo), "2");
  EXPECT_TRUE(commands().empty());

  SetFocus(combo);
  EXPECT_EQ(GetFocus(), combo);
  seen().clear();
  SendMessage(combo, WM_KEYDOWN, VK_F4, 1);
  EXPECT_TRUE(send(dlg, 70, CB_GETDROPPEDSTATE));
  EXPECT_TRUE(IsWindowVisible(list));
  // The open list takes the capture, so a click outside still reaches it and can close it. Keys go
  // on to the combo box, which keeps the focus.
  EXPECT_EQ(GetCapture(), list);
  SendMessage(combo, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(text(combo), "3");
  // Starts true, so the check below fails if CBN_CLOSEUP never comes. The handler asks for the
  // state during the notification: the list must already count as closed.
  bool dropped_at_closeup = true;
  dlg_handler() = [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<BOOL> {
    if (m == WM_COMMAND && HIWORD(lp) == CBN_CLOSEUP)
      dropped_at_closeup = SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
    return std::nullopt;
  };
  MSG enter{combo, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessage(dlg, &enter));  // the list closes; the dialog gets no IDOK
  EXPECT_FALSE(dropped_at_closeup);
  auto cmds = commands();
  EXPECT_EQ(cmds, (std::vector<std::pair<int, int>>{
                      {70, CBN_DROPDOWN}, {70, CBN_SELCHANGE}, {70, CBN_SELENDOK}, {70, CBN_CLOSEUP}}));
  EXPECT_EQ(GetCapture(), nullptr);

  // Mouse: the list under the capture highlights without notifying and commits on release.
  seen().clear();
  send(dlg, 70, CB_SHOWDROPDOWN, TRUE);
  RECT ir;
  SendMessage(list, LB_GETITEMRECT, 0, (LPARAM)&ir);
  SendMessage(list, WM_MOUSEMOVE, 0, MAKELPARAM(3, ir.top + 2));
  // The move changes the current selection to 0 at once, without a notification. With the mouse,
  // CBN_SELCHANGE comes last, after the close; with the keys it came before CBN_SELENDOK.
  EXPECT_EQ(send(dlg, 70, CB_GETCURSEL), 0);
  SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(3, ir.top + 2));
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{
                            {70, CBN_DROPDOWN}, {70, CBN_SELENDOK}, {70, CBN_CLOSEUP}, {70, CBN_SELCHANGE}}));
  // Escape and a click outside cancel; the selection stays.
  for (int how = 0; how < 2; ++how) {
    seen().clear();
    send(dlg, 70, CB_SHOWDROPDOWN, TRUE);
    // The mouse left item 0 selected. Down goes to 1 in the first round and, since cancelling
    // keeps it, to 2 in the second, so both rounds have a change to report.
    SendMessage(combo, WM_KEYDOWN, VK_DOWN, 1);
    if (how == 0)
      SendMessage(combo, WM_KEYDOWN, VK_ESCAPE, 1);
    else
      SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-300, -300));
    EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{
                              {70, CBN_DROPDOWN}, {70, CBN_SELCHANGE}, {70, CBN_SELENDCANCEL}, {70, CBN_CLOSEUP}}));
    EXPECT_FALSE(send(dlg, 70, CB_GETDROPPEDSTATE));
  }
  seen().clear();
  send(dlg, 70, CB_SHOWDROPDOWN, FALSE);
  SendMessage(combo, WM_CHAR, 27, 1);
  EXPECT_TRUE(commands().empty());

  // A drop-down's field passes the list keys to its combo box.
  send(dlg, 71, CB_ADDSTRING, 0, (LPARAM)"x");
  SetFocus(edit);
  seen().clear();
  SendMessage(edit, WM_KEYDOWN, VK_F4, 1);
  EXPECT_TRUE(send(dlg, 71, CB_GETDROPPEDSTATE));
  MSG esc{edit, WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessage(dlg, &esc));
  EXPECT_FALSE(send(dlg, 71, CB_GETDROPPEDSTATE));
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{
                            {71, CBN_DROPDOWN}, {71, CBN_SELENDCANCEL}, {71, CBN_CLOSEUP}}));
  DestroyWindow(dlg);
  // The list isn't in the dialog's child tree, so its combo box has to destroy it.
  EXPECT_FALSE(IsWindow(list));
}

TEST_F(ControlsTest, SimpleComboShowsItsListAndFillsTheField) {
  HWND dlg = make({{4, 4, 80, 60, 72, kChild | CBS_SIMPLE | CBS_SORT, "ComboBox", ""}});
  HWND combo = GetDlgItem(dlg, 72);
  for (const char* s : {"pear", "apple"}) send(dlg, 72, CB_ADDSTRING, 0, (LPARAM)s);
  HWND list = GetDlgItem(combo, 1000), edit = GetDlgItem(combo, 1001);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT ir;
  SendMessage(list, LB_GETITEMRECT, 1, (LPARAM)&ir);
  seen().clear();
  // Sorted, pear is item 1. Press and release together give one CBN_SELCHANGE, with no drop or
  // close notifications, as this list stays visible.
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, ir.top + 2));
  SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(3, ir.top + 2));
  EXPECT_EQ(text(edit), "pear");
  EXPECT_EQ(send(dlg, 72, CB_GETCURSEL), 1);
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{72, CBN_SELCHANGE}}));
  SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, ir.top + 2));
  EXPECT_EQ(commands().back(), std::make_pair(72, int(CBN_DBLCLK)));
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, ScrollBarsRangePositionAndNotifications) {
  HWND dlg = make({{4, 4, 10, 60, 80, kChild | SBS_VERT, "ScrollBar", ""}});
  HWND bar = GetDlgItem(dlg, 80);
  SetScrollRange(bar, SB_CTL, 1, 5, FALSE);
  // Setting the range 1 to 5 pulled the position up to 1, which is returned here as the old value.
  // The 9 is then cut to 5.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 9, TRUE), 1);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);
  int lo = -1, hi = -1;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 5);
  std::vector<std::pair<int, HWND>> codes;
  dlg_handler() = [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<BOOL> {
    // wParam holds the scroll code. The bar's handle travels in the high word of lParam, so it is
    // widened back to a window handle for the comparison.
    if (m == WM_VSCROLL) codes.push_back({int(wp), (HWND)(UINT_PTR)HIWORD(lp)});
    return std::nullopt;
  };
  SendMessage(bar, WM_KEYDOWN, VK_DOWN, 1);
  SendMessage(bar, WM_KEYUP, VK_DOWN, 1);
  SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));  // the top arrow
  SendMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(codes, (std::vector<std::pair<int, HWND>>{
                       {SB_LINEDOWN, bar}, {SB_ENDSCROLL, bar}, {SB_LINEUP, bar}, {SB_ENDSCROLL, bar}}));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);  // the receiver moves the thumb

  // A window's bar: 0-100 by default; an empty range hides it and the client grows.
  HWND w = top("Bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
  GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 100);
  RECT before, after;
  GetClientRect(w, &before);
  // An equal minimum and maximum hides the bar and gives its width to the client area; a real
  // range takes that width back.
  SetScrollRange(w, SB_VERT, 0, 0, TRUE);
  GetClientRect(w, &after);
  EXPECT_EQ(after.right - before.right, GetSystemMetrics(SM_CXVSCROLL));
  SetScrollRange(w, SB_VERT, 0, 10, TRUE);
  GetClientRect(w, &after);
  EXPECT_EQ(after.right, before.right);
  DestroyWindow(dlg);
}

class DirListTest : public ControlsTest {
 protected:
  // Makes a temporary tree with a C and a D drive. The template is an array because mkdtemp writes
  // the final name into it. Clearing all drive roots first leaves just these two to be listed,
  // whatever the machine was set to before.
  void SetUp() override {
    ControlsTest::SetUp();
    char tmpl[] = "/tmp/vok-dirlist-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    for (const char* d : {"C/VOK/MAPS", "C/VOK/DB", "D"}) fs::create_directories(m_root / d);
    for (const char* f : {"C/VOK/vok.ini", "C/VOK/Readme", "C/VOK/a.bmp"}) std::ofstream(m_root / f) << "x";
    win::MachineConfig& mc = win::machine_mut();
    for (auto& d : mc.drives) d.root.clear();
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.drives['D' - 'A'].root = (m_root / "D").string();
    win::dos::reset_files();
  }
  void TearDown() override {
    win::dos::reset_files();
    ControlsTest::TearDown();
    fs::remove_all(m_root);
  }
  static std::vector<std::string> items(HWND dlg, int id) {
    std::vector<std::string> v;
    int n = int(send(dlg, id, LB_GETCOUNT));
    for (int i = 0; i < n; ++i) {
      char b[64];
      send(dlg, id, LB_GETTEXT, WPARAM(i), (LPARAM)b);
      v.push_back(b);
    }
    return v;
  }
  fs::path m_root;
};

TEST_F(DirListTest, FillsDrivesDirectoriesAndFilesInWindowsForm) {
  HWND dlg = make({{4, 4, 80, 80, 90, kChild | WS_VSCROLL | LBS_SORT, "ListBox", ""},
                   {90, 4, 80, 10, 91, WS_CHILD | WS_VISIBLE, "Static", ""}});
  char request[64] = "C:\\VOK\\*.*";
  // DlgDirList rewrites the request: the path is split off and becomes the current directory, and
  // the pattern alone stays in the buffer, which therefore has to be writable.
  ASSERT_NE(DlgDirList(dlg, request, 90, 91, DDL_DIRECTORY | DDL_DRIVES), 0);
  EXPECT_STREQ(request, "*.*");
  EXPECT_EQ(items(dlg, 90), (std::vector<std::string>{"a.bmp", "readme", "vok.ini", "[..]", "[db]",
                                                      "[maps]", "[-c-]", "[-d-]"}));
  char path[64];
  GetDlgItemText(dlg, 91, path, sizeof path);
  EXPECT_STREQ(path, "C:\\VOK");

  // Only the kinds asked, in a sub-directory named without a pattern.
  std::strcpy(request, "maps");
  // 0xC010 joins the exclusive bit 0x8000 with drives 0x4000 and directories 0x10, so plain files
  // would be left out. The name has no drive and is taken relative to C:\VOK, where the first call
  // left the current directory.
  ASSERT_NE(DlgDirList(dlg, request, 90, 91, 0xC010), 0);
  EXPECT_EQ(items(dlg, 90), (std::vector<std::string>{"[..]", "[-c-]", "[-d-]"}));
  GetDlgItemText(dlg, 91, path, sizeof path);
  EXPECT_STREQ(path, "C:\\VOK\\MAPS");

  // A bad directory changes nothing.
  std::strcpy(request, "C:\\NOWHERE\\*.*");
  EXPECT_EQ(DlgDirList(dlg, request, 90, 91, DDL_DIRECTORY), 0);
  EXPECT_EQ(items(dlg, 90).size(), 3u);
  EXPECT_EQ(win::dos::current_directory(), "C:\\VOK\\MAPS");

  // DlgDirSelect undoes the list's notation: a directory loses its brackets and gains a backslash,
  // [-d-] becomes d:, and both return TRUE. A file returns FALSE, and one without an extension
  // gets a dot at the end.
  struct Sel {
    const char* entry;
    const char* out;
    BOOL is_dir;
  } sels[] = {{"[..]", "..\\", TRUE}, {"[-d-]", "d:", TRUE}, {"[maps]", "maps\\", TRUE},
              {"vok.ini", "vok.ini", FALSE}, {"readme", "readme.", FALSE}};
  for (const Sel& s : sels) {
    SCOPED_TRACE(s.entry);
    send(dlg, 90, LB_RESETCONTENT);
    send(dlg, 90, LB_ADDSTRING, 0, (LPARAM)s.entry);
    send(dlg, 90, LB_SETCURSEL, 0);
    char out[64];
    EXPECT_EQ(DlgDirSelect(dlg, out, 90), s.is_dir);
    EXPECT_STREQ(out, s.out);
  }
  DestroyWindow(dlg);
}

}  // namespace
