// The main window: its creation checks, menu commands, menu enabling, the notification list, the
// grey-text colour and the orderly end.
#pragma once

#include <windows.h>

#include "winbase.h"

class TCartoWnd;
class TIniNameTable;

// Flags of the main window.
enum {
  AW_GRAYCHANGED = 0x1,    // the program changed the system grey-text colour
  AW_GRAYRESTORING = 0x2,  // restoring it: further WM_SYSCOLORCHANGE are ignored
  AW_CTRL = 0x4,
  AW_SHIFT = 0x8,
  AW_KBDLOCKED = 0x10,     // key messages and accelerator commands are dropped
};

class TAppWindow : public TMainWnd {
 public:
  TAppWindow();
  // Frees the notification list when Destroy did not.
  ~TAppWindow() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // TWindow::Destroy, then the notification list is freed (handle and count cleared).
  short Destroy() override;
  short Register() override;
  // SW_MAXIMIZE, or 0 when a creation check failed (a WM_CLOSE is queued) or no window was made.
  short Create() override;

  // -1 when another instance runs (it is activated), else the result of TWindow::Open.
  short Start();
  // Menu groups: -1 all, 0 File, 2 Navigate, 3 Graphic, 4 Setup. Nothing without a window.
  void EnableMenus(short group);
  // 0 when out of memory (the window is then not notified), else 1. No duplicate test.
  short AddNotifyWindow(HWND hwnd);
  // 1 when the handle was found and removed.
  short RemoveNotifyWindow(HWND hwnd);
  // SendMessage to every listed handle that is still a window, in the order of addition.
  void NotifyWindows(UINT message, WPARAM wParam, LPARAM lParam);
  short NotifyCount() const { return notifyCount; }
  WORD TestFlags(WORD mask) const { return flags & mask; }
  void SetFlags(WORD mask, short on) { SetFlagBits(mask, on, &flags); }
  // Takes the focus when it is elsewhere, then sets or clears AW_KBDLOCKED.
  void LockKeyboard(short on);
  char* GetAppName() { return appName; }

  // The command dispatcher (commands.cpp): every id of menu 50; any other id does nothing.
  void OnCommand(WORD id, LPARAM lParam);
  void OnAttenuatedSignal(LPARAM lParam);

 private:
  void OnCreate();
  void OnDestroy();
  void OnClose();
  void OnSysColorChange(LPARAM lParam);
  void OnWinIniChange(WPARAM wParam, LPARAM lParam);
  void OnPositionChanging(const WINDOWPOS* pos);
  void OnKeyDown(WPARAM key, LPARAM data);
  void OnKeyUp(WPARAM key, LPARAM data);
  short RunChecks();
  void MakeCheckBitmap();

  char appName[10];
  HLOCAL notifyList = 0;
  short notifyCount = 0;
  HBITMAP checkBitmap = 0;
  WORD flags = 0;
};

// The main window object once its window exists, else null.
TAppWindow* GetMainWnd();

// 0 only when locking the system's user.exe answers that DOS does not know the function (no SHARE).
short IsShareLoaded();
// The three database directories from [RaimaDataManager]; 1, or 0 when RCDATA 78 or 81 is missing.
short ReadDirectories(const TIniNameTable& names);
// Accepts an 800-pixel full-screen width with board model 1 or 2 and places the status and map
// windows: 1; else shows why (owned by owner) and returns 0.
short CheckScreenAndPlace(HWND owner, TCartoWnd* map);

// The program's task-wide objects kept by the shell.
extern HFONT SymbolFont;
extern HFONT ToolBoxFont;
extern float DlgUnitX, DlgUnitY;  // pixels per dialog unit
