// Importing BMP files and the two bitmap dialogs, scripted over a user base made with the engine.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bmpdlg.h"
#include "icons_dlgtest.h"
#include "iconsres.h"
#include "msgbuf.h"

namespace {

// Copies the bytes instead of storing through a cast pointer, since a header field need not lie on
// an aligned address. The low byte lands first, as the BMP format wants. The vector must already
// hold at + 2 bytes; nothing here grows it.
void Put16(std::vector<BYTE>& b, size_t at, WORD v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

// A 4-bit BMP of one colour (red, green, blue) with the 12-byte core header (core) or the 40-byte
// header; fileSize as stored (~0: the true size); cut bytes dropped at the end.
std::string Bmp(int w, int h, bool core, BYTE r, BYTE g, BYTE bl, DWORD fileSize = ~0u, int cut = 0) {
  // A colour table entry has 3 bytes after the core header and 4 after the larger one, so each
  // offset into the table depends on this choice.
  int header = core ? 12 : 40, entry = core ? 3 : 4;
  // BMP rows are padded to whole groups of 4 bytes: 50 pixels need 200 bits, (200 + 31) / 32 = 7
  // groups, so 28 bytes; 3 pixels still take 4 bytes.
  int stride = (w * 4 + 31) / 32 * 4;
  // Four bits per pixel mean 16 table entries, so the pixels start at 14 + 12 + 48 = 74 with the
  // core header and at 14 + 40 + 64 = 118 with the other.
  size_t bits = 14 + header + 16 * entry;
  std::vector<BYTE> b(bits + size_t(stride * h), 0);
  Put16(b, 0, 19778);
  Put32(b, 2, fileSize == ~0u ? DWORD(b.size()) : fileSize);
  Put32(b, 10, DWORD(bits));
  Put32(b, 14, DWORD(header));
  if (core) {
    // The core header keeps width and height in 16 bits each, which puts the plane and bit counts
    // 4 bytes earlier than in the other branch.
    Put16(b, 18, WORD(w));
    Put16(b, 20, WORD(h));
    Put16(b, 22, 1);
    Put16(b, 24, 4);
  } else {
    Put32(b, 18, DWORD(w));
    Put32(b, 22, DWORD(h));
    Put16(b, 26, 1);
    Put16(b, 28, 4);
  }
  size_t table = 14 + size_t(header);
  b[table + 3 * entry] = bl;  // colour 3
  b[table + 3 * entry + 1] = g;
  b[table + 3 * entry + 2] = r;
  // Both halves of 0x33 are index 3, so each pixel shows the one colour set above, whatever the
  // width and height.
  for (size_t i = bits; i < b.size(); ++i) b[i] = 0x33;
  // The cut comes after the header is written, so the stored sizes still describe the whole
  // picture.
  b.resize(b.size() - size_t(cut));
  return std::string(b.begin(), b.end());
}

int boxes = 0;
std::string lastBox;
// Stands in for the message box while the hook is set, so no test waits for a click. It keeps only
// the latest text, and boxes must be zeroed before a count is checked.
int Count(HWND, LPCSTR text, LPCSTR, UINT) {
  ++boxes;
  lastBox = text;
  return IDOK;
}

// Holds one memory DC for each picture size, with a bitmap selected in it. ShrinkBmpFile draws
// into the DCs, while StoreBitmap takes the bitmaps themselves.
class BitmapDialogs : public IconDialogTest {
 protected:
  void SetUp() override {
    IconDialogTest::SetUp();
    MessageBoxHook = Count;
    boxes = 0;
    lastBox.clear();
    screen = GetDC(0);
    mem32 = CreateCompatibleDC(screen);
    mem16 = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would lose the colours.
    bm32 = CreateCompatibleBitmap(screen, 32, 32);
    bm16 = CreateCompatibleBitmap(screen, 16, 16);
    old32 = SelectObject(mem32, bm32);
    old16 = SelectObject(mem16, bm16);
  }
  void TearDown() override {
    // A bitmap cannot be deleted while it is selected in a DC, so the old objects go back first.
    SelectObject(mem32, old32);
    SelectObject(mem16, old16);
    DeleteDC(mem32);
    DeleteDC(mem16);
    DeleteObject(bm32);
    DeleteObject(bm16);
    ReleaseDC(0, screen);
    MessageBoxHook = 0;
    IconDialogTest::TearDown();
  }
  void WriteFile(const char* rel, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // anything reads them. Binary mode keeps byte 10 from being expanded to two bytes.
    std::ofstream(m_root / "C" / rel, std::ios::binary) << bytes;
  }
  static void Command(HWND d, int id, WORD code = 0) {
    // The control's handle goes in the low word of lParam and the notification code in the high
    // word. SendMessage returns only after the dialog has handled it, so the result can be checked
    // on the next line.
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(WORD(UINT_PTR(GetDlgItem(d, id))), code));
  }
  static void Select(HWND d, int id, int index) {
    // LB_SETCURSEL does not notify the parent, so the selection message is sent by hand
    // afterwards.
    SendDlgItemMessage(d, id, LB_SETCURSEL, WPARAM(index), 0);
    Command(d, id, LBN_SELCHANGE);
  }

  HDC screen = 0, mem32 = 0, mem16 = 0;
  HBITMAP bm32 = 0, bm16 = 0;
  HGDIOBJ old32 = 0, old16 = 0;
};

TEST_F(BitmapDialogs, BmpFilesAreShrunkToBothPictures) {
  struct Case {
    const char* name;
    std::string bytes;
    BOOL ok;
  } cases[] = {
      {"core.bmp", Bmp(50, 7, true, 255, 0, 0), TRUE},
      {"info.bmp", Bmp(3, 90, false, 0, 0, 255), TRUE},
      {"nosize.bmp", Bmp(40, 40, false, 255, 0, 0, 0), TRUE},  // size 0: the file's length
      {"short.bmp", std::string("BM\x10\0\0\0", 6), FALSE},
      {"text.bmp", std::string(64, 'x'), FALSE},
      {"cut.bmp", Bmp(32, 32, false, 255, 0, 0, 0, 200), FALSE},  // pixels missing
  };
  HWND control = GetDesktopWindow();
  for (const Case& c : cases) {
    std::string rel = std::string("WINDOWS/") + c.name;
    WriteFile(rel.c_str(), c.bytes);
    std::string path = std::string("C:\\WINDOWS\\") + c.name;
    boxes = 0;
    // Both targets turn white before each file, so a colour left by the previous case cannot pass
    // for a result.
    PatBlt(mem32, 0, 0, 32, 32, WHITENESS);
    PatBlt(mem16, 0, 0, 16, 16, WHITENESS);
    EXPECT_EQ(ShrinkBmpFile(path.c_str(), control, mem32, mem16), c.ok) << c.name;
    if (c.ok) {
      // Only info.bmp is blue; the other readable files are red.
      COLORREF want = c.name[0] == 'i' ? RGB(0, 0, 255) : RGB(255, 0, 0);
      // Opposite corners show that the picture fills the whole target although its shape differs,
      // as with 50 x 7 or 3 x 90 pixels.
      EXPECT_EQ(GetPixel(mem32, 0, 0), want) << c.name;
      EXPECT_EQ(GetPixel(mem32, 31, 31), want) << c.name;
      EXPECT_EQ(GetPixel(mem16, 15, 0), want) << c.name;
      EXPECT_EQ(boxes, 0) << c.name;
    } else {
      EXPECT_EQ(boxes, 1) << c.name;
      EXPECT_NE(lastBox.find("is not a BMP file."), std::string::npos) << c.name;
    }
  }
  boxes = 0;
  EXPECT_FALSE(ShrinkBmpFile("C:\\WINDOWS\\none.bmp", control, mem32, mem16));
  EXPECT_EQ(lastBox, "Unable to open file C:\\WINDOWS\\none.bmp!");
  // A header of another size takes no colour table.
  std::string odd = Bmp(8, 8, false, 0, 0, 0);
  // Byte 14 is the low byte of the header size, so 40 becomes 13, which is neither known header.
  odd[14] = 13;
  // DibBits is given the picture without the 14-byte file header.
  std::vector<BYTE> picture(odd.begin() + 14, odd.end());
  boxes = 0;
  EXPECT_EQ(DibBits(picture.data(), "x.bmp"), picture.data() + 13);
  EXPECT_EQ(boxes, 1);
}

// The expected points share out the spare room evenly. For 68 x 40, 68 - 32 - 16 = 20 leaves gaps
// of 20 / 3 = 6, so the pictures start at 6 and 6 + 32 + 6 = 44, and at heights (40 - 32) / 2 = 4
// and (40 - 16) / 2 = 12. A width of 53 or a height of 35 would leave a gap of 1 and is refused.
TEST_F(BitmapDialogs, PreviewLayout) {
  struct Case {
    int w, h;
    BOOL laidOut;
    POINT at32, at16;
  } cases[] = {
      {68, 40, TRUE, {6, 4}, {44, 12}},
      {54, 36, TRUE, {2, 2}, {36, 10}},
      {53, 60, FALSE, {}, {}},
      {90, 35, FALSE, {}, {}},
  };
  for (const Case& c : cases) {
    HWND w = CreateWindow("STATIC", "", WS_POPUP, 0, 0, c.w, c.h, 0, 0, hInst, nullptr);
    for (WORD mode : {TIconPreview::OwnBitmaps, TIconPreview::FromBuffer}) {
      TBitmapBuffer buffer;
      // The preview is declared after the buffer, so it is destroyed first, and both are gone
      // before the window is.
      TIconPreview p(mode);
      EXPECT_EQ(p.Attach(w, buffer.Buffer()), c.laidOut) << c.w << "x" << c.h;
      EXPECT_EQ((p.Flags() & TIconPreview::LaidOut) != 0, c.laidOut != 0);
      if (c.laidOut) {
        EXPECT_EQ(p.At32().x, c.at32.x);
        EXPECT_EQ(p.At32().y, c.at32.y);
        EXPECT_EQ(p.At16().x, c.at16.x);
        EXPECT_EQ(p.At16().y, c.at16.y);
        EXPECT_EQ(p.Dc32() != 0, mode == TIconPreview::OwnBitmaps);
      }
    }
    DestroyWindow(w);
  }
}

TEST_F(BitmapDialogs, AddImportsTheSelectedFile) {
  WriteFile("WINDOWS/church.bmp", Bmp(20, 20, true, 255, 0, 0));
  WriteFile("WINDOWS/well.bmp", Bmp(20, 20, false, 0, 0, 255));
  std::vector<std::string> names;
  BOOL displayAfter = TRUE;
  win::Script s;
  // The callback is registered before Run and plays the user while the dialog is open.
  OnDialog(s, IDD_ADDBITMAP, [&](HWND d) {
    HWND files = GetDlgItem(d, IDC_BMPFILES);
    names = Items(files);
    // Nothing can be accepted until a file has been displayed.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_BMPACCEPT)));
    Select(d, IDC_BMPFILES, 0);
    Command(d, IDC_BMPDISPLAY);
    char name[20] = "";
    GetDlgItemText(d, IDC_BMPNAME, name, sizeof name);
    // The proposed name is the file name without its extension.
    EXPECT_STREQ(name, "church");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_BMPACCEPT)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_BMPDISPLAY)));
    // Another name is unsaved work: a new choice asks first (No keeps the selection).
    SetDlgItemText(d, IDC_BMPNAME, " Old church ");
    Command(d, IDC_BMPNAME, EN_CHANGE);
    DbUi.messageBox = [](HWND w, LPCSTR text, LPCSTR caption, UINT style) {
      RecordBox(w, text, caption, style);
      return IDNO;
    };
    Select(d, IDC_BMPFILES, 1);
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].text, "All changes will be lost with this operation.\n\nProceed?");
    EXPECT_EQ(SendMessage(files, LB_GETCURSEL, 0, 0), 0);
    // Later boxes are recorded again without the answer No.
    DbUi.messageBox = RecordBox;
    Command(d, IDC_BMPACCEPT);
    // Read while the controls still exist; the value is checked after Run has returned.
    displayAfter = IsWindowEnabled(GetDlgItem(d, IDC_BMPDISPLAY));
    Command(d, IDC_BMPCLOSE);
  });
  TAddBitmapDlg dialog;
  EXPECT_EQ(dialog.Run(0), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(names, (std::vector<std::string>{"church.bmp", "well.bmp"}));
  EXPECT_TRUE(displayAfter);
  // The blanks typed around the name are not stored.
  DWORD church = Find("Old church");
  ASSERT_NE(church, 0u);
  EXPECT_EQ(IconListCount(), 1);
  TBitmapBuffer buffer;
  ASSERT_EQ(LoadBitmapRecord(buffer.Buffer(), church), 1);
  // The picture has one colour, so the low half of byte 100 serves as well as another pixel.
  const RGBQUAD& q = buffer.Buffer()->colors32[buffer.Buffer()->bits32[100] & 15];
  EXPECT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), RGB(255, 0, 0));
}

