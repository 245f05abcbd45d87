/*
 * Stores saved lists, notes text, file links and small flags in the user database, and runs the
 * dialog that edits a notes text. Helpers work on engine currency: a caller makes a record or set
 * owner current, and the next call reads, connects or deletes relative to it, so call order
 * matters. Writers open a transaction, take locks, write through DbWrite and then commit or abort.
 * Long data is cut into fixed-size chunk records that are members of a set. TNotes loads such
 * chunks into one local memory block, lends it to an edit control and writes it back on Save.
 */
#include "dbsvc.h"

#include <cstring>

#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "vokres.h"

namespace {

// The engine's own calls, kept apart from DbWrite so that ResetDbWrite can put them back after the
// table was changed.
const TDbWriteCalls EngineWrites = {VsRecCreate, VsConnect, VsRecDisDelete, VsFieldWrite};

VS_TASK* T() { return UserDb.Area(); }
short N() { return UserDb.DbNumber(); }

// A chunk of 128 bytes holds 14 entries of 9 bytes, 126 in all, and its last 2 bytes stay zero.
// BigChunk is the largest notes record. TooSmall is a status of this code, returned when stored
// data does not fit the caller's buffer.
enum { ChunkBytes = 128, ChunkEntries = 14, EntryBytes = 9, BigChunk = 298, TooSmall = -1000 };

// The owner group (1-4) of an information set, 0 for other sets.
int GroupOf(WORD set) {
  switch (set) {
    case 20002: case INFO_POLYGON: case INFO_CHAIN: return 1;
    case INFO_MULTICHAIN: case INFO_NODE: case 20035: return 2;
    case INFO_CARTO_ICON: case INFO_AUX_ICON: case INFO_SEARCH: return 3;
    case INFO_LAYER: case 20021: case INFO_BITMAP: return 4;
    default: return 0;
  }
}

// A failed call gives 0, which is below every type that Seek looks for, so such a member is passed
// over.
WORD CurType() {
  WORD t = 0;
  return VsCurType(&t, T(), N()) == 0 ? t : 0;
}

DWORD CurAddr() {
  uint32_t a = 0;
  return VsCurAddr(&a, T(), N()) == 0 ? a : 0;
}

// The owner (0: the current record) becomes the set's current owner.
int MakeOwner(WORD set, DWORD owner) {
  return owner ? VsOwnerFromAddr(set, owner, T(), N()) : VsOwnerFromCur(set, T(), N());
}

// Locks set 'r', repeated while refused.
int ReadLockSet(WORD set) { return LockWait(UserDb, LS_SET, set, 'r'); }

// A failed writer: its transaction aborted, message 80 with the data kind.
int WriterFailed(int status) {
  (void)EndTransaction(UserDb, TRUE);
  LockFailedMessage(IDS_DATABASE, 'w');
  return status;
}

// Works only while the tests run from the highest type number down, because the note types are
// grouped by size in ascending order.
int RecordSize(WORD type) {
  if (type >= NOTE298_1) return 298;
  if (type >= NOTE84_1) return 84;
  return 42;
}

// Finds the first member, or the next after the current one, whose type fits kind. The owner must
// already be current, and on success the member found is left current for the caller to read.
BOOL Seek(int kind, WORD set, BOOL first) {
  WORD want = LinkRecordType(set, kind, FALSE);
  if (!want) return FALSE;
  BOOL taken = FALSE;
  // The caller may already hold this lock. Taken records whether it was obtained here, and only
  // then is it released below, so the caller's own lock survives.
  if (ReadLockIfFree(UserDb, LS_SET, set, &taken) != 0) return FALSE;
  int r = first ? VsMemberFirst(set, T(), N()) : VsMemberNext(set, T(), N());
  // Members with lower type numbers are skipped, and the scan stops at the first one not below the
  // wanted type. This counts on lower types coming first in the set.
  WORD type = 0;
  while (r == 0 && (type = CurType()) < want) r = VsMemberNext(set, T(), N());
  if (taken) FreeLock(UserDb, LS_SET, set);
  // For kind 4 the wanted type is just the lower bound, so notes of 42, 84 or 298 bytes all match.
  // Other kinds need the exact type.
  return r == 0 && (kind == 4 || type == want);
}

#pragma pack(push, 1)
// Stored byte for byte, so the packing and the field order are part of the database format: 13 + 1
// + 80 = 94 bytes.
struct FileLinkRec {
  char name[13];
  BYTE subtype;
  char directory[80];
};
// The first 12 bytes, kind and name, serve as the search key, so they must stay together at the
// front.
struct SavedListRec {
  short kind;
  char name[10];
  LONG value;
};
#pragma pack(pop)
static_assert(sizeof(FileLinkRec) == 94 && sizeof(SavedListRec) == 16);

// Reads the current file link.
BOOL ReadLink(FileLinkRec& link) { return VsRecRead(&link, sizeof link, T(), N()) == 0; }

// The owner's first file link of subtype made current.
BOOL SeekLink(WORD set, BYTE subtype) {
  FileLinkRec link;
  if (!SeekFirstLink(3, set) || !ReadLink(link)) return FALSE;
  if (link.subtype == subtype) return TRUE;
  return SeekNextLink(3, set) && ReadLink(link) && link.subtype == subtype;
}

// The bits live in the value field of the first SAVED_LIST record. They are set to 0 before
// anything can fail, so a caller that ignores the status sees no flags.
int ReadRootBits(DWORD* bits) {
  *bits = 0;
  int r = LockWait(UserDb, LS_RECORD, SAVED_LIST, 'r');
  if (r != 0) return r;
  r = VsRecFirst(SAVED_LIST, T(), N());
  if (r == 0) r = VsFieldRead(SAVED_LIST_VALUE, bits, sizeof *bits, T(), N());
  FreeLock(UserDb, LS_RECORD, SAVED_LIST);
  return r;
}

void UserListKey(SavedListRec& key, short kind) {
  // The key is compared over its full 12 bytes, so the bytes after a short name must be zero and
  // not leftovers from the stack. A longer user id is cut to 9 characters.
  std::memset(&key, 0, sizeof key);
  key.kind = kind;
  lstrcpyn(key.name, UserDb.UserId(), sizeof key.name);
}

// Without kindText the loaded string is shown as it stands. With it, the string is a format that
// receives four texts, and those not supplied are passed as empty strings so that each placeholder
// has an argument.
int Ask(UINT id, UINT style, LPCSTR kindText = nullptr, LPCSTR name = nullptr, UINT third = 0,
        UINT fourth = 0) {
  char format[160], text[400], caption[32], a[40] = "", c[80] = "", d[80] = "";
  LoadString(hInst, id, format, sizeof format);
  if (kindText) {
    if (third) LoadString(hInst, third, c, sizeof c);
    if (fourth) LoadString(hInst, fourth, d, sizeof d);
    lstrcpyn(a, kindText, sizeof a);
    wsprintf(text, format, (LPCSTR)a, name ? name : "", (LPCSTR)c, (LPCSTR)d);
  } else {
    lstrcpy(text, format);
  }
  LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
  return DbMessageBox(0, text, caption, style);
}

}  // namespace

