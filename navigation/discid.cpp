// Disc identifiers of the players and the loading of discs: dialogs 108, 143 and 123.
#include <cstring>

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "filter.h"
#include "framewk.h"
#include "msgbuf.h"
#include "players.h"
#include "plutil.h"
#include "prefs.h"
#include "statwnd.h"
#include "toolbox.h"
#include "winbase.h"
#include "../resources/playersres.h"
#include "../resources/vokres.h"

namespace {

// Trims leading and trailing blanks in place.
void Trim(LPSTR text) {
  // Only the space character counts as a blank. An all-blank text leaves start on the terminator
  // and n at 0, so the result is empty.
  LPSTR start = text;
  while (*start == ' ') ++start;
  int n = lstrlen(start);
  while (n > 0 && start[n - 1] == ' ') --n;
  // The two ranges overlap, hence memmove. The terminator is set afterwards: "  AB " has start at
  // 2 and n cut from 3 to 2, giving "AB".
  std::memmove(text, start, n);
  text[n] = 0;
}

// The twin of a player while Auxiliary 1 is the Main player (0 <-> 1), else -1.
short TwinOf(TPlayerTable& table, short i) {
  // Player 2 never has a twin. The callers use -1 as "none", and it can't equal a player index.
  if (!(table.Flags() & TPlayerTable::tfAux1IsMain)) return -1;
  return i == 0 ? 1 : (i == 1 ? 0 : -1);
}

// Dialog 108: the identifier of the disc in player `index`.
class TDiscIdDlg : public TModalDlg {
 public:
  // The proposal is copied, cut to 9 characters; a null one gives an empty edit field.
  TDiscIdDlg(TPlayerTable& table, short index, LPCSTR proposal) : table(table), index(index) {
    lstrcpyn(id, proposal ? proposal : "", sizeof id);
  }
  ~TDiscIdDlg() override {
    // The brush exists only if the text was painted at least once.
    if (grey) DeleteObject(grey);
  }
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Holds the proposal on entry and the accepted identifier after Execute has returned 1; it is
  // overwritten only on OK.
  char id[10];

