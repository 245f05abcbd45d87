// direct.h: directories and drives of the C run-time, in their DOS forms over the path service.
// The plain names (mkdir, rmdir, chdir, getcwd) reach these through dosrt.h. Failures return -1 (NULL
// for getcwd) and set dos_errno.
#pragma once

#include "dos.h"

// Creates a directory with the name as given. -1 with dos_errno 5 when the path exists or cannot be
// made, 3 when its parent is missing, 15 for an invalid drive.
VOK_DOSRT_DECL int vok_dos_mkdir(const char* path);
// Removes an empty directory. -1 with 3 when it is missing or not a directory, 5 when it is not
// empty or is a root, 16 when it is a current directory of the task, 15 for an invalid drive.
VOK_DOSRT_DECL int vok_dos_rmdir(const char* path);
// Makes the path the current directory of its drive (the current drive does not change). -1 with 3
// for a missing directory, 15 for an invalid drive.
VOK_DOSRT_DECL int vok_dos_chdir(const char* path);
// The current drive's current directory, "C:\VOK" ("C:\" for a root), into buf of size bytes. With a
// NULL buf a buffer of at least size bytes is allocated with malloc (the caller frees it). NULL with
// dos_errno 19 when it does not fit.
VOK_DOSRT_DECL char* vok_dos_getcwd(char* buf, int size);
// The current drive, 1 = A:.
VOK_DOSRT_DECL int _getdrive(void);
// Makes drive (1 = A:) current: 0, or -1 with dos_errno 15.
VOK_DOSRT_DECL int _chdrive(int drive);
