// io.h: file-level functions of the C run-time, in their DOS forms over the path service. The plain
// names (access, unlink, rename) reach these through dosrt.h. Failures return -1 and set dos_errno.
#pragma once

#include "dos.h"

// mode 0 existence, 2 write, 4 read, 6 both. -1 with 2 (missing file), 3 (missing directory), 5 (no
// write permission: the file is read-only), 15, or 19 for another mode.
VOK_DOSRT_DECL int vok_dos_access(const char* path, int mode);
// Deletes a file. -1 with 2 missing, 3 missing directory, 5 a directory, a read-only or open file.
VOK_DOSRT_DECL int vok_dos_unlink(const char* path);
// Renames a file or directory, also into another directory of the same drive. -1 with 17 across
// drives, 2 missing source, 3 missing target directory, 5 when the target exists.
VOK_DOSRT_DECL int vok_dos_rename(const char* from, const char* to);

// Byte-range locks of the run-time over _dos_lock: 0, or -1 with dos_errno 19 when SHARE is not
// loaded, 5 on a lock violation, 6 for a bad handle.
VOK_DOSRT_DECL int vok_dos_lock(int handle, long offset, long length);
VOK_DOSRT_DECL int vok_dos_unlock(int handle, long offset, long length);

#ifdef __cplusplus
inline int lock(int handle, long offset, long length) { return vok_dos_lock(handle, offset, length); }
inline int unlock(int handle, long offset, long length) {
  return vok_dos_unlock(handle, offset, length);
}
#endif
