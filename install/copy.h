// The checks of a chosen directory, the wait dialog with its gauge, the new-disk dialog and the
// disk-by-disk decompressing copy.
#pragma once

#include <windows.h>

#include "instfw.h"

// Checks a directory typed by the user ("C:\VOK"): its form, its drive, and that every level can be
// made and entered; the current drive and directory are put back. On failure the message is shown
// (owner) and FALSE returned. result, when given, receives the path with a trailing backslash.
BOOL PathCheck(HWND owner, LPCSTR directory, char* result);
// Creates and deletes "Vok<n>.$$$" in the directory (the first n not in use): FALSE, with its
// message, when the file cannot be made.
BOOL WriteTest(HWND owner, LPCSTR directory);
// TRUE when "DISK<n>" lies in the root.
BOOL MarkerPresent(LPCSTR root, short n);
// Copies a file, expanded when it is compressed; FALSE after the message. Both files are closed.
BOOL LzCopyFile(HWND owner, LPCSTR source, LPCSTR destination);

// The modeless wait dialog 1500 with its gauge.
class TWaitDlg : public TModelessDlg {
 public:
  TWaitDlg() : TModelessDlg(1, 0) {}
  ~TWaitDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Destroy() override;
  void Create(LPCSTR templateName, LONG parameter) override;

  // Stores the range, puts the gauge at its minimum, shows the dialog; the caption when given.
  void SetRange(long minimum, long maximum, LPCSTR caption);
  // Adds to the gauge and repaints it.
  void Advance(long bytes);
  // The percentage the gauge shows.
  short Percent() const;

  long minimum = 0, maximum = 0, current = 0;
  HCURSOR savedCursor = 0;
  RECT gauge = {0, 0, 0, 0};
  RECT textRect = {0, 0, 0, 0};
  HDC memDC = 0;
  HBITMAP memBitmap = 0;
  HBITMAP oldBitmap = 0;
  int textX = 0;

 private:
  // (current - minimum) / (maximum - minimum), kept within 0-1; 0 for an empty range.
  double Fraction() const;
  void Paint(HDC dc);
};

// The new-disk dialog 1600: asks for disk n; 1 with the new source root set, 0 for Quit.
class TNewDiskDlg : public TModalDlg {
 public:
  explicit TNewDiskDlg(short disk) : disk(disk) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short InitDialog() override;

  short disk;
};

// Copies the entries of a section (a string id) into the destination directory (trailing
// backslash), taking the sources from the source root and the subdirectory (or none); with flags,
// only the entries whose flag is set. Asks for each diskette that is missing. FALSE after the
// message of the first failure.
BOOL CopySection(TWaitDlg& wait, HWND main, UINT sectionId, LPCSTR destination, const WORD* flags,
                 LPCSTR subdirectory);
// The copy of the options chosen under the wait dialog: FALSE when a section failed.
BOOL CopyAll(TWaitDlg& wait, HWND main);
