/*
 * Builds three small databases through the engine: the internal base with scales and a
 * calibration, the navigation index, and the user base. Each writer creates empty files from a
 * schema, opens them in a Session, adds records laid out byte by byte in a Record, and closes.
 * Single record calls are not checked, because the Session keeps the first error and close returns
 * it. A writer returns an empty string on success and otherwise a message. Engine files are
 * removed only after a close without error.
 */
#include "databases.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "calibkey.h"
#include "dbconst.h"
#include "dbschema.h"
#include "sample_index.h"
#include "vista/schema.h"
#include "vista/vista.h"

namespace mkdata {
namespace {

// A record image that starts as zeros and is filled by chained calls at byte offsets. Whatever is
// not set stays zero. The offsets are not checked, so a field must end within the size given to
// the constructor.
class Record {
 public:
  explicit Record(size_t size) : m_b(size, 0) {}
  Record& u8(size_t at, int v) { return put(at, uint8_t(v), 1); }
  Record& i16(size_t at, int v) { return put(at, uint16_t(v), 2); }
  Record& i32(size_t at, int64_t v) { return put(at, uint32_t(v), 4); }
  Record& f32(size_t at, float v) {
    // Copies the float's bit pattern into an integer; a cast would convert the value instead.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return put(at, u, 4);
  }
  Record& f64(size_t at, double v) {
    std::memcpy(&m_b[at], &v, 8);  // little-endian host
    return *this;
  }
  // Copies the characters without a NUL; the zero fill ends the text when the field is longer than
  // it. Bytes that are themselves zero are copied too, so binary keys can pass through.
  Record& text(size_t at, const std::string& s) {
    std::memcpy(&m_b[at], s.data(), s.size());
    return *this;
  }
  const uint8_t* data() const { return m_b.data(); }
  uint16_t size() const { return uint16_t(m_b.size()); }

 private:
  // Stores the low n bytes, lowest first: 0x1234 with n = 2 gives 34 12. Negative numbers arrive
  // here already in two's complement.
  Record& put(size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) m_b[at + size_t(i)] = uint8_t(v >> (8 * i));
    return *this;
  }
  std::vector<uint8_t> m_b;
};

// One engine task over one database; the first failed call is kept and the later ones skipped.
class Session {
 public:
  // Closes the database and the task when a writer returns early; after an explicit close it finds
  // both flags clear and does nothing.
  ~Session() { close(); }
  // The order matters: the task comes first, then the file mappings, which must be known when the
  // dictionary is opened. A mapping names the dictionary by its file name alone, without the
  // directory.
  bool open(const std::string& dictionary, const std::vector<std::pair<int, std::string>>& mapped) {
    if (!call("open task", VsTaskOpen(&m_task))) return false;
    m_task_open = true;
    for (const auto& [n, path] : mapped)
      if (!call("map file", VsMapFile(std::filesystem::path(dictionary).filename().c_str(), int16_t(n), path.c_str(), &m_task)))
        return false;
    if (!call("open " + dictionary, VsOpen(dictionary.c_str(), "x", &m_task))) return false;
    m_db_open = true;
    return true;
  }
  // Creates a record; its address in `addr` when given.
  bool create(int type, const Record& r, uint32_t* addr = nullptr) {
    if (!call("create " + std::to_string(type), VsRecCreate(uint16_t(type), r.data(), r.size(), &m_task, 0)))
      return false;
    return !addr || call("address", VsCurAddr(addr, &m_task, 0));
  }
  // Chooses the owner record that the next connect on this set will use.
  bool owner(int set, uint32_t addr) { return call("owner " + std::to_string(set), VsOwnerFromAddr(uint16_t(set), addr, &m_task, 0)); }
  // Links the current record, normally the one just created, to the set's current owner; so the
  // order is owner, create, connect.
  bool connect(int set) { return call("connect " + std::to_string(set), VsConnect(uint16_t(set), &m_task, 0)); }
  bool set_cur(uint32_t addr) { return call("set current", VsSetCur(addr, &m_task, 0)); }
  // Closes only what was opened, the database before its task, and returns the first error of the
  // whole session, or an empty string.
  std::string close() {
    if (m_db_open) call("close", VsCloseDb(&m_task, 0));
    if (m_task_open) call("close task", VsTaskClose(&m_task));
    m_db_open = m_task_open = false;
    return m_error;
  }

