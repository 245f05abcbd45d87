// What the shell's windows ask of the modules above them, declared here so that the shell need not
// include their headers; each is defined in the module named beside it.
#pragma once

#include <windows.h>

#include "colors.h"  // the picture adjustments and the Colours window, for their callers here

// The vector module's (vectoctl.h), declared here for the main window's menus.
BOOL IsVectorEditOpen();
WORD VectorDisplayFlags();
// Defined by the bitmap library and the icons (content/bitmaps.h, icons.h).
BOOL BitmapsAvailable();
BOOL HasIconList();
BOOL AnyIconShown();
BOOL HasIconListCopy();
// The tool boxes' (toolbox.h): the templates of the tool boxes in the slots, 0 when none.
WORD RibbonTemplate();
WORD PaletteTemplate();
BOOL ToponymFamilyExists();  // the toponym store's (content/toponym.cpp)

// The theme names are the navigation's (themes.h); declared here for the status window.
BOOL GetThemeName(short theme, LPSTR buffer);
// The map window's callback table: TCartoWnd::AddCallback / RemoveCallback of the map window
// object (0 without one).
// TODO: callers may call the map window directly; then these go.
typedef void (*TMapCallbackProc)(WORD wParam, WORD data);
short MapAddCallback(TMapCallbackProc proc, WORD data);
short MapRemoveCallback(TMapCallbackProc proc);
// The palette's put-aside tool, 0 for none (the tool boxes').
class TTool;
TTool* SavedPaletteTool();
// The vector module's node markers (chaindrw.h), drawn before the layers while display flag 2 is set.
void DrawNodeMarkers(HDC hdc);
// Whether a layer still holds vectors (vecstore.h) and icons (iconsel.h: 2 present, 3 none, 4 its
// key lock refused).
BOOL LayerHasVectors(DWORD layer);
short LayerHasIcons(DWORD layer);
