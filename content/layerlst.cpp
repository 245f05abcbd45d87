// The selected-layer list: entries, display order, saving and loading. Drawing is in layerdrw.cpp,
// stepping and picking in stepping.cpp.
#include "layerlst.h"

#include <algorithm>
#include <cstring>

#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "dbsvc.h"
#include "layer.h"
#include "layerint.h"
#include "ordbox.h"

namespace {

TLayerList* currentList = nullptr;

enum { EntryBytes = sizeof(TLayerEntry), SavedBytes = 9, ChunkEntries = 14 };

#pragma pack(push, 1)
// The record that heads a user's saved list. Packing puts kind and name into the first 12 bytes, 2
// + 10, and that is the length Save and Load pass as the search key; value stays outside the key.
struct TListHeader {
  short kind;
  char name[10];
  LONG value;
};
#pragma pack(pop)
static_assert(sizeof(TListHeader) == 16);

void HeaderKey(TListHeader& h) {
  // Clearing the whole record first gives the bytes after a short user id a fixed value, so the
  // same user yields the same key in Save and in Load.
  std::memset(&h, 0, sizeof h);
  h.kind = LAYER;
  lstrcpyn(h.name, UserDb.UserId(), sizeof h.name);
}

// Locks a local block for the scope.
template <class T>
class TLocalPtr {
 public:
  explicit TLocalPtr(HLOCAL h) : h(h), p(h ? static_cast<T*>(LocalLock(h)) : nullptr) {}
  ~TLocalPtr() {
    if (p) LocalUnlock(h);
  }
  TLocalPtr(const TLocalPtr&) = delete;
  TLocalPtr& operator=(const TLocalPtr&) = delete;
  T* get() const { return p; }
  T& operator[](size_t i) const { return p[i]; }
  explicit operator bool() const { return p != nullptr; }

 private:
  HLOCAL h;
  T* p;
};

// Grows a block to hold n elements of size bytes, zero-filled: the new handle or 0.
HLOCAL GrowBlock(HLOCAL h, UINT bytes) { return LocalReAlloc(h, bytes, LMEM_MOVEABLE | LMEM_ZEROINIT); }

// AddListBoxItem gets only the item and its position, so the list travels through this pointer; it
// is set just for the length of the SendMessage call.
TLayerList* readList = nullptr;  // the list ReadListBox fills from the callback

}  // namespace

TLayerList* CurrentLayerList() { return currentList; }

TLayerList::TLayerList(TDatabase* document) : document(document) { currentList = this; }

TLayerList::~TLayerList() {
  // The timer has to go first: once currentList is null, OnCycleTimer has no list whose timer it
  // could kill and would be called on every interval.
  StopCycle();
  Free();
  if (currentList == this) currentList = nullptr;
}

TLayerEntry* TLayerList::Entries() const {
  return entries ? static_cast<TLayerEntry*>(LocalLock(entries)) : nullptr;
}

WORD* TLayerList::Order() const { return order ? static_cast<WORD*>(LocalLock(order)) : nullptr; }

void TLayerList::Unlock() const {
  if (entries) LocalUnlock(entries);
  if (order) LocalUnlock(order);
}

void TLayerList::Free() {
  if (entries) LocalFree(entries);
  if (order) LocalFree(order);
  entries = order = 0;
  count = 0;
  sorted = 0;
  active = WORD(-1);
  stepPosition = 0;
}

BOOL TLayerList::Reset() {
  Free();
  entries = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, Grow * UINT(EntryBytes));
  order = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, Grow * sizeof(WORD));
  if (!entries || !order) {
    Free();
    return FALSE;
  }
  return TRUE;
}

short TLayerList::Add(const TLayerEntry& entry) {
  if (!entries && !Reset()) return -1;
  // The blocks are enlarged only when full, that is when count is a multiple of Grow: with 15
  // entries listed, the 16th makes both blocks hold 30. Count 0 is left out because Reset has
  // already made room for the first 15.
  if (count && count % Grow == 0) {
    UINT n = UINT(count) + Grow;
    HLOCAL e = GrowBlock(entries, n * UINT(EntryBytes));
    if (!e) return -1;
    entries = e;
    HLOCAL o = GrowBlock(order, n * sizeof(WORD));
    if (!o) return -1;
    order = o;
  }
  TLocalPtr<TLayerEntry> e(entries);
  if (!e) return -1;
  e[count] = entry;
  // The slot is fixed here and travels with the entry through later sorts, whereas the index
  // returned holds only until the next Sort.
  e[count].slot = count;
  sorted = 0;
  return short(count++);
}

