// The icon dialogs: "Select - Icons" (140) chooses which bitmaps the icon display list holds.
#pragma once

#include <windows.h>

#include "bitmaps.h"
#include "winbase.h"

class TAppWindow;

class TSelectIconsDlg : public TBitmapBuffer, public TModalDlg {
 public:
  // Runs the dialog: 1 done, 2 cancelled, -1 it could not start, 253 a listed bitmap was not found
  // by name, 254 the display list could not be rebuilt, -3 a bitmap vanished while previewed.
  short Run(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL InitDialog();
  void Move(int from, int to);
  void UpdateButtons();
  void Preview(int list, BOOL focus);
  short Rebuild();
  void End(short code);

  DWORD previewed = 0;
  char lockState = 0;
};

// Menu command CM_ICONSELECT.
void CmIconSelect(TAppWindow& app, LPARAM);
