// What the main window asks of modules that are not built yet, each answered as a system without
// them would answer: no layers, no icons, no vectors, no tool boxes.
// TODO: each of these moves to its module (layers, icons, vectors, tool boxes, zoom target) and is
// then called there.
#pragma once

#include <windows.h>

// Tools, zoom target, layers, icons and vectors.
BOOL ZoomTargetShown();
void EraseZoomTarget();
BOOL LayerTableEmpty();
BOOL IsVectorEditOpen();
WORD VectorDisplayFlags();
BOOL BitmapsAvailable();
BOOL HasIconList();
BOOL AnyIconShown();
DWORD ActiveLayerDba();
BOOL HasIconListCopy();
WORD RibbonTemplate();   // the template of the tool box in the ribbon slot, 0 when none
WORD PaletteTemplate();
BOOL ToponymFamilyExists();
BOOL ColorsWindowOpen();

// TODO: the picture adjustments come with the Colours window: the 7 applied values (zeros without
// it) and their application again.
void GetAppliedAdjustments(BYTE adjustments[7]);
void ApplyAdjustments(const BYTE adjustments[7]);
// TODO: the theme names come with the themes and scales; meanwhile no theme has a name (FALSE,
// buffer emptied).
BOOL GetThemeName(short theme, LPSTR buffer);
// TODO: the map window's callback table (TCartoWnd::AddCallback / RemoveCallback); meanwhile
// nothing is registered and no callback is ever called. 1 as if registered or removed.
typedef void (*TMapCallbackProc)(WORD wParam, WORD data);
short MapAddCallback(TMapCallbackProc proc, WORD data);
short MapRemoveCallback(TMapCallbackProc proc);
// TODO: the navigation target comes with the map window's zoom target; meanwhile it is not drawn.
void ShowZoomTarget(short x, short y);
