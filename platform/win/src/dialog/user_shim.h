// USER facilities the dialogs and controls use that USER may not provide yet.
// TODO: drop each fallback once USER's painting, input and clipboard are in.
#pragma once

#include <string>

#include "windows.h"

namespace win::dlg {

#if __has_include("win/user_input.h")
inline bool key_down(int vk) { return GetKeyState(vk) < 0; }
#define VOK_DLG_HAVE_CARET 1
#else
inline bool key_down(int) { return false; }
#endif

#if __has_include("win/user_paint.h")
inline HDC begin_paint(HWND h, PAINTSTRUCT* ps) { return BeginPaint(h, ps); }
inline void end_paint(HWND h, PAINTSTRUCT* ps) { EndPaint(h, ps); }
// Marks the whole client area for painting with erase.
inline void repaint(HWND h) { InvalidateRect(h, nullptr, TRUE); }
#else
inline HDC begin_paint(HWND h, PAINTSTRUCT* ps) {
  *ps = PAINTSTRUCT{};
  ps->hdc = GetDC(h);
  GetClientRect(h, &ps->rcPaint);
  ps->fErase = TRUE;
  return ps->hdc;
}
inline void end_paint(HWND h, PAINTSTRUCT* ps) { ReleaseDC(h, ps->hdc); }
inline void repaint(HWND h) {
  if (IsWindowVisible(h)) SendMessage(h, WM_PAINT, 0, 0);
}
#endif

// The process clipboard's text (CF_TEXT).
// TODO: USER's clipboard.
inline std::string& clipboard_text() {
  static std::string s;
  return s;
}

}  // namespace win::dlg
