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
// TODO: the Colours window and the picture adjustments (its module): CanClose agrees, nothing is
// applied.
BOOL ColorDlgCanClose();
short ApplyAdjustments(LONG_PTR arg, short kind);
// TODO: the selected-layer list's item cycling after a new frame (the layers' module).
void RefreshLayerDisplay();
// TODO: the palette's put-aside tool (the tool boxes' module): none.
class TTool;
TTool* SavedPaletteTool();
