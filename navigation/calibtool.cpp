// The calibration tool box. The calibration window is in calibdlg.cpp.
#include "calibtool.h"

#include <cstdio>
#include <cstring>

#include "appwnd.h"
#include "cartownd.h"
#include "colors.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "navengine.h"
#include "players.h"
#include "prefs.h"
#include "quorlib.h"
#include "statwnd.h"
#include "vista/vista.h"
#include "vokmsg.h"
#include "winplat/log.h"
#include "../resources/calibrationres.h"

namespace {

// The INDEX_INFO field that Start reads as the number of discs to make room for.
enum { INFO_DISCS = 4 };
// "Updating of information related to %s cannot be done presently!" (caption "Data Base").
enum { IDS_DBWRITEFAILED = 80 };

// Every CALIBRATION record starts from these bounds.
const WORD kNoRect[4] = {0xFFFF, 0xFFFF, 0, 0};

}  // namespace

// The box takes charge of creationValue. The destructor frees it, unless Destroy has handed it to
// CloseDown.
TCalibrationBox::TCalibrationBox(TAppWindow*, LPARAM creationValue)
    : TToolBox(TB_RIBBON, 1, MAKEINTRESOURCE(IDR_CALIBRATIONBOX)), creationValue(creationValue) {
  Open();
}

TCalibrationBox::~TCalibrationBox() {
  if (discs) LocalFree(discs);
  if (items) LocalFree(items);
  FreeCalibrationRequest(creationValue);
}

// Null without a block; a successful lock must be matched by LocalUnlock(discs).
TCalibDisc* TCalibrationBox::LockDiscs() const {
  return discs ? static_cast<TCalibDisc*>(LocalLock(discs)) : nullptr;
}

TCalibItem* TCalibrationBox::LockItems() const {
  return items ? static_cast<TCalibItem*>(LocalLock(items)) : nullptr;
}

// Gives a copy, so that the block is not left locked while the caller works with the item.
BOOL TCalibrationBox::GetItem(short i, TCalibItem& item) const {
  if (i < 0 || i >= formatCount) return FALSE;
  TCalibItem* it = LockItems();
  if (!it) return FALSE;
  item = it[i];
  LocalUnlock(items);
  return TRUE;
}

void TCalibrationBox::EnableOk() {
  EnableWindow(GetDlgItem(handle, IDOK), formatCount > 0 && formatsSet == formatCount);
}

// Posted, not done at once, so that the function that gives up can return before the window goes.
void TCalibrationBox::Close() { PostMessage(handle, WM_COMMAND, IDCANCEL, 0); }

