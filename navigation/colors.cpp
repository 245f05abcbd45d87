/*
 * Looks up the seven picture adjustments stored for an image in the navigation index, sends them
 * to the video board and runs the window that edits them. A stored set goes through
 * ApplyAdjustments to the board and to the shared array behind AppliedAdjustments, and a
 * UM_IMAGECOLORS note on the way lets the open window load the same record. The window keeps two
 * copies of the record: scrolling changes the working one and the board together, Accept writes it
 * to the database, and Restore goes back to the stored one. The colorDlg pointer keeps the window
 * single and lets the menu code ask it about pending changes.
 */
#include "colors.h"

#include <cstring>

#include "appwnd.h"
#include "board.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "players.h"
#include "prefs.h"
#include "vokmsg.h"
#include "vista/vista.h"
#include "../resources/boardres.h"
#include "../resources/vokres.h"

namespace {

TColorDlg* colorDlg = 0;
POINT windowPlace = {-1, -1};  // the window's top-left while the program runs; -1: not yet shown

// For other board models nothing is sent to the board, but ApplyAdjustments still remembers the
// values and reports success.
BOOL BoardSelected() { return GetBoardModel() == 1 || GetBoardModel() == 2; }

// The board's input follows the navigation player's video source.
void FollowNavigationPlayer() {
  if (!PlayerTable || !VideoBoard) return;
  short n = NavigIndexDb.PlayerIndex();
  if (n < 0 || n > 2) return;
  BYTE source = PlayerTable->Player(n).VideoSource();
  // Input and mode are compared first, so a board already on the right source is not switched
  // again.
  if (source != VideoBoard->Input()) VideoBoard->SelectInput(source);
  if (GetBoardModel() == 2 && VideoBoard->InputMode() != (source == 1))
    VideoBoard->SetInputMode(source == 1);
}

BOOL ShownPosition(TNavPosition* position) {
  TGeoContext* context = GetGeoContext();
  if (!context || !context->IsValid()) return FALSE;
  context->GetPosition(position);
  return TRUE;
}

}  // namespace

short FindImageColors(BYTE* recordOut, const TNavPosition* position, DWORD* addressOut) {
  if (!NavigIndexDb.IsOpen()) return 0;
  TNavPosition shown;
  if (!position) {
    if (!ShownPosition(&shown)) return 0;
    position = &shown;
  }
  // A key below 0x8000 is the image number itself; a larger one is divided by 100000, so 2500000
  // gives 25. Bit 15 then separates the attenuated set from the normal one: image 25 is looked up
  // as 0x8019.
  WORD image = WORD(position->key < 0x8000 ? position->key : position->key / 100000);
  if (Preferences.flags & PF_ATTENUATED) image |= 0x8000;
  std::memcpy(recordOut + IC_KEY, &image, 2);
  std::memcpy(recordOut + IC_KEY + 2, &position->format, 4);
  recordOut[IC_KEY + 6] = position->theme;

  // Read into a local buffer, so that a failure in the read or the address call leaves recordOut
  // with nothing but its key filled.
  BYTE record[IC_SIZE];
  VS_TASK* t = NavigIndexDb.Area();
  short db = NavigIndexDb.DbNumber();
  if (VsKeyFind(IMAGE_COLORS_IMAGE, recordOut + IC_KEY, IC_KEYSIZE, t, db) != VS_OK) return 0;
  if (VsRecRead(record, sizeof record, t, db) != VS_OK) return 0;
  uint32_t address = 0;
  if (addressOut && VsCurAddr(&address, t, db) != VS_OK) return 0;
  std::memcpy(recordOut, record, sizeof record);
  if (addressOut) *addressOut = address;
  return 1;
}

