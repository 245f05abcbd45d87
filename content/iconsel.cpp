/*
 * Loads, draws, picks and edits the map icons of a layer. LoadLayer runs the spatial query, whose
 * Found callback turns records into hits in the object's sorted array; DrawLayer and Pick search
 * that array by snapshot position. Pick fills a hit list shared by the objects, Paint highlights
 * its current entry, and PickNext and Unselect step through it or drop it. Record changes run in a
 * transaction, and the array is touched only after that has succeeded. A bitmap missing from the
 * display snapshot is neither loaded, drawn nor picked.
 */
#include "iconsel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "azulon/azulon.h"
#include "bitmaps.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "dbsvc.h"
#include "framewk.h"
#include "icons.h"
#include "layerlst.h"
#include "vokres.h"
#include "vista/vista.h"

namespace {

TIconSelect* firstObject = nullptr;
TGraphicSelect* nextLink = nullptr;
TGraphicSelect* prevLink = nullptr;
WORD liveObjects = 0;
DWORD ribbonBitmap = 0;

// The hit list: below 64 KB of pick hits.
const size_t MaxHits = 3276;
std::vector<TPickHit> hitList;
short currentHit = -1;

VS_TASK* Task() { return UserDb.Area(); }
short Db() { return UserDb.DbNumber(); }

BOOL Less(const TIconHit& a, const TIconHit& b) { return TIconHit::Compare(a, b) < 0; }

void InvalidateMapRect(const RECT& r, BOOL erase) {
  if (!CartoWnd || !CartoWnd->GetHandle()) return;
  // Pending areas are painted first, so the new rectangle and its erase flag do not merge with an
  // older update region.
  UpdateWindow(CartoWnd->GetHandle());
  InvalidateRect(CartoWnd->GetHandle(), &r, erase);
}

// The entry of the display list's order at i, walking shown entries only.
BOOL Shown(const TIconDisplayEntry& e) { return (e.flags & IE_SHOWN) != 0; }

void AddPickHit(const TIconHit& h, DWORD bitmap) {
  if (hitList.size() >= MaxHits) return;
  hitList.push_back(TPickHit{h, bitmap});
}

}  // namespace

// The order keeps the hits of one bitmap together, which lets DrawLayer load its picture once, and
// sorts them by y, which lets Pick stop at the top edge.
int TIconHit::Compare(const TIconHit& a, const TIconHit& b) {
  if (a.position != b.position) return a.position < b.position ? -1 : 1;
  if (a.y != b.y) return a.y < b.y ? -1 : 1;
  if (a.x != b.x) return a.x < b.x ? -1 : 1;
  return 0;
}

const std::vector<TPickHit>& IconHitList() { return hitList; }
short CurrentIconHit() { return currentHit; }
void SetRibbonBitmap(DWORD bitmap) {
  ribbonBitmap = bitmap;
  // The redraw is needed because DrawLayer puts the ribbon's bitmap on top of the others while
  // icons are being picked.
  if (bitmap && PickTypeId() == GT_ICON && CartoWnd && CartoWnd->GetHandle())
    if (TLayerList* l = CurrentLayerList()) l->DrawLayers(0);
}
DWORD RibbonBitmap() { return ribbonBitmap; }

BOOL IconObjectsExist() { return liveObjects != 0; }

TIconSelect::TIconSelect() : query(this) {
  if (liveObjects++ == 0) TakeIconSnapshot(FALSE);
}

TIconSelect::~TIconSelect() {
  if (liveObjects) --liveObjects;
}

TGraphicSelect* TIconSelect::First() { return firstObject; }
TGraphicSelect** TIconSelect::NextLink() { return &nextLink; }
TGraphicSelect** TIconSelect::PrevLink() { return &prevLink; }

DWORD TIconSelect::DisplayFlags() { return IconFlags(); }

