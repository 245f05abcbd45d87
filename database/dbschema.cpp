/*
 * Builds the descriptions of the three databases, naviginf, NavigNDX and usr_db, and supplies the
 * transaction identifiers. Each schema function fills a list of files, a list of record types and
 * a list of sets, using the small helpers below for fields, keys and sets. The lists refer to one
 * another by position: a record names its file, a key its key file, and a set its owner and
 * members by their index. Inserting or reordering an entry therefore shifts the meaning of the
 * numbers that follow it.
 */
#include "dbschema.h"

#include <cstdio>

#include "dbconst.h"

using namespace vista;

namespace {

FieldDesc F(const char* name, FieldType type, uint16_t count = 1) {
  return FieldDesc{name, type, count, KeyKind::None, 0, 0, {}};
}
// A field that is a key by itself. file is the position of a key file in the schema's file list,
// not a count among key files: in naviginf, 3 is scalcode.clf. An optional key is marked as such,
// as for the layer of CHAIN.
FieldDesc K(const char* name, FieldType type, uint16_t count, uint8_t file, bool optional = false) {
  return FieldDesc{name, type, count, optional ? KeyKind::Optional : KeyKind::Key, file, 0, {}};
}
// A heading over the next span fields, which are still listed one by one after it. span counts
// fields, not bytes: "colours" has 3 and covers pen, background and foreground, 12 bytes in all.
// Adding a field inside a group means raising its span.
FieldDesc Group(const char* name, uint16_t span) {
  return FieldDesc{name, FieldType::Byte, 1, KeyKind::None, 0, span, {}};
}
// A key made of several fields of the same record. parts holds their positions in the record's
// field list, counted from 0, in the order in which they form the key; {2, 0, 1} in CARTO_ICON
// gives layer, code, point. A field inserted ahead of them shifts these positions.
FieldDesc Compound(const char* name, uint8_t file, std::vector<uint16_t> parts) {
  return FieldDesc{name, FieldType::Byte, 1, KeyKind::Key, file, 0, std::move(parts)};
}
// owner is the position of a record type, or -1 where no record type of the schema is the owner,
// as for FAMILIES.
SetDesc Set(const char* name, int owner, std::vector<uint16_t> members) {
  return SetDesc{name, owner, std::move(members), SetOrder::Append, 0};
}
// An information set: file links (and the link kinds) before the notes chunks.
SetDesc InfoSet(const char* name, int owner, std::vector<uint16_t> members) {
  return SetDesc{name, owner, std::move(members), SetOrder::Typed, FIRST_NOTES_TYPE};
}
// Turns a record type number into its position in the schema's record list: 10038 becomes 38. This
// holds only while each record stands at its type number less 10000.
uint16_t T(int type) { return uint16_t(type - 10000); }

// A record type the program names by number only: one reserved word.
RecordDesc Reserved(int type, uint8_t file) {
  char name[16];
  std::snprintf(name, sizeof name, "RECORD_%d", type);
  return RecordDesc{name, file, {F("reserved", FieldType::U32)}};
}
SetDesc ReservedSet(int set, int owner, std::vector<uint16_t> members) {
  char name[16];
  std::snprintf(name, sizeof name, "SET_%d", set);
  return Set(name, owner, std::move(members));
}

}  // namespace

Schema InternalBaseSchema() {
  Schema s;
  s.name = "naviginf";
  // Key files follow the data files here, so the key fields below use file 3 for SCALE and file 4
  // for CALIBRATION.
  s.files = {{"scalcode.dat", FileKind::Data}, {"calibrat.dat", FileKind::Data},
             {"coordina.dat", FileKind::Data}, {"scalcode.clf", FileKind::Key},
             {"calibrat.clf", FileKind::Key}};
  // The setup key of CALIBRATION joins disc, board, player, width and height: 10 + 16 + 22 + 2 + 2
  // = 52 bytes, the key that LoadCalibrations builds. The two corner fields add 8 and bring the
  // record to 60 bytes. Changing a length here changes both sizes.
  s.records = {
      {"SCALE", 0,
       {K("denominator", FieldType::I32, 1, 3), K("code", FieldType::I32, 1, 3)}},
      {"CALIBRATION", 1,
       {F("disc", FieldType::Char, 10), F("board", FieldType::Char, 16),
        F("player", FieldType::Char, 22), F("width", FieldType::I16),
        F("height", FieldType::I16), F("topleft", FieldType::U16, 2),
        F("bottomright", FieldType::U16, 2), Compound("setup", 4, {0, 1, 2, 3, 4})}},
      {"CALIB_FORMAT", 2,
       {F("format", FieldType::F32), F("width", FieldType::I16), F("height", FieldType::I16),
        F("corners", FieldType::I16, 8), F("centre", FieldType::I16, 2)}},
  };
  s.sets = {Set("CALIBRATION_FORMATS", T(CALIBRATION), {T(CALIB_FORMAT)})};
  return s;
}