 private:
  // The engine call is an argument and has therefore run before this is entered. After a first
  // failure its status is merely ignored, which is why close still releases the database and the
  // task.
  bool call(const std::string& what, int16_t status) {
    if (!m_error.empty()) return false;
    if (status == VS_OK) return true;
    m_error = what + ": status " + std::to_string(status);
    return false;
  }
  VS_TASK m_task{};
  bool m_task_open = false, m_db_open = false;
  std::string m_error;
};

// A model-table row's name: the text, a NUL, then blanks.
void row_name(std::vector<uint8_t>& out, const std::string& name, size_t width) {
  // For "AB" and a width of 5 this appends A, B, NUL and two blanks. A name as long as the width
  // or longer fills the field without a NUL.
  for (size_t i = 0; i < width; ++i) out.push_back(i < name.size() ? uint8_t(name[i]) : i == name.size() ? 0 : ' ');
}

// The engine's journal and lock files, left empty by a clean close, are not part of a database.
void remove_engine_files(const std::string& dir, const std::string& name) {
  std::error_code ec;
  for (const char* ext : {".vlg", ".vlk"}) {
    std::filesystem::path p = dir + "/" + name + ext;
    // A missing file sets ec and is passed over; a journal or lock file that is not empty stays in
    // place.
    if (std::filesystem::file_size(p, ec) == 0 && !ec) std::filesystem::remove(p, ec);
  }
}

std::string create_empty(const std::string& dir, const vista::Schema& schema) {
  if (win::Status s = vista::create_database(dir, schema); !s) return schema.name + ": " + s.message();
  return "";
}

}  // namespace

// Pads both model names as the model tables hold them before the key is made, so that their fields
// match byte for byte. The disc id goes in as a plain C string.
std::vector<uint8_t> calibration_key(const std::string& disc, const std::string& board,
                                     const std::string& player, int16_t width, int16_t height) {
  std::vector<uint8_t> board_field, player_field;
  row_name(board_field, board, CALIB_BOARD_NAME);
  row_name(player_field, player, CALIB_PLAYER_NAME);
  std::vector<uint8_t> k(CALIB_KEY_SIZE);
  MakeCalibrationKey(k.data(), disc.c_str(), reinterpret_cast<const char*>(board_field.data()),
                     reinterpret_cast<const char*>(player_field.data()), width, height);
  return k;
}

std::string write_internal_base(const std::string& dir, const std::string& player_model) {
  if (std::string e = create_empty(dir, InternalBaseSchema()); !e.empty()) return e;
  Session db;
  if (!db.open(dir + "/naviginf", {})) return "naviginf: " + db.close();
  // Denominator and scale code: 1:50 000 is code 3.
  const int scales[][2] = {{1000000, 1}, {250000, 2}, {50000, 3}, {20000, 4}};
  for (const auto& s : scales) db.create(SCALE, Record(8).i32(0, s[0]).i32(4, s[1]));

  // The placement is the 696 x 470 picture with a 1-pixel border; the frame lies in 40,20-656,450.
  Record cal(60);
  // The border adds a pixel on each side, so 696 x 470 becomes 698 x 472.
  std::vector<uint8_t> key = calibration_key(kDiscId, "Bravado16", player_model, 698, 472);
  cal.text(0, std::string(key.begin(), key.end()));
  cal.i16(52, 40).i16(54, 20).i16(56, 656).i16(58, 450);
  uint32_t cal_addr = 0;
  db.create(CALIBRATION, cal, &cal_addr);
  Record format(28);
  // Width and height of the frame: 656 - 40 = 616 and 450 - 20 = 430.
  format.f32(0, 2.0f).i16(4, 616).i16(6, 430);
  // The frame's four corners and its centre: (40 + 656) / 2 = 348 and (20 + 450) / 2 = 235. Point
  // i lies at offset 8 + 4i, so the last one ends at 28, the record's size.
  const int points[5][2] = {{40, 20}, {656, 20}, {40, 450}, {656, 450}, {348, 235}};
  for (int i = 0; i < 5; ++i) format.i16(8 + 4 * size_t(i), points[i][0]).i16(10 + 4 * size_t(i), points[i][1]);
  db.owner(CALIBRATION_FORMATS, cal_addr);
  db.create(CALIB_FORMAT, format);
  db.connect(CALIBRATION_FORMATS);
  std::string e = db.close();
  if (!e.empty()) return "naviginf: " + e;
  remove_engine_files(dir, "naviginf");
  return "";
}

