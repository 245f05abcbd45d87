// The status window along the bottom of the main window.
// TODO: class, placement, WM_MOVE and the pane interface others use only; the panes, hints and
// values come with the status window.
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

  // A pane of kind 1 (text) or 2 (label and value); text is a literal or a string id given in its
  // place (MAKEINTRESOURCE). The pane index, -1 when all six are used, -2 out of memory.
  short AddPane(LPCSTR text, short kind);
  // Frees the panes from index from (-1 and -2 mean 0); from 0 rebuilds the standard panes when
  // the context is valid. 1 on success.
  short ResetPanes(short from);
  // The label id of a pane, -1 when none.
  short GetPaneId(short pane) const;
  // Kind 2 only: the value text (0 otherwise).
  short SetPaneText(LPCSTR value, short pane);
  void RedrawPane(short pane);
  BOOL IsHintShown() const;
  short ShowHint(LPCSTR text, HWND control, HWND companion);
  // The cursor's position in the map window shown as coordinates.
  void ShowCoordinates(short x, short y);

 private:
  TPlacement placement = {0, 0, 0, 0};
};

extern TStatWnd* StatWnd;
