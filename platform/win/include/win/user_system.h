// USER system settings: metrics, colours, dialog base units and timing settings.
//
// The metrics are a fixed profile (800 x 600 from the machine file, 20-pixel captions, 18-pixel
// menu bars, 4-pixel frames, 17-pixel scroll bars, a 16-pixel System font); tests may override
// any value (winplat/user.h).
#pragma once

#include "win/user_defs.h"

// The value of an SM_ index; 0 for an index out of range.
WINAPI_DECL int GetSystemMetrics(int nIndex);
// COLORREF 0x00BBGGRR of a COLOR_ index; 0 for an unknown index.
WINAPI_DECL DWORD GetSysColor(int nIndex);
// Sets the colours, then sends WM_SYSCOLORCHANGE to every top-level window before returning, then
// invalidates every window (frame and client, with erase). Unknown indexes are skipped.
WINAPI_DECL void SetSysColors(int cElements, const int* lpaElements, const COLORREF* lpaRgbValues);
// MAKELONG(average width, height) of the System font: (8, 16).
WINAPI_DECL DWORD GetDialogBaseUnits(void);
WINAPI_DECL UINT GetDoubleClickTime(void);
WINAPI_DECL void SetDoubleClickTime(UINT uInterval);
WINAPI_DECL BOOL SwapMouseButton(BOOL fSwap);
