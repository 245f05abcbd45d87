// DOS find-first / find-next and file attributes.
//
// Known gaps: no volume label; the system attribute never appears (Linux has none); hidden comes
// only from a leading '.' or a link to a directory; entries come in name order, not directory order.
//
// A search lists its directory once, at find-first; find-next walks that list. The block's reserved
// bytes carry a search number; the newest 64 searches are kept, older ones are forgotten (a program
// that abandons a search leaks nothing).
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "dos.h"
#include "kernel/file/file_table.h"
#include "kernel/path/path_internal.h"
#include "winplat/casemap.h"
#include "winplat/log.h"

using namespace win::dos;
using namespace win::dos::detail;

namespace {

constexpr uint32_t kMagic = 0x564B4653;  // marks a block filled by find-first
constexpr size_t kMaxSearches = 64;

struct Found {
  std::string name;  // CP1252, as stored
  uint8_t attrib;
  uint16_t time, date;
  uint32_t size;
};

struct Search {
  std::vector<Found> entries;
  // Index of the entry that the next _dos_findnext returns.
  size_t next = 0;
};

struct State {
  std::map<uint32_t, Search> searches;
  // Search ids, oldest first. It must name the same searches as the map, or the limit would count
  // ones already gone.
  std::deque<uint32_t> order;
  uint32_t next_id = 1;
};

State& state() {
  static State s;
  return s;
}

bool valid_83_char(uint8_t c) {
  // Also keeps a zero byte from strchr, which would find the string's terminator and report a
  // match.
  if (c <= 0x20) return false;
  return !std::strchr("\"*+,./:;<=>?[\\]|", c);
}

// True when the name fits 8.3: 1-8 characters, optionally a dot and 1-3 more.
bool fits_83(const std::string& name) {
  // Splits at the first dot, so a second one falls into the extension and is rejected as a
  // character: "A.B.C" does not fit.
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (char c : base + ext)
    if (!valid_83_char(uint8_t(c))) return false;
  return true;
}

// An 11-character template: name blank-padded to 8, extension to 3; '*' fills with '?'.
std::string fcb_template(std::string_view name, bool pattern) {
  std::string out(11, ' ');
  // Handled apart, because splitting at the dot would leave both names blank.
  if (name == "." || name == "..") {
    std::memcpy(out.data(), name.data(), name.size());
    return out;
  }
  size_t dot = name.rfind('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (pattern && part[i] == '*') {
        for (size_t k = i; k < width; ++k) out[at + k] = '?';
        return;
      }
      out[at + i] = char(win::casemap::to_upper(uint8_t(part[i])));
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

// A '?' also matches a padding blank, so "A?.TXT" finds A.TXT. A pattern of "*" leaves the
// extension blank and so matches only names without one.
bool matches(const std::string& pattern, const std::string& name) {
  std::string n = fcb_template(name, false);
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != n[i]) return false;
  return true;
}

uint8_t attributes_of(const std::string& dos_name, const win::EnvFileInfo& info) {
  uint8_t a = info.is_dir ? _A_SUBDIR : _A_ARCH;
  // A directory is not marked read-only, even when it cannot be written.
  if (!info.writable && !info.is_dir) a |= _A_RDONLY;
  if (!dos_name.empty() && dos_name[0] == '.' && dos_name != "." && dos_name != "..") a |= _A_HIDDEN;
  if (info.is_dir && info.is_symlink) a |= _A_HIDDEN;
  return a;
}

void fill(find_t* f, uint32_t id, const Found& e) {
  // Clearing the block first, and copying at most one byte less than the name field holds, keeps
  // the name terminated.
  std::memset(f, 0, sizeof(*f));
  std::memcpy(f->reserved, &kMagic, 4);
  // _dos_findnext reads the id back from bytes 4 to 7, so the two layouts must agree.
  std::memcpy(f->reserved + 4, &id, 4);
  f->attrib = e.attrib;
  f->wr_time = e.time;
  f->wr_date = e.date;
  f->size = e.size;
  std::memcpy(f->name, e.name.c_str(), std::min(e.name.size(), sizeof(f->name) - 1));
}

unsigned fail(unsigned err) {
  dos_errno = int(err);
  return err;
}

}  // namespace

