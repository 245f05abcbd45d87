/*
 * Moves layers between the in-memory form, the packed stored record and the table of layers in
 * use. The three transactional writers share one shape: begin, take the group of write locks,
 * chain engine calls on a status that must stay 0, then commit, or abort at the first failure. The
 * engine calls act on its current record, so the code positions before reading or writing. The
 * table and the active index are module state, reached by other code through accessor functions;
 * the database functions here never touch them, so a caller updates the table itself after a
 * write.
 */
#include "layer.h"

#include <cstring>

#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "dbsvc.h"

namespace {

TLayerTable layerTable(10);
short activeLayerIndex = -1;

VS_TASK* T(TUserDb& db) { return db.Area(); }
short N(TUserDb& db) { return db.DbNumber(); }

// The notes' three chunk types, write-locked for the layer transactions.
const VS_LOCKREQ NotesLocks[3] = {{NOTE42_4, 'w'}, {NOTE84_4, 'w'}, {NOTE298_4, 'w'}};

// An aborted writer: the failing status.
int Abort(TUserDb& db, int status) {
  (void)EndTransaction(db, TRUE);
  return status;
}

// Null notes count as unchanged, so the writers accept nullptr when there is nothing to store.
BOOL NotesChanged(TNotes* notes) { return notes && (notes->Flags() & TNotes::Changed); }

}  // namespace

// --- TLayer ---

void TLayer::SetDefaults() { *this = TLayer(); }

int TLayer::CompareName(const TLayer& other) const { return lstrcmp(name, other.name); }

// Address and flags are left out: two layers with different records can still have the same style.
BOOL TLayer::SameStyle(const TLayer& o) const {
  return lstrcmp(name, o.name) == 0 && lineStyle == o.lineStyle && thickness == o.thickness &&
         bkMode == o.bkMode && std::memcmp(penColor, o.penColor, 3) == 0 &&
         std::memcmp(brushBack, o.brushBack, 3) == 0 && std::memcmp(brushFore, o.brushFore, 3) == 0 &&
         hatch == o.hatch && brushKind == o.brushKind;
}

// Packs kind and hatch into one byte: hatch 3 is stored as 5, and DecodeBrush turns 5 back into
// hatched with hatch 3. The hatch is dropped for solid and hollow brushes.
BYTE EncodeBrush(short kind, short hatch) {
  switch (kind) {
    case LK_SOLID: return 1;
    case LK_HATCHED: return BYTE(hatch + 2);
    default: return 0;
  }
}

void DecodeBrush(BYTE code, short* kind, short* hatch) {
  if (code >= 2) {
    *kind = LK_HATCHED;
    *hatch = short(code - 2);
  } else {
    *kind = code == 1 ? LK_SOLID : LK_HOLLOW;
    *hatch = 0;
  }
}

void LayerToRecord(const TLayer& layer, TLayerRecord& r) {
  // Clearing first sets the fourth byte of each colour, the tail of the name and the reserved
  // fields to 0, as none of them is assigned below.
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.penColor, layer.penColor, 3);
  std::memcpy(r.brushBack, layer.brushBack, 3);
  std::memcpy(r.brushFore, layer.brushFore, 3);
  lstrcpyn(r.name, layer.name, sizeof r.name);
  r.lineStyle = layer.lineStyle;
  r.thickness = layer.thickness;
  r.bkMode = layer.bkMode;
  r.brush = EncodeBrush(layer.brushKind, layer.hatch);
}

// Fills only the stored fields; address and flags keep their values, which is why ReadLayer sets
// the address itself.
void RecordToLayer(const TLayerRecord& r, TLayer& layer) {
  std::memcpy(layer.penColor, r.penColor, 3);
  std::memcpy(layer.brushBack, r.brushBack, 3);
  std::memcpy(layer.brushFore, r.brushFore, 3);
  std::memcpy(layer.name, r.name, sizeof layer.name);
  layer.name[LAYER_NAMELEN] = 0;
  layer.lineStyle = r.lineStyle;
  layer.thickness = r.thickness;
  layer.bkMode = r.bkMode;
  DecodeBrush(r.brush, &layer.brushKind, &layer.hatch);
}