BOOL TIconSelect::IsVisible(BOOL force) {
  return (IconFlags() & IF_SHOWN) && (force || HasIconListCopy());
}

void TIconSelect::Show(BOOL shown) {
  WORD was = SetIconFlags(IF_SHOWN, shown);
  // The base is called by its qualified name: a virtual call would come back here, find the flag
  // already at its new value and do nothing.
  if (BOOL(was != 0) != BOOL(shown != 0) && firstObject)
    static_cast<TGraphicSelect*>(firstObject)->TGraphicSelect::Show(shown);
}

void TIconSelect::SetDisplayFlags(LONG flags) {
  // -1 asks for the defaults: IF_SHOWN is 4, so the mode bits are 0 and the icons are shown at 32
  // x 32.
  if (flags == -1) flags = IF_SHOWN;
  SetIconSizeMode(short(flags & IF_SIZEMODE), TRUE);
  Show((flags & IF_SHOWN) != 0);
}

void TIconSelect::ClearResults() {
  found.clear();
  loading = 0;
}

void TIconSelect::Flush(BOOL all) {
  // The count of live objects serves as the array's length, so the loop relies on each live object
  // belonging to that array.
  if (firstObject)
    for (WORD i = 0; i < liveObjects; ++i) firstObject[i].ClearResults();
  else
    ClearResults();
  if (all) FreeIconSnapshot();
}

void TIconSelect::AddHit(const TIconHit& hit) {
  found.insert(std::upper_bound(found.begin(), found.end(), hit, Less), hit);
}

BOOL TIconSelect::RemoveHit(DWORD address) {
  auto it = std::find_if(found.begin(), found.end(),
                         [address](const TIconHit& h) { return h.address == address; });
  if (it == found.end()) return FALSE;
  found.erase(it);
  return TRUE;
}

int TIconSelect::Found() {
  double point[2];
  if (VsFieldRead(14001, point, sizeof point, Task(), Db()) != 0) return 1;
  if (GroundToPixel(point, UserDb.Datum(), azulon::kSystemGeographic, nullptr, 0) !=
      azulon::kConverted)
    return 1;
  // The icon's address is taken before VsFindOwner, which makes the owning bitmap the current
  // record.
  uint32_t icon = 0;
  VsCurAddr(&icon, Task(), Db());
  if (VsFindOwner(BITMAP_CARTO_ICONS, Task(), Db()) != 0) return 1;
  uint32_t bitmap = 0;
  VsCurAddr(&bitmap, Task(), Db());
  short position = IconSnapshotIndex(bitmap);
  if (position >= 0)
    AddHit(TIconHit{icon, WORD(position), short(point[0]), short(point[1])});
  return 1;
}

short TIconSelect::LoadLayer(DWORD layer) {
  if (!UserDb.IsOpen()) return 1;
  char kind = 0;
  VsRecLockStatus(BITMAP_RECORD, &kind, Task(), Db());
  // When the bitmap record is free, both records are locked in one request; otherwise the lock
  // already held on it is left alone and only the icons are locked.
  BOOL group = kind == 'f';
  int r;
  if (group) {
    VS_LOCKREQ req[2] = {{BITMAP_RECORD, 'r'}, {CARTO_ICON, 'r'}};
    r = VsLockGroup(2, req, Task(), Db());
  } else {
    r = VsRecLock(CARTO_ICON, 'r', Task(), Db());
  }
  if (r != 0) {
    if (!group) return 0;
    // A trial lock on the bitmaps alone finds out which record was refused. If it was the bitmaps,
    // the icons are switched off and 1 ends the load; otherwise 0 reports the layer as unfinished.
    if (VsRecLock(BITMAP_RECORD, 'r', Task(), Db()) != 0) {
      LockFailedMessage(IDS_KIND_BITMAPS, 'r');
      SetIconFlags(IF_SHOWN, FALSE);
      return 1;
    }
    VsRecFree(BITMAP_RECORD, Task(), Db());
    return 0;
  }
  // A new layer starts the query afresh, while a repeated call for the same layer goes on without
  // a restart. A finished run sets loading to 0, so the next call starts again.
  if (layer != loading) {
    loading = layer;
    SetOwnerFilter(LONG(layer));
    query.Start();
  } else {
    SetOwnerFilter(LONG(layer));
  }
  BOOL done = query.RunCells();
  if (done) loading = 0;
  VsRecFree(CARTO_ICON, Task(), Db());
  if (group) VsRecFree(BITMAP_RECORD, Task(), Db());
  return done ? 1 : 0;
}

