// The open files of the process, share modes and byte-range locks.
//
// Share rules (SHARE loaded): two compatibility-mode opens always agree; a compatibility-mode open
// and a sharing-mode open never do, except that a compatibility-mode read of a read-only file acts as
// deny-write; two sharing-mode opens agree when neither denies the other's access. Without SHARE
// ([Machine] Share=0) share modes are not checked and every lock call fails with 1.
#include "kernel/file/file_table.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <vector>

#include "kernel/path/path_internal.h"
#include "winplat/casemap.h"
#include "winplat/handle_table.h"
#include "winplat/log.h"
#include "winplat/machine.h"

namespace win::dos {
namespace detail {
namespace {

// The handle is stored so that close_file can drop a handle's own ranges and unlock_range can
// refuse those of another.
struct Range {
  int handle;
  uint32_t offset;
  uint32_t length;
};

struct State {
  HandleTable<OpenEntry> handles{5, 5 + 254};  // 255 handles; 0-4 are DOS's standard devices
  // Keyed by file and not by handle, so two handles on the same file meet each other's locks.
  std::map<FileKey, std::vector<Range>> locks;
  std::map<std::string, uint16_t> failures;
  // Not set back by reset_files, so a handle and serial pair kept from before a reset does not
  // match a later entry.
  uint64_t next_serial = 1;
  uint16_t last_error = 0;
};

State& state() {
  static State s;
  return s;
}

// True when a holder with this share mode refuses the given access. Deny-write refuses write and
// read-write but lets a plain read through.
bool denies(unsigned share, unsigned access) {
  switch (share) {
    case kShareExclusive: return true;
    case kShareDenyWrite: return access != kAccessRead;
    case kShareDenyRead: return access != kAccessWrite;
    default: return false;
  }
}

unsigned effective_share(unsigned share, unsigned access, bool readonly_file) {
  if (share == kShareCompat && readonly_file && access == kAccessRead) return kShareDenyWrite;
  return share;
}

bool agree(const OpenEntry& a, unsigned b_access, unsigned b_share, bool readonly_file) {
  unsigned sa = effective_share(a.share, a.access, a.readonly_file);
  unsigned sb = effective_share(b_share, b_access, readonly_file);
  // Compared after effective_share, so a compatibility read of a read-only file counts as
  // deny-write here and can agree with a deny-none read.
  if (sa == kShareCompat && sb == kShareCompat) return true;
  if (sa == kShareCompat || sb == kShareCompat) return false;
  // Checked both ways: the earlier open may refuse the new one's access, and the new one may
  // refuse what the earlier already holds.
  return !denies(sa, b_access) && !denies(sb, a.access);
}

bool share_conflict(const FileKey& key, unsigned access, unsigned share, bool readonly_file) {
  if (!machine().share_loaded) return false;
  bool conflict = false;
  state().handles.for_each([&](uint16_t, OpenEntry& e) {
    if (e.key == key && !agree(e, access, share, readonly_file)) conflict = true;
  });
  return conflict;
}

bool overlaps(const Range& r, uint32_t offset, uint32_t length) {
  // The ends are 64-bit so that offset 0xFFFFFFFF with length 1 does not wrap to 0. They are
  // exclusive: bytes 0-9 and 10-19 do not overlap.
  uint64_t a0 = r.offset, a1 = uint64_t(r.offset) + r.length;
  uint64_t b0 = offset, b1 = uint64_t(offset) + length;
  return a0 < b1 && b0 < a1;
}

// DOS program files: the name's extension is EXE, COM or BAT.
bool is_program_name(const std::string& dos_path) {
  size_t dot = dos_path.rfind('.');
  // A backslash after the last dot means the dot belongs to a directory, as in C:\A.EXE\README.
  if (dot == std::string::npos || dos_path.find('\\', dot) != std::string::npos) return false;
  std::string ext = casemap::upper(dos_path.substr(dot + 1));
  return ext == "EXE" || ext == "COM" || ext == "BAT";
}

}  // namespace

bool key_of(const std::string& linux_path, FileKey& key) {
  auto info = env().stat(linux_path);
  if (!info) return false;
  key.device = info->device;
  key.inode = info->inode;
  return true;
}

// Refusals that need no open file come first, then the open, the share check, the truncation and
// last the table entry. Until handles.add, the file and its entry belong to locals, so an early
// return closes them and leaves no handle behind.
int open_file(const ResolvedPath& path, unsigned access, unsigned share, OpenMode mode,
              uint16_t& err) {
  State& s = state();
  err = 0;
  // The mask rejects bits outside the share field, and the last test rejects the field's unused
  // values 0x50 to 0x70.
  if (access > kAccessReadWrite || (share & ~0x70u) || share > kShareDenyNone) {
    err = ERR_INVALID_ACCESS;
    return -1;
  }
  // Comes before the existence checks, so an injected error also applies to a path that is
  // missing.
  if (uint16_t f = open_failure(path.dos_path)) {
    err = f;
    return -1;
  }
  if (path.exists && path.is_dir) {
    err = ERR_ACCESS_DENIED;
    return -1;
  }
  if (!path.exists && mode == OpenMode::Existing) {
    err = ERR_FILE_NOT_FOUND;
    return -1;
  }
  bool readonly_file = false;
  if (path.exists) {
    auto info = env().stat(path.linux_path);
    if (!info) {
      err = dos_error_of(info.error());
      return -1;
    }
    readonly_file = !info->writable;
  }
  // Truncating changes the file even when the caller asks for read access.
  bool writes = access != kAccessRead || mode == OpenMode::Truncate;
  if (readonly_file && writes) {
    err = ERR_ACCESS_DENIED;
    return -1;
  }
  // Tested before the open, because an open with Create would leave a new file on disk although no
  // handle could be given.
  if (s.handles.size() >= 255) {
    err = ERR_TOO_MANY_OPEN;
    return -1;
  }
  // Never truncate before the share check: open, check, then empty.
  unsigned flags = EnvOpen::Read;
  if (access != kAccessRead || mode != OpenMode::Existing) flags |= EnvOpen::Write;
  if (mode != OpenMode::Existing) flags |= EnvOpen::Create;
  auto file = env().open(path.linux_path, flags);
  if (!file) {
    err = dos_error_of(file.error());
    return -1;
  }
  auto e = std::make_unique<OpenEntry>();
  // Taken after the open, since a file that was just created had no inode to read before.
  if (!key_of(path.linux_path, e->key)) {
    err = ERR_ACCESS_DENIED;
    return -1;
  }
  // The new entry is not in the table yet, so it is not compared with itself.
  if (share_conflict(e->key, access, share, readonly_file)) {
    WIN_LOG("file", "open %s: sharing violation", path.dos_path.c_str());
    err = ERR_SHARING_VIOLATION;
    return -1;
  }
  if (mode == OpenMode::Truncate && path.exists) {
    if (Status st = (*file)->truncate(0); !st) {
      err = dos_error_of(st.error());
      return -1;
    }
  }
  // A program file made or rewritten here can be started from the desktop.
  bool made = mode == OpenMode::Truncate || (mode == OpenMode::Keep && !path.exists);
  if (made && is_program_name(path.dos_path)) {
    // A failure here is only logged; the open still succeeds.
    if (Status st = env().set_executable(path.linux_path); !st)
      WIN_LOG("file", "open %s: no execute bit: %s", path.dos_path.c_str(), st.to_string().c_str());
  }
  e->file = std::move(*file);
  e->serial = s.next_serial++;
  e->access = access;
  e->share = share;
  e->readonly_file = readonly_file;
  e->dos_path = path.dos_path;
  int h = s.handles.add(std::move(e));
  // Handles start at 5, so 0 can stand for a full table.
  if (h == 0) {
    err = ERR_TOO_MANY_OPEN;
    return -1;
  }
  WIN_LOG("file", "open %s -> %d", path.dos_path.c_str(), h);
  return h;
}

OpenEntry* entry(int handle) {
  // Without the range check the cast would turn 65541 into the valid handle 5.
  if (handle < 0 || handle > 0xFFFF) return nullptr;
  return state().handles.get(uint16_t(handle));
}

OpenEntry* entry(int handle, uint64_t serial) {
  OpenEntry* e = entry(handle);
  return e && e->serial == serial ? e : nullptr;
}

uint16_t close_file(int handle) {
  OpenEntry* e = entry(handle);
  if (!e) return ERR_INVALID_HANDLE;
  // Locks go first, because the key is read from the entry that remove takes away.
  auto it = state().locks.find(e->key);
  if (it != state().locks.end()) {
    std::erase_if(it->second, [&](const Range& r) { return r.handle == handle; });
    if (it->second.empty()) state().locks.erase(it);
  }
  state().handles.remove(uint16_t(handle));
  return 0;
}

bool is_open(const FileKey& key) {
  bool open = false;
  state().handles.for_each([&](uint16_t, OpenEntry& e) { open = open || e.key == key; });
  return open;
}

uint16_t lock_range(int handle, uint32_t offset, uint32_t length) {
  if (!machine().share_loaded) return ERR_INVALID_FUNCTION;
  OpenEntry* e = entry(handle);
  if (!e) return ERR_INVALID_HANDLE;
  // Creates the list for a file's first lock. A new list is empty and cannot conflict, so the
  // violation return below leaves no empty list behind.
  std::vector<Range>& ranges = state().locks[e->key];
  // The handle's own ranges count too: locking the same bytes twice through one handle fails.
  for (const Range& r : ranges)
    if (overlaps(r, offset, length)) return ERR_LOCK_VIOLATION;
  ranges.push_back({handle, offset, length});
  return 0;
}

uint16_t unlock_range(int handle, uint32_t offset, uint32_t length) {
  if (!machine().share_loaded) return ERR_INVALID_FUNCTION;
  OpenEntry* e = entry(handle);
  if (!e) return ERR_INVALID_HANDLE;
  auto it = state().locks.find(e->key);
  if (it == state().locks.end()) return ERR_LOCK_VIOLATION;
  for (auto r = it->second.begin(); r != it->second.end(); ++r) {
    // Only an exact match is released: after locking 100 bytes at 0, unlocking 50 bytes at 0
    // fails.
    if (r->handle == handle && r->offset == offset && r->length == length) {
      it->second.erase(r);
      if (it->second.empty()) state().locks.erase(it);
      return 0;
    }
  }
  return ERR_LOCK_VIOLATION;
}

uint16_t open_failure(const std::string& dos_path) {
  auto it = state().failures.find(dos_path);
  return it == state().failures.end() ? 0 : it->second;
}

void set_last_error(uint16_t err) { state().last_error = err; }

void dos_time(int64_t mtime_s, uint16_t& time, uint16_t& date) {
  time_t t = time_t(mtime_s);
  struct tm tm {};
  // Also taken when the conversion fails; the date is then 0x0021, the first day of 1980.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  // The year field has seven bits, so later years are held at 2107 and do not spill over.
  int year = std::min(tm.tm_year - 80, 127);
  // 13:45:30 packs as 13 << 11 | 45 << 5 | 15 = 0x6DAF; odd seconds are rounded down.
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = uint16_t((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace detail

void set_open_failure(std::string_view dos_path, uint16_t dos_error) {
  ParsedPath p = parse(dos_path);
  // Must give the same spelling as the dos_path that open_file looks up. A path that does not
  // parse is stored in capitals as given.
  std::string key = p.ok() ? p.dos_path() : casemap::upper(dos_path);
  if (dos_error)
    detail::state().failures[key] = dos_error;
  else
    detail::state().failures.erase(key);
}

uint16_t last_error() { return detail::state().last_error; }

void reset_files() {
  detail::State& s = detail::state();
  s.handles.clear();
  s.locks.clear();
  s.failures.clear();
  s.last_error = 0;
  detail::reset_finds();
  detail::reset_paths();
}

}  // namespace win::dos
