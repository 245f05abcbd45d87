// The preferences record, the table of INI names (RCDATA 70) and the table of coordinate displays
// (RCDATA 76).
#pragma once

#include <windows.h>

// INI file, section and key names, defaults and formats: 40 fields of 18 bytes.
class TIniNameTable {
 public:
  enum {
    IniFile = 0, SecBoard = 1, SecMainPlayer = 2, SecAuxPlayer1 = 3, SecAuxPlayer2 = 4,
    SecDatabases = 5, SecPreferences = 6, KeyModel = 7, DefBoardModel = 8, ModelNone = 9,
    KeyMode = 10, DefMode = 11, FmtMode = 12, KeyVideoSource = 13, KeyDiscId = 14,
    KeyInternalDir = 15, KeyNavigDir = 16, DefDirectory = 17, KeyNavigDb = 18, KeyUserDir = 19,
    KeySave = 20, KeyHemisphere = 21, KeyDatum = 22, KeyCoordDisplay = 23, KeyCoordSymbols = 24,
    KeyZoomTarget = 25, KeyZoomDelay = 26, KeyCentreMark = 27, KeyDetectCom = 28, KeyHints = 29,
    KeyAttenuated = 30, KeySavePlacement = 31, KeyPlacement = 32, FmtPlacement = 33,
    SecIntl = 34, KeyCountry = 35, KeyMeasure = 36, KeyThousand = 37, KeyDecimal = 38,
    KeyDigits = 39,
    FieldCount = 40, FieldSize = 18
  };

  // Loads RCDATA 70 of the module; Loaded() is false when it is missing or short.
  explicit TIniNameTable(HINSTANCE module);
  int Loaded() const { return loaded; }
  // Field k as a C string ("" for a field out of range or a table not loaded).
  const char* operator[](int k) const;

 private:
  char fields[FieldCount * FieldSize + 1];
  int loaded = 0;
};

// The coordinate displays (RCDATA 76 rows of 24 bytes: char[22] name, i16 system id).
class TCoordSysTable {
 public:
  struct Row {
    char name[22];
    short systemId;
  };
  static_assert(sizeof(Row) == 24);

  TCoordSysTable();
  ~TCoordSysTable();
  TCoordSysTable(const TCoordSysTable&) = delete;
  TCoordSysTable& operator=(const TCoordSysTable&) = delete;

  // Reads the ids of the first six rows (left -1 when the resource is missing).
  void LoadIds(HINSTANCE module);
  // Loads the resource at the first use, adds a use and returns the rows; 0 when it cannot be loaded.
  const Row* Lock(HINSTANCE module);
  // Drops a use, freeing the resource at the last; the remaining uses.
  short Unlock();
  short GetIndex() const { return index; }
  void SetIndex(short i) { index = i; }
  // The system id of the selected display (-1 when unknown).
  short GetSystemId() const { return index >= 0 && index < 6 ? ids[index] : -1; }
  short RowCount() const { return rowCount; }

 private:
  short index = 0;
  short ids[6];
  HGLOBAL resource = 0;
  short lockCount = 0;
  short rowCount = 0;
};

// Preference flag bits.
enum {
  PF_SAVE = 0x1,
  PF_HEMISPHERE = 0x6,   // bit 0x2 east, bit 0x4 south
  PF_EAST = 0x2,
  PF_SOUTH = 0x4,
  PF_LABELS = 0x8,       // "Lat:"/"Long:" instead of the symbols
  PF_DYNZOOM = 0x10,
  PF_ZOOMDELAY = 0x1E0,  // 4 bits: 0 none, 15 permanent, 1-14 seconds
  PF_CENTREMARK = 0x200,
  PF_DETECTCOM = 0x400,
  PF_HINTS = 0x800,
  PF_ATTENUATED = 0x1000,
  PF_IMPERIAL = 0x2000,     // measures in imperial units
  PF_WINIMPERIAL = 0x4000,  // Windows is set to imperial units
};

class TPreferences {
 public:
  TPreferences();

  // [Initialisation] of the INI file, then LoadIntl.
  void Load(const TIniNameTable& names);
  // WIN.INI [intl]: country, units, number format.
  void LoadIntl(const TIniNameTable& names);
  void Save(const TIniNameTable& names);

  // The zoom target delay (0 none, 15 permanent, 1-14 seconds).
  int ZoomDelay() const { return (flags & PF_ZOOMDELAY) >> 5; }

  WORD flags;
  BYTE decimals;
  BYTE windowFlags;  // bit 0: save the placement key
  RECT savedRect;
  short savedSize;
  short unused250;
  short country;
  char thousands;  // 0 = none
  char decimal;
  char units[9];   // large, medium, small: three 3-byte texts
  short datum;
  TCoordSysTable coordSys;
};

extern TPreferences Preferences;

// The number of usable serial ports: bits 9-11 of the BIOS equipment word.
int DetectComPorts();
void SetComPortCount(int n);
int GetComPortCount();
