// The status window along the bottom of the main window.
// TODO: class, placement and WM_MOVE only; the panes, hints and values come with the status window.
#pragma once

#include <windows.h>

#include "cartownd.h"

class TStatWnd : public TWindow {
 public:
  TStatWnd() : TWindow(0) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short Register() override;
  short Create() override;
  // Opens the window when the main window exists and no WM_CLOSE waits for it.
  short Start();
  void SetPlacement(const TPlacement& p) { placement = p; }
  const TPlacement& GetPlacement() const { return placement; }

 private:
  TPlacement placement = {0, 0, 0, 0};
};

extern TStatWnd* StatWnd;