void TIconSelect::DrawLayer(DWORD layer, HDC hdc) {
  if (!UserDb.IsOpen()) return;
  BOOL iconMode = layer == ActiveLayerDba() && PickTypeId() == GT_ICON;
  char was = ReadLockBitmaps();
  if (!was) {
    SetIconFlags(IF_SHOWN, FALSE);
    return;
  }
  TBitmapBuffer buffer;
  if (!buffer.Buffer()) {
    if (was == 'f') VsRecFree(BITMAP_RECORD, Task(), Db());
    return;
  }
  BOOL purge = FALSE;
  auto drawBitmap = [&](const TIconDisplayEntry& e) {
    short position = IconSnapshotIndex(e.address);
    if (position < 0) return;
    // A key with y and x of -1000 sorts before the bitmap's hits in view, so lower_bound lands on
    // the first of them, or on another position when there are none. The picture is loaded only
    // after that test.
    TIconHit key{0, WORD(position), -1000, -1000};
    auto it = std::lower_bound(found.begin(), found.end(), key, Less);
    if (it == found.end() || it->position != WORD(position)) return;
    if (!LoadBitmapRecord(buffer.Buffer(), e.address)) return;
    for (; it != found.end() && it->position == WORD(position); ++it) {
      POINT p = {it->x, it->y};
      DrawBitmapIcon(hdc, &p, IconSizeMode(), buffer.Buffer());
    }
  };
  std::vector<TIconDisplayEntry> entries;
  if (TIconDisplayEntry* e = IconListEntries()) entries.assign(e, e + IconListCount());
  const TIconDisplayEntry* ribbon = nullptr;
  // Walking backwards draws the first list entry last and so on top; Pick walks forwards and
  // therefore meets the topmost bitmap first.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!Shown(*it)) continue;
    if (VsCheckStamp(it->address, it->stamp, Task(), Db()) == VS_DELETED) {
      // A deleted bitmap ends this pass; the purge waits until a read lock taken above has been
      // given back.
      purge = TRUE;
      break;
    }
    if (iconMode && it->address == ribbonBitmap) {
      ribbon = &*it;
      continue;
    }
    drawBitmap(*it);
  }
  if (ribbon) drawBitmap(*ribbon);
  if (was == 'f') VsRecFree(BITMAP_RECORD, Task(), Db());
  if (purge) PurgeIconList(0);
}

