// The calibration records the calibration tool writes into the sample's internal base, read back
// through the navigation's own loading; the disc formats it reads from the index.
#include <gtest/gtest.h>

#include <cstring>

#include "calibkey.h"
#include "calibstore.h"
#include "navindex_fixture.h"

namespace {

class CalibStore : public NavIndexTest {
 protected:
  void SetUp() override {
    NavIndexTest::SetUp();
    ASSERT_EQ(OpenIndex(), 0);
  }
  // The sample disc's VIDEODISC record.
  DWORD Disc() {
    DWORD a = 0;
    EXPECT_EQ(VsRecFirst(VIDEODISC, NavigIndexDb.Area(), NavigIndexDb.DbNumber()), VS_OK);
    EXPECT_EQ(VsCurAddr(&a, NavigIndexDb.Area(), NavigIndexDb.DbNumber()), VS_OK);
    return a;
  }
  long Records(WORD type) {
    long n = 0;
    for (int s = VsRecFirst(type, InternalDb.Area(), InternalDb.DbNumber()); s == VS_OK;
         s = VsRecNext(type, InternalDb.Area(), InternalDb.DbNumber()))
      ++n;
    return n;
  }
  // One item of format 2.0 whose points are the sample's moved by dx.
  static TCalibItem Item(short dx) {
    TCalibItem it = {2.0f, 1000, {2.0f, 0, 0, {{40, 20}, {656, 20}, {40, 450}, {656, 450}, {348, 235}}}};
    for (auto& p : it.image.points) p[0] = short(p[0] + dx);
    SetCalibSize(it.image);
    return it;
  }
  static TCalibration Record(const BYTE* key, const TCalibItem* items, int n) {
    TCalibration r;
    std::memcpy(r.key, key, sizeof r.key);
    WORD none[4] = {0xFFFF, 0xFFFF, 0, 0};
    std::memcpy(r.rect, none, sizeof none);
    for (int i = 0; i < n; ++i) EncloseCalibPoints(r.rect, items[i].image);
    return r;
  }
};

TEST_F(CalibStore, DiscFormatsComeFromTheIndex) {
  DWORD disc = Disc();
  ASSERT_EQ(CountDiscFormats(NavigIndexDb, disc), 1);
  TCalibItem item;
  ASSERT_TRUE(ReadDiscFormats(NavigIndexDb, disc, &item, 1));
  EXPECT_EQ(item.format, 2.0f);
  EXPECT_EQ(item.frame, 1000);
  EXPECT_FALSE(IsPointSet(item.image.points[0]));
  EXPECT_FALSE(ReadDiscFormats(NavigIndexDb, disc, &item, 2));  // the disc has one
  EXPECT_EQ(CountDiscFormats(NavigIndexDb, 0), -1);
}

TEST_F(CalibStore, RewriteKeepsTheRecordAndNewWindowSizeAddsOne) {
  TCalibration stored;
  BYTE key[CALIB_KEY_SIZE];
  ASSERT_TRUE(InternalDb.LoadCalibrations(&stored, key));
  DWORD address = InternalDb.discRecord;
  ASSERT_NE(address, 0u);

  // Rewritten in place with the points moved 2 pixels right.
  TCalibItem moved = Item(2);
  DWORD a = address;
  ASSERT_EQ(WriteCalibration(InternalDb, &a, Record(key, &moved, 1), &moved, 1), VS_OK);
  EXPECT_EQ(a, address);
  TCalibration again;
  ASSERT_TRUE(InternalDb.LoadCalibrations(&again));
  EXPECT_EQ(InternalDb.discRecord, address);
  EXPECT_EQ(again.rect[0], 42);
  EXPECT_EQ(again.rect[2], 658);
  TCalibEntry e = {2.0f, 0, 0, 0, 0};
  ASSERT_TRUE(InternalDb.FindCalibration(e));
  EXPECT_EQ(e.centreX, 350);
  EXPECT_EQ(e.width, 616);
  EXPECT_EQ(Records(CALIB_FORMAT), 1);

  // A rewrite whose item count differs from the stored members changes nothing.
  TCalibItem two[2] = {Item(0), Item(0)};
  EXPECT_EQ(WriteCalibration(InternalDb, &a, Record(key, two, 2), two, 2), -1);
  ASSERT_TRUE(InternalDb.LoadCalibrations(&again));
  EXPECT_EQ(again.rect[0], 42);

  // Another map window size is another calibration of the same disc.
  m_map.SetPlacement({0, 0, 696, 470});
  EXPECT_FALSE(InternalDb.LoadCalibrations(&again, key));
  TCalibItem plain = Item(0);
  DWORD created = 0;
  ASSERT_EQ(WriteCalibration(InternalDb, &created, Record(key, &plain, 1), &plain, 1), VS_OK);
  EXPECT_NE(created, 0u);
  EXPECT_NE(created, address);
  ASSERT_TRUE(InternalDb.LoadCalibrations(&again));
  EXPECT_EQ(InternalDb.discRecord, created);
  EXPECT_EQ(std::memcmp(again.key, key, CALIB_KEY_SIZE), 0);
  EXPECT_EQ(again.rect[0], 40);
  EXPECT_EQ(Records(CALIBRATION), 2);
  EXPECT_EQ(Records(CALIB_FORMAT), 2);
}

TEST_F(CalibStore, StaleCalibrationIsDeletedWithItsMembers) {
  // A calibration of two formats for the 696 x 470 window while the disc has one format.
  m_map.SetPlacement({0, 0, 696, 470});
  BYTE key[CALIB_KEY_SIZE];
  TCalibration r;
  EXPECT_FALSE(InternalDb.LoadCalibrations(&r, key));
  TCalibItem two[2] = {Item(0), Item(1)};
  two[1].image.format = 4.0f;
  DWORD stale = 0;
  ASSERT_EQ(WriteCalibration(InternalDb, &stale, Record(key, two, 2), two, 2), VS_OK);
  ASSERT_EQ(CountCalibFormats(InternalDb, stale), 2);
  EXPECT_NE(CountCalibFormats(InternalDb, stale), CountDiscFormats(NavigIndexDb, Disc()));

  ASSERT_TRUE(DeleteCalibration(InternalDb, stale));
  EXPECT_FALSE(InternalDb.LoadCalibrations(&r));
  EXPECT_EQ(CountCalibFormats(InternalDb, stale), -1);
  // The sample's own calibration and its member stay.
  EXPECT_EQ(Records(CALIBRATION), 1);
  EXPECT_EQ(Records(CALIB_FORMAT), 1);
  m_map.SetPlacement({0, 0, 698, 472});
  EXPECT_TRUE(InternalDb.LoadCalibrations(&r));
}

}  // namespace
