// The path service: every DOS path the system passes ("C:\VOK\DB\usr_db.dbd", "..\X", "A:DISK1")
// becomes a Linux path here. Drive letters map to directories through the machine file; each
// component is matched without regard to case; ".." never leaves a drive's root; names are CP1252 on
// the DOS side and UTF-8 on the Linux side. The current drive and directories are per emulated task,
// never the Linux process's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "winplat/status.h"

namespace win::dos {

// DOS error codes the path service reports.
enum : uint16_t {
  ERR_FILE_NOT_FOUND = 2,
  ERR_PATH_NOT_FOUND = 3,
  ERR_TOO_MANY_OPEN = 4,
  ERR_ACCESS_DENIED = 5,
  ERR_INVALID_DRIVE = 15,
  ERR_NOT_SAME_DEVICE = 17,
  ERR_NO_MORE_FILES = 18,
  ERR_SHARING_VIOLATION = 32,
  ERR_LOCK_VIOLATION = 33,
};

struct ResolvedPath {
  std::string dos_path;    // full DOS path in capitals: "C:\VOK\DB\USR_DB.DBD"
  std::string linux_path;  // the existing file's Linux path, or where a new one would be created
  bool exists = false;     // the last component exists
  bool is_dir = false;
};

// Resolves a DOS path against the current task's drives and directories. Fails with a DOS error
// (ERR_INVALID_DRIVE, ERR_PATH_NOT_FOUND when a directory on the way is missing, ERR_ACCESS_DENIED
// when the result would leave its drive's root); a missing last component is not an error.
struct ResolveResult {
  uint16_t dos_error = 0;  // 0 on success
  ResolvedPath path;
  bool ok() const { return dos_error == 0; }
};
ResolveResult resolve(std::string_view dos_path);

}  // namespace win::dos
