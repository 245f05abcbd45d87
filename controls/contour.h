// One-pixel 3-D contours of the controls and panels.
#pragma once

#include <windows.h>

// Kinds: 0 and 2 sunken, 1 raised, 3 flat light grey, 4 and above flat with dots in the given colour,
// 5 flat with grey dots top and left and white dots bottom and right.
typedef unsigned short CONTOUR;
enum : CONTOUR { CT_SUNKEN = 0, CT_RAISED = 1, CT_SUNKEN2 = 2, CT_FLAT = 3, CT_DOTS = 4, CT_DOTS3D = 5 };

// Draws the contour on the rectangle as given (the right edge at x = right, the bottom at y = bottom);
// dots lie on the rectangle shortened by inset at the right and bottom.
void PAINTCONTOUR(HDC hdc, const RECT& rc, CONTOUR kind, unsigned long colour, short inset);