 private:
  void UpdateOk();
  TPlayerTable& table;
  short index;
  HBRUSH grey = 0;
};

// Works on a trimmed copy, so blanks alone leave OK disabled while the user's typing stays
// untouched.
void TDiscIdDlg::UpdateOk() {
  char text[16];
  GetDlgItemText(handle, IDC_DISCIDEDIT, text, sizeof text);
  Trim(text);
  EnableWindow(GetDlgItem(handle, IDOK), text[0] != 0);
}

LRESULT TDiscIdDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  TPlayer& p = table.Player(index);
  switch (message) {
    case WM_INITDIALOG: {
      char text[40];
      p.GetTitle(text);
      SetWindowText(handle, text);
      if (index == 0) {
        LoadPlayerString(IDS_MAINDOT, text, sizeof text);
      } else {
        p.GetName(text);
        // The name follows other text in the label, so an ASCII capital at its start is made
        // small: "Auxiliary 1" becomes "auxiliary 1.".
        if (text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
        lstrcat(text, ".");
      }
      SetDlgItemText(handle, IDC_DISCTEXT, text);
      HWND edit = GetDlgItem(handle, IDC_DISCIDEDIT);
      // Eight characters plus the terminator fit the 10-byte identifier buffers used throughout.
      SendMessage(edit, EM_LIMITTEXT, 8, 0);
      SetWindowText(edit, id);
      SetFocus(edit);
      SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
      UpdateOk();
      // FALSE because the focus has been set here; TRUE would let the dialog manager move it to
      // its default control.
      return FALSE;
    }
    // Messages are unpacked in their 16-bit form: the control's handle is the low word of lParam
    // here, and in WM_COMMAND the notification code is the high word. Only the prompt is coloured.
    case WM_CTLCOLOR:
      if ((HWND)(UINT_PTR)LOWORD(lParam) == GetDlgItem(handle, IDC_DISCTEXT)) {
        HDC dc = (HDC)(UINT_PTR)wParam;
        SetTextColor(dc, RGB(255, 0, 0));
        SetBkColor(dc, RGB(192, 192, 192));
        // Created on first use and kept for later paints, as the message comes again each time the
        // text is drawn.
        if (!grey) grey = CreateSolidBrush(RGB(192, 192, 192));
        return (LRESULT)(UINT_PTR)grey;
      }
      return FALSE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  switch (wParam) {
    case IDC_DISCIDEDIT:
      if (HIWORD(lParam) == EN_SETFOCUS) InputType = IT_NAME;
      if (HIWORD(lParam) == EN_KILLFOCUS) InputType = IT_NONE;
      if (HIWORD(lParam) == EN_CHANGE) UpdateOk();
      return TRUE;
    case IDOK: {
      char text[10];
      GetDlgItemText(handle, IDC_DISCIDEDIT, text, sizeof text);
      // Trimmed again, since the edit field still holds the blanks; the comparison and the stored
      // identifier both use this form.
      Trim(text);
      if (!text[0]) return TRUE;
      short twin = TwinOf(table, index);
      for (short j = 0; j < 3; ++j) {
        // The twin shares the disc and so may carry the same identifier. For player 0 with twin 1,
        // only player 2 is compared.
        if (j == index || j == twin) continue;
        // Upper and lower case count as equal, and players without an identifier can't clash. On a
        // clash the dialog stays open with the text selected for retyping.
        if (table.Player(j).DiscId()[0] && lstrcmpi(table.Player(j).DiscId(), text) == 0) {
          p.ReportDuplicateId(j);
          HWND edit = GetDlgItem(handle, IDC_DISCIDEDIT);
          SetFocus(edit);
          SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
          return TRUE;
        }
      }
      lstrcpy(id, text);
      // The dialog ends while the edit field may still have the focus, so the input type is reset
      // here and doesn't rely on EN_KILLFOCUS.
      InputType = IT_NONE;
      EndDialog(handle, 1);
      return TRUE;
    }
    default:
      // No way out but an identifier.
      return TRUE;
  }
}

// Dialog 143: players i and j carry the same identifier; the id of the button pressed.
class TSameDiscIdDlg : public TModalDlg {
 public:
  TSameDiscIdDlg(TPlayerTable& table, short i, short j) : table(table), first(i), second(j) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == WM_INITDIALOG) {
      char caption[32], one[32], two[32], format[128];
      SetWindowText(handle, LoadPlayerString(IDS_PLAYERS, caption, sizeof caption));
      table.Player(first).GetName(one);
      table.Player(second).GetName(two);
      SetDlgItemText(handle, IDC_DISCPLAYER1, one);
      SetDlgItemText(handle, IDC_DISCPLAYER2, two);
      wsprintf(TextPart3(), LoadPlayerString(IDS_SAMEID, format, sizeof format), one, two);
      SetDlgItemText(handle, IDC_DISCTEXT, TextPart3());
      CenterOnScreen();
      return TRUE;
    }
    if (message == WM_COMMAND && (wParam == IDC_DISCPLAYER1 || wParam == IDC_DISCPLAYER2)) {
      EndDialog(handle, wParam);
      return TRUE;
    }
    // Other commands, Cancel included, are swallowed without ending the dialog: one of the two
    // players must be chosen.
    return message == WM_COMMAND;
  }

 private:
  TPlayerTable& table;
  short first, second;
};

// Dialog 123: in which player the disc is to be loaded; the player index, -1 on Cancel.
class TLoadDiscDlg : public TModalDlg {
 public:
  // Keeps the pointer to id, not a copy, so the string must outlive Execute. `last` is the highest
  // player index that may be chosen.
  TLoadDiscDlg(TPlayerTable& table, LPCSTR id, short last, BOOL auxiliaryOnly)
      : table(table), id(id), last(last), auxiliaryOnly(auxiliaryOnly) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == WM_INITDIALOG) {
      DestroyModelessDialogs();
      char caption[32], format[128];
      SetWindowText(handle, LoadPlayerString(IDS_PLAYERS, caption, sizeof caption));
      for (short i = 0; i < 3; ++i) {
        char name[32];
        table.Player(i).GetName(name);
        SetDlgItemText(handle, IDC_DISCPLAYER1 + i, name);
        // With last = 1, players 0 and 1 can be chosen and 2 is greyed; auxiliaryOnly greys 0 as
        // well. The three button numbers must be consecutive, because the result is computed by
        // subtraction.
        EnableWindow(GetDlgItem(handle, IDC_DISCPLAYER1 + i),
                     i <= last && !(i == 0 && auxiliaryOnly));
      }
      wsprintf(TextPart3(), LoadPlayerString(IDS_LOADDISC, format, sizeof format), id);
      SetDlgItemText(handle, IDC_DISCTEXT, TextPart3());
      CenterOnScreen();
      return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (wParam >= IDC_DISCPLAYER1 && wParam <= IDC_DISCPLAYER3) {
      EndDialog(handle, wParam - IDC_DISCPLAYER1);
      return TRUE;
    }
    if (wParam == IDCANCEL) EndDialog(handle, -1);
    return TRUE;
  }

 private:
  TPlayerTable& table;
  LPCSTR id;
  short last;
  BOOL auxiliaryOnly;
};

}  // namespace

