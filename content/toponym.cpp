/*
 * Stores named map points, grouped in families, in a database that is walked by moving a current
 * record and a current key position. Names are found through a key sorted by family id and then by
 * upper-case name, so one family forms an unbroken run of entries. A saved index holds the address
 * of every 200th different name of a family, which gives the listings their starting points.
 * Searches and walks leave their result as the current record, and the next call often reads from
 * it, so the order of calls matters. Writers begin a transaction, take write locks, make the
 * change and then end it, or abort through a shared failure path.
 */
#include "toponym.h"

#include <cstring>

#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "dbsvc.h"
#include "dbui.h"
#include "framewk.h"
#include "pending.h"
#include "progress.h"
#include "spatial.h"
#include "toponymsres.h"
#include "vokres.h"

namespace {

// A saved list stores 14 entries per chunk, an index entry covers 200 different names, and
// progress is shown every 50 records.
enum { ChunkEntries = 14, BlockNames = 200, RefreshEvery = 50 };

#pragma pack(push, 1)
// Laid out byte for byte like the stored key: 2 + 47 = 49 bytes, where default alignment would
// give 50. The family comes first, so all its names lie together in key order.
struct TNameKey {
  short family;
  char name[47];
};
// The key is the first 12 bytes, kind and name; that is why searches pass 12 instead of the full
// 16, which include the value.
struct TListHeader {
  short kind;
  char name[10];
  LONG value;
};
#pragma pack(pop)
static_assert(sizeof(TNameKey) == 49 && sizeof(TListHeader) == 16);

// The key of a family's index header: {10028, {0, id, zeros}}.
void IndexKey(TListHeader& key, short id) {
  // All 12 key bytes take part in the comparison, so the bytes around the id must be zero. The id
  // starts at the second byte of the name field.
  std::memset(&key, 0, sizeof key);
  key.kind = TOPONYM;
  std::memcpy(key.name + 1, &id, sizeof id);
}

// Null text gives an empty string, and longer text is cut to size - 1 characters. Searches need
// upper case because the names in the key are ordered that way.
void Upper(char* out, LPCSTR text, int size) {
  lstrcpyn(out, text ? text : "", size);
  AnsiUpper(out);
}

// A failed writer: its transaction aborted, message 80.
int WriterFailed(TDatabase& db, int status) {
  (void)EndTransaction(db, TRUE);
  LockFailedMessage(IDS_DATABASE, 'w');
  // Callers tell failure by a negative result, so a positive database status is replaced by
  // VS_IOERROR.
  return status < 0 ? status : VS_IOERROR;
}

// Message id formatted with the texts, caption id; the button pressed.
int Ask(UINT id, UINT caption, UINT style, LPCSTR a = "", LPCSTR b = "") {
  // wsprintf does not check the size: a format of up to 159 characters and two texts of up to 39
  // stay well inside the 400 bytes.
  char format[160], text[400], title[64];
  LoadString(hInst, id, format, sizeof format);
  LoadString(hInst, caption, title, sizeof title);
  wsprintf(text, format, a, b);
  return DbMessageBox(GetActiveWindow(), text, title, style);
}

// A null progress is allowed here and in ProgressPos, so callers can pass on an optional dialog
// without testing it.
void ProgressBegin(TProgressDlg* progress, UINT title, LONG last) {
  if (!progress) return;
  char text[64];
  LoadString(hInst, title, text, sizeof text);
  progress->Begin(text, 0, last);
}

void ProgressPos(TProgressDlg* progress, LONG position) {
  if (progress) progress->SetPos(position);
}

}  // namespace

// ---- TIdBitSet --------------------------------------------------------------------------------

TIdBitSet::TIdBitSet(WORD bits) : count(bits) {
  // Rounds up to whole bytes, so 9 bits take 2 bytes and give a capacity of 16. At least one byte
  // is allocated, since a request for zero bytes gives no usable block.
  WORD bytes = WORD((bits + 7) / 8);
  if (!bytes) bytes = 1;
  block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
  capacity = block ? WORD(bytes * 8) : 0;
}

TIdBitSet::~TIdBitSet() {
  if (block) GlobalFree(block);
}

// Negative ids are accepted and ignored. FALSE means only that memory ran out.
BOOL TIdBitSet::Mark(short id) {
  if (id < 0) return TRUE;
  if (WORD(id) >= capacity) {
    // Grows just far enough for the id: id 20 needs 20 / 8 + 1 = 3 bytes, a capacity of 24. The
    // new bytes are zero, so ids not seen yet count as unmarked.
    DWORD bytes = DWORD(id) / 8 + 1;
    HGLOBAL grown = block ? GlobalReAlloc(block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)
                          : GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
    if (!grown) return FALSE;
    block = grown;
    capacity = WORD(bytes * 8);
  }
  BYTE* bits = static_cast<BYTE*>(GlobalLock(block));
  if (!bits) return FALSE;
  // The highest bit of a byte stands for the lowest id: id 10 is byte 1, mask 0x80 >> 2 = 0x20.
  // IsMarked uses the same order.
  bits[id / 8] |= BYTE(0x80 >> (id % 8));
  GlobalUnlock(block);
  return TRUE;
}

