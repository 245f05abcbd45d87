// The path service: DOS paths to Linux paths, per-task current drive and directories.
#include "winplat/dos_path.h"

#include <map>
#include <optional>

#include "kernel/path/path_internal.h"
#include "winplat/casemap.h"
#include "winplat/env.h"
#include "winplat/log.h"
#include "winplat/machine.h"

namespace win::dos {
namespace {

// Maps DOS paths to Linux paths and back, and keeps a current drive and current directories for
// each task. parse() works on text alone, filling in the task's drive and directory; resolve()
// then walks the components through the drive's Linux directory, matching names without regard to
// case, and refuses a result that symbolic links lead out of the drive. change_directory() needs
// both: resolve() to check the target and parse() for the components to store. Everything relative
// depends on the task last given to select_task().
constexpr int kDrives = 26;
constexpr int kDriveC = 2;

// A new task starts on drive C: with every drive at its root, since an empty component list is the
// root.
struct TaskPaths {
  int drive = kDriveC;
  std::vector<std::string> dirs[kDrives];  // components of each drive's current directory
};

struct State {
  std::map<uint16_t, TaskPaths> tasks;
  uint16_t current = 0;
};

State& state() {
  static State s;
  return s;
}

// The lookup creates the entry on first use, so a task needs no set-up before its first path call.
// Adding other tasks does not move it, as std::map keeps its elements in place.
TaskPaths& task() { return state().tasks[state().current]; }

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Takes an unsigned byte because CP1252 letters from 0x80 up are negative as a signed char and
// would fall under the 0x20 test. The colon is refused here because parse() has already taken off
// the drive prefix.
bool bad_char(uint8_t c) {
  return c < 0x20 || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"' || c == ':';
}

bool drive_mapped(int d) { return d >= 0 && d < kDrives && !machine().drives[d].root.empty(); }

struct Match {
  std::string name;  // Linux name
  bool is_dir = false;
};

// Finds a DOS component in a Linux directory: exact case first, else the first entry in byte order
// that is equal through the case map.
std::optional<Match> lookup(const std::string& dir, const std::string& component) {
  std::string utf8 = cp1252_to_utf8(component);
  // Trying the exact name first avoids listing the directory, and decides between Linux names that
  // differ in case alone.
  if (auto info = env().stat(dir + "/" + utf8)) return Match{utf8, info->is_dir};
  auto entries = env().list_dir(dir);
  if (!entries) return std::nullopt;
  for (const EnvDirEntry& e : *entries) {
    std::string name;
    // A Linux name without a DOS form cannot be reached from the DOS side, so it is passed over.
    if (!detail::dos_name_of(e.name, name)) continue;
    if (casemap::equal_nocase(name, component)) return Match{e.name, e.is_dir};
  }
  return std::nullopt;
}

}  // namespace

// The root comes out as "C:\" and deeper paths without a closing backslash, as in
// "C:\GAMES\DISK1".
std::string ParsedPath::dos_path() const {
  std::string out;
  out += char('A' + drive);
  out += ":\\";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) out += '\\';
    out += casemap::upper(components[i]);
  }
  return out;
}

// Splits a path into drive and components without looking at the disk. With D: at \GAMES,
// "D:X\..\Y." starts from GAMES, adds X, drops it again and ends as D:\GAMES\Y.
ParsedPath parse(std::string_view path) {
  ParsedPath p;
  if (path.empty()) {
    p.dos_error = ERR_PATH_NOT_FOUND;
    return p;
  }
  TaskPaths& t = task();
  p.drive = t.drive;
  if (path.size() >= 2 && path[1] == ':') {
    uint8_t letter = casemap::to_upper(uint8_t(path[0]));
    if (letter < 'A' || letter > 'Z') {
      p.dos_error = ERR_INVALID_DRIVE;
      return p;
    }
    p.drive = letter - 'A';
    path.remove_prefix(2);
  }
  if (!drive_mapped(p.drive)) {
    p.dos_error = ERR_INVALID_DRIVE;
    return p;
  }
  // Without a leading separator the path is relative to the current directory of the drive it
  // names, which need not be the current drive.
  if (path.empty() || !is_sep(path[0])) p.components = t.dirs[p.drive];
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_sep(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !is_sep(path[i])) ++i;
    std::string_view comp = path.substr(start, i - start);
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      // At the root ".." has no effect, so a path cannot climb above the drive this way.
      if (!p.components.empty()) p.components.pop_back();
      continue;
    }
    // DOS ignores trailing dots of a name: "DISK1." is "DISK1".
    if (comp.find_first_not_of('.') != std::string_view::npos)
      while (comp.back() == '.') comp.remove_suffix(1);
    for (char c : comp) {
      if (bad_char(uint8_t(c))) {
        p.dos_error = ERR_PATH_NOT_FOUND;
        return p;
      }
    }
    p.components.emplace_back(comp);
  }
  return p;
}

