// The "Map Sheets" window: the numbers of the topographic map sheets under the cursor at
// 1:1 000 000, 1:250 000, 1:50 000 and 1:20 000, while the cursor moves over the map window.
#pragma once

#include <windows.h>

#include "mapsheet.h"
#include "winbase.h"
#include "../resources/statusres.h"

class TMapSheetsWnd : public TModelessDlg {
 public:
  // ref: where the opener keeps the window (the map window's reference); cleared when the window
  // is destroyed. A heap object deletes itself after its window is gone.
  explicit TMapSheetsWnd(TMapSheetsWnd** ref = 0);
  ~TMapSheetsWnd() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Create(LPCSTR templateName, LONG parameter) override;

  // Opens dialog 127 owned by owner's top window, placed at its last position (the first time at
  // the top right of the map window), with the fields cleared: 1 when the window exists.
  short Open(HWND owner);
  // The sheets at a map-window point (client pixels); 0 clears the four fields.
  void Update(const POINT* point);
  // The map window's callback: clears the fields.
  void OnMapEvent() { Update(0); }
  // The text shown in field i (0-3).
  LPCSTR Text(int i) const { return texts[i]; }

  // The window's last top-left corner, x 0x7FFF until first placed (kept while the program runs).
  static POINT lastPosition;

 private:
  void Show(int i, LPCSTR text);

  TMapSheetsWnd** ref;
  BOOL placed = FALSE;  // moves are remembered once the window is placed
  char texts[4][MAPSHEET_TEXT];
};
