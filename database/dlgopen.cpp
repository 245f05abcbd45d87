/*
 * Lets the user choose a directory and an id for opening a database. InitDialog must succeed
 * first, otherwise the dialog ends at once with 0x7FFF. Later changes go to OnIdChange and
 * OnDirChange, after which UpdateOk sets the OK button from OkEnabled. OK hands the directory
 * shown to OnOk, whose result decides whether the dialog closes.
 */
#include "database.h"
#include "filter.h"
#include "framewk.h"
#include "opendb.h"

enum { IdEdit = 441, PathStatic = 241, DirList = 242 };

int TOpenDbDlg::Run(HWND owner) { return Execute(owner, MAKEINTRESOURCE(IDD_OPENDB), 0); }

// The current directory as the dialog shows it in static 241.
void TOpenDbDlg::CurrentDir(LPSTR buffer, int size) {
  buffer[0] = 0;
  GetDlgItemText(handle, PathStatic, buffer, size);
}

void TOpenDbDlg::UpdateOk() {
  if (okButton) EnableWindow(okButton, OkEnabled());
}

BOOL TOpenDbDlg::InitDialog() {
  if (db.IsOpen()) return FALSE;
  char pattern[80];
  // Holds four bytes back for the *.* appended next and its null.
  db.DirectoryPath(pattern, sizeof pattern - 4);
  lstrcat(pattern, "*.*");
  ListDirs(pattern, PathStatic);
  char dir[128];
  CurrentDir(dir, sizeof dir);
  if (!dir[0]) return FALSE;
  CenterOnScreen();
  okButton = GetDlgItem(handle, IDOK);
  SendDlgItemMessage(handle, IdEdit, EM_LIMITTEXT, 8, 0);
  if (Init(dir) != 0) return FALSE;
  SetDlgItemText(handle, IdEdit, Id());
  UpdateOk();
  return TRUE;
}

LRESULT TOpenDbDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!InitDialog()) EndDialog(handle, 0x7FFF);
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  short ctl = short(LOWORD(wParam));
  short code = short(HIWORD(lParam));
  char dir[128];
  if (ctl == -1 || ctl == DirList) {
    // OnListNotify gets both values by address and may rewrite them, so the double-click test has
    // to come after it.
    OnListNotify(&ctl, &code);
    if (ctl == DirList && code == LBN_DBLCLK) {
      CurrentDir(dir, sizeof dir);
      OnDirChange(dir);
      UpdateOk();
    }
    return TRUE;
  }
  switch (ctl) {
    case IdEdit:
      if (code == EN_SETFOCUS) InputType = IT_ALNUM;
      if (code == EN_KILLFOCUS) InputType = IT_NONE;
      if (code == EN_CHANGE) {
        char text[10];
        GetDlgItemText(handle, IdEdit, text, sizeof text);
        OnIdChange(text);
        UpdateOk();
      }
      return TRUE;
    case IDOK: {
      if (!OkEnabled()) return TRUE;
      CurrentDir(dir, sizeof dir);
      int r = OnOk(dir);
      // Any other result keeps the dialog open for another try; with the id in use, its whole text
      // is selected so that typing replaces it.
      if (r == 0 || r == 0x7FFE) {
        EndDialog(handle, r);
      } else if (IdInUse()) {
        HWND edit = GetDlgItem(handle, IdEdit);
        SetFocus(edit);
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
      }
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(handle, 0x7FFE);
      return TRUE;
    default:
      return FALSE;
  }
}