// Builds the list of discs, then one array of items for all their formats, and lays the stored
// calibrations over it. FALSE at any step makes wndProc close the box; what was allocated is freed
// by Destroy.
BOOL TCalibrationBox::Start() {
  if (CartoWnd) {
    // Remembered for CloseDown, which either sets the frame again or reloads the index.
    SetFlagBits(HadFrame, short(CartoWnd->HasFrame()), &flags);
    CartoWnd->ResetFrame();
  }
  if (PlayerTable && PlayerTable->SavePosition(TRUE)) {
    if (GetMainWnd()) GetMainWnd()->EnableMenus(4);
    ApplyAdjustments(0, 0);
  }
  if (!PlayerTable || !NavigIndexDb.IsOpen() || !InternalDb.IsOpen()) return FALSE;

  VS_TASK* t = NavigIndexDb.Area();
  short db = NavigIndexDb.DbNumber();
  short wanted = 0;
  if (VsRecFirst(INDEX_INFO, t, db) != VS_OK || VsFieldRead(INFO_DISCS, &wanted, sizeof wanted, t, db) != VS_OK)
    return FALSE;
  if (wanted > CALIB_MAXDISCS) wanted = CALIB_MAXDISCS;
  if (wanted <= 0) return FALSE;
  discs = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, UINT(wanted * sizeof(TCalibDisc)));
  if (!discs) return FALSE;

  HWND discList = GetDlgItem(handle, IDC_CALDISCS);
  short navPlayer = NavigIndexDb.PlayerIndex();
  short total = 0;
  TCalibDisc* d = LockDiscs();
  for (int s = VsRecFirst(VIDEODISC, t, db); s == VS_OK && discCount < wanted; s = VsRecNext(VIDEODISC, t, db)) {
    char id[11] = {};
    DWORD address = 0;
    if (VsRecRead(id, 10, t, db) != VS_OK || VsCurAddr(&address, t, db) != VS_OK) break;
    // A disc for which no player is found, or whose formats cannot be counted, is left out of the
    // list.
    short p = PlayerTable->EnsureDisc(id, FALSE, FALSE);
    short formats = p >= 0 ? CountDiscFormats(NavigIndexDb, address) : -1;
    if (formats >= 0) {
      TCalibDisc& e = d[discCount];
      e.videodisc = address;
      e.player = p;
      e.firstFormat = total;
      // Discs with 3 and 2 formats get the ranges 0-2 and 3-4. A disc without formats ends one
      // below its start, so loops over its range do nothing.
      e.lastFormat = short(total + formats - 1);
      total = short(total + formats);
      // 255 stands for no disc chosen yet; the first one in the navigation player is taken.
      if (p == navPlayer && selectedDisc == 255) selectedDisc = discCount;
      // LoadCalibrations builds its key from the index's current player, so the player has to be
      // switched first.
      NavigIndexDb.SetPlayer(p, FALSE);
      TCalibration record;
      // The result is not tested, because a disc without calibration is normal. Only the key and
      // discRecord are wanted, and a discRecord of 0 makes WriteCalibration create the record.
      InternalDb.LoadCalibrations(&record, e.key);
      e.calibration = InternalDb.discRecord;
      SendMessage(discList, CB_ADDSTRING, 0, (LPARAM)id);
      ++discCount;
    }
    // The walk goes on from this disc whatever the calls above made current.
    if (VsSetCur(address, t, db) != VS_OK) break;
  }
  LocalUnlock(discs);
  // The walk changed the index's player, so the original one is set again on success and on
  // failure.
  if (!discCount || selectedDisc == 255 || NavigIndexDb.SetPlayer(navPlayer, TRUE) < 0) {
    NavigIndexDb.SetPlayer(navPlayer, FALSE);
    return FALSE;
  }
  SendMessage(discList, CB_SETCURSEL, selectedDisc, 0);

  formatCount = total;
  items = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, UINT((total ? total : 1) * sizeof(TCalibItem)));
  if (!items) return FALSE;
  d = LockDiscs();
  TCalibItem* it = LockItems();
  BOOL ok = TRUE;
  // Must precede the reading of the calibrations, since ReadDiscFormats clears each item and marks
  // its points as not set.
  for (BYTE i = 0; i < discCount && ok; ++i) {
    short n = short(d[i].lastFormat - d[i].firstFormat + 1);
    ok = ReadDiscFormats(NavigIndexDb, d[i].videodisc, it + d[i].firstFormat, n);
  }
  // A calibration whose member count no longer matches the disc's formats is deleted.
  for (BYTE i = 0; i < discCount && ok; ++i) {
    if (!d[i].calibration) continue;
    short n = short(d[i].lastFormat - d[i].firstFormat + 1);
    if (CountCalibFormats(InternalDb, d[i].calibration) == n) {
      ok = ReadCalibFormats(InternalDb, d[i].calibration, it + d[i].firstFormat, n);
      // A stored calibration holds points for all the disc's formats, so they count as set
      // together.
      formatsSet = short(formatsSet + n);
      continue;
    }
    WIN_LOG("calib", "disc %d: calibration of another format count deleted", i);
    ok = DeleteCalibration(InternalDb, d[i].calibration);
    // The internal base must not keep the address of a record that has just been deleted.
    if (d[i].player == navPlayer) InternalDb.discRecord = 0;
    d[i].calibration = 0;
  }
  LocalUnlock(items);
  LocalUnlock(discs);
  if (!ok) return FALSE;
  FillFormats();
  EnableOk();
  return TRUE;
}

// Refills the list for the chosen disc. A selectedFormat within that disc's range is kept without
// a new search; otherwise the first format is taken and its image is shown.
void TCalibrationBox::FillFormats() {
  HWND combo = GetDlgItem(handle, IDC_CALFORMATS);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (selectedDisc >= discCount) return;
  TCalibDisc d = LockDiscs()[selectedDisc];
  LocalUnlock(discs);
  TCalibItem* it = LockItems();
  if (!it) return;
  char unit[4] = {0};
  std::memcpy(unit, Preferences.units + 6, 3);
  for (short i = d.firstFormat; i <= d.lastFormat; ++i) {
    // Without PF_WINIMPERIAL the stored value is multiplied by 2.54, so 2.0 is listed as 5.08.
    double shown = (Preferences.flags & PF_WINIMPERIAL) ? it[i].format : it[i].format * 2.54;
    char line[48];
    std::snprintf(line, sizeof line, "%2.2f %s", shown, unit);
    // The first '.' becomes the preferred decimal character, as in 5,08; a zero preference keeps
    // the point.
    if (char* dot = std::strchr(line, '.')) *dot = Preferences.decimal ? Preferences.decimal : '.';
    SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)line);
  }
  LocalUnlock(items);
  if (d.lastFormat < d.firstFormat) return;
  if (selectedFormat >= d.firstFormat && selectedFormat <= d.lastFormat) {
    SendMessage(combo, CB_SETCURSEL, selectedFormat - d.firstFormat, 0);
    return;
  }
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no notification, so the choice is recorded and acted on here.
  selectedFormat = d.firstFormat;
  ChooseFormat();
}

