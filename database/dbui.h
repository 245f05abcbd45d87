// The database layer's few contacts with the window system, each one small function behind a
// replaceable hook, so that tests can see what would be shown.
#pragma once

#include <windows.h>

class TUserDb;

#ifndef MB_ICONSTOP
#define MB_OK 0x0000
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_ICONSTOP 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONINFORMATION 0x0040
#endif
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
#endif
#ifndef WM_USER
#define WM_USER 0x0400
#define WM_COMMAND 0x0111
#endif

struct TDbUiHooks {
  int (*messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
  int (*openDialog)(TUserDb& db);  // dialog 131: 0, 0x7FFE cancelled, 0x7FFF refused
  BOOL (*inputPending)();          // mouse-button or key message waiting
  BOOL (*modalDialogActive)();     // the active window is a modal dialog of the program
  UINT (*setTimer)(HWND owner, UINT ms, TIMERPROC proc);  // timer id, 0 when refused
  void (*killTimer)(HWND owner, UINT id);
  void (*sendMessage)(HWND w, UINT msg, WPARAM wp, LPARAM lp);
  void (*postMessage)(HWND w, UINT msg, WPARAM wp, LPARAM lp);
  BOOL (*isWindow)(HWND w);
  void (*playWarning)();           // three notes
  void (*menusChanged)();          // every menu group refreshed
  void (*broadcast)(UINT msg);     // told to the program's windows
  void (*setTitle)(LPCSTR title);  // the main window's title
};

// The hooks in use. The defaults show the control library's message box, run dialog 131, look at the
// input queue and the active window, use USER's timers and messages, play the warning through SOUND
// and title the main window when there is one; menusChanged and broadcast do nothing until the
// program installs its main window's.
extern TDbUiHooks DbUi;
void ResetDbUi();

int DbMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// Messages of the database layer.
#ifndef UM_USERBASEOPENED
#define UM_USERBASEOPENED (WM_USER + 105)
#define UM_USERBASECLOSED (WM_USER + 106)
#endif
#ifndef UM_LOCKTICK
#define UM_LOCKTIMEOUT (WM_USER + 113)
#define UM_LOCKTICK (WM_USER + 114)
#endif
