// The installer's main window: a blue screen behind the dialogs, the installation sequence run from
// its first message, and the results at its close.
#pragma once

#include "copy.h"
#include "instfw.h"

class TMainWindow : public TMainWnd {
 public:
  TMainWindow() : TMainWnd(0) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short Register() override;
  short Create() override;

  // Runs the installation: 1 when it completed.
  short RunInstallation();

  char className[16] = "INSTALL";
  short success = 0;
  TWaitDlg wait;

 private:
  void Paint(HDC dc);
};

// The machine checks: each failed one is a warning, and the installation goes on.
void MachineChecks(HWND owner);
// Source root = the current drive and directory, with a trailing backslash.
void TakeSourceRoot();
// Copies "Install.Inf" from the source root into the install directory: FALSE after the message.
BOOL CopyDescription(HWND owner);
