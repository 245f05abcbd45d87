/*
 * Checks target directories and copies the chosen parts of the product from diskettes while a
 * gauge shows the progress. CopyAll opens the wait dialog and runs CopySection for the sections of
 * each option; CopySection reads the entries, waits until the right diskette is found, expands
 * each file with LzCopyFile and advances the gauge. The options, directories and TotalBytes are
 * globals that must be set before CopyAll starts. SourceRoot is shared too: the new-disk dialog
 * changes it, and the rest of the copy then reads from the new root. The first failure ends the
 * whole copy.
 */
#include "copy.h"

#include <windows.h>

#include "install.h"
#include "instres.h"

#include <dosrt.h>

namespace {

// Indexed by DatumIndex, so the order must match TDbDlg::datums.
const char* const DatumFolders[] = {"NAD27\\", "NAD83\\", "CRK1880\\", "HAYFORD\\"};

// Drops a final backslash, except after a drive ("C:\").
void NoTrailingSlash(char* path) {
  // The limit of 3 keeps the backslash of "C:\", because "C:" alone means the current directory of
  // that drive.
  int n = lstrlen(path);
  if (n > 3 && path[n - 1] == '\\') path[n - 1] = 0;
}

void AddTrailingSlash(char* path, int size) {
  int n = lstrlen(path);
  // Needs room for the backslash and the terminator: with size 128 a path of 126 characters gets
  // one, a path of 127 stays as it is. An empty path stays empty.
  if (n && path[n - 1] != '\\' && n + 1 < size) lstrcat(path, "\\");
}

}  // namespace

// Works by making and entering the directory, so levels it creates remain on the disk. The path is
// cut to 127 characters, and result must hold 128 bytes.
BOOL PathCheck(HWND owner, LPCSTR directory, char* result) {
  char path[128];
  lstrcpyn(path, directory, sizeof path);
  if (lstrlen(path) <= 2 || !IsCharAlpha(path[0]) || path[1] != ':' || path[2] != '\\') {
    ErrorMessage(owner, 11, IDS_BADFORMAT, 0);
    return FALSE;
  }
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  // _getdrive and _chdrive count from 1 for A, so "c:\vok" gives drive 3.
  int drive = letter - 'A' + 1;
  int savedDrive = _getdrive();
  char savedDir[_MAX_PATH] = "";
  getcwd(savedDir, sizeof savedDir);
  if (_chdrive(drive) != 0 || _getdrive() != drive) {
    _chdrive(savedDrive);
    ErrorMessage(owner, 15, IDS_BADDRIVE, 0);
    return FALSE;
  }
  // Each drive has its own current directory. The one of the target drive is kept apart from
  // savedDir, because the chdir below changes it.
  char driveDir[_MAX_PATH] = "";
  getcwd(driveDir, sizeof driveDir);

  NoTrailingSlash(path);
  // Starts after "C:\" and cuts the path at each backslash in turn, since mkdir makes one level at
  // a time. For "C:\VOK\DB" the loop makes "C:\VOK" and the call after it makes "C:\VOK\DB".
  for (int i = 3; path[i]; ++i) {
    if (path[i] != '\\') continue;
    path[i] = 0;
    // The result is not looked at, because mkdir also fails for a directory that exists. Entering
    // the full path below decides.
    mkdir(path);
    path[i] = '\\';
  }
  mkdir(path);
  // The outcome is kept first, so that the directories and the drive are put back on failure as
  // well as on success.
  BOOL entered = chdir(path) == 0;
  if (driveDir[0]) chdir(driveDir);
  _chdrive(savedDrive);
  if (savedDir[0]) chdir(savedDir);
  if (!entered) {
    ErrorMessage(owner, 3, IDS_BADDIR, 0);
    return FALSE;
  }
  if (result) {
    lstrcpy(result, path);
    AddTrailingSlash(result, 128);
  }
  return TRUE;
}