// Puts the entries themselves in address order, which Bisect relies on; the display order is kept
// apart in the order block. An entry thus has three numbers: its index here, its display position
// and its slot in the graphic types' arrays.
void TLayerList::Sort() {
  if (count > 1) {
    TLocalPtr<TLayerEntry> e(entries);
    if (!e) return;
    // Quicksort by address; the active entry index follows its entry.
    DWORD activeAddress = active != WORD(-1) && active < count ? e[active].address : 0;
    TLayerEntry* p = e.get();
    std::sort(p, p + count, [](const TLayerEntry& a, const TLayerEntry& b) { return a.address < b.address; });
    if (activeAddress) {
      for (WORD i = 0; i < count; ++i)
        if (p[i].address == activeAddress) active = i;
    }
  }
  BuildOrder();
}

// Inverts the positions: an entry at index 4 with position 0 gives o[0] = 4.
void TLayerList::BuildOrder() {
  TLocalPtr<TLayerEntry> e(entries);
  TLocalPtr<WORD> o(order);
  if (!e || !o) return;
  BOOL flagged = FALSE;
  for (WORD i = 0; i < count; ++i) {
    // Rebuild lists entries with position WORD(-1) until they get a real one; the test keeps them
    // from writing outside the order block.
    if (e[i].position < count) o[e[i].position] = i;
    if (e[i].TestFlag(TLayerEntry::Active)) {
      active = i;
      flagged = TRUE;
    }
  }
  if (!flagged && active == WORD(-1) && count) active = WORD(count - 1);
  sorted = 1;
}

TLayerEntry* TLayerList::EntryAtPosition(WORD position) {
  if (position >= count) return nullptr;
  if (!sorted) Sort();
  TLocalPtr<TLayerEntry> e(entries);
  TLocalPtr<WORD> o(order);
  if (!e || !o) return nullptr;
  // Blocks stay where they are while nothing reallocates them: the pointer outlives the lock.
  return &e[o[position]];
}

