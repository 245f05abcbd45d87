/*
 * Keeps the user's settings in the global Preferences and moves them between the INI file and
 * packed flag bits. A TIniNameTable supplies the file, section and key names from a resource, so
 * it must be built before Load or Save is called. Load reads the program's own section, checks
 * values against their ranges, with the coordinate table supplying its row count, and ends with
 * LoadIntl for the Windows number format and units. Save writes back only the program's own
 * settings. The rest reads resources and keeps the serial port count.
 */
#include "prefs.h"

#include <bios.h>

#include <cstdio>
#include <cstring>

#include "framewk.h"
#include "../../resources/vokres.h"

TPreferences Preferences;

// Four ports are assumed until SetComPortCount is called.
static int comPortCount = 4;

// Copies a whole RCDATA resource into buf (at most size bytes); its size, or 0 when missing.
static DWORD CopyRcData(HINSTANCE module, int id, void* buf, DWORD size) {
  // The result is the resource's full size even when the copy was cut to size, so callers compare
  // it with what they need.
  HRSRC r = FindResource(module, MAKEINTRESOURCE(id), RT_RCDATA);
  if (!r) return 0;
  DWORD n = SizeofResource(module, r);
  HGLOBAL h = LoadResource(module, r);
  if (!h) return 0;
  const void* p = LockResource(h);
  if (p) std::memcpy(buf, p, n < size ? n : size);
  UnlockResource(h);
  FreeResource(h);
  return p ? n : 0;
}

TIniNameTable::TIniNameTable(HINSTANCE module) {
  std::memset(fields, 0, sizeof fields);
  // A table that is too short is wiped as a whole, so lookups give empty strings and not a mixture
  // of names and blanks.
  loaded = CopyRcData(module, IDR_ININAMES, fields, FieldCount * FieldSize) >= FieldCount * FieldSize;
  if (!loaded) std::memset(fields, 0, sizeof fields);
}

const char* TIniNameTable::operator[](int k) const {
  if (k < 0 || k >= FieldCount) return "";
  return fields + k * FieldSize;  // each field holds its NUL within its 18 bytes
}

TCoordSysTable::TCoordSysTable() {
  for (short& id : ids) id = -1;
}

// Uses still open are given back here, which frees the resource with the last one.
TCoordSysTable::~TCoordSysTable() {
  while (lockCount > 0) Unlock();
}

void TCoordSysTable::LoadIds(HINSTANCE module) {
  Row rows[6];
  DWORD n = CopyRcData(module, IDR_COORDSYS, rows, sizeof rows);
  // An id counts only if its whole 24-byte row was present: with 60 bytes, rows 0 and 1 are valid
  // and the other four get -1.
  for (int i = 0; i < 6; ++i) ids[i] = DWORD(i + 1) * sizeof(Row) <= n ? rows[i].systemId : -1;
  if (HRSRC r = FindResource(module, MAKEINTRESOURCE(IDR_COORDSYS), RT_RCDATA))
    rowCount = short(SizeofResource(module, r) / sizeof(Row));
}

// Each successful call needs one Unlock, and the rows may be used only until then. A null result
// adds no use and must not be matched by an Unlock.
const TCoordSysTable::Row* TCoordSysTable::Lock(HINSTANCE module) {
  if (!resource) {
    HRSRC r = FindResource(module, MAKEINTRESOURCE(IDR_COORDSYS), RT_RCDATA);
    if (!r) return 0;
    rowCount = short(SizeofResource(module, r) / sizeof(Row));
    resource = LoadResource(module, r);
    if (!resource) return 0;
  }
  const Row* rows = static_cast<const Row*>(LockResource(resource));
  if (rows) ++lockCount;
  return rows;
}

short TCoordSysTable::Unlock() {
  if (lockCount <= 0 || !resource) return 0;
  UnlockResource(resource);
  // The handle is cleared with the last use, so the next Lock loads the resource again.
  if (--lockCount == 0) {
    FreeResource(resource);
    resource = 0;
  }
  return lockCount;
}

