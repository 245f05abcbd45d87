// Stepping the graphic types through the displayed layers on a 55 ms timer, and picking.
#include "cartownd.h"
#include "geocontext.h"
#include "graphsel.h"
#include "layerint.h"
#include "layerlst.h"

namespace {
enum { CycleMs = 55 };
}

void TLayerList::ResetCycle() {
  current = nullptr;
  layer = 0;
  forced = nullptr;
}

void TLayerList::StopCycle() {
  if (timer) KillTimer(0, timer);
  timer = 0;
}

// One step of the loading: the types in order, and within a type the displayed layers. current is
// the object to load next and layer the address to load; the timer callback sends CY_NEXT whenever
// a load is done.
void TLayerList::Cycle(WORD command) {
  if (!LayerMapCanShow(*this) || !GraphicTypeHead()) {
    if (!GetGeoContext()->IsValid()) MessageBeep(0);
    // Nothing can be loaded now: a running stepping stops rather than tick on.
    StopCycle();
    ResetCycle();
    if (CartoWnd) CartoWnd->Redraw(0, 0);
    return;
  }
  // The command packs both parts: 0xC005 is CY_SELECT for type 5.
  WORD action = command & 0xE000;
  short id = short(command & 0x1FFF);
  BOOL start = FALSE;
  BOOL reset = action == CY_RESET || action == CY_RELOAD;

  if (action == CY_SELECT) {
    if (forced) {
      reset = TRUE;
    } else {
      // A running stepping needs no change if the type is still ahead; if it has been passed, all
      // starts over. With nothing running only this type is flushed and loaded, as forced.
      TGraphicSelect* from = current ? current->First()->NextType() : GraphicTypeHead();
      TGraphicSelect* found = nullptr;
      for (TGraphicSelect* t = from; t && !found; t = t->NextType())
        if (t->TypeId() == id) found = t;
      if (current) {
        if (!found) reset = TRUE;
        else return;  // the stepping will reach it
      } else {
        if (!found) return;
        forced = found;
        found->Flush(FALSE);
        start = TRUE;
      }
    }
  }
  if (reset) {
    for (TGraphicSelect* t = GraphicTypeHead(); t; t = t->NextType()) t->Flush(FALSE);
    // The map is repainted without layers before they are loaded again.
    SetState(LL_NODRAW, TRUE);
    LayerMapRepaint();
    SetState(LL_NODRAW, FALSE);
    ResetCycle();
    current = GraphicTypeHead();
    start = TRUE;
  } else if (action == CY_NEXT && current) {
    // With layer 0 the type has loaded all layers in one go, so slot stays -1 and the next type
    // follows.
    short slot = -1;
    if (layer) slot = Step(LS_NEXTSHOWN, &layer);
    if (slot < 0) {
      layer = 0;
      // A forced type is the only one of its run, so there is no next type.
      if (forced) {
        current = nullptr;
        forced = nullptr;
      } else {
        current = current->First()->NextType();
        start = TRUE;
      }
    } else {
      current = current->First()->ObjectAt(WORD(slot));
    }
  }

  if (!current && forced) current = forced;
  if (start && current) {
    short slot = Step(LS_FIRSTSHOWN, &layer);
    if (slot < 0) {
      StopCycle();
      ResetCycle();
      return;
    }
    TGraphicSelect* t = current->First();
    while (t && !t->IsVisible(FALSE)) t = t->NextType();
    current = t ? t->ObjectAt(WORD(slot)) : nullptr;
  }
  if (current) {
    if (current->LoadsAllLayers()) layer = 0;
    // One timer serves the whole run; it belongs to no window, hence KillTimer with 0 in
    // StopCycle.
    if (!timer) timer = SetTimer(0, 0, CycleMs, OnCycleTimer);
    return;
  }
  StopCycle();
  if (!forced) {
    DrawLayers(0);
  } else {
    forced = nullptr;
    LayerMapRepaint();
  }
}

