/*
 * Runs the modal dialog in which the three players are set up. Edits go into working copies of the
 * live records. OK checks the copies against each other, then closes and reopens the live players
 * whose settings differ. Cancel puts the copies taken at opening back into the working records and
 * sends them through the same OK path, so undoing uses the code that applies. End then completes
 * the disc identifiers and brings navigation back, or has the navigation index chosen again. All
 * copies share ports and drivers with the live table and must be detached, never closed.
 */
#include "plsetup.h"

#include <cstring>
#include <initializer_list>

#include "appwnd.h"
#include "board.h"
#include "cartownd.h"
#include "database.h"
#include "filter.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "plutil.h"
#include "prefs.h"
#include "statwnd.h"
#include "toolbox.h"
#include "../resources/playersres.h"
#include "../resources/vokres.h"

namespace {

// The model row's name as the list shows it: a tab in place of the blank between maker and model,
// and more tabs after short makers, so that the models line up.
void ListText(const TPlayerModel& row, LPSTR text) {
  char* out = text;
  for (int k = 0; k < 21 && row.name[k]; ++k) {
    // A row without a blank has 21 here, which k never reaches, so its name is copied without a
    // tab.
    if (k == row.blank) {
      *out++ = '\t';
      // A blank at 9 ("Panasonic") gives one tab, at 7 ("Pioneer") two, at 4 ("Sony") three.
      if (row.blank <= 7) *out++ = '\t';
      if (row.blank < 5) *out++ = '\t';
    } else {
      *out++ = row.name[k];
    }
  }
  *out = 0;
}

// With a nonzero style the source is kept as the character typed; otherwise it is kept as a
// number, '2' being stored as 2.
BOOL LettersBoard() { return GetBoardSourceStyle() != 0; }

}  // namespace

// fNoneListed is set from the start because Open fills the list with every row, model 0 included.
// The records are numbered here since Assign keeps the target's own number. Execute comes last, as
// the dialog procedure uses all of this.
TPlayerSetupDlg::TPlayerSetupDlg(HWND owner, LONG parameter) : parameter(parameter), flags(fNoneListed) {
  noneName[0] = 0;
  if (PlayerTable && (PlayerTable->Flags() & TPlayerTable::tfAux1IsMain)) flags |= fAux1WasMain;
  for (short i = 0; i < 3; ++i) {
    working[i].SetNumber(i);
    starting[i].SetNumber(i);
  }
  Execute(owner, MAKEINTRESOURCE(IDD_PLAYERSETUP), parameter);
}

// TPlayer's destructor closes the player, so without Detach these copies would close ports and
// free drivers that the live table still uses.
TPlayerSetupDlg::~TPlayerSetupDlg() {
  for (short i = 0; i < 3; ++i) {
    working[i].Detach();
    starting[i].Detach();
  }
}

void TPlayerSetupDlg::Select(short player) {
  flags = BYTE((flags & ~fCurrent) | (player & fCurrent));
  Refresh();
}

// Select comes first: Refresh enables the control and loads this player's values, so a kill-focus
// message caused by SetFocus writes back values of the player now current.
void TPlayerSetupDlg::FocusControl(short player, int id) {
  Select(player);
  SetFocus(GetDlgItem(handle, id));
}

