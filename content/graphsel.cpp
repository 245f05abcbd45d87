// The graphic-type list, the current item, the base select tool and the active-layer tool.
#include "graphsel.h"

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "layer.h"
#include "layerlst.h"
#include "layerint.h"
#include "vokmsg.h"

namespace {

// The links live with the types and are reached through NextLink and PrevLink; head and tail are
// either both null or both set.
TGraphicSelect* head = nullptr;
TGraphicSelect* tail = nullptr;
short pickType = 0;

// Item and object are separate: the base Pick leaves an object current with item 0, which is why
// HasCurrentItem tests both.
DWORD currentItem = 0;
DWORD pickLayer = 0;
POINT pickPoint = {0, 0};
TGraphicSelect* currentObject = nullptr;
// Static, because its address travels in lParam and must outlive Announce; the next announcement
// overwrites it.
DWORD messageBlock[2] = {0, 0};

void Announce(WPARAM selected, DWORD item) {
  messageBlock[0] = item;
  messageBlock[1] = pickLayer;
  if (TAppWindow* w = GetMainWnd()) w->NotifyWindows(UM_CURRENTITEMCHANGED, selected, (LPARAM)messageBlock);
}

BOOL InList(TGraphicSelect* type) {
  for (TGraphicSelect* t = head; t; t = t->NextType())
    if (t == type) return TRUE;
  return FALSE;
}

}  // namespace

// --- the type list ---

void AddGraphicType(TGraphicSelect* type) {
  // Linking a type that is already in the list would overwrite its links and could close the list
  // into a loop.
  if (!type || InList(type)) return;
  *type->PrevLink() = nullptr;
  *type->NextLink() = head;
  if (head) *head->PrevLink() = type;
  head = type;
  // The first type added is both ends of the list; later ones go in front and leave tail alone.
  if (!tail) tail = type;
}

void RemoveGraphicType(TGraphicSelect* type) {
  if (!type || !InList(type)) return;
  TGraphicSelect* prev = type->PrevType();
  TGraphicSelect* next = type->NextType();
  // A missing neighbour means the type stood at that end, so head or tail moves instead of a link.
  if (prev) *prev->NextLink() = next;
  else head = next;
  if (next) *next->PrevLink() = prev;
  else tail = prev;
  *type->NextLink() = nullptr;
  *type->PrevLink() = nullptr;
}

TGraphicSelect* GraphicTypeHead() { return head; }
TGraphicSelect* GraphicTypeTail() { return tail; }

short ListGraphicTypes(short* buffer) {
  short n = 0;
  // With types 2 and 1 in the list the buffer becomes 2, 1, -1 and the answer is 2.
  for (TGraphicSelect* t = head; t; t = t->NextType()) buffer[n++] = t->TypeId();
  buffer[n] = -1;
  return n;
}

TGraphicSelect* FindGraphicType(short id) {
  for (TGraphicSelect* t = head; t; t = t->NextType())
    if (t->TypeId() == id) return t;
  return nullptr;
}

void SetPickType(TGraphicSelect* type) { pickType = type ? type->TypeId() : 0; }
void ClearPickType() { pickType = 0; }
void PreferIconPick() {
  // Without an icon type the earlier preference stays as it was.
  if (TGraphicSelect* t = FindGraphicType(GT_ICON)) SetPickType(t);
}
short PickTypeId() { return pickType; }

// --- the current item ---

BOOL HasCurrentItem() { return currentItem != 0 && currentObject != nullptr; }
DWORD CurrentItem() { return currentItem; }
DWORD PickLayer() { return pickLayer; }
DWORD& PickLayerRef() { return pickLayer; }
POINT& PickPointRef() { return pickPoint; }
TGraphicSelect* CurrentObject() { return currentObject; }
void SetCurrentObject(TGraphicSelect* object) { currentObject = object; }

void UnselectCurrent() {
  if (HasCurrentItem()) currentObject->Unselect();
}

void ForgetCurrentItem() {
  currentObject = nullptr;
  currentItem = 0;
}

// --- TGraphicSelect ---

TGraphicSelect::~TGraphicSelect() {
  // A dying object must not remain the current one, or the next UnselectCurrent would call through
  // a dangling pointer. Nothing is announced here.
  if (currentObject == this) ForgetCurrentItem();
}

void TGraphicSelect::LButtonDown(WORD keys, POINT* point) {
  if (TLayerList* l = CurrentLayerList()) l->PickAt(short(keys), point);
}

void TGraphicSelect::LButtonUp(WORD, POINT*) {}

void TGraphicSelect::RButtonDown(WORD, POINT*) {
  if (TLayerList* l = CurrentLayerList()) l->PickNext();
}

void TGraphicSelect::Activate() {}

short TGraphicSelect::Command(WORD) {
  // Unselect has to come before the forgetting, since it needs the current object and item to
  // announce the loss.
  if (currentObject) currentObject->Unselect();
  ForgetCurrentItem();
  return 0;
}

HCURSOR TGraphicSelect::GetCursor() { return CursorFromId(10); }

void TGraphicSelect::Show(BOOL shown) {
  if (shown) {
    if (TLayerList* l = CurrentLayerList()) l->Cycle(WORD(CY_SELECT + TypeId()));
  } else {
    HideGraphicType(TypeId());
  }
}

short TGraphicSelect::Pick(DWORD) {
  // Setting item 0 also announces the loss of an item that was current until now.
  SetCurrentItem(0);
  return 0;
}

void TGraphicSelect::Unselect() {
  if (currentObject != this) return;
  // The item is cleared before the announcement, so a window that asks for the current item
  // meanwhile gets 0; the old address travels in the message. The object itself stays current.
  DWORD old = currentItem;
  currentItem = 0;
  Announce(0, old);
}

