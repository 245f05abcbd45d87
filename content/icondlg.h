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

// "Layout - Icons" (133): the order of the display list and which entries are shown, in an order
// box whose marks are the shown entries. Gap: the preview of the selected entry is not drawn.
class TLayoutIconsDlg : public TBitmapBuffer, public TModalDlg {
 public:
  // 1 done, 2 cancelled, -1 it could not start, 254 the list could not be rewritten.
  short Run(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL InitDialog();
  short Rewrite();

  char lockState = 0;
};

// Menu commands CM_ICONSELECT and CM_ICONLAYOUT.
void CmIconSelect(TAppWindow& app, LPARAM);
void CmIconLayout(TAppWindow& app, LPARAM);
