/*
 * Runs the installation from one full-screen window. WM_CREATE loads the bitmaps and posts
 * UM_INSTALL, whose handler runs the checks, dialogs and copying in order and keeps the outcome in
 * success. The end of that sequence and the exit command both post WM_CLOSE, which shows the
 * results and destroys the windows; WM_DESTROY then ends the message loop. The source root must be
 * taken before the description is copied from it, and the description is checked before the
 * payload is copied.
 */
#include "mainwnd.h"

#include <windows.h>

#include <cstring>

#include "dialogs.h"
#include "finish.h"
#include "install.h"
#include "instres.h"

#include <dosrt.h>

void MachineChecks(HWND owner) {
  DWORD flags = GetWinFlags();
  if (!(flags & (WF_CPU386 | WF_CPU486))) SetupWarning(owner, Text(IDS_BADCPU));
  if (!(flags & WF_80x87)) SetupWarning(owner, Text(IDS_NOCOPROCESSOR));
  if (GetSystemMetrics(SM_CXSCREEN) != 800 || GetSystemMetrics(SM_CYSCREEN) != 600)
    SetupWarning(owner, Text(IDS_BADSCREEN));
  // SHARE: a byte-range lock answers "Invalid argument" when it is missing.
  int file = _lopen("Install.Inf", OF_READ | OF_SHARE_DENY_NONE);
  // Cleared first, so that an error left by an earlier call is not taken for a missing SHARE.
  dos_errno = 0;
  if (lock(file, 0, 1) == 0) unlock(file, 0, 1);
  if (dos_errno == 19) SetupWarning(owner, Text(IDS_NOSHARE));
  if (file != HFILE_ERROR) _lclose(file);
}

void TakeSourceRoot() {
  char dir[_MAX_PATH] = "";
  getcwd(dir, sizeof dir);
  // The limit is one below the buffer size, which keeps a byte free for the backslash appended
  // below. A root such as "A:\" already ends in one and stays as it is.
  lstrcpyn(SourceRoot, dir, sizeof SourceRoot - 1);
  int n = lstrlen(SourceRoot);
  if (!n || SourceRoot[n - 1] != '\\') lstrcat(SourceRoot, "\\");
}

BOOL CopyDescription(HWND owner) {
  char source[160];
  wsprintf(source, "%sInstall.Inf", (LPCSTR)SourceRoot);
  wsprintf(InfPath, "%sInstall.Inf", (LPCSTR)InstallDir);
  OFSTRUCT ofSource, ofDest;
  HFILE from = LZOpenFile(source, &ofSource, OF_READ);
  if (from < 0) {
    ErrorMessage(owner, ofSource.nErrCode, IDS_NOFILE, source);
    return FALSE;
  }
  HFILE to = LZOpenFile(InfPath, &ofDest, OF_CREATE);
  // A destination that could not be opened counts as a failed copy, so both cases share one
  // message, given after the open handles are closed.
  LONG copied = to < 0 ? -1 : LZCopy(from, to);
  LZClose(from);
  if (to >= 0) LZClose(to);
  if (copied < 0) {
    ErrorMessage(owner, 5, IDS_NOCOPY, InfPath);
    return FALSE;
  }
  // Every family has its flag, and every key list its buffer.
  char keys[KEY_BUFFER];
  // Walks the section ids as consecutive numbers, so they must stay contiguous with the toponyms
  // last. A negative count fails for every section, the family limit applies to the toponyms
  // alone.
  for (UINT id = IDS_SEC_APPLICATION; id <= IDS_SEC_TOPONYME; ++id) {
    short count = ReadKeys(id, keys);
    if (count < 0 || (id == IDS_SEC_TOPONYME && count > MAX_FAMILIES)) {
      ErrorMessage(owner, 11, IDS_TOOMANY, 0);
      return FALSE;
    }
  }
  return TRUE;
}

short TMainWindow::RunInstallation() {
  MachineChecks(handle);
  TakeSourceRoot();
  {
    // Each dialog lives in its own block, so its object is gone before the next step. Any result
    // but 1, including -1 for a dialog that could not be made, stops the sequence.
    TWelcomeDlg welcome;
    if (welcome.Execute(handle, MAKEINTRESOURCE(IDD_WELCOME), 0) != 1) return 0;
  }
  if (!CopyDescription(handle)) return 0;
  {
    TOptionsDlg options;
    struct diskfree_t free;
    // Clearing bit 0x20 makes the letter upper case, and drives count from 1 here: "c:" and "C:"
    // both give 3.
    int drive = (InstallDir[0] & ~0x20) - 'A' + 1;
    if (_dos_getdiskfree(unsigned(drive), &free) == 0) {
      // Counted in 64 bits: today's disks hold more than a long.
      unsigned long long bytes = (unsigned long long)free.bytes_per_sector *
                                 free.sectors_per_cluster * free.avail_clusters;
      options.available = bytes > 0x7FFFFFFFull ? 0x7FFFFFFFL : long(bytes);
    }
    char text[8];
    GetProfileString("intl", "sThousand", ",", text, sizeof text);
    options.thousands = text[0];
    GetProfileString("intl", "sDecimal", ".", text, sizeof text);
    options.decimal = text[0];
    if (options.Execute(handle, MAKEINTRESOURCE(IDD_OPTIONS), 0) != 1) return 0;
  }
  if (OptDatabase) {
    TDbDlg db;
    if (db.Execute(handle, MAKEINTRESOURCE(IDD_DATABASE), 0) != 1) return 0;
  }
  // A failed or abandoned copy returns before the INI keys and the program item are written.
  if (!CopyAll(wait, handle)) return 0;
  BoardTest(handle);
  WriteIniKeys();
  if (OptProgram) AddProgramItem(handle);
  return 1;
}