void CALLBACK TLayerList::OnCycleTimer(HWND, UINT, UINT, DWORD) {
  TLayerList* list = CurrentLayerList();
  if (!list || !list->current) {
    if (list) list->StopCycle();
    return;
  }
  TGraphicSelect* type = list->current->First();
  // Hidden types count as done: clearing layer makes CY_NEXT go to the next type. A 0 from
  // LoadLayer keeps the same object for the next tick.
  short done = 1;
  if (type->IsVisible(FALSE)) {
    done = list->current->LoadLayer(list->current->LoadsAllLayers() ? 0 : list->layer);
  } else {
    list->layer = 0;
    type->Flush(FALSE);
  }
  if (done) list->Cycle(CY_NEXT);
}

void RefreshLayerDisplay() {
  if (TLayerList* l = CurrentLayerList()) l->Cycle(CY_RESET);
}

DWORD TLayerList::PickAt(short keys, POINT* point) {
  // Picking and stepping share stepPosition through Step, so no pick is made while the timer runs.
  if (!LayerMapCanShow(*this) || IsCycling() || !GraphicTypeHead()) return 0;
  BOOL continued = keys == -1;
  if (!continued) {
    UnselectCurrent();
    if (point) PickPointRef() = *point;
  }
  if (continued && !CurrentObject()) return 0;
  TGraphicSelect* preferred = PickTypeId() ? FindGraphicType(PickTypeId()) : nullptr;
  DWORD address = 0;
  short slot;
  if (continued) {
    address = PickLayer();
    // Sets the step position to the last pick's layer, so that Step goes on from there.
    slot = FindByAddress(address, TRUE);
  } else if (preferred) {
    slot = ActiveEntry(&address);
    if (slot >= 0) FindByAddress(address, TRUE);
  } else {
    slot = Step(LS_FIRSTSHOWN, &address);
  }
  DWORD startLayer = preferred ? ActiveLayerDba() : 0;
  while (slot >= 0 && address) {
    PickLayerRef() = address;
    BOOL inStart = startLayer && address == startLayer;
    TGraphicSelect* skip = inStart ? preferred : nullptr;
    TGraphicSelect* t;
    BOOL wrap = FALSE;  // the walk goes back to the head after the preferred type
    if (continued) {
      TGraphicSelect* was = CurrentObject()->First();
      // Resumes after the type that held the last item. In the start layer the preferred type came
      // first, so after it the head follows.
      t = (skip && was == preferred) ? GraphicTypeHead() : was->NextType();
    } else if (inStart) {
      t = preferred;
      wrap = TRUE;
    } else {
      t = GraphicTypeHead();
    }
    // In the start layer the preferred type is tried first and passed over later: types A, B, C
    // with B preferred are tried as B, A, C.
    while (t) {
      BOOL tried = t == preferred && wrap;
      if ((tried || t != skip) && t->IsVisible(FALSE)) {
        TGraphicSelect* object = t->ObjectAt(WORD(slot));
        if (object->Pick(address)) {
          if (CartoWnd) {
            EraseZoomTarget();
            object->Paint(CartoWnd->GetOwnDC());
          }
          return address;
        }
      }
      if (tried) {
        wrap = FALSE;
        t = GraphicTypeHead();
      } else {
        t = t->NextType();
      }
    }
    // Nothing here: the next displayed layer (from the first after the start layer), the start
    // layer not searched twice.
    continued = FALSE;
    // With a preferred type, layers 1, 2, 3 displayed and 2 active, the order is 2, 1, 3.
    slot = inStart ? Step(LS_FIRSTSHOWN, &address) : Step(LS_NEXTSHOWN, &address);
    while (slot >= 0 && startLayer && address == startLayer) slot = Step(LS_NEXTSHOWN, &address);
  }
  return 0;
}

DWORD TLayerList::PickNext() {
  if (!HasCurrentItem()) return 0;
  TGraphicSelect* object = CurrentObject();
  if (object->PickNext(PickLayer())) {
    if (CartoWnd) object->Paint(CartoWnd->GetOwnDC());
  } else {
    // The last item under the point was current: it is let go before the search goes on, so
    // that after the last item of all none is current.
    UnselectCurrent();
    PickAt(-1, nullptr);
  }
  return PickLayer();
}
