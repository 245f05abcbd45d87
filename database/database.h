// Database documents: one per database of the engine, in its task. The open databases of all
// tasks form one list, newest first; the numbers of one task's databases are their positions in
// the engine's list of the task, 0..n-1 in opening order.
#pragma once

#include <windows.h>

#include "dbtask.h"
#include "layerlst.h"
#include "navpos.h"
#include "toponym.h"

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

// One loaded calibration entry: where the frames of one format lie in the map window (pixels).
struct TCalibEntry {
  float format;
  short width, height;
  short centreX, centreY;
};

// The internal base "naviginf": the scales (themes.h) and the calibrations of the videodiscs.
class TInternalDb : public TDatabase {
 public:
  enum { CalibrationsLoaded = 1 };
  TInternalDb();
  // The six files of RCDATA 78, then vista.ctb. A missing dictionary is searched once in the
  // program's installation tree. Messages are always shown.
  BOOL CheckFiles(BOOL showMessages) override;
  WORD TestFlags(WORD mask) const { return flags & mask; }
  void SetFlags(WORD mask, BOOL on) { flags = on ? WORD(flags | mask) : WORD(flags & ~mask); }
  // Forgets that the dictionary was searched for (tests; a new program start).
  void ResetSearch() { searched = FALSE; }

  // Loads the calibration of the navigation player's disc for this board, player model and map
  // window placement: the 60-byte record into calibration, the 52-byte key built into key (or a
  // local buffer). TRUE when found and every format entry was loaded (flag CalibrationsLoaded set);
  // FALSE leaves no entry loaded.
  BOOL LoadCalibrations(void* calibration, void* key = nullptr);
  // The loaded entry of exactly entry.format into entry: TRUE when there is one.
  BOOL FindCalibration(TCalibEntry& entry) const;
  // Frees the loaded entries.
  void FreeCalibrations();

  DWORD discRecord = 0;   // the current CALIBRATION record, 0 none
  WORD flags = 0;
  WORD navigation = 0;
  HLOCAL calibrations = 0;
  WORD calibrationCount = 0;

 private:
  BOOL searched = FALSE;
};

struct TNavigCell;

// A navigation index "NavigNDX": its files, its navigation library and the engine that turns a
// position into a frame of a disc and sets the geodesy context for it.
class TNavigIndexDb : public TDatabase {
 public:
  enum { IndexIsMainDisc = 1, RenameFiles = 2, NoMissingMessage = 4 };
  // Results of Load besides 0.
  enum {
    LoadFileMissing = 32762, LoadOtherDisc = 32763, LoadFirstMove = 32764, LoadUnreadable = 32765,
    LoadNoLibrary = 32766, LoadNoCalibration = 0x7FFF,
  };
  TNavigIndexDb();
  int Close() override;
  // The dictionary, the navigation library, the index's data and key files and vista.ctb in the
  // directory; while flag RenameFiles is set the engine is first told the index's file names.
  // Unless flag NoMissingMessage, message 129 + 130/131 for the first missing file.
  BOOL CheckFiles(BOOL showMessages) override;
  WORD TestFlags(WORD mask) const { return flags & mask; }
  void SetFlags(WORD mask, BOOL on) { flags = on ? WORD(flags | mask) : WORD(flags & ~mask); }
  // Frees the navigation library: 0 when none was loaded.
  short FreeCellLibrary();
  // The index name (at most 8 characters); the engine must be given the file names again.
  void SetIndexName(LPCSTR text);

  // flags 1 navigate (else the index is only opened), 2 go to the start position, 4 refresh;
  // startBlock the packed calibration request {i16 datum, f64 lat, f64 long, u8 theme, i32 scale
  // format address} or null. 0 or a code 32762-32766 (the index closed again), 0x7FFF (no
  // calibration: the index stays open).
  int Load(TInternalDb& internalBase, WORD flags, const void* startBlock = nullptr);
  // 1 when an index was loaded for the main player's disc.
  BOOL ChooseAtStartup(TInternalDb& internalBase, BOOL askIni);
  // A frame number, or -1 .. -7 (see the navigation); mode 4 refresh, 8 act, 0x10 test only.
  // position's key comes back as the cell key; latLong is left as given.
  LONG GoTo(double latLong[2], short datum, TNavPosition& position, TInternalDb& internalBase,
            WORD mode);
  // Fills the geodesy context for frame of the cell at cellAddress, latLong in the cell's datum:
  // 1 on success, 0 when the cell, its calibration entry, its scale or a conversion fails.
  BOOL SetFrameContext(LONG frame, DWORD cellAddress, TInternalDb& internalBase,
                       const double latLong[2]);
  // A position from an INDEX_INFO or a SCALE_FORMAT address (theme 0xFF: the context's), whose
  // record is read into buffer (323 bytes); the scale format becomes the current member of set
  // INDEX_SCALE_FORMATS. FALSE for another record type or when the index is not open.
  BOOL GetPosition(void* buffer, BYTE theme, DWORD address, TNavPosition& position);
  // Cells with frames on other discs: the first candidate {disc, base frame} (the cell's own, then
  // its CELL_DISC records) on the navigation player's disc (playerOut null) or held by any player
  // without asking (its index into *playerOut) replaces bytes 110-123 of cell. TRUE on a fit.
  BOOL ResolveOtherDisc(DWORD cellAddress, TNavigCell& cell, short* playerOut);
  // Makes player the navigation player, with show after its video is shown: the previous index,
  // -1 when the video could not be shown.
  short SetPlayer(short newPlayer, BOOL show);
  short PlayerIndex() const { return player; }
  // Sets flag 1 when the index name equals the player's disc identifier (case ignored).
  void MatchPlayerDisc(const TPlayer& player);

  HINSTANCE library = 0;
  FARPROC entry = nullptr;
  WORD flags = 0;
  DWORD discRecord = 0;   // the VIDEODISC record of the navigation player's disc
  short player = 0;

 private:
  // Opens the index with the engine given its file names: 0 or the Open result.
  int OpenIndex();
  BOOL BindLibrary();
  BOOL opening = FALSE;  // CheckFiles names the dictionary for the engine's open
};

// The user base "usr_db". Its record services are in dbsvc.h.
// TODO: the vector load cache is a member of the document in the program; it comes with its module.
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
  TToponymBase& Toponyms() { return toponyms; }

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
  // The selected-layer list of the open base (the program's current list).
  TLayerList& LayerList() { return layers; }

 private:
  short datum = -1;
  TLayerList layers{this};
  TToponymBase toponyms{*this};
};

extern TInternalDb InternalDb;
extern TNavigIndexDb NavigIndexDb;
extern TUserDb UserDb;

// Message boxes of the layer (caption string 64).
// Shows string id formatted with text, stop icon.
void DbErrorMessage(UINT id, LPCSTR text);