BOOL TIdBitSet::IsMarked(short id) const {
  // An id beyond the capacity was never marked, so this is an ordinary answer and not an error.
  if (id < 0 || WORD(id) >= capacity || !block) return FALSE;
  const BYTE* bits = static_cast<const BYTE*>(GlobalLock(block));
  if (!bits) return FALSE;
  BOOL on = (bits[id / 8] & (0x80 >> (id % 8))) != 0;
  GlobalUnlock(block);
  return on;
}

// ---- reads ------------------------------------------------------------------------------------

BOOL TToponymBase::IsEmpty() { return UserDb.IsKindEmpty(TOPONYM) == 1; }

// Returns whether this very call took the lock. Callers free it only then, so a lock already held
// by an outer call or a transaction outlives the nested read.
BOOL TToponymBase::ReadLock(int space, WORD item) {
  BOOL taken = FALSE;
  ReadLockIfFree(db, TLockSpace(space), item, &taken);
  return taken;
}

namespace {

// The value of the key entry the last key call reached.
BOOL CurrentKey(TDatabase& db, TNameKey& key) {
  return VsKeyValue(&key, sizeof key, db.Area(), db.DbNumber()) == 0;
}

// Address 0 stands for no record throughout, so a failed query reads as nothing found.
DWORD CurrentAddress(TDatabase& db) {
  uint32_t a = 0;
  return VsCurAddr(&a, db.Area(), db.DbNumber()) == 0 ? a : 0;
}

}  // namespace

// Positions key 28006 on the first entry of family id: 0, or VS_NOTFOUND when no entry follows.
int TToponymBase::StartAtFamily(short id) {
  // The empty name sorts ahead of the family's names, so the search normally misses and the step
  // to the next key finds the first one. That entry may belong to a later family: with entries
  // only for 3 and 5, id 4 lands on 5. Callers must compare the family.
  TNameKey key = {};
  key.family = id;
  int r = VsKeyFind(TOPONYM_FAMILY_NAME, &key, sizeof key, db.Area(), db.DbNumber());
  if (r == VS_NOTFOUND) r = VsKeyNext(TOPONYM_FAMILY_NAME, db.Area(), db.DbNumber());
  return r;
}

// Also sets the key position from which NextToponym continues. A current family of -1 gives 0.
DWORD TToponymBase::FirstToponym() {
  BOOL taken = ReadLock(LS_KEY, TOPONYM_FAMILY_NAME);
  DWORD found = 0;
  TNameKey key;
  if (family >= 0 && StartAtFamily(family) == 0 && CurrentKey(db, key) && key.family == family)
    found = CurrentAddress(db);
  if (taken) FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  return found;
}

// Goes on from wherever the key stands, so no other search on this key may come between two calls.
// The end of the family gives 0 just like the end of the key.
DWORD TToponymBase::NextToponym() {
  BOOL taken = ReadLock(LS_KEY, TOPONYM_FAMILY_NAME);
  DWORD found = 0;
  TNameKey key;
  if (VsKeyNext(TOPONYM_FAMILY_NAME, db.Area(), db.DbNumber()) == 0 && CurrentKey(db, key) &&
      key.family == family)
    found = CurrentAddress(db);
  if (taken) FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  return found;
}

// Lands on an entry with the same name regardless of case, from which NextHomonym walks on.
// InsertToponym passes FALSE for lock, because its callers already hold a write or exclusive lock
// on the key.
DWORD TToponymBase::FindToponym(LPCSTR name, BOOL lock) {
  BOOL taken = lock && ReadLock(LS_KEY, TOPONYM_FAMILY_NAME);
  TNameKey key = {};
  key.family = family;
  Upper(key.name, name, sizeof key.name);
  DWORD found = 0;
  if (VsKeyFind(TOPONYM_FAMILY_NAME, &key, sizeof key, db.Area(), db.DbNumber()) == 0)
    found = CurrentAddress(db);
  if (taken) FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  return found;
}

// Returns 0 as soon as the next entry has another name or family; equal names are neighbours in
// the key, so no further one can follow.
DWORD TToponymBase::NextHomonym(LPCSTR name, BOOL lock) {
  BOOL taken = lock && ReadLock(LS_KEY, TOPONYM_FAMILY_NAME);
  char wanted[47];
  Upper(wanted, name, sizeof wanted);
  DWORD found = 0;
  TNameKey key;
  if (VsKeyNext(TOPONYM_FAMILY_NAME, db.Area(), db.DbNumber()) == 0 && CurrentKey(db, key) &&
      key.family == family) {
    key.name[46] = 0;
    AnsiUpper(key.name);
    if (lstrcmp(key.name, wanted) == 0) found = CurrentAddress(db);
  }
  if (taken) FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  return found;
}

