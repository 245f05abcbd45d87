// The DOS C run-time over the path service: directories, drives, deletion, renaming, access tests,
// free space, run-time locks, path splitting and the error texts.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dosrt.h"
#include "kernel/file/file_table.h"
#include "kernel/path/path_internal.h"
#include "winplat/machine.h"

using namespace win::dos;
using namespace win::dos::detail;

namespace {

// Turns DOS path calls into operations on the Linux file system. The path calls that touch files
// parse or resolve the DOS path first, apply the DOS rules to the result, and only then hand the
// Linux path to win::env(), so a DOS refusal comes before the host is asked to change anything.
// Failures are stored in the shared dos_errno; the int calls built on this helper return -1, while
// others return null or the error number itself. Splitting and joining paths is pure text work and
// needs no existing file.
int fail(int err) {
  dos_errno = err;
  return -1;
}

// Copies text into out[size] with its NUL; false (nothing written) when it does not fit.
bool put(char* out, size_t size, std::string_view text) {
  if (!out) return false;
  if (text.size() + 1 > size) return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

// Accepts a null or zero-sized buffer, so failure paths can call it on optional outputs without
// testing them first.
void clear(char* out, size_t size) {
  if (out && size) out[0] = '\0';
}

// Asks for the current directory of the drive named in the path, not of the current drive: D:\X
// counts as current while D: is in \X, even if the program is working on C:.
bool is_current_directory(const ParsedPath& p) {
  std::string target = p.dos_path();
  return target == current_directory(p.drive);
}

}  // namespace

// Written on failure and left alone on success here, so a caller must look at the return value
// before reading it.
int dos_errno = 0;

int vok_dos_mkdir(const char* path) {
  if (!path) return fail(ERR_PATH_NOT_FOUND);
  ResolveResult r = resolve(path);
  if (!r.ok()) return fail(r.dos_error);
  // resolve also succeeds for a name that does not exist yet and gives the Linux path to create.
  // An existing entry, file or directory, is refused, and so is a drive root, which has no
  // components.
  if (r.path.exists || parse(path).components.empty()) return fail(ERR_ACCESS_DENIED);
  if (win::Status s = win::env().make_dir(r.path.linux_path); !s)
    return fail(dos_error_of(s.error(), ERR_PATH_NOT_FOUND));
  return 0;
}

int vok_dos_rmdir(const char* path) {
  if (!path) return fail(ERR_PATH_NOT_FOUND);
  ParsedPath p = parse(path);
  if (!p.ok()) return fail(p.dos_error);
  ResolveResult r = resolve(path);
  if (!r.ok()) return fail(r.dos_error);
  // The order of these tests picks the error: a missing directory or a plain file is "path not
  // found" before the root and current-directory rules are looked at.
  if (!r.path.exists || !r.path.is_dir) return fail(ERR_PATH_NOT_FOUND);
  if (p.components.empty()) return fail(ERR_ACCESS_DENIED);
  if (is_current_directory(p)) return fail(ERR_CURRENT_DIRECTORY);
  if (win::Status s = win::env().remove_dir(r.path.linux_path); !s)
    return fail(dos_error_of(s.error(), ERR_PATH_NOT_FOUND));
  return 0;
}

int vok_dos_chdir(const char* path) {
  if (!path) return fail(ERR_PATH_NOT_FOUND);
  uint16_t err = change_directory(path);
  return err ? fail(err) : 0;
}

char* vok_dos_getcwd(char* buf, int size) {
  std::string cwd = current_directory();
  // With no buffer the result comes from malloc and the caller must free it. size is then only a
  // minimum: for "C:\" a size of 0 gives 4 bytes and a size of 64 gives 64.
  if (!buf) {
    size_t n = std::max<size_t>(size > 0 ? size_t(size) : 0, cwd.size() + 1);
    buf = static_cast<char*>(std::malloc(n));
    if (!buf) {
      dos_errno = 8;
      return nullptr;
    }
    std::memcpy(buf, cwd.c_str(), cwd.size() + 1);
    return buf;
  }
  // The sign test must come before the cast, because a negative size would become a huge size_t
  // and pass the length check in put.
  if (size <= 0 || !put(buf, size_t(size), cwd)) {
    dos_errno = 19;
    return nullptr;
  }
  return buf;
}

// The path service counts drives from 0 and the C run-time from 1, so C: is 2 inside and 3 here.
int _getdrive(void) { return current_drive() + 1; }

int _chdrive(int drive) {
  if (drive < 1 || drive > 26 || set_current_drive(drive - 1) != 0) return fail(ERR_INVALID_DRIVE);
  return 0;
}

int vok_dos_access(const char* path, int mode) {
  if (!path) return fail(ERR_FILE_NOT_FOUND);
  // 0 asks for existence, 2 for writing, 4 for reading and 6 for both. Reading needs no test
  // beyond existence; bit 2 is set in both 2 and 6, which the mask below relies on.
  if (mode != 0 && mode != 2 && mode != 4 && mode != 6) return fail(19);
  ResolveResult r = resolve(path);
  if (!r.ok()) return fail(r.dos_error);
  if (!r.path.exists) return fail(ERR_FILE_NOT_FOUND);
  if (mode & 2) {
    auto info = win::env().stat(r.path.linux_path);
    if (!info) return fail(dos_error_of(info.error()));
    // A directory passes the write test even when it is reported as not writable.
    if (!info->writable && !info->is_dir) return fail(ERR_ACCESS_DENIED);
  }
  return 0;
}

int vok_dos_unlink(const char* path) {
  if (!path) return fail(ERR_FILE_NOT_FOUND);
  ResolveResult r = resolve(path);
  if (!r.ok()) return fail(r.dos_error);
  if (!r.path.exists) return fail(ERR_FILE_NOT_FOUND);
  if (r.path.is_dir) return fail(ERR_ACCESS_DENIED);
  auto info = win::env().stat(r.path.linux_path);
  // Linux decides on deletion by the permissions of the directory, so a read-only file has to be
  // refused here to keep the DOS rule.
  if (!info || !info->writable) return fail(ERR_ACCESS_DENIED);
  FileKey key;
  // Linux would remove a file that is still open. The test goes by file key, not by name, so it
  // does not depend on how the path was spelled.
  if (key_of(r.path.linux_path, key) && is_open(key)) return fail(ERR_ACCESS_DENIED);
  if (win::Status s = win::env().remove_file(r.path.linux_path); !s)
    return fail(dos_error_of(s.error()));
  return 0;
}

int vok_dos_rename(const char* from, const char* to) {
  if (!from || !to) return fail(ERR_FILE_NOT_FOUND);
  ParsedPath pf = parse(from), pt = parse(to);
  if (!pf.ok()) return fail(pf.dos_error);
  if (!pt.ok()) return fail(pt.dos_error);
  // Compared before either path is resolved, so a move across drives reports this error even when
  // the source does not exist.
  if (pf.drive != pt.drive) return fail(ERR_NOT_SAME_DEVICE);
  ResolveResult rf = resolve(from);
  if (!rf.ok()) return fail(rf.dos_error);
  if (!rf.path.exists || pf.components.empty()) return fail(ERR_FILE_NOT_FOUND);
  ResolveResult rt = resolve(to);
  if (!rt.ok()) return fail(rt.dos_error);
  std::string target = rt.path.linux_path;
  if (rt.path.exists) {
    // Only a change of case of the same name is allowed onto an existing entry.
    if (rt.path.linux_path != rf.path.linux_path) return fail(ERR_ACCESS_DENIED);
    // The resolved path carries the old spelling, and renaming to it would change nothing. For
    // readme.txt to README.TXT the directory part is kept up to its slash and the requested last
    // name is put behind it.
    target = target.substr(0, target.rfind('/') + 1) + cp1252_to_utf8(pt.components.back());
  }
  if (win::Status s = win::env().rename(rf.path.linux_path, target); !s)
    return fail(dos_error_of(s.error()));
  return 0;
}

unsigned _dos_getdiskfree(unsigned drive, diskfree_t* info) {
  // Drive 0 means the current drive and 1 means A:, so the index is one less than the number.
  int d = drive == 0 ? current_drive() : int(drive) - 1;
  if (!info || d < 0 || d >= 26 || win::machine().drives[d].root.empty()) {
    dos_errno = ERR_INVALID_DRIVE;
    return ERR_INVALID_DRIVE;
  }
  const win::DriveConfig& cfg = win::machine().drives[d];
  auto space = win::env().disk_space(cfg.root);
  if (!space) {
    dos_errno = ERR_NOT_READY;
    return ERR_NOT_READY;
  }
  // Rounds the block size down to whole 512-byte sectors, with one sector as the least: 4096 gives
  // 8 sectors per cluster, 1000 gives 1.
  uint64_t cluster = std::max<uint32_t>(space->block_size, 512) / 512 * 512;
  // A negative override means that none is set; 0 is a real value and reports a full disk.
  uint64_t free_bytes = cfg.free_bytes_override >= 0 ? uint64_t(cfg.free_bytes_override)
                                                     : space->free_bytes;
  // An override may exceed the real disk, so the total is raised to keep free space from being
  // larger than it.
  uint64_t total_bytes = std::max(space->total_bytes, free_bytes);
  info->total_clusters = uint32_t(std::min<uint64_t>(total_bytes / cluster, 0xFFFFFFFFu));
  info->avail_clusters = uint32_t(std::min<uint64_t>(free_bytes / cluster, 0xFFFFFFFFu));
  info->sectors_per_cluster = uint16_t(cluster / 512);
  info->bytes_per_sector = 512;
  return 0;
}

unsigned _dos_lock(int handle, uint32_t offset, uint32_t length) {
  uint16_t err = lock_range(handle, offset, length);
  if (err) dos_errno = err;
  return err;
}

unsigned _dos_unlock(int handle, uint32_t offset, uint32_t length) {
  uint16_t err = unlock_range(handle, offset, length);
  if (err) dos_errno = err;
  return err;
}

namespace {
// Maps the DOS codes of the range calls to the run-time's 0 or -1. A lock conflict becomes access
// denied, unlike in _dos_lock, which returns the DOS code unchanged.
int runtime_lock(uint16_t err) {
  switch (err) {
    case 0: return 0;
    case ERR_INVALID_FUNCTION: return fail(19);
    case ERR_LOCK_VIOLATION: return fail(ERR_ACCESS_DENIED);
    default: return fail(err);
  }
}
}  // namespace

int vok_dos_lock(int handle, long offset, long length) {
  // Where long has 64 bits, the cast below would cut 0x100000000 to 0 and lock the wrong range, so
  // such values are refused first.
  if (offset < 0 || length < 0 || offset > 0xFFFFFFFFL || length > 0xFFFFFFFFL) return fail(19);
  return runtime_lock(lock_range(handle, uint32_t(offset), uint32_t(length)));
}

int vok_dos_unlock(int handle, long offset, long length) {
  if (offset < 0 || length < 0 || offset > 0xFFFFFFFFL || length > 0xFFFFFFFFL) return fail(19);
  return runtime_lock(unlock_range(handle, uint32_t(offset), uint32_t(length)));
}

const char* dos_strerror(int number) {
  switch (number) {
    case 2: return "No such file or directory";
    case 3: return "Path not found";
    case 5: return "Permission denied";
    case 10: return "Invalid environment";
    case 11: return "Invalid format";
    case 15: return "Invalid drive specified";
    case 19: return "Invalid argument";
    default: return "Unknown error";
  }
}

// Splits "C:\WIN\A.B.TXT" into "C:", "\WIN\", "A.B" and ".TXT". The separators and the dot stay
// with their parts, so joining the four gives the path back.
int _splitpath(const char* path, char* drive, size_t drive_size, char* dir, size_t dir_size,
               char* fname, size_t fname_size, char* ext, size_t ext_size) {
  std::string_view p = path ? path : "";
  std::string_view d, rest = p;
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    rest = p.substr(2);
  }
  size_t slash = rest.find_last_of("\\/");
  std::string_view directory = slash == std::string_view::npos ? "" : rest.substr(0, slash + 1);
  std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  // Searched in the last name only, so a dot in a directory name starts no extension. A name such
  // as ".INI" has an empty base and is all extension.
  size_t dot = name.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  std::string_view base = name.substr(0, dot == std::string_view::npos ? name.size() : dot);
  auto fits = [](char* out, size_t size, std::string_view text) {
    return out ? text.size() + 1 <= size : true;
  };
  // All parts are measured before one is written, so the caller gets either the full split or
  // empty strings. A null output is skipped and does not count as too small.
  if (!path || !fits(drive, drive_size, d) || !fits(dir, dir_size, directory) ||
      !fits(fname, fname_size, base) || !fits(ext, ext_size, extension)) {
    clear(drive, drive_size);
    clear(dir, dir_size);
    clear(fname, fname_size);
    clear(ext, ext_size);
    dos_errno = 19;
    return 19;
  }
  if (drive) put(drive, drive_size, d);
  if (dir) put(dir, dir_size, directory);
  if (fname) put(fname, fname_size, base);
  if (ext) put(ext, ext_size, extension);
  return 0;
}

int _makepath(char* path, size_t size, const char* drive, const char* dir, const char* fname,
              const char* ext) {
  // Built in a separate string, so path may be the same buffer as one of the inputs.
  std::string out;
  if (drive && *drive) {
    // Only the first character counts, so "C" and "C:" give the same result.
    out += drive[0];
    out += ':';
  }
  if (dir && *dir) {
    out += dir;
    if (out.back() != '\\' && out.back() != '/') out += '\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (*ext != '.') out += '.';
    out += ext;
  }
  if (!path || !put(path, size, out)) {
    clear(path, size);
    dos_errno = 19;
    return 19;
  }
  return 0;
}

char* _fullpath(char* buf, const char* path, size_t size) {
  // A null or empty path stands for the current directory. The path is only parsed, not resolved,
  // so the file need not exist.
  ParsedPath p = parse(path && *path ? path : ".");
  if (!p.ok()) {
    dos_errno = p.dos_error;
    return nullptr;
  }
  if (!buf || !put(buf, size, p.dos_path())) {
    clear(buf, size);
    dos_errno = 19;
    return nullptr;
  }
  return buf;
}