// The starting flags 0x6A1 combine PF_SAVE, PF_CENTREMARK, PF_DETECTCOM and a zoom delay of 5
// (0xA0 >> 5), the same defaults Load uses for those keys. PF_HINTS stays off until Load, whose
// default turns it on.
TPreferences::TPreferences()
    : flags(0x6A1),
      decimals(4),
      windowFlags(0),
      savedRect{50, 50, 700, 500},
      savedSize(250),
      unused250(250),
      country(2),
      thousands(' '),
      decimal('.'),
      units{},
      datum(0) {}

// The number of datums of the geodesy library (its RCDATA 1 of 8-byte names); 4 when it is not
// loaded.
static UINT DatumCount() {
  // GetModuleHandle only looks the library up; it does not load it.
  HINSTANCE geo = GetModuleHandle("AZULON");
  if (!geo) return 4;
  HRSRC r = FindResource(geo, MAKEINTRESOURCE(1), RT_RCDATA);
  return r ? UINT(SizeofResource(geo, r) / 8) : 4;
}

// One-bit keys hold 0 or 1.
static void SetBit(WORD& flags, WORD bit, UINT value) {
  if (value) flags |= bit;
  else flags &= WORD(~bit);
}

// Every key has a default, so a missing file or key still gives usable settings. hInst must be set
// beforehand, because the coordinate and unit tables are read from that module.
void TPreferences::Load(const TIniNameTable& n) {
  const char* file = n[TIniNameTable::IniFile];
  const char* sec = n[TIniNameTable::SecPreferences];
  auto get = [&](int key, int def) { return GetPrivateProfileInt(sec, n[key], def, file); };

  SetBit(flags, PF_SAVE, get(TIniNameTable::KeySave, 1));
  // Values out of their range (the file is the user's) take the key's default.
  UINT hemisphere = get(TIniNameTable::KeyHemisphere, 0);
  // The value 0 to 3 lands in bits 1 and 2: 1 is east, 2 is south, 3 is both.
  flags = WORD((flags & ~PF_HEMISPHERE) | ((hemisphere <= 3 ? hemisphere : 0) << 1));
  UINT d = get(TIniNameTable::KeyDatum, 0);
  datum = short(d < DatumCount() ? d : 0);
  // LoadIds must come before the index is checked, since it sets the row count used as the limit.
  coordSys.LoadIds(hInst);
  UINT display = get(TIniNameTable::KeyCoordDisplay, 0);
  coordSys.SetIndex(short(display < UINT(coordSys.RowCount()) ? display : 0));
  SetBit(flags, PF_LABELS, get(TIniNameTable::KeyCoordSymbols, 0));
  SetBit(flags, PF_DYNZOOM, get(TIniNameTable::KeyZoomTarget, 0));
  UINT delay = get(TIniNameTable::KeyZoomDelay, 5);
  // The delay takes bits 5 to 8; a larger number would spill into PF_CENTREMARK, hence the limit
  // of 15.
  flags = WORD((flags & ~PF_ZOOMDELAY) | ((delay <= 15 ? delay : 5) << 5));
  // TODO: the map window loads its centre-mark bitmap when the mark is on.
  SetBit(flags, PF_CENTREMARK, get(TIniNameTable::KeyCentreMark, 1));
  SetBit(flags, PF_DETECTCOM, get(TIniNameTable::KeyDetectCom, 1));
  SetBit(flags, PF_HINTS, get(TIniNameTable::KeyHints, 1));
  SetBit(flags, PF_ATTENUATED, get(TIniNameTable::KeyAttenuated, 0));
  if (get(TIniNameTable::KeySavePlacement, 1)) windowFlags |= 1;
  else windowFlags &= BYTE(~1);

  char text[64];
  GetPrivateProfileString(sec, n[TIniNameTable::KeyPlacement], "", text, sizeof text, file);
  int v[6];
  // All six numbers must be read, or the default placement is used whole. The fifth is read but
  // not kept; Save writes savedSize in both of the last two places.
  if (text[0] && std::sscanf(text, n[TIniNameTable::FmtPlacement], &v[0], &v[1], &v[2], &v[3],
                             &v[4], &v[5]) == 6) {
    savedRect = RECT{v[0], v[1], v[2], v[3]};
    savedSize = short(v[5]);
  } else {
    savedRect = RECT{50, 50, 700, 500};
    savedSize = 250;
  }
  SetBit(flags, PF_IMPERIAL, get(TIniNameTable::KeyMeasure, 0));
  LoadIntl(n);
}

