// The selected-layer list's graphic types: their order, their per-layer objects and the drawing of
// the displayed layers.
#include <cstring>

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "dbsvc.h"
#include "geocontext.h"
#include "graphsel.h"
#include "layer.h"
#include "layerint.h"
#include "layerlst.h"
#include "pending.h"
#include "toolbox.h"
#include "vokmsg.h"

namespace {

// Keeps one graphic object per type for each slot of the layer list and draws the map from them.
// BuildSelectors() creates the two arrays and links them into the list of graphic types.
// DrawLayers() then walks the shown layers, and DrawOneLayer() has each visible type draw its
// object at the layer's slot. Objects and list entries match by index alone, so the arrays must be
// rebuilt when layers are added or removed. Nothing is drawn while a cycle runs.
TGraphicSelect* vectorArray = nullptr;
TGraphicSelect* iconArray = nullptr;

// The user base is open, the list has entries and the frame context is valid with an extent.
BOOL CanShowLayers(const TLayerList& list) {
  // Only the success of GetExtent() counts; the four values are dropped.
  double extent[4];
  return UserDb.IsOpen() && !list.IsEmpty() && GetGeoContext()->GetExtent(extent);
}

void Broadcast(UINT message, WPARAM wParam) {
  if (TAppWindow* w = GetMainWnd()) w->NotifyWindows(message, wParam, 0);
}

// Repaints the map window now.
void RepaintMap() {
  if (CartoWnd && CartoWnd->GetHandle()) {
    InvalidateRect(CartoWnd->GetHandle(), nullptr, TRUE);
    // UpdateWindow() sends WM_PAINT at once, so painting runs inside this call and the layer list
    // must already be in order.
    UpdateWindow(CartoWnd->GetHandle());
  }
}

}  // namespace

BOOL LayerMapCanShow(const TLayerList& list) { return CanShowLayers(list); }
void LayerMapRepaint() { RepaintMap(); }
void TellRibbonActiveLayer() {
  // Posted, so the caller goes on before the ribbon handles it; the message carries no layer.
  if (TToolBox* ribbon = GetRibbon()) PostMessage(ribbon->GetHandle(), UM_ACTIVELAYERCHANGED, 0, 0);
}
TGraphicSelect* VectorSelectors() { return vectorArray; }
TGraphicSelect* IconSelectors() { return iconArray; }

// 0 valid, -1 wrong count, -2 repeated id, -3 unknown id.
static short CheckTypeOrder(const short* ids) {
  // With types 1 and 2 present, {2, 1, -1} gives 0, {1, -1} gives -1, {1, 1, -1} gives -2 and {1,
  // 3, -1} gives -3.
  short n = 0;
  for (TGraphicSelect* t = GraphicTypeHead(); t; t = t->NextType()) ++n;
  short given = 0;
  while (ids[given] != -1 && given <= n) ++given;
  if (given != n) return -1;
  for (short i = 0; i < given; ++i)
    for (short j = 0; j < i; ++j)
      if (ids[i] == ids[j]) return -2;
  for (short i = 0; i < given; ++i)
    if (!FindGraphicType(ids[i])) return -3;
  return 0;
}

short TLayerList::SetTypeOrder(const short* ids) {
  if (!GraphicTypeHead()) return -1;
  short r = CheckTypeOrder(ids);
  if (r != 0) return r;
  TGraphicSelect* types[16];
  short n = 0;
  // All pointers are looked up before the first type is unlinked. The list is then emptied and
  // refilled, so the new order comes from the adds alone.
  for (; ids[n] != -1 && n < 16; ++n) types[n] = FindGraphicType(ids[n]);
  for (short i = n; i-- > 0;) RemoveGraphicType(types[i]);
  for (short i = n; i-- > 0;) AddGraphicType(types[i]);
  return 0;
}