// Takes an exact match, else the following entry if it starts with the text, else the entry before
// it. With BERN and GENF stored, BE gives BERN by its prefix, and BX reaches GENF and steps back
// to BERN. The result can belong to another family, so callers check it with InCurrentFamily.
DWORD TToponymBase::FindNearest(LPCSTR text) {
  BOOL taken = ReadLock(LS_KEY, TOPONYM_FAMILY_NAME);
  TNameKey key = {};
  key.family = family;
  Upper(key.name, text, sizeof key.name);
  char wanted[47];
  lstrcpy(wanted, key.name);
  VS_TASK* t = db.Area();
  short n = db.DbNumber();
  DWORD found = 0;
  int r = VsKeyFind(TOPONYM_FAMILY_NAME, &key, sizeof key, t, n);
  if (r == 0) {
    found = CurrentAddress(db);
  } else if (r == VS_NOTFOUND) {
    TNameKey next;
    if (VsKeyNext(TOPONYM_FAMILY_NAME, t, n) == 0 && CurrentKey(db, next)) {
      next.name[46] = 0;
      AnsiUpper(next.name);
      int length = lstrlen(wanted);
      if (next.family == family && std::strncmp(next.name, wanted, size_t(length)) == 0)
        found = CurrentAddress(db);
      else if (VsKeyPrev(TOPONYM_FAMILY_NAME, t, n) == 0)
        found = CurrentAddress(db);
      else if (VsKeyFirst(TOPONYM_FAMILY_NAME, t, n) == 0)
        found = CurrentAddress(db);
    } else if (VsKeyLast(TOPONYM_FAMILY_NAME, t, n) == 0) {
      found = CurrentAddress(db);
    }
  }
  if (taken) FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  return found;
}

// Reads the current record, so it must follow directly on the call that reached the toponym. A
// failed read gives an empty name.
void TToponymBase::ReadName(LPSTR buffer) {
  buffer[0] = 0;
  if (VsFieldRead(TOPONYM_NAME, buffer, 47, db.Area(), db.DbNumber()) != 0) buffer[0] = 0;
  buffer[46] = 0;
}

namespace {

// Address 0 reads the record that is already current. The type is checked because an address can
// lead to another kind of record, and on failure rec is all zeros, which the small readers below
// pass on as their defaults.
BOOL ReadToponym(TDatabase& db, DWORD address, TToponymRecord& rec) {
  std::memset(&rec, 0, sizeof rec);
  if (address && VsSetCur(address, db.Area(), db.DbNumber()) != 0) return FALSE;
  WORD type = 0;
  if (VsCurType(&type, db.Area(), db.DbNumber()) != 0 || type != TOPONYM) return FALSE;
  if (VsRecRead(&rec, sizeof rec, db.Area(), db.DbNumber()) != 0) {
    std::memset(&rec, 0, sizeof rec);
    return FALSE;
  }
  rec.name[46] = 0;
  return TRUE;
}

}  // namespace

BOOL TToponymBase::InCurrentFamily(DWORD address) {
  TToponymRecord rec;
  return family >= 0 && ReadToponym(db, address, rec) && rec.family == family;
}

BYTE TToponymBase::ReadFlags(DWORD address) {
  TToponymRecord rec;
  return ReadToponym(db, address, rec) ? rec.flags : BYTE(0);
}

short TToponymBase::ReadDatum(DWORD address) {
  TToponymRecord rec;
  return ReadToponym(db, address, rec) ? rec.datum : short(0);
}

// Both results are written even on failure, then as 0.0. On success the record stays current, and
// callers use this to read its name next.
BOOL TToponymBase::ReadCoordinates(DWORD address, double* latitude, double* longitude) {
  TToponymRecord rec;
  BOOL ok = ReadToponym(db, address, rec);
  *latitude = rec.latitude;
  *longitude = rec.longitude;
  return ok;
}

// ---- listings ---------------------------------------------------------------------------------

namespace {

// Adds an entry to the list and its address at the list's index: FALSE when the list refused it.
BOOL AddEntry(HWND list, DWORD* table, short& count, LPCSTR name, BOOL several, DWORD address) {
  // The name takes up to 46 characters, and with three dots and the terminator 50 bytes are
  // needed.
  char text[64];
  lstrcpyn(text, name, 47);
  if (several) lstrcat(text, "...");
  LRESULT at = SendMessage(list, LB_ADDSTRING, 0, (LPARAM)text);
  if (at < 0) return FALSE;
  // A sorting list may insert the row anywhere. If a list of 3 puts it at 1, the addresses at 1
  // and 2 move to 2 and 3, so that row and address keep the same number. The caller makes sure the
  // table has room for one more.
  if (at > count) at = count;
  if (at < count) std::memmove(table + at + 1, table + at, size_t(count - at) * sizeof(DWORD));
  table[at] = address;
  ++count;
  return TRUE;
}

}  // namespace

// Fills the list with up to TOPONYM_LIST_MAX different names from the one nearest to text and
// returns how many were listed. Names held by several toponyms take one row with trailing dots,
// and its address is that of the first.
short TToponymBase::ListNames(LPCSTR text, HWND list, HGLOBAL addresses) {
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  DWORD* table = addresses ? static_cast<DWORD*>(GlobalLock(addresses)) : nullptr;
  if (!table) return 0;
  // A table too small for a full list is refused, since AddEntry does not check the bounds.
  if (GlobalSize(addresses) < TOPONYM_LIST_MAX * sizeof(DWORD)) {
    GlobalUnlock(addresses);
    return 0;
  }
  BOOL keyTaken = ReadLock(LS_KEY, TOPONYM_FAMILY_NAME);
  BOOL typeTaken = ReadLock(LS_RECORD, TOPONYM);
  DWORD start = text && text[0] ? FindNearest(text) : FirstToponym();
  TToponymRecord rec;
  // A start outside the family (the text sorts before all of its names) lists from its first name.
  if (start && !InCurrentFamily(start)) start = FirstToponym();
  // Loads the start record for its name. This changes the current record but not the key position,
  // which the walk below needs.
  if (start && !ReadToponym(db, start, rec)) start = 0;
  short count = 0;
  if (start) {
    // The key stays on the start entry: the names follow along it.
    char pending[47];
    lstrcpy(pending, rec.name);
    DWORD first = start;
    BOOL several = FALSE;
    // A name waits in pending until a different one shows whether it was shared. BERN, GENF, GENF,
    // LUGANO become BERN, GENF with dots, and LUGANO; the final 0 from NextToponym brings out the
    // last one.
    for (DWORD next = NextToponym();; next = NextToponym()) {
      char name[47] = "";
      if (next) ReadName(name);
      if (next && lstrcmp(name, pending) == 0) {
        several = TRUE;
        continue;
      }
      if (count >= TOPONYM_LIST_MAX) break;
      AddEntry(list, table, count, pending, several, first);
      if (!next || count >= TOPONYM_LIST_MAX) break;
      lstrcpy(pending, name);
      first = next;
      several = FALSE;
    }
  }
  if (typeTaken) FreeLock(db, LS_RECORD, TOPONYM);
  if (keyTaken) FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  GlobalUnlock(addresses);
  SendMessage(list, LB_SETCURSEL, 0, 0);
  return count;
}