// Record creation, connection, deletion and field writes in this code go through this table, so
// replacing an entry redirects them all.
TDbWriteCalls DbWrite = EngineWrites;
void ResetDbWrite() { DbWrite = EngineWrites; }

// Each flagged kind owns one bit of the root value. A type without a bit gives 0, which makes
// IsKindEmpty answer 0 and SetKindEmpty do nothing.
DWORD EmptyKindBit(WORD type) {
  switch (type) {
    case LAYER: return 1;
    case TOPONYM: return 2;
    case BITMAP_RECORD: return 4;
    default: return 0;
  }
}

// --- the root record ---

int TUserDb::IsKindEmpty(WORD type, DWORD* bits) {
  DWORD b = 0;
  ReadRootBits(&b);
  if (bits) *bits = b;
  return (b & EmptyKindBit(type)) ? 1 : 0;
}

// Returns 1 after a change, 0 if there was nothing to change, otherwise the engine status. With
// bits 5, turning TOPONYM on gives 7, and turning LAYER off gives 4.
int TUserDb::SetKindEmpty(WORD type, BOOL on) {
  DWORD bits = 0, bit = EmptyKindBit(type);
  if (int r = ReadRootBits(&bits); r != 0) return r;
  // Leaves before a transaction is opened when the bit already has the wanted state, so repeated
  // calls cost one read and no write.
  if (!bit || ((bits & bit) != 0) == (on != 0)) return 0;
  bits = on ? bits | bit : bits & ~bit;
  int r = BeginTransaction(*this, TR_SET_EMPTY_KIND);
  if (r != 0) return r;
  r = LockWait(*this, LS_RECORD, SAVED_LIST, 'w');
  if (r == 0) r = VsRecFirst(SAVED_LIST, Area(), DbNumber());
  if (r == 0) r = DbWrite.fieldWrite(SAVED_LIST_VALUE, &bits, sizeof bits, Area(), DbNumber());
  if (r != 0) return WriterFailed(r);
  r = EndTransaction(*this, FALSE);
  DbUi.menusChanged();
  return r == 0 ? 1 : r;
}

// --- saved lists ---

int WriteSavedList(const TSavedEntry* entries, WORD n) {
  // The old chunks go first, since the new list may need fewer. The caller must have made the
  // header the set's owner and opened a transaction.
  int r = DeleteSetMembers(SAVED_LIST_CHUNKS, FALSE);
  if (r < 0) return r;
  r = 0;
  while (n > 0 && r == 0) {
    // A list of 30 entries becomes chunks of 14, 14 and 2. The unused part of a chunk stays zero,
    // which ReadSavedList takes as the end of the data.
    WORD k = n < ChunkEntries ? n : WORD(ChunkEntries);
    BYTE chunk[ChunkBytes] = {};
    std::memcpy(chunk, entries, size_t(k) * EntryBytes);
    r = DbWrite.create(SAVED_LIST_CHUNK, chunk, sizeof chunk, T(), N());
    if (r == 0) r = DbWrite.connect(SAVED_LIST_CHUNKS, T(), N());
    entries += k;
    n = WORD(n - k);
  }
  return r;
}