BOOL TPlayerSetupDlg::Open() {
  TPlayerTable* table = PlayerTable;
  if (!table) return FALSE;
  CloseToolBoxes();
  if (HIWORD(parameter) == 0xFFFF) flags |= fStartup;
  if (CartoWnd && CartoWnd->GetHandle()) ShowWindow(CartoWnd->GetHandle(), SW_HIDE);
  table->SavePosition(TRUE);
  // Bit 15 of the low word says that a player is named, bits 8-14 give its index and the low byte
  // its port: 0x8102 means Auxiliary 1 on COM3.
  short pre = (parameter & 0x8000) ? short((parameter >> 8) & 0x7F) : -1;
  if (pre > 2) pre = -1;
  // Main and Auxiliary 1 are one player here, so the one named in the parameter is copied over the
  // other (1 - pre swaps 0 and 1).
  if (pre >= 0 && pre < 2 && (table->Flags() & TPlayerTable::tfAux1IsMain))
    table->Player(short(1 - pre)).Assign(table->Player(pre));
  for (short i = 0; i < 3; ++i) {
    working[i].Assign(table->Player(i));
    // A closed record no longer knows its port, so the parameter brings it, or at start-up the
    // state bits do. The starting copy is taken afterwards and therefore holds the same port.
    if (i == pre) working[i].SetPortId(LOBYTE(LOWORD(parameter)));
    if (flags & fStartup) working[i].SetPortId(working[i].PortFromState());
    starting[i].Assign(working[i]);
  }
  // Main cannot be without a model, so model 8 is proposed.
  if (working[0].Model() == 0) working[0].SetModelIndex(8);

  HWND list = GetDlgItem(handle, IDC_MODELLIST);
  HWND baud = GetDlgItem(handle, IDC_BAUDRATE);
  if (!list || !baud) return FALSE;
  TPlayerModel row;
  for (short m = 0; m < PLAYER_MODELS; ++m) {
    if (!GetPlayerModel(m, &row)) return FALSE;
    // The name of model 0 is kept because Refresh removes this row and inserts it again.
    if (m == 0) lstrcpyn(noneName, row.name, sizeof noneName);
    char text[32];
    ListText(row, text);
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)text);
  }
  // Every 12 units: one tab after "Panasonic", two after "Pioneer", three after "Sony" meet.
  short stop = 12;
  SendMessage(list, LB_SETTABSTOPS, 1, (LPARAM)&stop);
  HRSRC found = FindResource(hInst, MAKEINTRESOURCE(IDR_BAUDRATES), RT_RCDATA);
  if (!found || SizeofResource(hInst, found) < 7 * 6) return FALSE;
  HGLOBAL res = LoadResource(hInst, found);
  const char* rates = res ? static_cast<const char*>(LockResource(res)) : 0;
  if (!rates) return FALSE;
  for (int k = 0; k < 7; ++k) {
    char text[8];
    // A length of 7 copies up to 6 characters and adds the NUL, so an entry that fills its 6 bytes
    // still ends properly.
    lstrcpyn(text, rates + 6 * k, 7);
    SendMessage(baud, CB_ADDSTRING, 0, (LPARAM)text);
  }
  UnlockResource(res);
  FreeResource(res);
  SendDlgItemMessage(handle, IDC_VIDEOSOURCE, EM_LIMITTEXT, 1, 0);

  Refresh();
  CenterOnScreen();
  if (pre > 0) {
    Select(pre);
    SetFocus(list);
  } else {
    SetFocus(GetDlgItem(handle, IDC_PLAYERMAIN + Current()));
  }
  return TRUE;
}

// Shows the current working record. It also changes it: a missing port is proposed, and a player
// without a model loses its port and gets a default source.
void TPlayerSetupDlg::Refresh() {
  short p = Current();
  TPlayer& w = working[p];
  HWND list = GetDlgItem(handle, IDC_MODELLIST);
  // Main must have a model, and Auxiliary 1 may drop its own only while Auxiliary 2 has none, so
  // Auxiliary 2 is not left in use alone.
  BOOL offerNone = p > 0 && !(p == 1 && working[2].Model() != 0);
  if (offerNone && !(flags & fNoneListed)) {
    SendMessage(list, LB_INSERTSTRING, 0, (LPARAM)noneName);
    flags |= fNoneListed;
  } else if (!offerNone && (flags & fNoneListed)) {
    SendMessage(list, LB_DELETESTRING, 0, 0);
    flags &= BYTE(~fNoneListed);
  }
  // Without the row of model 0 each index is one lower: model 8 is at index 8 for an auxiliary
  // player, at 7 for Main.
  SendMessage(list, LB_SETCURSEL, WPARAM(w.Model() - (offerNone ? 0 : 1)), 0);

  // 0xFD is -3 as a signed char and so counts as no port. A name such as "COM3" gives identifier
  // 2.
  if (!w.IsPortOpen()) {
    char name[5];
    PlayerTable->FindFreePort(name, FALSE);
    w.SetPortId(name[0] ? BYTE(name[3] - '1') : BYTE(PLAYER_NOPORT));
  }
  BOOL hasModel = w.Model() != 0;
  if (!hasModel) w.SetPortId(PLAYER_NOPORT);

  CheckRadioButton(handle, IDC_PLAYERMAIN, IDC_PLAYERAUX2, IDC_PLAYERMAIN + p);
  for (int id = IDC_PORT1; id <= IDC_STOP2; ++id)
    if (id != IDC_VIDEOSOURCE && id != IDC_BAUDRATE) CheckDlgButton(handle, id, 0);
  if (hasModel) {
    char text[2] = {char(LettersBoard() ? w.VideoSource() : '0' + w.VideoSource()), 0};
    SetDlgItemText(handle, IDC_VIDEOSOURCE, text);
    if (w.PortId() < 4) CheckDlgButton(handle, IDC_PORT1 + w.PortId(), 1);
    // The rates double from 300, so 9600 is found at k = 5; a rate outside the seven leaves the
    // box without a selection.
    int k = 0;
    while (k < 7 && (300u << k) != w.BaudRate()) ++k;
    SendDlgItemMessage(handle, IDC_BAUDRATE, CB_SETCURSEL, k < 7 ? WPARAM(k) : WPARAM(-1), 0);
    // The parity identifiers run backwards from none: 0 is none, 1 odd, 2 even.
    if (w.Parity() <= 2) CheckDlgButton(handle, IDC_PARITYNONE - w.Parity(), 1);
    CheckDlgButton(handle, w.ByteSize() == 7 ? IDC_DATA7 : IDC_DATA8, 1);
    CheckDlgButton(handle, w.StopBits() == TWOSTOPBITS ? IDC_STOP2 : IDC_STOP1, 1);
  } else {
    // The player's own number lies within 0 to 2, so an unused player passes the source check in
    // OnOk.
    w.SetVideoSource(BYTE(p));
    SetDlgItemText(handle, IDC_VIDEOSOURCE, "");
    SendDlgItemMessage(handle, IDC_BAUDRATE, CB_SETCURSEL, WPARAM(-1), 0);
  }
  EnableWindow(GetDlgItem(handle, IDC_PLAYERAUX2), working[1].Model() != 0);
  for (int k = 0; k < 4; ++k)
    EnableWindow(GetDlgItem(handle, IDC_PORT1 + k), hasModel && k < GetComPortCount());
  for (int id = IDC_VIDEOSOURCE; id <= IDC_STOP2; ++id) EnableWindow(GetDlgItem(handle, id), hasModel);
}

