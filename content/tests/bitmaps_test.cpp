#include <cstring>
#include <string>
#include <vector>

#include "dbtest.h"
#include "bitmaps.h"
#include "dbsvc.h"
#include "icons.h"
#include "winplat/dialog.h"
#include "winplat/user.h"

namespace {

// Pixels of the 16 standard colours, so that 4-bit reads give them back exactly.
const COLORREF Vga[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// A global because the message box hook is a plain function and can carry no state; SetUp puts it
// back to Yes.
int answer = IDYES;
int Answer(HWND w, LPCSTR text, LPCSTR caption, UINT style) {
  RecordBox(w, text, caption, style);
  // The low four bits of the style hold the button set. Masking off the icon and modal bits lets a
  // Yes/No question be recognised whatever else is set.
  return (style & 0x0F) == MB_YESNO ? answer : IDOK;
}

class Bitmaps : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    win::reset_user();
    win::reset_dialogs();  // the control classes
    ShownBoxes().clear();
    answer = IDYES;
    DbUi.messageBox = Answer;
    OpenUserBase();
    // Starts with the kind marked empty, so that the first store has to clear the mark and
    // BitmapsAvailable can be seen to change.
    ASSERT_EQ(UserDb.SetKindEmpty(BITMAP_RECORD, TRUE), 1);
    // The list must be loaded before a test stores a bitmap and expects to find it there.
    ASSERT_EQ(LoadIconList(), 1);
    screen = GetDC(0);
  }
  void TearDown() override {
    // Pictures stay alive until here, so tests can pass them on without keeping track of the
    // handles.
    for (HBITMAP b : made) DeleteObject(b);
    ReleaseDC(0, screen);
    ResetBitmapLibrary();
    ResetIcons();
    ResetDbUi();
    DbTest::TearDown();
  }
  // A memory bitmap of size filled with colour index c, its top-left pixel index t.
  HBITMAP Picture(int size, int c, int t) {
    HBITMAP b = CreateCompatibleBitmap(screen, size, size);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP old = (HBITMAP)SelectObject(mem, b);
    HBRUSH br = CreateSolidBrush(Vga[c]);
    RECT r = {0, 0, size, size};
    FillRect(mem, &r, br);
    DeleteObject(br);
    // Set after the fill, which would otherwise cover it. The odd corner shows which way up the
    // picture was stored.
    SetPixel(mem, 0, 0, Vga[t]);
    // Takes the bitmap out of the DC, since it can be selected in only one DC at a time and others
    // will need it.
    SelectObject(mem, old);
    DeleteDC(mem);
    made.push_back(b);
    return b;
  }
  short Store(const char* name, int c = 9) {
    // The corners differ, 12 in the large picture and 10 in the small one, so a mix-up of the two
    // would show.
    return StoreBitmap(name, nullptr, 0, Picture(32, c, 12), Picture(16, c, 10));
  }
  DWORD Find(const char* name) {
    // The whole 18-byte field is the key, so the rest is filled with zeros. lstrcpyn keeps at most
    // 17 characters and ends the text.
    char key[18] = {};
    lstrcpyn(key, name, sizeof key);
    // A successful search makes the record current, and its address is read from there. A result
    // of 0 means not found.
    return VsKeyFind(BITMAP_NAME, key, sizeof key, T(), N()) == 0 ? Cur() : 0;
  }
  std::string Name(DWORD address) {
    char n[18] = {};
    // This moves the current record, so a caller that relies on it must set it again.
    VsSetCur(address, T(), N());
    VsFieldRead(BITMAP_NAME, n, sizeof n, T(), N());
    return n;
  }
  std::vector<DWORD> ListAddresses() {
    std::vector<DWORD> out;
    for (WORD i = 0; i < IconListCount(); ++i) out.push_back(IconListEntries()[i].address);
    return out;
  }
  // A CARTO_ICON drawn with bitmap.
  void IconOf(DWORD bitmap) {
    uint8_t rec[57] = {};
    ASSERT_EQ(VsRecCreate(CARTO_ICON, rec, sizeof rec, T(), N()), 0);
    // The new icon is the current record after its creation. The bitmap then becomes the owner of
    // the set, and only then can the two be connected.
    ASSERT_EQ(VsOwnerFromAddr(BITMAP_CARTO_ICONS, bitmap, T(), N()), 0);
    ASSERT_EQ(VsConnect(BITMAP_CARTO_ICONS, T(), N()), 0);
  }