Schema NavigIndexSchema() {
  Schema s;
  s.name = "NavigNDX";
  // File numbers 0..7: inf, hdr, nx1..nx5, clf.
  s.files = {{"navigndx.inf", FileKind::Data}, {"navigndx.hdr", FileKind::Data},
             {"navigndx.nx1", FileKind::Data}, {"navigndx.nx2", FileKind::Data},
             {"navigndx.nx3", FileKind::Data}, {"navigndx.nx4", FileKind::Data},
             {"navigndx.nx5", FileKind::Data}, {"navigndx.clf", FileKind::Key}};
  // The frame run records differ only in capacity and share data file 4; n counts 16-bit values,
  // so FRAME_RUNS_124 takes 248 bytes.
  auto runs = [](const char* name, uint16_t n) {
    return RecordDesc{name, 4, {F("runs", FieldType::I16, n)}};
  };
  // The fields of INDEX_INFO add up to 323 bytes, the size of the buffer that GetPosition asks
  // for, so a change here must reach its callers. NAVIG_CELL, CELL_DISC and IMAGE_COLORS all keep
  // their keys in file 7, the one key file of this base.
  s.records = {
      {"INDEX_INFO", 0,
       {F("reserved", FieldType::I16), F("title", FieldType::Char, 110),
        F("territory", FieldType::Char, 106), F("themes", FieldType::I16),
        F("discs", FieldType::I16), F("datum", FieldType::I16), F("latitude", FieldType::F64),
        F("longitude", FieldType::F64), F("scale", FieldType::U16), F("format", FieldType::F32),
        F("scale_format", FieldType::I32), F("theme", FieldType::Byte),
        F("pad", FieldType::Byte, 2), F("files", FieldType::Char, 70)}},
      // Theme n is slot n + 1 of file 1: no other record type lives there.
      {"THEME", 1,
       {F("reserved", FieldType::Byte), F("name", FieldType::Char, 17),
        F("status", FieldType::Char, 32)}},
      {"SCALE_FORMAT", 0, {F("code", FieldType::U16), F("format", FieldType::F32)}},
      {"VIDEODISC", 0, {F("identifier", FieldType::Char, 10)}},
      {"INDEX_ENTRY", 0, {F("format", FieldType::F32), F("frame", FieldType::I32)}},
      {"NAVIG_CELL", 2,
       {F("key", FieldType::U32), F("format", FieldType::F32), F("theme", FieldType::Byte),
        F("grid", FieldType::Byte, 119), Compound("number", 7, {0, 1, 2})}},
      {"CELL_DISC", 3,
       {F("identifier", FieldType::Char, 10), F("frame", FieldType::I32),
        F("reserved", FieldType::Byte, 4), K("cell", FieldType::I32, 1, 7)}},
      runs("FRAME_RUNS_2", 2), runs("FRAME_RUNS_10", 10), runs("FRAME_RUNS_16", 16),
      runs("FRAME_RUNS_32", 32), runs("FRAME_RUNS_70", 70), runs("FRAME_RUNS_124", 124),
      {"CELL_PROJECTION", 6, {F("projection", FieldType::Byte, 52)}},
      {"IMAGE_COLORS", 5,
       {F("reserved", FieldType::Byte, 8), F("image", FieldType::U16), F("format", FieldType::F32),
        F("theme", FieldType::Byte), Group("adjust", 7), F("hue", FieldType::Byte),
        F("brightness", FieldType::Byte), F("saturation", FieldType::Byte),
        F("contrast", FieldType::Byte), F("red", FieldType::Byte), F("green", FieldType::Byte),
        F("blue", FieldType::Byte), Compound("image_key", 7, {1, 2, 3})}},
  };
  // INDEX_ENTRY is a member of three sets, so entries can be reached by scale format, by theme or
  // by disc.
  s.sets = {Set("INDEX_SCALE_FORMATS", -1, {T(SCALE_FORMAT)}),
            Set("SCALE_FORMAT_ENTRIES", T(SCALE_FORMAT), {T(INDEX_ENTRY)}),
            Set("THEME_ENTRIES", T(THEME), {T(INDEX_ENTRY)}),
            Set("VIDEODISC_FORMATS", T(VIDEODISC), {T(INDEX_ENTRY)}),
            Set("CELL_PROJECTIONS", T(NAVIG_CELL), {T(CELL_PROJECTION)})};
  return s;
}