short TIconSelect::Pick(DWORD layer) {
  hitList.clear();
  currentHit = -1;
  if (!HasIconList()) return 0;
  short mode = std::min<short>(IconSizeMode(), ISM_POINT);
  // The inclusive square around the mouse follows the size mode: with p.x 100, mode 0 gives 84 to
  // 115 (32 pixels), mode 1 gives 92 to 107 (16) and the point marker 96 to 104 (9).
  int h = 16 >> mode, d = mode == ISM_POINT ? 0 : 1;
  POINT p = PickPointRef();
  int left = p.x - h, top = p.y - h, right = p.x + h - d, bottom = p.y + h - d;
  BOOL iconMode = PickTypeId() == GT_ICON;
  auto tryBitmap = [&](DWORD bitmap) {
    short position = IconSnapshotIndex(bitmap);
    if (position < 0) return;
    // The search starts just behind the last hit that can lie in the square and walks back by
    // falling y until it passes the top edge. x is tested for each hit, since it is ordered only
    // within one y.
    TIconHit key{0, WORD(position), short(right), short(bottom)};
    auto it = std::upper_bound(found.begin(), found.end(), key, Less);
    while (it != found.begin()) {
      --it;
      if (it->position != WORD(position) || it->y < top) break;
      if (it->x >= left && it->x <= right) AddPickHit(*it, bitmap);
    }
  };
  std::vector<TIconDisplayEntry> entries;
  if (TIconDisplayEntry* e = IconListEntries()) entries.assign(e, e + IconListCount());
  // The ribbon's bitmap is tried first because DrawLayer draws it last.
  if (iconMode && ribbonBitmap) tryBitmap(ribbonBitmap);
  for (const TIconDisplayEntry& e : entries) {
    if (!Shown(e) || (iconMode && e.address == ribbonBitmap)) continue;
    tryBitmap(e.address);
  }
  BOOL moveTool = (IconFlags() & IF_MOVETOOL) != 0;
  if (!hitList.empty()) {
    currentHit = 0;
    if (!moveTool) SetCurrentItem(hitList[0].hit.address);
    return 1;
  }
  if (!moveTool) TGraphicSelect::Pick(layer);
  return 0;
}

short TIconSelect::PickNext(DWORD layer) {
  BOOL moveTool = (IconFlags() & IF_MOVETOOL) != 0;
  if (!((moveTool && !hitList.empty()) || HoldsCurrentItem())) {
    if (!moveTool) TGraphicSelect::Pick(layer);
    return 0;
  }
  // With three hits, currentHit goes from 0 to 1 to 2, Paint clearing IF_NEXTHIT after each step.
  // The call after that finds no further hit, leaves the flag clear and lets Unselect empty the
  // list.
  if (currentHit >= 0 && size_t(currentHit) + 1 < hitList.size()) SetIconFlags(IF_NEXTHIT, TRUE);
  BOOL next = (IconFlags() & IF_NEXTHIT) != 0;
  // Unselect must run before the index moves on, as it invalidates the rectangle of the hit being
  // left.
  Unselect();
  if (next) {
    ++currentHit;
    if (!moveTool) SetCurrentItem(hitList[size_t(currentHit)].hit.address);
  }
  return 1;
}

void TIconSelect::Unselect() {
  if (currentHit >= 0 && size_t(currentHit) < hitList.size()) {
    const TIconHit& h = hitList[size_t(currentHit)].hit;
    POINT p = {h.x, h.y};
    RECT r;
    IconRect(IconSizeMode(), &p, &r);
    InvalidateMapRect(r, (IconFlags() & IF_ERASE) != 0);
  }
  if (!(IconFlags() & IF_MOVETOOL)) TGraphicSelect::Unselect();
  if (!(IconFlags() & IF_NEXTHIT)) {
    hitList.clear();
    currentHit = -1;
  }
}

void TIconSelect::Paint(HDC hdc) {
  if (currentHit < 0 || size_t(currentHit) >= hitList.size() || !hdc) return;
  const TPickHit& ph = hitList[size_t(currentHit)];
  POINT p = {ph.hit.x, ph.hit.y};
  short mode = IconSizeMode();
  SetIconDrawFlags(ID_INVERTED, TRUE);
  if (mode == ISM_POINT) {
    DrawBitmapIcon(hdc, &p, mode, nullptr);
  } else {
    BOOL taken = FALSE;
    if (UserDb.IsOpen() && ReadLockIfFree(UserDb, LS_RECORD, BITMAP_RECORD, &taken) == 0) {
      TBitmapBuffer buffer;
      if (buffer.Buffer() && LoadBitmapRecord(buffer.Buffer(), ph.bitmap))
        DrawBitmapIcon(hdc, &p, mode, buffer.Buffer());
      if (taken) FreeLock(UserDb, LS_RECORD, BITMAP_RECORD);
    }
  }
  SetIconDrawFlags(ID_INVERTED, FALSE);
  // The new icon's rectangle is taken out of the update region, which may still hold the
  // overlapping rectangle Unselect invalidated for the previous hit; repainting that part would
  // wipe out the highlight.
  if (IconFlags() & IF_NEXTHIT) {
    SetIconFlags(IF_NEXTHIT, FALSE);
    if (CartoWnd && CartoWnd->GetHandle()) {
      RECT r;
      IconRect(mode, &p, &r);
      ValidateRect(CartoWnd->GetHandle(), &r);
    }
  }
}