// The caption names this player, the message the one that already holds the identifier.
void TPlayer::ReportDuplicateId(short otherNumber) {
  if (!PlayerTable || otherNumber < 0 || otherNumber > 2) return;
  char caption[40], other[32], format[128];
  GetTitle(caption);
  PlayerTable->Player(otherNumber).GetName(other);
  wsprintf(TextPart3(), LoadPlayerString(IDS_IDGIVEN, format, sizeof format), other);
  ShellMessageBox(GetActiveWindow(), TextPart3(), caption, MB_ICONHAND);
}

short TPlayerTable::AskDiscId(short index, HWND owner, LPCSTR proposal) {
  if (index < 0 || index > 2) return 0;
  TDiscIdDlg dlg(*this, index, proposal);
  // The dialog can't be cancelled, so a result other than 1 means it didn't run to its end; the
  // player then keeps its former identifier.
  if (dlg.Execute(owner, MAKEINTRESOURCE(IDD_DISCID), 0) != 1) return 0;
  players[index].SetDiscId(dlg.id);
  return 1;
}

// Goes through the players in ascending order, skipping those not ready. One lacking a confirmed
// identifier is asked for it; one that has it is compared with the players after it.
void TPlayerTable::CheckDiscIds(HWND owner, const TIniNameTable* iniNames) {
  for (short i = 0; i < 3; ++i) {
    TPlayer& p = players[i];
    if (!p.State(TPlayer::stReady)) continue;
    if (!p.DiscId()[0] || p.State(TPlayer::stConfirmId)) {
      char proposal[10] = "";
      if (p.State(TPlayer::stConfirmId)) {
        p.CopyDiscId(proposal);
        // Cleared before asking, so the same identifier isn't put up for confirmation again on the
        // next call.
        p.SetState(TPlayer::stConfirmId, FALSE);
      } else if (iniNames) {
        const TIniNameTable& n = *iniNames;
        GetPrivateProfileString(n[TIniNameTable::SecMainPlayer + i], n[TIniNameTable::KeyDiscId],
                                "", proposal, sizeof proposal, n[TIniNameTable::IniFile]);
      }
      // Player 0 was handled in the pass before, so its identifier is already settled and the twin
      // takes it without a question.
      if (i == 1 && (flags & tfAux1IsMain))
        p.SetDiscId(players[0].DiscId());
      else
        AskDiscId(i, owner, proposal);
      // No pair comparison is needed here: the dialog itself refuses an identifier held by another
      // player.
      continue;
    }
    for (short j = short(i + 1); j < 3; ++j) {
      if (i == 0 && j == 1 && (flags & tfAux1IsMain)) continue;
      TPlayer& q = players[j];
      if (!p.SameDisc(q)) continue;
      BOOL pRead = p.State(TPlayer::stIdRead) != 0, qRead = q.State(TPlayer::stIdRead) != 0;
      // An identifier marked stIdRead prevails over one that isn't, and the other player is asked
      // anew. With player 0 read and player 2 not, typed is 2 and reader is 0. If both or neither
      // are marked, the user decides which to change.
      if (pRead != qRead) {
        short typed = pRead ? j : i, reader = pRead ? i : j;
        players[typed].ReportDuplicateId(reader);
        char former[10];
        players[typed].CopyDiscId(former);
        AskDiscId(typed, owner, former);
      } else {
        TSameDiscIdDlg dlg(*this, i, j);
        // Any result other than the first button, a failed dialog included, selects j.
        short chosen = dlg.Execute(owner, MAKEINTRESOURCE(IDD_SAMEDISCID), 0) == IDC_DISCPLAYER1 ? i : j;
        char former[10];
        players[chosen].CopyDiscId(former);
        AskDiscId(chosen, owner, former);
      }
    }
  }
}