// Adds the names at the block starts saved by BuildIndex and returns their number. A family
// without an index adds nothing.
short TToponymBase::FillIndexList(HWND list) {
  LockWait(db, LS_KEY, SAVED_LIST_KEY, 'r');
  LockWait(db, LS_SET, SAVED_LIST_CHUNKS, 'r');
  BOOL typeTaken = ReadLock(LS_RECORD, TOPONYM);
  short added = 0;
  TListHeader key;
  IndexKey(key, family);
  uint32_t chunks = 0;
  DWORD header = 0;
  if (family >= 0 && VsKeyFind(SAVED_LIST_KEY, &key, 12, db.Area(), db.DbNumber()) == 0) {
    header = CurrentAddress(db);
    if (VsOwnerFromCur(SAVED_LIST_CHUNKS, db.Area(), db.DbNumber()) != 0 ||
        VsMemberCount(SAVED_LIST_CHUNKS, &chunks, db.Area(), db.DbNumber()) != 0)
      chunks = 0;
  }
  // The bound keeps the entry count within a WORD. The chunks give only an upper limit: 3 chunks
  // make 42 slots, and the first zero address marks the end of the used ones.
  if (chunks > 0 && chunks * ChunkEntries <= 0xFFFF) {
    WORD n = WORD(chunks * ChunkEntries);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(n) * sizeof(TSavedEntry));
    TSavedEntry* entries = block ? static_cast<TSavedEntry*>(GlobalLock(block)) : nullptr;
    if (entries && ReadSavedList(header, n, entries, nullptr) == 0) {
      for (WORD i = 0; i < n && entries[i].first; ++i) {
        TToponymRecord rec;
        // An address that no longer leads to a toponym is passed over.
        if (!ReadToponym(db, entries[i].first, rec)) continue;
        if (SendMessage(list, LB_ADDSTRING, 0, (LPARAM)rec.name) >= 0) ++added;
      }
    }
    if (entries) GlobalUnlock(block);
    if (block) GlobalFree(block);
  }
  if (typeTaken) FreeLock(db, LS_RECORD, TOPONYM);
  FreeLock(db, LS_SET, SAVED_LIST_CHUNKS);
  FreeLock(db, LS_KEY, SAVED_LIST_KEY);
  return added;
}

// ---- families ---------------------------------------------------------------------------------

namespace {

BOOL ReadFamily(TDatabase& db, TFamilyRecord& rec) {
  if (VsRecRead(&rec, sizeof rec, db.Area(), db.DbNumber()) != 0) return FALSE;
  rec.name[39] = 0;
  return TRUE;
}

}  // namespace

// Makes the family it reaches the current one, so a caller that only looks must restore the old
// one. When nothing is found, the current family is unchanged.
DWORD TToponymBase::FirstFamily() {
  if (!db.IsOpen()) return 0;
  BOOL taken = ReadLock(LS_SET, FAMILIES);
  DWORD found = 0;
  TFamilyRecord rec;
  if (VsMemberFirst(FAMILIES, db.Area(), db.DbNumber()) == 0 && ReadFamily(db, rec)) {
    family = rec.id;
    found = CurrentAddress(db);
  }
  if (taken) FreeLock(db, LS_SET, FAMILIES);
  return found;
}

// Continues from the set's current member, so the set must not be walked otherwise between two
// calls.
DWORD TToponymBase::NextFamily() {
  BOOL taken = ReadLock(LS_SET, FAMILIES);
  DWORD found = 0;
  TFamilyRecord rec;
  if (VsMemberNext(FAMILIES, db.Area(), db.DbNumber()) == 0 && ReadFamily(db, rec)) {
    family = rec.id;
    found = CurrentAddress(db);
  }
  if (taken) FreeLock(db, LS_SET, FAMILIES);
  return found;
}

void TToponymBase::SelectFamily(LPCSTR name) {
  BOOL taken = ReadLock(LS_SET, FAMILIES);
  // Stays -1 when no family has this name, and the toponym walks then find nothing.
  family = -1;
  TFamilyRecord rec;
  for (int r = VsMemberFirst(FAMILIES, db.Area(), db.DbNumber()); r == 0;
       r = VsMemberNext(FAMILIES, db.Area(), db.DbNumber())) {
    if (ReadFamily(db, rec) && lstrcmp(rec.name, name) == 0) {
      family = rec.id;
      break;
    }
  }
  if (taken) FreeLock(db, LS_SET, FAMILIES);
}

