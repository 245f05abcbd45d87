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
// The map sheets window (TODO: TMapSheetsWnd::Update of its module).
class TMapSheetsWnd;
void UpdateMapSheets(TMapSheetsWnd* window, POINT* point);
