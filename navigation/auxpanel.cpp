/*
 * Runs the modal panels that drive player 1 and puts the screen and the shown player back when
 * they close. The constructor of each dialog calls Run, so the whole dialog has come and gone by
 * the time the object exists, and the caller then reads the frames from it. Messages enter through
 * wndProc, which handles what differs between the panels and passes the rest to OnCommand. A frame
 * read from the player goes through ShowFrame into the edit and on to OnFrameShown.
 */
#include "auxpanel.h"

#include <cstdlib>

#include "appwnd.h"
#include "board.h"
#include "cartownd.h"
#include "filter.h"
#include "framewk.h"
#include "msgbuf.h"
#include "pending.h"
#include "players.h"
#include "toolbox.h"
#include "../resources/playersres.h"

namespace {

// UpdateWindow paints at once instead of waiting for the message loop, so the map is redrawn
// before the caller goes on. Does nothing while there is no map window.
void RepaintMap() {
  if (!CartoWnd || !CartoWnd->GetHandle()) return;
  InvalidateRect(CartoWnd->GetHandle(), 0, TRUE);
  UpdateWindow(CartoWnd->GetHandle());
}

// An empty edit or one without digits gives 0, not -1.
LONG EditFrame(HWND dialog) {
  char text[12];
  GetDlgItemText(dialog, IDC_FRAMEEDIT, text, sizeof text);
  return std::atol(text);
}

}  // namespace

// The cast through DWORD turns -1 into 0xFFFFFFFF and keeps it from being sign-extended where
// ULONG_PTR is 64 bits wide. PlayerTable must exist, which Run has checked before the dialog
// opens.
WORD TAuxPanelDlg::Call(WORD op, LONG a) {
  return PlayerTable->Player(1).Call(op, ULONG_PTR(DWORD(a)), 0);
}

short TAuxPanelDlg::Run(HWND owner, WORD dialog, BOOL hideOwner) {
  // Refused before anything is changed, so there is nothing to put back on this path.
  if (!PlayerTable || !PlayerTable->Player(1).State(TPlayer::stReady)) {
    ShellMessageBox(owner, "Le lecteur auxiliaire n'est pas initialis\xE9.", "Erreur", MB_ICONHAND);
    return 0;
  }
  EraseZoomTarget();
  // The position is saved before player 1 takes the screen; RestorePosition below is its
  // counterpart.
  PlayerTable->SavePosition(FALSE);
  PlayerTable->SelectVideo(1);
  ShowToolBoxes(FALSE);
  // Set only when the owner was visible, so that a window already hidden is not shown at the end.
  BOOL hidden = hideOwner && owner && IsWindowVisible(owner);
  if (hidden) ShowWindow(owner, SW_HIDE);
  RepaintMap();
  CancelFreeze();
  HWND main = GetMainWnd() ? GetMainWnd()->GetHandle() : 0;
  // The dialog itself disables only its owner, which need not be the main window.
  if (main) EnableWindow(main, FALSE);
  short r = Execute(owner, MAKEINTRESOURCE(dialog), 0);
  if (main) EnableWindow(main, TRUE);
  PlayerTable->RestorePosition(TRUE, TRUE);
  ShowToolBoxes(TRUE);
  if (hidden) ShowWindow(owner, SW_SHOW);
  RepaintMap();
  return r;
}