std::string write_navigation_index(const std::string& dir) {
  namespace fs = std::filesystem;
  vista::Schema schema = NavigIndexSchema();
  if (std::string e = create_empty(dir, schema); !e.empty()) return e;
  // The engine's files take the index's name; the dictionary keeps its own.
  const char* const ext[] = {"inf", "hdr", "nx1", "nx2", "nx3", "nx4", "nx5", "clf"};
  std::vector<std::pair<int, std::string>> mapped;
  for (int n = 0; n < 8; ++n) {
    std::string to = dir + "/" + kIndexName + "." + ext[n];
    std::error_code ec;
    // The renaming has to come before the open, which finds the files through the mappings
    // gathered here.
    fs::rename(dir + "/" + schema.files[size_t(n)].name, to, ec);
    if (ec) return to + ": cannot rename";
    mapped.emplace_back(n, to);
  }
  Session db;
  if (!db.open(dir + "/NavigNDX", mapped)) return "NavigNDX: " + db.close();

  // Themes first: theme n is slot n + 1 of their file.
  uint32_t themes[2] = {};
  const char* const names[2][2] = {{"Topographic", "Topographic map"}, {"Aerial", "Aerial photographs"}};
  // Name at 1 and description at 18; the address is kept for the entries that are linked to the
  // theme below.
  for (int t = 0; t < 2; ++t) db.create(THEME, Record(50).text(1, names[t][0]).text(18, names[t][1]), &themes[t]);

  uint32_t formats[2] = {};  // (3, 2.0) and (4, 2.0)
  for (int i = 0; i < 2; ++i) {
    db.create(SCALE_FORMAT, Record(6).i16(0, 3 + i).f32(2, 2.0f), &formats[i]);
    db.connect(INDEX_SCALE_FORMATS);
  }
  // The scales offered in each theme.
  const int entries[][2] = {{0, 0}, {0, 1}, {1, 1}};  // theme, scale format
  // One entry record belongs to two sets, so both owners are chosen first, the record is created
  // once and then connected twice. Theme 0 gets both scale formats, theme 1 only the second.
  for (const auto& e : entries) {
    db.owner(SCALE_FORMAT_ENTRIES, formats[e[1]]);
    db.owner(THEME_ENTRIES, themes[e[0]]);
    db.create(INDEX_ENTRY, Record(8).f32(0, 2.0f));
    db.connect(SCALE_FORMAT_ENTRIES);
    db.connect(THEME_ENTRIES);
  }

  uint32_t disc = 0;
  db.create(VIDEODISC, Record(10).text(0, kDiscId), &disc);
  db.owner(VIDEODISC_FORMATS, disc);
  // The same record type as the theme entries, here owned by the disc and carrying the calibration
  // frame's number at offset 4, which those leave zero.
  db.create(INDEX_ENTRY, Record(8).f32(0, 2.0f).i32(4, kCalibrationFrame));
  db.connect(VIDEODISC_FORMATS);

  for (const SampleCell& c : sample_cells()) {
    Record runs(20);
    // Ten 16-bit runs fill the 20 bytes; with fewer the rest stays zero.
    for (size_t i = 0; i < c.runs.size() && i < 10; ++i) runs.i16(2 * i, c.runs[i]);
    uint32_t runs_addr = 0;
    // The runs are created before the cell because the cell stores their address at offset 124.
    db.create(FRAME_RUNS_10, runs, &runs_addr);
    Record cell(128);
    // Code and cell number share one key: code 3 with cell 1234 gives 301234.
    cell.i32(0, int64_t(c.code) * 100000 + c.cell).f32(4, float(c.format));
    cell.u8(8, c.theme);
    cell.i16(70, c.datum).i16(72, 1).i32(74, c.denominator);
    cell.f64(78, c.lat0_deg).f64(86, c.lon0_deg).f64(94, c.dlat_deg).f64(102, c.dlon_deg);
    cell.text(110, kDiscId).i32(120, c.base_frame).i32(124, runs_addr);
    db.create(NAVIG_CELL, cell);
  }

  // Picture adjustments of 1:50 000, plain and attenuated; none for code 4.
  const int adjust[2][7] = {{128, 32, 32, 32, 32, 32, 32}, {128, 20, 24, 36, 32, 32, 32}};
  for (int i = 0; i < 2; ++i) {
    Record colours(22);
    // The top bit of the scale code marks the attenuated set: 3 becomes 0x8003. The seven values
    // then take bytes 15 to 21, the end of the record.
    colours.i16(8, i ? (3 | 0x8000) : 3).f32(10, 2.0f);
    for (int k = 0; k < 7; ++k) colours.u8(15 + size_t(k), adjust[i][k]);
    db.create(IMAGE_COLORS, colours);
  }

  // The start position: 46.80 N, 71.20 W, NAD83, 1:50 000 format 2.0, theme 0.
  Record info(323);
  info.text(2, "Sample territory").text(112, "Test area").i16(218, 2).i16(220, 1).i16(222, 1);
  // Code 3 and format 2.0 must agree with the scale format whose address follows them: formats[0]
  // was created with just that pair.
  info.f64(224, 46.80).f64(232, -71.20).i16(240, 3).f32(242, 2.0f).i32(246, formats[0]);
  info.text(253, kIndexName + ".cel");
  db.create(INDEX_INFO, info);
  std::string e = db.close();
  if (!e.empty()) return "NavigNDX: " + e;
  remove_engine_files(dir, "NavigNDX");
  return "";
}

// The user base starts with a single saved list, "ROOT", which records the caller's datum.
std::string write_user_base(const std::string& dir, int datum) {
  if (std::string e = create_empty(dir, UserBaseSchema()); !e.empty()) return e;
  Session db;
  if (!db.open(dir + "/usr_db", {})) return "usr_db: " + db.close();
  db.create(SAVED_LIST, Record(16).i16(0, datum).text(2, "ROOT").i32(12, 7));
  std::string e = db.close();
  if (!e.empty()) return "usr_db: " + e;
  remove_engine_files(dir, "usr_db");
  return "";
}

}  // namespace mkdata
