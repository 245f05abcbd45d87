#include "ctl_fixture.h"
#include "dirlist.h"

namespace {

using namespace ctltest;

class DirListTest : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    list = Make("ListBox", "", LBS_HASSTRINGS, 10, 10, 150, 100, 242);
    for (const char* t : {"[-a-]", "[MAPS]", "SHEET.DAT", "a name far longer than any 8.3 name.txt"})
      SendMessage(list, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(t));
    screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 160, 60);
    old = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(screen);
    CtlTest::TearDown();
  }
  // Draws item i at the top of the bitmap.
  void DrawItem(UINT i, UINT action, UINT state) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_LISTBOX;
    di.CtlID = 242;
    di.itemID = i;
    di.itemAction = action;
    di.itemState = state;
    di.hwndItem = list;
    di.hDC = dc;
    di.rcItem = RECT{0, 0, 150, 17};
    long lp = reinterpret_cast<long>(&di);
    OWNERDLGDIRLST(parent, WM_DRAWITEM, lp);
  }
  HWND list = 0;
  HDC screen = 0, dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
};

TEST_F(DirListTest, ItemsShowThePictureOfTheirKind) {
  MEASUREITEMSTRUCT mi{};
  mi.CtlType = ODT_LISTBOX;
  mi.CtlID = 242;
  long lp = reinterpret_cast<long>(&mi);
  OWNERDLGDIRLST(parent, WM_MEASUREITEM, lp);
  RECT client;
  GetClientRect(list, &client);
  EXPECT_EQ(int(mi.itemWidth), client.right);
  EXPECT_EQ(mi.itemHeight, 17u);

  // A pixel that only one picture has black, at (3 + column, 3 + row): the disk's top edge at
  // row 1, the folder's tab at row 1, the page's corner at row 0.
  const struct {
    UINT item;
    int x, y;
  } cases[] = {{0, 3 + 13, 3 + 1}, {1, 3 + 3, 3 + 1}, {2, 3 + 4, 3 + 0}, {3, 3 + 4, 3 + 0}};
  for (auto c : cases) {
    PatBlt(dc, 0, 0, 160, 60, WHITENESS);
    DrawItem(c.item, ODA_DRAWENTIRE, 0);
    EXPECT_EQ(GetPixel(dc, c.x, c.y), GetSysColor(COLOR_WINDOWTEXT)) << c.item;
    EXPECT_EQ(GetPixel(dc, 3 + 1, 3 + 9), 0xC0C0C0u) << c.item;  // white picture pixels: the fill
    bool text = false;
    for (int x = 24; x < 60 && !text; ++x)
      for (int y = 2; y < 15 && !text; ++y) text = GetPixel(dc, x, y) != 0xC0C0C0u;
    EXPECT_TRUE(text) << c.item;
  }
}

TEST_F(DirListTest, SelectionColoursAndFocusDots) {
  PatBlt(dc, 0, 0, 160, 60, WHITENESS);
  DrawItem(1, ODA_DRAWENTIRE, ODS_SELECTED | ODS_FOCUS);
  EXPECT_EQ(GetPixel(dc, 1, 8), GetSysColor(COLOR_HIGHLIGHT));
  COLORREF dot = GetPixel(dc, 2, 0);
  EXPECT_NE(dot, GetSysColor(COLOR_HIGHLIGHT));  // the inverse of the highlight

  // Only ODA_SELECT: no dots; the fill covers the old ones.
  DrawItem(1, ODA_SELECT, 0);
  EXPECT_EQ(GetPixel(dc, 2, 0), 0xC0C0C0u);
  // A focus change on an item that is not selected draws no dots.
  DrawItem(1, ODA_FOCUS, ODS_FOCUS);
  EXPECT_EQ(GetPixel(dc, 2, 0), 0xC0C0C0u);
  // No action, the list without the focus: item 0 gets the dots, grey when focused.
  DrawItem(0, 0, ODS_FOCUS);
  EXPECT_EQ(GetPixel(dc, 2, 0), 0x808080u);
  EXPECT_EQ(GetPixel(dc, 149, 2), 0x808080u);
}

}  // namespace
