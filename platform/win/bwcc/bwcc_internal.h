// BWCC.DLL internals: the pattern brush, the shared drawing helpers and the class registration.
#pragma once

#include <string>

#include "windows.h"

namespace bwcc {

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kLight = RGB(255, 255, 255);

// The process's dialog pattern brush (recreated if a program deleted it).
HBRUSH pattern_brush();
// A light grey solid brush owned here.
HBRUSH grey_brush();
// The WM_CTLCOLOR answer of the look when the dialog procedure gave none; 0 for the kinds left to
// the default colours.
HBRUSH fallback_color(HDC dc, UINT type);

// Registers the Bor* control classes (global classes of the module hinst); false on failure.
bool register_controls(HINSTANCE hinst);

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c);
void bevel(HDC dc, RECT r, COLORREF light, COLORREF dark);
void dotted_rect(HDC dc, const RECT& r);
std::string window_text(HWND h);

}  // namespace bwcc
