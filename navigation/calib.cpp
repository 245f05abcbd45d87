// The internal base's side of the navigation: the calibration of the disc shown.
#include <cstring>

#include "board.h"
#include "calibkey.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "navrec.h"
#include "players.h"
#include "vista/vista.h"

// Callable with nothing loaded. Both fields end at zero, so FindCalibration finds an empty table
// until the next successful load.
void TInternalDb::FreeCalibrations() {
  if (calibrations) LocalFree(calibrations);
  calibrations = 0;
  calibrationCount = 0;
}

// Looks up the calibration of the disc in the navigation index's current player, for the present
// board, player model and map window size. The record goes to the caller's buffer, and its members
// become the table FindCalibration searches.
BOOL TInternalDb::LoadCalibrations(void* calibration, void* key) {
  FreeCalibrations();
  discRecord = 0;
  if (!PlayerTable || !IsOpen()) return FALSE;
  const TPlayer& p = PlayerTable->Player(NavigIndexDb.PlayerIndex());
  if (!p.DiscId()[0]) return FALSE;

  BYTE local[CALIB_KEY_SIZE];
  // Once the disc is known, a caller's buffer receives the key even if no record is found. The
  // calibration tool needs it to create one.
  BYTE* k = key ? static_cast<BYTE*>(key) : local;
  char board[CALIB_BOARD_NAME], model[CALIB_PLAYER_NAME];
  GetBoardModelName(board);
  p.GetModelName(model);
  short width = 0, height = 0;
  if (CartoWnd) {
    width = CartoWnd->GetPlacement().width;
    height = CartoWnd->GetPlacement().height;
  }
  MakeCalibrationKey(k, p.DiscId(), board, model, width, height);

  VS_TASK* t = Area();
  short db = DbNumber();
  if (VsKeyFind(CALIBRATION_SETUP, k, CALIB_KEY_SIZE, t, db) != VS_OK) return FALSE;
  DWORD address = 0;
  uint32_t count = 0;
  if (VsCurAddr(&address, t, db) != VS_OK || VsRecRead(calibration, sizeof(TCalibration), t, db) != VS_OK ||
      VsOwnerFromCur(CALIBRATION_FORMATS, t, db) != VS_OK ||
      VsMemberCount(CALIBRATION_FORMATS, &count, t, db) != VS_OK || count > 0x7FFF)
    return FALSE;
  // Set before the table is built, so the record's address remains known if a step below fails.
  discRecord = address;
  // A record without members still gets a one-entry block, so a null handle means failure alone.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, UINT((count ? count : 1) * sizeof(TCalibEntry)));
  if (!block) return FALSE;
  TCalibEntry* entries = static_cast<TCalibEntry*>(LocalLock(block));
  WORD n = 0;
  for (int s = VsMemberFirst(CALIBRATION_FORMATS, t, db); s == VS_OK && n < count;
       s = VsMemberNext(CALIBRATION_FORMATS, t, db)) {
    TCalibFormat f;
    if (VsRecRead(&f, sizeof f, t, db) != VS_OK) break;
    entries[n].format = f.format;
    entries[n].width = f.width;
    entries[n].height = f.height;
    // Index 4 is the centre point, after the four corners.
    entries[n].centreX = f.points[4][0];
    entries[n].centreY = f.points[4][1];
    ++n;
  }
  LocalUnlock(block);
  // A walk that stopped early gives up the whole table instead of keeping part of it.
  if (n != count) {
    LocalFree(block);
    return FALSE;
  }
  calibrations = block;
  calibrationCount = n;
  SetFlags(CalibrationsLoaded, TRUE);
  return TRUE;
}

// entry.format is the search value, compared exactly. The first match overwrites the whole entry,
// and without a match entry is left as it was.
BOOL TInternalDb::FindCalibration(TCalibEntry& entry) const {
  if (!calibrations) return FALSE;
  const TCalibEntry* e = static_cast<const TCalibEntry*>(LocalLock(calibrations));
  BOOL found = FALSE;
  for (WORD i = 0; e && i < calibrationCount && !found; ++i) {
    if (e[i].format == entry.format) {
      entry = e[i];
      found = TRUE;
    }
  }
  LocalUnlock(calibrations);
  return found;
}
