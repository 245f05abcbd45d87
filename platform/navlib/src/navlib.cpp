// The navigation library: the module's entry routines, the cell table and GetFrameCell.
// TODO: with report 1 an error shows a message box once USER has one; it is only logged for now.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "azulon/azulon.h"
#include "navlib/navlib.h"
#include "windows.h"
#include "winplat/dos_path.h"
#include "winplat/env.h"
#include "winplat/log.h"
#include "winplat/status.h"

namespace navlib {
namespace {

// One checked row of the table. parse_table lets a row in only when south < north and west differs
// from east, and inside() relies on both.
struct Cell {
  uint32_t code;
  float format;
  uint8_t theme;
  int32_t number;
  int16_t datum;
  double south, north, west, east;
};

// State of this loaded copy (each copy of the module file has its own).
HINSTANCE g_instance = nullptr;
std::string g_table_dos_path;
// Set after the first attempt whether it worked or not; g_table_status keeps the outcome, so a
// failed table is not read again.
bool g_read = false;
win::Status g_table_status;
std::vector<Cell> g_cells;

// Accepts a number only if it uses up the whole field and lies in [lo, hi]. *out is written on
// success alone.
bool parse_long(const std::string& s, long lo, long hi, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol reports overflow through errno but never clears it, so an old value would reject a good
  // field.
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool parse_double(const std::string& s, double lo, double hi, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  // The finite test is needed for "nan", which strtod accepts and which would pass both range
  // comparisons, since each is false for it.
  if (errno || *end || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The carriage return is dropped at the end of the text, so the last field of a CRLF line still
// parses as a number.
std::string trim(std::string s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// All or nothing: the first bad line ends the parse with its number, and no rows are returned.
win::Result<std::vector<Cell>> parse_table(const std::string& text) {
  std::vector<Cell> cells;
  size_t pos = 0;
  int line_no = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    // Counted before comments and blank lines are skipped, so the number in an error is the line's
    // place in the file.
    ++line_no;
    auto bad = [&] { return win::Status(win::Error::Corrupt, "cell table line " + std::to_string(line_no)); };
    // Measured before trimming and before the comment test, so an overlong comment also makes the
    // table corrupt.
    if (line.size() > 255) return bad();
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    std::vector<std::string> f;
    size_t start = 0;
    // The piece after the last comma is always added, even when empty. A trailing comma after nine
    // fields thus gives ten and the line is refused.
    for (;;) {
      size_t comma = line.find(',', start);
      f.push_back(trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (f.size() != 9) return bad();
    long code, theme, number, datum;
    double format, s, n, w, e;
    // The bounds make the narrowing casts below fit. West equal to east is refused because
    // inside() would take it for a box across 180 degrees and match every longitude.
    if (!parse_long(f[0], 0, 0x7FFF, &code) || !parse_double(f[1], -3.4e38, 3.4e38, &format) ||
        !parse_long(f[2], 0, 255, &theme) || !parse_long(f[3], 1, 99999, &number) ||
        !parse_long(f[4], 0, 3, &datum) || !parse_double(f[5], -90, 90, &s) ||
        !parse_double(f[6], -90, 90, &n) || !parse_double(f[7], -180, 180, &w) ||
        !parse_double(f[8], -180, 180, &e) || !(s < n) || w == e)
      return bad();
    cells.push_back({uint32_t(code), float(format), uint8_t(theme), int32_t(number), int16_t(datum), s, n, w, e});
  }
  return cells;
}

win::Status read_table() {
  auto r = win::dos::resolve(g_table_dos_path);
  if (!r.ok() || !r.path.exists || r.path.is_dir)
    return win::Status(win::Error::NotFound, g_table_dos_path);
  auto file = win::env().open(r.path.linux_path, win::EnvOpen::Read);
  if (!file) return file.status();
  auto size = (*file)->size();
  if (!size) return size.status();
  // The limit is 4 * 2^20 = 4194304 bytes, checked before the buffer is allocated.
  if (*size > (4u << 20)) return win::Status(win::Error::Corrupt, g_table_dos_path + ": too large");
  std::string text(*size, '\0');
  auto got = (*file)->read_at(0, text.data(), text.size());
  if (!got) return got.status();
  if (*got != text.size()) return win::Status(win::Error::IoError, g_table_dos_path + ": short read");
  auto cells = parse_table(text);
  if (!cells) return cells.status();
  // Reached only after the whole text has parsed, so g_cells never holds part of a table.
  g_cells = std::move(*cells);
  return {};
}

// South and west edges belong to the cell, north and east edges do not, so neighbours never both
// claim a point. With west 179.5 and east -179.5, 179.8 passes the first test, -179.8 the second,
// and 0 neither.
bool inside(const Cell& c, double lat, double lon) {
  if (lat < c.south || lat >= c.north) return false;
  if (c.west < c.east) return lon >= c.west && lon < c.east;
  return lon >= c.west || lon < c.east;  // across 180 degrees
}

// A name a navigation library may be loaded under: 1-8 of A-Z, a-z, 0-9 and '_'.
bool valid_index_name(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace
}  // namespace navlib

using namespace navlib;

// Returning 0 refuses the load. For C:\NAV\CDNSMP.DLL the name is CDNSMP and the table path
// C:\NAV\CDNSMP.CEL.
extern "C" int NavLibMain(HINSTANCE instance, WORD, WORD, LPSTR) {
  char path[260] = {};
  if (GetModuleFileName(instance, path, sizeof path) <= 0) return 0;
  std::string p = path;
  size_t slash = p.find_last_of("\\:");
  std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
  // The last dot splits the name, so "A.B.DLL" leaves "A.B", which is refused for its dot. Without
  // a dot the extension is empty and the load is refused too.
  size_t dot = file.rfind('.');
  std::string name = file.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : file.substr(dot);
  // Setting bit 0x20 folds the letters to lower case, so ".dll" passes as well as ".DLL".
  bool dll = ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' &&
             (ext[3] | 0x20) == 'l';
  if (!valid_index_name(name) || !dll) {
    WIN_LOG("navlib", "refused: \"%s\" is not an index name", file.c_str());
    return 0;
  }
  g_instance = instance;
  g_table_dos_path = p.substr(0, slash == std::string::npos ? 0 : slash + 1) + name + ".CEL";
  g_read = false;
  g_cells.clear();
  WIN_LOG("navlib", "index %s, cell table %s", name.c_str(), g_table_dos_path.c_str());
  return 1;
}

extern "C" int NavWep(int) { return 1; }

LONG GetFrameCell(TNavPosition* position, double* lat_long, int16_t* datum, int16_t report) {
  auto fail = [&](const std::string& why) -> LONG {
    if (report) WIN_LOG("navlib", "GetFrameCell: %s", why.c_str());
    return -1;
  };
  if (!g_instance) return fail("library not initialised");
  if (!position || !lat_long || !datum) return fail("null argument");
  if (!g_read) {
    // Reading is left to the first call, so a missing or corrupt table does not stop the module
    // from loading but makes each GetFrameCell return -1.
    g_table_status = read_table();
    g_read = true;
  }
  if (!g_table_status) return fail(g_table_status.to_string());
  if (position->key > 0x7FFF) return fail("scale code " + std::to_string(position->key));
  for (const Cell& c : g_cells) {
    // The formats are compared as floats with no tolerance; the table's value was narrowed to
    // float too, so 1.5 in both matches.
    if (c.code != position->key || c.format != position->format || c.theme != position->theme) continue;
    // A fresh copy for each row: conversions start from the caller's point and do not build up
    // over rows, and a miss leaves the caller's values alone.
    double point[2] = {lat_long[0], lat_long[1]};
    // A failed conversion ends the whole search with -1, even if a later row might have matched.
    if (c.datum != *datum && !ChangeDatum(point, *datum, c.datum, nullptr, 0, 0))
      return fail("datum " + std::to_string(*datum) + " to " + std::to_string(c.datum));
    if (!inside(c, point[0], point[1])) continue;
    if (c.datum != *datum) {
      lat_long[0] = point[0];
      lat_long[1] = point[1];
      *datum = c.datum;
    }
    WIN_LOG("navlib", "GetFrameCell(%u) = %d", position->key, c.number);
    return c.number;
  }
  return 0;
}