// Reads up to n entries of the given header, or of the current record if header is 0. Dest is
// cleared first, so slots with no stored entry have first equal to 0.
int ReadSavedList(DWORD header, WORD n, TSavedEntry* dest, WORD* count) {
  std::memset(dest, 0, size_t(n) * EntryBytes);
  if (count) *count = 0;
  int r = ReadLockSet(SAVED_LIST_CHUNKS);
  if (r != 0) return r;
  r = MakeOwner(SAVED_LIST_CHUNKS, header);
  int read = 0, lastUsed = -1;
  if (r == 0) r = VsMemberFirst(SAVED_LIST_CHUNKS, T(), N());
  while (r == 0) {
    BYTE chunk[ChunkBytes];
    if ((r = VsRecRead(chunk, sizeof chunk, T(), N())) != 0) break;
    int k = n - read < ChunkEntries ? n - read : int(ChunkEntries);
    const TSavedEntry* e = reinterpret_cast<const TSavedEntry*>(chunk);
    // When the buffer ends inside a chunk, the entry after it must be unused, or the list is
    // longer than n. With n = 20 the second chunk gives k = 6, and a used e[6] ends the read with
    // TooSmall.
    if (k < ChunkEntries && e[k].first != 0) {
      r = TooSmall;
      break;
    }
    std::memcpy(dest + read, chunk, size_t(k) * EntryBytes);
    for (int i = 0; i < k; ++i)
      if (e[i].first) lastUsed = read + i;
    read += k;
    r = VsMemberNext(SAVED_LIST_CHUNKS, T(), N());
  }
  // Running off the end of the set is the normal way out of the loop, not an error.
  if (r == VS_END) r = 0;
  // The count reaches to the last used entry, gaps included: entries used at 0 and 3 give 4. If
  // chunks were read but no entry is used, it is 1.
  if (count) *count = WORD(lastUsed + 1 > 0 ? lastUsed + 1 : (read > 0 ? 1 : 0));
  FreeLock(UserDb, LS_SET, SAVED_LIST_CHUNKS);
  return r;
}

int TUserDb::SaveGraphicTypes(const TGraphicTypeEntry types[2]) {
  int r = BeginTransaction(*this, TR_SAVE_GRAPHIC_TYPES);
  if (r != 0) return r;
  VS_LOCKREQ locks[2] = {{SAVED_LIST, 'w'}, {SAVED_LIST_CHUNK, 'w'}};
  // Both record types are locked in one request before the search, so the header cannot change
  // between looking it up and writing its chunks.
  r = LockGroupWait(*this, 2, locks);
  SavedListRec key;
  UserListKey(key, 0);
  if (r == 0) {
    // The user's header is reused if it exists and created otherwise. Either way it is then the
    // current record, which the next step makes the owner of the chunks.
    r = VsKeyFind(SAVED_LIST_KEY, &key, 12, Area(), DbNumber());
    if (r == VS_NOTFOUND) r = DbWrite.create(SAVED_LIST, &key, sizeof key, Area(), DbNumber());
  }
  if (r == 0) r = VsOwnerFromCur(SAVED_LIST_CHUNKS, Area(), DbNumber());
  if (r == 0) {
    TSavedEntry e[2];
    for (int i = 0; i < 2; ++i) e[i] = TSavedEntry{types[i].id, DWORD(types[i].flags), 0};
    r = WriteSavedList(e, 2);
  }
  if (r != 0) return WriterFailed(r);
  return EndTransaction(*this, FALSE);
}

int TUserDb::LoadGraphicTypes(TGraphicTypeEntry types[2]) {
  VS_LOCKREQ locks[2] = {{SAVED_LIST, 'r'}, {SAVED_LIST_CHUNK, 'r'}};
  int r = LockGroupWait(*this, 2, locks);
  SavedListRec key;
  UserListKey(key, 0);
  TSavedEntry e[2] = {};
  BOOL found = FALSE;
  if (r == 0 && VsKeyFind(SAVED_LIST_KEY, &key, 12, Area(), DbNumber()) == 0) {
    found = TRUE;
    r = ReadSavedList(0, 2, e, nullptr);
  }
  for (int i = 0; i < 2; ++i) {
    // Without a saved list the types get the ids 1 and 2 and flags of -1. A stored id of 0 is also
    // replaced by the position, but its flags are kept. A missing list is not reported as an
    // error.
    types[i].id = found && e[i].first ? e[i].first : DWORD(i + 1);
    types[i].flags = found ? LONG(e[i].second) : -1;
  }
  // TODO: give the flags to the graphic types and reorder the list (SetTypeOrder).
  VsFreeAllLocks(Area());
  return r;
}

// --- information sets and notes ---

WORD NotesSetOf(DWORD owner) {
  // The lookup has to move the current record to read its type, so the old position is kept and
  // restored before returning. Owner 0 asks about the current record itself.
  DWORD saved = CurAddr();
  if (owner && VsSetCur(owner, T(), N()) != 0) return 0;
  WORD set = 0;
  switch (CurType()) {
    case 10000: set = 20002; break;
    case LAYER: set = INFO_LAYER; break;
    case NODE: set = INFO_NODE; break;
    case CHAIN: set = INFO_CHAIN; break;
    case MULTICHAIN: set = INFO_MULTICHAIN; break;
    case POLYGON: set = INFO_POLYGON; break;
    case CARTO_ICON: set = INFO_CARTO_ICON; break;
    case AUX_ICON: set = INFO_AUX_ICON; break;
    case BITMAP_RECORD: set = INFO_BITMAP; break;
    case 10018: set = 20021; break;
    case SEARCH: set = INFO_SEARCH; break;
  }
  if (saved) (void)VsSetCur(saved, T(), N());
  return set;
}

// Kinds 0 to 3 have a row of consecutive types, one per owner group. INFO_MULTICHAIN is in group
// 2, so kind 1 gives 10035 + 2 - 1 = 10036, or 10035 with firstGroup. Kind 4, and any kind in
// group 4, gives NOTE42_1. An unknown set or kind gives 0.
WORD LinkRecordType(WORD set, int kind, BOOL firstGroup) {
  int g = GroupOf(set);
  if (!g || kind < 0 || kind > 4) return 0;
  if (g == 4 || kind == 4) return NOTE42_1;
  if (firstGroup) g = 1;
  static const WORD base[4] = {10031, 10035, 10039, FILE_LINK_1};
  return WORD(base[kind] + g - 1);
}

BOOL SeekFirstLink(int kind, WORD set) { return Seek(kind, set, TRUE); }
BOOL SeekNextLink(int kind, WORD set) { return Seek(kind, set, FALSE); }