short ApplyAdjustments(LONG_PTR arg, short kind) {
  BYTE* applied = AppliedAdjustments();
  BYTE values[7];
  short first = 0, last = 6;
  if (kind == 1) {
    // For example arg 0x5003 sets adjustment 3 to 80. The value goes straight into the applied
    // array, which is why the final copy leaves kind 1 out.
    short index = short(arg & 0xFF);
    if (index > 6) return 0;
    applied[index] = BYTE((arg >> 8) & 0xFF);
    first = last = index;
    std::memcpy(values, applied, sizeof values);
  } else if (kind == 2) {
    if (!arg) return 0;
    std::memcpy(values, reinterpret_cast<const BYTE*>(arg), sizeof values);
  } else if (arg == 0) {
    std::memcpy(values, GetStartAdjustments(), sizeof values);
  } else {
    BYTE record[IC_SIZE] = {};
    DWORD address = 0;
    if (!FindImageColors(record, reinterpret_cast<const TNavPosition*>(arg), &address)) return 0;
    // The note points to locals of this call, so a receiver must copy the record before it
    // returns, as TColorDlg::Load does. Load does not apply a record from outside, so the board
    // gets these values once, from the loop below.
    TImageColorsNote note = {record, address};
    if (TAppWindow* main = GetMainWnd())
      main->NotifyWindows(UM_IMAGECOLORS, 0, reinterpret_cast<LPARAM>(&note));
    std::memcpy(values, record + IC_VALUES, sizeof values);
  }
  if (BoardSelected() && VideoBoard) {
    for (short i = first; i <= last; ++i) VideoBoard->SetAdjustment(i, values[i]);
    FollowNavigationPlayer();
  }
  if (kind != 1) std::memcpy(applied, values, sizeof values);
  return 1;
}

void GetAppliedAdjustments(BYTE adjustments[7]) {
  std::memcpy(adjustments, AppliedAdjustments(), 7);
}

TColorDlg* GetColorDlg() { return colorDlg; }
BOOL ColorsWindowOpen() { return colorDlg != 0; }
BOOL ColorDlgCanClose() { return !colorDlg || colorDlg->CanClose(); }

TColorDlg::~TColorDlg() {
  if (colorDlg == this) colorDlg = 0;
}

void TColorDlg::Create(LPCSTR templateName, LONG parameter) {
  BwccCreateDialogParam(hInst, templateName, handle, ModelessDlgProc, parameter);
}

