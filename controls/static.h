// A passive panel: its text at the left in the parent's font, an optional button-face background
// and sunken contour; its picture and its input are handed to the parent as notifications.
#pragma once

#include "custmctl.h"

class TStatic : public TCustmCtl {
 public:
  // Style bits (low word).
  enum : DWORD {
    SS_FORWARDCURSOR = 0x8000,  // WM_SETCURSOR answered by the parent
    SS_FACEFILL = 0x4000,       // background in COLOR_BTNFACE
    SS_CONTOUR = 0x2000,        // sunken grey contour; the fill inset by 1
  };

  LRESULT MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) override;
  const char* ClassName() override { return "SculpaStatic"; }

 private:
  void Paint();
  // 1 when it filled the background, 0 when it left it to the parent's picture.
  LRESULT EraseBackground(HDC dc);
};
