// The RGB colour selector of the layer dialogs: edits 333-335, spin scroll bars 336-338 and the
// swatch strip 339 (a control-library static). The owner dialog routes its WM_VSCROLL, CTLN_PAINT,
// CTLN_LBUTTONDOWN and EN_ notifications here and receives UM_COLORCHANGED after every change.
#pragma once

#include "winbase.h"

class TRgbSelector {
 public:
  explicit TRgbSelector(TWinBase* owner) : owner(owner) {}
  // A palette index becomes the nearest colour of the owner's DC; then ShowColor with the edits.
  void SetColor(COLORREF c);
  void ShowColor(COLORREF c, short withEdits);
  // 2 rows of 8 cells of palette entries 0-7 and 12-19; entry 3 (the video key colour) crossed out.
  void DrawSwatches(short controlId, HDC* dc);
  void OnSpin(short code, LONG lParam);
  void OnSwatchClick(HWND control, POINT pt);
  void OnEditNotify(short code);
  COLORREF Color() const { return RGB(red, green, blue); }

 private:
  HWND Dialog() const { return owner ? owner->GetHandle() : 0; }
  void Changed();

  TWinBase* owner;
  BYTE red = 0, green = 0, blue = 0;
};
