/*
 * Picks, highlights, deletes and loads the vector elements of the map through objects that share
 * one pick state. A pick fills the pick list around the pick point, and the current index then
 * walks through it, with the highlight drawn inverted so that a second drawing removes it. Loading
 * runs in steps over repeated calls, first the polygons, then the chains. The display flag
 * functions keep the stored flags, the menu checks and the map in step, and act only while an
 * array from CreateVectorSelectors exists.
 */
#include "vecsel.h"

#include <new>

#include "appwnd.h"
#include "framewk.h"
#include "cartownd.h"
#include "chaindrw.h"
#include "layer.h"
#include "msgbuf.h"
#include "polyring.h"
#include "vecpick.h"
#include "vecremove.h"
#include "vecstore.h"
#include "vectoctl.h"
#include "vectorres.h"
#include "vokres.h"
#include "spatial.h"

namespace {

TVectorSelect* firstObject = nullptr;
TGraphicSelect* nextLink = nullptr;
TGraphicSelect* prevLink = nullptr;
WORD liveObjects = 0;

// Pick state: the pick list's current entry (-1 none), the pick point and the pick layer.
short currentPick = -1;
POINT pickPoint = {0, 0};
short pickLayer = -1;

// Load state.
BOOL polygonPassDue = TRUE;
// The two flags give the load stage: both TRUE before a load, polygonPassDue alone FALSE while the
// polygon query runs, both FALSE while the chain query runs.
BOOL chainPassDue = TRUE;

// The snap option on while the object lives, as it was afterwards.
class TForcedSnap {
 public:
  TForcedSnap() : was(LOWORD(SetVectorToolOptions(TRUE, VO_AUTOSNAP))) {}
  ~TForcedSnap() { SetVectorToolOptions(was != 0, VO_AUTOSNAP); }

 private:
  WORD was;
};

// The result points into the pick list itself, so it must not be used after the list is freed. An
// index past the end gives nullptr.
const TPickItem* CurrentEntry() {
  TPickList& list = PickList();
  if (currentPick < 0 || list.IsEmpty() || WORD(currentPick) > list.LastIndex()) return nullptr;
  return list.First() + currentPick;
}

// Duplicates are dropped: when chains 3 and 4 both border polygon 7, the polygon is offered once.
void AddPick(WORD kind, WORD index) {
  TPickItem item{kind, index};
  if (PickList().Find(item) == 0xFFFF) PickList().Add(item);
}

void AddChainWithPolygons(short chain) {
  AddPick(PK_CHAIN, WORD(chain));
  const TChain* c = ChainAt(chain);
  if (!c) return;
  if (c->sideB >= 0) AddPick(PK_POLYGON, WORD(c->sideB));
  if (c->sideA >= 0) AddPick(PK_POLYGON, WORD(c->sideA));
}

// The current object is one of the vector objects.
BOOL VectorHoldsItem() {
  TGraphicSelect* o = CurrentObject();
  if (!o || !firstObject || !liveObjects) return FALSE;
  // The objects lie in one array, so an address from its start up to, but not including, its end
  // belongs to a vector object.
  const BYTE* p = reinterpret_cast<const BYTE*>(o);
  const BYTE* b = reinterpret_cast<const BYTE*>(firstObject);
  return p >= b && p < b + DWORD(sizeof(TVectorSelect)) * liveObjects;
}

HDC MapDC() { return CartoWnd ? CartoWnd->GetOwnDC() : 0; }

void CheckItem(WORD id, WORD flag) {
  TAppWindow* app = GetMainWnd();
  HMENU menu = app ? GetMenu(app->GetHandle()) : 0;
  if (menu) CheckMenuItem(menu, id, MF_BYCOMMAND | (VectorDisplayFlags(flag) ? MF_CHECKED : MF_UNCHECKED));
}

// lParam 0 toggles with menus FALSE, as the check is set right here. With the -1 that
// SetVectorDisplayFlags sends, only the check is refreshed, so the message cannot toggle the flag
// again.
void FlagCommand(WORD id, WORD flag, LPARAM lParam) {
  if (lParam == 0) SetVectorDisplayFlags(flag, !VectorDisplayFlags(flag), FALSE);
  CheckItem(id, flag);
}

}  // namespace

