// The sample machine's databases, read back through the engine: scales, the calibration of the
// sample disc and the navigation index's records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbconst.h"
#include "sample_fixture.h"
#include "vista/control.h"
#include "vista/vista.h"

using namespace mkdata_test;

namespace {

// Fields are read at byte offsets, low byte first. The cast back to int16_t restores the sign: FF
// FF is -1.
int16_t i16_at(const uint8_t* b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }
int32_t i32_at(const uint8_t* b, size_t at) {
  // The bytes are made unsigned before the shift, as a top byte of 0x80 or more does not fit a
  // signed int after << 24.
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}
float f32_at(const uint8_t* b, size_t at) {
  float v;
  // Copied rather than cast, since fields start at offsets such as 242 that are not multiples of
  // their size.
  std::memcpy(&v, b + at, 4);
  return v;
}
double f64_at(const uint8_t* b, size_t at) {
  double v;
  std::memcpy(&v, b + at, 8);
  return v;
}

// Gives each test an open engine task that the helpers share. A test opens its database on that
// task and makes a record current, and read() then copies that record. TearDown() closes the task
// before it resets the engine.
class SampleDatabases : public SampleMachine {
 protected:
  void SetUp() override { ASSERT_EQ(VsTaskOpen(&task), VS_OK); }
  void TearDown() override {
    VsTaskClose(&task);
    vista::reset_vista();
  }
  std::string navig(const char* drives = "drives") { return path(std::string(drives) + "/C/VOK/NAVIG").string(); }
  void open_index() {
    const char* const ext[] = {"inf", "hdr", "nx1", "nx2", "nx3", "nx4", "nx5", "clf"};
    // Maps files 0 to 7 of NavigNDX to CDNSMP.inf through CDNSMP.clf, in the order of `ext`. This
    // comes before VsOpen, which is given the name NavigNDX and not CDNSMP.
    for (int n = 0; n < 8; ++n)
      ASSERT_EQ(VsMapFile("NavigNDX", int16_t(n), (navig() + "/CDNSMP." + ext[n]).c_str(), &task), VS_OK);
    ASSERT_EQ(VsOpen((navig() + "/NavigNDX").c_str(), "o", &task), VS_OK);
  }
  std::vector<uint8_t> read(size_t size) {
    std::vector<uint8_t> b(size);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failure
    // the caller still gets a buffer of the full size.
    EXPECT_EQ(VsRecRead(b.data(), uint16_t(size), &task, 0), VS_OK);
    return b;
  }
  VS_TASK task{};
};

}  // namespace

