// USER windows: classes, creation and destruction, the window tree, window and class words, text,
// properties, z-order, activation, focus, capture, show, move and size, and the rectangle helpers.
//
// Handles are looked up on every call: a stale HWND gives the call's failure value (0, FALSE or
// NULL) and a line on the "user" log channel. Window and class longs are pointer-sized so that
// procedure addresses fit (cast with (LONG_PTR)); extra bytes keep their 16-bit layout, and a long
// stored there reads back whole while its four bytes are left untouched.
#pragma once

#include "win/user_defs.h"

// Classes. RegisterClass returns the class atom, 0 when the name is taken in the module (or the
// global/system classes for CS_GLOBALCLASS), the procedure is NULL or the extra sizes are negative.
WINAPI_DECL ATOM RegisterClass(const WNDCLASS* lpWndClass);
// FALSE when the class is unknown for hInstance or windows of it still exist.
WINAPI_DECL BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance);
// The class of hInstance's module, a global class or a system class; FALSE when none. hInstance may
// be a second instance's hPrevInstance (the first instance's published classes).
WINAPI_DECL BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASS* lpWndClass);
// The registered spelling, cut to nMaxCount - 1 and a NUL; the length copied, 0 for a bad window.
WINAPI_DECL int GetClassName(HWND hwnd, LPSTR lpClassName, int nMaxCount);
// GCW_ indexes or class extra offsets; Set returns the previous value. 0 for a bad index.
WINAPI_DECL WORD GetClassWord(HWND hwnd, int nIndex);
WINAPI_DECL WORD SetClassWord(HWND hwnd, int nIndex, WORD wNewWord);
WINAPI_DECL LONG_PTR GetClassLong(HWND hwnd, int nIndex);
WINAPI_DECL LONG_PTR SetClassLong(HWND hwnd, int nIndex, LONG_PTR lNewLong);

// Windows. NULL when the class is unknown, a child has no parent, WM_NCCREATE answers 0 or
// WM_CREATE answers -1. Every creation message is sent before the call returns.
WINAPI_DECL HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                              int nWidth, int nHeight, HWND hwndParent, HMENU hMenu,
                              HINSTANCE hInstance, void* lpParam);
WINAPI_DECL HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName,
                                DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                                HWND hwndParent, HMENU hMenu, HINSTANCE hInstance, void* lpParam);
// FALSE when hwnd is not a window (or is already being destroyed).
WINAPI_DECL BOOL DestroyWindow(HWND hwnd);
WINAPI_DECL BOOL IsWindow(HWND hwnd);
WINAPI_DECL LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI_DECL LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hwnd, UINT msg, WPARAM wParam,
                                   LPARAM lParam);

// Window words (GWW_/GWL_ indexes or extra-byte offsets); Set returns the previous value.
WINAPI_DECL WORD GetWindowWord(HWND hwnd, int nIndex);
WINAPI_DECL WORD SetWindowWord(HWND hwnd, int nIndex, WORD wNewWord);
WINAPI_DECL LONG_PTR GetWindowLong(HWND hwnd, int nIndex);
WINAPI_DECL LONG_PTR SetWindowLong(HWND hwnd, int nIndex, LONG_PTR lNewLong);

// Text goes through WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH.
WINAPI_DECL void SetWindowText(HWND hwnd, LPCSTR lpString);
WINAPI_DECL int GetWindowText(HWND hwnd, LPSTR lpString, int nMaxCount);
WINAPI_DECL int GetWindowTextLength(HWND hwnd);

// Properties: names without case, or MAKEINTATOM atoms.
WINAPI_DECL BOOL SetProp(HWND hwnd, LPCSTR lpString, HANDLE hData);
WINAPI_DECL HANDLE GetProp(HWND hwnd, LPCSTR lpString);
WINAPI_DECL HANDLE RemoveProp(HWND hwnd, LPCSTR lpString);
// Calls the procedure for each property (a snapshot); returns its last answer, -1 when none.
WINAPI_DECL int EnumProps(HWND hwnd, PROPENUMPROC lpEnumFunc);