// Splits the path into directory and pattern, collects every match in a sorted list, fills the
// caller's block with the first one and keeps the list for _dos_findnext.
unsigned _dos_findfirst(const char* path, unsigned attrib, find_t* find) {
  if (!path || !find) return fail(ERR_PATH_NOT_FOUND);
  std::string wanted(path);
  size_t cut = wanted.find_last_of("\\/:");
  // The separator stays with the directory, so "C:\*.*" searches "C:\" and not the current
  // directory of C.
  std::string dir = cut == std::string::npos ? "." : wanted.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? wanted : wanted.substr(cut + 1);
  if (pattern.empty()) return fail(ERR_NO_MORE_FILES);
  // "C:*.*" leaves "C:", which becomes "C:." for the drive's current directory.
  if (dir.back() == ':') dir += '.';
  ParsedPath p = parse(dir);
  ResolveResult r = resolve(dir);
  if (!p.ok() || !r.ok() || !r.path.exists || !r.path.is_dir) return fail(ERR_PATH_NOT_FOUND);

  std::string tmpl = fcb_template(pattern, true);
  unsigned allowed = attrib & (_A_HIDDEN | _A_SYSTEM | _A_SUBDIR);
  std::vector<Found> found;
  auto consider = [&](const std::string& name, const win::EnvFileInfo& info) {
    Found e;
    e.name = name;
    e.attrib = attributes_of(name, info);
    // Hidden, system and directory entries appear only when their bit is asked for. Read-only and
    // archive do not filter, so attrib 0 still finds ordinary files.
    if (e.attrib & ~allowed & (_A_HIDDEN | _A_SYSTEM | _A_SUBDIR)) return;
    if (!matches(tmpl, name)) return;
    dos_time(info.mtime_s, e.time, e.date);
    // The size field has 32 bits, so a larger file shows 0xFFFFFFFF.
    e.size = info.is_dir ? 0 : uint32_t(std::min<uint64_t>(info.size, 0xFFFFFFFFu));
    found.push_back(std::move(e));
  };
  // A root directory has no components and lists no "." or "..".
  if (!p.components.empty()) {
    if (auto info = win::env().stat(r.path.linux_path)) {
      win::EnvFileInfo dot = *info;
      // Without this a directory reached through a link would have its own "." marked hidden.
      dot.is_symlink = false;
      consider(".", dot);
      if (auto up = win::env().stat(r.path.linux_path + "/..")) {
        win::EnvFileInfo dotdot = *up;
        dotdot.is_symlink = false;
        consider("..", dotdot);
      }
    }
  }
  auto entries = win::env().list_dir(r.path.linux_path);
  if (!entries) return fail(ERR_PATH_NOT_FOUND);
  for (const win::EnvDirEntry& d : *entries) {
    std::string name;
    if (!dos_name_of(d.name, name) || !fits_83(name)) continue;
    auto info = win::env().stat(r.path.linux_path + "/" + d.name);
    if (!info) continue;
    // Leaves out a link whose target cannot be resolved.
    if (info->is_symlink && !win::env().real_path(r.path.linux_path + "/" + d.name)) continue;
    consider(name, *info);
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return win::casemap::upper(a.name) < win::casemap::upper(b.name);
  });
  if (found.empty()) return fail(ERR_NO_MORE_FILES);

  State& s = state();
  uint32_t id = s.next_id++;
  // Zero is passed over when the counter wraps.
  if (s.next_id == 0) s.next_id = 1;
  Search& search = s.searches[id];
  search.entries = std::move(found);
  // Entry 0 is handed out right here.
  search.next = 1;
  fill(find, id, search.entries[0]);
  // A single match is already delivered, so nothing is kept. The next _dos_findnext does not find
  // the id and reports no more files, just as at the end of a longer list.
  if (search.entries.size() == 1) {
    s.searches.erase(id);
  } else {
    s.order.push_back(id);
    while (s.order.size() > kMaxSearches) {
      s.searches.erase(s.order.front());
      s.order.pop_front();
    }
  }
  return 0;
}

unsigned _dos_findnext(find_t* find) {
  if (!find) return fail(ERR_NO_MORE_FILES);
  uint32_t magic, id;
  std::memcpy(&magic, find->reserved, 4);
  std::memcpy(&id, find->reserved + 4, 4);
  State& s = state();
  auto it = s.searches.find(id);
  // A block that find-first did not fill, a finished search and one pushed out by newer ones all
  // end the same way.
  if (magic != kMagic || it == s.searches.end()) return fail(ERR_NO_MORE_FILES);
  Search& search = it->second;
  if (search.next >= search.entries.size()) {
    s.searches.erase(it);
    // Taken out of the queue as well, so that finished searches do not use up the limit.
    std::erase(s.order, id);
    return fail(ERR_NO_MORE_FILES);
  }
  fill(find, id, search.entries[search.next++]);
  return 0;
}

unsigned _dos_getfileattr(const char* path, unsigned* attrib) {
  if (!path || !attrib) return fail(ERR_FILE_NOT_FOUND);
  ResolveResult r = resolve(path);
  if (!r.ok()) return fail(r.dos_error);
  if (!r.path.exists) return fail(ERR_FILE_NOT_FOUND);
  auto info = win::env().stat(r.path.linux_path);
  if (!info) return fail(dos_error_of(info.error()));
  ParsedPath p = parse(path);
  // A root has no last component; the empty name then gets no hidden bit.
  std::string name = p.components.empty() ? "" : p.components.back();
  *attrib = attributes_of(name, *info);
  return 0;
}

// Only the read-only bit has an effect. Other bits are ignored, and a directory is left unchanged,
// yet both report success.
unsigned _dos_setfileattr(const char* path, unsigned attrib) {
  if (!path) return fail(ERR_FILE_NOT_FOUND);
  ResolveResult r = resolve(path);
  if (!r.ok()) return fail(r.dos_error);
  if (!r.path.exists) return fail(ERR_FILE_NOT_FOUND);
  if (r.path.is_dir) return 0;
  if (win::Status s = win::env().set_writable(r.path.linux_path, !(attrib & _A_RDONLY)); !s)
    return fail(dos_error_of(s.error()));
  return 0;
}

namespace win::dos::detail {

// next_id keeps counting, so a block filled before the reset does not pick up a later search.
void reset_finds() {
  state().searches.clear();
  state().order.clear();
}

}  // namespace win::dos::detail