// Deletes the members of the set's current owner, or with notesOnly just the notes chunks, so that
// file links in the same set survive. An empty set returns 0. The caller provides the transaction.
int DeleteSetMembers(WORD set, BOOL notesOnly) {
  int last = 0;
  int r = VsMemberFirst(set, T(), N());
  while (r == 0) {
    uint32_t addr = 0, next = 0;
    if ((last = VsMemberAddr(set, &addr, T(), N())) != 0) return last;
    (void)VsSetCur(addr, T(), N());
    BOOL doomed = !notesOnly || CurType() >= FIRST_NOTES_TYPE;
    // The following member is found before the deletion, because a deleted record can no longer
    // lead to it. Its address is kept in next, and the set is repositioned there after the
    // deletion.
    r = VsMemberNext(set, T(), N());
    if (r == 0) (void)VsMemberAddr(set, &next, T(), N());
    if (!doomed) continue;
    // Stepping ahead moved the position, so the doomed record must be made current again or the
    // delete would hit its neighbour.
    if ((last = VsSetCur(addr, T(), N())) != 0) return last;
    if (VsLockBitTest(T(), N()) == VS_LOCKBIT) (void)VsLockBitClear(T(), N());
    if ((last = DbWrite.disDelete(T(), N())) != 0) return last;
    if (next && (last = VsMemberFromAddr(set, &next, T(), N())) != 0) return last;
  }
  return last;
}

int WriteNotesChunk(WORD type, WORD set, const void* bytes, WORD length) {
  // Records have a fixed size, so a short text is padded with zeros. ReadNotesText finds the end
  // of the text by them.
  BYTE chunk[BigChunk] = {};
  WORD size = WORD(RecordSize(type));
  std::memcpy(chunk, bytes, length < size ? length : size);
  int r = DbWrite.create(type, chunk, size, T(), N());
  if (r == 0) r = DbWrite.connect(set, T(), N());
  return r;
}

// Replaces the notes chunks of the set's current owner. An empty or null text stops after the
// deletion, which is how notes are removed.
int WriteNotesText(WORD set, LPCSTR text) {
  int r = DeleteSetMembers(set, TRUE);
  if (r < 0) return r;
  (void)VsMemberLast(set, T(), N());
  if (!text || !text[0]) return 0;
  int g = GroupOf(set);
  if (!g) return VS_BADSET;
  const WORD n42 = WORD(NOTE42_1 + g - 1), n84 = WORD(NOTE84_1 + g - 1),
             n298 = WORD(NOTE298_1 + g - 1);
  // The terminator is stored too. A text of 350 characters gives left = 351: one 298-byte chunk,
  // then 53 bytes in an 84-byte one. With 100 characters, left = 101 goes into a single 298-byte
  // chunk, since it exceeds 84.
  LONG left = lstrlen(text) + 1;
  r = 0;
  while (left > 84 && r == 0) {
    WORD k = left < BigChunk ? WORD(left) : WORD(BigChunk);
    r = WriteNotesChunk(n298, set, text, k);
    text += k;
    left -= k;
  }
  if (left > 0 && r == 0) r = WriteNotesChunk(left <= 42 ? n42 : n84, set, text, WORD(left));
  return r;
}

// Joins the chunks into buffer. An owner without notes yields an empty text and status 0. TooSmall
// means the text did not fit.
int ReadNotesText(DWORD owner, WORD set, LPSTR buffer, WORD size) {
  if (size) buffer[0] = 0;
  int r = ReadLockSet(set);
  if (r != 0) return r;
  r = MakeOwner(set, owner);
  if (r == 0) r = SeekFirstLink(4, set) ? 0 : VS_END;
  LONG left = size;
  while (r == 0) {
    // The array is zeroed and one byte longer than the largest record, so a 42 or 84-byte record
    // is followed by zeros and the length search below stays within it.
    BYTE chunk[BigChunk + 1] = {};
    if ((r = VsRecRead(chunk, WORD(RecordSize(CurType())), T(), N())) != 0) break;
    // With room for a whole chunk all 298 bytes are copied, padding included. Otherwise the chunk
    // must contain a terminator that fits in the remaining bytes.
    if (left >= BigChunk) {
      std::memcpy(buffer, chunk, BigChunk);
      buffer += BigChunk;
    } else {
      size_t len = strnlen(reinterpret_cast<char*>(chunk), BigChunk);
      if (len == BigChunk || LONG(len) >= left) {
        r = TooSmall;
        break;
      }
      std::memcpy(buffer, chunk, size_t(left));
      buffer[len] = 0;
    }
    left -= BigChunk;
    r = VsMemberNext(set, T(), N());
    // Another member exists but the buffer is used up, so the text is reported as cut.
    if (r == 0 && left <= 0) {
      r = TooSmall;
      break;
    }
  }
  if (r == VS_END || r == VS_NOTFOUND) r = 0;
  FreeLock(UserDb, LS_SET, set);
  return r;
}

// Gives room in whole 298-byte blocks, not the text length, and counts each member of the set: a
// single 42-byte note gives 298. Negative values are errors.
LONG NotesSize(DWORD owner, WORD set) {
  if (LockWait(UserDb, LS_SET, set, 'r') != 0) return TooSmall;
  uint32_t count = 0;
  int r = MakeOwner(set, owner);
  if (r == 0) r = VsMemberCount(set, &count, T(), N());
  FreeLock(UserDb, LS_SET, set);
  return r == 0 ? LONG(count) * BigChunk : r;
}

BOOL HasNotes(DWORD owner) {
  WORD set = NotesSetOf(owner);
  if (!set || ReadLockSet(set) != 0) return FALSE;
  BOOL has = MakeOwner(set, owner) == 0 && SeekFirstLink(4, set);
  FreeLock(UserDb, LS_SET, set);
  return has;
}

