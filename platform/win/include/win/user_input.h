// USER input: key state, the cursor position and shape, carets, icons.
//
// Mouse and key events (from the presenter or from tests) enter one system input queue in order
// and become messages when a loop retrieves them: the capture window, else the window under the
// mouse (WM_NCHITTEST), gets WM_SETCURSOR then the mouse message; keys go to the focus window, or
// to the active window as WM_SYSKEY* when nothing has the focus.
#pragma once

#include "win/user_defs.h"

// System cursors and icons.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// i16: bit 15 set (negative) when down, bit 0 when toggled; as of the last input message removed
// from the queue.
WINAPI_DECL int GetKeyState(int vk);
// Bit 15: down now; bit 0: pressed since the last call.
WINAPI_DECL int GetAsyncKeyState(int vk);
// 256 bytes: bit 7 down, bit 0 toggled.
WINAPI_DECL void GetKeyboardState(BYTE* lpKeyState);
WINAPI_DECL void SetKeyboardState(BYTE* lpKeyState);

// The cursor position in screen coordinates; SetCursorPos clamps to the ClipCursor rectangle (or
// the screen) and queues a mouse move.
WINAPI_DECL void GetCursorPos(LPPOINT lpPoint);
WINAPI_DECL void SetCursorPos(int x, int y);
// Confines the cursor to left..right-1, top..bottom-1; NULL frees it.
WINAPI_DECL void ClipCursor(const RECT* lpRect);
WINAPI_DECL void GetClipCursor(LPRECT lpRect);
// The previous cursor; 0 hides it.
WINAPI_DECL HCURSOR SetCursor(HCURSOR hCursor);
WINAPI_DECL HCURSOR GetCursor(void);
// The new display count; the cursor shows while it is >= 0.
WINAPI_DECL int ShowCursor(BOOL bShow);
// The same handle for the same module and resource every call; hInstance NULL for IDC_*. 0 when
// there is no such cursor.
WINAPI_DECL HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
WINAPI_DECL HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
// Resource and system cursors stay usable: TRUE, nothing destroyed.
WINAPI_DECL BOOL DestroyCursor(HCURSOR hCursor);
WINAPI_DECL BOOL DestroyIcon(HICON hIcon);

// Carets: one per task. hbm 0 = solid, 1 = grey; width or height 0 = SM_CXBORDER / SM_CYBORDER.
WINAPI_DECL void CreateCaret(HWND hwnd, HBITMAP hbm, int nWidth, int nHeight);
WINAPI_DECL void DestroyCaret(void);
WINAPI_DECL void HideCaret(HWND hwnd);
WINAPI_DECL void ShowCaret(HWND hwnd);
WINAPI_DECL void SetCaretPos(int x, int y);
WINAPI_DECL void GetCaretPos(LPPOINT lpPoint);
WINAPI_DECL UINT GetCaretBlinkTime(void);
WINAPI_DECL void SetCaretBlinkTime(UINT uMSeconds);
