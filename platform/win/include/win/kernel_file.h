// KERNEL file functions: OpenFile, the _l* handle functions and GetDriveType. Every name goes
// through the path service (DOS paths, drives of the machine file, names without regard to case).
// Share modes and byte-range locks are seen between the handles of this process only.
#pragma once

#include "win/types.h"

// OpenFile styles.
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

// GetDriveType results.
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4

#define OFS_MAXPATHNAME 128

#pragma pack(push, 1)
typedef struct tagOFSTRUCT {
  BYTE cBytes;      // sizeof(OFSTRUCT)
  BYTE fFixedDisk;  // non-zero when the file is not on a removable drive
  UINT nErrCode;    // DOS error of a failure, 0 on success
  BYTE reserved[4]; // the file's DOS time (bytes 0-1) and date (bytes 2-3), for OF_VERIFY
  char szPathName[OFS_MAXPATHNAME];  // full DOS path in capitals
} OFSTRUCT, *POFSTRUCT, *NPOFSTRUCT, *LPOFSTRUCT;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(OFSTRUCT) == 136);
static_assert(offsetof(OFSTRUCT, nErrCode) == 2 && offsetof(OFSTRUCT, reserved) == 4 &&
              offsetof(OFSTRUCT, szPathName) == 8);
#endif

// Opens, creates, deletes, tests or parses a file. A name without a drive or directory is looked for
// in the current directory, the Windows directory, the system directory and the program's directory
// (OF_CREATE puts it in the current directory). Returns the handle; OF_EXIST returns the value of the
// handle it opened and closed, OF_DELETE 1, OF_PARSE 0; HFILE_ERROR on failure with nErrCode = the
// DOS error (2, 3, 4, 5, 12, 15, 21, 32). OF_CREATE opens for reading and writing whatever access is
// given. OF_PROMPT and OF_CANCEL show nothing: a missing file is a plain failure. OF_VERIFY fails
// with 2 when the file's time and date differ from those in reserved.
WINAPI_DECL HFILE OpenFile(LPCSTR lpFileName, OFSTRUCT* lpReOpenBuff, UINT wStyle);

// Opens an existing file with access (OF_READ/OF_WRITE/OF_READWRITE) | share (OF_SHARE_*); no
// search. HFILE_ERROR on failure.
WINAPI_DECL HFILE _lopen(LPCSTR lpPathName, int iReadWrite);
// Creates or empties a file and opens it for reading and writing; attribute 0 normal, 1 read-only
// (takes effect for later opens), 2 hidden and 3 system are accepted and not kept. HFILE_ERROR on
// failure (also for an attribute above 3).
WINAPI_DECL HFILE _lcreat(LPCSTR lpPathName, int iAttribute);
// Reads up to cb bytes at the handle's position: the count read (0 at the end), or HFILE_ERROR
// (0xFFFF) for a bad handle, a handle not open for reading or a read error.
WINAPI_DECL UINT _lread(HFILE hFile, void* lpBuffer, UINT cb);
// Writes cb bytes at the position: cb, fewer when the disk is full (0), or HFILE_ERROR. A count of 0
// sets the file's end at the position.
WINAPI_DECL UINT _lwrite(HFILE hFile, const void* lpBuffer, UINT cb);
// 32-bit forms of _lread and _lwrite: the count, or HFILE_ERROR (-1). A negative count is an error.
WINAPI_DECL LONG _hread(HFILE hFile, void* lpBuffer, LONG cb);
WINAPI_DECL LONG _hwrite(HFILE hFile, const void* lpBuffer, LONG cb);
// Moves the position: origin 0 from the start, 1 from the current position, 2 from the end. The new
// position, or HFILE_ERROR for a bad handle or origin or a position before the start.
WINAPI_DECL LONG _llseek(HFILE hFile, LONG lOffset, int iOrigin);
// Closes the handle and releases its locks: 0, or HFILE_ERROR for a bad handle.
WINAPI_DECL HFILE _lclose(HFILE hFile);

// The type of drive n (0 = A:) from the machine file: 1 none (unmapped or out of range),
// DRIVE_REMOVABLE, DRIVE_FIXED or DRIVE_REMOTE.
WINAPI_DECL UINT GetDriveType(int nDrive);