void TToponymBase::ReadFamilyName(LPSTR buffer) {
  buffer[0] = 0;
  if (VsFieldRead(FAMILY_NAME, buffer, 40, db.Area(), db.DbNumber()) != 0) buffer[0] = 0;
  buffer[39] = 0;
}

// Returns 1 with the id of the named family, 0 with a free id for a new one, or a negative error.
// On a match the family becomes current and its record stays current, which is why callers take
// CurrentAddress right afterwards.
short TToponymBase::FindFamily(LPCSTR name, short* id) {
  *id = 0;
  int r = LockWait(db, LS_SET, FAMILIES, 'r');
  if (r != 0) return short(r < 0 ? r : VS_IOERROR);
  uint32_t n = 0;
  r = VsMemberCount(FAMILIES, &n, db.Area(), db.DbNumber());
  // Ids are shorts, so a larger number of families can only mean a damaged base.
  if (r != 0 || n > 0x7FFF) {
    FreeLock(db, LS_SET, FAMILIES);
    return short(r < 0 ? r : VS_CORRUPT);
  }
  TIdBitSet used{WORD(n)};
  short found = 0;
  TFamilyRecord rec;
  for (r = VsMemberFirst(FAMILIES, db.Area(), db.DbNumber()); r == 0;
       r = VsMemberNext(FAMILIES, db.Area(), db.DbNumber())) {
    if (!ReadFamily(db, rec)) continue;
    if (lstrcmp(rec.name, name) == 0) {
      found = 1;
      family = rec.id;
      *id = rec.id;
      break;
    }
    used.Mark(rec.id);
  }
  if (!found) {
    // Takes the lowest unused id. Three families with ids 0, 1 and 3 give 2, while 0, 1 and 2 give
    // 3: n families cannot fill all n + 1 ids from 0 to n.
    short free = short(n);
    for (short i = 0; i < short(n); ++i)
      if (!used.IsMarked(i)) {
        free = i;
        break;
      }
    *id = free;
  }
  FreeLock(db, LS_SET, FAMILIES);
  return found;
}

// Returns 1 when added, 0 when the name exists already, and a negative value on error. An existing
// family still becomes the current one through FindFamily.
short TToponymBase::AddFamily(const TFamilyRecord& record) {
  short id;
  short found = FindFamily(record.name, &id);
  if (found != 0) return found < 0 ? found : short(0);
  int r = BeginTransaction(db, TR_ADD_FAMILY);
  if (r != 0) return short(r < 0 ? r : VS_TXOPEN);
  VS_LOCKREQ locks[2] = {{FAMILIES, 'w'}, {FAMILY, 'w'}};
  r = LockGroupWait(db, 2, locks);
  TFamilyRecord rec;
  std::memset(&rec, 0, sizeof rec);
  lstrcpyn(rec.name, record.name, sizeof rec.name);
  rec.id = id;
  if (r == 0) r = DbWrite.create(FAMILY, &rec, sizeof rec, db.Area(), db.DbNumber());
  // connect takes no address, so it must follow directly on create, while the new record is
  // current.
  if (r == 0) r = DbWrite.connect(FAMILIES, db.Area(), db.DbNumber());
  if (r != 0) return short(WriterFailed(db, r));
  r = EndTransaction(db, FALSE);
  if (r != 0) return short(WriterFailed(db, r));
  family = id;
  return 1;
}