// The reverse of the index shift in Refresh, so fNoneListed must match the list's present content.
// Without a selection the model stays as it was.
void TPlayerSetupDlg::SetModelFromList() {
  LRESULT sel = SendDlgItemMessage(handle, IDC_MODELLIST, LB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  working[Current()].SetModelIndex(short(sel + ((flags & fNoneListed) ? 0 : 1)));
}

// Applies the working records. Any return before End leaves the dialog open with the offending
// control focused. OnCancel calls it with FALSE, which keeps fReapplying set.
void TPlayerSetupDlg::OnOk(BOOL realClick) {
  TPlayerTable& table = *PlayerTable;
  HCURSOR cursor = SetCursor(LoadCursor(0, IDC_WAIT));
  if (StatWnd) StatWnd->AddPane(MAKEINTRESOURCE(IDS_SETUPPLAYERS), 1);
  if (realClick) {
    flags &= BYTE(~fReapplying);
    // Model, source and baud rate are stored when their controls lose the focus; moving it to OK
    // stores a pending entry before the checks, even when OK came from the keyboard.
    SetFocus(GetDlgItem(handle, IDOK));
  }
  char format[128], one[32], two[32];

  for (short i = 0; i < 3; ++i) {
    if (working[i].VideoSource() <= 2) continue;
    char board[17];
    GetBoardModelName(board);
    board[16] = 0;
    wsprintf(TextPart3(), LoadPlayerString(IDS_SOURCERANGE, format, sizeof format), (LPSTR)board, '0', '2');
    working[i].GetTitle(CaptionBuffer);
    ShellMessageBox(handle, TextPart3(), CaptionBuffer, MB_ICONINFORMATION);
    FocusControl(i, IDC_VIDEOSOURCE);
    SetCursor(cursor);
    return;
  }

  BOOL aux1IsMain = FALSE;
  for (short i = 1; i < 3; ++i) {
    TPlayer& a = working[i];
    if (a.Model() == 0) {
      TPlayer& live = table.Player(i);
      // As Main's twin, Auxiliary 1 only borrows the port and driver; Close would take them from
      // Main.
      if (i == 1 && (table.Flags() & TPlayerTable::tfAux1IsMain)) live.Detach();
      else live.Close();
      a.SetPortId(PLAYER_NOPORT);
      live.Assign(a);
      // The working copy still carries the old port and driver references, and Assign has just
      // brought them back into the live record.
      live.Detach();
      live.SetModelIndex(0);
      continue;
    }
    BOOL itself = FALSE;
    if (i == 1) {
      // Equal model, source and port is no conflict: it means that Auxiliary 1 is the Main player
      // used a second time.
      itself = a.Model() == working[0].Model() && a.VideoSource() == working[0].VideoSource() &&
               a.PortId() == working[0].PortId();
      aux1IsMain = itself;
    }
    for (short o = 0; o < 3; ++o) {
      // Each pair is compared once: Auxiliary 1 with Main and Auxiliary 2, then Auxiliary 2 with
      // Main only. Main is skipped for its twin, unused players altogether.
      if (o == i || (o == 0 && itself) || (o > 0 && (o < i || working[o].Model() == 0))) continue;
      UINT message = 0;
      int control = 0;
      if (a.VideoSource() == working[o].VideoSource()) {
        message = IDS_SAMESOURCE;
        control = IDC_VIDEOSOURCE;
      } else if (a.PortId() == working[o].PortId()) {
        message = IDS_SAMEPORT;
        control = IDC_PORT1 + a.PortId();
      }
      if (!message) continue;
      working[o < i ? o : i].GetName(one);
      working[o < i ? i : o].GetName(two);
      wsprintf(TextPart3(), LoadPlayerString(message, format, sizeof format), (LPSTR)one, (LPSTR)two);
      ShellMessageBox(handle, TextPart3(), LoadPlayerString(IDS_PLAYERS, CaptionBuffer, sizeof CaptionBuffer),
                      MB_ICONINFORMATION);
      FocusControl(i, control);
      SetCursor(cursor);
      return;
    }
  }

  BOOL changed[3], any = FALSE;
  for (short i = 0; i < 3; ++i) {
    changed[i] = !table.Player(i).SameSettings(working[i]);
    // The source is not among the settings compared, so a change of source alone is stored without
    // reopening the port.
    if (!changed[i]) table.Player(i).SetVideoSource(working[i].VideoSource());
    any = any || changed[i];
  }
  short failed = -1;
  int failedControl = 0;
  if (any || !table.Player(0).State(TPlayer::stReady)) {
    // The ports the changed players had or will have are freed. A twin Auxiliary 1 has no port of
    // its own.
    BOOL twin = (table.Flags() & TPlayerTable::tfAux1IsMain) != 0;
    BOOL freed[4] = {FALSE, FALSE, FALSE, FALSE};
    for (short i = 0; i < 3; ++i) {
      if (!changed[i]) continue;
      TPlayer& live = table.Player(i);
      if (!(i == 1 && twin) && live.IsPortOpen() && live.PortId() < 4) freed[live.PortId()] = TRUE;
      // A future twin opens no port; marking Main's would close a Main that has not changed.
      if (working[i].Model() != 0 && working[i].PortId() < 4 && !(i == 1 && aux1IsMain))
        freed[working[i].PortId()] = TRUE;
    }
    // Everything is closed before anything opens. If Main and Auxiliary 2 swap COM1 and COM2, both
    // ports are marked and released first, so neither OpenPort meets a port still held by the
    // other.
    for (short j : {0, 2, 1}) {
      TPlayer& live = table.Player(j);
      if (j == 1 && twin) continue;
      if (live.IsPortOpen() && live.PortId() < 4 && freed[live.PortId()]) live.Close();
    }
    // Main may just have been closed, so its twin either lets go of the shared references or
    // copies Main's present record.
    if (twin) {
      if (changed[1]) {
        table.Player(1).Detach();
        table.SetFlags(TPlayerTable::tfAux1IsMain, FALSE);
      } else {
        table.Player(1).Assign(table.Player(0));
      }
    }

    // Main goes first, because a twin Auxiliary 1 copies the record that Main has opened. The
    // first failure ends the loop.
    for (short i = 0; i < 3 && failed < 0; ++i) {
      TPlayer& w = working[i];
      TPlayer& live = table.Player(i);
      if (!changed[i] || w.Model() == 0) continue;
      if (i == 1 && aux1IsMain) {
        live.Assign(table.Player(0));
        table.SetFlags(TPlayerTable::tfAux1IsMain, TRUE);
        continue;
      }
      live.Close();
      // The fields are set one by one, not with Assign, because the working copy may still refer
      // to a driver that has been freed.
      live.SetModelIndex(w.Model());
      live.SetVideoSource(w.VideoSource());
      live.Dcb() = w.Dcb();
      // These bits described the previous driver and disc.
      live.SetState(TPlayer::stReady | TPlayer::stIdRead | TPlayer::stConfirmId, FALSE);
      TPlayerModel row;
      GetPlayerModel(w.Model(), &row);
      char port[6];
      wsprintf(port, "COM%d", w.PortId() + 1);
      if (w.PortId() >= 4 || live.OpenPort(port, row) == PLAYER_NOPORT) {
        // The identifier copied with the DCB was not opened here and must not pass for an open
        // port.
        live.SetPortId(PLAYER_NOPORT);
        failed = i;
        failedControl = w.PortId() < 4 ? IDC_PORT1 + w.PortId() : IDC_PORT1;
      } else if (!live.LoadDriver()) {
        // The port is already open at this point and has to be released.
        live.Close();
        failed = i;
        failedControl = IDC_MODELLIST;
      } else if (live.Init(FALSE) != TPlayer::prOk) {
        failed = i;
        failedControl = IDC_MODELLIST;
      } else {
        live.SetPortBits();
        // The working copy takes over the opened state. If a later player fails and OK is pressed
        // again, this one counts as unchanged and stays open.
        w.Assign(live);
        // Auxiliary 1 may itself be unchanged and skipped by the loop, yet it must follow the
        // reopened Main.
        if (i == 0 && aux1IsMain) table.Player(1).Assign(live);
      }
    }
  }
  SetCursor(cursor);
  if (failed < 0) {
    table.SetFlags(TPlayerTable::tfAux1IsMain, any ? aux1IsMain : (flags & fAux1WasMain) != 0);
    End((flags & fReapplying) ? 1 : 0);
    return;
  }
  if (StatWnd) StatWnd->ResetPanes(-1);
  FocusControl(failed, failedControl);
  // With fReapplying set, OnCancel does not apply again, so the two methods cannot call each other
  // endlessly.
  if (flags & fReapplying) OnCancel();
}

// Undoes the changes through OnOk. At start-up, or when that attempt has failed, it ends with 1 if
// Main is ready; otherwise the user chooses between staying in the dialog and ending with -1.
void TPlayerSetupDlg::OnCancel() {
  TPlayerTable& table = *PlayerTable;
  if (flags & (fStartup | fReapplying)) {
    if (table.Player(0).State(TPlayer::stReady)) {
      End(1);
      return;
    }
    LoadPlayerString(IDS_NOMAINPLAYER, TextPart3(), 255);
    lstrcat(TextPart3(), "!");
    if (ShellMessageBox(handle, TextPart3(), LoadPlayerString(IDS_APPNAME, CaptionBuffer, sizeof CaptionBuffer),
                        MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
      // A later Cancel may then try the starting settings again.
      flags &= BYTE(~fReapplying);
      return;
    }
    End(-1);
    return;
  }
  flags |= fReapplying;
  table.SetFlags(TPlayerTable::tfAux1IsMain, (flags & fAux1WasMain) != 0);
  for (short i = 0; i < 3; ++i) working[i].Assign(starting[i]);
  OnOk(FALSE);
}

// Takes 0 after OK, 1 after Cancel and -1 to give up; -1 skips the restoring of discs and
// navigation.
void TPlayerSetupDlg::End(short result) {
  TPlayerTable& table = *PlayerTable;
  if (result != -1) {
    if (result != 1) {
      for (short i = 0; i < 3; ++i) {
        TPlayer& p = table.Player(i);
        // After OK, ready players whose disc gave no identifier are marked before CheckDiscIds
        // looks at them.
        if (p.State(TPlayer::stReady) && !p.State(TPlayer::stIdRead))
          p.SetState(TPlayer::stConfirmId, TRUE);
      }
    }
    table.CheckDiscIds(handle, 0);
    short np = NavigIndexDb.PlayerIndex();
    if (np < 0 || np > 2) np = 0;
    TPlayer& nav = table.Player(np);
    // The kept position only makes sense on the same player settings and disc. The test follows
    // CheckDiscIds, which may change an identifier; otherwise the video returns to Main and an
    // index is chosen again.
    if (nav.State(TPlayer::stReady) && nav.SameSettings(starting[np]) &&
        lstrcmpi(nav.DiscId(), starting[np].DiscId()) == 0) {
      table.RestorePosition(TRUE, TRUE);
    } else {
      NavigIndexDb.player = 0;
      table.SelectVideo(0);
      if (NavigIndexDb.IsOpen()) NavigIndexDb.Close();
      if (!NavigIndexDb.ChooseAtStartup(InternalDb, (flags & fStartup) != 0) && StatWnd)
        StatWnd->ResetPanes(-1);
    }
    if (CartoWnd && CartoWnd->GetHandle()) ShowWindow(CartoWnd->GetHandle(), SW_SHOW);
    if (GetMainWnd()) GetMainWnd()->EnableMenus(-1);
  }
  if (GetGeoContext()->IsValid()) OpenNavToolBoxes();
  InputType = IT_NONE;
  EndDialog(handle, result);
}

LRESULT TPlayerSetupDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!Open()) EndDialog(handle, -2);
      // FALSE keeps the focus that Open has set.
      return FALSE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  WORD code = HIWORD(lParam);
  TPlayer& w = working[Current()];
  switch (wParam) {
    case IDC_PLAYERMAIN:
    case IDC_PLAYERAUX1:
    case IDC_PLAYERAUX2:
      if (code == BN_CLICKED) Select(short(wParam - IDC_PLAYERMAIN));
      return TRUE;
    case IDC_MODELLIST:
      if (code == LBN_SELCHANGE && (flags & fNoneListed)) {
        LRESULT sel = SendDlgItemMessage(handle, IDC_MODELLIST, LB_GETCURSEL, 0, 0);
        // Only a change between no model and some model affects which controls are enabled; other
        // choices wait for the list to lose the focus.
        if ((sel == 0) != (w.Model() == 0)) {
          SetModelFromList();
          Refresh();
        }
      } else if (code == LBN_KILLFOCUS) {
        SetModelFromList();
      }
      return TRUE;
    case IDC_PORT1:
    case IDC_PORT1 + 1:
    case IDC_PORT1 + 2:
    case IDC_PORT4:
      if (code == BN_CLICKED) w.SetPortId(BYTE(wParam - IDC_PORT1));
      return TRUE;
    case IDC_PARITYEVEN:
    case IDC_PARITYODD:
    case IDC_PARITYNONE:
      if (code == BN_CLICKED) w.SetParity(BYTE(IDC_PARITYNONE - wParam));
      return TRUE;
    case IDC_DATA7:
    case IDC_DATA8:
      if (code == BN_CLICKED) w.SetByteSize(wParam == IDC_DATA7 ? 7 : 8);
      return TRUE;
    case IDC_STOP1:
    case IDC_STOP2:
      if (code == BN_CLICKED) w.SetStopBits(wParam == IDC_STOP1 ? ONESTOPBIT : TWOSTOPBITS);
      return TRUE;
    case IDC_VIDEOSOURCE:
      if (code == EN_SETFOCUS) InputType = LettersBoard() ? IT_LETTERS : IT_DIGITS;
      if (code == EN_KILLFOCUS) {
        InputType = IT_NONE;
        char text[4];
        GetDlgItemText(handle, IDC_VIDEOSOURCE, text, sizeof text);
        // An empty field keeps the previous source.
        if (text[0]) w.SetVideoSource(BYTE(LettersBoard() ? text[0] : text[0] - '0'));
      }
      return TRUE;
    case IDC_BAUDRATE:
      if (code == CBN_KILLFOCUS) {
        LRESULT sel = SendDlgItemMessage(handle, IDC_BAUDRATE, CB_GETCURSEL, 0, 0);
        // The reverse of the search in Refresh: index 5 gives 300 << 5 = 9600.
        if (sel >= 0 && sel < 7) w.SetBaudRate(300u << sel);
      }
      return TRUE;
    case IDC_HELP: {
      char file[32];
      WinHelp(handle, LoadPlayerString(IDS_HELPFILE, file, sizeof file), HELP_CONTEXT, 3);
      return TRUE;
    }
    case IDOK:
      // A high word of 0xFFFF marks a command that does not count as a real click, so OnOk leaves
      // focus and fReapplying alone.
      OnOk(HIWORD(lParam) != 0xFFFF);
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
  }
  return FALSE;
}

// Both -1 (given up without a Main player) and -2 (Open failed) end the program. WM_CLOSE is
// posted, so it is handled after dlg has been destroyed and its copies detached.
void PlayerSetupCommand(TAppWindow& app, LPARAM lParam) {
  TPlayerSetupDlg dlg(app.GetHandle(), LONG(lParam));
  if (dlg.GetResult() < 0) PostMessage(app.GetHandle(), WM_CLOSE, 0, 0);
}