TVectorSelect::TVectorSelect() { ++liveObjects; }
TVectorSelect::~TVectorSelect() {
  if (liveObjects) --liveObjects;
}

TGraphicSelect* TVectorSelect::First() { return firstObject; }
TGraphicSelect** TVectorSelect::NextLink() { return &nextLink; }
TGraphicSelect** TVectorSelect::PrevLink() { return &prevLink; }

void TVectorSelect::Paint(HDC dc) {
  const TPickItem* item = CurrentEntry();
  if (!item || !dc || !VectorHoldsItem()) return;
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // R2_NOT inverts the pixels, so the same call shows the highlight and later erases it; Unselect
  // and PickNext depend on this.
  SetROP2(dc, R2_NOT);
  switch (item->kind) {
    case PK_NODE:
      if (const TNode* n = NodeAt(short(item->index))) Ellipse(dc, n->x - 10, n->y - 10, n->x + 10, n->y + 10);
      break;
    case PK_CHAIN:
      if (TChain* c = ChainAt(short(item->index))) {
        HDC previous = SetDrawDC(dc);
        DrawChain(*c);
        SetDrawDC(previous);
      }
      break;
    case PK_POLYGON:
      if (TPolygon* p = PolygonAt(short(item->index))) HighlightPolygon(dc, *p);
      break;
  }
  SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// Drops the pick without touching the screen, unlike Unselect, which first draws the highlight
// again to erase it.
void TVectorSelect::Reset() {
  if (!CurrentEntry()) return;
  currentPick = -1;
  if (TGraphicSelect* o = CurrentObject()) o->TGraphicSelect::Unselect();
}

void TVectorSelect::Show(BOOL shown) { SetVectorDisplayFlags(VD_SHOWN, shown, TRUE); }

short TVectorSelect::Pick(DWORD layer) {
  TForcedSnap snap;
  PickList().Free();
  currentPick = -1;
  pickPoint = PickPointRef();
  pickLayer = FindLayer(layer);
  PickVectorAt();
  PickList().Sort();
  if (PickList().IsEmpty()) return 0;
  currentPick = 0;
  SetCurrentItem(Getda());
  return 1;
}

// Tries keys, then chains, then polygons, and stops at the first kind that yields something. A key
// gives its node and the chains found there, with the polygons on both their sides.
void TVectorSelect::PickVectorAt() {
  if (pickLayer < 0) return;
  // Keys at the snapped point.
  POINT p = pickPoint;
  // The snapped position replaces the pick point only on success. When it has no key on the pick
  // layer, the chain and polygon searches go on from the snapped point.
  if (FindKeyNear(&p, FALSE) >= 0) {
    pickPoint = p;
    LONG k = FirstKeyAt(p, pickLayer);
    if (k >= 0) {
      const TVertexKey first = VertexKeys().First()[k];
      if (first.node >= 0) AddPick(PK_NODE, WORD(first.node));
      for (; k >= 0; k = NextKeyAt(p, pickLayer)) {
        AddChainWithPolygons(VertexKeys().First()[k].chain);
      }
      return;
    }
  }
  short chain = PickChain(pickLayer, pickPoint);
  if (chain >= 0) {
    AddChainWithPolygons(chain);
    return;
  }
  short polygon = PickPolygon(pickPoint, pickLayer);
  if (polygon >= 0) AddPick(PK_POLYGON, WORD(polygon));
}

short TVectorSelect::PickNext(DWORD) {
  TForcedSnap snap;
  Paint(MapDC());
  TPickList& list = PickList();
  if (currentPick >= 0) ++currentPick;
  // The base version is called because the override would draw the highlight again and reset
  // currentPick. With three entries, index 2 has moved to 3, CurrentEntry gives nullptr, and the
  // list is freed and 0 returned.
  TGraphicSelect::Unselect();
  if (CurrentEntry()) {
    SetCurrentItem(Getda());
    return 1;
  }
  list.Free();
  currentPick = -1;
  return 0;
}

void TVectorSelect::Unselect() {
  if (!CurrentEntry()) return;
  Paint(MapDC());
  currentPick = -1;
  if (TGraphicSelect* o = CurrentObject()) o->TGraphicSelect::Unselect();
}

BOOL TVectorSelect::CanDelete() {
  const TPickItem* item = CurrentEntry();
  if (item && item->kind == PK_CHAIN) {
    const TChain* c = ChainAt(short(item->index));
    if (c && c->IsPolygonSide()) {
      char text[128], caption[32];
      LoadString(hInst, IDS_CHAIN_IN_POLYGON, text, sizeof text);
      LoadString(hInst, IDS_VECTOR_CAPTION, caption, sizeof caption);
      TAppWindow* app = GetMainWnd();
      ShellMessageBox(app ? app->GetHandle() : 0, text, caption, MB_OK | MB_ICONINFORMATION);
      return FALSE;
    }
  }
  return TRUE;
}

short TVectorSelect::DeleteCurrent() {
  const TPickItem* item = CurrentEntry();
  if (!item) return 0;
  short index = short(item->index);
  switch (item->kind) {
    case PK_CHAIN: {
      TChain* c = ChainAt(index);
      if (!c || c->IsPolygonSide()) return 0;
      short layer = c->layer;
      // The chain leaves the spatial index and its highlight is erased before DeleteChainRecord
      // replaces its flags with DI_HIDDEN. If the deletion fails, the index entry is put back but
      // the selection stays dropped.
      ChainIndex().RemoveItem(TChainRef{WORD(index), WORD(layer)});
      Unselect();
      if (DeleteChainRecord(index) != 0) {
        ChainIndex().Add(TChainRef{WORD(index), WORD(layer)});
        return 0;
      }
      RemoveChainFromDisplay(index, layer);
      return 1;
    }
    case PK_POLYGON: {
      TPolygon* p = PolygonAt(index);
      if (!p) return 0;
      short layer = p->layer;
      // The record goes first here, so a failure returns before the index, the selection or the
      // screen has changed.
      if (DeletePolygonRecord(index) != 0) return 0;
      PolygonIndex().RemoveItem(TPolygonRef{WORD(index), WORD(layer)});
      Unselect();
      RECT r = PolygonScreenRect(*p);
      InvalidateMapRect(&r, TRUE);
      ForgetPolygon(index);
      return 1;
    }
    default:
      return 0;  // nodes are not deleted by selection
  }
}

void TVectorSelect::Flush(BOOL) {
  polygonPassDue = chainPassDue = TRUE;
  currentPick = -1;
  PickList().Free();
  // Under the exclusive lock edits may be pending, so they are saved first, and SaveVectorLayers
  // frees the layers only when that succeeds.
  if (VectorLockState() & VL_EXCLUSIVE) SaveVectorLayers(TRUE);
  else FreeVectorLayers();
}

void TVectorSelect::DrawLayer(DWORD layer, HDC hdc) { DrawLayerVectors(layer, hdc); }

BOOL TVectorSelect::IsVisible(BOOL) { return VectorDisplayFlags(VD_SHOWN) != 0; }

// One call does one step, and 1 is returned only when both passes are through. The call in which
// the polygon query finishes begins the chain query, and the next call runs it. Locks are given
// back after each step unless held exclusively.
short TVectorSelect::LoadLayer(DWORD) {
  if (!LockVectorRecords('r')) return 0;
  short done = 0;
  {
    TBaseDatumScope datum;
    if (polygonPassDue) {
      VectorLoadCache().Empty();
      VectorPolygonQuery().BeginLoad(0);
      polygonPassDue = FALSE;
    }
    if (chainPassDue) {
      if (VectorPolygonQuery().Run()) {
        VectorChainQuery().Begin(0);
        chainPassDue = FALSE;
      }
    } else if (VectorChainQuery().Run()) {
      VectorLoadCache().Empty();
      polygonPassDue = chainPassDue = TRUE;
      done = 1;
    }
  }
  if (!(VectorLockState() & VL_EXCLUSIVE)) FreeVectorRecords();
  return done;
}

DWORD TVectorSelect::DisplayFlags() { return LOBYTE(VectorDisplayFlags()); }

void TVectorSelect::SetDisplayFlags(LONG flags) {
  WORD want = flags == -1 ? WORD(VD_DEFAULT) : WORD(flags & 0xFF);
  // Clears the surplus bits, then sets the lacking ones, so bits that are right already cause no
  // redraw. With 3 stored and 6 wanted, bit 1 is cleared, bit 4 set and bit 2 left alone.
  WORD off = WORD(VectorDisplayFlags() & ~want);
  if (off) SetVectorDisplayFlags(off, FALSE, TRUE);
  WORD on = WORD(want & ~VectorDisplayFlags());
  if (on) SetVectorDisplayFlags(on, TRUE, TRUE);
}

DWORD TVectorSelect::Getda() {
  const TPickItem* item = CurrentEntry();
  if (item) {
    switch (item->kind) {
      case PK_NODE:
        if (const TNode* n = NodeAt(short(item->index))) return n->address;
        break;
      case PK_CHAIN:
        if (const TChain* c = ChainAt(short(item->index))) return c->address;
        break;
      case PK_POLYGON:
        if (const TPolygon* p = PolygonAt(short(item->index))) return p->address;
        break;
    }
    return 0;
  }
  MessageBox(0, "Fonction TVectorSelect::Getda ===> Fichier vectoctl", "DEBUG no 27", MB_OK);
  return 0;
}

WORD SetVectorDisplayFlags(WORD bits, BOOL set, BOOL menus) {
  WORD before = VectorDisplayFlags();
  WORD after = set ? WORD(before | bits) : WORD(before & ~bits);
  // Stored before the messages go out, since the handlers read the flag back to set the menu
  // check.
  StoreVectorDisplayFlags(after);
  WORD changed = WORD(before ^ after);
  if (changed && liveObjects && firstObject) {
    TAppWindow* app = GetMainWnd();
    if (menus && app) {
      if (changed & VD_NODES) SendMessage(app->GetHandle(), WM_COMMAND, CM_VECTORNODE, -1);
      if (changed & VD_PATTERNS) SendMessage(app->GetHandle(), WM_COMMAND, CM_VECTORPATTERN, -1);
    }
    // The base Show is called because TVectorSelect::Show would come back into this function.
    if (bits & VD_SHOWN) firstObject->TGraphicSelect::Show((after & VD_SHOWN) != 0);
    else if (CartoWnd) CartoWnd->Redraw(nullptr, 0);
  }
  return WORD(before & bits);
}

void PreferVectorPick() {
  if (liveObjects && firstObject) SetPickType(firstObject);
}

WORD VectorSelectCount() { return liveObjects; }

BOOL CurrentPickItem(WORD* kind, WORD* index) {
  const TPickItem* item = CurrentEntry();
  if (!item) return FALSE;
  *kind = item->kind;
  *index = item->index;
  return TRUE;
}

void CmVectorNode(TAppWindow&, LPARAM lParam) { FlagCommand(CM_VECTORNODE, VD_NODES, lParam); }
void CmVectorPattern(TAppWindow&, LPARAM lParam) { FlagCommand(CM_VECTORPATTERN, VD_PATTERNS, lParam); }

TGraphicSelect* CreateVectorSelectors(WORD count) {
  if (!count) return nullptr;
  TVectorSelect* array = new (std::nothrow) TVectorSelect[count];
  if (!array) return nullptr;
  firstObject = array;
  return array;
}

void DeleteVectorSelectors(TGraphicSelect* first) {
  if (!first) return;
  if (first == firstObject) {
    currentPick = -1;
    PickList().Free();
    firstObject = nullptr;
  }
  // The cast restores the element type the array was created with, which delete[] needs to step
  // through it; each destructor lowers liveObjects.
  delete[] static_cast<TVectorSelect*>(first);
}