BOOL WriteTest(HWND owner, LPCSTR directory) {
  char name[160];
  BOOL unused = FALSE;
  for (int n = 0; n < 1000 && !unused; ++n) {
    wsprintf(name, "%s%sVok%d.$$$", directory,
             (LPCSTR)(lstrlen(directory) && directory[lstrlen(directory) - 1] == '\\' ? "" : "\\"), n);
    // Mode 0 asks only whether the name exists. When all names from 0 to 999 are taken, unused
    // stays FALSE and the result is the same message as for a failed creation.
    unused = access(name, 0) != 0;
  }
  // A name in use is never created over.
  HFILE f = unused ? _lcreat(name, 0) : HFILE_ERROR;
  if (f == HFILE_ERROR) {
    ErrorMessage(owner, 5, IDS_NOWRITE, 0);
    return FALSE;
  }
  _lclose(f);
  unlink(name);
  return TRUE;
}

// The root must end in a backslash: "A:\" and 2 give "A:\DISK2". OF_EXIST closes the file again,
// so there is no handle to release.
BOOL MarkerPresent(LPCSTR root, short n) {
  char path[160];
  wsprintf(path, "%sDISK%d", root, n);
  OFSTRUCT of;
  return OpenFile(path, &of, OF_EXIST) != HFILE_ERROR;
}

BOOL LzCopyFile(HWND owner, LPCSTR source, LPCSTR destination) {
  OFSTRUCT ofSource, ofDest;
  HFILE from = LZOpenFile((LPSTR)source, &ofSource, OF_READ);
  if (from < 0) {
    ErrorMessage(owner, 2, IDS_NOOPEN, source);
    return FALSE;
  }
  HFILE to = LZOpenFile((LPSTR)destination, &ofDest, OF_CREATE);
  if (to < 0) {
    LZClose(from);
    ErrorMessage(owner, 2, IDS_NOOPEN, destination);
    return FALSE;
  }
  // LZCopy expands a compressed source and copies any other unchanged. A negative result is an
  // error code, and both files are closed before it is examined.
  LONG copied = LZCopy(from, to);
  LZClose(from);
  LZClose(to);
  if (copied < 0) {
    ErrorMessage(owner, -1, IDS_NOEXPAND, source);
    return FALSE;
  }
  return TRUE;
}

// The wait dialog.

TWaitDlg::~TWaitDlg() { Destroy(); }

void TWaitDlg::Create(LPCSTR templateName, LONG parameter) {
  CreateDialogParam(hInst, templateName, handle, ModelessDlgProc, parameter);
}

// Runs from CopyAll and again from the destructor. Each handle is zeroed once released, so the
// second run finds nothing left to release here.
void TWaitDlg::Destroy() {
  TModelessDlg::Destroy();
  if (memDC) {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(memDC, oldBitmap);
    DeleteDC(memDC);
    memDC = 0;
  }
  if (memBitmap) DeleteObject(memBitmap);
  memBitmap = 0;
  if (savedCursor) SetCursor(savedCursor);
  savedCursor = 0;
}

void TWaitDlg::SetRange(long min, long max, LPCSTR caption) {
  minimum = min;
  maximum = max;
  current = min;
  ShowWindow(handle, SW_SHOW);
  UpdateWindow(handle);
  if (caption) SetWindowText(handle, caption);
}

// The copy loop pumps no messages, so UpdateWindow forces the paint at once. The background is not
// erased, because Paint covers the whole gauge and erasing would flicker.
void TWaitDlg::Advance(long bytes) {
  current += bytes;
  InvalidateRect(handle, &gauge, FALSE);
  UpdateWindow(handle);
}

// For a range of 0 to 200000 and a current value of 50000 this is 0.25. The first test also avoids
// a division by zero.
double TWaitDlg::Fraction() const {
  if (maximum <= minimum) return 0;
  double f = double(current - minimum) / double(maximum - minimum);
  return f < 0 ? 0 : f > 1 ? 1 : f;
}

// The conversion cuts off decimals: 199999 of 200000 still shows 99.
short TWaitDlg::Percent() const { return short(Fraction() * 100); }