// --- LAYER records ---

DWORD FindLayerByName(TUserDb& db, LPCSTR name) {
  // The key is passed at its full 18 bytes, so the bytes after the name must be zero; longer names
  // are cut to 17 characters.
  char key[18] = {};
  lstrcpyn(key, name, sizeof key);
  if (VsKeyFind(LAYER_NAME, key, sizeof key, T(db), N(db)) != 0) return 0;
  uint32_t a = 0;
  return VsCurAddr(&a, T(db), N(db)) == 0 ? a : 0;
}

int FirstLayerByName(TUserDb& db) { return VsKeyFirst(LAYER_NAME, T(db), N(db)); }

int NextLayerByName(TUserDb& db) { return VsKeyNext(LAYER_NAME, T(db), N(db)); }

// On a failed read the buffer receives an empty string, so it is terminated either way.
int LayerNameKey(TUserDb& db, LPSTR buffer) {
  char name[18] = {};
  int r = VsFieldRead(LAYER_NAME, name, sizeof name, T(db), N(db));
  name[LAYER_NAMELEN] = 0;
  lstrcpy(buffer, r == 0 ? name : "");
  return r;
}

DWORD ReadLayer(TUserDb& db, DWORD address, TLayer& layer) {
  TLayerRecord r;
  if (!address || VsSetCur(address, T(db), N(db)) != 0) return 0;
  if (VsRecRead(&r, sizeof r, T(db), N(db)) != 0) return 0;
  RecordToLayer(r, layer);
  layer.address = address;
  return address;
}

// The address reaches layer only after the commit, so a failed creation leaves layer as it was.
DWORD CreateLayer(TUserDb& db, TLayer& layer, TNotes* notes) {
  TLayerRecord rec;
  LayerToRecord(layer, rec);
  int r = BeginTransaction(db, TR_ADD_LAYER);
  if (r != 0) return 0;
  const VS_LOCKREQ locks[4] = {{LAYER, 'w'}, NotesLocks[0], NotesLocks[1], NotesLocks[2]};
  r = LockGroupWait(db, 4, locks);
  if (r == 0) r = DbWrite.create(LAYER, &rec, sizeof rec, T(db), N(db));
  if (r == 0) r = VsKeyStore(LAYER_NAME, T(db), N(db));
  uint32_t address = 0;
  if (r == 0) r = VsCurAddr(&address, T(db), N(db));
  if (r == 0 && NotesChanged(notes)) {
    // Address 0 means the current record, which is the one just created.
    r = WriteLayerNotes(db, 0, notes);
    if (r == 0) notes->ClearChanged(FALSE);
  }
  if (r != 0) {
    Abort(db, r);
    return 0;
  }
  (void)VsRecLock(LAYER, 'k', T(db), N(db));
  if (EndTransaction(db, FALSE) != 0) return 0;
  layer.address = address;
  return address;
}

int ModifyLayer(TUserDb& db, DWORD address, const TLayer& layer, TNotes* notes) {
  TLayerRecord old;
  int r = VsSetCur(address, T(db), N(db));
  if (r == 0) r = VsRecRead(&old, sizeof old, T(db), N(db));
  if (r != 0) return r;
  BOOL rename = std::strncmp(old.name, layer.name, sizeof old.name) != 0;
  // The old key goes before the transaction; a key already missing is stored again below.
  if (rename) (void)VsKeyDelete(LAYER_NAME, T(db), N(db));
  TLayerRecord rec;
  LayerToRecord(layer, rec);
  if ((r = BeginTransaction(db, TR_MODIFY_LAYER)) != 0) return r;
  r = LockGroupWait(db, 3, NotesLocks);
  // Positions again after the locks, because the record write and the key store both work on the
  // current record.
  if (r == 0) r = VsSetCur(address, T(db), N(db));
  if (r == 0) r = VsRecWrite(&rec, sizeof rec, T(db), N(db));
  if (r == 0 && rename) r = VsKeyStore(LAYER_NAME, T(db), N(db));
  if (r == 0 && NotesChanged(notes)) {
    r = WriteLayerNotes(db, address, notes);
    if (r == 0) notes->ClearChanged(FALSE);
  }
  if (r != 0) return Abort(db, r);
  return EndTransaction(db, FALSE);
}

