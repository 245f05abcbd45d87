// Small helpers the player manager's files share.
#pragma once

#include <windows.h>

#include "appwnd.h"
#include "framewk.h"

// String id of the program into buffer (size bytes); "" when missing.
inline LPSTR LoadPlayerString(UINT id, LPSTR buffer, int size) {
  if (LoadString(hInst, id, buffer, size) <= 0) buffer[0] = 0;
  return buffer;
}

// The main window's handle, 0 before it exists.
inline HWND MainWindowHandle() { return GetMainWnd() ? GetMainWnd()->GetHandle() : 0; }
