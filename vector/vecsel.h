// The vector graphic type: one object per displayed layer, through which the layer drawing loads,
// draws and picks that layer's nodes, chains and polygons, and the select and remove tools step
// through and delete them. Also the vector display flags with the Graphic > Vector menu checks.
#pragma once

#include <windows.h>

#include "graphsel.h"

class TAppWindow;

class TVectorSelect : public TGraphicSelect {
 public:
  TVectorSelect();
  ~TVectorSelect() override;

  void Paint(HDC dc) override;
  void Reset() override;
  void Show(BOOL shown) override;
  short Pick(DWORD layer) override;
  short PickNext(DWORD layer) override;
  void Unselect() override;
  BOOL CanDelete() override;
  short DeleteCurrent() override;
  void Flush(BOOL all) override;
  void DrawLayer(DWORD layer, HDC hdc) override;
  short TypeId() override { return GT_VECTOR; }
  TGraphicSelect* First() override;
  TGraphicSelect** NextLink() override;
  TGraphicSelect** PrevLink() override;
  WORD ElementSize() override { return sizeof(TVectorSelect); }
  BOOL IsVisible(BOOL force) override;
  BOOL LoadsAllLayers() override { return 1; }
  short LoadLayer(DWORD layer) override;
  DWORD DisplayFlags() override;
  void ClearResults() override {}
  void SetDisplayFlags(LONG flags) override;

  // The database address of the current pick item; without one a debug message box and 0.
  DWORD Getda();
  // Fills the pick list for the pick point and pick layer.
  void PickVectorAt();
};

// Sets or clears bits of the display flags: their previous state. When they changed and vector
// objects exist, with menus the Node and Pattern items are told (WM_COMMAND 1035 / 1036 with
// lParam -1), then the vector type is shown or hidden (bit 1) or the map window redrawn.
WORD SetVectorDisplayFlags(WORD bits, BOOL set, BOOL menus);
// The vector type is the one picking tries first (when its objects exist).
void PreferVectorPick();
// Live vector objects.
WORD VectorSelectCount();
// The current pick item (kind and index), FALSE when none.
BOOL CurrentPickItem(WORD* kind, WORD* index);

// Graphic > Vector > Node and Pattern: lParam 0 toggles the flag; the item's check follows it.
void CmVectorNode(TAppWindow& app, LPARAM lParam);
void CmVectorPattern(TAppWindow& app, LPARAM lParam);
