// The open files of the process: DOS handles, the SHARE table of share modes and byte-range locks,
// and the open failures tests inject. Every file facility (OpenFile, _lopen, streams) opens here.
//
// Known gaps:
// - share modes and locks are seen only between the handles of this process, never another Linux
//   process's;
// - locks are not enforced on the reads and writes of other handles;
// - the handle table is the process's (one task per process), not one per task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "winplat/dos_path.h"
#include "winplat/env.h"

namespace win::dos::detail {

enum : unsigned { kAccessRead = 0, kAccessWrite = 1, kAccessReadWrite = 2 };
enum : unsigned {
  kShareCompat = 0x00,
  kShareExclusive = 0x10,
  kShareDenyWrite = 0x20,
  kShareDenyRead = 0x30,
  kShareDenyNone = 0x40,
};

enum class OpenMode {
  Existing,  // the file must exist
  Truncate,  // created when missing, emptied when present
  Keep,      // created when missing, contents kept
};

struct FileKey {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator<(const FileKey& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
  bool operator==(const FileKey& o) const { return device == o.device && inode == o.inode; }
};

// One open handle. Owned by the table; closing the handle destroys it.
struct OpenEntry {
  std::unique_ptr<EnvFile> file;
  uint64_t serial = 0;  // unique for the life of the process (a handle value may be reused)
  FileKey key;
  uint64_t pos = 0;
  unsigned access = kAccessRead;
  unsigned share = kShareCompat;
  bool readonly_file = false;  // the file was read-only when opened
  std::string dos_path;
};

// Opens a resolved path: access kAccess*, share kShare*. Returns the handle (5-259), or -1 with err
// set: 2 missing, 5 a directory or a read-only file opened for writing, 4 no handle left, 32 a share
// conflict, 12 a bad access or share value, or the injected failure of the path.
int open_file(const ResolvedPath& path, unsigned access, unsigned share, OpenMode mode, uint16_t& err);
// The entry of a handle, or nullptr.
OpenEntry* entry(int handle);
// The entry of a handle when its serial matches (streams hold both), or nullptr.
OpenEntry* entry(int handle, uint64_t serial);
// Closes a handle and releases its locks: 0, or ERR_INVALID_HANDLE.
uint16_t close_file(int handle);
// True when some handle has this file open.
bool is_open(const FileKey& key);
// The key of a Linux path, or false when it cannot be read.
bool key_of(const std::string& linux_path, FileKey& key);

// Byte-range locks (0, ERR_INVALID_FUNCTION without SHARE, ERR_INVALID_HANDLE, ERR_LOCK_VIOLATION).
uint16_t lock_range(int handle, uint32_t offset, uint32_t length);
uint16_t unlock_range(int handle, uint32_t offset, uint32_t length);

// The injected open failure of a DOS path in capitals, or 0.
uint16_t open_failure(const std::string& dos_path);

// The last error of the _l* calls.
void set_last_error(uint16_t err);

// DOS-packed local time (hours << 11 | minutes << 5 | seconds / 2) and date ((year - 1980) << 9 |
// month << 5 | day) of a Linux time; times before 1980 give 1980-01-01 00:00.
void dos_time(int64_t mtime_s, uint16_t& time, uint16_t& date);

// Forgets the find searches (find.cpp).
void reset_finds();

}  // namespace win::dos::detail
