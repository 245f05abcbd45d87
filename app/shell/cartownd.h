// The map window: a child of the main window over which the board keys the video.
// TODO: this is the start-up part only (class, placement, WM_MOVE, the start-up sequence through the
// players, the board and the navigation index); painting, tools, callbacks, the frame rectangle
// and the zoom target come with the map window itself.
#pragma once

#include <windows.h>

#include "winbase.h"

struct TPlacement {
  short x, y, width, height;  // screen coordinates
};

class TCartoWnd : public TWindow {
 public:
  TCartoWnd() : TWindow(1) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short Register() override;
  // Created hidden (WS_CHILD | WS_BORDER): 0.
  short Create() override;
  // Opens the window when the main window exists and no WM_CLOSE waits for it: 1 when it exists.
  short Start();
  void SetPlacement(const TPlacement& p) { placement = p; }
  const TPlacement& GetPlacement() const { return placement; }

 private:
  void RunStartup();
  TPlacement placement = {0, 0, 0, 0};
  char hookHolder = 0;  // its address is given to the geodesy library
};

extern TCartoWnd* CartoWnd;

// 1 when a WM_CLOSE for the main window is waiting in the queue.
short IsCloseQueued();
