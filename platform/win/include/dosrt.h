// dosrt.h: the DOS C run-time of the system. Include it explicitly, after every other header, in a
// source file of the system that calls the DOS forms of the C library's file functions: it maps the
// plain names (fopen, ftell, fseek, rewind, mkdir, rmdir, chdir, getcwd, access, unlink, rename) to
// our implementations over the path service with function-like macros. The platform and the C++
// library never see these macros. Streams are the C library's own FILE objects: fclose, fgets, fputs,
// fprintf, fscanf, fread, fwrite, feof and ferror work on them unchanged.
#pragma once

// Everything that declares the plain names comes first, so that nothing declares them again below.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "direct.h"
#include "dos.h"
#include "io.h"

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Opens a stream on a DOS path. mode: "r", "w", "a", each optionally with "+" and "t" (text, the
// default) or "b" (binary). Text streams read CRLF as LF and stop at ^Z, and write LF as CRLF;
// appending in text mode first drops a final ^Z. The stream holds one DOS handle (in compatibility
// share mode). NULL with dos_errno 2, 3, 5, 15 or 19 (bad mode).
VOK_DOSRT_DECL FILE* vok_dos_fopen(const char* path, const char* mode);
// The position as a byte offset in the file (also in text mode), or -1.
VOK_DOSRT_DECL long vok_dos_ftell(FILE* stream);
// Moves to a byte offset (SEEK_SET, SEEK_CUR, SEEK_END) and clears the end-of-file flag: 0 or -1.
VOK_DOSRT_DECL int vok_dos_fseek(FILE* stream, long offset, int whence);
VOK_DOSRT_DECL void vok_dos_rewind(FILE* stream);

// Splits a path into drive ("C:"), directory (with its final '\'), name and extension (with its
// '.'). Each output has its size; a NULL output with size 0 is skipped. 0, or 19 (every output
// emptied) when a part does not fit.
VOK_DOSRT_DECL int _splitpath(const char* path, char* drive, size_t drive_size, char* dir,
                              size_t dir_size, char* fname, size_t fname_size, char* ext,
                              size_t ext_size);
// Builds a path from its parts (any may be NULL or empty): ':' after the drive, '\' after the
// directory and '.' before the extension are added when missing. 0, or 19 (path emptied) when it
// does not fit in size bytes.
VOK_DOSRT_DECL int _makepath(char* path, size_t size, const char* drive, const char* dir,
                             const char* fname, const char* ext);
// The full DOS path in capitals ("C:\VOK\X.DAT"), worked out from the current drive and directory
// without touching the disk. buf, or NULL with dos_errno 19 when it does not fit (or buf is NULL),
// 15 for an invalid drive, 3 for an invalid name.
VOK_DOSRT_DECL char* _fullpath(char* buf, const char* path, size_t size);

#ifndef VOK_PLATFORM_BUILD
#define fopen(path, mode) vok_dos_fopen(path, mode)
#define ftell(stream) vok_dos_ftell(stream)
#define fseek(stream, offset, whence) vok_dos_fseek(stream, offset, whence)
#define rewind(stream) vok_dos_rewind(stream)
#define mkdir(path) vok_dos_mkdir(path)
#define rmdir(path) vok_dos_rmdir(path)
#define chdir(path) vok_dos_chdir(path)
#define getcwd(buf, size) vok_dos_getcwd(buf, size)
#define access(path, mode) vok_dos_access(path, mode)
#define unlink(path) vok_dos_unlink(path)
#define rename(from, to) vok_dos_rename(from, to)
#endif
