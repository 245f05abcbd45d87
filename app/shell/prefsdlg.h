// Setup > Preferences: dialog 137 " Set Preferences", which edits the preferences and applies them
// all at once on OK.
#pragma once

#include "winbase.h"

class TSetPrefsDlg : public TModalDlg {
 public:
  // Runs the dialog owned by owner's top-level window; GetResult is 1 for OK, 0 for Cancel.
  explicit TSetPrefsDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInit();
  void OnOk();
  void End(short result);
  void DrawSymbols(HDC dc);
  void OnAfterPaint(const RECT* update);
  void ShowDuration();
  void EnableDuration();

  RECT symbolBox = {0, 0, 0, 0};  // left and right x, top
  char symbols[4] = {0, 0, 0, 0};
  HFONT symbolFont = 0;
  HWND scroll = 0;
  HWND durationText = 0;
  short duration = 4;
  short symbolWidth = 10;
};
