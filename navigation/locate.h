// Locate by coordinates: dialog 124 moves the map to a position typed in degrees, minutes and
// seconds or in UTM or MTM rectangular coordinates, in a chosen datum, theme, scale and format.
#pragma once

#include <windows.h>

#include "prefs.h"
#include "themes.h"
#include "winbase.h"
#include "../resources/statusres.h"

// The coordinate entry group of the dialog: the fields, the reference system (the coordinate
// display table), the unit system, the zone and the datum list.
class TCoordEntry : public TCoordSysTable {
 public:
  explicit TCoordEntry(HWND owner);
  // Deletes the Symbol font.
  ~TCoordEntry();

  // Fills combo 381 and the datum list, sets the field limits and texts, the radios and the label
  // rectangles, and lays the dialog out for the geographic system. FALSE when the datum list or
  // the coordinate displays could not be filled.
  BOOL Init();
  // Shows the fields of the selected system and enables what goes with it.
  void Layout();
  // Notifications of the entry's controls (WM_COMMAND id and code): 1 when handled.
  short OnCommand(WORD id, WORD code);
  // Paints the two labels (after each paint of the dialog).
  void PaintLabels();
  // Paints the unit sign at the right end of a field (the private message after WM_CTLCOLOR).
  void PaintSign(WORD id);
  // Field id of WM_CTLCOLOR: TRUE when a sign is to be painted for it now (one pending at a time).
  BOOL WantsSign(WORD id);
  // Reformats the decimal fields and the separators after the number format changed.
  void OnIntlChanged();

  // {latitude, longitude} from the geographic fields: TRUE when valid; otherwise the faulty field
  // is focused (its message shown) and out is zeroed.
  BOOL ReadGeographic(double out[2]);
  // {x, y, zone number} from the rectangular fields, in metres: TRUE when valid; otherwise the
  // faulty field is focused (its message shown) and out is zeroed.
  BOOL ReadRectangular(double out[3]);

  short SystemId() const { return GetSystemId(); }
  short Datum() const { return datum; }
  // The OK button's state: every field of the system filled.
  BOOL Complete() const;

 private:
  WORD FilledMask() const;
  BOOL FieldFilled(WORD id) const;
  BOOL ZoneIsMeridian() const;
  void Relabel();
  void Fail(WORD id, short last, double* out, int n);

  short datum = -1;
  char labels[2][8];
  RECT labelRects[2];
  char metricUnit[3];
  char imperialUnit[3];
  short avgCharWidth = 0;
  HWND owner;
  HFONT symbolFont = 0;
  BOOL signPending = FALSE;
};

class TLocateDlg : public TModalDlg {
 public:
  // Runs dialog 124 over parent; afterwards shows the navigation target where the map went.
  explicit TLocateDlg(HWND parent);
  ~TLocateDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  POINT target = {-1, -1};

 private:
  BOOL Open();
  void OnOk();
  void OnThemeNotify(short code);
  void End(short result);

  TThemeList themes;
  TScaleList scales;
  TCoordEntry* entry = 0;
  short themeCount = 0;
  BOOL listed = FALSE;  // in the main window's notification list
};

// Fills list or combo 285 of dialog with the geodesy library's datum names and selects index
// (none for -1). FALSE when the library or its names are missing or the list refused a name.
BOOL FillDatumList(HWND dialog, short index);
// The error callback of the geodesy library's zone check: shows which zone number or central
// meridian does not belong to the system. 0.
short ShowProjectionValueError(double* value, short system, short isZone);
