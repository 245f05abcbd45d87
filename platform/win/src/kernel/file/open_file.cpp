// OpenFile, the _l* handle functions and GetDriveType.
#include <algorithm>
#include <cstring>

#include "kernel/file/file_table.h"
#include "kernel/path/path_internal.h"
#include "windows.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/program.h"

using namespace win::dos;
using namespace win::dos::detail;

namespace {

bool bare_name(const char* name) { return !std::strpbrk(name, "\\/:"); }

// The program's directory: the machine file's, else where the program module lies; "" when unknown.
std::string program_directory() {
  if (!win::machine().program_dir.empty()) return win::machine().program_dir;
  HINSTANCE program = win::program_instance();
  if (!program) return "";
  char path[OFS_MAXPATHNAME];
  int n = GetModuleFileName(program, path, sizeof path);
  std::string dos(path, n > 0 ? size_t(n) : 0);
  size_t cut = dos.rfind('\\');
  // Returned without the trailing backslash, which search adds.
  return cut == std::string::npos ? std::string() : dos.substr(0, cut);
}

// A bare name: the current directory, the Windows, system and program directories, in that order.
// The first place holding it, else its place in the current directory.
ResolveResult search(const char* name) {
  ResolveResult here = resolve(name);
  if (here.ok() && here.path.exists) return here;
  const win::MachineConfig& m = win::machine();
  for (const std::string& dir : {m.windows_dir, m.system_dir, program_directory()}) {
    if (dir.empty()) continue;
    std::string full = dir;
    if (full.back() != '\\') full += '\\';
    ResolveResult r = resolve(full + name);
    if (r.ok() && r.path.exists && !r.path.is_dir) return r;
  }
  // The failed lookup is returned as it is, so the caller reports its error or a missing file in
  // the current directory.
  return here;
}

// OpenFile reports errors through the structure; it does not set the last error that the _l* calls
// use.
HFILE fail_open(OFSTRUCT* of, uint16_t err) {
  of->nErrCode = err;
  WIN_LOG("file", "OpenFile %s: error %u", of->szPathName, unsigned(err));
  return HFILE_ERROR;
}

bool set_path_name(OFSTRUCT* of, const std::string& dos_path) {
  // A path exactly as long as the field is refused, since the terminator needs a byte.
  if (dos_path.size() >= sizeof(of->szPathName)) return false;
  std::memcpy(of->szPathName, dos_path.c_str(), dos_path.size() + 1);
  return true;
}

// Packs time, then date, low byte first. OpenFile stores these four bytes in reserved and compares
// them again for OF_VERIFY. A file that cannot be read gives four zeros.
void stamp(const std::string& linux_path, BYTE out[4]) {
  uint16_t t = 0, d = 0;
  if (auto info = win::env().stat(linux_path)) dos_time(info->mtime_s, t, d);
  out[0] = BYTE(t);
  out[1] = BYTE(t >> 8);
  out[2] = BYTE(d);
  out[3] = BYTE(d >> 8);
}

bool fixed_disk(const std::string& dos_path) {
  int d = dos_path.empty() ? 0 : dos_path[0] - 'A';
  // The range test comes first because d indexes the 26 drives.
  return d >= 0 && d < 26 && win::machine().drives[d].type != win::DriveType::Removable;
}

HFILE lfail(uint16_t err) {
  set_last_error(err);
  return HFILE_ERROR;
}

// Reads at the handle's position; -1 on failure.
LONG read_handle(HFILE h, void* buf, uint32_t n) {
  OpenEntry* e = entry(h);
  if (!e) return lfail(ERR_INVALID_HANDLE);
  if (e->access == kAccessWrite) return lfail(ERR_ACCESS_DENIED);
  // Comes before the buffer check, so a read of zero bytes may pass a null buffer.
  if (n == 0) return 0;
  if (!buf) return lfail(ERR_INVALID_ACCESS);
  auto got = e->file->read_at(e->pos, buf, n);
  if (!got) return lfail(dos_error_of(got.error()));
  e->pos += *got;
  return LONG(*got);
}

LONG write_handle(HFILE h, const void* buf, uint32_t n) {
  OpenEntry* e = entry(h);
  if (!e) return lfail(ERR_INVALID_HANDLE);
  if (e->access == kAccessRead) return lfail(ERR_ACCESS_DENIED);
  // A write of zero bytes sets the file's length to the current position: after a seek to 100, the
  // file is 100 bytes long.
  if (n == 0) {
    if (win::Status s = e->file->truncate(e->pos); !s) return lfail(dos_error_of(s.error()));
    return 0;
  }
  if (!buf) return lfail(ERR_INVALID_ACCESS);
  win::Status s = e->file->write_at(e->pos, buf, n);
  // Tested before the general failure, because a full disk returns 0 and not -1. The position
  // stays where it was.
  if (s.error() == win::Error::NoSpace) {
    WIN_LOG("file", "write %d: disk full", h);
    return 0;  // DOS reports a full disk as a short count
  }
  if (!s) return lfail(dos_error_of(s.error()));
  e->pos += n;
  return LONG(n);
}

}  // namespace

