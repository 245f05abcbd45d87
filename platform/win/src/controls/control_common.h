// Shared pieces of the standard controls: per-window state in the extra bytes, notifications,
// WM_CTLCOLOR, the font, and small drawing helpers.
#pragma once

#include <string>

#include "dialog/dialog_state.h"
#include "dialog/user_shim.h"
#include "windows.h"
#include "winplat/user.h"

#define CTL_LOG(...) WIN_LOG("controls", __VA_ARGS__)

namespace win::ctl {

void register_button();
void register_static();
void register_edit();
void register_listbox();
void register_combobox();
void register_scrollbar();

// Extra bytes of every standard control: a pointer to its state at offset 0.
constexpr int kExtra = 4;

// Registers a standard control class (a system class) unless it exists.
void register_control(const char* name, WNDPROC proc, UINT class_style);

// WM_PAINT: draw(dc) between BeginPaint and EndPaint.
template <class F>
LRESULT paint_with(HWND h, F&& draw) {
  PAINTSTRUCT ps;
  HDC dc = dlg::begin_paint(h, &ps);
  if (dc) draw(dc);
  dlg::end_paint(h, &ps);
  return 0;
}

template <class T>
T* state_of(HWND h) {
  return reinterpret_cast<T*>(GetWindowLong(h, 0));
}
template <class T>
T* attach_state(HWND h) {
  T* s = new T();
  SetWindowLong(h, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}
template <class T>
void free_state(HWND h) {
  delete state_of<T>(h);
  SetWindowLong(h, 0, 0);
}

DWORD style_of(HWND h);
WORD id_of(HWND h);
// WM_COMMAND(id, MAKELONG(h, code)) to the parent.
void notify(HWND h, WORD code);
// WM_CTLCOLOR to the parent; its brush, or the window colours when it answers 0.
HBRUSH ctl_color(HWND h, HDC dc, UINT type);
// A solid brush of a system colour, read now, owned here.
HBRUSH sys_brush(int color_index);
HBRUSH solid_brush(COLORREF c);
// Drops the brush cache (after reset_gdi()).
void reset_controls();
// The window text.
std::string text_of(HWND h);
// Select the control's font (0: the System font) into dc; returns the previous one.
HGDIOBJ select_font(HDC dc, HFONT f);
int font_height(HFONT f);
// Dotted focus rectangle.
void focus_rect(HDC dc, const RECT& r);
// A one-pixel bevel: light on top-left, dark on bottom-right.
void bevel(HDC dc, const RECT& r, COLORREF light, COLORREF dark);
void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c);
// Text with '&' prefixes (unless DT_NOPREFIX), grey when disabled.
void draw_label(HWND h, HDC dc, const std::string& text, RECT r, UINT format);

}  // namespace win::ctl
