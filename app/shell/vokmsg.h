// The private window messages of the program.
#pragma once

#include <windows.h>

#include "winbase.h"  // UM_AFTERPAINT (WM_USER + 500)

#define UM_RUNCALLBACKS (WM_USER + 100)        // wParam a window; the map window runs its callbacks
#define UM_MAPSTARTUP (WM_USER + 101)          // the map window's start-up sequence
#define UM_INTLCHANGED (WM_USER + 102)         // WIN.INI [intl] re-read; the WM_WININICHANGE params
#define UM_PREFSCHANGED (WM_USER + 103)        // preferences accepted
#define UM_IMAGECOLORS (WM_USER + 104)         // picture adjustments applied
#ifndef UM_USERBASEOPENED
#define UM_USERBASEOPENED (WM_USER + 105)
#define UM_USERBASECLOSED (WM_USER + 106)
#endif
#define UM_TOPONYMSADDED (WM_USER + 107)
#define UM_LOCATEPRIVATE (WM_USER + 108)       // private to the Locate dialog
#define UM_COLORCHANGED (WM_USER + 110)        // from an RGB selector to its dialog
#define UM_SCALEWNDCLOSED (WM_USER + 111)
#define UM_SHEETSCLOSED (WM_USER + 112)
#ifndef UM_LOCKTIMEOUT
#define UM_LOCKTIMEOUT (WM_USER + 113)
#define UM_LOCKTICK (WM_USER + 114)            // wParam ticks left
#endif
#define UM_TOOLBOXINIT (WM_USER + 115)         // wParam -1
#define UM_ICONLISTCHANGED (WM_USER + 116)     // wParam the change code
#define UM_ACTIVELAYERCHANGED (WM_USER + 117)
#define UM_ENABLESELECT (WM_USER + 118)        // wParam 1 when graphic types exist
#define UM_CURRENTITEMCHANGED (WM_USER + 119)  // wParam 1 selected; lParam {item, layer} addresses
