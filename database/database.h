// Database documents: one per database of the engine, in its task. The open databases of all
// tasks form one list, newest first; the numbers of one task's databases are their positions in
// the engine's list of the task, 0..n-1 in opening order.
#pragma once

#include <windows.h>

#include "dbtask.h"
#include "navpos.h"

struct TGraphicTypeEntry;
class TPlayer;

// Results of TDatabase::Open besides the engine's statuses.
enum {
  DB_TASKCLOSED = -1000,   // the task is not open (also: the document is not open, for Close)
  DB_ALREADYOPEN = -1001,
  DB_FILESMISSING = -1002,
  DB_USERINUSE = -921,     // the user identifier is registered by another user
};

class TDatabase {
 public:
  TDatabase(TDbTask& task, WORD fileCount);
  virtual ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // Opens the database in its task with the mode "o", "x" or "s": 0, DB_TASKCLOSED,
  // DB_ALREADYOPEN, DB_FILESMISSING (CheckFiles showed why), DB_USERINUSE, or an engine status
  // (message 73 shown).
  int Open(LPCSTR mode);
  // Closes it: 0; DB_TASKCLOSED when not open; an engine error unchanged (the document stays open).
  virtual int Close();
  // True when every file of the database exists in its directory.
  virtual BOOL CheckFiles(BOOL showMessages) = 0;

  BOOL IsOpen() const { return number != -1; }
  TDbTask& Task() const { return task; }
  VS_TASK* Area() const { return task.Area(); }
  short DbNumber() const { return number; }
  LPCSTR Name() const { return name; }
  void SetName(LPCSTR text);
  // The directory ("" = the current one); a directory longer than 68 characters is refused.
  BOOL SetDirectory(LPCSTR text);
  LPCSTR Directory() const { return directory; }
  // The directory without trailing backslash, for the INI file.
  void DirectoryForIni(LPSTR buffer, int size) const;
  // The directory with a trailing backslash ("" when empty).
  void DirectoryPath(LPSTR buffer, int size) const;
  WORD FileCount() const { return fileCount; }
  LPCSTR UserId() const { return task.UserId(); }
  char OpenMode() const { return task.OpenMode(); }
  // Stores the user identifier in the task while it has no open database; TRUE when stored.
  BOOL SetUserId(LPCSTR id);
  TDatabase* NextOpen() const { return nextOpen; }
  // The task's database closed had number closed: the later ones move down by one.
  static void RenumberAfterClose(TDbTask& task, short closed);

 protected:
  WORD fileCount;
  TDbTask& task;
  char name[9];
  char directory[69];
  short number;
  TDatabase* nextOpen;
};

// The newest open database of any task, or nullptr.
TDatabase* FirstOpenDatabase();

// The internal base "naviginf": calibrations of the videodiscs.
class TInternalDb : public TDatabase {
 public:
  TInternalDb();
  // The six files of RCDATA 78, then vista.ctb. A missing dictionary is searched once in the
  // program's installation tree. Messages are always shown.
  BOOL CheckFiles(BOOL showMessages) override;
  WORD TestFlags(WORD mask) const { return flags & mask; }
  void SetFlags(WORD mask, BOOL on) { flags = on ? WORD(flags | mask) : WORD(flags & ~mask); }
  // Forgets that the dictionary was searched for (tests; a new program start).
  void ResetSearch() { searched = FALSE; }

  DWORD discRecord = 0;
  WORD flags = 0;
  WORD navigation = 0;
  HLOCAL calibrations = 0;
  WORD calibrationCount = 0;

 private:
  BOOL searched = FALSE;
};

// A navigation index "NavigNDX".
// TODO: its Load, CheckFiles, GoTo and the per-index library come with the navigation; the
// members below are the interface the rest of the program uses.
class TNavigIndexDb : public TDatabase {
 public:
  enum { IndexIsMainDisc = 1, RenameFiles = 2, NoMissingMessage = 4 };
  TNavigIndexDb();
  int Close() override;
  BOOL CheckFiles(BOOL showMessages) override;
  WORD TestFlags(WORD mask) const { return flags & mask; }
  void SetFlags(WORD mask, BOOL on) { flags = on ? WORD(flags | mask) : WORD(flags & ~mask); }
  void FreeCellLibrary();

  // flags 1 navigate, 2 go to the start position, 4 refresh; startBlock the packed calibration
  // request {i16 datum, f64 lat, f64 long, u8 theme, i32 scale format address} or null. 0 or a
  // code 32762-32766, 0x7FFF (no calibration).
  int Load(TInternalDb& internalBase, WORD flags, const void* startBlock = nullptr);
  // 1 when an index was loaded for the main player's disc.
  BOOL ChooseAtStartup(TInternalDb& internalBase, BOOL askIni);
  // A frame number, or -1 .. -7 (see the navigation); mode 4 refresh, 8 act, 0x10 test only.
  LONG GoTo(double latLong[2], short datum, TNavPosition& position, TInternalDb& internalBase,
            WORD mode);
  short PlayerIndex() const { return player; }
  // Sets flag 1 when the index name equals the player's disc identifier (case ignored).
  void MatchPlayerDisc(const TPlayer& player);

  HINSTANCE library = 0;
  FARPROC entry = nullptr;
  WORD flags = 0;
  DWORD discRecord = 0;
  short player = 0;
};

// The user base "usr_db". Its record services are in dbsvc.h.
// TODO: the toponym store, the vector load cache and the selected-layer list are members of the
// document in the program; they come with their own modules.
class TUserDb : public TDatabase {
 public:
  TUserDb();
  // File > Open: dialog 131, then the root record's check. 0, 0x7FFD (no root record: closed again),
  // or the dialog's 0x7FFE / 0x7FFF.
  int OpenFromMenu();
  // File > Close: saves what the open base holds, then TDatabase::Close.
  int Close() override;
  // The 43 files of RCDATA 81 in the directory; with showMessages, message 73 + 75 on the first
  // missing one.
  BOOL CheckFiles(BOOL showMessages) override;
  short Datum() const { return datum; }
  void SetDatum(short d) { datum = d; }

  // The root record's empty-kind bit of type: 1 when set; bits (optional) gets all of them.
  int IsKindEmpty(WORD type, DWORD* bits = nullptr);
  // Sets or clears the bit (transaction "015"): 0 when it had that state already, 1 when written,
  // or the failing engine status (aborted, message 80).
  int SetKindEmpty(WORD type, BOOL on);
  // Transaction "020": the user's graphic-type list {0, user identifier}, created when absent.
  int SaveGraphicTypes(const TGraphicTypeEntry types[2]);
  // The stored order and flags of the user's two graphic types: ids default to 1 and 2, flags to -1
  // when no list is stored. The engine status of the read (0 also when none is stored).
  int LoadGraphicTypes(TGraphicTypeEntry types[2]);

 private:
  short datum = -1;
};

extern TInternalDb InternalDb;
extern TNavigIndexDb NavigIndexDb;
extern TUserDb UserDb;

// Message boxes of the layer (caption string 64).
// Shows string id formatted with text, stop icon.
void DbErrorMessage(UINT id, LPCSTR text);