// Leaves the found record current, so the caller can read it directly.
BOOL SeekNotes(DWORD owner, int kind) {
  WORD set = NotesSetOf(owner);
  return set && MakeOwner(set, owner) == 0 && SeekFirstLink(kind, set);
}

int DeleteNotes(DWORD owner) {
  // Saving an object that holds no text writes an empty one, and that deletes the old chunks.
  TNotes none;
  return none.Save(owner);
}

// --- TNotes ---

namespace {

enum { NotesBlock = 32, EditId = 441, TitleId = 220, FrameId = 440, SeparatorId = 442 };

// A moveable local block holding an empty text.
HLOCAL EmptyBlock(UINT size = NotesBlock) {
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
  return h;
}

}  // namespace

TNotes::~TNotes() {
  delete client;
  if (original) GlobalFree(original);
  ClearChanged(TRUE);
}

// Text already in memory is kept when the same record is edited again, so unsaved changes
// reappear. Another address drops it and OnInitDialog loads afresh. The result is the code given
// to Finish: 1 for OK, 0 for Cancel, -1 for failure, -2 for a timeout.
short TNotes::Edit(HWND owner, DWORD address, BOOL readOnly) {
  if (address != record) {
    ClearChanged(TRUE);
    record = address;
  }
  flags = readOnly ? WORD(flags | ReadOnly) : WORD(flags & ~ReadOnly);
  return Execute(owner, MAKEINTRESOURCE(130), 0);
}

WORD TNotes::TextLength() const {
  if (!text) return 0;
  const char* p = static_cast<const char*>(LocalLock(text));
  // The search is bounded by the block size, so a block without a terminator cannot lead the count
  // past its end.
  WORD n = p ? WORD(strnlen(p, LocalSize(text))) : 0;
  LocalUnlock(text);
  return n;
}

// Without a record or a set the size stays 0 and an empty block is made, so a new record starts
// with a blank text.
BOOL TNotes::LoadText() {
  WORD s = set ? set : NotesSetOf(record);
  LONG size = 0;
  if (s && record) {
    BOOL taken = FALSE;
    int r = ReadLockIfFree(UserDb, LS_SET, s, &taken);
    if (r == VS_LOCKED) {
      LockFailedMessage(IDS_KIND_NOTES, 'r');
      return FALSE;
    }
    if (r != 0) return FALSE;
    // Only the chunks count: the file links of the same set hold no text.
    r = MakeOwner(s, record);
    for (int m = r == 0 ? VsMemberFirst(s, T(), N()) : r; m == 0; m = VsMemberNext(s, T(), N()))
      if (CurType() >= FIRST_NOTES_TYPE) size += BigChunk;
    // Released before ReadNotesText, which takes its own lock on the set.
    if (taken) FreeLock(UserDb, LS_SET, s);
    if (r != 0 && r != VS_NOTFOUND) return FALSE;
  }
  if (size > MaxText + 1) return FALSE;
  HLOCAL h = EmptyBlock(size > NotesBlock ? UINT(size) : UINT(NotesBlock));
  if (!h) return FALSE;
  if (size > 0) {
    char* p = static_cast<char*>(LocalLock(h));
    int r = p ? ReadNotesText(record, s, p, WORD(size)) : -1;
    LocalUnlock(h);
    if (r != 0) {
      LocalFree(h);
      return FALSE;
    }
  }
  text = h;
  return TRUE;
}