void TCalibrationBox::ChooseDisc() {
  short sel = short(SendDlgItemMessage(handle, IDC_CALDISCS, CB_GETCURSEL, 0, 0));
  if (sel < 0 || sel >= discCount || sel == selectedDisc) return;
  selectedDisc = BYTE(sel);
  // No format belongs to the new disc yet, which makes FillFormats take its first one.
  selectedFormat = -1;
  FillFormats();
}

// Switches the video to the disc's player and searches for the format's calibration frame. If
// either fails, the box closes, as there is no picture to calibrate on.
BOOL TCalibrationBox::ChooseFormat() {
  if (selectedDisc >= discCount || selectedFormat < 0 || !PlayerTable) return FALSE;
  TCalibDisc d = LockDiscs()[selectedDisc];
  LocalUnlock(discs);
  TCalibItem item;
  if (!GetItem(selectedFormat, item)) return FALSE;
  if (!PlayerTable->SelectVideo(d.player) ||
      PlayerTable->Player(d.player).Call(TPlayer::opSearch, ULONG_PTR(DWORD(item.frame)), 0) != TPlayer::prOk) {
    Close();
    return FALSE;
  }
  return TRUE;
}

void TCalibrationBox::Calibrate() {
  if (StatWnd) StatWnd->ShowHint(0, 0, 0);
  TCalibItem* it = LockItems();
  if (!it || selectedFormat < 0 || selectedFormat >= formatCount) {
    if (it) LocalUnlock(items);
    return;
  }
  short before[CALIB_POINTS][2];
  // The points are copied and the block is unlocked because the dialog runs its own message loop,
  // during which the block may be freed.
  std::memcpy(before, it[selectedFormat].image.points, sizeof before);
  LocalUnlock(items);
  // Returns only when the calibration window has ended.
  TCalibrationDlg dialog(GetMainWnd() ? GetMainWnd()->GetHandle() : handle, before);
  const short(*after)[2] = dialog.Points();
  if (!after) return;
  // The box may have been closed while the window ran.
  it = (flags & Closing) ? nullptr : LockItems();
  if (!it) return;
  // Counted only the first time; calibrating a format again must not raise formatsSet above
  // formatCount.
  if (!IsPointSet(before[0])) ++formatsSet;
  std::memcpy(it[selectedFormat].image.points, after, sizeof before);
  LocalUnlock(items);
  EnableOk();
}

// Writes one record per disc and stops at the first failure, leaving the discs already written in
// the base.
BOOL TCalibrationBox::Save() {
  TCalibDisc* d = LockDiscs();
  TCalibItem* it = LockItems();
  if (!d || !it) {
    if (d) LocalUnlock(discs);
    if (it) LocalUnlock(items);
    return FALSE;
  }
  int status = VS_OK;
  for (BYTE i = 0; i < discCount && status == VS_OK; ++i) {
    TCalibration record;
    std::memcpy(record.key, d[i].key, sizeof record.key);
    // With these starting bounds the first corners replace every side, and later formats can only
    // widen the rectangle.
    std::memcpy(record.rect, kNoRect, sizeof record.rect);
    for (short f = d[i].firstFormat; f <= d[i].lastFormat; ++f) {
      it[f].image.format = it[f].format;
      SetCalibSize(it[f].image);
      EncloseCalibPoints(record.rect, it[f].image);
    }
    short n = short(d[i].lastFormat - d[i].firstFormat + 1);
    // The address is passed by pointer, so a newly created record is remembered and a second Save
    // rewrites it.
    status = WriteCalibration(InternalDb, &d[i].calibration, record, it + d[i].firstFormat, n);
  }
  LocalUnlock(items);
  LocalUnlock(discs);
  if (status != VS_OK) {
    WIN_LOG("calib", "calibration not written: status %d", status);
    DbErrorMessage(IDS_DBWRITEFAILED, InternalDb.Name());
    return FALSE;
  }
  return TRUE;
}