// Reads WIN.INI, not the program's file. PF_WINIMPERIAL set here is separate from PF_IMPERIAL, the
// program's own choice, and it alone decides the unit texts.
void TPreferences::LoadIntl(const TIniNameTable& n) {
  const char* sec = n[TIniNameTable::SecIntl];
  country = short(GetProfileInt(sec, n[TIniNameTable::KeyCountry], 2));
  SetBit(flags, PF_WINIMPERIAL, GetProfileInt(sec, n[TIniNameTable::KeyMeasure], 1));
  char text[8];
  GetProfileString(sec, n[TIniNameTable::KeyThousand], " ", text, sizeof text);
  // An empty entry gives 0, which FormatNumberIntl takes as no grouping.
  thousands = text[0];
  GetProfileString(sec, n[TIniNameTable::KeyDecimal], ".", text, sizeof text);
  decimal = text[0];
  UINT digits = GetProfileInt(sec, n[TIniNameTable::KeyDigits], 4);
  decimals = BYTE(digits > 4 ? 4 : digits);

  // Three rows of nine bytes, each holding three 3-byte unit texts.
  char rows[27];
  if (CopyRcData(hInst, IDR_UNITS, rows, sizeof rows) < sizeof rows) {
    std::memset(units, 0, sizeof units);
    return;
  }
  int row = 0;
  // Row 0 is metric; imperial settings take row 1 for countries 2, 32 and 33, and row 2 for the
  // others.
  if (flags & PF_WINIMPERIAL) row = (country == 2 || country == 32 || country == 33) ? 1 : 2;
  std::memcpy(units, rows + 9 * row, sizeof units);
}

// The save switch itself is always written, so turning it off is remembered; the other preferences
// in the file then keep their earlier values. The placement follows its own switch in windowFlags.
void TPreferences::Save(const TIniNameTable& n) {
  const char* file = n[TIniNameTable::IniFile];
  const char* sec = n[TIniNameTable::SecPreferences];
  auto put = [&](int key, int value) {
    char text[16];
    wsprintf(text, "%d", value);
    WritePrivateProfileString(sec, n[key], text, file);
  };
  put(TIniNameTable::KeySave, flags & PF_SAVE ? 1 : 0);
  if (flags & PF_SAVE) {
    put(TIniNameTable::KeyHemisphere, (flags & PF_HEMISPHERE) >> 1);
    put(TIniNameTable::KeyDatum, datum);
    put(TIniNameTable::KeyCoordDisplay, coordSys.GetIndex());
    put(TIniNameTable::KeyCoordSymbols, flags & PF_LABELS ? 1 : 0);
    put(TIniNameTable::KeyZoomTarget, flags & PF_DYNZOOM ? 1 : 0);
    put(TIniNameTable::KeyZoomDelay, ZoomDelay());
    put(TIniNameTable::KeyCentreMark, flags & PF_CENTREMARK ? 1 : 0);
    put(TIniNameTable::KeyDetectCom, flags & PF_DETECTCOM ? 1 : 0);
    put(TIniNameTable::KeyHints, flags & PF_HINTS ? 1 : 0);
    put(TIniNameTable::KeyAttenuated, flags & PF_ATTENUATED ? 1 : 0);
    put(TIniNameTable::KeyMeasure, flags & PF_IMPERIAL ? 1 : 0);
  }
  put(TIniNameTable::KeySavePlacement, windowFlags & 1);
  if (windowFlags & 1) {
    char text[64];
    wsprintf(text, n[TIniNameTable::FmtPlacement], savedRect.left, savedRect.top, savedRect.right,
             savedRect.bottom, savedSize, savedSize);
    WritePrivateProfileString(sec, n[TIniNameTable::KeyPlacement], text, file);
  }
}

// An equipment word of 0x0400 shifted right by 9 gives 2 ports; the mask limits the result to 7.
int DetectComPorts() { return (_bios_equiplist() >> 9) & 7; }

void SetComPortCount(int n) { comPortCount = n; }

int GetComPortCount() { return comPortCount; }