// Gives 1 when done or when there is nothing to rename, 0 when the user declines the merge, and a
// negative error. A free new name changes one field; a name already in use turns the call into a
// merge.
short TToponymBase::RenameFamily(LPCSTR newName, LPCSTR oldName, TProgressDlg* progress) {
  short oldId, newId;
  short found = FindFamily(oldName, &oldId);
  if (found < 0) return found;
  if (!found) return 1;
  // The address must be kept now, because the next FindFamily moves the current record.
  DWORD oldRecord = CurrentAddress(db);
  found = FindFamily(newName, &newId);
  if (found < 0) return found;
  if (found && newId == oldId) return 1;
  // Toponyms refer to their family by id, so a plain rename touches neither them nor the index.
  if (!found) {
    int r = BeginTransaction(db, TR_RENAME_FAMILY);
    if (r != 0) return short(r < 0 ? r : VS_TXOPEN);
    VS_LOCKREQ locks[2] = {{FAMILIES, 'w'}, {FAMILY, 'w'}};
    r = LockGroupWait(db, 2, locks);
    char name[40] = {};
    lstrcpyn(name, newName, sizeof name);
    if (r == 0) r = VsSetCur(oldRecord, db.Area(), db.DbNumber());
    if (r == 0) r = DbWrite.fieldWrite(FAMILY_NAME, name, sizeof name, db.Area(), db.DbNumber());
    if (r != 0) return short(WriterFailed(db, r));
    r = EndTransaction(db, FALSE);
    if (r != 0) return short(WriterFailed(db, r));
    family = oldId;
    return 1;
  }

  // The new name is another family's: merge into it.
  char kind[40], stored[40];
  LoadString(hInst, IDS_KIND_FAMILY, kind, sizeof kind);
  // The second FindFamily left the target family current, so this reads the target's name. It has
  // to come before IndexCount, which moves on to the index header.
  ReadFamilyName(stored);
  if (Ask(IDS_FUSEFAMILY, IDS_MERGEFAMILY, MB_OKCANCEL | MB_ICONQUESTION, kind, stored) != IDOK)
    return 0;
  LONG count = IndexCount(oldId);
  int r = BeginTransaction(db, TR_RENAME_FAMILY);
  if (r != 0) return short(r < 0 ? r : VS_TXOPEN);
  r = LockWait(db, LS_SET, FAMILIES, 'w');
  if (r == 0) r = LockWait(db, LS_RECORD, FAMILY, 'w');
  if (r == 0) r = LockWait(db, LS_KEY, TOPONYM_FAMILY_NAME, 'w');
  LONG inserted = 0, processed = 0;
  if (r == 0 && count != 0) ProgressBegin(progress, IDS_MERGEFAMILY, count);
  // InsertToponym searches for equal names in the current family, so that must be the target
  // during the move.
  family = newId;
  // Each pass moves the first toponym left in the old family, so the walk starts over after every
  // deletion and ends when the family is empty. The record is copied before its deletion, since
  // the new one is made from that copy.
  while (r == 0) {
    TNameKey key;
    if (StartAtFamily(oldId) != 0 || !CurrentKey(db, key) || key.family != oldId) break;
    TToponymRecord rec;
    if (!ReadToponym(db, 0, rec)) {
      r = VS_CORRUPT;
      break;
    }
    r = DbWrite.disDelete(db.Area(), db.DbNumber());
    if (r != 0) break;
    rec.family = newId;
    int status = 0;
    // A result of 0 with status 0 means the target already has this name at these coordinates. The
    // old record is gone by then, so the merge drops the duplicate.
    if (InsertToponym(rec, &status)) ++inserted;
    else if (status != 0) r = status;
    ++processed;
    if (inserted % RefreshEvery == 0) ProgressPos(progress, processed);
  }
  // The emptied family goes in the same transaction: its index, any toponym left and its record.
  if (r == 0) r = DeleteIndexIn(oldId);
  if (r == 0) r = DeleteToponymsIn(oldId, 0, nullptr, 0);
  if (r == 0) r = VsSetCur(oldRecord, db.Area(), db.DbNumber());
  if (r == 0) r = DbWrite.disDelete(db.Area(), db.DbNumber());
  if (r != 0) {
    // Neither family is taken as current after an aborted merge.
    family = -1;
    return short(WriterFailed(db, r));
  }
  r = EndTransaction(db, FALSE);
  if (r != 0) return short(WriterFailed(db, r));
  family = newId;
  // The index is rebuilt in a transaction of its own after the merge is stored. An error here is
  // returned, but the merge remains.
  if (inserted) {
    r = BuildIndex(newId, inserted, progress);
    if (r < 0) return short(r);
  }
  return 1;
}

// Inside the caller's transaction: deletes every toponym of family id, refreshing the progress
// every 50 (opened before the first one with title and total when a title is given).
int TToponymBase::DeleteToponymsIn(short id, LONG total, TProgressDlg* progress, UINT title) {
  // Searches for the family's first entry anew on every pass, because each deletion removes the
  // entry the key stood on. Running into another family or the end of the key is the normal
  // finish.
  LONG deleted = 0;
  for (;;) {
    TNameKey key;
    int r = StartAtFamily(id);
    if (r == VS_NOTFOUND) return 0;
    if (r != 0) return r;
    if (!CurrentKey(db, key)) return VS_CORRUPT;
    if (key.family != id) return 0;
    // Opened only when there is something to delete, so an empty family shows no progress.
    if (deleted == 0 && title) ProgressBegin(progress, title, total);
    r = DbWrite.disDelete(db.Area(), db.DbNumber());
    if (r != 0) return r;
    if (++deleted % RefreshEvery == 0) ProgressPos(progress, deleted);
  }
}

