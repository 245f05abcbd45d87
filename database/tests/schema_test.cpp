/*
 * Checks the three built dictionaries by what the engine accepts and refuses. Each database test
 * makes a base from one schema, creates records, then reads fields, searches keys or connects
 * sets. The helpers depend on order: ExpectFields and ExpectSets look up records that earlier
 * steps must have created. They also share the engine's current record, which creating or finding
 * sets and which field reads and connects then use. The last test checks transaction identifiers
 * and needs no base.
 */
#include <vector>

#include "dbconst.h"
#include "dbtest.h"

namespace {

// One engine task on one database made from the built dictionary.
class Schema : public DbTest {
 public:
  void Open(const vista::Schema& schema) {
    std::string dir = MakeBase("DB", schema);
    std::memset(&task, 0, sizeof task);
    ASSERT_EQ(VsTaskOpen(&task), 0);
    // Must come before VsOpen, which gets only the schema's name and no path.
    ASSERT_EQ(VsDictDir(dir.c_str(), &task), 0);
    ASSERT_EQ(VsOpen(schema.name.c_str(), "x", &task), 0);
  }
  // Statuses are dropped because a test may have stopped before the database or the task was open.
  // The database is closed before its task, and both before the base class cleans up.
  void TearDown() override {
    (void)VsCloseDb(&task, 0);
    (void)VsTaskClose(&task);
    DbTest::TearDown();
  }
  // Creates a record of the type from bytes (zeros past them); the engine status.
  int16_t Create(uint16_t type, uint16_t size, const void* bytes = nullptr, size_t n = 0) {
    // The copy below is not checked, so n must not exceed size.
    std::vector<uint8_t> rec(size);
    if (bytes) std::memcpy(rec.data(), bytes, n);
    return VsRecCreate(type, rec.data(), size, &task, 0);
  }
  VS_TASK task{};
};

struct Sized {
  uint16_t type, size;
};

// Each type must take its exact size and refuse one byte more. The accepted call leaves a record
// of zeros behind, which the later helpers rely on. The number given as past must be refused as a
// type, with a code of its own and not the one for a wrong size.
void ExpectSizes(Schema& t, VS_TASK& task, std::initializer_list<Sized> rows, uint16_t past) {
  for (const Sized& r : rows) {
    EXPECT_EQ(t.Create(r.type, r.size), 0) << r.type;
    EXPECT_EQ(t.Create(r.type, uint16_t(r.size + 1)), VS_BADSIZE) << r.type;
  }
  uint8_t b[4] = {};
  EXPECT_EQ(VsRecCreate(past, b, sizeof b, &task, 0), VS_BADTYPE);
}

struct Fld {
  uint16_t type, field, width;
};

// Each field read at its width succeeds and one byte less is refused.
void ExpectFields(VS_TASK& task, std::initializer_list<Fld> rows) {
  for (const Fld& f : rows) {
    uint32_t addr = 0;
    ASSERT_EQ(VsRecFirst(f.type, &task, 0), 0) << f.type;
    ASSERT_EQ(VsCurAddr(&addr, &task, 0), 0);
    std::vector<uint8_t> buf(f.width);
    EXPECT_EQ(VsFieldRead(f.field, buf.data(), f.width, &task, 0), 0) << f.field;
    // For a field one byte wide, the refused width is 0.
    EXPECT_EQ(VsFieldRead(f.field, buf.data(), uint16_t(f.width - 1), &task, 0), VS_BADSIZE)
        << f.field;
  }
}

struct Owned {
  uint16_t set;
  int owner;  // record type, or -1 for the system
  std::vector<uint16_t> members;
};

// Every member type connects to an owner of the set's owner type.
void ExpectSets(VS_TASK& task, const std::vector<Owned>& sets, uint16_t foreign, uint16_t past) {
  for (const Owned& s : sets) {
    for (uint16_t m : s.members) {
      // A set owned by the system has no owner record to choose, so this step is left out for it.
      if (s.owner >= 0) {
        ASSERT_EQ(VsRecFirst(uint16_t(s.owner), &task, 0), 0) << s.set;
        ASSERT_EQ(VsOwnerFromCur(s.set, &task, 0), 0) << s.set;
      }
      uint32_t addr = 0;
      // The owner is the first record of its type and the member the last. With a single record,
      // as for POLYGON in UserBaseSets, POLYGON_POLYGONS connects it to itself.
      ASSERT_EQ(VsRecLast(m, &task, 0), 0) << m;
      // The address is kept because of the disconnect that follows. That call's status is dropped,
      // since a member not yet in the set is no error here.
      ASSERT_EQ(VsCurAddr(&addr, &task, 0), 0);
      (void)VsDisconnect(s.set, &task, 0);
      // VsConnect takes the current record, so the member is made current again whatever the
      // disconnect did.
      ASSERT_EQ(VsSetCur(addr, &task, 0), 0);
      EXPECT_EQ(VsConnect(s.set, &task, 0), 0) << s.set << " member " << m;
    }
    ASSERT_EQ(VsRecFirst(foreign, &task, 0), 0);
    EXPECT_EQ(VsConnect(s.set, &task, 0), VS_BADSET) << s.set << " takes " << foreign;
  }
  EXPECT_EQ(VsConnect(past, &task, 0), VS_BADSET);
}

TEST_F(Schema, InternalBase) {
  Open(InternalBaseSchema());
  ExpectSizes(*this, task, {{SCALE, 8}, {CALIBRATION, 60}, {CALIB_FORMAT, 28}}, 10003);
  ExpectFields(task, {{SCALE, SCALE_DENOMINATOR, 4}, {SCALE, SCALE_CODE, 4},
                             {CALIBRATION, CALIBRATION_SETUP, 52}});
  // Both SCALE fields are keys; the calibration key is the record's first 52 bytes.
  int32_t scale[2] = {50000, 7};
  ASSERT_EQ(Create(SCALE, 8, scale, 8), 0);
  EXPECT_EQ(VsKeyFind(SCALE_DENOMINATOR, &scale[0], 4, &task, 0), 0);
  EXPECT_EQ(VsKeyFind(SCALE_CODE, &scale[1], 4, &task, 0), 0);
  uint8_t cal[60];
  // The letters repeat after 26, so the 52 key bytes are two full alphabets. They differ from the
  // record of zeros that ExpectSizes created.
  for (int i = 0; i < 60; ++i) cal[i] = uint8_t('A' + i % 26);
  ASSERT_EQ(Create(CALIBRATION, 60, cal, 60), 0);
  EXPECT_EQ(VsKeyFind(CALIBRATION_SETUP, cal, 52, &task, 0), 0);
  // Comes after ExpectSizes, which created the CALIB_FORMAT and SCALE records used here.
  ExpectSets(task, {{CALIBRATION_FORMATS, CALIBRATION, {CALIB_FORMAT}}}, SCALE, 20001);
}

TEST_F(Schema, NavigationIndex) {
  Open(NavigIndexSchema());
  ExpectSizes(*this, task,
              {{NAVIG_CELL, 128}, {CELL_DISC, 22}, {FRAME_RUNS_2, 4}, {FRAME_RUNS_10, 20},
               {FRAME_RUNS_16, 32}, {FRAME_RUNS_32, 64}, {FRAME_RUNS_70, 140},
               {FRAME_RUNS_124, 248}, {IMAGE_COLORS, 22}, {SCALE_FORMAT, 6}},
              10015);
  for (uint16_t t : {INDEX_INFO, THEME, VIDEODISC, INDEX_ENTRY, CELL_PROJECTION}) {
    std::vector<uint8_t> big(400);
    // The size is the dictionary's own; find it by the refusal of the others.
    uint16_t n = 1;
    while (n < 400 && VsRecCreate(t, big.data(), n, &task, 0) == VS_BADSIZE) ++n;
    EXPECT_LT(n, 400) << t;
  }
  // INDEX_INFO: the start position at the offsets the navigation reads.
  uint16_t infoSize = 1;
  {
    std::vector<uint8_t> big(400);
    ASSERT_EQ(VsRecFirst(INDEX_INFO, &task, 0), 0);
    while (VsRecRead(big.data(), infoSize, &task, 0) == VS_BADSIZE) ++infoSize;
    // That is 323 bytes, within the 400-byte buffer.
    EXPECT_EQ(infoSize, 253 + 5 * 14);
  }
  ExpectFields(task,
               {{INDEX_INFO, 3, 2}, {INDEX_INFO, 4, 2}, {THEME, 1001, 17},
                {SCALE_FORMAT, 2000, 2}, {SCALE_FORMAT, 2001, 4}, {NAVIG_CELL, NAVIG_CELL_NUMBER, 9},
                {CELL_DISC, CELL_DISC_CELL, 4}, {IMAGE_COLORS, IMAGE_COLORS_IMAGE, 7}});
  for (uint16_t f : {1, 2, 1000, 1002, 3000}) {
    char buf[128];
    // Field numbers advance by 1000 per record type: field 2 belongs to 10000, field 1002 to 10001
    // and field 3000 to 10003.
    uint16_t type = uint16_t(10000 + f / 1000);
    ASSERT_EQ(VsRecFirst(type, &task, 0), 0);
    EXPECT_EQ(VsFieldRead(f, buf, sizeof buf, &task, 0), 0) << f;
  }
  // IMAGE_COLORS: bytes 8-14 are the key.
  uint8_t colors[22];
  // The highest value is 21 * 7 = 147, so nothing wraps and all 22 bytes differ. A key taken from
  // another offset would not match.
  for (int i = 0; i < 22; ++i) colors[i] = uint8_t(i * 7);
  ASSERT_EQ(Create(IMAGE_COLORS, 22, colors, 22), 0);
  EXPECT_EQ(VsKeyFind(IMAGE_COLORS_IMAGE, colors + 8, 7, &task, 0), 0);
  uint8_t cell[128] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(Create(NAVIG_CELL, 128, cell, 128), 0);
  EXPECT_EQ(VsKeyFind(NAVIG_CELL_NUMBER, cell, 9, &task, 0), 0);
  uint8_t disc[22] = {};
  // Byte 18 starts the four-byte key, which ends with the record at byte 21.
  disc[18] = 0x42;
  ASSERT_EQ(Create(CELL_DISC, 22, disc, 22), 0);
  EXPECT_EQ(VsKeyFind(CELL_DISC_CELL, disc + 18, 4, &task, 0), 0);
  ExpectSets(task,
             {{INDEX_SCALE_FORMATS, -1, {SCALE_FORMAT}},
              {SCALE_FORMAT_ENTRIES, SCALE_FORMAT, {INDEX_ENTRY}},
              {THEME_ENTRIES, THEME, {INDEX_ENTRY}},
              {VIDEODISC_FORMATS, VIDEODISC, {INDEX_ENTRY}},
              {CELL_PROJECTIONS, NAVIG_CELL, {CELL_PROJECTION}}},
             CELL_DISC, 20005);
}

TEST_F(Schema, UserBaseRecordsAndFields) {
  Open(UserBaseSchema());
  std::vector<Sized> rows = {{LAYER, 46},        {NODE, 26},        {CHAIN, 35},
                             {POLYGON, 35},      {VERTICES_2, 32},  {VERTICES_4, 64},
                             {VERTICES_8, 128},  {VERTICES_16, 256}, {VERTICES_62, 992},
                             {CARTO_ICON, 57},   {BITMAP_RECORD, 802},     {FAMILY, 60},
                             {TOPONYM, 72},      {SAVED_LIST, 16},  {SAVED_LIST_CHUNK, 128}};
  // The file link types are numbered in a row, as are the four types of each note size below.
  for (int g = 0; g < 3; ++g) rows.push_back({uint16_t(FILE_LINK_1 + g), 94});
  for (int g = 0; g < 4; ++g) {
    rows.push_back({uint16_t(NOTE42_1 + g), 42});
    rows.push_back({uint16_t(NOTE84_1 + g), 84});
    rows.push_back({uint16_t(NOTE298_1 + g), 298});
  }
  // The same two checks as in ExpectSizes, which takes an initializer list and cannot be given
  // this vector.
  for (const Sized& r : rows) {
    EXPECT_EQ(Create(r.type, r.size), 0) << r.type;
    EXPECT_EQ(Create(r.type, uint16_t(r.size + 1)), VS_BADSIZE) << r.type;
  }
  // Every number up to 10056 is a record type; 10057 is none.
  for (uint16_t t = 10000; t <= 10056; ++t) {
    uint16_t n = 1;
    std::vector<uint8_t> big(1000);
    while (n < 1000 && VsRecCreate(t, big.data(), n, &task, 0) == VS_BADSIZE) ++n;
    EXPECT_LT(n, 1000) << t;
  }
  EXPECT_EQ(Create(10057, 4), VS_BADTYPE);

  ExpectFields(task,
               {{LAYER, LAYER_COLOURS, 12}, {LAYER, LAYER_NAME, 18}, {LAYER, LAYER_BKMODE, 1},
                {LAYER, LAYER_BRUSH, 1}, {CHAIN, CHAIN_LAYER, 4}, {POLYGON, POLYGON_LAYER, 4},
                {CARTO_ICON, CARTO_ICON_POINT, 16}, {CARTO_ICON, CARTO_ICON_LAYER, 4},
                {BITMAP_RECORD, BITMAP_NAME, 18}, {BITMAP_RECORD, BITMAP_INFO32, 104},
                {BITMAP_RECORD, BITMAP_INFO16, 40}, {BITMAP_RECORD, BITMAP_BITS32, 512},
                {BITMAP_RECORD, BITMAP_BITS16, 128}, {FAMILY, FAMILY_NAME, 40},
                {TOPONYM, TOPONYM_NAME, 47}, {TOPONYM, TOPONYM_FLAGS, 1},
                {SAVED_LIST, SAVED_LIST_VALUE, 4}});
  // Fields at the offsets their Parts give.
  uint8_t layer[46] = {};
  std::memcpy(layer + 12, "Roads", 5);
  // Neighbouring bytes get different values: reading 5 back shows that the brush is byte 33, not
  // 32.
  layer[32] = 2;
  layer[33] = 5;
  ASSERT_EQ(Create(LAYER, 46, layer, 46), 0);
  char name[18];
  uint8_t b = 0;
  // No search is needed, because the record just created is the current one. The zeros after the
  // five letters end the string.
  ASSERT_EQ(VsFieldRead(LAYER_NAME, name, sizeof name, &task, 0), 0);
  EXPECT_STREQ(name, "Roads");
  ASSERT_EQ(VsFieldRead(LAYER_BRUSH, &b, 1, &task, 0), 0);
  EXPECT_EQ(b, 5);
  uint8_t icon[57] = {};
  // Byte 20 is the lowest byte of the layer number, so the four-byte read gives 0x33.
  icon[20] = 0x33;
  ASSERT_EQ(Create(CARTO_ICON, 57, icon, 57), 0);
  uint32_t lay = 0;
  ASSERT_EQ(VsFieldRead(CARTO_ICON_LAYER, &lay, 4, &task, 0), 0);
  EXPECT_EQ(lay, 0x33u);
  uint8_t saved[16] = {};
  saved[12] = 0x07;
  ASSERT_EQ(Create(SAVED_LIST, 16, saved, 16), 0);
  int32_t value = 0;
  ASSERT_EQ(VsFieldRead(SAVED_LIST_VALUE, &value, 4, &task, 0), 0);
  EXPECT_EQ(value, 7);
}

#pragma pack(push, 1)
// Must be packed: 2 + 4 + 16 + 4 + 8 + 1 = 35, the size the dictionary gives CHAIN and POLYGON.
// With normal alignment, code would move from byte 2 to byte 4 and the engine would refuse the
// size.
struct VectorRec {
  int16_t level;
  uint32_t code;
  float box[4];
  uint32_t layer;
  int32_t r1, r2;
  uint8_t r3;
};
#pragma pack(pop)
static_assert(sizeof(VectorRec) == 35);

TEST_F(Schema, UserBaseKeys) {
  Open(UserBaseSchema());
  // The spatial keys hold the components in the order the queries search them.
  for (uint16_t type : {CHAIN, POLYGON}) {
    VectorRec r{3, 0x12345678, {1.5f, 2.5f, 3.5f, 4.5f}, 0x01000009, 0, -1, 0};
    ASSERT_EQ(VsRecCreate(type, &r, sizeof r, &task, 0), 0);
    // The keys have the same position in both types, so one base number serves for both; type
    // 10003, for example, would give 3000.
    uint16_t base = uint16_t((type - 10000) * 1000);
    uint8_t v[24];
    // Key 9 is layer, code and box, 4 + 4 + 16 = 24 bytes. Key 11 is the same without the layer,
    // so its search starts at v + 4 with 20 bytes.
    std::memcpy(v, &r.layer, 4);
    std::memcpy(v + 4, &r.code, 4);
    std::memcpy(v + 8, r.box, 16);
    EXPECT_EQ(VsKeyFind(uint16_t(base + 9), v, 24, &task, 0), 0) << type;
    EXPECT_EQ(VsKeyFind(uint16_t(base + 11), v + 4, 20, &task, 0), 0) << type;
    // Key 10 puts the two-byte level before code and box, 22 bytes in all. It overwrites the
    // buffer, so it must follow the two searches above.
    std::memcpy(v, &r.level, 2);
    std::memcpy(v + 2, &r.code, 4);
    std::memcpy(v + 6, r.box, 16);
    EXPECT_EQ(VsKeyFind(uint16_t(base + 10), v, 22, &task, 0), 0) << type;
    EXPECT_EQ(VsKeyFind(uint16_t(base + 4), &r.layer, 4, &task, 0),
              type == CHAIN ? VS_NOTFOUND : VS_OK)
        << "the chain's layer key is optional";
  }
  uint8_t icon[57] = {};
  uint32_t code = 0xC0000001, layer = 0x01000002;
  double pt[2] = {45.5, -73.25};
  std::memcpy(icon, &code, 4);
  std::memcpy(icon + 4, pt, 16);
  std::memcpy(icon + 20, &layer, 4);
  ASSERT_EQ(Create(CARTO_ICON, 57, icon, 57), 0);
  uint8_t v[24];
  // The key order differs from the record order: the layer, at byte 20 of the record, comes first,
  // then the code and the point.
  std::memcpy(v, &layer, 4);
  std::memcpy(v + 4, &code, 4);
  std::memcpy(v + 8, pt, 16);
  EXPECT_EQ(VsKeyFind(CARTO_ICON_LAYER_CODE, v, 24, &task, 0), 0);

  uint8_t topo[72] = {};
  topo[0] = 4;
  std::memcpy(topo + 2, "QUEBEC", 6);
  ASSERT_EQ(Create(TOPONYM, 72, topo, 72), 0);
  // The key covers the record's first two bytes and the 47-byte name, 49 in all.
  EXPECT_EQ(VsKeyFind(TOPONYM_FAMILY_NAME, topo, 49, &task, 0), 0);
  uint8_t saved[16] = {1, 0, 'R', 'O', 'O', 'T'};
  ASSERT_EQ(Create(SAVED_LIST, 16, saved, 16), 0);
  // The key ends at byte 11, just before the value field, so two lists with different values can
  // share a key.
  EXPECT_EQ(VsKeyFind(SAVED_LIST_KEY, saved, 12, &task, 0), 0);
  uint8_t bmp[802] = {};
  std::memcpy(bmp, "Church", 6);
  ASSERT_EQ(Create(BITMAP_RECORD, 802, bmp, 802), 0);
  EXPECT_EQ(VsKeyFind(BITMAP_NAME, bmp, 18, &task, 0), 0);
  uint8_t lay[46] = {};
  std::memcpy(lay + 12, "Rivers", 6);
  ASSERT_EQ(Create(LAYER, 46, lay, 46), 0);
  EXPECT_EQ(VsKeyFind(LAYER_NAME, lay + 12, 18, &task, 0), VS_NOTFOUND) << "optional";
  // Creating the record did not store its optional key. This call stores it for the current
  // record, which is still the layer created above.
  ASSERT_EQ(VsKeyStore(LAYER_NAME, &task, 0), 0);
  EXPECT_EQ(VsKeyFind(LAYER_NAME, lay + 12, 18, &task, 0), 0);
}

TEST_F(Schema, UserBaseSets) {
  Open(UserBaseSchema());
  // Leaves one record of every type, since ExpectSets needs owners, members and the foreign type
  // to exist.
  for (uint16_t t = 10000; t <= 10056; ++t) {
    std::vector<uint8_t> big(1000);
    uint16_t n = 1;
    while (n < 1000 && VsRecCreate(t, big.data(), n, &task, 0) == VS_BADSIZE) ++n;
  }
  // Lists the member types of group g, from 1 to 4. Group 4 has no file link, as there are only
  // three of those types.
  auto group = [](int g) {
    std::vector<uint16_t> m;
    if (g < 4) m.push_back(uint16_t(FILE_LINK_1 + g - 1));
    // Each note size fills a block of four numbers. Group 2 gives NOTE42_1 + 1, + 5 and + 9, one
    // type of each size; renumbering the note types would break this step of four.
    for (int k = 0; k < 3; ++k) m.push_back(uint16_t(NOTE42_1 + 4 * k + g - 1));
    return m;
  };
  ExpectSets(task,
             {{INFO_LAYER, LAYER, group(4)},
              {POLYGON_SIDE_A, POLYGON, {CHAIN}},
              {POLYGON_SIDE_B, POLYGON, {CHAIN}},
              {NODE_CHAINS_FROM, NODE, {CHAIN}},
              {NODE_CHAINS_TO, NODE, {CHAIN}},
              {MULTICHAIN_CHAINS, MULTICHAIN, {CHAIN}},
              {CHAIN_VERTICES, CHAIN,
               {VERTICES_2, VERTICES_4, VERTICES_8, VERTICES_16, VERTICES_62}},
              {POLYGON_POLYGONS, POLYGON, {POLYGON}},
              {20002, 10000, group(1)},
              {INFO_POLYGON, POLYGON, group(1)},
              {INFO_CHAIN, CHAIN, group(1)},
              {INFO_MULTICHAIN, MULTICHAIN, group(2)},
              {INFO_NODE, NODE, group(2)},
              {20021, 10018, group(4)},
              {BITMAP_CARTO_ICONS, BITMAP_RECORD, {CARTO_ICON}},
              {BITMAP_AUX_ICONS, BITMAP_RECORD, {AUX_ICON}},
              {INFO_BITMAP, BITMAP_RECORD, group(4)},
              {INFO_CARTO_ICON, CARTO_ICON, group(3)},
              {INFO_AUX_ICON, AUX_ICON, group(3)},
              {INFO_SEARCH, SEARCH, group(3)},
              {FAMILIES, -1, {FAMILY}},
              {SAVED_LIST_CHUNKS, SAVED_LIST, {SAVED_LIST_CHUNK}},
              {20035, 10019, group(2)}},
             TOPONYM, 20036);
}

TEST(Transactions, IdentifiersAreThreeDigits) {
  EXPECT_STREQ(TransactionId(TR_ADD_BITMAP), "001");
  EXPECT_STREQ(TransactionId(TR_WRITE_NOTES), "022");
  EXPECT_STREQ(TransactionId(TR_WRITE_LINK), "032");
  // The last valid number is 35. Zero and 36 give an empty string, not a null pointer or a padded
  // number.
  EXPECT_STREQ(TransactionId(35), "035");
  EXPECT_STREQ(TransactionId(0), "");
  EXPECT_STREQ(TransactionId(36), "");
}

}  // namespace