void TLayerList::BuildSelectors(BOOL build) {
  BOOL existed = GraphicTypeHead() != nullptr;
  StopCycle();
  ResetCycle();
  short noted[8] = {-1};
  short notedCount = 0;
  // The order must be noted before the old arrays go, so that a rebuild keeps the order in use
  // instead of going back to the stored one.
  if (build && count) notedCount = ListGraphicTypes(noted);
  if (existed && (!build || !count)) Broadcast(UM_ENABLESELECT, 0);
  ForgetCurrentItem();
  if (iconArray) {
    // Flushed and unlinked before deletion; otherwise the type list would keep pointers to deleted
    // objects.
    iconArray->Flush(TRUE);
    RemoveGraphicType(iconArray);
    DeleteIconSelectors(iconArray);
    iconArray = nullptr;
  }
  if (vectorArray) {
    vectorArray->Flush(TRUE);
    RemoveGraphicType(vectorArray);
    DeleteVectorSelectors(vectorArray);
    vectorArray = nullptr;
  }
  if (!build || !count) return;
  vectorArray = CreateVectorSelectors(count);
  if (vectorArray) AddGraphicType(vectorArray->First());
  iconArray = CreateIconSelectors(count);
  if (iconArray) AddGraphicType(iconArray->First());
  if (!GraphicTypeHead()) return;
  if (notedCount == 2) {
    SetTypeOrder(noted);
  } else {
    TGraphicTypeEntry stored[2];
    static_cast<TUserDb&>(*document).LoadGraphicTypes(stored);
    short ids[3] = {short(stored[0].id), short(stored[1].id), -1};
    // The flags are set per type, even if SetTypeOrder() then rejects the stored order because a
    // type is absent. In that case the order made by the adds above stays.
    for (const TGraphicTypeEntry& e : stored)
      if (TGraphicSelect* t = FindGraphicType(short(e.id))) t->SetDisplayFlags(e.flags);
    SetTypeOrder(ids);
  }
  Cycle(CY_RESET);
  Broadcast(UM_ENABLESELECT, 1);
}

// Saves the order and display flags of the types (when the base closes).
void SaveGraphicTypeList(TUserDb& db) {
  TGraphicTypeEntry e[2] = {{1, -1}, {2, -1}};
  short n = 0;
  for (TGraphicSelect* t = GraphicTypeHead(); t && n < 2; t = t->NextType(), ++n)
    e[n] = TGraphicTypeEntry{DWORD(t->TypeId()), LONG(t->DisplayFlags())};
  // With no types present, the stored order and flags are left as they are.
  if (n) db.SaveGraphicTypes(e);
}

void TLayerList::SelectLayerTools(HDC hdc, DWORD address) {
  TLayer* l = address ? LayerAt(FindLayer(address)) : ActiveLayer();
  // Saved before the early return, because RestoreLayerTools() restores in any case. The pair must
  // not be nested: pen and brush hold only one set.
  SaveDC(hdc);
  if (!l) return;
  pen = CreatePen(l->lineStyle, l->PenWidth(), l->PenColor());
  if (pen) SelectObject(hdc, pen);
  LOGBRUSH lb = {UINT(l->brushKind), l->BrushColor(), UINT_PTR(l->hatch)};
  brush = CreateBrushIndirect(&lb);
  if (brush) SelectObject(hdc, brush);
  SetBkMode(hdc, l->bkMode);
  SetBkColor(hdc, l->bkMode == TRANSPARENT ? RGB(255, 255, 255) : l->BrushBackColor());
}

void TLayerList::RestoreLayerTools(HDC hdc) {
  // The DC is restored first, since a pen or brush must not be deleted while it is selected.
  RestoreDC(hdc, -1);
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
  pen = 0;
  brush = 0;
}