// The notes are handled while the layer record still exists, since their owner is set from it; the
// second positioning makes the layer current again for the delete.
int DeleteLayer(TUserDb& db, DWORD address) {
  int r = BeginTransaction(db, TR_DELETE_LAYER);
  if (r != 0) return r;
  r = LockGroupWait(db, 3, NotesLocks);
  if (r == 0) r = VsSetCur(address, T(db), N(db));
  if (r == 0) r = VsOwnerFromCur(INFO_LAYER, T(db), N(db));
  if (r == 0) r = WriteNotesText(INFO_LAYER, "");
  if (r == 0) r = VsSetCur(address, T(db), N(db));
  if (r == 0) r = DbWrite.disDelete(T(db), N(db));
  if (r != 0) return Abort(db, r);
  return EndTransaction(db, FALSE);
}

int WriteLayerBrush(TUserDb& db, DWORD address, const TLayer& layer) {
  TLayerRecord rec;
  LayerToRecord(layer, rec);
  int r = VsSetCur(address, T(db), N(db));
  // The 12 bytes are the three adjacent 4-byte colours of the record, so the pen colour is written
  // along with both brush colours.
  if (r == 0) r = DbWrite.fieldWrite(LAYER_COLOURS, rec.penColor, 12, T(db), N(db));
  if (r == 0) r = DbWrite.fieldWrite(LAYER_BRUSH, &rec.brush, 1, T(db), N(db));
  if (r == 0) r = DbWrite.fieldWrite(LAYER_BKMODE, &rec.bkMode, 1, T(db), N(db));
  return r;
}

int WriteLayerNotes(TUserDb& db, DWORD address, TNotes* notes) {
  if (!notes) return 0;
  int r = address ? VsSetCur(address, T(db), N(db)) : 0;
  if (r != 0) return r;
  return notes->Write(INFO_LAYER);
}

// --- the layer table ---

TLayerTable& GetLayerTable() { return layerTable; }
short& ActiveLayerIndexRef() { return activeLayerIndex; }

TLayer* LayerAt(short index) {
  if (index < 0 || layerTable.IsEmpty() || WORD(index) > layerTable.LastIndex()) return nullptr;
  return layerTable.At(WORD(index));
}

TLayer* ActiveLayer() { return LayerAt(activeLayerIndex); }

short FindLayer(DWORD address) {
  if (!address) return -1;
  // The empty test stands in the condition because LastIndex alone cannot express a table without
  // elements; LayerCount treats that case separately too.
  for (WORD i = 0; !layerTable.IsEmpty() && i <= layerTable.LastIndex(); ++i) {
    TLayer* l = layerTable.At(i);
    if (l && l->address == address && !l->IsDeleted()) return short(i);
  }
  return -1;
}

// Detects a table that did not grow by comparing indices. With 3 layers before is 3: a returned
// index of 3 is the new layer, while 2 gives 2 + 1 == 3 and so -1.
short AppendLayer(const TLayer& layer) {
  WORD before = layerTable.IsEmpty() ? 0 : WORD(layerTable.LastIndex() + 1);
  WORD last = layerTable.Append(layer);
  if (last == TLayerTable::None || WORD(last + 1) == before) return -1;
  return short(last);
}

WORD LayerCount() { return layerTable.IsEmpty() ? 0 : WORD(layerTable.LastIndex() + 1); }

void FreeLayerTable() {
  layerTable.Free();
  activeLayerIndex = -1;
}

BOOL LayerTableEmpty() { return LayerCount() == 0; }