short TIconSelect::DeleteCurrent() {
  if (!DeleteIcon(this)) return 0;
  // DeleteIcon has to run first because it needs the current hit, which Unselect drops. IF_ERASE
  // makes Unselect erase the background, where the icon's picture would otherwise remain.
  SetIconFlags(IF_ERASE, TRUE);
  Unselect();
  SetIconFlags(IF_ERASE, FALSE);
  return 1;
}

BOOL CreateIcon(const TCartoIconRecord& record, DWORD bitmap, POINT pixel, TIconSelect* object) {
  if (!object || !bitmap || !UserDb.IsOpen()) return FALSE;
  short position = IconSnapshotIndex(bitmap);
  if (position < 0) return FALSE;
  TUserDb& db = UserDb;
  if (BeginTransaction(db, TR_ADD_ICON) != 0) return FALSE;
  uint32_t icon = 0;
  BOOL failed = LockWait(db, LS_RECORD, CARTO_ICON, 'w') != 0;
  if (!failed) failed = DbWrite.create(CARTO_ICON, &record, sizeof record, Task(), Db()) != 0;
  // The new icon's address is kept because connect works on the current record: once the bitmap is
  // set as owner, the icon is made current again.
  if (!failed) failed = VsCurAddr(&icon, Task(), Db()) != 0;
  if (!failed) failed = VsOwnerFromAddr(BITMAP_CARTO_ICONS, bitmap, Task(), Db()) != 0;
  if (!failed) failed = VsSetCur(icon, Task(), Db()) != 0;
  if (!failed) failed = DbWrite.connect(BITMAP_CARTO_ICONS, Task(), Db()) != 0;
  if (EndTransaction(db, failed) != 0 || failed) return FALSE;
  object->AddHit(TIconHit{icon, WORD(position), short(pixel.x), short(pixel.y)});
  return TRUE;
}

BOOL PlaceIcon(DWORD bitmap, POINT pixel, DWORD layer, TIconSelect* object) {
  if (!bitmap || !layer || !object) return FALSE;
  double point[2] = {double(pixel.x), double(pixel.y)};
  if (PixelToGround(point, UserDb.Datum(), azulon::kSystemGeographic, nullptr, 0) !=
      azulon::kConverted)
    return FALSE;
  TCartoIconRecord rec;
  std::memset(&rec, 0, sizeof rec);
  rec.point[0] = point[0];
  rec.point[1] = point[1];
  // The cell code is derived from the point stored beside it, so the two must change together;
  // MoveIcon recomputes it for the same reason.
  rec.code = CellCode(point[0], point[1]);
  rec.layer = layer;
  return CreateIcon(rec, bitmap, pixel, object);
}