void TAuxPanelDlg::InitControls() {
  SetWindowPos(handle, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Six digits at most, so 999999 is the largest frame that can be typed.
  SendDlgItemMessage(handle, IDC_FRAMEEDIT, EM_LIMITTEXT, 6, 0);
}

// The player fills in the text and its length, and the terminator is set here: a length of 5 ends
// the text at text[5], one of 32 or more at text[31]. When the read fails the edit keeps what it
// had.
void TAuxPanelDlg::ShowFrame() {
  char text[32] = "";
  WORD length = 0;
  if (PlayerTable->Player(1).Call(TPlayer::opReadFrame, (ULONG_PTR)text, (ULONG_PTR)&length) !=
      TPlayer::prOk)
    return;
  text[length < sizeof text ? length : sizeof text - 1] = 0;
  SetDlgItemText(handle, IDC_FRAMEEDIT, text);
  OnFrameShown(text);
}

// A failed search has closed Auxiliary 1 with its message (disc capacity included): the search
// back to the frame before it could not reach the player, so the panel only stops showing frames.
void TAuxPanelDlg::Search() {
  Call(TPlayer::opStill);
  LONG target = EditFrame(handle);
  if (Call(TPlayer::opSearch, target) == TPlayer::prOk) ShowFrame();
}

BOOL TAuxPanelDlg::OnCommand(WORD id, WORD code) {
  switch (id) {
    case IDC_FRAMEEDIT:
      if (code == EN_SETFOCUS) InputType = IT_DIGITS;
      if (code == EN_KILLFOCUS) InputType = IT_NONE;
      // Text set by ShowFrame raises this notification as well, so the search button follows the
      // edit whether a person or the player filled it.
      if (code == EN_CHANGE)
        EnableWindow(GetDlgItem(handle, IDC_SEARCH),
                     GetWindowTextLength(GetDlgItem(handle, IDC_FRAMEEDIT)) > 0);
      return TRUE;
    case IDC_SEARCH:
      Search();
      return TRUE;
    case IDC_STEPREVERSE:
      if (Call(TPlayer::opStepReverse) == TPlayer::prOk) ShowFrame();
      return TRUE;
    case IDC_PLAYREVERSE:
      // -1 gives no end frame.
      Call(TPlayer::opReversePlay, -1);
      return TRUE;
    case IDC_STEPFORWARD:
      if (Call(TPlayer::opStepForward) == TPlayer::prOk) ShowFrame();
      return TRUE;
    case IDC_SCANREVERSE:
      if (Call(TPlayer::opScanReverse) == TPlayer::prOk) ShowFrame();
      return TRUE;
    case IDC_SCANFORWARD:
      if (Call(TPlayer::opScanForward) == TPlayer::prOk) ShowFrame();
      return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------------

TAuxControlDlg::TAuxControlDlg(HWND owner, LONG startFrame, LONG endFrame)
    : TAuxPanelDlg(startFrame, endFrame) {
  // Run is called here and not in the base constructor, because there the virtual wndProc would
  // not yet be the one of this class.
  Run(owner, IDD_AUXCONTROL, TRUE);
}

LRESULT TAuxControlDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    InitControls();
    // Without a start frame the edit takes the player's current one, so the Search below always
    // has a number to go to unless that read fails.
    if (startFrame >= 0) {
      char text[16];
      wsprintf(text, "%ld", startFrame);
      SetDlgItemText(handle, IDC_FRAMEEDIT, text);
    } else {
      ShowFrame();
    }
    Search();
    if (endFrame >= 0) {
      Call(TPlayer::opPlay, endFrame);
      // Relies on the control identifiers from IDC_STEPREVERSE to IDC_SEARCH being consecutive.
      for (int id = IDC_STEPREVERSE; id <= IDC_SEARCH; ++id)
        EnableWindow(GetDlgItem(handle, id), FALSE);
      EnableWindow(GetDlgItem(handle, IDC_FRAMEEDIT), FALSE);
      SetFocus(GetDlgItem(handle, IDOK));
    } else {
      SetFocus(GetDlgItem(handle, IDC_PLAYFORWARD));
    }
    // FALSE tells the dialog manager to keep the focus set above.
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  WORD id = wParam;
  switch (id) {
    case IDC_PLAYFORWARD:
      Call(TPlayer::opPlay, endFrame);
      return TRUE;
    case IDOK:
    case IDCANCEL:
      // Only an image is stopped here; a clip is left to the restore in Run.
      if (endFrame < 0) Call(TPlayer::opStill);
      InputType = IT_NONE;
      EndDialog(handle, 1);
      return TRUE;
  }
  return OnCommand(id, HIWORD(lParam));
}

// ---------------------------------------------------------------------------------------------

TAuxSelectDlg::TAuxSelectDlg(HWND owner, LONG startFrame, LONG endFrame)
    : TAuxPanelDlg(startFrame, endFrame) {
  Run(owner, IDD_AUXSELECT, FALSE);
}

void TAuxSelectDlg::OnFrameShown(LPCSTR text) {
  // The labels hold the choice: each frame shown by a search, step or scan goes into the label of
  // the selected radio, and OK reads both back.
  SetDlgItemText(handle, IsDlgButtonChecked(handle, IDC_STARTRADIO) ? IDC_STARTLABEL : IDC_ENDLABEL,
                 text);
}

LRESULT TAuxSelectDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    InitControls();
    // Must come before ShowFrame, whose OnFrameShown looks at the radio to pick the label.
    CheckRadioButton(handle, IDC_ENDRADIO, IDC_STARTRADIO, IDC_STARTRADIO);
    char text[16] = "";
    if (startFrame >= 0) {
      wsprintf(text, "%ld", startFrame);
      SetDlgItemText(handle, IDC_FRAMEEDIT, text);
    } else {
      ShowFrame();
      GetDlgItemText(handle, IDC_FRAMEEDIT, text, sizeof text);
    }
    SetDlgItemText(handle, IDC_STARTLABEL, text);
    // Without an end frame text still holds the start, so with a start of 1200 both labels read
    // 1200.
    if (endFrame >= 0) wsprintf(text, "%ld", endFrame);
    SetDlgItemText(handle, IDC_ENDLABEL, text);
    Search();
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  WORD id = wParam;
  WORD code = HIWORD(lParam);
  switch (id) {
    case IDC_SEARCH:
      // Selects the whole number, so the next digit typed replaces it.
      SendDlgItemMessage(handle, IDC_FRAMEEDIT, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
      Search();
      return TRUE;
    case IDC_PLAYFORWARD:
      Call(TPlayer::opPlay, -1);
      return TRUE;
    case IDC_STARTRADIO:
    case IDC_ENDRADIO:
      if (code == BN_CLICKED) {
        char text[16];
        GetDlgItemText(handle, id == IDC_STARTRADIO ? IDC_STARTLABEL : IDC_ENDLABEL, text,
                       sizeof text);
        // The other end's frame goes into the edit and is searched, so the picture and the label
        // being edited change together.
        SetDlgItemText(handle, IDC_FRAMEEDIT, text);
        Search();
      }
      return TRUE;
    case IDOK:
    case IDCANCEL: {
      Call(TPlayer::opStill);
      // On cancel startFrame and endFrame keep the values given to the constructor.
      if (id == IDOK) {
        char text[16];
        GetDlgItemText(handle, IDC_STARTLABEL, text, sizeof text);
        startFrame = std::atol(text);
        GetDlgItemText(handle, IDC_ENDLABEL, text, sizeof text);
        endFrame = std::atol(text);
      }
      InputType = IT_NONE;
      EndDialog(handle, id == IDOK ? 1 : 0);
      return TRUE;
    }
  }
  return OnCommand(id, code);
}