BOOL TGraphicSelect::CanDelete() { return HoldsCurrentItem(); }

void TGraphicSelect::SetCurrentItem(DWORD item) {
  currentObject = this;
  // From item 5, setting 5 again is silent, 7 announces 7 selected without a separate message for
  // 5, and 0 announces 5 unselected. The state is already updated when the message goes out.
  DWORD previous = currentItem;
  currentItem = item;
  // Losing the item is announced as an unselection, never as item 0 selected.
  if (item && item != previous) Announce(1, item);
  else if (!item && previous) Announce(0, previous);
}

BOOL TGraphicSelect::HoldsCurrentItem() const { return currentObject == this && currentItem != 0; }

// --- record types and owner layers ---

namespace {
VS_TASK* T() { return UserDb.Area(); }
short N() { return UserDb.DbNumber(); }

WORD CurrentType() {
  uint16_t t = 0;
  // A failed call gives 0, which RecordType also uses for no type.
  return VsCurType(&t, T(), N()) == 0 ? t : 0;
}

DWORD CurrentAddress() {
  uint32_t a = 0;
  return VsCurAddr(&a, T(), N()) == 0 ? a : 0;
}

DWORD ReadAddressField(WORD field) {
  uint32_t a = 0;
  return VsFieldRead(field, &a, sizeof a, T(), N()) == 0 ? a : 0;
}

// The first member of set made current, with a read lock taken here when the set was free.
BOOL FirstMember(WORD set, BOOL ownerFromCur) {
  BOOL taken = FALSE;
  // Here taken tells whether this call placed the lock. It alone decides the release below, so a
  // lock the caller already held survives.
  if (ReadLockIfFree(UserDb, LS_SET, set, &taken) != 0) return FALSE;
  // With ownerFromCur the current record first becomes the set's owner. On success the member is
  // left current, so callers must save and restore the record they had.
  int r = ownerFromCur ? VsOwnerFromCur(set, T(), N()) : 0;
  if (r == 0) r = VsMemberFirst(set, T(), N());
  if (taken) FreeLock(UserDb, LS_SET, set);
  return r == 0;
}
}  // namespace

WORD RecordType(DWORD address) {
  if (!address || !UserDb.IsOpen()) return 0;
  // An address of 0 means nothing was current, and then there is nothing to put back at the end.
  DWORD saved = CurrentAddress();
  WORD type = 0;
  if (VsSetCur(address, T(), N()) == 0) type = CurrentType();
  if (saved) (void)VsSetCur(saved, T(), N());
  return type;
}

DWORD OwnerLayer(DWORD item) {
  if (!item || !UserDb.IsOpen()) return 0;
  DWORD saved = CurrentAddress();
  DWORD layer = 0;
  if (VsSetCur(item, T(), N()) == 0) {
    switch (CurrentType()) {
      // A node's layer is read from a chain attached to it: first one that starts there, then one
      // that ends there.
      case NODE: {
        BOOL taken = FALSE;
        (void)ReadLockIfFree(UserDb, LS_RECORD, NODE, &taken);
        BOOL chain = FirstMember(NODE_CHAINS_FROM, TRUE);
        // The first search may have moved the current record, so the node is made current again
        // before its other set is tried.
        if (!chain && VsSetCur(item, T(), N()) == 0) chain = FirstMember(NODE_CHAINS_TO, TRUE);
        if (taken) FreeLock(UserDb, LS_RECORD, NODE);
        if (chain && CurrentType() == CHAIN) layer = ReadAddressField(CHAIN_LAYER);
        break;
      }
      case CHAIN:
        layer = ReadAddressField(CHAIN_LAYER);
        break;
      case MULTICHAIN:
        // A multichain takes the layer of its first chain; the type is checked before a chain
        // field is read.
        if (FirstMember(MULTICHAIN_CHAINS, TRUE) && CurrentType() == CHAIN)
          layer = ReadAddressField(CHAIN_LAYER);
        break;
      case POLYGON:
        layer = ReadAddressField(POLYGON_LAYER);
        break;
      case CARTO_ICON:
        layer = ReadAddressField(CARTO_ICON_LAYER);
        break;
    }
  }
  if (saved) (void)VsSetCur(saved, T(), N());
  return layer;
}

// --- the active-layer tool ---

void TActiveLayerTool::LButtonDown(WORD keys, POINT* point) {
  TLayerList* list = CurrentLayerList();
  if (!list) return;
  DWORD found = list->PickAt(short(keys), point);
  if (!found) return;
  // A click on the layer that is already active changes no layer and just drops the current item.
  if (found == list->ActiveLayerDba()) {
    UnselectCurrent();
    return;
  }
  short index = FindLayer(found);
  // A layer that FindLayer does not know leaves the index unchanged, though the list still makes
  // it active.
  if (index >= 0) ActiveLayerIndexRef() = index;
  list->SetActive(found);
  TellRibbonActiveLayer();
}

// Releasing the button drops the item that the pick on button down may have made current, since
// this tool chooses a layer and not an item.
void TActiveLayerTool::LButtonUp(WORD, POINT*) { Command(0); }

short TActiveLayerTool::Command(WORD) {
  if (HasCurrentItem()) {
    UnselectCurrent();
    // The repaint removes the highlight of the dropped item, so it is skipped when there was none.
    if (CartoWnd && CartoWnd->GetHandle()) InvalidateRect(CartoWnd->GetHandle(), nullptr, TRUE);
  }
  return 0;
}

HCURSOR TActiveLayerTool::GetCursor() { return CursorFromId(13); }
