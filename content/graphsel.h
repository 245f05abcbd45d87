// Graphic types: each kind of graphic item (vectors, icons) is a family of display objects, one
// per entry of the selected-layer list, which load the type's items of one layer, draw them, pick
// them and hold the current item. The types are linked in one global list whose order is the
// picking order; drawing runs through it backwards.
//
// A type's per-layer objects are one array of its class; only the first object (First) stands in
// the global list and represents the type. The object of a layer is ObjectAt(entry slot).
#pragma once

#include <windows.h>

#include "tool.h"

// Tool id of the select tool (the head type's first object).
enum { TOOL_SELECTGRAPHIC = 6104, TOOL_ACTIVELAYER = 6109 };
// Type ids.
enum { GT_VECTOR = 1, GT_ICON = 2 };

class TGraphicSelect : public TEditTool {
 public:
  TGraphicSelect() : TEditTool(TOOL_SELECTGRAPHIC) {}
  // Forgets the current item when this object holds it.
  ~TGraphicSelect() override;

  // TLayerList::PickAt with the keys and the point.
  void LButtonDown(WORD keys, POINT* point) override;
  void LButtonUp(WORD keys, POINT* point) override;
  // TLayerList::PickNext.
  void RButtonDown(WORD keys, POINT* point) override;
  void Activate() override;
  // The current object's Unselect, then no current object and no current item: 0.
  short Command(WORD id) override;
  // Cursor 10.
  HCURSOR GetCursor() override;
  // Paint (the highlight of the current item) and Reset stay pure.

  // Shown: the layer list steps the type (Cycle 0xC000 + type id); hidden: HideGraphicType.
  virtual void Show(BOOL shown);
  // Picks an item of the layer under the pick point (PickPointRef): the base makes this object
  // current with no item and answers 0; a type answers nonzero when it found an item.
  virtual short Pick(DWORD layer);
  // The next item under the pick point: nonzero when there is one.
  virtual short PickNext(DWORD layer) = 0;
  // Only for the current object: announces the current item unselected and forgets it.
  virtual void Unselect();
  // This object holds the current item.
  virtual BOOL CanDelete();
  virtual short DeleteCurrent() = 0;
  // Forgets the loaded items; all: also the type's shared data.
  virtual void Flush(BOOL all) = 0;
  virtual void DrawLayer(DWORD layer, HDC hdc) = 0;
  virtual short TypeId() = 0;
  // The first object of the type's array.
  virtual TGraphicSelect* First() = 0;
  // The type's (class-level) forward and backward link words of the global list.
  virtual TGraphicSelect** NextLink() = 0;
  virtual TGraphicSelect** PrevLink() = 0;
  // sizeof one object of the type's class.
  virtual WORD ElementSize() = 0;
  // force: the display flag alone; else also what the type needs to show now.
  virtual BOOL IsVisible(BOOL force) = 0;
  virtual BOOL LoadsAllLayers() = 0;
  // Loads a portion of the layer's items in view: 1 done, 0 call again.
  virtual short LoadLayer(DWORD layer) = 0;
  virtual DWORD DisplayFlags() = 0;
  virtual void ClearResults() = 0;
  // -1: the type's defaults.
  virtual void SetDisplayFlags(LONG flags) = 0;

  // The object of the type's array at slot (this object's array).
  TGraphicSelect* ObjectAt(WORD slot) {
    return reinterpret_cast<TGraphicSelect*>(reinterpret_cast<BYTE*>(First()) +
                                              DWORD(ElementSize()) * slot);
  }
  // The next and previous type of the global list (nullptr at the ends).
  TGraphicSelect* NextType() { return *NextLink(); }
  TGraphicSelect* PrevType() { return *PrevLink(); }

  // This object becomes the current object and item the current item; a new item is announced
  // with UM_CURRENTITEMCHANGED, wParam 1.
  void SetCurrentItem(DWORD item);
  BOOL HoldsCurrentItem() const;
};

// The global list of types.
// Puts the type (its first object) at the head.
void AddGraphicType(TGraphicSelect* type);
void RemoveGraphicType(TGraphicSelect* type);
TGraphicSelect* GraphicTypeHead();
TGraphicSelect* GraphicTypeTail();
// Writes the ids in list order followed by -1 (buffer of types + 1): the count.
short ListGraphicTypes(short* buffer);
TGraphicSelect* FindGraphicType(short id);
// Flushes the type and repaints the map window, unless the stepping runs and the type is still
// visible: TRUE when done.
BOOL HideGraphicType(short id);

// The preferred pick type (0 none).
void SetPickType(TGraphicSelect* type);
void ClearPickType();
// The icon type when the icon objects exist.
void PreferIconPick();
short PickTypeId();

// The current item.
BOOL HasCurrentItem();
DWORD CurrentItem();
// The layer searched, or in which the current item was found.
DWORD PickLayer();
DWORD& PickLayerRef();
// The map-window point of the last pick.
POINT& PickPointRef();
TGraphicSelect* CurrentObject();
void SetCurrentObject(TGraphicSelect* object);
// The current object's Unselect when an item is current.
void UnselectCurrent();
// Forgets the current object and item without announcing anything (the arrays are going).
void ForgetCurrentItem();

// The record type of the record at address (0 for 0); the current record is kept.
WORD RecordType(DWORD address);
// The address of the item's layer, 0 when it has none; the current record is kept.
DWORD OwnerLayer(DWORD item);

// The arrays of the two types, made by their modules: count objects, the first returned (nullptr
// when memory is short); Delete frees an array made by Create.
TGraphicSelect* CreateVectorSelectors(WORD count);
void DeleteVectorSelectors(TGraphicSelect* first);
TGraphicSelect* CreateIconSelectors(WORD count);
void DeleteIconSelectors(TGraphicSelect* first);

// The active-layer tool: a click on an item of another layer makes that layer active.
class TActiveLayerTool : public TTool {
 public:
  TActiveLayerTool() : TTool(TOOL_ACTIVELAYER, 0) {}
  void LButtonDown(WORD keys, POINT* point) override;
  void LButtonUp(WORD keys, POINT* point) override;
  void RButtonDown(WORD, POINT*) override {}
  void Activate() override {}
  short Command(WORD id) override;
  // Cursor 13.
  HCURSOR GetCursor() override;
};
