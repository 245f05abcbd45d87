// The map window: a child of the main window over which the board keys the video.
// TODO: this is the start-up part and the interface others use only (class, placement, WM_MOVE, the start-up sequence through the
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

  // The frame rectangle in client pixels; left 0 means no frame.
  void GetFrameRect(RECT* r) const { *r = frame; }
  BOOL HasFrame() const { return frame.left != 0; }
  // No frame, and a full repaint.
  void ResetFrame();
  // Takes {left, top, right, bottom} of a 60-byte CALIBRATION record (bytes 52-59), then Redraw(0, 0).
  void SetFrameRect(const void* calibration);
  // p given: the layers drawn now; else borders: the frame's edges repainted; else a full repaint.
  void Redraw(PAINTSTRUCT* p, short borders);
  HDC GetOwnDC() const { return ownDC; }
  WORD TestFlags(WORD mask) const { return flags & mask; }
  void SetFlags(WORD mask, short on);
  // A frame is present and navigation clicks are on.
  BOOL CanNavigate() const { return HasFrame() && (flags & 0x1); }

 private:
  void RunStartup();
  TPlacement placement = {0, 0, 0, 0};
  RECT frame = {0, 0, 0, 0};
  HDC ownDC = 0;
  WORD flags = 0x7;
  char hookHolder = 0;  // its address is given to the geodesy library
};

extern TCartoWnd* CartoWnd;

// Navigation state: 0x1 enabled, 0x4 also open or close the navigation tool boxes, 0x8 act even
// when the state does not change. 0 when nothing changed.
short SetNavigationState(WORD flags);

// 1 when a WM_CLOSE for the main window is waiting in the queue.
short IsCloseQueued();
