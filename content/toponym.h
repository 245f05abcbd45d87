// The toponym store of the user base: place names with their position, grouped in families. A
// family is a FAMILY record of the system set FAMILIES; its toponyms are TOPONYM records found
// through the key {family id, name} (text compared without regard to case), and its alphabetical
// index is a saved list {10028, {0, family id}} holding the first toponym of every block of 200
// distinct names.
//
// Every toponym search works in the current family, which the family operations and lookups set.
// Readers take the read lock of what they read when it is free and free it again; writers run in
// the named transactions of the user base with their write locks.
#pragma once

#include <cstddef>

#include <windows.h>

class TDatabase;
struct TSavedEntry;
class TProgressDlg;

#pragma pack(push, 1)
struct TFamilyRecord {
  char name[40];   // NUL-terminated, at most 39 characters
  short id;        // 0 and up, unique
  BYTE reserved[18];
};
struct TToponymRecord {
  short family;
  char name[47];   // NUL-terminated, at most 46 characters, letter case kept
  BYTE flags;      // TF_HOMONYM
  DWORD cell;      // CellCode of the position
  double latitude;   // degrees
  double longitude;  // degrees
  short datum;     // index of the geodesy library's datum list
};
#pragma pack(pop)
static_assert(sizeof(TFamilyRecord) == 60 && sizeof(TToponymRecord) == 72);
static_assert(offsetof(TToponymRecord, flags) == 49 && offsetof(TToponymRecord, cell) == 50 &&
              offsetof(TToponymRecord, latitude) == 54 && offsetof(TToponymRecord, datum) == 70);

enum { TF_HOMONYM = 0x02 };
enum { TOPONYM_NAME_MAX = 46, FAMILY_NAME_MAX = 39, TOPONYM_LIST_MAX = 200 };

// A set of ids in a fixed global block of whole bytes; bit i is bit 7 - i % 8 of byte i / 8. The
// block grows so that every marked id fits. Not copyable; frees its block.
class TIdBitSet {
 public:
  // Room for bits ids, rounded up to whole bytes.
  explicit TIdBitSet(WORD bits);
  ~TIdBitSet();
  TIdBitSet(const TIdBitSet&) = delete;
  TIdBitSet& operator=(const TIdBitSet&) = delete;

  // Marks id (negative ids are ignored): FALSE when the block could not grow.
  BOOL Mark(short id);
  BOOL IsMarked(short id) const;
  WORD Capacity() const { return capacity; }

 private:
  HGLOBAL block = 0;
  WORD count = 0;     // bits asked for
  WORD capacity = 0;  // bits the block holds
};

class TToponymBase {
 public:
  explicit TToponymBase(TDatabase& db) : db(db) {}
  TToponymBase(const TToponymBase&) = delete;
  TToponymBase& operator=(const TToponymBase&) = delete;

  short CurrentFamily() const { return family; }
  void SetCurrentFamily(short id) { family = id; }
  // The root record's TOPONYM empty-kind bit is set (no toponym was ever imported).
  BOOL IsEmpty();

  // Reads. Addresses are database addresses of TOPONYM records; 0 = none. The record found is the
  // current record of the user base.
  // Takes the read lock of the item when it is free: TRUE when this call took it.
  BOOL ReadLock(int space, WORD item);
  DWORD FirstToponym();
  // The next key when it still belongs to the current family.
  DWORD NextToponym();
  // A toponym of the current family with that name (case ignored); lock: take the key's read lock.
  DWORD FindToponym(LPCSTR name, BOOL lock);
  // After FindToponym / NextHomonym: the next key when it is of the current family and its name
  // equals name, case ignored.
  DWORD NextHomonym(LPCSTR name, BOOL lock);
  // The exact name, else the next key when it starts with the text (case ignored), else the key
  // before it; past the last key, the last key. May lie outside the current family.
  DWORD FindNearest(LPCSTR text);
  // The current record's name into buffer (47 bytes).
  void ReadName(LPSTR buffer);
  // The toponym at address belongs to the current family.
  BOOL InCurrentFamily(DWORD address);
  BYTE ReadFlags(DWORD address);
  short ReadDatum(DWORD address);
  // address 0: the current record. FALSE (both zeroed) when it cannot be read.
  BOOL ReadCoordinates(DWORD address, double* latitude, double* longitude);

  // Lists at most 200 names from the nearest to text (the first name when text is empty): equal
  // consecutive names (case kept) make one entry ending "..." when it stands for several
  // toponyms. addresses (a moveable block of 4 bytes an entry) receives the entry's first toponym
  // in the list's order. The first entry is selected. The number of entries.
  short ListNames(LPCSTR text, HWND list, HGLOBAL addresses);
  // The names of the current family's index entries into the list; the number added.
  short FillIndexList(HWND list);

  // Families. First / next member of FAMILIES (its id becomes current), 0 when none.
  DWORD FirstFamily();
  DWORD NextFamily();
  // The first family of exactly that name becomes current; -1 (none) when there is none.
  void SelectFamily(LPCSTR name);
  // The current FAMILY record's name into buffer (40 bytes).
  void ReadFamilyName(LPSTR buffer);
  // 1 and the family's id (made current, its record current) when a family has exactly that
  // name; 0 and the lowest free id otherwise; an engine status below 0 when FAMILIES cannot be
  // read.
  short FindFamily(LPCSTR name, short* id);
  // Creates the family of record's name with a new id (transaction "009"): 1 created (made
  // current), 0 the name exists; an engine status below 0 when a write failed (aborted, message
  // shown).
  short AddFamily(const TFamilyRecord& record);
  // Renames the family; to the name of another family, merges into it after the user agreed
  // (message 95). 0 when the user refused the merge, 1 otherwise; an engine status below 0 when a
  // write failed (aborted, message shown).
  short RenameFamily(LPCSTR newName, LPCSTR oldName, TProgressDlg* progress);
  // Deletes the family with its toponyms and index after the user agreed (message 96, when it has
  // toponyms). 1 deleted, 0 not found or refused; an engine status below 0 when a write failed.
  short DeleteFamily(LPCSTR name, TProgressDlg* progress);

  // Bulk insertion: exclusive locks of the key and the type, transaction "012".
  int BeginImport();
  int EndImport(BOOL failed = FALSE);
  // Inside the caller's transaction, record.family being the current family: 1 inserted, 0 not
  // (a duplicate: same name, case ignored, same latitude and longitude; or a failed write). status
  // receives the engine's status (0 for a duplicate).
  short InsertToponym(TToponymRecord& record, int* status);

  // Rebuilds the family's index (transaction "013"); progress may be null (one is opened). The
  // engine status.
  int BuildIndex(short id, LONG added, TProgressDlg* progress);
  // Inside "013": the header of id created or rewritten with total, its chunks the entries.
  int WriteIndex(short id, LONG total, const TSavedEntry* entries, WORD count);
  // Deletes the index of the named family (transaction "013"): the engine status.
  int DeleteIndex(LPCSTR name);
  // The toponym count stored in the family's index header, 0 when it has none.
  LONG IndexCount(short id);

 private:
  int DeleteIndexIn(short id);
  int DeleteToponymsIn(short id, LONG total, TProgressDlg* progress, UINT title);
  int StartAtFamily(short id);

  TDatabase& db;
  short family = -1;
};

// The user base is open and holds a toponym family (the current family is left as it was).
BOOL ToponymFamilyExists();