// The tree.
WINAPI_DECL HWND GetParent(HWND hwnd);
WINAPI_DECL HWND SetParent(HWND hwndChild, HWND hwndNewParent);
WINAPI_DECL HWND GetWindow(HWND hwnd, UINT uCmd);
WINAPI_DECL HWND GetTopWindow(HWND hwnd);
WINAPI_DECL HWND GetNextWindow(HWND hwnd, UINT uFlag);
WINAPI_DECL HWND GetDesktopWindow(void);
WINAPI_DECL BOOL IsChild(HWND hwndParent, HWND hwnd);
WINAPI_DECL BOOL IsWindowVisible(HWND hwnd);
WINAPI_DECL BOOL IsWindowEnabled(HWND hwnd);
WINAPI_DECL BOOL IsIconic(HWND hwnd);
WINAPI_DECL BOOL IsZoomed(HWND hwnd);
WINAPI_DECL HWND GetDlgItem(HWND hwndDlg, int nIDDlgItem);
WINAPI_DECL int GetDlgCtrlID(HWND hwnd);
WINAPI_DECL BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
WINAPI_DECL BOOL EnumTaskWindows(HTASK hTask, WNDENUMPROC lpEnumFunc, LPARAM lParam);
WINAPI_DECL BOOL EnumChildWindows(HWND hwndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
WINAPI_DECL HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName);
WINAPI_DECL HTASK GetWindowTask(HWND hwnd);
WINAPI_DECL HWND WindowFromPoint(POINT pt);
WINAPI_DECL HWND ChildWindowFromPoint(HWND hwndParent, POINT pt);

// Geometry.
WINAPI_DECL void GetWindowRect(HWND hwnd, LPRECT lpRect);
WINAPI_DECL void GetClientRect(HWND hwnd, LPRECT lpRect);
WINAPI_DECL void ClientToScreen(HWND hwnd, LPPOINT lpPoint);
WINAPI_DECL void ScreenToClient(HWND hwnd, LPPOINT lpPoint);
WINAPI_DECL void MapWindowPoints(HWND hwndFrom, HWND hwndTo, LPPOINT lppt, UINT cPoints);
WINAPI_DECL void AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
WINAPI_DECL void AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);

// Show, move, size and z-order.
WINAPI_DECL BOOL ShowWindow(HWND hwnd, int nCmdShow);
WINAPI_DECL BOOL SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy,
                              UINT fuFlags);
WINAPI_DECL void MoveWindow(HWND hwnd, int x, int y, int nWidth, int nHeight, BOOL fRepaint);
WINAPI_DECL void BringWindowToTop(HWND hwnd);
WINAPI_DECL BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* lpwndpl);
WINAPI_DECL BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* lpwndpl);
WINAPI_DECL BOOL CloseWindow(HWND hwnd);
WINAPI_DECL BOOL OpenIcon(HWND hwnd);
// Returns non-zero when the window was disabled before.
WINAPI_DECL BOOL EnableWindow(HWND hwnd, BOOL fEnable);

// Activation, focus and capture.
WINAPI_DECL HWND SetActiveWindow(HWND hwnd);
WINAPI_DECL HWND GetActiveWindow(void);
WINAPI_DECL HWND SetFocus(HWND hwnd);
WINAPI_DECL HWND GetFocus(void);
WINAPI_DECL HWND SetCapture(HWND hwnd);
WINAPI_DECL void ReleaseCapture(void);
WINAPI_DECL HWND GetCapture(void);
WINAPI_DECL HWND GetLastActivePopup(HWND hwndOwner);

// Rectangles: empty when right <= left or bottom <= top.
WINAPI_DECL void SetRect(LPRECT lprc, int left, int top, int right, int bottom);
WINAPI_DECL void SetRectEmpty(LPRECT lprc);
WINAPI_DECL void CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
WINAPI_DECL BOOL IsRectEmpty(const RECT* lprc);
WINAPI_DECL BOOL EqualRect(const RECT* lprc1, const RECT* lprc2);
WINAPI_DECL BOOL PtInRect(const RECT* lprc, POINT pt);
WINAPI_DECL void OffsetRect(LPRECT lprc, int dx, int dy);
WINAPI_DECL void InflateRect(LPRECT lprc, int dx, int dy);
// Non-zero when the result is not empty; an empty result is all zero.
WINAPI_DECL BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
WINAPI_DECL BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
WINAPI_DECL BOOL SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
