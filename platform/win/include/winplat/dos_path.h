// The path service: every DOS path the system passes ("C:\VOK\DB\usr_db.dbd", "..\X", "A:DISK1")
// becomes a Linux path here. Drive letters map to directories through the machine file; each
// component is matched without regard to case; ".." never leaves a drive's root; names are CP1252 on
// the DOS side and UTF-8 on the Linux side. The current drive and directories are per emulated task,
// never the Linux process's own.
//
// Forms: "C:\A\B" (absolute), "C:A" (that drive's current directory), "\A" (the current drive's
// root), "A\B" (the current directory). '\' and '/' both separate; "." is dropped; ".." pops and stops
// at the root; trailing dots of a name are dropped ("DISK1." is "DISK1"). Each component is looked up exact-case first, else the first entry (in byte order of
// the Linux names) equal to it through the Windows 3.1 case map. A Linux name with no CP1252 form
// cannot be reached. DOS device names (NUL, CON, COM1...) are ordinary names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winplat/status.h"

namespace win::dos {

// DOS error codes the path and file services report.
enum : uint16_t {
  ERR_INVALID_FUNCTION = 1,  // also: byte-range locking without SHARE
  ERR_FILE_NOT_FOUND = 2,
  ERR_PATH_NOT_FOUND = 3,
  ERR_TOO_MANY_OPEN = 4,
  ERR_ACCESS_DENIED = 5,
  ERR_INVALID_HANDLE = 6,
  ERR_INVALID_ACCESS = 12,
  ERR_INVALID_DRIVE = 15,
  ERR_CURRENT_DIRECTORY = 16,  // removing a current directory
  ERR_NOT_SAME_DEVICE = 17,
  ERR_NO_MORE_FILES = 18,
  ERR_NOT_READY = 21,  // a mapped drive whose directory is missing (no diskette)
  ERR_GENERAL_FAILURE = 31,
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
// (ERR_INVALID_DRIVE for an unmapped letter, ERR_NOT_READY when the drive's directory is missing,
// ERR_PATH_NOT_FOUND when a directory on the way is missing or the path is empty or holds '*', '?',
// control characters, '<', '>', '|' or '"', ERR_ACCESS_DENIED when the result would leave its drive's
// root once symbolic links are followed); a missing last component is not an error. A drive alone
// ("C:") is that drive's current directory.
struct ResolveResult {
  uint16_t dos_error = 0;  // 0 on success
  ResolvedPath path;
  bool ok() const { return dos_error == 0; }
};
ResolveResult resolve(std::string_view dos_path);

// The same path worked out without touching the disk: drive letter and the components after "." and
// ".." are applied, as the system would spell them (case kept). Fails only with ERR_INVALID_DRIVE
// (a letter outside A-Z or unmapped) or ERR_PATH_NOT_FOUND (empty or invalid characters).
struct ParsedPath {
  uint16_t dos_error = 0;
  int drive = 0;                       // 0 = A:
  std::vector<std::string> components; // CP1252, as given
  bool ok() const { return dos_error == 0; }
  // "C:\VOK\DB\USR_DB.DBD" (capitals), "C:\" for a root.
  std::string dos_path() const;
};
ParsedPath parse(std::string_view dos_path);

// A DOS name (CP1252) looked up in a Linux directory as resolve looks up each component: the
// existing entry's Linux path, or dir/name (in UTF-8) where a new file of that name would go. For
// components that reach the platform as Linux directories (the database engine's folders).
std::string find_in_directory(const std::string& linux_dir, std::string_view dos_name);

// The DOS path of a Linux path that lies under a mapped drive's directory (the drive whose directory
// is the longest match), in capitals; "" when it lies under none or has no CP1252 form.
std::string to_dos_path(const std::string& linux_path);

// Current drive and directories of the current task. Drives are numbered 0 = A:. The power-on state
// is drive C: with every drive at its root.
int current_drive();
// 0, or ERR_INVALID_DRIVE (out of range or unmapped).
uint16_t set_current_drive(int drive);
// "C:\VOK", "C:\" for a root; drive -1 = the current drive. "" for a drive outside A-Z.
std::string current_directory(int drive = -1);
// chdir: makes the path the current directory of its drive (the current drive is not changed).
// 0, or the resolve error, or ERR_PATH_NOT_FOUND when it is not an existing directory.
uint16_t change_directory(std::string_view dos_path);

// The task whose current drive and directories the service uses. Each task starts at the power-on
// state. There is one task per program process; task 0 is used until another is selected.
void select_task(uint16_t task);

// CP1252 <-> UTF-8 for names. utf8_to_cp1252 fails (false) when the text is not UTF-8 or has a
// character outside CP1252.
std::string cp1252_to_utf8(std::string_view cp1252);
bool utf8_to_cp1252(std::string_view utf8, std::string& cp1252);

// Test hooks.
// Opens of this path (OpenFile, _lopen, _lcreat, fopen) fail with this DOS error; 0 removes the
// failure. The path is taken as parse() takes it, compared in capitals.
void set_open_failure(std::string_view dos_path, uint16_t dos_error);
// Maps a drive to another Linux directory at run time ("insert diskette n"): every task's current
// directory on that drive goes back to its root. Handles already open stay on the old files.
void remap_drive(int drive, const std::string& linux_root);
// The DOS error of the last failed _lopen, _lcreat, _lread, _lwrite, _hread, _hwrite, _llseek or
// _lclose (those calls report only HFILE_ERROR).
uint16_t last_error();
// Power-on state of every file facility: closes every handle (streams too), drops every lock and
// find search, clears the open failures and the current drives and directories of every task.
void reset_files();

}  // namespace win::dos
