/*
 * Collects the full paths of files matching a pattern, by default through the whole directory
 * tree, and then hands them out one at a time. Scan empties the list and starts the recursive
 * _Scan, which has FindFile add the matches of each directory. The STOP bit in the shared flags
 * ends the search at every level. GetNextPath walks the result through iteration, which Scan sets
 * back to -1.
 */
#include "scandir.h"

#include <dos.h>

TScanDir::~TScanDir() {
  flags = 0;
  FreeAll();
  iteration = -1;
}

int TScanDir::Scan(const char* directory, const char* pattern, ScanType type) {
  FreeAll();
  iteration = -1;
  flags = (unsigned short)type;
  _Scan(directory, pattern);
  return Count();
}

void TScanDir::FindFile(char* buffer, short d, const char* pattern) {
  if (d + lstrlen(pattern) + 1 > PATH_MAX_DOS) return;
  lstrcpy(buffer + d, pattern);
  struct find_t found;
  unsigned rc = _dos_findfirst(buffer, _A_NORMAL, &found);
  while (rc == 0) {
    // A file with no attribute bits has attrib 0, which the mask alone would miss.
    if (found.attrib == 0 || (found.attrib & (_A_RDONLY | _A_ARCH))) {
      if (d + lstrlen(found.name) + 1 > PATH_MAX_DOS) {
        flags |= STOP;
        return;
      }
      lstrcpy(buffer + d, found.name);
      if (!Add(buffer) || (flags & FirstOnly)) {
        flags |= STOP;
        return;
      }
    }
    rc = _dos_findnext(&found);
  }
}

void TScanDir::_Scan(const char* directory, const char* pattern) {
  HLOCAL h = LocalAlloc(LMEM_FIXED, PATH_MAX_DOS);
  if (!h) return;
  char* buffer = static_cast<char*>(LocalLock(h));
  if (!buffer) {
    LocalFree(h);
    return;
  }
  short d = (short)lstrlen(directory);
  bool fits = d + 2 <= PATH_MAX_DOS;
  if (fits) {
    lstrcpy(buffer, directory);
    // "C:\DOS" grows from 6 to 7 characters, while "C:\" stays at 3.
    if (d == 0 || buffer[d - 1] != '\\') {
      buffer[d++] = '\\';
      buffer[d] = 0;
    }
  }
  // Only the outermost call searches its own directory here. Deeper ones were searched by the loop
  // below before the recursion, and would otherwise be listed twice.
  if (fits && !(flags & TOP_DONE)) {
    FindFile(buffer, d, pattern);
    flags |= TOP_DONE;
  }
  if (fits && !(flags & NoSubdirs) && !(flags & STOP) && d + 4 <= PATH_MAX_DOS) {
    lstrcpy(buffer + d, "*.*");
    struct find_t found;
    unsigned rc = _dos_findfirst(buffer, _A_SUBDIR, &found);
    while (rc == 0 && !(flags & STOP)) {
      short n = (short)lstrlen(found.name);
      // The search also returns ordinary files, hence the attribute test. Skipping names that
      // start with a dot keeps "." and ".." from recursing endlessly.
      if ((found.attrib & _A_SUBDIR) && found.name[0] != '.' && d + n + 2 <= PATH_MAX_DOS) {
        lstrcpy(buffer + d, found.name);
        short sub = (short)(d + n);
        buffer[sub++] = '\\';
        buffer[sub] = 0;
        FindFile(buffer, sub, pattern);
        // FindFile leaves a pattern or file name after the directory, so it is cut off before
        // descending.
        buffer[sub] = 0;
        _Scan(buffer, pattern);
      }
      rc = _dos_findnext(&found);
    }
  }
  LocalUnlock(h);
  LocalFree(h);
}

int TScanDir::GetNextPath(char* buffer, int directoryOnly) {
  if ((iteration == -1 && Count() == 0) || (iteration != -1 && (unsigned short)iteration >= Count()))
    return 0;
  if (iteration == -1) iteration = 0;
  int result;
  if (!directoryOnly) {
    result = Get(buffer, (unsigned short)iteration, 0);
  } else {
    char path[PATH_MAX_DOS + 256];
    result = Get(path, (unsigned short)iteration, 0);
    if (result) {
      char* cut = path;
      for (char* p = path; *p; ++p)
        if (*p == '\\') cut = p;
      *cut = 0;
      lstrcpy(buffer, path);
    }
  }
  if (result) ++iteration;
  return result;
}