// A missing last component is no error: the result has exists false and the Linux path it would
// have, so a caller can create it. A missing directory before it is ERR_PATH_NOT_FOUND.
ResolveResult resolve(std::string_view dos_path) {
  ResolveResult r;
  ParsedPath p = parse(dos_path);
  if (!p.ok()) {
    r.dos_error = p.dos_error;
    return r;
  }
  const std::string& root = machine().drives[p.drive].root;
  // A mapped drive whose Linux directory is gone reports not ready, like a drive without a disk,
  // and not a bad path.
  auto root_info = env().stat(root);
  if (!root_info || !root_info->is_dir) {
    r.dos_error = ERR_NOT_READY;
    return r;
  }
  std::string linux = root;
  // Both start true for the drive root, which has no components and skips the loop.
  bool exists = true, is_dir = true;
  for (size_t i = 0; i < p.components.size(); ++i) {
    bool last = i + 1 == p.components.size();
    auto m = lookup(linux, p.components[i]);
    if (!last) {
      if (!m || !m->is_dir) {
        r.dos_error = ERR_PATH_NOT_FOUND;
        return r;
      }
      linux += "/" + m->name;
    } else if (m) {
      linux += "/" + m->name;
      is_dir = m->is_dir;
    } else {
      // The new name keeps the case the caller wrote, while dos_path below is in capitals.
      linux += "/" + cp1252_to_utf8(p.components[i]);
      exists = is_dir = false;
    }
  }
  // Checked on the finished path, because a link at any level of the walk could have led
  // elsewhere.
  if (!detail::inside_root(root, linux, exists)) {
    WIN_LOG("file", "resolve %.*s: outside the drive", int(dos_path.size()), dos_path.data());
    r.dos_error = ERR_ACCESS_DENIED;
    return r;
  }
  r.path.dos_path = p.dos_path();
  r.path.linux_path = std::move(linux);
  r.path.exists = exists;
  r.path.is_dir = exists && is_dir;
  return r;
}

// Looks for a DOS name directly in a Linux directory, with no drive, current directory or root
// check involved. When nothing matches, the result is the path the name would have.
std::string find_in_directory(const std::string& linux_dir, std::string_view dos_name) {
  std::string dir = linux_dir.empty() ? std::string(".") : linux_dir;
  std::string sep = dir.back() == '/' ? "" : "/";
  auto m = lookup(dir, std::string(dos_name));
  return dir + sep + (m ? m->name : cp1252_to_utf8(dos_name));
}

// The drive with the longest matching root wins: with C: on /home/u and D: on /home/u/games,
// /home/u/games/x becomes D:\X. The result is "" when no root fits or a component has no CP1252
// form.
std::string to_dos_path(const std::string& linux_path) {
  int best = -1;
  size_t best_len = 0;
  for (int d = 0; d < kDrives; ++d) {
    std::string root = machine().drives[d].root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty()) continue;
    // The character after the root must be a slash, or /home/user would count as lying under
    // /home/u. The root "/" already ends in one and needs its own case.
    bool under = linux_path == root ||
                 (linux_path.size() > root.size() && linux_path.compare(0, root.size(), root) == 0 &&
                  (linux_path[root.size()] == '/' || root == "/"));
    if (under && (best < 0 || root.size() > best_len)) {
      best = d;
      best_len = root.size();
    }
  }
  if (best < 0) return "";
  std::string rest = linux_path.substr(best_len);
  ParsedPath p;
  p.drive = best;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == '/') ++i;
    size_t start = i;
    while (i < rest.size() && rest[i] != '/') ++i;
    if (i == start) break;
    std::string name;
    if (!utf8_to_cp1252(rest.substr(start, i - start), name)) return "";
    if (name == ".") continue;
    if (name == "..") {
      if (p.components.empty()) return "";  // above the drive's directory
      p.components.pop_back();
      continue;
    }
    p.components.push_back(std::move(name));
  }
  return p.dos_path();
}