  HDC screen = 0;
  std::vector<HBITMAP> made;
};

TEST_F(Bitmaps, StoreMakesTheRecordAndListsItFirst) {
  EXPECT_FALSE(BitmapsAvailable());
  ASSERT_EQ(Store("  Church "), 1);
  ASSERT_EQ(Store("Well", 4), 1);
  // Found without the blanks that were given around the name.
  DWORD church = Find("Church"), well = Find("Well");
  ASSERT_NE(church, 0u);
  ASSERT_NE(well, 0u);
  EXPECT_TRUE(BitmapsAvailable());
  EXPECT_EQ(UserDb.IsKindEmpty(BITMAP_RECORD), 0);
  // Newest first, both shown.
  EXPECT_EQ(ListAddresses(), (std::vector<DWORD>{well, church}));
  EXPECT_EQ(IconListEntries()[0].flags, IE_SHOWN);
  EXPECT_TRUE(AnyIconShown());

  TBitmapRecord rec;
  ASSERT_EQ(VsSetCur(church, T(), N()), 0);
  ASSERT_EQ(VsRecRead(&rec, sizeof rec, T(), N()), 0);
  EXPECT_STREQ(rec.name, "Church");
  for (const BITMAPINFOHEADER* h : {&rec.header32, &rec.header16}) {
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, 4);
    // The OR is 0 only if each of the three fields is 0.
    EXPECT_EQ(h->biCompression | h->biSizeImage | h->biClrUsed, 0u);
  }
  EXPECT_EQ(rec.header32.biWidth, 32);
  EXPECT_EQ(rec.header16.biHeight, 16);

  // The buffer: each picture with its own BITMAPINFO; the colours shared.
  TBitmapBuffer buffer;
  TBitmapData& b = *buffer.Buffer();
  ASSERT_EQ(LoadBitmapRecord(&b, church), 1);
  // With both tables equal, the lambda below can look up colours for the small picture in the
  // large one's table.
  EXPECT_EQ(std::memcmp(b.colors16, b.colors32, sizeof b.colors16), 0);
  EXPECT_EQ(b.header16.biWidth, 16);
  auto colour = [&](BYTE index) {
    const RGBQUAD& q = b.colors32[index];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  };
  // Bottom-up rows: the top-left pixel is the high nibble of the last row's first byte.
  EXPECT_EQ(colour(b.bits32[31 * 16] >> 4), Vga[12]);
  // Byte 0 belongs to the bottom row. At 4 bits a row takes 16 bytes in the large picture and 8 in
  // the small one, so the top rows start at 31 * 16 = 496 and 15 * 8 = 120.
  EXPECT_EQ(colour(b.bits32[0] & 15), Vga[9]);
  EXPECT_EQ(colour(b.bits16[15 * 8] >> 4), Vga[10]);
  // Address 0 is no record and gives 0.
  EXPECT_EQ(LoadBitmapRecord(&b, 0), 0);
}

TEST_F(Bitmaps, OverwriteAsksFirst) {
  ASSERT_EQ(Store("Church"), 1);
  DWORD church = Find("Church");
  ShownBoxes().clear();
  answer = IDNO;
  // The name differs only in letter case and still counts as the same bitmap. The answer No makes
  // the call return 0.
  EXPECT_EQ(Store("church", 4), 0);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  // rfind from position 0 finds the text only at the very start, so this tests the beginning of
  // the message.
  EXPECT_EQ(ShownBoxes()[0].text.rfind("BITMAP = church\n\nThis file already exists.", 0), 0u);
  EXPECT_NE(ShownBoxes()[0].text.find("Do you want to overwrite it?"), std::string::npos);
  answer = IDYES;
  EXPECT_EQ(Store("church", 4), 1);
  EXPECT_EQ(Find("Church"), church);  // rewritten in place
  // Overwriting adds no second entry to the display list.
  EXPECT_EQ(IconListCount(), 1);
  TBitmapBuffer buffer;
  ASSERT_EQ(LoadBitmapRecord(buffer.Buffer(), church), 1);
  const RGBQUAD& q = buffer.Buffer()->colors32[buffer.Buffer()->bits32[0] & 15];
  EXPECT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), Vga[4]);
}

