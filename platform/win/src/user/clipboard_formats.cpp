// The machine-wide table of registered clipboard formats (see winplat/clipboard_formats.h).
#include "winplat/clipboard_formats.h"

#include <map>
#include <vector>

#include "winplat/casemap.h"
#include "winplat/env.h"
#include "winplat/log.h"
#include "winplat/machine.h"

namespace win {
namespace {

constexpr uint16_t kFirstFormat = 0xC000;
constexpr size_t kMaxFormats = 0x10000 - kFirstFormat;
constexpr size_t kMaxName = 255;
const char* const kTableName = "clipfmt.tbl";

struct Table {
  bool bound = false;
  std::string path;                        // the table file; "" = the process's own numbers
  std::vector<std::string> names;          // format - 0xC000 -> name
  std::map<std::string, uint16_t> by_key;  // upper-cased name -> format
};

Table& table() {
  static Table t;
  return t;
}

std::string table_path() {
  const std::string& dir = machine().run_dir;
  return dir.empty() ? std::string() : dir + "/" + kTableName;
}

// The cache for the current machine's table: dropped when the run directory changed.
Table& current() {
  Table& t = table();
  std::string path = table_path();
  if (!t.bound || t.path != path) {
    t = Table();
    t.bound = true;
    t.path = path;
    if (path.empty()) WIN_LOG("clipboard", "no run directory: formats are this process's own");
  }
  return t;
}

bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  if (name.find_first_of("\r\n") != std::string_view::npos) return false;
  if (name.size() >= 2 && name[0] == '#' &&
      name.find_first_not_of("0123456789", 1) == std::string_view::npos)
    return false;  // an integer atom's name
  return true;
}

uint16_t format_of(size_t index) { return uint16_t(kFirstFormat + index); }

void add_entry(Table& t, std::string name) {
  t.by_key.emplace(casemap::upper(name), format_of(t.names.size()));
  t.names.push_back(std::move(name));
}

// The file's complete lines: a line without its end is not an entry.
std::vector<std::string> parse(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    names.push_back(text.substr(start, end - start));
  if (names.size() > kMaxFormats) names.resize(kMaxFormats);
  return names;
}

// Reads the file into the cache. The file only grows, so the cache is its first lines; when it is
// not (the file was replaced), the file holds.
Status refresh(Table& t, std::string* text = nullptr) {
  auto bytes = env().read_file(t.path);
  std::string contents;
  if (bytes) contents = std::move(*bytes);
  else if (bytes.error() != Error::NotFound) return bytes.status();
  std::vector<std::string> names = parse(contents);
  bool prefix = names.size() >= t.names.size();
  for (size_t i = 0; prefix && i < t.names.size(); ++i) prefix = names[i] == t.names[i];
  if (!prefix) {
    t.names.clear();
    t.by_key.clear();
  }
  for (size_t i = t.names.size(); i < names.size(); ++i) add_entry(t, std::move(names[i]));
  if (text) *text = std::move(contents);
  return {};
}

uint16_t known(const Table& t, std::string_view name) {
  auto it = t.by_key.find(casemap::upper(name));
  return it == t.by_key.end() ? 0 : it->second;
}

// Appends a name under the table's lock; its format, or 0.
Result<uint16_t> append(Table& t, std::string_view name) {
  const std::string& dir = machine().run_dir;
  if (Status st = make_run_dir(); !st) return st;
  auto lock = env().open(dir + "/." + kTableName + ".lck",
                         EnvOpen::Read | EnvOpen::Write | EnvOpen::Create);
  if (!lock) return lock.status();
  if (Status st = (*lock)->lock(true, true); !st) return st;
  // Another process may have registered it since the last read.
  std::string text;
  Status st = refresh(t, &text);
  uint16_t format = st ? known(t, name) : 0;
  if (st && !format && t.names.size() < kMaxFormats) {
    if (!text.empty() && text.back() != '\n') text.erase(text.rfind('\n') + 1);
    text.append(name);
    text += '\n';
    st = env().write_file_atomic(t.path, text);
    if (st) {
      format = format_of(t.names.size());
      add_entry(t, std::string(name));
    }
  }
  (void)(*lock)->unlock();
  if (!st) return st;
  return format;
}

}  // namespace

uint16_t register_clipboard_format(std::string_view name) {
  if (!valid_name(name)) return 0;
  Table& t = current();
  if (uint16_t f = known(t, name)) return f;
  if (t.path.empty()) {
    if (t.names.size() >= kMaxFormats) return 0;
    add_entry(t, std::string(name));
    return format_of(t.names.size() - 1);
  }
  if (Status st = refresh(t); !st) {
    WIN_LOG("clipboard", "format table %s: %s", t.path.c_str(), st.to_string().c_str());
    return 0;
  }
  if (uint16_t f = known(t, name)) return f;
  auto added = append(t, name);
  if (!added) {
    WIN_LOG("clipboard", "format table %s: %s", t.path.c_str(), added.status().to_string().c_str());
    return 0;
  }
  if (!*added) WIN_LOG("clipboard", "format table %s is full", t.path.c_str());
  return *added;
}

std::optional<std::string> clipboard_format_name(uint16_t format) {
  if (format < kFirstFormat) return std::nullopt;
  Table& t = current();
  size_t index = format - kFirstFormat;
  if (index >= t.names.size() && !t.path.empty()) {
    if (Status st = refresh(t); !st)
      WIN_LOG("clipboard", "format table %s: %s", t.path.c_str(), st.to_string().c_str());
  }
  if (index >= t.names.size()) return std::nullopt;
  return t.names[index];
}

void reset_clipboard_formats() { table() = Table(); }

}  // namespace win