// Returns 1 when deleted, 0 when the family is unknown or the user declines, and a negative error.
// The index goes first in its own transaction; the toponyms and the family record follow together
// in a second one.
short TToponymBase::DeleteFamily(LPCSTR name, TProgressDlg* progress) {
  short id;
  short found = FindFamily(name, &id);
  if (found <= 0) return found;
  // Kept because IndexCount and DeleteIndex both move the current record, and the family record is
  // needed again at the end.
  DWORD record = CurrentAddress(db);
  LONG count = IndexCount(id);
  if (count != 0 && Ask(IDS_DELETETOPONYMS, IDS_DELETEFAMILY, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return 0;
  int r = DeleteIndex(name);
  if (r < 0) return short(r);
  r = BeginTransaction(db, TR_DELETE_FAMILY);
  if (r != 0) return short(r < 0 ? r : VS_TXOPEN);
  r = LockWait(db, LS_SET, FAMILIES, 'w');
  if (r == 0) r = LockWait(db, LS_RECORD, FAMILY, 'w');
  if (r == 0) r = LockWait(db, LS_KEY, TOPONYM_FAMILY_NAME, 'w');
  if (r == 0) r = DeleteToponymsIn(id, count, progress, IDS_DELETEFAMILY);
  if (r == 0) r = VsSetCur(record, db.Area(), db.DbNumber());
  if (r == 0) r = DbWrite.disDelete(db.Area(), db.DbNumber());
  if (r != 0) return short(WriterFailed(db, r));
  r = EndTransaction(db, FALSE);
  if (r != 0) return short(WriterFailed(db, r));
  family = -1;
  return 1;
}

// ---- insertion --------------------------------------------------------------------------------

int TToponymBase::BeginImport() {
  // The exclusive locks are taken before the transaction and held until EndImport. On failure both
  // are freed here, so EndImport is called only after a result of 0.
  int r = LockWait(db, LS_KEY, TOPONYM_FAMILY_NAME, 'x');
  if (r == 0) r = LockWait(db, LS_RECORD, TOPONYM, 'x');
  if (r == 0) r = BeginTransaction(db, TR_IMPORT_TOPONYMS);
  if (r != 0) {
    FreeLock(db, LS_RECORD, TOPONYM);
    FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  }
  return r;
}

int TToponymBase::EndImport(BOOL failed) {
  int r = EndTransaction(db, failed);
  // An end that fails leaves the transaction open: nothing of it is kept.
  if (r != 0 && !failed) EndTransaction(db, TRUE);
  // The locks go on either outcome, after the transaction, so no one else can read the toponyms in
  // between.
  FreeLock(db, LS_RECORD, TOPONYM);
  FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  return r;
}

// Needs an open transaction and write access from the caller. Returns 1 when stored; 0 with
// *status 0 means a duplicate, and 0 with another *status an error. The caller's record is changed
// as well: its flags and cell are set here.
short TToponymBase::InsertToponym(TToponymRecord& record, int* status) {
  *status = 0;
  record.name[46] = 0;
  TToponymRecord other;
  // Only the same name with exactly equal coordinates is a duplicate; any difference makes it a
  // homonym.
  for (DWORD a = FindToponym(record.name, FALSE); a; a = NextHomonym(record.name, FALSE)) {
    if (ReadToponym(db, a, other) && other.latitude == record.latitude &&
        other.longitude == record.longitude)
      return 0;
  }
  // The loop above ran past the last equal name, so the key is set back to the first.
  if (DWORD a = FindToponym(record.name, FALSE); a && ReadToponym(db, a, other)) {
    record.flags = other.flags;
    // A flagged toponym means the others of that name are flagged too, so just the first clash has
    // to update stored records. The second GENF sets the flag on both; a third copies it and
    // writes nothing but itself.
    if (!(other.flags & TF_HOMONYM)) {
      record.flags |= TF_HOMONYM;
      for (; a; a = NextHomonym(record.name, FALSE)) {
        // The byte is read first and written back with one bit added, so its other flags are kept.
        BYTE flags = 0;
        int r = VsSetCur(a, db.Area(), db.DbNumber());
        if (r == 0) r = VsFieldRead(TOPONYM_FLAGS, &flags, 1, db.Area(), db.DbNumber());
        flags |= TF_HOMONYM;
        if (r == 0) r = DbWrite.fieldWrite(TOPONYM_FLAGS, &flags, 1, db.Area(), db.DbNumber());
        if (r != 0) {
          *status = r;
          return 0;
        }
      }
    }
  }
  // Computed from the coordinates before storing, replacing whatever the caller had in the field.
  record.cell = CellCode(record.latitude, record.longitude);
  *status = DbWrite.create(TOPONYM, &record, sizeof record, db.Area(), db.DbNumber());
  return *status == 0 ? 1 : 0;
}

// ---- index ------------------------------------------------------------------------------------

LONG TToponymBase::IndexCount(short id) {
  BOOL taken = ReadLock(LS_KEY, SAVED_LIST_KEY);
  TListHeader key;
  IndexKey(key, id);
  LONG value = 0;
  if (VsKeyFind(SAVED_LIST_KEY, &key, 12, db.Area(), db.DbNumber()) == 0 &&
      VsFieldRead(SAVED_LIST_VALUE, &value, sizeof value, db.Area(), db.DbNumber()) != 0)
    value = 0;
  if (taken) FreeLock(db, LS_KEY, SAVED_LIST_KEY);
  return value;
}

// Walks the family in key order, saves the address at the start of each block of 200 different
// names, and writes that list with the total. With 450 different names the entries are the 1st,
// 201st and 401st. It starts its own transaction, so the caller's must have ended.
int TToponymBase::BuildIndex(short id, LONG added, TProgressDlg* progress) {
  LONG previous = IndexCount(id);
  TProgressDlg own(0);
  TProgressDlg* shown = progress;
  // Without a dialog from the caller it opens its own; if that fails, shown stays null and the
  // work goes on without progress.
  if (!shown && own.Open()) shown = &own;
  ProgressBegin(shown, IDS_INDEXBUILDER, previous + added);

  WORD capacity = ChunkEntries, count = 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, capacity * sizeof(TSavedEntry));
  int r = block ? 0 : VS_BADARG;
  LONG total = 0, distinct = 0;
  if (r == 0) {
    BOOL taken = ReadLock(LS_KEY, TOPONYM_FAMILY_NAME);
    char previousName[47] = "";
    TNameKey key;
    for (int k = StartAtFamily(id); k == 0 && CurrentKey(db, key) && key.family == id;
         k = VsKeyNext(TOPONYM_FAMILY_NAME, db.Area(), db.DbNumber())) {
      if (total % RefreshEvery == 0) ProgressPos(shown, total);
      char name[47] = "";
      ReadName(name);
      // The first toponym always starts a block, and repeated names are counted in total but not
      // in distinct.
      BOOL differs = total == 0 || lstrcmp(name, previousName) != 0;
      if (differs && distinct % BlockNames == 0) {
        if (count == capacity) {
          // Growth is refused before the table would pass 64K bytes. After a failed reallocation
          // the old block is still valid and is freed at the end.
          HGLOBAL grown = capacity <= 0xFFFF / sizeof(TSavedEntry) - ChunkEntries
                              ? GlobalReAlloc(block, (capacity + ChunkEntries) * sizeof(TSavedEntry),
                                              GMEM_MOVEABLE | GMEM_ZEROINIT)
                              : 0;
          if (!grown) {
            r = VS_BADARG;
            break;
          }
          block = grown;
          capacity = WORD(capacity + ChunkEntries);
        }
        TSavedEntry* entries = static_cast<TSavedEntry*>(GlobalLock(block));
        entries[count++] = TSavedEntry{CurrentAddress(db), 0, 0};
        GlobalUnlock(block);
      }
      if (differs) {
        ++distinct;
        lstrcpy(previousName, name);
      }
      ++total;
    }
    // The read lock on the names is given back before the writing starts, which needs other locks.
    if (taken) FreeLock(db, LS_KEY, TOPONYM_FAMILY_NAME);
  }
  if (r == 0) {
    r = BeginTransaction(db, TR_WRITE_TOPONYM_INDEX);
    if (r == 0) {
      const TSavedEntry* entries = static_cast<const TSavedEntry*>(GlobalLock(block));
      r = WriteIndex(id, total, entries, count);
      GlobalUnlock(block);
      if (r != 0) r = WriterFailed(db, r);
      else if ((r = EndTransaction(db, FALSE)) != 0) r = WriterFailed(db, r);
    }
  }
  ProgressPos(shown, previous + added);
  if (block) GlobalFree(block);
  if (shown == &own) own.Destroy();
  return r;
}

// Runs inside the caller's transaction. An existing header is overwritten and a missing one
// created, so a family has one header; it then becomes the owner of the chunks that WriteSavedList
// writes.
int TToponymBase::WriteIndex(short id, LONG total, const TSavedEntry* entries, WORD count) {
  int r = LockWait(db, LS_SET, SAVED_LIST_CHUNKS, 'w');
  if (r == 0) r = LockWait(db, LS_KEY, SAVED_LIST_KEY, 'w');
  if (r == 0) r = LockWait(db, LS_RECORD, SAVED_LIST, 'w');
  if (r != 0) return r;
  TListHeader header;
  IndexKey(header, id);
  header.value = total;
  r = VsKeyFind(SAVED_LIST_KEY, &header, 12, db.Area(), db.DbNumber());
  if (r == 0) r = VsRecWrite(&header, sizeof header, db.Area(), db.DbNumber());
  else if (r == VS_NOTFOUND) r = DbWrite.create(SAVED_LIST, &header, sizeof header, db.Area(), db.DbNumber());
  if (r == 0) r = VsOwnerFromCur(SAVED_LIST_CHUNKS, db.Area(), db.DbNumber());
  if (r == 0) r = WriteSavedList(entries, count);
  return r;
}

// Inside the caller's transaction: the index header of id and its chunks are deleted.
int TToponymBase::DeleteIndexIn(short id) {
  int r = LockWait(db, LS_SET, SAVED_LIST_CHUNKS, 'w');
  if (r == 0) r = LockWait(db, LS_KEY, SAVED_LIST_KEY, 'w');
  if (r == 0) r = LockWait(db, LS_RECORD, SAVED_LIST, 'w');
  if (r != 0) return r;
  TListHeader key;
  IndexKey(key, id);
  r = VsKeyFind(SAVED_LIST_KEY, &key, 12, db.Area(), db.DbNumber());
  // A family without an index needs no deletion and counts as success.
  if (r == VS_NOTFOUND) return 0;
  DWORD header = CurrentAddress(db);
  if (r == 0) r = VsOwnerFromCur(SAVED_LIST_CHUNKS, db.Area(), db.DbNumber());
  // The chunks are cleared while the header is still there as their owner. The header is then made
  // current again, because disDelete takes no address and removes the current record.
  if (r == 0) r = WriteSavedList(nullptr, 0);
  if (r == 0) r = VsSetCur(header, db.Area(), db.DbNumber());
  if (r == 0) r = DbWrite.disDelete(db.Area(), db.DbNumber());
  return r;
}

// An unknown family gives 0, like a finished deletion. FindFamily makes the named family the
// current one.
int TToponymBase::DeleteIndex(LPCSTR name) {
  short id;
  short found = FindFamily(name, &id);
  if (found <= 0) return found;
  int r = BeginTransaction(db, TR_WRITE_TOPONYM_INDEX);
  if (r != 0) return r;
  r = DeleteIndexIn(id);
  if (r != 0) return WriterFailed(db, r);
  r = EndTransaction(db, FALSE);
  return r != 0 ? WriterFailed(db, r) : 0;
}

// The File > Toponyms > Import item: a family exists in the open user base.
BOOL ToponymFamilyExists() {
  if (!UserDb.IsOpen()) return FALSE;
  TToponymBase& store = UserDb.Toponyms();
  // FirstFamily changes the current family, so it is saved and put back; a mere menu check must
  // not move the selection of an open dialog.
  short current = store.CurrentFamily();
  BOOL any = store.FirstFamily() != 0;
  store.SetCurrentFamily(current);
  return any;
}
