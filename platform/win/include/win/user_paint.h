// USER painting: update regions, WM_PAINT, BeginPaint/EndPaint, exposure and scrolling.
//
// Each window keeps an exact update region (client coordinates), an erase flag and a flag for its
// frame. WM_PAINT is synthesised (never queued) for a visible window whose region or frame needs
// painting, parents before children and siblings top first, when nothing else is retrievable.
// Top-level windows of a CS_SAVEBITS class keep the bits they cover and put them back when hidden,
// unless something beneath changed meanwhile (then what they uncover is invalidated).
#pragma once

#include "win/user_defs.h"

// WM_CTLCOLOR types.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// rc NULL = the whole client area. A window without WS_CLIPCHILDREN passes the invalidation on to
// the children it overlaps. hwnd NULL invalidates every window.
WINAPI_DECL void InvalidateRect(HWND hwnd, const RECT* rc, BOOL bErase);
// TODO: only the region's bounding box is invalidated.
WINAPI_DECL void InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL bErase);
WINAPI_DECL void ValidateRect(HWND hwnd, const RECT* rc);
// TODO: only the region's bounding box is validated.
WINAPI_DECL void ValidateRgn(HWND hwnd, HRGN hrgn);
// Sends WM_PAINT at once to the window, then to each descendant, that needs painting.
WINAPI_DECL void UpdateWindow(HWND hwnd);
// The update region's bounding box; non-zero when not empty. bErase sends a pending WM_ERASEBKGND.
WINAPI_DECL BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL bErase);
// Starts painting: WM_NCPAINT when the frame is invalid, a DC clipped to the update region (the
// own DC for CS_OWNDC), WM_ERASEBKGND when erasing is pending; the region is emptied. NULL for a
// bad window.
WINAPI_DECL HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
WINAPI_DECL void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
WINAPI_DECL BOOL RedrawWindow(HWND hwnd, const RECT* rcUpdate, HRGN hrgnUpdate, UINT flags);
// Moves the client pixels (or those of rcScroll) inside rcClip by (dx, dy); the uncovered part is
// invalidated with erase and the update region inside moves along. With rcScroll NULL the children
// move too.
WINAPI_DECL void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rcScroll, const RECT* rcClip);