// Starts at *startAndLast, or 0 without it, and stops at the first player not ready instead of
// skipping it. On return *startAndLast is the last ready player reached, -1 if there was none.
// With 0 and 1 ready, 2 not and no match from 0, it returns -1 and leaves 1. A null id matches
// nothing and merely finds that last player.
short TPlayerTable::FindDisc(LPCSTR id, short* startAndLast) {
  short i = startAndLast ? *startAndLast : 0;
  short last = -1;
  for (; i >= 0 && i < 3 && players[i].State(TPlayer::stReady); ++i) {
    last = i;
    if (id && lstrcmpi(players[i].DiscId(), id) == 0) {
      if (startAndLast) *startAndLast = last;
      return i;
    }
  }
  if (startAndLast) *startAndLast = last;
  return -1;
}

// Returns the player holding the disc, after having it loaded if necessary, else -1. *changed
// becomes 1 only when a disc was exchanged successfully.
short TPlayerTable::EnsureDisc(LPCSTR id, BOOL askAllowed, BOOL auxiliaryOnly, short* changed) {
  if (changed) *changed = 0;
  short last = auxiliaryOnly ? 1 : 0;
  short found = FindDisc(id, &last);
  if (found >= 0) return found;
  // last < 0: no ready player where the walk began.
  if (!askAllowed || !id || last < 0) return -1;
  short chosen;
  // The walk got no further than its start, so there is a single candidate and a yes/no question
  // replaces the choice dialog.
  if (last == (auxiliaryOnly ? 1 : 0)) {
    chosen = last;
    char format[128], name[32], caption[40];
    LoadPlayerString(IDS_LOADDISC, format, sizeof format);
    // The prompt is cut at its first full stop and the player part appended, so the joined format
    // takes both the identifier and the player name.
    if (char* dot = std::strchr(format, '.')) *dot = 0;
    int n = lstrlen(format);
    LoadPlayerString(IDS_INPLAYER, format + n, sizeof format - n);
    players[chosen].GetName(name);
    players[chosen].GetTitle(caption);
    wsprintf(TextPart3(), format, id, name);
    if (ShellMessageBox(MainWindowHandle(), TextPart3(), caption,
                        MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES)
      return -1;
  } else {
    TLoadDiscDlg dlg(*this, id, last, auxiliaryOnly);
    chosen = dlg.Execute(MainWindowHandle(), MAKEINTRESOURCE(IDD_LOADDISC), 0);
    if (chosen < 0 || chosen > 2) return -1;
  }
  if (players[chosen].ChangeDisc(id) != 1) return -1;
  if (changed) *changed = 1;
  return chosen;
}

// Returns 1 only if the user confirmed, the player initialised and no identifier other than the
// expected one was read. A null expectedId accepts any disc.
short TPlayer::ChangeDisc(LPCSTR expectedId) {
  if (!PlayerTable) return 0;
  TPlayerTable& table = *PlayerTable;
  // Taken before the windows are hidden, which may change the active one; it owns the dialogs
  // below.
  HWND active = GetActiveWindow();
  HWND main = MainWindowHandle();
  // Must precede the opening of the tray, while the old disc's position is still available.
  short saved = table.SavePosition(FALSE);
  BOOL navigationPlayer = NavigIndexDb.PlayerIndex() == number;
  if (navigationPlayer) ShowToolBoxes(FALSE);
  if (StatWnd) StatWnd->ResetPanes(-1);
  HWND map = CartoWnd ? CartoWnd->GetHandle() : 0;
  BOOL mapShown = map && IsWindowVisible(map);
  if (mapShown) ShowWindow(map, SW_HIDE);
  HCURSOR cursor = SetCursor(LoadCursor(0, IDC_WAIT));
  char former[10];
  // Kept from before Init, to be put back or proposed when the new disc's identifier can't be
  // read.
  CopyDiscId(former);
  short twin = TwinOf(table, number);
  BOOL hiddenForGood = FALSE;
  short result = 0;

  BYTE port = PortId();
  if (Call(opOpenTray, ULONG_PTR(-1), ULONG_PTR(-1), &port) != prOk) {
    // The low word carries player and port: player 1 on port 2 gives 0x8000 + 256 + 2 = 0x8102.
    if (navigationPlayer)
      PostMessage(main, WM_COMMAND, CM_PLAYER, MAKELPARAM(0x8000 + number * 256 + port, 0xFFFF));
  } else {
    char caption[40], format[64];
    GetTitle(caption);
    LoadPlayerString(IDS_CONFIRMLOAD, format, sizeof format);
    if (expectedId) {
      wsprintf(TextPart3(), format, expectedId);
    } else {
      // Without an expected identifier the placeholder and its following blank are removed,
      // terminator moved along, so the text can be copied without wsprintf.
      if (char* s = std::strstr(format, "%s ")) std::memmove(s, s + 3, lstrlen(s + 3) + 1);
      lstrcpy(TextPart3(), format);
    }
    BOOL confirmed = ShellMessageBox(active, TextPart3(), caption,
                                     expectedId ? MB_OKCANCEL : MB_OK) == IDOK;
    if (StatWnd) StatWnd->AddPane(MAKEINTRESOURCE(IDS_SETUPPLAYERS), 1);
    // Runs after Cancel too, since the tray has been opened by then and the player must be set up
    // again.
    WORD r = Init(number == 0 || twin == 0);
    BOOL restored = FALSE;
    if (saved) {
      short other = table.SavedPlayer();
      // After a confirmed change, a position saved on this player or its twin belongs to the disc
      // taken out and is dropped. One on another player, or any after Cancel, is restored.
      if (!confirmed || (other != number && other != twin)) {
        table.RestorePosition(TRUE, TRUE);
        restored = TRUE;
      }
    }
    if (!restored && StatWnd) StatWnd->ResetPanes(0);
    if (confirmed && r == prOk) {
      result = 1;
    } else if (r == prReconfigure) {
      PostMessage(main, WM_COMMAND, CM_PLAYER, MAKELPARAM(0x8000 + number * 256 + port, 0xFFFF));
      // The map stays hidden, as the posted command takes over from here.
      hiddenForGood = TRUE;
    } else if (r == prTerminate) {
      PostMessage(main, WM_CLOSE, 0, 0);
      hiddenForGood = TRUE;
    }
    // Comes before the identifier checks, which must find the twin in the same state as this
    // player.
    if (twin >= 0) table.Player(twin).Assign(*this);
    if (r == prOk) {
      if (State(stIdRead)) {
        BOOL differs = expectedId && lstrcmpi(discId, expectedId) != 0;
        // The check is skipped only when the confirmed disc is the expected one. If "A1" was
        // expected and "B2" read, the players are checked and the result falls back to 0.
        if (!expectedId || !confirmed || differs) table.CheckDiscIds(active, 0);
        if (confirmed && differs) result = 0;
      } else {
        if (expectedId)
          SetDiscId(confirmed ? expectedId : former);
        else
          table.AskDiscId(number, active, former);
        // The identifier was set after Assign, so the twin needs it separately.
        if (twin >= 0) table.Player(twin).SetDiscId(discId);
      }
      // The index is matched against player 0 in both cases; when this is its twin, player 0 has
      // been brought up to date just above.
      if (number == 0) NavigIndexDb.MatchPlayerDisc(*this);
      else if (twin == 0) NavigIndexDb.MatchPlayerDisc(table.Player(0));
    }
  }

  SetCursor(cursor);
  if (mapShown && !hiddenForGood) {
    ShowWindow(map, SW_SHOW);
    UpdateWindow(map);
  }
  if (navigationPlayer) ShowToolBoxes(TRUE);
  return result;
}

void ChangeMainDisc(TAppWindow&, LPARAM) {
  // If the change fails, the open navigation index is left as it is.
  if (!PlayerTable || PlayerTable->Player(0).ChangeDisc(0) != 1) return;
  if (NavigIndexDb.IsOpen()) NavigIndexDb.Close();
  // The index is chosen anew for the new disc; without one the tool boxes have nothing to work on
  // and are closed.
  if (!NavigIndexDb.ChooseAtStartup(InternalDb, FALSE)) CloseToolBoxes();
}
