/*
 * Draws a frame in two strokes, left and top, then right and bottom, and for kinds above CT_FLAT
 * adds dots along a second frame.
 */
#include "contour.h"

enum : COLORREF { GREY = 0x808080, LIGHT_GREY = 0xC0C0C0, WHITE = 0xFFFFFF };

void PAINTCONTOUR(HDC hdc, const RECT& rc, CONTOUR kind, unsigned long colour, short inset) {
  bool flat = kind >= CT_FLAT;
  HPEN pen = CreatePen(PS_SOLID, 1, flat ? LIGHT_GREY : GREY);
  HGDIOBJ white = GetStockObject(WHITE_PEN);
  HGDIOBJ first = kind == CT_RAISED ? white : (HGDIOBJ)pen;
  HGDIOBJ second = flat || kind == CT_RAISED ? (HGDIOBJ)pen : white;

  HGDIOBJ old = SelectObject(hdc, first);
  MoveTo(hdc, rc.left, rc.bottom);
  LineTo(hdc, rc.left, rc.top);
  LineTo(hdc, rc.right, rc.top);
  SelectObject(hdc, second);
  // LineTo leaves out its end point; each stroke starts on the corner where the other stops, so no
  // corner is missed.
  MoveTo(hdc, rc.right, rc.top);
  LineTo(hdc, rc.right, rc.bottom);
  LineTo(hdc, rc.left, rc.bottom);
  SelectObject(hdc, old);
  DeleteObject(pen);
  if (kind <= CT_FLAT) return;

  COLORREF c1 = kind == CT_DOTS3D ? GREY : COLORREF(colour);
  COLORREF c2 = kind == CT_DOTS3D ? WHITE : COLORREF(colour);
  int r = rc.right - inset, b = rc.bottom - inset;
  // With left 0, right 20 and inset 1, r is 19 and the dots fall on even x from 2 to 16.
  for (int x = rc.left + 2; x <= r - 2; x += 2) {
    SetPixel(hdc, x, rc.top, c1);
    SetPixel(hdc, x, b, c2);
  }
  for (int y = rc.top + 2; y <= b - 2; y += 2) {
    SetPixel(hdc, rc.left, y, c1);
    SetPixel(hdc, r, y, c2);
  }
}
