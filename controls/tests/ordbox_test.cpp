/*
 * Drives the order box with list box messages, its own OBM_ messages and simulated mouse and keys,
 * and reads the outcome back the same way. Items are byte records made by Record; MakeBox adds
 * them with data 100, 101 and so on, so that an item can be recognised after it has moved.
 * Notifications to the parent are collected by the fixture and filtered by Codes, so a test clears
 * that log just before the action it wants to observe.
 */
#include <cstring>
#include <string>

#include "ctl_fixture.h"
#include "ordbox.h"

namespace ctltest {
namespace {

// A record of the 0xE000 style: flag word, 32-bit data, text.
std::string Record(WORD flags, DWORD data, const char* text) {
  // Six zero bytes: flags at offset 0 and data at offset 2, with the text from offset 6. Copying
  // byte by byte avoids the padding a struct could put before the 32-bit value.
  std::string r(6, '\0');
  std::memcpy(&r[0], &flags, 2);
  std::memcpy(&r[2], &data, 4);
  return r + text + std::string(1, '\0');
}

class OrderBoxTest : public CtlTest {
 protected:
  HWND MakeBox(DWORD style, int height, const std::vector<const char*>& texts) {
    HWND box = Make(QL_ORDERBOX, "", style | WS_VSCROLL | WS_BORDER, 5, 5, 200, height, 40);
    for (size_t i = 0; i < texts.size(); ++i) {
      std::string r = Record(0, DWORD(100 + i), texts[i]);
      // Each add must return the next index, which shows that items are appended in order.
      EXPECT_EQ(SendMessage(box, LB_ADDSTRING, 0, (LPARAM)r.data()), LRESULT(i));
    }
    return box;
  }
  // The cast holds only for windows made with QL_ORDERBOX, as the object is looked up by handle
  // without regard to its type.
  TOrderBox* Obj(HWND box) { return static_cast<TOrderBox*>(FindCtlObject(box)); }
  // A point in the middle of a row of the text column (rows start at y = 1).
  LPARAM RowPoint(HWND box, int row, int x = 60) {
    // With rows 16 high, row 2 gives y = 1 + 32 + 8 = 41.
    int rh = Obj(box)->RowHeight();
    return MAKELONG(x, 1 + row * rh + rh / 2);
  }
  std::string Text(HWND box, int pos) {
    char buf[300] = {};
    EXPECT_EQ(SendMessage(box, LB_GETTEXT, pos, (LPARAM)buf), 0);
    // Skips the six prefix bytes, so this is meant for boxes filled with Record.
    return buf + 6;
  }
  // The control's id is in wParam and the notification code in the high word of lParam. Only id
  // 40, the one MakeBox uses, is let through.
  std::vector<WORD> Codes() {
    std::vector<WORD> out;
    for (const Told& t : told_of(WM_COMMAND))
      if (t.wp == 40) out.push_back(HIWORD(t.lp));
    return out;
  }
};

TEST_F(OrderBoxTest, ItemsAreRecordsWithTheirPrefix) {
  HWND box = MakeBox(0xE000, 150, {"Roads", "Rivers", "Lakes"});
  TOrderBox* obj = Obj(box);
  ASSERT_NE(obj, nullptr);
  ASSERT_GT(obj->RowHeight(), 0);
  RECT wr;
  GetWindowRect(box, &wr);
  // The 2 stands for the one pixel border at top and bottom.
  EXPECT_EQ((wr.bottom - wr.top - 2) % obj->RowHeight(), 0) << "height corrected to whole rows";
  EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 3);
  // Prefix 6, "Rivers" 6 and the closing zero 1.
  EXPECT_EQ(SendMessage(box, LB_GETTEXTLEN, 1, 0), 6 + 6 + 1);
  char prefix[16];
  std::memset(prefix, 0x55, sizeof prefix);
  // The high bit added to the index asks for the prefix alone; the 0x55 filling shows where
  // copying stopped.
  EXPECT_EQ(SendMessage(box, LB_GETTEXT, 0x8000 | 2, (LPARAM)prefix), 0);
  DWORD data;
  std::memcpy(&data, prefix + 2, 4);
  EXPECT_EQ(data, 102u);
  EXPECT_EQ(BYTE(prefix[6]), 0x55) << "only the prefix is copied";
  EXPECT_EQ(SendMessage(box, OBM_FINDITEMDATA, 0, 101), 1);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), LB_ERR) << "find does not select";
  EXPECT_EQ(SendMessage(box, OBM_SELECTITEMDATA, 0, 102), 2);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(box, LB_GETTEXT, 7, (LPARAM)prefix), LB_ERR);
  EXPECT_EQ(SendMessage(box, LB_DELETESTRING, 9, 0), LB_ERR);

  // Deleting the caret's item leaves an unselected caret.
  EXPECT_EQ(SendMessage(box, LB_DELETESTRING, 2, 0), 2);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), LB_ERR);
  // Without item data the data searches find nothing.
  HWND plain = Make(QL_ORDERBOX, "", 0x8000 | WS_VSCROLL, 5, 5, 200, 100, 41);
  SendMessage(plain, LB_ADDSTRING, 0, (LPARAM) "One");
  EXPECT_EQ(SendMessage(plain, OBM_FINDITEMDATA, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(plain, OBM_GETMARK, 0, 0), 1);
  char one[8];
  SendMessage(plain, LB_GETTEXT, 0, (LPARAM)one);
  EXPECT_STREQ(one, "One");
}