BOOL MoveIcon(const TPickHit& hit, DWORD layer, POINT pixel, TIconSelect* object) {
  if (!object || !UserDb.IsOpen()) return FALSE;
  TUserDb& db = UserDb;
  if (BeginTransaction(db, TR_MOVE_ICON) != 0) return FALSE;
  TCartoIconRecord rec;
  BOOL failed = LockWait(db, LS_RECORD, CARTO_ICON, 'w') != 0;
  if (!failed) failed = VsSetCur(hit.hit.address, Task(), Db()) != 0;
  if (!failed) failed = VsRecRead(&rec, sizeof rec, Task(), Db()) != 0;
  if (!failed) failed = rec.layer != layer;
  double point[2] = {double(pixel.x), double(pixel.y)};
  if (!failed)
    failed = PixelToGround(point, db.Datum(), azulon::kSystemGeographic, nullptr, 0) !=
             azulon::kConverted;
  if (!failed) {
    rec.point[0] = point[0];
    rec.point[1] = point[1];
    rec.code = CellCode(point[0], point[1]);
    failed = VsRecWrite(&rec, sizeof rec, Task(), Db()) != 0;
  }
  if (EndTransaction(db, failed) != 0 || failed) return FALSE;
  TIconHit moved = hit.hit;
  moved.x = short(pixel.x);
  moved.y = short(pixel.y);
  // The hit is taken out and inserted anew because y and x are part of the sort order; changing
  // them in place would break the searches in DrawLayer and Pick.
  object->RemoveHit(moved.address);
  object->AddHit(moved);
  return TRUE;
}

BOOL DeleteIcon(TIconSelect* object) {
  if (!object || currentHit < 0 || size_t(currentHit) >= hitList.size() || !UserDb.IsOpen())
    return FALSE;
  DWORD icon = hitList[size_t(currentHit)].hit.address;
  TUserDb& db = UserDb;
  if (BeginTransaction(db, TR_DELETE_ICON) != 0) return FALSE;
  BOOL failed = LockWait(db, LS_RECORD, CARTO_ICON, 'w') != 0;
  if (!failed) failed = VsSetCur(icon, Task(), Db()) != 0;
  if (!failed) failed = DbWrite.disDelete(Task(), Db()) != 0;
  if (EndTransaction(db, failed) != 0 || failed) return FALSE;
  object->RemoveHit(icon);
  return TRUE;
}

short LayerHasIcons(DWORD layer) {
  if (!UserDb.IsOpen()) return 3;
  BOOL taken = FALSE;
  if (ReadLockIfFree(UserDb, LS_KEY, CARTO_ICON_LAYER_CODE, &taken) != 0) return 4;
#pragma pack(push, 1)
  struct {
    LONG layer;
    DWORD code;
    double point[2];
  } key = {LONG(layer), 0, {0.0, 0.0}}, next{};
#pragma pack(pop)
  short answer = 3;
  // The search key has code 0 and point 0, 0, so it sorts ahead of the layer's higher codes. If it
  // is not found exactly, the next key decides: for layer 7, a next key of layer 7 gives 2 and one
  // of layer 8 gives 3.
  int r = VsKeyFind(CARTO_ICON_LAYER_CODE, &key, sizeof key, Task(), Db());
  if (r == 0) {
    answer = 2;
  } else if (VsKeyNext(CARTO_ICON_LAYER_CODE, Task(), Db()) == 0 &&
             VsKeyValue(&next, sizeof next, Task(), Db()) == 0 && next.layer == LONG(layer)) {
    answer = 2;
  }
  if (taken) FreeLock(UserDb, LS_KEY, CARTO_ICON_LAYER_CODE);
  return answer;
}

TGraphicSelect* CreateIconSelectors(WORD count) {
  if (!count) return nullptr;
  TIconSelect* array = new (std::nothrow) TIconSelect[count];
  if (!array) return nullptr;
  firstObject = array;
  return array;
}

void DeleteIconSelectors(TGraphicSelect* first) {
  if (!first) return;
  // The cast shifts the pointer from the TGraphicSelect part, which is not the first base, back to
  // the start of the array that delete[] needs.
  TIconSelect* array = static_cast<TIconSelect*>(first);
  // The shared state is cleared only for the array in use, and before the objects go, so
  // firstObject does not point at freed memory.
  if (array == firstObject) {
    hitList.clear();
    currentHit = -1;
    firstObject = nullptr;
  }
  delete[] array;
}