// The results tell the cases apart: 0 when nothing was written, 1 for notes alone, 2 when another
// bitmap has the name, and 0x8001 when the name was written.
TEST_F(Bitmaps, Rename) {
  ASSERT_EQ(Store("Church"), 1);
  ASSERT_EQ(Store("Well"), 1);
  DWORD church = Find("Church"), well = Find("Well");
  // Another letter case: written without the duplicate search.
  EXPECT_EQ(RenameBitmap(0, nullptr, "CHURCH", church), 0x8001);
  EXPECT_EQ(Name(church), "CHURCH");
  // Unchanged, no notes: nothing written.
  EXPECT_EQ(RenameBitmap(0, nullptr, "CHURCH", church), 0);
  ShownBoxes().clear();
  EXPECT_EQ(RenameBitmap(0, nullptr, " well ", church), 2);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text.rfind("BITMAP = well\n\nThis file already exists.", 0), 0u);
  // After the refusal both records keep their names.
  EXPECT_EQ(Name(church), "CHURCH");
  EXPECT_EQ(Name(well), "Well");
  EXPECT_EQ(RenameBitmap(0, nullptr, " Chapel", church), 0x8001);
  EXPECT_EQ(Find("Chapel"), church);
  // The old key must be gone as well, or a search would still lead to the renamed record.
  EXPECT_EQ(Find("CHURCH"), 0u);
  // Notes only.
  TNotes notes(0);
  ASSERT_TRUE(notes.SetText("old stones"));
  EXPECT_EQ(RenameBitmap(0, &notes, "Chapel", church), 1);
  char text[64] = {};
  EXPECT_EQ(ReadNotesText(church, INFO_BITMAP, text, sizeof text), 0);
  EXPECT_STREQ(text, "old stones");
}

// Passes the question whether a bitmap may go to CheckBitmapUnused, which refuses while icons are
// drawn with it. The plain buffer used in the next test does not have this override.
class Refusing : public TBitmapBuffer {
 public:
  short CanDelete(DWORD address) override { return CheckBitmapUnused(0, address); }
};

TEST_F(Bitmaps, DeleteKeepsBitmapsThatDrawIcons) {
  ASSERT_EQ(Store("Church"), 1);
  ASSERT_EQ(Store("Well"), 1);
  DWORD church = Find("Church"), well = Find("Well");
  IconOf(church);
  Refusing dialog;
  ShownBoxes().clear();
  // A result of 2 means refused; the record is looked up below to show that it is still there.
  EXPECT_EQ(DeleteBitmap(dialog, "Church", church), 2);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text,
            "BITMAP = Church\n\nThis bitmap contains the graphic representation of 1 "
            "cartograhic(s) icon(s).\n\nCannot be deleted before all pending features are "
            "deleted.");
  EXPECT_EQ(ShownBoxes()[0].caption, "Data Base");
  // The low four bits are 0, so this is a plain OK box and not a question.
  EXPECT_EQ(ShownBoxes()[0].style, 0x4030u);
  EXPECT_EQ(Find("Church"), church);
  // Both kinds: string 92 closes the text.
  uint8_t aux[4] = {};
  // Connected in the same three steps as in IconOf, but through the set of auxiliary icons.
  ASSERT_EQ(VsRecCreate(AUX_ICON, aux, sizeof aux, T(), N()), 0);
  ASSERT_EQ(VsOwnerFromAddr(BITMAP_AUX_ICONS, church, T(), N()), 0);
  ASSERT_EQ(VsConnect(BITMAP_AUX_ICONS, T(), N()), 0);
  ShownBoxes().clear();
  EXPECT_EQ(DeleteBitmap(dialog, "Church", church), 2);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_NE(ShownBoxes()[0].text.find("representation of 1 cartographic(s) and of 1 auxiliary "
                                      "icon(s).\n\nCannot"),
            std::string::npos)
      << ShownBoxes()[0].text;

  // An unused bitmap goes, and leaves the display list at once.
  EXPECT_EQ(DeleteBitmap(dialog, "Well", well), 0x8001);
  EXPECT_EQ(Find("Well"), 0u);
  // The refused bitmap stays in the list.
  EXPECT_EQ(ListAddresses(), std::vector<DWORD>{church});
  EXPECT_TRUE(BitmapsAvailable());
}