void TColorDlg::OnInitDialog() {
  colorDlg = this;
  TAppWindow* main = GetMainWnd();
  if (main) {
    main->AddNotifyWindow(handle);
    main->EnableMenus(-1);
  }
  // The first opening places the window at the map window's corner; later ones use the place that
  // WM_MOVE recorded.
  if (windowPlace.x == -1 && CartoWnd) {
    windowPlace.x = CartoWnd->GetPlacement().x;
    windowPlace.y = CartoWnd->GetPlacement().y;
  }
  if (windowPlace.x != -1)
    SetWindowPos(handle, 0, windowPlace.x, windowPlace.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Must come before Load, which divides by these maxima to get percentages.
  if (VideoBoard) VideoBoard->GetAdjustmentRanges(maxima);
  // The buttons are fetched after the placing above, because WM_MOVE records nothing while
  // acceptButton is null.
  restoreButton = GetDlgItem(handle, IDC_COLORRESTORE);
  acceptButton = GetDlgItem(handle, IDC_COLORACCEPT);
  CheckDlgButton(handle, IDC_COLORATTENUATED, (Preferences.flags & PF_ATTENUATED) ? 1 : 0);
  for (short i = 0; i < 7; ++i) SetScrollRange(GetDlgItem(handle, IDC_COLORBAR + i), SB_CTL, 0, 100, FALSE);
  Load(0, 0);
  CancelFreeze();
  ShowWindow(handle, SW_SHOW);
}

void TColorDlg::ShowValue(short index, short position) {
  SetScrollPos(GetDlgItem(handle, IDC_COLORBAR + index), SB_CTL, position, TRUE);
  char text[8];
  wsprintf(text, "%d%%", position);
  SetDlgItemText(handle, IDC_COLORPERCENT + index, text);
}

void TColorDlg::Load(const BYTE* record, DWORD recordAddress) {
  // The test is on the pointer, not the contents: passing the stored member itself means restore,
  // and then the values are also sent to the board. It also avoids copying the buffer onto itself.
  BOOL restoring = record == stored;
  if (record) {
    if (!restoring) std::memcpy(stored, record, IC_SIZE);
    address = recordAddress;
  } else if (!FindImageColors(stored, 0, &address)) {
    // No set stored for the image: the values the board shows, and nothing to write back to.
    GetAppliedAdjustments(stored + IC_VALUES);
    address = 0;
  }
  std::memcpy(working, stored, IC_SIZE);
  for (short i = 0; i < 7; ++i) {
    // A maximum of 0, as when there is no board to ask, counts as 1 to avoid a division by zero.
    // With a maximum of 255, a stored 128 shows as 50 percent, the fraction dropped.
    short max = maxima[i] ? maxima[i] : 1;
    short position = short(stored[IC_VALUES + i] * 100 / max);
    ShowValue(i, position);
    if (restoring) {
      BYTE value = BYTE(position * max / 100);
      working[IC_VALUES + i] = value;
      ApplyAdjustments(i | (LONG_PTR(value) << 8), 1);
    }
  }
  EnableSave(-1);
}

void TColorDlg::EnableSave(short flag) {
  BOOL on = flag == -1 ? std::memcmp(working, stored, IC_SIZE) != 0 : flag != 0;
  HWND focus = GetFocus();
  EnableWindow(restoreButton, on);
  EnableWindow(acceptButton, on);
  // A disabled button that kept the focus would leave the dialog without keyboard input, so the
  // focus moves to the next control that can take it.
  if (!on && focus && (focus == restoreButton || focus == acceptButton))
    SetFocus(GetNextDlgTabItem(handle, focus, FALSE));
}

BOOL TColorDlg::CanClose() {
  // The enabled state of Accept serves as the mark of pending changes, so EnableSave has to run
  // after each change of the working copy.
  if (!acceptButton || !IsWindowEnabled(acceptButton)) return TRUE;
  char title[64];
  GetWindowText(handle, title, sizeof title);
  LoadString(hInst, IDS_SAVECHANGES, TextPart3(), 256);
  int answer = ShellMessageBox(handle, TextPart3(), title, MB_YESNOCANCEL | MB_ICONQUESTION);
  // SendMessage runs Accept before this returns, while the window and its working copy still
  // exist. The answer No loads the stored set, which puts the board back too.
  if (answer == IDYES) SendMessage(handle, WM_COMMAND, IDC_COLORACCEPT, 0);
  if (answer == IDNO) Load(stored, address);
  return answer != IDCANCEL;
}

void TColorDlg::Accept() {
  if (!NavigIndexDb.IsOpen()) return;
  VS_TASK* t = NavigIndexDb.Area();
  short db = NavigIndexDb.DbNumber();
  // Address 0 means that the values came from the board and not from a record, so there is nothing
  // to overwrite.
  if (!address || VsSetCur(address, t, db) != VS_OK) return;
  if (VsRecWrite(working, IC_SIZE, t, db) != VS_OK) return;
  // Reached only after a successful write: on failure the copies still differ and the buttons stay
  // enabled.
  std::memcpy(stored, working, IC_SIZE);
  EnableSave(0);
}

void TColorDlg::OnScroll(WORD code, WORD thumb, HWND bar) {
  short index = short(GetDlgCtrlID(bar) - IDC_COLORBAR);
  if (index < 0 || index > 6) return;
  short old = short(GetScrollPos(bar, SB_CTL)), position = old;
  switch (code) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= 10; break;
    case SB_PAGEDOWN: position += 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = short(thumb); break;
    default: return;
  }
  if (position < 0) position = 0;
  if (position > 100) position = 100;
  // Stops repeated work, such as the final thumb message at the place already tracked, or an arrow
  // pressed at either end.
  if (position == old) return;
  ShowValue(index, position);
  // Percent back to the board's range, truncated: 50 with a maximum of 255 gives 127.
  BYTE value = BYTE(position * maxima[index] / 100);
  working[IC_VALUES + index] = value;
  ApplyAdjustments(index | (LONG_PTR(value) << 8), 1);
  EnableSave(-1);
}

