// Shared by the layer list's own files.
#pragma once

#include <windows.h>

class TLayerList;
class TGraphicSelect;
class TUserDb;

// The user base is open, the list has entries and the frame context is valid with an extent.
BOOL LayerMapCanShow(const TLayerList& list);
// The map window invalidated and repainted now.
void LayerMapRepaint();
// The first objects of the two types' arrays, nullptr when absent.
TGraphicSelect* VectorSelectors();
TGraphicSelect* IconSelectors();
// Stores the types' order and display flags for the user (the base is closing).
void SaveGraphicTypeList(TUserDb& db);
// UM_ACTIVELAYERCHANGED posted to the tool box of the ribbon slot, when one is open.
void TellRibbonActiveLayer();