TEST_F(Bitmaps, DeletingTheLastOneSetsTheEmptyBit) {
  ASSERT_EQ(Store("Church"), 1);
  DWORD church = Find("Church");
  TNotes notes(0);
  ASSERT_TRUE(notes.SetText("gone soon"));
  // Gives the bitmap notes first, so that the deletion has something to take along.
  ASSERT_EQ(RenameBitmap(0, &notes, "Church", church), 1);
  TBitmapBuffer plain;
  EXPECT_EQ(DeleteBitmap(plain, "Church", church), 1);
  EXPECT_FALSE(BitmapsAvailable());
  EXPECT_FALSE(HasIconList());
  EXPECT_FALSE(AnyIconShown());
  EXPECT_EQ(VsRecFirst(NOTE42_1, T(), N()), VS_NOTFOUND);  // its notes went with it
  // A second deletion finds no record at the address and returns 0.
  EXPECT_EQ(DeleteBitmap(plain, "Church", church), 0);
}

TEST_F(Bitmaps, TheDisplayListIsSavedPerUser) {
  ASSERT_EQ(Store("A"), 1);
  ASSERT_EQ(Store("B"), 1);
  ASSERT_EQ(Store("C"), 1);
  DWORD a = Find("A"), b = Find("B"), c = Find("C");
  // The newest comes first, so the list is C, B, A and index 1 is B.
  IconListEntries()[1].flags = 0;  // B hidden
  ASSERT_EQ(SaveIconList(TRUE), 0);
  // Saving with TRUE also drops the list from memory, so what follows can only come from the base.
  EXPECT_FALSE(HasIconList());
  ASSERT_EQ(LoadIconList(), 1);
  EXPECT_EQ(ListAddresses(), (std::vector<DWORD>{c, b, a}));
  EXPECT_EQ(IconListEntries()[1].flags, 0);
  EXPECT_TRUE(AnyIconShown());

  // A bitmap deleted behind the list's back leaves it at the next load.
  ASSERT_EQ(SaveIconList(TRUE), 0);
  ASSERT_EQ(VsSetCur(c, T(), N()), 0);
  // Deletes through the database alone, so the saved list still names C.
  ASSERT_EQ(VsRecDisDelete(T(), N()), 0);
  ASSERT_EQ(LoadIconList(), 1);
  EXPECT_EQ(ListAddresses(), (std::vector<DWORD>{b, a}));

  // An emptied list removes the saved one.
  ASSERT_TRUE(SetIconList(nullptr, 0));
  ASSERT_EQ(SaveIconList(TRUE), 0);
  EXPECT_EQ(VsRecFirst(SAVED_LIST_CHUNK, T(), N()), VS_NOTFOUND);
  ASSERT_EQ(LoadIconList(), 1);
  EXPECT_FALSE(HasIconList());
  // An empty list still counts as loaded; the two questions are separate.
  EXPECT_TRUE(IconListLoaded());
}

TEST_F(Bitmaps, LookupCopyIsSortedBySignedAddress) {
  const TIconDisplayEntry list[] = {
      {0x00000010, 1, IE_SHOWN}, {0x80000001, 2, 0}, {0x00000005, 3, 0}, {0x7FFFFFFF, 4, 0}};
  ASSERT_TRUE(SetIconList(list, 4));
  // Setting a list does not build the lookup copy; that waits for the first user.
  EXPECT_FALSE(IconIndexReady());
  ASSERT_TRUE(AcquireIconIndex());
  // Acquired a second time to make two users, so the copy has to outlive the first release.
  ASSERT_TRUE(AcquireIconIndex());
  std::vector<DWORD> sorted;
  for (WORD i = 0; i < IconIndexCount(); ++i) sorted.push_back(IconIndexEntries()[i].address);
  // As a signed number 0x80000001 is negative and comes first, while an unsigned sort would put it
  // last.
  EXPECT_EQ(sorted, (std::vector<DWORD>{0x80000001, 0x5, 0x10, 0x7FFFFFFF}));
  for (const TIconDisplayEntry& e : list) {
    ASSERT_NE(FindIconListEntry(e.address), nullptr);
    // The stamps are all different, so this proves that the right entry was found and not just
    // some entry.
    EXPECT_EQ(FindIconListEntry(e.address)->stamp, e.stamp);
  }
  // 0x6 lies between the stored 0x5 and 0x10, so the search has to fail inside the range and not
  // at its ends.
  EXPECT_EQ(FindIconListEntry(0x6), nullptr);
  ReleaseIconIndex(FALSE);
  EXPECT_TRUE(IconIndexReady());  // one user left
  ReleaseIconIndex(FALSE);
  EXPECT_FALSE(IconIndexReady());
  // Without the copy even a listed address is not found.
  EXPECT_EQ(FindIconListEntry(0x5), nullptr);
}