int current_drive() { return task().drive; }

// Changes the drive alone; the directory remembered for each drive stays.
uint16_t set_current_drive(int drive) {
  if (!drive_mapped(drive)) return ERR_INVALID_DRIVE;
  task().drive = drive;
  return 0;
}

// -1 stands for the current drive. A drive without a mapping still gives its root, as in "X:\"; a
// number outside 0 to 25 gives "".
std::string current_directory(int drive) {
  TaskPaths& t = task();
  if (drive == -1) drive = t.drive;
  if (drive < 0 || drive >= kDrives) return "";
  ParsedPath p;
  p.drive = drive;
  p.components = t.dirs[drive];
  return p.dos_path();
}

// Sets the directory of the drive the path names and leaves the current drive alone: from C:,
// "D:\GAMES" changes where D: stands. Nothing is stored unless the target exists and is a
// directory.
uint16_t change_directory(std::string_view dos_path) {
  ParsedPath p = parse(dos_path);
  if (!p.ok()) return p.dos_error;
  ResolveResult r = resolve(dos_path);
  if (!r.ok()) return r.dos_error;
  if (!r.path.exists || !r.path.is_dir) return ERR_PATH_NOT_FOUND;
  for (std::string& c : p.components) c = casemap::upper(c);
  task().dirs[p.drive] = std::move(p.components);
  return 0;
}

void select_task(uint16_t t) { state().current = t; }

// Puts every task back at the drive's root, since the old directories need not exist under the new
// one.
void remap_drive(int drive, const std::string& linux_root) {
  if (drive < 0 || drive >= kDrives) return;
  machine_mut().drives[drive].root = linux_root;
  for (auto& [id, t] : state().tasks) t.dirs[drive].clear();
  WIN_LOG("file", "drive %c: -> %s", char('A' + drive), linux_root.c_str());
}

namespace detail {

void reset_paths() {
  state().tasks.clear();
  state().current = 0;
}

// The caller picks the code for NotFound, as the same failure can mean a missing file or a missing
// path.
uint16_t dos_error_of(Error e, uint16_t not_found) {
  switch (e) {
    case Error::NotFound: return not_found;
    case Error::AccessDenied:
    case Error::Exists: return ERR_ACCESS_DENIED;
    case Error::Busy: return ERR_SHARING_VIOLATION;
    default: return ERR_GENERAL_FAILURE;
  }
}

// A backslash is an ordinary character in a Linux name but would split the name in two in a DOS
// path.
bool dos_name_of(const std::string& linux_name, std::string& dos_name) {
  if (!utf8_to_cp1252(linux_name, dos_name)) return false;
  return dos_name.find('\\') == std::string::npos;
}

bool inside_root(const std::string& linux_root, const std::string& linux_path, bool exists) {
  auto root = env().real_path(linux_root);
  if (!root) return false;
  std::string probe = linux_path;
  // A path that does not exist has no real path, so its parent is tested: for /d/NEW.TXT that is
  // /d.
  if (!exists) {
    size_t slash = probe.rfind('/');
    probe = slash == std::string::npos || slash == 0 ? std::string("/") : probe.substr(0, slash);
  }
  // A dangling link fails here: creating through it could put a file anywhere.
  auto real = env().real_path(probe);
  if (!real) return false;
  const std::string& r = *root;
  const std::string& p = *real;
  // With "/" as root the test below would look for a slash at index 1 and refuse "/x".
  if (r == "/") return true;
  return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

}  // namespace detail
}  // namespace win::dos