// Draws one layer through the types from the tail back to the head; skip is drawn last.
void TLayerList::DrawOneLayer(HDC hdc, DWORD address, WORD slot, TGraphicSelect* skip, BOOL) {
  if (FindLayer(address) < 0) return;
  SelectLayerTools(hdc, address);
  for (TGraphicSelect* t = GraphicTypeTail(); t; t = t->PrevType())
    if (t != skip && t->IsVisible(FALSE)) t->ObjectAt(slot)->DrawLayer(address, hdc);
  if (skip && skip->IsVisible(FALSE)) skip->ObjectAt(slot)->DrawLayer(address, hdc);
  RestoreLayerTools(hdc);
}

void TLayerList::DrawLayers(HDC hdc) {
  if ((state & LL_NODRAW) || IsCycling()) return;
  if (!hdc) hdc = GetDrawDC();
  if (!hdc && CartoWnd) hdc = CartoWnd->GetOwnDC();
  if (!hdc) return;
  TZoomTarget::TSaved saved;
  BOOL target = CartoWnd != nullptr;
  // The zoom target is taken off before the layers are drawn and put back after them, at the end.
  if (target) CartoWnd->GetZoomTarget().Erase(&saved);
  if (CanShowLayers(*this) && GraphicTypeHead()) {
    if (VectorDisplayFlags() & 2) DrawNodeMarkers(hdc);
    TGraphicSelect* preferred = PickTypeId() ? FindGraphicType(PickTypeId()) : nullptr;
    DWORD activeAddress = preferred ? ActiveLayerDba() : 0;
    WORD activeSlot = 0;
    BOOL activeShown = FALSE;
    // The walk below moves stepPosition, so it is kept and put back for any other walk over the
    // list.
    WORD keep = stepPosition;
    DWORD address = 0;
    for (short slot = Step(LS_LASTSHOWN, &address); slot >= 0; slot = Step(LS_PREVSHOWN, &address)) {
      // With a preferred type, the active layer is held back and drawn on top. If slots 0, 1 and 2
      // are shown and 1 is active, the order is 2, 0, 1, and within slot 1 the preferred type
      // comes last.
      if (preferred && address == activeAddress) {
        activeSlot = WORD(slot);
        activeShown = TRUE;
        continue;
      }
      DrawOneLayer(hdc, address, WORD(slot), nullptr, FALSE);
    }
    if (activeShown) DrawOneLayer(hdc, activeAddress, activeSlot, preferred, TRUE);
    stepPosition = keep;
  }
  // Overlay tools paint after the layers, on the map window's own DC if there is one, even when
  // hdc is another. This also happens when no layer can be shown.
  if (TTool* tool = GetCurrentTool(); tool && (tool->Kind() & TK_OVERLAY))
    static_cast<TEditTool*>(tool)->Paint(CartoWnd ? CartoWnd->GetOwnDC() : hdc);
  if (TTool* aside = SavedPaletteTool(); aside && aside != GetCurrentTool() && (aside->Kind() & TK_OVERLAY))
    static_cast<TEditTool*>(aside)->Paint(CartoWnd ? CartoWnd->GetOwnDC() : hdc);
  if (CartoWnd) {
    CartoWnd->DrawFrame(hdc);
    if (target) CartoWnd->GetZoomTarget().Restore(&saved);
  }
}

void TLayerList::FlushTypes() {
  StopCycle();
  ResetCycle();
  for (TGraphicSelect* t = GraphicTypeHead(); t; t = t->NextType()) t->Flush(FALSE);
  RepaintMap();
}

BOOL HideGraphicType(short id) {
  TGraphicSelect* t = FindGraphicType(id);
  if (!t) return FALSE;
  TLayerList* list = CurrentLayerList();
  // During a cycle a type that is visible is refused, so the cycle keeps its objects.
  if (list && list->IsCycling() && t->IsVisible(FALSE)) return FALSE;
  t->Flush(FALSE);
  RepaintMap();
  return TRUE;
}

void DrawLayers(HDC hdc) {
  if (TLayerList* l = CurrentLayerList()) l->DrawLayers(hdc);
}

BOOL LayersCycling() {
  TLayerList* l = CurrentLayerList();
  return l && l->IsCycling();
}