short TMainWindow::Register() {
  WNDCLASS wc;
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GenericWndProc;
  // WinMain later overwrites this count with the window's handle, which a second instance reads
  // back through GetClassInfo.
  wc.cbClsExtra = 2;
  wc.hInstance = hInst;
  wc.hIcon = LoadIcon(hInst, MAKEINTRESOURCE(IDI_INSTALL));
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  // Without a background brush nothing is erased before painting, so Paint has to cover the whole
  // client area.
  wc.hbrBackground = 0;
  wc.lpszMenuName = "MENU_1";
  char name[24];
  wsprintf(name, "%s:MAIN", (LPCSTR)className);
  wc.lpszClassName = name;
  return RegisterClass(&wc) ? 1 : 0;
}

short TMainWindow::Create() {
  char name[24], title[64];
  wsprintf(name, "%s:MAIN", (LPCSTR)className);
  lstrcpy(title, Text(IDS_GROUP));
  // The returned handle is not needed: the object is bound to its window at the first message,
  // which sets handle.
  CreateWindow(name, title, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
               GetSystemMetrics(SM_CYSCREEN), 0, 0, hInst, 0);
  MSG msg;
  // A WM_CLOSE already queued means the window need not be shown; it is left in the queue for the
  // message loop.
  if (handle && PeekMessage(&msg, handle, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_NOYIELD)) return 0;
  return SW_SHOW;
}

void TMainWindow::Paint(HDC dc) {
  RECT r;
  GetClientRect(handle, &r);
  int w = r.right, h = r.bottom;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  // Goes from the largest rectangle to the smallest, each covering the top left of the one before.
  // At 800 by 600, step 32 fills everything with blue 255 and step 1 leaves blue 7 in the corner
  // up to about (25, 18).
  for (int n = 32; n >= 1; --n) {
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, n * 255 / 32));
    HGDIOBJ old = SelectObject(dc, brush);
    Rectangle(dc, 0, 0, n * w / 32 + 1, n * h / 32 + 1);
    // The brush must be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(brush);
  }
  SelectObject(dc, oldPen);
  HDC mem = CreateCompatibleDC(dc);
  BITMAP bm;
  if (Bitmaps[BMP_LOGO]) {
    HGDIOBJ old = SelectObject(mem, Bitmaps[BMP_LOGO]);
    GetObject(Bitmaps[BMP_LOGO], sizeof bm, &bm);
    BitBlt(dc, 15, 15, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  }
  if (Bitmaps[BMP_MAKER]) {
    HGDIOBJ old = SelectObject(mem, Bitmaps[BMP_MAKER]);
    GetObject(Bitmaps[BMP_MAKER], sizeof bm, &bm);
    BitBlt(dc, GetSystemMetrics(SM_CXSCREEN) - 15 - bm.bmWidth,
           GetSystemMetrics(SM_CYSCREEN) - 15 - bm.bmHeight, bm.bmWidth, bm.bmHeight, mem, 0, 0,
           SRCCOPY);
    SelectObject(mem, old);
  }
  DeleteDC(mem);
}

LRESULT TMainWindow::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The position in this list is the index in Bitmaps, so the order must match the BMP_
      // constants that Paint uses.
      const WORD ids[5] = {IDB_DISK, IDB_SUCCESS, IDB_FAILURE, IDB_LOGO, IDB_MAKER};
      for (int i = 0; i < 5; ++i) Bitmaps[i] = LoadBitmap(hInst, MAKEINTRESOURCE(ids[i]));
      // Posted rather than called, so that the window is created before the first dialog needs it
      // as owner.
      PostMessage(handle, UM_INSTALL, 0, 0);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle, &ps);
      Paint(dc);
      EndPaint(handle, &ps);
      return 0;
    }
    case UM_INSTALL:
      success = RunInstallation();
      PostMessage(handle, WM_CLOSE, 0, 0);
      return 0;
    case WM_COMMAND:
      if (wParam == CM_EXIT) PostMessage(handle, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE: {
      TResultsDlg results(success);
      results.Execute(handle, MAKEINTRESOURCE(IDD_RESULTS), 0);
      DestroyModelessDialogs();
      DestroyAllWindows();
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return TMainWnd::wndProc(message, wParam, lParam);
}
