// dos.h: the DOS services of the C run-time: directory search, file attributes, free disk space and
// byte-range locking. Paths are DOS paths through the platform's path service. Every function
// returns 0 or a DOS error code, and sets dos_errno to that code on failure.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef VOK_DOSRT_DECL
#define VOK_DOSRT_DECL extern "C" __attribute__((visibility("default")))
#endif

// File attributes.
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_VOLID 0x08
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

#pragma pack(push, 1)
// The DOS find block. reserved holds the search's state: copy the block whole or not at all.
struct find_t {
  uint8_t reserved[21];
  uint8_t attrib;
  uint16_t wr_time;  // hours << 11 | minutes << 5 | seconds / 2
  uint16_t wr_date;  // (year - 1980) << 9 | month << 5 | day
  uint32_t size;     // clamped to 0xFFFFFFFF
  char name[13];     // as stored, 8.3
};

// Free space of a drive. The cluster counts are 32-bit (DOS had 16): multiply in 64 bits.
struct diskfree_t {
  uint32_t total_clusters;
  uint32_t avail_clusters;
  uint16_t sectors_per_cluster;
  uint16_t bytes_per_sector;
};
#pragma pack(pop)

static_assert(sizeof(find_t) == 43);
static_assert(offsetof(find_t, attrib) == 21 && offsetof(find_t, wr_time) == 22 &&
              offsetof(find_t, wr_date) == 24 && offsetof(find_t, size) == 26 &&
              offsetof(find_t, name) == 30);
static_assert(sizeof(diskfree_t) == 12);

// Starts a search: the path's directory, the name part a pattern ('*' fills the rest of the name or
// extension, '?' one character or none at the end; "*.*" everything), matched without case.
// Ordinary files always match; directories, hidden and system entries only when their bits are in
// attrib; no volume label. Every directory but a drive's root has "." and "..". Only names that fit
// 8.3 (and have a CP1252 form) are listed; names beginning '.' are hidden; a symbolic link to a
// directory is listed hidden. Order: byte order of the upper-cased names. Returns 0 with the first
// entry in *find, 18 when nothing matches, 3 when the directory is missing or the drive invalid.
VOK_DOSRT_DECL unsigned _dos_findfirst(const char* path, unsigned attrib, struct find_t* find);
// The next entry of the search: 0, or 18 when there is no more (the search is then forgotten), or 18
// for a block that holds no search.
VOK_DOSRT_DECL unsigned _dos_findnext(struct find_t* find);

// Attributes: _A_RDONLY when the file cannot be written, _A_SUBDIR, _A_ARCH for every regular file,
// _A_HIDDEN for names beginning '.'. Setting honours only _A_RDONLY. 0, or 2 / 3 / 15.
VOK_DOSRT_DECL unsigned _dos_getfileattr(const char* path, unsigned* attrib);
VOK_DOSRT_DECL unsigned _dos_setfileattr(const char* path, unsigned attrib);

// Free space of drive (0 = current, 1 = A:): 512-byte sectors, a cluster of the file system's block
// size, counts capped at 0xFFFFFFFF; a machine-file FreeBytes value overrides the free count.
// 0, or 15 for an invalid drive (21 when its directory is missing).
VOK_DOSRT_DECL unsigned _dos_getdiskfree(unsigned drive, struct diskfree_t* info);

// Byte-range locks on a DOS handle (from _lopen, OpenFile or _lcreat). With SHARE loaded: an
// overlapping lock of any handle of the same file fails with 33; an unlock must match a range of
// this handle exactly (else 33); closing a handle releases its ranges. Without SHARE both return 1.
// 6 for a bad handle.
VOK_DOSRT_DECL unsigned _dos_lock(int handle, uint32_t offset, uint32_t length);
VOK_DOSRT_DECL unsigned _dos_unlock(int handle, uint32_t offset, uint32_t length);

// The run-time error number of the last failing DOS run-time call: a DOS-era numbering, never Linux
// errno. See dos_strerror.
VOK_DOSRT_DECL int dos_errno;
// Its text: 2 "No such file or directory", 3 "Path not found", 5 "Permission denied",
// 10 "Invalid environment", 11 "Invalid format", 15 "Invalid drive specified", 19 "Invalid argument",
// anything else "Unknown error".
VOK_DOSRT_DECL const char* dos_strerror(int number);