// Works out the full path, records it in the structure, then parses, deletes or opens according to
// style. The path is stored before most checks, so a failed call still shows which file was meant.
HFILE OpenFile(LPCSTR name, OFSTRUCT* of, UINT style) {
  if (!of) return HFILE_ERROR;
  // Copied out first, because with OF_REOPEN the name comes from the same field that set_path_name
  // overwrites later. The length is bounded in case the field has no terminator.
  std::string given = (style & OF_REOPEN) ? std::string(of->szPathName, strnlen(of->szPathName,
                                                         sizeof(of->szPathName)))
                                          : std::string(name ? name : "");
  of->cBytes = sizeof(OFSTRUCT);
  of->nErrCode = 0;
  if (!(style & OF_REOPEN)) std::memset(of->szPathName, 0, sizeof(of->szPathName));
  if (given.empty()) return fail_open(of, ERR_FILE_NOT_FOUND);

  if (style & OF_PARSE) {
    ParsedPath p = parse(given);
    if (!p.ok()) return fail_open(of, p.dos_error);
    if (!set_path_name(of, p.dos_path())) return fail_open(of, ERR_PATH_NOT_FOUND);
    of->fFixedDisk = fixed_disk(of->szPathName);
    return 0;
  }

  bool create = style & OF_CREATE;
  // A create does not search, so it cannot empty a file of the same name in the Windows or system
  // directory.
  ResolveResult r = (!create && bare_name(given.c_str())) ? search(given.c_str()) : resolve(given);
  if (!r.ok()) return fail_open(of, r.dos_error);
  if (!set_path_name(of, r.path.dos_path)) return fail_open(of, ERR_PATH_NOT_FOUND);
  of->fFixedDisk = fixed_disk(r.path.dos_path);
  // Checked here as well as in open_file, because OF_DELETE does not go through open_file.
  if (uint16_t f = open_failure(r.path.dos_path)) return fail_open(of, f);

  if (style & OF_DELETE) {
    if (!r.path.exists) return fail_open(of, ERR_FILE_NOT_FOUND);
    if (r.path.is_dir) return fail_open(of, ERR_ACCESS_DENIED);
    auto info = win::env().stat(r.path.linux_path);
    FileKey key;
    if (!info || !info->writable) return fail_open(of, ERR_ACCESS_DENIED);
    // Linux would remove a file that is still open, so the handle table is asked first.
    if (key_of(r.path.linux_path, key) && is_open(key)) return fail_open(of, ERR_SHARING_VIOLATION);
    if (win::Status s = win::env().remove_file(r.path.linux_path); !s)
      return fail_open(of, dos_error_of(s.error()));
    // Not a handle, just a value other than HFILE_ERROR.
    return 1;
  }

  unsigned access = style & 0x3;
  unsigned share = style & 0x70;
  if (access == 3) return fail_open(of, ERR_INVALID_ACCESS);
  // A create opens for reading and writing, whatever access the style names.
  if (create) access = kAccessReadWrite;
  if ((style & OF_VERIFY) && (style & OF_REOPEN) && r.path.exists) {
    BYTE now[4];
    stamp(r.path.linux_path, now);
    // A file whose time stamp has changed is reported as not found. Stamps have two-second steps,
    // so a change within the same step is not seen.
    if (std::memcmp(now, of->reserved, 4) != 0) return fail_open(of, ERR_FILE_NOT_FOUND);
  }
  uint16_t err = 0;
  int h = open_file(r.path, access, share, create ? OpenMode::Truncate : OpenMode::Existing, err);
  if (h < 0) return fail_open(of, err);
  // Taken after the open, so a file that was just created or emptied gets its new time.
  stamp(r.path.linux_path, of->reserved);
  // The number returned is then already closed and only tells that the open worked.
  if (style & OF_EXIST) close_file(h);
  return h;
}

