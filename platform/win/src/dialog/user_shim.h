// Small USER helpers shared by the dialog manager and the controls.
#pragma once

#include <string>

#include "windows.h"

namespace win::dlg {

inline bool key_down(int vk) { return GetKeyState(vk) < 0; }

inline HDC begin_paint(HWND h, PAINTSTRUCT* ps) { return BeginPaint(h, ps); }
inline void end_paint(HWND h, PAINTSTRUCT* ps) { EndPaint(h, ps); }
// Marks the whole client area for painting with erase.
inline void repaint(HWND h) { InvalidateRect(h, nullptr, TRUE); }

// CF_TEXT on the clipboard, opened for hwnd. false when it cannot be opened.
bool put_clipboard_text(HWND hwnd, const std::string& text);
// The clipboard's CF_TEXT, "" when none.
std::string get_clipboard_text(HWND hwnd);

}  // namespace win::dlg