Schema UserBaseSchema() {
  Schema s;
  s.name = "usr_db";
  // Data files usr_db01.dat..usr_db27.dat are file numbers 0..26, key files usr_db01.clf..
  // usr_db14.clf are 27..40.
  for (int i = 1; i <= 27; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "usr_db%02d.dat", i);
    s.files.push_back({name, FileKind::Data});
  }
  for (int i = 1; i <= 14; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "usr_db%02d.clf", i);
    s.files.push_back({name, FileKind::Key});
  }
  // These turn the number in a file name into its position in the file list: dat(1) is 0, dat(27)
  // is 26, key(1) is 27 and key(14) is 40. The 26 in key depends on the 27 data files pushed
  // first, so another data file would need both changed.
  auto dat = [](int n) { return uint8_t(n - 1); };
  auto key = [](int n) { return uint8_t(26 + n); };

  // The spatial layout shared by CHAIN and POLYGON: level, code, box, layer, reserved words.
  auto vector_record = [&](const char* name, int file, int keys, bool optionalLayer) {
    // Five keys share three key files starting at number keys: layer and layer_cell use the first,
    // layer_code and cellcode the second, cell the third. CHAIN starts at 2 and takes usr_db02.clf
    // to usr_db04.clf; POLYGON starts at 5 and takes 05 to 07, so the ranges do not meet. In the
    // parts, 4 is the layer, 0 the level, 1 the code, and 2 and 3 the box corners. optionalLayer
    // affects the single layer key, not the compound ones.
    return RecordDesc{
        name, dat(file),
        {F("level", FieldType::I16), F("code", FieldType::U32), F("box_min", FieldType::F32, 2),
         F("box_max", FieldType::F32, 2),
         K("layer", FieldType::U32, 1, key(keys), optionalLayer), F("reserved1", FieldType::I32),
         F("reserved2", FieldType::I32), F("reserved3", FieldType::Byte),
         Compound("layer_cell", key(keys), {4, 0, 1}),
         Compound("layer_code", key(keys + 1), {4, 1, 2, 3}),
         Compound("cell", key(keys + 2), {0, 1, 2, 3}),
         Compound("cellcode", key(keys + 1), {1, 2, 3})}};
  };
  // n counts points of two doubles each: VERTICES_62 holds 124 values, 992 bytes.
  auto vertices = [&](const char* name, int file, uint16_t n) {
    return RecordDesc{name, dat(file), {F("points", FieldType::F64, uint16_t(2 * n))}};
  };
  auto link = [&](const char* name) {
    return RecordDesc{name, dat(17),
                      {F("name", FieldType::Char, 13), F("subtype", FieldType::Byte),
                       F("directory", FieldType::Char, 80)}};
  };

  // The order is fixed by the type numbers: the reserved records fill the positions of types with
  // no described content, so that NODE stays at 3 and CARTO_ICON at 14. Removing one would make
  // the T values in the sets below point at the wrong records.
  s.records = {
      Reserved(10000, dat(22)),
      {"LAYER", dat(1),
       {Group("colours", 3), F("pen", FieldType::Byte, 4), F("background", FieldType::Byte, 4),
        F("foreground", FieldType::Byte, 4), Group("style", 5),
        K("name", FieldType::Char, 18, key(1), true), F("line", FieldType::Byte),
        F("thickness", FieldType::Byte), F("bkmode", FieldType::Byte),
        F("brush", FieldType::Byte), F("reserved", FieldType::I32, 3)}},
      Reserved(10002, dat(22)),
      {"NODE", dat(2),
       {F("latitude", FieldType::F64), F("longitude", FieldType::F64),
        F("reserved1", FieldType::I32), F("reserved2", FieldType::I32),
        F("reserved3", FieldType::U16)}},
      vector_record("CHAIN", 3, 2, true),
      {"MULTICHAIN", dat(4), {F("reserved", FieldType::U32)}},
      vector_record("POLYGON", 4, 5, false),
      Reserved(VECTOR_LOCK, dat(22)),
      vertices("VERTICES_2", 5, 2), vertices("VERTICES_4", 6, 4), vertices("VERTICES_8", 7, 8),
      vertices("VERTICES_16", 8, 16), vertices("VERTICES_62", 9, 62),
      Reserved(10013, dat(23)),
      {"CARTO_ICON", dat(10),
       {F("code", FieldType::U32), F("point", FieldType::F64, 2), F("layer", FieldType::U32),
        F("reserved1", FieldType::U32), F("reserved2", FieldType::U32),
        F("reserved3", FieldType::U32), Group("frames", 2), F("first_frame", FieldType::U32),
        F("last_frame", FieldType::U32), F("reserved4", FieldType::Byte, 13),
        Compound("layer_code", key(8), {2, 0, 1})}},
      Reserved(10015, dat(23)),
      {"AUX_ICON", dat(11), {F("reserved", FieldType::U32)}},
      {"BITMAP", dat(12),
       {K("name", FieldType::Char, 18, key(9)), F("info32", FieldType::Byte, 104),
        F("info16", FieldType::Byte, 40), F("bits32", FieldType::Byte, 512),
        F("bits16", FieldType::Byte, 128)}},
      Reserved(10018, dat(24)), Reserved(10019, dat(24)), Reserved(10020, dat(24)),
      {"SEARCH", dat(11), {F("reserved", FieldType::U32)}},
      Reserved(10022, dat(25)), Reserved(10023, dat(25)), Reserved(10024, dat(25)),
      Reserved(10025, dat(26)), Reserved(10026, dat(26)),
      {"FAMILY", dat(13),
       {F("name", FieldType::Char, 40), F("id", FieldType::I16),
        F("reserved", FieldType::Byte, 18)}},
      {"TOPONYM", dat(14),
       {F("family", FieldType::I16), F("name", FieldType::Char, 47), F("flags", FieldType::Byte),
        F("code", FieldType::U32), F("point", FieldType::F64, 2), F("datum", FieldType::I16),
        Compound("family_name", key(10), {0, 1})}},
      {"SAVED_LIST", dat(15),
       {F("kind", FieldType::I16), F("name", FieldType::Char, 10), F("value", FieldType::I32),
        Compound("list_key", key(11), {0, 1})}},
      {"SAVED_LIST_CHUNK", dat(16), {F("entries", FieldType::Byte, 128)}},
  };
  // The list above ends at position 30, so these eleven take 31 to 41 and the three file links 42
  // to 44. The pushes must keep this order.
  for (int t = 10031; t <= 10041; ++t) s.records.push_back(Reserved(t, dat(18)));
  s.records.push_back(link("FILE_LINK_1"));
  s.records.push_back(link("FILE_LINK_2"));
  s.records.push_back(link("FILE_LINK_3"));
  const char* sizes[3] = {"NOTE42_", "NOTE84_", "NOTE298_"};
  const uint16_t bytes[3] = {42, 84, 298};
  // Size is the outer loop and owner group the inner one, giving four records of 42 characters,
  // then four of 84, then four of 298. The member lists below count on this: the next size of the
  // same group lies 4 types further on. Each size has its own data file, dat(19) to dat(21).
  for (int k = 0; k < 3; ++k)
    for (int g = 1; g <= 4; ++g) {
      std::string name = std::string(sizes[k]) + char('0' + g);
      s.records.push_back(RecordDesc{name, dat(19 + k), {F("text", FieldType::Char, bytes[k])}});
    }

  // Members of the information sets of each owner group: the link kinds 0-2, the file link, then
  // the notes chunks 42, 84 and 298.
  auto group = [](int g) {
    std::vector<uint16_t> m;
    if (g <= 3) {
      // Within a kind, the groups are neighbours, and the kinds lie 4 apart: group 2 gets 10032,
      // 10036 and 10040, then FILE_LINK_2.
      for (int kind = 0; kind < 3; ++kind) m.push_back(T(10031 + 4 * kind + g - 1));
      m.push_back(T(FILE_LINK_1 + g - 1));
    } else {
      // Group 4 has two link kinds and no file link; a third step of 4 would give 10042, which is
      // the position of FILE_LINK_1.
      m.push_back(T(10034));
      m.push_back(T(10038));
    }
    // For group 2 this adds NOTE42_2, NOTE84_2 and NOTE298_2, at offsets 1, 5 and 9 from NOTE42_1.
    for (int k = 0; k < 3; ++k) m.push_back(T(NOTE42_1 + 4 * k + g - 1));
    return m;
  };
  // Owner and member of the reserved sets: both are reserved records, so these sets touch no
  // described data.
  const uint16_t R0 = 0, R2 = T(10002);
  // A set's position is its number less 20000, which the reserved sets preserve: SET_20018 stands
  // at 18 and FAMILIES at 32. Each of the four member groups serves three information sets; group
  // 1, for example, belongs to INFO_10000, INFO_POLYGON and INFO_CHAIN.
  s.sets = {
      ReservedSet(20000, R0, {R2}),
      Set("SET_20001", R0, {T(LAYER)}),
      InfoSet("INFO_10000", R0, group(1)),
      ReservedSet(20003, R0, {R2}),
      ReservedSet(20004, R0, {R2}),
      InfoSet("INFO_LAYER", T(LAYER), group(4)),
      ReservedSet(20006, R0, {R2}),
      Set("POLYGON_SIDE_A", T(POLYGON), {T(CHAIN)}),
      Set("POLYGON_SIDE_B", T(POLYGON), {T(CHAIN)}),
      Set("NODE_CHAINS_FROM", T(NODE), {T(CHAIN)}),
      Set("NODE_CHAINS_TO", T(NODE), {T(CHAIN)}),
      Set("MULTICHAIN_CHAINS", T(MULTICHAIN), {T(CHAIN)}),
      Set("CHAIN_VERTICES", T(CHAIN),
          {T(VERTICES_2), T(VERTICES_4), T(VERTICES_8), T(VERTICES_16), T(VERTICES_62)}),
      Set("POLYGON_POLYGONS", T(POLYGON), {T(POLYGON)}),
      InfoSet("INFO_POLYGON", T(POLYGON), group(1)),
      InfoSet("INFO_CHAIN", T(CHAIN), group(1)),
      InfoSet("INFO_MULTICHAIN", T(MULTICHAIN), group(2)),
      InfoSet("INFO_NODE", T(NODE), group(2)),
      ReservedSet(20018, R0, {R2}),
      ReservedSet(20019, R0, {R2}),
      ReservedSet(20020, R0, {R2}),
      InfoSet("INFO_10018", T(10018), group(4)),
      ReservedSet(20022, R0, {R2}),
      ReservedSet(20023, R0, {R2}),
      ReservedSet(20024, R0, {R2}),
      Set("BITMAP_CARTO_ICONS", T(BITMAP_RECORD), {T(CARTO_ICON)}),
      Set("BITMAP_AUX_ICONS", T(BITMAP_RECORD), {T(AUX_ICON)}),
      InfoSet("INFO_BITMAP", T(BITMAP_RECORD), group(4)),
      InfoSet("INFO_CARTO_ICON", T(CARTO_ICON), group(3)),
      InfoSet("INFO_AUX_ICON", T(AUX_ICON), group(3)),
      InfoSet("INFO_SEARCH", T(SEARCH), group(3)),
      ReservedSet(20031, R0, {R2}),
      Set("FAMILIES", -1, {T(FAMILY)}),
      Set("SAVED_LIST_CHUNKS", T(SAVED_LIST), {T(SAVED_LIST_CHUNK)}),
      ReservedSet(20034, R0, {R2}),
      InfoSet("INFO_10019", T(10019), group(2)),
  };
  return s;
}

// Gives the three-digit identifier that BeginTransaction passes to the engine: 15 yields ids[14],
// "015". The strings are static, so the pointer stays valid. A number outside 1 to TR_COUNT yields
// an empty string instead of reading past the table; raising TR_COUNT requires a new entry here as
// well.
const char* TransactionId(int n) {
  static const char ids[TR_COUNT][4] = {
      "001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011", "012",
      "013", "014", "015", "016", "017", "018", "019", "020", "021", "022", "023", "024",
      "025", "026", "027", "028", "029", "030", "031", "032", "033", "034", "035"};
  return n >= 1 && n <= TR_COUNT ? ids[n - 1] : "";
}