TEST_F(SampleDatabases, ScalesAndCalibrationOfEachMachine) {
  for (auto [drives, player] : {std::pair{"drives", "Sony LDP-1450"}, {"drives-dummy", "Dummy"}}) {
    SCOPED_TRACE(drives);
    ASSERT_EQ(VsOpen((navig(drives) + "/naviginf").c_str(), "o", &task), VS_OK);
    const int32_t scales[][2] = {{1000000, 1}, {250000, 2}, {50000, 3}, {20000, 4}};
    for (const auto& s : scales) {
      // The key is the 4-byte scale code in s[1], and the record starts with the denominator: code
      // 3 finds 50000.
      ASSERT_EQ(VsKeyFind(SCALE_CODE, &s[1], 4, &task, 0), VS_OK) << s[1];
      EXPECT_EQ(i32_at(read(8).data(), 0), s[0]);
    }
    // Disc, board and player names as the model tables hold them, then the placement's size.
    uint8_t key[52] = {};
    // The 52 bytes hold the disc at 0, the board at 10, the player at 26, the width at 48 and the
    // height at 50.
    std::memcpy(key, "Vok00SMP", 8);
    std::memcpy(key + 10, "Bravado16\0      ", 16);
    // The name ends in a zero byte and spaces fill the rest of its 22 bytes, so "Dummy" takes 5 +
    // 1 + 16. The padding matters because all 52 bytes are compared below.
    std::string p = std::string(player) + '\0';
    p.resize(22, ' ');
    std::memcpy(key + 26, p.data(), 22);
    // Low byte first: 698 is 0x02BA, stored as BA 02.
    key[48] = 698 & 0xFF, key[49] = 698 >> 8, key[50] = 472 & 0xFF, key[51] = 472 >> 8;
    ASSERT_EQ(VsKeyFind(CALIBRATION_SETUP, key, 52, &task, 0), VS_OK);
    std::vector<uint8_t> cal = read(60);
    EXPECT_EQ(std::memcmp(cal.data(), key, 52), 0);
    EXPECT_EQ(i16_at(cal.data(), 52), 40);
    EXPECT_EQ(i16_at(cal.data(), 54), 20);
    EXPECT_EQ(i16_at(cal.data(), 56), 656);
    EXPECT_EQ(i16_at(cal.data(), 58), 450);

    // The calibration record just read becomes the owner whose members are counted and read next.
    ASSERT_EQ(VsOwnerFromCur(CALIBRATION_FORMATS, &task, 0), VS_OK);
    uint32_t count = 0;
    ASSERT_EQ(VsMemberCount(CALIBRATION_FORMATS, &count, &task, 0), VS_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(VsMemberFirst(CALIBRATION_FORMATS, &task, 0), VS_OK);
    std::vector<uint8_t> f = read(28);
    EXPECT_EQ(f32_at(f.data(), 0), 2.0f);
    EXPECT_EQ(i16_at(f.data(), 4), 616);
    EXPECT_EQ(i16_at(f.data(), 6), 430);
    // Four corners, then the centre: (40 + 656) / 2 = 348 and (20 + 450) / 2 = 235. The size
    // checked above is that of the same rectangle: 656 - 40 = 616 and 450 - 20 = 430.
    const int16_t points[10] = {40, 20, 656, 20, 40, 450, 656, 450, 348, 235};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(i16_at(f.data(), 8 + 2 * size_t(i)), points[i]) << i;
    // Closed inside the loop, since the next pass opens the other machine's database on the same
    // task.
    ASSERT_EQ(VsCloseDb(&task, 0), VS_OK);
  }
}

TEST_F(SampleDatabases, IndexInfoThemesScalesAndDisc) {
  open_index();
  ASSERT_EQ(VsRecFirst(INDEX_INFO, &task, 0), VS_OK);
  std::vector<uint8_t> info = read(323);
  EXPECT_STREQ(reinterpret_cast<const char*>(&info[2]), "Sample territory");
  EXPECT_STREQ(reinterpret_cast<const char*>(&info[112]), "Test area");
  EXPECT_EQ(i16_at(info.data(), 218), 2);
  EXPECT_EQ(i16_at(info.data(), 220), 1);
  EXPECT_EQ(i16_at(info.data(), 222), 1);
  EXPECT_EQ(f64_at(info.data(), 224), 46.80);
  EXPECT_EQ(f64_at(info.data(), 232), -71.20);
  EXPECT_EQ(i16_at(info.data(), 240), 3);
  EXPECT_EQ(f32_at(info.data(), 242), 2.0f);
  EXPECT_EQ(info[250], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(&info[253]), "CDNSMP.cel");
  EXPECT_EQ(info[253 + 14], 0);
  // Bytes 246 to 249 hold the database address of another record, which repeats the code and
  // format of bytes 240 to 245.
  ASSERT_EQ(VsSetCur(uint32_t(i32_at(info.data(), 246)), &task, 0), VS_OK);
  std::vector<uint8_t> start = read(6);
  EXPECT_EQ(i16_at(start.data(), 0), 3);
  EXPECT_EQ(f32_at(start.data(), 2), 2.0f);

  // Theme n is slot n + 1 of file 1.
  const char* const themes[2][2] = {{"Topographic", "Topographic map"}, {"Aerial", "Aerial photographs"}};
  for (uint32_t slot = 1; slot <= 2; ++slot) {
    // The address has the file number in its top byte and the slot below it, so slot 2 is
    // 0x01000002.
    ASSERT_EQ(VsSetCur(1u << 24 | slot, &task, 0), VS_OK);
    std::vector<uint8_t> t = read(50);
    EXPECT_STREQ(reinterpret_cast<const char*>(&t[1]), themes[slot - 1][0]);
    EXPECT_STREQ(reinterpret_cast<const char*>(&t[18]), themes[slot - 1][1]);
    uint32_t n = 0;
    ASSERT_EQ(VsOwnerFromCur(THEME_ENTRIES, &task, 0), VS_OK);
    ASSERT_EQ(VsMemberCount(THEME_ENTRIES, &n, &task, 0), VS_OK);
    EXPECT_EQ(n, slot == 1 ? 2u : 1u);  // theme 0 at codes 3 and 4, theme 1 at code 4
  }
  uint32_t formats = 0;
  ASSERT_EQ(VsMemberCount(INDEX_SCALE_FORMATS, &formats, &task, 0), VS_OK);
  EXPECT_EQ(formats, 2u);

  ASSERT_EQ(VsRecFirst(VIDEODISC, &task, 0), VS_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(read(10).data()), "Vok00SMP");
  ASSERT_EQ(VsOwnerFromCur(VIDEODISC_FORMATS, &task, 0), VS_OK);
  ASSERT_EQ(VsMemberFirst(VIDEODISC_FORMATS, &task, 0), VS_OK);
  std::vector<uint8_t> cal = read(8);
  EXPECT_EQ(f32_at(cal.data(), 0), 2.0f);
  EXPECT_EQ(i32_at(cal.data(), 4), 1000);
  // VS_END shows that the first member was also the last.
  EXPECT_EQ(VsMemberNext(VIDEODISC_FORMATS, &task, 0), VS_END);
}

TEST_F(SampleDatabases, CellsAndTheirRuns) {
  open_index();
  struct Cell {
    uint32_t key;
    uint8_t theme;
    int32_t denominator;
    double lat0, lon0, dlat, dlon;
    int32_t base;
    std::vector<int16_t> runs;
  };
  const Cell cells[] = {
      {300001, 0, 50000, 46.789, -71.222, 0.011, 0.022, 1, {3, 4, 0, 5555}},
      {400001, 0, 20000, 46.7945, -71.218, 0.0045, 0.009, 13, {2, 5, 0, 2, 2, -1, 2, 0, 5555}},
      {400001, 1, 20000, 46.7975, -71.2035, 0.0045, 0.009, 101, {2, 2, 0, 5555}},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(std::to_string(c.key) + "/" + std::to_string(c.theme));
    uint8_t position[9];
    float format = 2.0f;
    // Packed by hand into 9 bytes, as a struct would be padded. Two of the cells share the number
    // 400001, and the theme in the last byte tells them apart.
    std::memcpy(position, &c.key, 4);
    std::memcpy(position + 4, &format, 4);
    position[8] = c.theme;
    ASSERT_EQ(VsKeyFind(NAVIG_CELL_NUMBER, position, 9, &task, 0), VS_OK);
    std::vector<uint8_t> r = read(128);
    EXPECT_EQ(r[9], 0);   // flags
    EXPECT_EQ(r[10], 0);  // no other discs
    EXPECT_EQ(i16_at(r.data(), 70), 1);
    EXPECT_EQ(i16_at(r.data(), 72), 1);
    EXPECT_EQ(i32_at(r.data(), 74), c.denominator);
    EXPECT_EQ(f64_at(r.data(), 78), c.lat0);
    EXPECT_EQ(f64_at(r.data(), 86), c.lon0);
    EXPECT_EQ(f64_at(r.data(), 94), c.dlat);
    EXPECT_EQ(f64_at(r.data(), 102), c.dlon);
    EXPECT_STREQ(reinterpret_cast<const char*>(&r[110]), "Vok00SMP");
    EXPECT_EQ(i32_at(r.data(), 120), c.base);
    ASSERT_EQ(VsSetCur(uint32_t(i32_at(r.data(), 124)), &task, 0), VS_OK);
    uint16_t type = 0;
    // The type is checked before the record is read as ten 16-bit values; only as many as the cell
    // lists are compared.
    ASSERT_EQ(VsCurType(&type, &task, 0), VS_OK);
    EXPECT_EQ(type, FRAME_RUNS_10);
    std::vector<uint8_t> runs = read(20);
    std::vector<int16_t> got;
    for (size_t i = 0; i < c.runs.size(); ++i) got.push_back(i16_at(runs.data(), 2 * i));
    EXPECT_EQ(got, c.runs);
  }
  // Adjustments stored for 1:50 000 only, plain and attenuated, and different.
  std::vector<std::vector<uint8_t>> colours;
  for (int16_t s = VsRecFirst(IMAGE_COLORS, &task, 0); s == VS_OK; s = VsRecNext(IMAGE_COLORS, &task, 0))
    colours.push_back(read(22));
  ASSERT_EQ(colours.size(), 2u);
  // The low 15 bits are 3 in both records, so the difference tested below has to lie in the top
  // bit.
  EXPECT_EQ(uint16_t(i16_at(colours[0].data(), 8)) & 0x7FFF, 3);
  EXPECT_EQ(uint16_t(i16_at(colours[1].data(), 8)) & 0x7FFF, 3);
  EXPECT_NE(i16_at(colours[0].data(), 8), i16_at(colours[1].data(), 8));
  EXPECT_NE(std::memcmp(&colours[0][15], &colours[1][15], 7), 0);
}

TEST_F(SampleDatabases, UserBaseHoldsOnlyItsRoot) {
  std::string db = path("drives/C/VOK/DB").string();
  size_t files = 0;
  // Counted before this test opens the database, so that nothing the opening might add is
  // included.
  for (const auto& e : fs::directory_iterator(db)) files += e.is_regular_file();
  EXPECT_EQ(files, 43u);  // dictionary, 27 data files, 14 key files, collation table
  ASSERT_EQ(VsOpen((db + "/usr_db").c_str(), "o", &task), VS_OK);
  ASSERT_EQ(VsRecFirst(SAVED_LIST, &task, 0), VS_OK);
  std::vector<uint8_t> root = read(16);
  EXPECT_EQ(i16_at(root.data(), 0), 1);  // NAD83, the datum of the sample index
  EXPECT_STREQ(reinterpret_cast<const char*>(&root[2]), "ROOT");
  EXPECT_EQ(i32_at(root.data(), 12), 7);
  EXPECT_EQ(VsRecNext(SAVED_LIST, &task, 0), VS_NOTFOUND);
  for (uint16_t type : {LAYER, TOPONYM, BITMAP_RECORD}) EXPECT_EQ(VsRecFirst(type, &task, 0), VS_NOTFOUND) << type;
}
