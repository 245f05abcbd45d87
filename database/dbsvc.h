// Record services of the user base shared by several kinds of data: the root record's empty-kind
// flags, saved lists, notes and file links hung on their owner through its information set, the
// videodisc frames of an icon, and the common messages. Every service works on UserDb and its task;
// an owner is a database address, 0 for the current record.
//
// Information sets keep their members in ascending record-type order: the file links (types below
// NOTE42_1, placed there by the engine) before the notes chunks, the chunks in text order.
#pragma once

#include <windows.h>

#include "dblock.h"
#include "winbase.h"
#include "vista/vista.h"

// The engine's write steps of the services, replaceable by a test's failing engine.
struct TDbWriteCalls {
  int16_t (*create)(uint16_t type, const void* rec, uint16_t size, VS_TASK* task, int16_t db);
  int16_t (*connect)(uint16_t set, VS_TASK* task, int16_t db);
  int16_t (*disDelete)(VS_TASK* task, int16_t db);
  int16_t (*fieldWrite)(uint16_t field, const void* val, uint16_t size, VS_TASK* task, int16_t db);
};
extern TDbWriteCalls DbWrite;
void ResetDbWrite();

// 1 LAYER, 2 TOPONYM, 4 BITMAP_RECORD, 0 for other types.
DWORD EmptyKindBit(WORD type);

// One 9-byte entry of a saved list.
#pragma pack(push, 1)
struct TSavedEntry {
  DWORD first;   // 0 = no entry
  DWORD second;
  BYTE flags;
};
#pragma pack(pop)
static_assert(sizeof(TSavedEntry) == 9);

// Inside the caller's transaction, the list header being the current owner of SAVED_LIST_CHUNKS:
// replaces its chunks with n entries. The engine status.
int WriteSavedList(const TSavedEntry* entries, WORD n);
// Reads at most n entries of the list of header (0: the current record) into dest: 0 at the end of
// the chunks, -1000 when more entries are stored than asked (what was read stays), or an engine
// status. count (optional): 1 + the index of the last non-empty entry read, 0 when none was read.
int ReadSavedList(DWORD header, WORD n, TSavedEntry* dest, WORD* count);

// The two graphic types (type id and display flags) in list order.
// TODO: taken from and given to the graphic-type list once it is there.
struct TGraphicTypeEntry {
  DWORD id;
  LONG flags;  // -1: the type's defaults
};

// The information set of the owner's record type, 0 for a type without one (current record kept).
WORD NotesSetOf(DWORD owner);
// The member record type of kind 0-4 (kinds 0-2 link kinds, 3 file link, 4 notes) in set; with
// firstGroup, groups 2 and 3 answer with the group-1 type; 0 for a set outside the table.
WORD LinkRecordType(WORD set, int kind, BOOL firstGroup);
// From the set's first member / the member after the current one: TRUE when a member of the kind
// is found (made current).
BOOL SeekFirstLink(int kind, WORD set);
BOOL SeekNextLink(int kind, WORD set);

// Inside the caller's transaction, the owner being the set's current owner: replaces the notes
// chunks with the text. The engine status (VS_BADSET for a set without chunk types).
int WriteNotesText(WORD set, LPCSTR text);
// Creates one chunk of type (bytes zero-padded to its size) and connects it to set.
int WriteNotesChunk(WORD type, WORD set, const void* bytes, WORD length);
// The owner's notes into buffer: 0, -1000 when they do not fit (what was read stays), or an
// engine error.
int ReadNotesText(DWORD owner, WORD set, LPSTR buffer, WORD size);
// 298 x the members of the owner's set; -1000 when the set cannot be read-locked.
LONG NotesSize(DWORD owner, WORD set);
BOOL HasNotes(DWORD owner);
// Positions the owner's set on its first notes chunk; TRUE when there is one.
BOOL SeekNotes(DWORD owner, int kind);
// Transaction "022" with an empty text: 0, or the failing engine status (aborted, message 80).
int DeleteNotes(DWORD owner);
// Deletes the members of the current owner in set (only the notes chunks with notesOnly): the last
// engine status.
int DeleteSetMembers(WORD set, BOOL notesOnly);