// Prepares sizes and limits first, then creates the edit control, and last hands it the text
// block. Layout runs at the end because it needs the measured button size and all the controls.
BOOL TNotes::OnInitDialog() {
  flags &= WORD(~(ChangedInDialog | ChangedBefore));
  // Changes from before this dialog are remembered apart from those made in it, so that Cancel
  // undoes only the latter.
  if (flags & Changed) flags |= ChangedBefore;
  CenterOnScreen();
  systemMenu = GetSystemMenu(handle, FALSE);
  if (systemMenu) {
    // Removing by position moves the later items up. The three calls take out the items that stood
    // at 3, 7 and 8.
    RemoveMenu(systemMenu, 3, MF_BYPOSITION);
    RemoveMenu(systemMenu, 6, MF_BYPOSITION);
    RemoveMenu(systemMenu, 6, MF_BYPOSITION);
  }
  SendDlgItemMessage(handle, TitleId, WM_SETFONT, (WPARAM)(UINT_PTR)GetStockObject(SYSTEM_FONT), 0);

  // Given in dialog units, which MapDialogRect turns into pixels for the dialog's font.
  RECT m = {4, 4, 8, 8};
  MapDialogRect(handle, &m);
  margins = m;
  RECT sp = {7, 9, 0, 0};
  MapDialogRect(handle, &sp);
  spacing = {sp.left, sp.top};
  RECT ok = {0, 0, 0, 0};
  if (HWND b = GetDlgItem(handle, IDOK)) GetWindowRect(b, &ok);
  button = {ok.right - ok.left, ok.bottom - ok.top};
  RECT whole;
  GetWindowRect(handle, &whole);
  limits.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN) - 100, GetSystemMetrics(SM_CYSCREEN) - 100};
  limits.ptMaxTrackSize = limits.ptMaxSize;
  limits.ptMaxPosition = {50, 50};
  // The size the dialog opens with is also its smallest, so the controls cannot be squeezed below
  // the template.
  limits.ptMinTrackSize = {whole.right - whole.left, whole.bottom - whole.top};

  BOOL readOnly = (flags & ReadOnly) != 0;
  char editClass[16];
  LoadString(hInst, 4098, editClass, sizeof editClass);
  RECT fr = {0, 0, 0, 0};
  if (HWND f = GetDlgItem(handle, FrameId)) {
    GetWindowRect(f, &fr);
    MapWindowPoints(0, handle, reinterpret_cast<POINT*>(&fr), 2);
  }
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                ES_AUTOVSCROLL | ES_WANTRETURN | (readOnly ? ES_READONLY : 0);
  HWND edit = CreateWindow(editClass, "", style, fr.left + margins.left, fr.top + margins.top,
                           fr.right - fr.left - 2 * margins.left,
                           fr.bottom - fr.top - 2 * margins.top, handle, (HMENU)EditId, hInst, 0);
  if (!edit) {
    Finish(-1);
    return TRUE;
  }
  // The edit control does not free its buffer when it is given another handle, so its first one is
  // freed here.
  if (HLOCAL own = (HLOCAL)(UINT_PTR)SendMessage(edit, EM_GETHANDLE, 0, 0)) LocalFree(own);

  if (!text && !LoadText()) {
    // The control has just lost its buffer, so it needs a valid one before the dialog is closed.
    HLOCAL none = EmptyBlock();
    SendMessage(edit, EM_SETHANDLE, (WPARAM)(UINT_PTR)none, 0);
    Finish(-1);
    return TRUE;
  }
  if (!readOnly) {
    const char* p = static_cast<const char*>(LocalLock(text));
    size_t n = p ? strnlen(p, LocalSize(text)) + 1 : 1;
    // A private copy for Cancel to restore, since the edit control changes the text block itself.
    // Read-only dialogs need none.
    original = GlobalAlloc(GMEM_MOVEABLE, DWORD(n));
    if (char* q = original ? static_cast<char*>(GlobalLock(original)) : nullptr) {
      std::memcpy(q, p ? p : "", n - 1);
      q[n - 1] = 0;
      GlobalUnlock(original);
    }
    LocalUnlock(text);
  }
  SendMessage(edit, EM_SETHANDLE, (WPARAM)(UINT_PTR)text, 0);
  // From here the control works on the block and may move it to a new handle. Finish sees this
  // flag and takes the handle back.
  lent = TRUE;
  if (!readOnly) SendMessage(edit, EM_LIMITTEXT, MaxText, 0);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(MaxText + 1, MaxText + 1));
  if (flags & EditLock) {
    delete client;
    client = new TLockClient(IDS_DATABASE, handle);
    client->Start();
  }
  RECT cr;
  GetClientRect(handle, &cr);
  Layout(cr.right, cr.bottom);
  // FALSE keeps the focus set above; TRUE would let the dialog manager move it.
  return FALSE;
}

void TNotes::Layout(int width, int height) {
  // A size message can arrive before OnInitDialog has measured the buttons, and there is nothing
  // to place yet.
  if (!button.x) return;
  // The two buttons leave three equal gaps. At width 400 and button width 80 the gap is 80, so
  // they start at 80 and 240.
  int x = (width - 2 * button.x) / 3;
  int y = height - 16 - button.y;
  if (HWND b = GetDlgItem(handle, IDOK)) MoveWindow(b, x, y, button.x, button.y, TRUE);
  if (HWND b = GetDlgItem(handle, IDCANCEL)) MoveWindow(b, 2 * x + button.x, y, button.x, button.y, TRUE);
  int sepY = y - spacing.y;
  if (HWND s = GetDlgItem(handle, SeparatorId)) MoveWindow(s, 0, sepY, width, 2, TRUE);
  RECT tr = {0, 0, 0, 0};
  if (HWND t = GetDlgItem(handle, TitleId)) {
    GetWindowRect(t, &tr);
    MapWindowPoints(0, handle, reinterpret_cast<POINT*>(&tr), 2);
  }
  int top = tr.bottom + margins.top / 2;
  // The frame takes what remains between the title and the separator. In a very small window this
  // goes negative and is raised to 0.
  int fw = width - margins.left - margins.right / 2, fh = sepY - spacing.y / 2 - top;
  if (fw < 0) fw = 0;
  if (fh < 0) fh = 0;
  if (HWND f = GetDlgItem(handle, FrameId)) MoveWindow(f, margins.left, top, fw, fh, TRUE);
  int ew = fw - 2 * margins.left, eh = fh - 2 * margins.top;
  if (HWND e = GetDlgItem(handle, EditId))
    MoveWindow(e, 2 * margins.left, top + margins.top, ew > 0 ? ew : 0, eh > 0 ? eh : 0, TRUE);
}

// Every way out of the dialog comes through here. The text must be taken from the edit control
// before EndDialog, as the control's window is destroyed with its buffer.
void TNotes::Finish(short code) {
  if (systemMenu) GetSystemMenu(handle, TRUE);
  systemMenu = 0;
  HWND edit = GetDlgItem(handle, EditId);
  if (edit && lent) {
    // Asked for again rather than reusing text, since the control may have reallocated the block
    // while the user typed. An empty block takes its place.
    HLOCAL held = (HLOCAL)(UINT_PTR)SendMessage(edit, EM_GETHANDLE, 0, 0);
    if (HLOCAL none = EmptyBlock()) SendMessage(edit, EM_SETHANDLE, (WPARAM)(UINT_PTR)none, 0);
    if (held) text = held;
  }
  lent = FALSE;
  // A timed-out dialog gives up its edits as Cancel does: its lock is gone.
  if ((code == 0 || code == -2) && (flags & ChangedInDialog)) {
    const char* was = original ? static_cast<const char*>(GlobalLock(original)) : nullptr;
    // SetText turns Changed on, so the earlier state is saved first and put back afterwards.
    WORD before = flags & ChangedBefore;
    SetText(was ? was : "");
    if (original) GlobalUnlock(original);
    flags = WORD((flags & ~Changed) | (before ? Changed : 0));
  }
  if (original) GlobalFree(original);
  original = 0;
  if (client) {
    if (code != -2) client->Stop();
    delete client;
    client = nullptr;
  }
  EndDialog(handle, code);
}

