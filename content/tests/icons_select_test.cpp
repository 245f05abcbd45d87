// The icon graphic type over a user base made with the engine; the found arrays are filled
// directly (the spatial loading needs a frame context).
#include <cstring>
#include <vector>

#include "bitmaps.h"
#include "dbtest.h"
#include "spatial.h"
#include "graphsel.h"
#include "iconsel.h"
#include "icons.h"
#include "winplat/dialog.h"
#include "winplat/user.h"

namespace {

class IconSelect : public DbTest {
 protected:
  // The order matters: the display list is loaded before the bitmaps are stored, and the selectors
  // are created after both, when the list copy must exist. Icon() looks up its bitmap in that
  // copy.
  void SetUp() override {
    DbTest::SetUp();
    win::reset_user();
    win::reset_dialogs();
    DbUi.messageBox = RecordBox;
    OpenUserBase();
    ASSERT_EQ(LoadIconList(), 1);
    HDC screen = GetDC(0);
    HBITMAP b32 = CreateCompatibleBitmap(screen, 32, 32), b16 = CreateCompatibleBitmap(screen, 16, 16);
    ASSERT_EQ(StoreBitmap("Mill", nullptr, 0, b32, b16), 1);
    ASSERT_EQ(StoreBitmap("Tower", nullptr, 0, b32, b16), 1);
    DeleteObject(b32);
    DeleteObject(b16);
    ReleaseDC(0, screen);
    mill = Find("Mill");
    tower = Find("Tower");
    objects = static_cast<TIconSelect*>(CreateIconSelectors(1));
    ASSERT_NE(objects, nullptr);
    ASSERT_TRUE(HasIconListCopy());
  }
  // The current item is forgotten first, while the selectors that hold the hits still exist.
  void TearDown() override {
    ForgetCurrentItem();
    DeleteIconSelectors(objects);
    ResetIcons();
    ResetBitmapLibrary();
    ResetDbUi();
    DbTest::TearDown();
  }
  DWORD Find(const char* name) {
    char key[18] = {};
    lstrcpyn(key, name, sizeof key);
    return VsKeyFind(BITMAP_NAME, key, sizeof key, T(), N()) == 0 ? Cur() : 0;
  }
  // A CARTO_ICON of layer drawn with bitmap, hit at (x, y).
  DWORD Icon(DWORD bitmap, short x, short y, DWORD layer = 7) {
    // A raw record of 57 bytes, zero except for the layer number at offset 20. Nothing else of the
    // icon matters to these tests.
    uint8_t rec[57] = {};
    std::memcpy(rec + 20, &layer, 4);
    EXPECT_EQ(VsRecCreate(CARTO_ICON, rec, sizeof rec, T(), N()), 0);
    DWORD icon = Cur();
    // Makes the bitmap the owner in the set. This moves the current record, so the icon is made
    // current again before VsConnect, which would otherwise not connect the new icon.
    EXPECT_EQ(VsOwnerFromAddr(BITMAP_CARTO_ICONS, bitmap, T(), N()), 0);
    EXPECT_EQ(VsSetCur(icon, T(), N()), 0);
    EXPECT_EQ(VsConnect(BITMAP_CARTO_ICONS, T(), N()), 0);
    // Stands in for the spatial loading: the hit carries the icon, the index of its bitmap in the
    // snapshot and the place in pixels.
    objects->AddHit(TIconHit{icon, WORD(IconSnapshotIndex(bitmap)), x, y});
    return icon;
  }
  std::vector<DWORD> Picked() {
    std::vector<DWORD> out;
    for (const TPickHit& h : IconHitList()) out.push_back(h.hit.address);
    return out;
  }
  TIconSelect* objects = nullptr;
  DWORD mill = 0, tower = 0;
};

TEST_F(IconSelect, PicksInDisplayOrderThenLowestAndRightmost) {
  DWORD m1 = Icon(mill, 100, 100), t1 = Icon(tower, 110, 95), m2 = Icon(mill, 104, 110),
        m3 = Icon(mill, 90, 110), away = Icon(mill, 140, 100);
  // With 32 pixel pictures an icon reaches about 16 pixels from its centre. From (100, 100) four
  // icons are in reach; the one at x = 140 is 40 away. Tower comes first by the display list, then
  // the Mill icons: y 110 before y 100, and at y 110 x 104 before x 90.
  SetIconSizeMode(ISM_32, FALSE);
  PickPointRef() = POINT{100, 100};
  ASSERT_EQ(objects->Pick(7), 1);
  // Tower was stored last: first in the display list.
  EXPECT_EQ(Picked(), (std::vector<DWORD>{t1, m2, m3, m1}));
  EXPECT_EQ(CurrentItem(), t1);
  // Steps to the second hit of the same pick, index 1, without picking again.
  EXPECT_EQ(objects->PickNext(7), 1);
  EXPECT_EQ(CurrentItem(), m2);
  EXPECT_EQ(CurrentIconHit(), 1);
  // The point marker picks within 4 pixels only.
  SetIconSizeMode(ISM_POINT, FALSE);
  // m2 at (104, 110) is 4 pixels below this point and is picked; m1 is 6 pixels above it and is
  // not. From (104, 115) m2 is 5 away, so the pick finds nothing and clears the current item.
  PickPointRef() = POINT{104, 106};
  ASSERT_EQ(objects->Pick(7), 1);
  EXPECT_EQ(Picked(), std::vector<DWORD>{m2});
  PickPointRef() = POINT{104, 115};
  EXPECT_EQ(objects->Pick(7), 0);
  EXPECT_FALSE(HasCurrentItem());
  // A bitmap left out of the display list is not picked.
  SetIconSizeMode(ISM_32, FALSE);
  TIconDisplayEntry only = IconListEntries()[0];  // Tower
  // The hits of Mill stay in objects; it is the display list that keeps them out of the pick.
  ASSERT_TRUE(SetIconList(&only, 1));
  PickPointRef() = POINT{100, 100};
  ASSERT_EQ(objects->Pick(7), 1);
  EXPECT_EQ(Picked(), std::vector<DWORD>{t1});
  (void)away;
}

TEST_F(IconSelect, DeletesTheCurrentIcon) {
  DWORD icon = Icon(mill, 50, 50);
  Icon(tower, 300, 300);
  // Two pixels off the Mill icon and far from the Tower icon, so just one can become current.
  // Deleting it must remove the record, its hit and its place in the set of Mill, and leave Tower
  // alone.
  PickPointRef() = POINT{52, 48};
  ASSERT_EQ(objects->Pick(7), 1);
  EXPECT_EQ(objects->DeleteCurrent(), 1);
  EXPECT_EQ(VsSetCur(icon, T(), N()), VS_BADADDR);
  ASSERT_EQ(objects->Hits().size(), 1u);
  EXPECT_EQ(CountSetMembers(BITMAP_CARTO_ICONS, mill), 0);
  EXPECT_EQ(CountSetMembers(BITMAP_CARTO_ICONS, tower), 1);
  EXPECT_EQ(objects->DeleteCurrent(), 0);  // nothing current any more
}

TEST_F(IconSelect, LayerHasIcons) {
  Icon(mill, 0, 0, 5);
  Icon(mill, 0, 0, 9);
  // The answer is 2 for a layer with icons and 3 for one without. Layer 7 lies between the two
  // used ones and 10 after the last, so a search that stops at the nearest layer would be caught.
  EXPECT_EQ(LayerHasIcons(5), 2);
  EXPECT_EQ(LayerHasIcons(9), 2);
  EXPECT_EQ(LayerHasIcons(7), 3);
  EXPECT_EQ(LayerHasIcons(10), 3);
}

TEST_F(IconSelect, DrawsTheShownBitmapsOnly) {
  Icon(mill, 20, 20);
  Icon(tower, 60, 20);
  HDC screen = GetDC(0);
  HBITMAP target = CreateCompatibleBitmap(screen, 100, 50);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, target);
  // A white ground, so that a pixel still white at the end proves nothing was drawn there.
  PatBlt(dc, 0, 0, 100, 50, WHITENESS);
  // Tower was stored after Mill and is entry 0, so Mill is entry 1.
  IconListEntries()[1].flags = 0;  // Mill hidden
  SetIconSizeMode(ISM_32, FALSE);
  objects->DrawLayer(7, dc);
  EXPECT_EQ(GetPixel(dc, 60, 20), RGB(0, 0, 0));      // the stored pictures are black
  EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 255, 255));
  // The bitmap must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  ReleaseDC(0, screen);
}