// Transaction "031": TRUE when the link was created and connected to set's current owner. A name
// with extension over 12 characters or a directory over 79 is refused with a message.
BOOL CreateFileLink(WORD type, WORD set, LPCSTR path, BYTE subtype);
// The owner's link of subtype as directory + name; "" when none. path holds 96 bytes.
void GetFileLink(DWORD owner, BYTE subtype, LPSTR path);
// Replaces the owner's link of subtype: TRUE when the new link is stored.
BOOL SetFileLink(DWORD owner, BYTE subtype, LPCSTR path);
BOOL HasFileLink(DWORD owner, BYTE subtype);
// Transaction "032": 1 deleted, 0 no such link, or the failing engine status (aborted).
int DeleteFileLink(DWORD owner, BYTE subtype);

// The frame numbers at offsets 36 and 40 of a CARTO_ICON: the engine status.
int GetVideoLinkFrames(DWORD icon, DWORD* first, DWORD* last);
int SetVideoLinkFrames(DWORD icon, DWORD first, DWORD last);

// The kind name of the record (strings 528-534) into buffer: its length, 0 for other types.
int RecordKindName(DWORD record, LPSTR buffer, int size);

// Messages (caption 64).
BOOL ConfirmLoseChanges();  // TRUE when the answer is not Yes
void FileExistsMessage(UINT kind, LPCSTR name);
BOOL ConfirmOverwrite(UINT kind, LPCSTR name);  // TRUE for Yes
int AskSaveChanges();                           // the button

// The notes of one record, edited in dialog 130 and held as a local block between editings of the
// same record until they are stored.
class TNotes : public TModalDlg {
 public:
  enum { EditLock = 1, ReadOnly = 2, Changed = 4, ChangedBefore = 8, ChangedInDialog = 16 };
  enum { MaxText = 8343 };
  // set: the notes set of the records edited (0: the record's own); editLock: the lock timer runs
  // while the dialog is open.
  explicit TNotes(WORD set = 0, BOOL editLock = FALSE)
      : set(set), flags(editLock ? WORD(EditLock) : WORD(0)) {}
  ~TNotes() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Runs dialog 130 on the notes of the record at address (0: a record not yet created); another
  // address than the one held forgets the held text. 1 OK, 0 Cancel, -1 the notes cannot be read,
  // -2 the lock timer ran out.
  short Edit(HWND owner, DWORD address, BOOL readOnly);
  BOOL IsChanged() const { return (flags & Changed) != 0; }
  // The held text's length, 0 without text.
  WORD TextLength() const;

  // Takes a copy of text (marks it changed): FALSE when memory is short (nothing changed).
  BOOL SetText(LPCSTR text);
  // Transaction "022": the text becomes the owner's notes. 0; the failing engine status (aborted,
  // message 80, the text still marked changed).
  int Save(DWORD owner);
  // Inside the caller's transaction: the current record's notes in set become the text.
  int Write(WORD set);
  void ClearChanged(BOOL freeText);
  WORD Flags() const { return flags; }
  DWORD Record() const { return record; }

 private:
  BOOL OnInitDialog();
  // Reads the record's notes into a new text block: FALSE (message shown when locked) when they
  // cannot be read.
  BOOL LoadText();
  void Layout(int width, int height);
  void Finish(short result);

  DWORD record = 0;
  WORD set = 0;
  TLockClient* client = nullptr;
  HLOCAL text = 0;
  HGLOBAL original = 0;
  BOOL lent = FALSE;  // the text block is the edit's while the dialog runs
  WORD flags = 0;
  HMENU systemMenu = 0;
  MINMAXINFO limits = {};
  RECT margins = {};
  POINT spacing = {};
  POINT button = {};
};