// A dialog-like parent with a list box 480 and a combo box 481.
class BitmapLists : public Bitmaps {
 protected:
  void SetUp() override {
    // The base goes first because it resets the windows and control classes used here.
    Bitmaps::SetUp();
    parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 200, 200, 0, 0, hInst, nullptr);
    // LBS_SORT makes the control choose each position, so the addresses have to follow the order
    // it gives.
    listBox = CreateWindow("LISTBOX", "", WS_CHILD | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 100,
                           parent, (HMENU)480, hInst, nullptr);
    combo = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100,
                         100, parent, (HMENU)481, hInst, nullptr);
  }
  void TearDown() override {
    // Destroying the parent destroys both controls with it.
    DestroyWindow(parent);
    Bitmaps::TearDown();
  }
  std::vector<std::string> Items(HWND w, bool isCombo = false) {
    std::vector<std::string> out;
    // List and combo boxes need different messages for the same questions, hence the flag.
    LRESULT n = SendMessage(w, isCombo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char t[32] = {};
      SendMessage(w, isCombo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), (LPARAM)t);
      out.push_back(t);
    }
    return out;
  }
  HWND parent = 0, listBox = 0, combo = 0;
};

TEST_F(BitmapLists, Sources) {
  // With no bitmap to show the result is -1, for the records as well as for the display list.
  EXPECT_EQ(FillBitmapList(FB_ALL, 480, parent), -1);
  EXPECT_EQ(FillBitmapList(FB_LIST, 480, parent), -1);
  ASSERT_EQ(Store("Mill"), 1);
  ASSERT_EQ(Store("Bridge"), 1);
  ASSERT_EQ(Store("Tower"), 1);
  DWORD mill = Find("Mill"), tower = Find("Tower");
  IconOf(tower);
  // The list holds Tower (hidden), Bridge; Mill is not in it.
  TIconDisplayEntry kept[] = {IconListEntries()[0], IconListEntries()[1]};
  // Entries 0 and 1 are the two newest, Tower and Bridge. Hiding Tower keeps it listed but not
  // shown, which separates FB_SHOWN from FB_NOTLISTED below.
  kept[0].flags = 0;
  ASSERT_TRUE(SetIconList(kept, 2));

  EXPECT_EQ(FillBitmapList(FB_ALL, 480, parent), 1);
  EXPECT_EQ(Items(listBox), (std::vector<std::string>{"Bridge", "Mill", "Tower"}));
  // The addresses follow the sorted list.
  ASSERT_EQ(BitmapEntryCount(), 3);
  // Mill was stored first but sorts second, so the addresses cannot be in the order of storing.
  EXPECT_EQ(BitmapEntryAddress(1), mill);
  EXPECT_EQ(BitmapEntryAddress(2), tower);
  SelectBitmapEntry(2);
  EXPECT_EQ(SelectedBitmapAddress(), tower);

  EXPECT_EQ(FillBitmapList(FB_SHOWN, 481, parent), 1);
  EXPECT_EQ(Items(combo, true), std::vector<std::string>{"Bridge"});
  EXPECT_EQ(FillBitmapList(FB_ALL | FB_WITHCARTO, 481, parent), 1);
  // Only Tower has a cartographic icon connected to it, and being hidden does not matter for this
  // source.
  EXPECT_EQ(Items(combo, true), std::vector<std::string>{"Tower"});
  EXPECT_EQ(FillBitmapList(FB_ALL | FB_WITHAUX, 481, parent), -1);

  EXPECT_EQ(FillBitmapList(FB_NOTLISTED, 481, parent), -2);  // needs the lookup copy
  ASSERT_TRUE(AcquireIconIndex());
  EXPECT_EQ(FillBitmapList(FB_NOTLISTED, 481, parent), 1);
  // Tower is hidden yet listed, so Mill alone remains.
  EXPECT_EQ(Items(combo, true), std::vector<std::string>{"Mill"});
  ReleaseIconIndex(TRUE);
  // The parent has no control 999, which gives a code of its own.
  EXPECT_EQ(FillBitmapList(FB_ALL, 999, parent), -4);

  // Renaming moves the entry to its sorted place; removing drops its address.
  ASSERT_EQ(FillBitmapList(FB_ALL, 480, parent), 1);
  // The result is the new index: Mill was at 1, and as Abbey it comes before Bridge.
  EXPECT_EQ(MoveBitmapEntry(listBox, 1, "Abbey"), 0);
  EXPECT_EQ(BitmapEntryAddress(0), mill);
  RemoveBitmapEntry(listBox, 0);
  EXPECT_EQ(Items(listBox), (std::vector<std::string>{"Bridge", "Tower"}));
  // Tower was at 2 and moves up to 1 together with its address.
  EXPECT_EQ(BitmapEntryAddress(1), tower);
}