TEST_F(IconSelect, CreateAndMove) {
  TCartoIconRecord rec;
  // Clears padding too, since the record is compared byte by byte at the end.
  std::memset(&rec, 0, sizeof rec);
  rec.point[0] = 46.5;
  rec.point[1] = -71.25;
  rec.code = CellCode(46.5, -71.25);
  rec.layer = 7;
  ASSERT_TRUE(CreateIcon(rec, mill, POINT{30, 40}, objects));
  ASSERT_EQ(objects->Hits().size(), 1u);
  DWORD icon = objects->Hits()[0].address;
  EXPECT_EQ(objects->Hits()[0].position, WORD(IconSnapshotIndex(mill)));
  EXPECT_EQ(CountSetMembers(BITMAP_CARTO_ICONS, mill), 1);
  EXPECT_EQ(LayerHasIcons(7), 2);
  // A bitmap outside the display snapshot draws no icon.
  TIconDisplayEntry only = IconListEntries()[0];  // Tower
  ASSERT_TRUE(SetIconList(&only, 1));
  // CreateIcon goes by the snapshot, so it is taken again after the list changes. Refusal must
  // also leave the set of Mill at one member.
  ASSERT_TRUE(TakeIconSnapshot(FALSE));
  EXPECT_FALSE(CreateIcon(rec, mill, POINT{0, 0}, objects));
  EXPECT_EQ(CountSetMembers(BITMAP_CARTO_ICONS, mill), 1);

  // Without a frame the ground conversion fails: the record stays as it was; another layer is
  // refused too.
  TPickHit hit = {objects->Hits()[0], mill};
  EXPECT_FALSE(MoveIcon(hit, 7, POINT{60, 60}, objects));
  EXPECT_FALSE(MoveIcon(hit, 8, POINT{60, 60}, objects));
  // Read back from the base, to show that neither refused move wrote anything.
  TCartoIconRecord stored;
  ASSERT_EQ(VsSetCur(icon, T(), N()), 0);
  ASSERT_EQ(VsRecRead(&stored, sizeof stored, T(), N()), 0);
  EXPECT_EQ(std::memcmp(&stored, &rec, sizeof rec), 0);
}

TEST(IconFlags, DefaultsAndSizeMode) {
  // No fixture here, so the shared icon state is reset by hand before and after.
  ResetIcons();
  EXPECT_EQ(IconFlags(), IF_SHOWN);
  EXPECT_EQ(IconSizeMode(), ISM_32);
  SetIconSizeMode(ISM_POINT, FALSE);
  EXPECT_EQ(IconSizeMode(), ISM_POINT);
  EXPECT_TRUE(IconFlags() & IF_SHOWN);
  // Flags and size mode share one value: with the shown bit cleared, what remains is just
  // ISM_POINT.
  EXPECT_EQ(SetIconFlags(IF_SHOWN, FALSE), IF_SHOWN);
  EXPECT_EQ(IconFlags(), ISM_POINT);
  ResetIcons();
}

}  // namespace