LRESULT TColorDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_MOVE: {
      if (!acceptButton) return 0;  // placed by WM_INITDIALOG first
      RECT r;
      GetWindowRect(handle, &r);
      windowPlace.x = r.left;
      windowPlace.y = r.top;
      return 0;
    }
    case WM_ACTIVATE:
      if (wParam) StartAutoActivate();
      return 0;
    case WM_HSCROLL:
      // lParam packs the thumb position in its low word and the scroll bar's handle in its high
      // word; wParam is the scroll code alone.
      OnScroll(WORD(wParam), LOWORD(lParam), vok_make_handle<HWND>(HIWORD(lParam)));
      return TRUE;
    case UM_IMAGECOLORS: {
      const TImageColorsNote* note = reinterpret_cast<const TImageColorsNote*>(lParam);
      if (note && note->record) Load(note->record, note->address);
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDC_COLORRESTORE:
          Load(stored, address);
          return TRUE;
        case IDC_COLORACCEPT:
          Accept();
          return TRUE;
        case IDC_COLORCLOSE:
        case IDCANCEL:
          if (CanClose()) Destroy();
          return TRUE;
        case IDC_COLORATTENUATED:
          // Pending changes are settled first, since the switch brings in another record. The -2
          // tells AttenuatedSignal not to ask again.
          if (CanClose() && GetMainWnd())
            SendMessage(GetMainWnd()->GetHandle(), WM_COMMAND, CM_ATTENUATED, -2);
          // Read back from the preference, so a cancelled switch leaves the box showing the kind
          // still in use.
          CheckDlgButton(handle, IDC_COLORATTENUATED, (Preferences.flags & PF_ATTENUATED) ? 1 : 0);
          return TRUE;
      }
      break;
  }
  return 0;
}

void TColorDlg::Destroy() {
  // Cleared first, so that ColorsWindowOpen already answers FALSE while the menus are updated.
  if (colorDlg == this) colorDlg = 0;
  HWND window = handle;
  TAppWindow* main = GetMainWnd();
  if (main) main->EnableMenus(-1);
  if (main && window) main->RemoveNotifyWindow(window);
  TModelessDlg::Destroy();
}

void CmColors(TAppWindow& app, LPARAM) {
  if (colorDlg) {
    SetActiveWindow(colorDlg->GetHandle());
    return;
  }
  TColorDlg* dlg = new TColorDlg();
  if (!dlg->Open(app.GetHandle(), MAKEINTRESOURCE(IDD_COLORS), 0)) {
    // WM_INITDIALOG may have set the pointer before the opening failed; it must not outlive the
    // object.
    if (colorDlg == dlg) colorDlg = 0;
    delete dlg;
  }
}

void AttenuatedSignal(HWND main, LPARAM lParam) {
  if (lParam != -1) {
    if (lParam != -2 && !ColorDlgCanClose()) return;
    // Toggled before the lookup, because FindImageColors puts this flag into the key. If no set is
    // stored for the new kind, the board keeps its values.
    Preferences.flags ^= PF_ATTENUATED;
    TNavPosition shown;
    if (ShownPosition(&shown)) ApplyAdjustments(reinterpret_cast<LONG_PTR>(&shown), 0);
  }
  BOOL on = (Preferences.flags & PF_ATTENUATED) != 0;
  CheckMenuItem(GetMenu(main), CM_ATTENUATED, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  if (colorDlg && lParam != -2 && lParam != -1)
    CheckDlgButton(colorDlg->GetHandle(), IDC_COLORATTENUATED, on ? 1 : 0);
}