struct RectCase {
  short mode;
  RECT expected;
};

// Each square is centred on the point by going back (size - 1) / 2. For 32 that is 15, so 100
// gives 85 to 117; for 16 it is 7, giving 93 to 109; for the 9-pixel marker it is 4, giving 96 to
// 105.
TEST(IconDrawing, Rectangles) {
  const RectCase cases[] = {
      {ISM_32, {85, 185, 117, 217}},
      {ISM_16, {93, 193, 109, 209}},
      {ISM_POINT, {96, 196, 105, 205}},
      {7, {96, 196, 105, 205}},  // capped at the point marker
  };
  POINT p = {100, 200};
  for (const RectCase& c : cases) {
    RECT r;
    IconRect(c.mode, &p, &r);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.mode;
  }
}

TEST_F(Bitmaps, DrawsThePictureAndTheMarker) {
  ASSERT_EQ(Store("Church", 9), 1);
  TBitmapBuffer buffer;
  ASSERT_EQ(LoadBitmapRecord(buffer.Buffer(), Find("Church")), 1);
  HBITMAP target = CreateCompatibleBitmap(screen, 100, 100);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP old = (HBITMAP)SelectObject(dc, target);
  PatBlt(dc, 0, 0, 100, 100, WHITENESS);
  POINT p = {50, 50};
  EXPECT_EQ(DrawBitmapIcon(dc, &p, ISM_32, buffer.Buffer()), 1);
  EXPECT_EQ(GetPixel(dc, 35, 35), Vga[12]);   // the top-left corner
  // The picture starts at 50 - 15 = 35 and covers 32 pixels, so 66 is the last one inside and 67
  // is untouched.
  EXPECT_EQ(GetPixel(dc, 66, 66), Vga[9]);
  EXPECT_EQ(GetPixel(dc, 67, 67), RGB(255, 255, 255));
  // Inverted drawing goes through a device bitmap, NOTSRCCOPY (on the 16-colour display the
  // inverse of colour i is colour 15 - i).
  SetIconDrawFlags(ID_INVERTED, TRUE);
  p = {20, 80};
  DrawBitmapIcon(dc, &p, ISM_16, buffer.Buffer());
  // The small picture starts at 20 - 7 = 13 and 80 - 7 = 73. Its corner colour 10 turns into 5.
  EXPECT_EQ(GetPixel(dc, 13, 73), Vga[15 - 10]);
  EXPECT_EQ(GetPixel(dc, 28, 88), Vga[15 - 9]);
  // The flag stays set until it is cleared, and the marker tests below expect normal drawing.
  SetIconDrawFlags(ID_INVERTED, FALSE);

  // The point marker: black without a pen of the layer, else the pen's colour.
  PatBlt(dc, 0, 0, 100, 100, WHITENESS);
  p = {10, 10};
  // The marker is drawn without a picture, so no buffer is needed.
  DrawBitmapIcon(dc, &p, ISM_POINT, nullptr);
  EXPECT_EQ(GetPixel(dc, 6, 6), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(255, 255, 255));  // the inverted inner square
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0));
  // The marker covers 6 to 14, so 15 is the first pixel outside.
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 255, 255));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HPEN oldPen = (HPEN)SelectObject(dc, pen);
  p = {40, 10};
  DrawBitmapIcon(dc, &p, ISM_POINT, nullptr);
  EXPECT_EQ(GetPixel(dc, 36, 6), RGB(0, 0, 255));
  // Blue is colour 12, so the inner square becomes colour 3.
  EXPECT_EQ(GetPixel(dc, 38, 8), Vga[15 - 12]);
  EXPECT_EQ(GetPixel(dc, 40, 10), RGB(0, 0, 255));
  // The pen must leave the DC before it can be deleted.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
}

}  // namespace