TEST_F(OrderBoxTest, SearchesWrapAndNeverCompareTheStart) {
  HWND box = MakeBox(0xE000, 150, {"Bravo", "alpha", "Bravissimo", "charlie", "bridge"});
  // From 2: 3, 4, 0, 1 and never 2.
  EXPECT_EQ(SendMessage(box, LB_FINDSTRING, 2, (LPARAM) "BRAV"), 0);
  // Only item 2 starts with "bravis", and as the starting item it is not compared.
  EXPECT_EQ(SendMessage(box, LB_FINDSTRING, 2, (LPARAM) "bravis"), LB_ERR);
  // With -1 the search begins at item 0 and reaches all the items.
  EXPECT_EQ(SendMessage(box, LB_FINDSTRING, -1, (LPARAM) "bravis"), 2);
  // 9 becomes 4, so the search goes on with 0 and then finds "alpha" at 1.
  EXPECT_EQ(SendMessage(box, LB_FINDSTRING, 9, (LPARAM) "al"), 1) << "start clamped to the last";
  // Typing a letter goes to the next item starting with it, from the caret on.
  SendMessage(box, LB_SETCURSEL, 0, 0);
  // From caret 0 the letter leads to 2, then 4, then round the end back to 0; "alpha" and
  // "charlie" are passed over.
  SendMessage(box, WM_CHAR, 'b', 0);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 2);
  SendMessage(box, WM_CHAR, 'B', 0);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 4);
  SendMessage(box, WM_CHAR, 'b', 0);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(OrderBoxTest, DraggingMovesTheItemRowByRow) {
  HWND box = MakeBox(0xE000, 150, {"one", "two", "three", "four"});
  told().clear();
  SendMessage(box, WM_LBUTTONDOWN, 0, RowPoint(box, 2));
  // A single move event jumps over two rows, yet the item has to pass row 1 on its way to row 0.
  SendMessage(box, WM_MOUSEMOVE, MK_LBUTTON, RowPoint(box, 0));
  SendMessage(box, WM_LBUTTONUP, 0, RowPoint(box, 0));
  std::vector<WORD> codes = Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 2) << "one notification per row passed";
  // The low word is where the drag began and the high word where it ended.
  EXPECT_EQ(SendMessage(box, OBM_GETMOVEPOS, 0, 0), MAKELONG(2, 0));
  EXPECT_EQ(Text(box, 0), "three");
  EXPECT_EQ(Text(box, 1), "one");
  EXPECT_EQ(Text(box, 2), "two");
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 0) << "the caret follows the item";
  EXPECT_NE(GetCapture(), box);

  // Ctrl with the arrows moves it too.
  SendMessage(box, WM_KEYDOWN, VK_CONTROL, 0);
  SendMessage(box, WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(box, WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(box, WM_KEYUP, VK_CONTROL, 0);
  EXPECT_EQ(Text(box, 2), "three");
  SendMessage(box, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Text(box, 2), "three") << "after Ctrl is released the arrows only move the caret";
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(OrderBoxTest, MarksLocksAndRanges) {
  HWND box = MakeBox(0xE000, 150, {"a", "b", "c", "d", "e"});
  RECT cr;
  GetClientRect(box, &cr);
  // A point near the right edge, in the mark column; the default x of RowPoint lies in the text
  // instead.
  int markX = cr.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 2;
  // A locked item is marked by the program, never by a click.
  EXPECT_EQ(SendMessage(box, OBM_SETMARK, 1, 0xC000), 0);
  EXPECT_EQ(SendMessage(box, OBM_GETMARK, 1, 0), 0xC000);
  told().clear();
  SendMessage(box, WM_LBUTTONDOWN, 0, RowPoint(box, 1, markX));
  EXPECT_EQ(SendMessage(box, OBM_GETMARK, 1, 0), 0xC000);
  SendMessage(box, WM_LBUTTONDOWN, 0, RowPoint(box, 0, markX));
  EXPECT_EQ(SendMessage(box, OBM_GETMARK, 0, 0), 0x8000);
  std::vector<WORD> codes = Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), 1), codes.end());
  // The space bar toggles the caret's item.
  SendMessage(box, WM_KEYDOWN, VK_SPACE, 0);
  SendMessage(box, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(SendMessage(box, OBM_GETMARK, 0, 0), 0);
  // Shift from an unmarked item clears over the range; from a marked one it marks.
  SendMessage(box, LB_SETCURSEL, 2, 0);
  // The state of the item where Shift goes down decides what is spread: item 2 is marked, so 3 and
  // 4 become marked as the caret passes.
  SendMessage(box, OBM_SETMARK, 2, 0x8000);
  SendMessage(box, WM_KEYDOWN, VK_SHIFT, 0);
  SendMessage(box, WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(box, WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(box, WM_KEYUP, VK_SHIFT, 0);
  EXPECT_EQ(SendMessage(box, OBM_GETMARK, 3, 0), 0x8000);
  EXPECT_EQ(SendMessage(box, OBM_GETMARK, 4, 0), 0x8000);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(SendMessage(box, OBM_SETMARK, 9, 0x8000), LB_ERR);
}

TEST_F(OrderBoxTest, AFullArrayRefusesMoreAndKeepsWhatItHas) {
  HWND box = MakeBox(0xE000, 150, {});
  // Each record is 6 + 250 + 1 = 257 bytes, so more than 200 of them take over 51,000 bytes.
  std::string text(250, 'x');
  std::string r = Record(0, 0, text.c_str());
  LRESULT last = 0;
  int added = 0;
  while ((last = SendMessage(box, LB_ADDSTRING, 0, (LPARAM)r.data())) >= 0) ++added;
  EXPECT_EQ(last, LB_ERRSPACE);
  EXPECT_GT(added, 200);
  EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), added);
  // Inserting needs the same space as adding and is refused in the same way.
  EXPECT_EQ(SendMessage(box, LB_INSERTSTRING, 0, (LPARAM)r.data()), LB_ERRSPACE);
  SendMessage(box, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 0);
  // Index 0 shows that the reset gave the space back and numbering starts afresh.
  EXPECT_EQ(SendMessage(box, LB_ADDSTRING, 0, (LPARAM)r.data()), 0);
}

}  // namespace
}  // namespace ctltest
