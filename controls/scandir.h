// TScanDir: a recursive file finder. Each string is a full path (directory, backslash, file name);
// the matching files of the given directory come first, then, for each subdirectory in listing
// order, its files followed by its own subdirectories' results (depth first).
#pragma once

#include "strarray.h"

class TScanDir : public TStringArray {
 public:
  enum ScanType {
    FirstOnly = 1,  // stop at the first file found
    NoSubdirs = 2,  // only the given directory
  };

  TScanDir() = default;
  ~TScanDir() override;

  // Discards earlier results and searches directory for pattern; the number of paths found.
  int Scan(const char* directory, const char* pattern, ScanType type);
  // Copies the next path (or, with directoryOnly, its directory without the trailing backslash): 1,
  // or 0 at the end. The first call after Scan returns the first path.
  int GetNextPath(char* buffer, int directoryOnly);

  // Workers: the matching files of the directory in buffer (its first d characters), and the
  // directory walk.
  void FindFile(char* buffer, short d, const char* pattern);
  void _Scan(const char* directory, const char* pattern);

 private:
  enum { STOP = 4, TOP_DONE = 8, PATH_MAX_DOS = 80 };
  short iteration = -1;
  unsigned short flags = 0;
};