HFILE _lopen(LPCSTR path, int mode) {
  if (!path) return lfail(ERR_FILE_NOT_FOUND);
  ResolveResult r = resolve(path);
  if (!r.ok()) return lfail(r.dos_error);
  uint16_t err = 0;
  unsigned access = unsigned(mode) & 0x3, share = unsigned(mode) & 0x70;
  // Accepts just the access and share bits; open_file rejects unused values within them.
  if (unsigned(mode) & ~0x73u) return lfail(ERR_INVALID_ACCESS);
  int h = open_file(r.path, access, share, OpenMode::Existing, err);
  return h < 0 ? lfail(err) : h;
}

HFILE _lcreat(LPCSTR path, int attribute) {
  if (!path) return lfail(ERR_PATH_NOT_FOUND);
  if (attribute < 0 || attribute > 3) return lfail(ERR_INVALID_ACCESS);
  ResolveResult r = resolve(path);
  if (!r.ok()) return lfail(r.dos_error);
  uint16_t err = 0;
  int h = open_file(r.path, kAccessReadWrite, kShareCompat, OpenMode::Truncate, err);
  if (h < 0) return lfail(err);
  // Set after the open, so this handle can still write while later opens for writing are refused.
  if (attribute & 1) (void)win::env().set_writable(entry(h)->file->path(), false);
  return h;
}

UINT _lread(HFILE h, void* buf, UINT cb) {
  LONG n = read_handle(h, buf, cb);
  return n < 0 ? UINT(HFILE_ERROR) : UINT(n);
}

UINT _lwrite(HFILE h, const void* buf, UINT cb) {
  LONG n = write_handle(h, buf, cb);
  return n < 0 ? UINT(HFILE_ERROR) : UINT(n);
}

LONG _hread(HFILE h, void* buf, LONG cb) {
  // A negative count would turn into a huge unsigned one in the cast below.
  if (cb < 0) return lfail(ERR_INVALID_ACCESS);
  return read_handle(h, buf, uint32_t(cb));
}

LONG _hwrite(HFILE h, const void* buf, LONG cb) {
  if (cb < 0) return lfail(ERR_INVALID_ACCESS);
  return write_handle(h, buf, uint32_t(cb));
}

LONG _llseek(HFILE h, LONG offset, int origin) {
  OpenEntry* e = entry(h);
  if (!e) return lfail(ERR_INVALID_HANDLE);
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = int64_t(e->pos); break;
    case 2: {
      auto size = e->file->size();
      if (!size) return lfail(dos_error_of(size.error()));
      base = int64_t(*size);
      break;
    }
    default: return lfail(ERR_INVALID_FUNCTION);
  }
  // Added in 64 bits so that the sum cannot overflow before the range test. A position past the
  // end of the file is accepted; one below zero is not.
  int64_t pos = base + offset;
  if (pos < 0 || pos > 0x7FFFFFFF) return lfail(ERR_INVALID_ACCESS);
  e->pos = uint64_t(pos);
  return LONG(pos);
}

HFILE _lclose(HFILE h) {
  uint16_t err = close_file(h);
  return err ? lfail(err) : 0;
}

UINT GetDriveType(int drive) {
  if (drive < 0 || drive >= 26) return UINT(win::DriveType::None);
  const win::DriveConfig& d = win::machine().drives[drive];
  // A drive without a root is reported like a drive number out of range.
  if (d.root.empty()) return UINT(win::DriveType::None);
  return UINT(d.type);
}