LRESULT TNotes::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_GETMINMAXINFO:
      // This message can come before WM_INITDIALOG, when the limits are still zero and would allow
      // no size at all.
      if (lParam && limits.ptMinTrackSize.x) {
        MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMaxSize = limits.ptMaxSize;
        mm->ptMaxPosition = limits.ptMaxPosition;
        mm->ptMaxTrackSize = limits.ptMaxTrackSize;
        mm->ptMinTrackSize = limits.ptMinTrackSize;
      }
      return TRUE;
    case WM_SIZE:
      Layout(LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case EditId:
          if (HIWORD(lParam) == EN_CHANGE) {
            // Typing counts as activity and restarts the idle time of the lock.
            if ((flags & EditLock) && client) client->ResetIdle();
            flags |= Changed | ChangedInDialog;
          }
          return TRUE;
        case IDOK:
          Finish(1);
          return TRUE;
        case IDCANCEL:
          // The high word 0xFFFF is the mark that the UM_LOCKTIMEOUT case below puts on its own
          // cancel command, to tell a timeout from the user's Cancel.
          Finish(HIWORD(lParam) == 0xFFFF ? -2 : 0);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // The question is left out when nothing changed or Escape is held down, and both end as
      // Cancel. Answering Cancel to the question keeps the dialog open.
      if ((flags & ChangedInDialog) && GetKeyState(VK_ESCAPE) >= 0) {
        int answer = AskSaveChanges();
        if (answer == IDYES) Finish(1);
        else if (answer == IDNO) Finish(0);
      } else {
        Finish(0);
      }
      return TRUE;
    case UM_LOCKTIMEOUT:
      SendMessage(handle, WM_COMMAND, IDCANCEL, MAKELONG(0, 0xFFFF));
      return TRUE;
  }
  return FALSE;
}

// The old block is freed only after the new one is filled, so a failed allocation leaves the
// previous text in place.
BOOL TNotes::SetText(LPCSTR value) {
  int n = lstrlen(value) + 1;
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE, UINT(n));
  if (!h) return FALSE;
  char* p = static_cast<char*>(LocalLock(h));
  if (!p) {
    LocalFree(h);
    return FALSE;
  }
  std::memcpy(p, value, size_t(n));
  LocalUnlock(h);
  if (text) LocalFree(text);
  text = h;
  flags |= Changed;
  return TRUE;
}

// Owner 0 saves to the current record. The record is made current first because both NotesSetOf(0)
// and Write work on it.
int TNotes::Save(DWORD owner) {
  if (owner && VsSetCur(owner, T(), N()) != 0) return VS_BADADDR;
  WORD s = NotesSetOf(0);
  if (!s) return VS_BADSET;
  int r = BeginTransaction(UserDb, TR_WRITE_NOTES);
  if (r != 0) return r;
  char kind = 0;
  if (VsSetLockStatus(s, &kind, T(), N()) == 0 && kind == 'f') r = LockWait(UserDb, LS_SET, s, 'r');
  if (r == 0) r = Write(s);
  if (r != 0) return WriterFailed(r);
  return EndTransaction(UserDb, FALSE);
}

// Does the writing without a transaction of its own, so it must run inside one. The text counts as
// unchanged only once it has been written.
int TNotes::Write(WORD s) {
  set = s;
  int r = MakeOwner(s, 0);
  if (r != 0) return r;
  const char* p = text ? static_cast<const char*>(LocalLock(text)) : "";
  r = WriteNotesText(s, p ? p : "");
  if (text) LocalUnlock(text);
  if (r == 0) ClearChanged(FALSE);
  return r;
}

void TNotes::ClearChanged(BOOL freeText) {
  flags &= ~Changed;
  if (freeText && text) {
    LocalFree(text);
    text = 0;
  }
}

// --- file links ---

BOOL CreateFileLink(WORD type, WORD set, LPCSTR path, BYTE subtype) {
  FileLinkRec link = {};
  int cut = lstrlen(path);
  while (cut > 0 && path[cut - 1] != '\\' && path[cut - 1] != '/' && path[cut - 1] != ':') --cut;
  // Leaves one byte for the terminator in each field: 12 of 13 for the name, 79 of 80 for the
  // directory. A path without a name is refused as well.
  if (lstrlen(path + cut) > 12 || cut > 79 || !path[cut]) {
    DbErrorMessage(IDS_LINKTOOLONG, path);
    return FALSE;
  }
  std::memcpy(link.directory, path, size_t(cut));
  lstrcpy(link.name, path + cut);
  link.subtype = subtype;
  if (BeginTransaction(UserDb, TR_ADD_FILE_LINK) != 0) return FALSE;
  VS_LOCKREQ locks[2] = {{type, 'w'}, {set, 'w'}};
  int r = LockGroupWait(UserDb, 2, locks);
  if (r == 0) r = DbWrite.create(type, &link, sizeof link, T(), N());
  if (r == 0) r = DbWrite.connect(set, T(), N());
  if (r != 0) {
    WriterFailed(r);
    return FALSE;
  }
  return EndTransaction(UserDb, FALSE) == 0;
}