// Binary search over the address order. It returns the entry index, not the slot; 0 is not looked
// up since it stands for no address. Among 10, 20, 30 the search for 30 tries index 1, moves lo to
// 2 and finds it there.
short TLayerList::Bisect(DWORD address) {
  if (!count || !address) return -1;
  if (!sorted) Sort();
  TLocalPtr<TLayerEntry> e(entries);
  if (!e) return -1;
  int lo = 0, hi = int(count) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    DWORD a = e[mid].address;
    if (a == address) return short(mid);
    if (a < address) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

TLayerEntry* TLayerList::EntryOf(DWORD address) {
  short i = Bisect(address);
  if (i < 0) return nullptr;
  TLocalPtr<TLayerEntry> e(entries);
  return e ? &e[WORD(i)] : nullptr;
}

// Returns the slot where Bisect returns the index. Walking by position gives the number Step goes
// on from, which PickAt needs when it resumes at a given layer.
short TLayerList::FindByAddress(DWORD address, BOOL remember) {
  if (!sorted) Sort();
  for (WORD p = 0; p < count; ++p) {
    TLayerEntry* e = EntryAtPosition(p);
    if (e && e->address == address) {
      if (remember) stepPosition = p;
      return short(e->slot);
    }
  }
  return -1;
}

short TLayerList::SelectionState(DWORD address) {
  TLayerEntry* e = EntryOf(address);
  if (!e) return 0;
  return e->TestFlag(TLayerEntry::Displayed) ? 2 : 1;
}

short TLayerList::Step(WORD flags, DWORD* address) {
  if (address) *address = 0;
  if (!count) return -1;
  if (!sorted) Sort();
  BOOL back = (flags & LS_BACKWARDS) != 0;
  WORD pos;
  // LS_START begins at one end; otherwise the walk continues beside stepPosition. Going back from
  // 0 wraps to 65535, which is not below count and so ends the walk like running off the far end.
  if (flags & LS_START) pos = back ? WORD(count - 1) : 0;
  else pos = back ? WORD(stepPosition - 1) : WORD(stepPosition + 1);
  // LS_START and LS_BACKWARDS are outside this mask, so with them alone every entry qualifies.
  // Otherwise LS_DISPLAYED or LS_HIDDEN chooses, and LS_CHANGED only narrows that choice to
  // entries whose display state differs from WasDisplayed.
  if (flags & 0xEE) {
    while (pos < count) {
      TLayerEntry* e = EntryAtPosition(pos);
      BOOL shown = e->TestFlag(TLayerEntry::Displayed);
      BOOL ok = (flags & LS_DISPLAYED) ? shown : (flags & LS_HIDDEN) ? !shown : FALSE;
      if (ok && (flags & LS_CHANGED)) ok = shown != e->TestFlag(TLayerEntry::WasDisplayed);
      if (ok) break;
      pos = back ? WORD(pos - 1) : WORD(pos + 1);
    }
  }
  stepPosition = pos;
  if (pos >= count) return -1;
  TLayerEntry* e = EntryAtPosition(pos);
  if (address) *address = e->address;
  return short(e->slot);
}

short TLayerList::ActiveEntry(DWORD* address) {
  if (address) *address = 0;
  if (!count) return -1;
  if (!sorted) Sort();
  if (active == WORD(-1) || active >= count) return -1;
  TLocalPtr<TLayerEntry> e(entries);
  if (!e) return -1;
  if (address) *address = e[active].address;
  return short(e[active].slot);
}

DWORD TLayerList::ActiveLayerDba() {
  DWORD a = 0;
  ActiveEntry(&a);
  return a;
}

void TLayerList::SetActive(DWORD address) {
  short i = Bisect(address);
  if (i >= 0) active = WORD(i);
}

BOOL TLayerList::LayerHasBrush(DWORD address) {
  TLayer* l = address ? LayerAt(FindLayer(address)) : ActiveLayer();
  return l && l->brushKind != LK_HOLLOW;
}

LPCSTR TLayerList::LayerName(DWORD address) {
  TLayer* l = LayerAt(FindLayer(address));
  return l ? l->name : "";
}

short TLayerList::FillListBox(HWND control) {
  SendMessage(control, LB_RESETCONTENT, 0, 0);
  short activeItem = -1;
  DWORD activeAddress = ActiveLayerDba();
  for (WORD p = 0; p < count; ++p) {
    TLayerEntry* e = EntryAtPosition(p);
    if (!e) break;
    // Item layout: display flags in bytes 0 and 1, the address in bytes 2 to 5, the name from byte
    // 6 on. AddListBoxItem reads the flags and the address at the same offsets.
    char item[6 + LAYER_NAMELEN + 1] = {};
    WORD itemFlags = e->TestFlag(TLayerEntry::Displayed) ? 0x8000 : 0;
    if (e->address == activeAddress) {
      itemFlags |= 0x4000;
      activeItem = short(p);
    }
    std::memcpy(item, &itemFlags, 2);
    std::memcpy(item + 2, &e->address, 4);
    lstrcpyn(item + 6, LayerName(e->address), LAYER_NAMELEN + 1);
    SendMessage(control, LB_ADDSTRING, 0, (LPARAM)item);
  }
  return activeItem;
}

namespace {
int AddListBoxItem(char* item, unsigned short position) {
  TLayerEntry e = {};
  WORD itemFlags;
  std::memcpy(&itemFlags, item, 2);
  std::memcpy(&e.address, item + 2, 4);
  if (itemFlags & 0x8000) e.flags |= TLayerEntry::Displayed;
  if (itemFlags & 0x4000) e.flags |= TLayerEntry::Active;
  e.position = position;
  return readList->Add(e) >= 0 ? 1 : 0;
}
}  // namespace

void TLayerList::ReadListBox(HWND control) {
  HLOCAL oldEntries = entries;
  WORD oldCount = count;
  if (order) LocalFree(order);
  // The old block is detached first, because Reset begins with Free and would release it; its
  // states are needed below.
  entries = order = 0;
  if (!Reset()) {
    entries = oldEntries;  // memory short: the list as it was
    count = oldCount;
    return;
  }
  readList = this;
  SendMessage(control, OBM_ENUMSTRINGS, 0, (LPARAM)(void*)&AddListBoxItem);
  readList = nullptr;
  active = WORD(-1);
  Sort();
  TLocalPtr<TLayerEntry> old(oldEntries);
  for (WORD i = 0; old && i < oldCount; ++i) {
    TLayerEntry* e = EntryOf(old[i].address);
    if (!e) continue;
    // The display state before the dialog becomes WasDisplayed, which SelectionChanged and
    // LS_CHANGED compare with.
    e->SetFlag(TLayerEntry::WasDisplayed, old[i].TestFlag(TLayerEntry::Displayed));
    // Add numbered the entries in box order; the old slot is put back so that the entry still
    // points at its own objects in the graphic types' arrays.
    e->slot = old[i].slot;
    e->stamp = old[i].stamp;
  }
  if (oldEntries) LocalFree(oldEntries);
}

BOOL TLayerList::SelectionChanged() {
  TLocalPtr<TLayerEntry> e(entries);
  for (WORD i = 0; e && i < count; ++i)
    if (e[i].TestFlag(TLayerEntry::Displayed) != e[i].TestFlag(TLayerEntry::WasDisplayed)) return TRUE;
  return FALSE;
}

void TLayerList::Rebuild() {
  if (!sorted) Sort();
  HLOCAL oldEntries = entries, oldOrder = order;
  WORD oldCount = count;
  // Detached so that the Free inside Reset spares the old blocks: they supply order and flags
  // below, or are put back if memory is short.
  entries = order = 0;
  count = 0;
  if (!Reset()) {
    entries = oldEntries;
    order = oldOrder;
    count = oldCount;
    return;
  }
  TUserDb& db = static_cast<TUserDb&>(*document);
  TLayerTable& table = GetLayerTable();
  for (WORD i = 0; i < LayerCount(); ++i) {
    TLayer* l = table.At(i);
    if (!l || l->IsDeleted()) continue;
    TLayerEntry e = {};
    e.address = l->address;
    e.flags = TLayerEntry::Displayed;
    // Marks the entry as not placed yet: a layer known to the old list gets its position in the
    // next loop, a new one after that.
    e.position = WORD(-1);
    uint32_t stamp = 0;
    if (FindLayerByName(db, l->name) && VsRecStamp(&stamp, db.Area(), db.DbNumber()) == 0)
      e.stamp = stamp;
    Add(e);
  }
  Sort();
  WORD next = 0;
  {
    TLocalPtr<TLayerEntry> old(oldEntries);
    TLocalPtr<WORD> oldPos(oldOrder);
    for (WORD p = 0; old && oldPos && p < oldCount; ++p) {
      const TLayerEntry& o = old[oldPos[p]];
      TLayerEntry* e = EntryOf(o.address);
      if (!e) continue;
      // Counting up only for layers that still exist closes gaps: if the old order was A, B, C and
      // B was deleted, A gets 0 and C gets 1.
      e->position = next++;
      e->SetFlag(TLayerEntry::Displayed, o.TestFlag(TLayerEntry::Displayed));
      e->SetFlag(TLayerEntry::Active, o.TestFlag(TLayerEntry::Active));
    }
  }
  TLocalPtr<TLayerEntry> e(entries);
  // New layers follow in table order, displayed.
  for (WORD i = 0; i < LayerCount(); ++i) {
    TLayer* l = table.At(i);
    if (!l || l->IsDeleted()) continue;
    TLayerEntry* n = EntryOf(l->address);
    if (n && n->position == WORD(-1)) n->position = next++;
  }
  if (oldEntries) LocalFree(oldEntries);
  if (oldOrder) LocalFree(oldOrder);
  active = WORD(-1);
  sorted = 0;
  Sort();
}

// Writes the list in display order, so Load can take the position from the sequence alone. Once
// past the allocation the list is freed whether or not the writing succeeded.
int TLayerList::Save() {
  if (!count) return 0;
  if (!sorted) Sort();
  TUserDb& db = static_cast<TUserDb&>(*document);
  HGLOBAL block = GlobalAlloc(GHND, DWORD(count) * SavedBytes);
  if (!block) return -1000;
  TSavedEntry* saved = static_cast<TSavedEntry*>(GlobalLock(block));
  {
    TLocalPtr<TLayerEntry> e(entries);
    for (WORD i = 0; saved && e && i < count; ++i) {
      if (e[i].position >= count) continue;
      TSavedEntry& s = saved[e[i].position];
      s.first = e[i].address;
      s.second = e[i].stamp;
      s.flags = e[i].flags;
    }
  }
  int r = saved ? BeginTransaction(db, TR_SAVE_LAYER_SELECTION) : -1000;
  if (r == 0) {
    r = LockWait(db, LS_KEY, SAVED_LIST_KEY, 'w');
    if (r == 0) r = LockWait(db, LS_SET, SAVED_LIST_CHUNKS, 'w');
    if (r == 0) r = LockWait(db, LS_RECORD, SAVED_LIST, 'w');
    TListHeader h;
    HeaderKey(h);
    if (r == 0) {
      r = VsKeyFind(SAVED_LIST_KEY, &h, 12, db.Area(), db.DbNumber());
      if (r == VS_NOTFOUND) r = DbWrite.create(SAVED_LIST, &h, sizeof h, db.Area(), db.DbNumber());
    }
    if (r == 0) r = VsOwnerFromCur(SAVED_LIST_CHUNKS, db.Area(), db.DbNumber());
    if (r == 0) r = WriteSavedList(saved, count);
    r = r != 0 ? (EndTransaction(db, TRUE), r) : EndTransaction(db, FALSE);
  }
  if (saved) GlobalUnlock(block);
  GlobalFree(block);
  Free();
  return r;
}

int TLayerList::Load() {
  TUserDb& db = static_cast<TUserDb&>(*document);
  int r = LockWait(db, LS_KEY, SAVED_LIST_KEY, 'r');
  if (r != 0) return r;
  TListHeader h;
  HeaderKey(h);
  if (VsKeyFind(SAVED_LIST_KEY, &h, 12, db.Area(), db.DbNumber()) == 0) {
    uint32_t header = 0;
    VsCurAddr(&header, db.Area(), db.DbNumber());
    r = LockWait(db, LS_SET, SAVED_LIST_CHUNKS, 'r');
    uint32_t chunks = 0;
    if (r == 0) {
      VsOwnerFromCur(SAVED_LIST_CHUNKS, db.Area(), db.DbNumber());
      VsMemberCount(SAVED_LIST_CHUNKS, &chunks, db.Area(), db.DbNumber());
    }
    // Chunks are counted whole, so n is an upper limit: 2 chunks give n = 28 and a block of 252
    // bytes, even if only 20 layers were saved. The zero address of the first unused entry ends
    // the loop.
    WORD n = WORD(chunks * ChunkEntries);
    HGLOBAL block = n ? GlobalAlloc(GHND, DWORD(n) * SavedBytes) : 0;
    TSavedEntry* saved = block ? static_cast<TSavedEntry*>(GlobalLock(block)) : nullptr;
    if (saved) ReadSavedList(header, n, saved, nullptr);
    if (saved && Reset()) {
      (void)VsRecLock(LAYER, 'r', db.Area(), db.DbNumber());
      TLayerTable& table = GetLayerTable();
      BOOL flagged = FALSE;
      short lastIndex = -1;
      for (WORD i = 0; i < n && saved[i].first; ++i) {
        // Layers deleted since the save are passed over; position comes from count, so they leave
        // no gap.
        if (VsCheckStamp(saved[i].first, saved[i].second, db.Area(), db.DbNumber()) == VS_DELETED)
          continue;
        TLayer layer;
        if (!ReadLayer(db, saved[i].first, layer)) continue;
        short index = AppendLayer(layer);
        if (index < 0) break;
        TLayerEntry e = {};
        e.address = saved[i].first;
        e.stamp = saved[i].second;
        e.flags = saved[i].flags;
        e.position = count;
        short added = Add(e);
        if (added < 0) break;
        lastIndex = index;
        if (e.flags & TLayerEntry::Active) {
          flagged = TRUE;
          ActiveLayerIndexRef() = index;
          // This is the index before sorting; Sort below carries it to the entry's new place.
          // ActiveLayerIndexRef is set with the layer table's index, a separate number.
          active = WORD(added);
        }
      }
      (void)table;
      // Without a flagged layer the last one loaded is active, in the list and in the table.
      if (!flagged && count) {
        active = WORD(count - 1);
        ActiveLayerIndexRef() = lastIndex;
      }
      if (count) Sort();
      (void)VsRecFree(LAYER, db.Area(), db.DbNumber());
    }
    if (saved) GlobalUnlock(block);
    if (block) GlobalFree(block);
    FreeLock(db, LS_SET, SAVED_LIST_CHUNKS);
  }
  FreeLock(db, LS_KEY, SAVED_LIST_KEY);
  return r;
}

// --- program-wide helpers ---

DWORD ActiveLayerDba() { return currentList ? currentList->ActiveLayerDba() : 0; }

void LayersOpened(TUserDb& db) {
  TLayerList& list = db.LayerList();
  list.Load();
  list.BuildSelectors(TRUE);
}

void LayersClosing(TUserDb& db) {
  TLayerList& list = db.LayerList();
  if (!LayerTableEmpty()) {
    // Save has to come last of the three, because it frees the list.
    SaveGraphicTypeList(db);
    list.BuildSelectors(FALSE);
    list.Save();
  }
  list.Free();
  FreeLayerTable();
}