TEST_F(BitmapDialogs, EditWithoutBitmapsEndsAtOnce) {
  win::Script none;
  none.when_window({.class_name = "bordlg"}, [](HWND) {});
  TEditBitmapDlg dialog;
  EXPECT_EQ(dialog.Run(0), -1);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "The data base does not contain  any BITMAP feature.");
  char kind = 0;
  VsRecLockStatus(BITMAP_RECORD, &kind, T(), N());
  EXPECT_EQ(kind, 'f');
}

TEST_F(BitmapDialogs, EditRenamesAndRemoves) {
  PatBlt(mem32, 0, 0, 32, 32, BLACKNESS);
  PatBlt(mem16, 0, 0, 16, 16, BLACKNESS);
  // Stored out of alphabetical order on purpose: the dialog lists Bridge, Mill, Tower, so Mill is
  // index 1.
  ASSERT_EQ(StoreBitmap("Mill", nullptr, 0, bm32, bm16), 1);
  ASSERT_EQ(StoreBitmap("Bridge", nullptr, 0, bm32, bm16), 1);
  ASSERT_EQ(StoreBitmap("Tower", nullptr, 0, bm32, bm16), 1);
  DWORD mill = Find("Mill");
  std::vector<std::string> after;
  char kindInside = 0;
  win::Script s;
  OnDialog(s, IDD_EDITBITMAP, [&](HWND d) {
    VsRecLockStatus(BITMAP_RECORD, &kindInside, T(), N());
    EXPECT_TRUE(IsDlgButtonChecked(d, IDC_BMPMODIFY));
    Select(d, IDC_BMPLIST, 1);  // Mill
    char name[20] = "";
    GetDlgItemText(d, IDC_BMPNAME, name, sizeof name);
    EXPECT_STREQ(name, "Mill");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_BMPACCEPT)));
    SetDlgItemText(d, IDC_BMPNAME, "Abbey");
    Command(d, IDC_BMPNAME, EN_CHANGE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_BMPACCEPT)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_BMPRESTORE)));
    Command(d, IDC_BMPACCEPT);
    // The list is now Abbey, Bridge, Tower, and the selection has followed the renamed entry from
    // 1 to 0.
    EXPECT_EQ(SendDlgItemMessage(d, IDC_BMPLIST, LB_GETCURSEL, 0, 0), 0);  // moved to its place
    // Remove the selected one.
    CheckRadioButton(d, IDC_BMPMODIFY, IDC_BMPREMOVE, IDC_BMPREMOVE);
    // Checking a radio button from code sends no click, so the dialog has to be told.
    Command(d, IDC_BMPREMOVE, BN_CLICKED);
    Select(d, IDC_BMPLIST, 2);  // Tower
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_BMPACCEPT)));
    Command(d, IDC_BMPACCEPT);
    after = Items(GetDlgItem(d, IDC_BMPLIST));
    Command(d, IDC_BMPCLOSE);
  });
  TEditBitmapDlg dialog;
  EXPECT_EQ(dialog.Run(0), 1);
  EXPECT_TRUE(s.done());
  // The lock status is 'x' while the dialog runs and 'f' again once it has closed.
  EXPECT_EQ(kindInside, 'x');
  EXPECT_EQ(after, (std::vector<std::string>{"Abbey", "Bridge"}));
  // Renaming keeps the record and its address, so whatever refers to the address still holds.
  EXPECT_EQ(Find("Abbey"), mill);
  EXPECT_EQ(Find("Tower"), 0u);
  EXPECT_EQ(IconListCount(), 2);
  char kind = 0;
  VsRecLockStatus(BITMAP_RECORD, &kind, T(), N());
  EXPECT_EQ(kind, 'f');
}

}  // namespace