short TCalibrationBox::Destroy() {
  // A repeated call goes straight to the base class, so the closing steps run once.
  if (flags & Closing) return TToolBox::Destroy();
  flags |= Closing;
  if (GetMainWnd()) GetMainWnd()->RemoveNotifyWindow(handle);
  if (discs) LocalFree(discs);
  if (items) LocalFree(items);
  // Cleared so that the destructor does not free the blocks again and message handlers still to
  // come find nothing to work on.
  discs = items = 0;
  discCount = 0;
  formatCount = 0;
  // Copied to locals, and creationValue is cleared, because CloseDown still needs the request
  // after the window and perhaps the object are gone.
  WORD closing = flags;
  LPARAM request = creationValue;
  creationValue = 0;
  // The index loading and the tool boxes below may close this window: it goes first, and from
  // here on the object may be deleted at any message.
  short r = TToolBox::Destroy();
  CloseDown(closing, request);
  return r;
}

// Returns to navigation with the calibration now stored for the current disc. If the map had a
// frame, it is set from the record; otherwise the index is closed and loaded again with the
// request.
void TCalibrationBox::CloseDown(WORD closing, LPARAM request) {
  TCalibration record;
  BOOL loaded = InternalDb.LoadCalibrations(&record);
  BOOL reloaded = FALSE, reloadOk = FALSE;
  if (loaded) {
    if (closing & HadFrame) {
      if (CartoWnd) CartoWnd->SetFrameRect(&record);
    } else {
      if (NavigIndexDb.IsOpen()) NavigIndexDb.Close();
      reloaded = TRUE;
      reloadOk = NavigIndexDb.Load(InternalDb, 3, request ? (const void*)request : nullptr) == 0;
    }
  }
  // Freed only now, because the index loading above reads it.
  FreeCalibrationRequest(request);
  // The navigation tool boxes open only if a calibration was loaded, the position was restored and
  // the user closed the box by OK or Cancel. Otherwise the tool boxes are closed.
  if (loaded && PlayerTable && PlayerTable->RestorePosition(!reloaded, !reloadOk) && (closing & Closed)) {
    if (StatWnd) StatWnd->ShowHint(0, 0, 0);
    OpenNavToolBoxes();
  } else {
    CloseToolBoxes();
    if (GetMainWnd()) GetMainWnd()->EnableMenus(4);
  }
}

LRESULT TCalibrationBox::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      CreateControls();
      if (GetMainWnd()) GetMainWnd()->AddNotifyWindow(handle);
      LRESULT r = TToolBox::wndProc(message, wParam, lParam);
      // Close only posts its command, so the creation of the window completes first.
      if (!Start()) Close();
      return r;
    }
    case WM_COMMAND:
      OnControlCommand((HWND)(UINT_PTR)LOWORD(lParam), HIWORD(lParam));
      switch (wParam) {
        case IDC_CALDISCS:
          // Acts when the list closes, so moving through an open list does not start disc
          // searches.
          if (HIWORD(lParam) == CBN_CLOSEUP) ChooseDisc();
          return 0;
        case IDC_CALFORMATS:
          if (HIWORD(lParam) == CBN_CLOSEUP && selectedDisc < discCount) {
            TCalibDisc d = LockDiscs()[selectedDisc];
            LocalUnlock(discs);
            short sel = short(SendDlgItemMessage(handle, IDC_CALFORMATS, CB_GETCURSEL, 0, 0));
            // The list shows one disc, so its index counts from that disc's first format:
            // selection 1 with firstFormat 3 is item 4.
            short f = short(d.firstFormat + sel);
            if (sel >= 0 && f <= d.lastFormat && f != selectedFormat) {
              selectedFormat = f;
              ChooseFormat();
            }
          }
          return 0;
        case IDC_CALIBRATE:
          Calibrate();
          return 0;
        case IDOK:
          if (flags & Closing) return 0;
          // If saving fails, the box stays open with its points, and OK can be tried again.
          if (formatsSet != formatCount || !Save()) return 0;
          [[fallthrough]];
        case IDCANCEL:
          if (flags & Closing) return 0;
          // Tells CloseDown that the user ended the box, not some other part of the program.
          flags |= Closed;
          Destroy();
          return 0;
      }
      return 0;
    case UM_INTLCHANGED:
      // The listed sizes contain the unit and the decimal character, so they are written anew.
      FillFormats();
      return 0;
    case CTLN_MOUSEMOVE:
      switch (wParam) {
        case IDC_CALDISCS:
        case IDC_CALFORMATS:
        case IDC_CALIBRATE:
        case IDOK:
        case IDCANCEL:
        case IDC_CALHELP:
          ShowControlHint(short(wParam));
          return 0;
      }
      break;
  }
  return TToolBox::wndProc(message, wParam, lParam);
}
