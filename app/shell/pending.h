// What the main window asks of modules that are not built yet, each answered as a system without
// them would answer: no layers, no icons, no vectors, no tool boxes.
// TODO: each of these moves to its module (layers, icons, vectors, tool boxes, zoom target) and is
// then called there.
#pragma once

#include <windows.h>

// Layers, icons and vectors.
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

// The layer list (TODO: the content's TLayerList): its drawing and its item cycling.
void DrawLayers(HDC hdc);
BOOL LayersCycling();
// The map sheets window's TMapSheetsWnd::Update, for the map window (sheetwnd.cpp).
class TMapSheetsWnd;
void UpdateMapSheets(TMapSheetsWnd* window, POINT* point);
// TODO: the picture adjustments come with the Colours window: the 7 applied values (zeros without
// it) and their application again.
void GetAppliedAdjustments(BYTE adjustments[7]);
void ApplyAdjustments(const BYTE adjustments[7]);
// The theme names are the navigation's (themes.h); declared here for the status window.
BOOL GetThemeName(short theme, LPSTR buffer);
// The map window's callback table: TCartoWnd::AddCallback / RemoveCallback of the map window
// object (0 without one).
// TODO: callers may call the map window directly; then these go.
typedef void (*TMapCallbackProc)(WORD wParam, WORD data);
short MapAddCallback(TMapCallbackProc proc, WORD data);
short MapRemoveCallback(TMapCallbackProc proc);
// TODO: the Colours window and the picture adjustments (its module): CanClose agrees, nothing is
// applied.
BOOL ColorDlgCanClose();
short ApplyAdjustments(LONG_PTR arg, short kind);
// TODO: the selected-layer list's item cycling after a new frame (the layers' module).
void RefreshLayerDisplay();
// TODO: the palette's put-aside tool (the tool boxes' module): none.
class TTool;
TTool* SavedPaletteTool();