// Path must hold at least 92 bytes: 79 for the directory, 12 for the name and the terminator. It
// is empty when no link is found or a step fails.
void GetFileLink(DWORD owner, BYTE subtype, LPSTR path) {
  path[0] = 0;
  WORD set = NotesSetOf(owner);
  if (!set) return;
  BOOL taken = FALSE;
  if (ReadLockIfFree(UserDb, LS_SET, set, &taken) != 0) return;
  FileLinkRec link;
  if ((!owner || VsSetCur(owner, T(), N()) == 0) && MakeOwner(set, 0) == 0 &&
      SeekLink(set, subtype) && ReadLink(link)) {
    // Terminators are forced, so a damaged record cannot make the formatting run past the fields.
    link.name[12] = 0;
    link.directory[79] = 0;
    wsprintf(path, "%s%s", (LPCSTR)link.directory, (LPCSTR)link.name);
  }
  if (taken) FreeLock(UserDb, LS_SET, set);
}

BOOL HasFileLink(DWORD owner, BYTE subtype) {
  WORD set = NotesSetOf(owner);
  if (!set || ReadLockSet(set) != 0) return FALSE;
  BOOL has = FALSE;
  FileLinkRec link;
  if (MakeOwner(set, owner) == 0 && SeekFirstLink(3, set) && ReadLink(link))
    has = link.subtype == subtype || SeekNextLink(3, set);
  FreeLock(UserDb, LS_SET, set);
  return has;
}

// Returns 1 after a deletion, 0 if no link was found, otherwise the failing status.
int DeleteFileLink(DWORD owner, BYTE subtype) {
  WORD set = NotesSetOf(owner);
  if (!set || MakeOwner(set, owner) != 0 || !SeekLink(set, subtype)) return 0;
  // The link's address is kept and made current again after the lock is granted, so the delete
  // acts on exactly this record.
  DWORD link = CurAddr();
  int r = BeginTransaction(UserDb, TR_WRITE_LINK);
  if (r != 0) return r;
  r = LockWait(UserDb, LS_SET, set, 'w');
  if (r == 0) r = VsSetCur(link, T(), N());
  if (r == 0) r = DbWrite.disDelete(T(), N());
  if (r != 0) return WriterFailed(r);
  r = EndTransaction(UserDb, FALSE);
  return r == 0 ? 1 : r;
}

BOOL SetFileLink(DWORD owner, BYTE subtype, LPCSTR path) {
  WORD set = NotesSetOf(owner);
  if (!set) return FALSE;
  if (DeleteFileLink(owner, subtype) < 0) return FALSE;
  // Deleting the old link changed the position, and CreateFileLink connects to whatever owner is
  // current, so the owner is set again.
  if (MakeOwner(set, owner) != 0) return FALSE;
  return CreateFileLink(LinkRecordType(set, 3, FALSE), set, path, subtype);
}

// --- icons and kinds ---

int GetVideoLinkFrames(DWORD icon, DWORD* first, DWORD* last) {
  int r = VsSetCur(icon, T(), N());
  if (r == 0) r = VsFieldRead(14007, first, sizeof *first, T(), N());
  if (r == 0) r = VsFieldRead(14008, last, sizeof *last, T(), N());
  return r;
}

int SetVideoLinkFrames(DWORD icon, DWORD first, DWORD last) {
  int r = BeginTransaction(UserDb, TR_WRITE_LINK);
  if (r != 0) return r;
  r = LockWait(UserDb, LS_RECORD, CARTO_ICON, 'w');
  if (r == 0) r = VsSetCur(icon, T(), N());
  // Fields 14007 and 14008 are written only to a CARTO_ICON, the record type that was locked.
  if (r == 0 && CurType() != CARTO_ICON) r = VS_BADTYPE;
  if (r == 0) r = DbWrite.fieldWrite(14007, &first, sizeof first, T(), N());
  if (r == 0) r = DbWrite.fieldWrite(14008, &last, sizeof last, T(), N());
  if (r != 0) return WriterFailed(r);
  return EndTransaction(UserDb, FALSE);
}

// Returns the length of the loaded name, or 0 with an empty buffer for a type without one. The
// record stays current afterwards.
int RecordKindName(DWORD record, LPSTR buffer, int size) {
  if (size > 0) buffer[0] = 0;
  if (VsSetCur(record, T(), N()) != 0) return 0;
  UINT id = 0;
  switch (CurType()) {
    case POLYGON: id = 528; break;
    case CHAIN: id = 529; break;
    case MULTICHAIN: id = 530; break;
    case NODE: id = 531; break;
    case CARTO_ICON: id = 532; break;
    case AUX_ICON: id = 533; break;
    case SEARCH: id = 534; break;
    default: return 0;
  }
  return LoadString(hInst, id, buffer, size);
}

// --- messages ---

BOOL ConfirmLoseChanges() { return Ask(IDS_LOSECHANGES, MB_YESNO | MB_ICONQUESTION) != IDYES; }

void FileExistsMessage(UINT kind, LPCSTR name) {
  char what[40];
  LoadString(hInst, kind, what, sizeof what);
  Ask(IDS_KINDNAME, MB_ICONINFORMATION, what, name, IDS_FILEEXISTS, 0);
}

// Shows the same text as FileExistsMessage with the overwrite question added as the fourth part.
// Only Yes gives TRUE.
BOOL ConfirmOverwrite(UINT kind, LPCSTR name) {
  char what[40];
  LoadString(hInst, kind, what, sizeof what);
  return Ask(IDS_KINDNAME, MB_YESNO | MB_ICONQUESTION, what, name, IDS_FILEEXISTS, IDS_OVERWRITE) ==
         IDYES;
}

int AskSaveChanges() { return Ask(IDS_SAVECHANGES, MB_YESNOCANCEL | MB_ICONQUESTION); }