void TWaitDlg::Paint(HDC dc) {
  int split = gauge.left + int(Fraction() * (gauge.right - gauge.left));
  RECT done = {gauge.left, gauge.top, split, gauge.bottom};
  RECT rest = {split, gauge.top, gauge.right, gauge.bottom};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(dc, &done, blue);
  DeleteObject(blue);
  FillRect(dc, &rest, (HBRUSH)GetStockObject(WHITE_BRUSH));
  if (!memDC) return;
  char text[8];
  wsprintf(text, "%d%%", Percent());
  PatBlt(memDC, 0, 0, textRect.right, textRect.bottom, BLACKNESS);
  DrawText(memDC, text, -1, &textRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  // In a blit from monochrome to colour, 0 bits take the text colour and 1 bits the background
  // colour. With black and white set here, SRCINVERT leaves the gauge alone around the digits and
  // inverts it under them, so they stay readable on both the blue and the white part.
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, textX, gauge.top, textRect.right, textRect.bottom, memDC, 0, 0, SRCINVERT);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
}

LRESULT TWaitDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      savedCursor = SetCursor(LoadCursor(0, IDC_WAIT));
      CenterOnScreen();
      RECT r;
      GetWindowRect(GetDlgItem(handle, IDC_WAIT_GAUGE), &r);
      POINT a = {r.left, r.top}, b = {r.right, r.bottom};
      ScreenToClient(handle, &a);
      ScreenToClient(handle, &b);
      // The control's rectangle, now in client coordinates, shrinks by one pixel on each side so
      // that its border is not painted over.
      SetRect(&gauge, a.x + 1, a.y + 1, b.x - 1, b.y - 1);
      SetRect(&textRect, 0, 0, 50, gauge.bottom - gauge.top);
      // Centres a strip 50 pixels wide: a gauge from 10 to 210 puts it at 85.
      textX = gauge.left + ((gauge.right - gauge.left) - 50) / 2;
      HDC dc = GetDC(handle);
      memDC = CreateCompatibleDC(dc);
      ReleaseDC(handle, dc);
      // One plane of one bit: Paint relies on a monochrome source, with white text as 1 bits on a
      // black ground of 0 bits.
      memBitmap = CreateBitmap(50, textRect.bottom, 1, 1, 0);
      oldBitmap = (HBITMAP)SelectObject(memDC, memBitmap);
      HFONT font = (HFONT)(UINT_PTR)SendMessage(handle, WM_GETFONT, 0, 0);
      if (font) SelectObject(memDC, font);
      PatBlt(memDC, 0, 0, 50, textRect.bottom, BLACKNESS);
      SetTextColor(memDC, RGB(255, 255, 255));
      SetBkMode(memDC, TRANSPARENT);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle, &ps);
      Paint(dc);
      EndPaint(handle, &ps);
      return TRUE;
    }
  }
  return TModelessDlg::wndProc(message, wParam, lParam);
}

// The new-disk dialog.

short TNewDiskDlg::InitDialog() {
  MessageBeep(UINT(-1));
  CenterOnScreen();
  char title[64];
  wsprintf(title, "%s%d", Text(IDS_DISKETTE), disk);
  SetDlgItemText(handle, IDC_DISK_TITLE, title);
  SetDlgItemText(handle, IDC_DISK_PATH, SourceRoot);
  return 1;
}

// OK keeps the dialog open until the typed path passes PathCheck and holds the marker of the
// wanted disk. SourceRoot changes only then, so Cancel leaves it as it was.
LRESULT TNewDiskDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      if (wParam == IDC_DISK_PICTURE) {
        DrawStretched(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), Bitmaps[BMP_DISK]);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (wParam == IDOK) {
        char typed[128], root[128];
        GetDlgItemText(handle, IDC_DISK_PATH, typed, sizeof typed);
        if (!PathCheck(handle, typed, root)) return TRUE;
        if (!MarkerPresent(root, disk)) {
          ErrorMessage(handle, 10, IDS_NODISK, 0);
          return TRUE;
        }
        lstrcpy(SourceRoot, AnsiUpper(root));
        EndDialog(handle, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(handle, 0);
        return TRUE;
      }
      break;
  }
  return TModalDlg::wndProc(message, wParam, lParam);
}

// The copy.

