// The About box (command 1074): dialog 100 with the product picture in static 604.
#pragma once

#include "winbase.h"

class TAboutDlg : public TModalDlg {
 public:
  // Runs the dialog owned by owner's top-level window.
  explicit TAboutDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PaintPicture(const PAINTSTRUCT* ps);
};