BOOL CopySection(TWaitDlg& wait, HWND main, UINT sectionId, LPCSTR destination, const WORD* flags,
                 LPCSTR subdirectory) {
  HWND owner = wait.GetHandle() ? wait.GetHandle() : main;
  char keys[KEY_BUFFER];
  short count = ReadKeys(sectionId, keys);
  if (count < 0) {
    ErrorMessage(owner, 11, IDS_TOOMANY, 0);
    return FALSE;
  }
  short i = 0;
  // The keys are strings laid end to end, closed by an empty one. The index i also advances for
  // skipped entries, so it stays the position in the section that flags refers to.
  for (char* key = keys; *key; key += lstrlen(key) + 1, ++i) {
    if (flags && (i >= MAX_FAMILIES || !flags[i])) continue;
    char name[128], source[300], target[300];
    short disk;
    long size;
    if (!ReadEntry(sectionId, key, name, sizeof name, &disk, &size, 0, 0)) {
      ErrorMessage(owner, 11, IDS_NOOPEN, key);
      return FALSE;
    }
    // The key names the installed file: it stays inside its destination directory.
    wsprintf(target, "%s%s", destination, (LPCSTR)key);
    // Tested before any file is opened; the target is built earlier only because the message shows
    // it.
    if (!PlainFileName(key)) {
      ErrorMessage(owner, 11, IDS_NOCOPY, target);
      return FALSE;
    }
    // The marker is tested again after each answer, against the root the dialog has just set. Quit
    // ends the copy with FALSE and no further message.
    while (!MarkerPresent(SourceRoot, disk)) {
      ShowWindow(wait.GetHandle(), SW_HIDE);
      SetCursor(LoadCursor(0, IDC_ARROW));
      TNewDiskDlg ask(disk);
      if (ask.Execute(main, MAKEINTRESOURCE(IDD_NEWDISK), 0) != 1) return FALSE;
      InvalidateRect(main, 0, TRUE);
      UpdateWindow(main);
      ShowWindow(wait.GetHandle(), SW_SHOW);
      SetFocus(wait.GetHandle());
      UpdateWindow(wait.GetHandle());
    }
    // Built after the loop, since SourceRoot may have changed there.
    wsprintf(source, "%s%s%s", (LPCSTR)SourceRoot, subdirectory ? subdirectory : "", (LPCSTR)name);
    char shown[300];
    // AnsiUpper changes its argument in place, so a copy is shown and the path used for opening
    // keeps its case.
    lstrcpy(shown, source);
    SetDlgItemText(wait.GetHandle(), IDC_WAIT_SOURCE, AnsiUpper(shown));
    lstrcpy(shown, target);
    SetDlgItemText(wait.GetHandle(), IDC_WAIT_DEST, AnsiUpper(shown));
    if (!LzCopyFile(owner, source, target)) return FALSE;
    // Adds the size listed in the entry, not the byte count from LZCopy, because the gauge's range
    // comes from the listed sizes.
    wait.Advance(size);
  }
  return TRUE;
}

BOOL CopyAll(TWaitDlg& wait, HWND main) {
  if (!wait.Open(main, MAKEINTRESOURCE(IDD_WAIT), 0)) return FALSE;
  wait.SetRange(0, TotalBytes, "Decompressing...");
  BOOL ok = TRUE;
  if (OptProgram) {
    char system[128], navig[160];
    // One byte is held back for the backslash added next.
    GetSystemDirectory(system, sizeof system - 1);
    AddTrailingSlash(system, sizeof system);
    wsprintf(navig, "%sNavig", (LPCSTR)InstallDir);
    mkdir(navig);
    lstrcat(navig, "\\");
    ok = CopySection(wait, main, IDS_SEC_APPLICATION, InstallDir, 0, 0) &&
         CopySection(wait, main, IDS_SEC_PILOTE, system, 0, 0) &&
         CopySection(wait, main, IDS_SEC_NAVIGATION, navig, 0, 0);
  }
  if (ok && OptDatabase)
    ok = CopySection(wait, main, IDS_SEC_DATABASE, DbDir, 0, DatumFolders[DatumIndex & 3]);
  if (ok && OptToponyms) {
    char toponyms[160];
    wsprintf(toponyms, "%sToponyme", (LPCSTR)InstallDir);
    // Each level needs its own mkdir. A directory that already exists is no obstacle, as the
    // results are not tested.
    mkdir(toponyms);
    lstrcat(toponyms, "\\Quebec");
    mkdir(toponyms);
    lstrcat(toponyms, "\\");
    ok = CopySection(wait, main, IDS_SEC_TOPONYME, toponyms, FamilyFlags, 0);
  }
  wait.Destroy();
  return ok;
}
