/*
 * Runs a modal dialog that edits the toponym families in one of three modes: Add, Modify or
 * Remove. Opening fills the list box from the store; after that the list and the edit field hold
 * the working state, and the store is used again only when Accept applies the current mode. Accept
 * then adjusts the list to match the result instead of reading the store again. The guard flag is
 * set while the dialog opens or handles a mode button, so that notifications raised by its own
 * updates don't recompute the Accept button.
 */
#include "toponymdlg.h"

#include <cstring>

#include "appwnd.h"
#include "database.h"
#include "dbsvc.h"
#include "filter.h"
#include "statwnd.h"
#include "toponym.h"
#include "toponymsres.h"

namespace {

enum { IDC_NEWNAME = 552, IDC_FAMILYNAMES = 491, IDC_ACCEPT = 331, IDC_CLOSE = 332, IDC_MODIFY = 141,
       IDC_REMOVE = 142 };
enum { ModeAdd = 0, ModeModify = 1, ModeRemove = 2 };

}  // namespace

TToponymFamilyDlg::TToponymFamilyDlg(HWND owner)
    : TEditModeGroup(140, 142), store(UserDb.Toponyms()) {
  // Bases and members are initialised before this body runs, so messages handled during Execute
  // already find store, progress and savedIndex ready.
  Execute(owner, MAKEINTRESOURCE(IDD_TOPOFAMILY), 0);
}

short TToponymFamilyDlg::Selected() const {
  return short(SendDlgItemMessage(handle, IDC_FAMILYNAMES, LB_GETCURSEL, 0, 0));
}

// name needs 40 bytes; it comes back empty when nothing is selected, as LB_GETCURSEL then gives
// -1.
void TToponymFamilyDlg::SelectedName(LPSTR name) const {
  name[0] = 0;
  short sel = Selected();
  if (sel >= 0) SendDlgItemMessage(handle, IDC_FAMILYNAMES, LB_GETTEXT, WPARAM(sel), (LPARAM)name);
}

void TToponymFamilyDlg::Open() {
  guard = TRUE;
  if (StatWnd) StatWnd->ResetPanes(-2);
  if (GetMainWnd()) listed = GetMainWnd()->AddNotifyWindow(handle) != 0;
  CenterOnScreen();
  SendDlgItemMessage(handle, IDC_NEWNAME, EM_LIMITTEXT, FAMILY_NAME_MAX, 0);
  for (DWORD a = store.FirstFamily(); a; a = store.NextFamily()) {
    char name[40];
    store.ReadFamilyName(name);
    SendDlgItemMessage(handle, IDC_FAMILYNAMES, LB_ADDSTRING, 0, (LPARAM)name);
  }
  SendDlgItemMessage(handle, IDC_FAMILYNAMES, LB_SETCURSEL, 0, 0);
  char name[40];
  SelectedName(name);
  SetDlgItemText(handle, IDC_NEWNAME, name);
  ForceMode(ModeAdd);
  UpdateAccept();
  guard = FALSE;
  SetFocus(GetDlgItem(handle, IDC_NEWNAME));
}

// mode still holds the old mode here. Going to Add stores the selection before RefreshDialog
// clears it, and leaving Add puts it back.
short TToponymFamilyDlg::CanChangeMode(short m) {
  if (m == ModeAdd && mode != ModeAdd) savedIndex = Selected();
  else if (mode == ModeAdd && m != ModeAdd && savedIndex >= 0)
    SendDlgItemMessage(handle, IDC_FAMILYNAMES, LB_SETCURSEL, WPARAM(savedIndex), 0);
  return 1;
}

void TToponymFamilyDlg::ModeChanged() {
  short count = short(SendDlgItemMessage(handle, IDC_FAMILYNAMES, LB_GETCOUNT, 0, 0));
  if (count <= 0 && mode != ModeAdd) {
    ForceMode(ModeAdd);
    return;
  }
  if (mode != ModeAdd && Selected() < 0) SendDlgItemMessage(handle, IDC_FAMILYNAMES, LB_SETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(handle, IDC_MODIFY), count > 0);
  EnableWindow(GetDlgItem(handle, IDC_REMOVE), count > 0);
  EnableWindow(GetDlgItem(handle, IDC_FAMILYNAMES), mode != ModeAdd);
  EnableWindow(GetDlgItem(handle, IDC_NEWNAME), mode != ModeRemove);
}

void TToponymFamilyDlg::RefreshDialog() {
  HWND edit = GetDlgItem(handle, IDC_NEWNAME);
  if (mode == ModeAdd) {
    SendDlgItemMessage(handle, IDC_FAMILYNAMES, LB_SETCURSEL, WPARAM(-1), 0);
    SetWindowText(edit, "");
    return;
  }
  char name[40];
  SelectedName(name);
  SetWindowText(edit, name);
  if (IsWindowEnabled(edit)) SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
}

// lstrcmp heeds case, so in Modify changing "Alps" to "ALPS" already enables Accept, while an
// unchanged name doesn't.
void TToponymFamilyDlg::UpdateAccept() {
  char typed[40] = "", name[40];
  GetDlgItemText(handle, IDC_NEWNAME, typed, sizeof typed);
  SelectedName(name);
  BOOL on = mode == ModeRemove || (mode == ModeAdd && typed[0]) ||
            (mode == ModeModify && typed[0] && lstrcmp(typed, name) != 0);
  EnableWindow(GetDlgItem(handle, IDC_ACCEPT), on);
  if (mode == ModeAdd || mode == ModeModify) SetModified(mode != ModeRemove && on);
}

void TToponymFamilyDlg::Accept() {
  char typed[40] = "", name[40];
  GetDlgItemText(handle, IDC_NEWNAME, typed, sizeof typed);
  SelectedName(name);
  HWND list = GetDlgItem(handle, IDC_FAMILYNAMES);
  switch (mode) {
    case ModeAdd: {
      if (!typed[0]) break;
      TFamilyRecord rec;
      std::memset(&rec, 0, sizeof rec);
      lstrcpyn(rec.name, typed, sizeof rec.name);
      short r = store.AddFamily(rec);
      // The new line's index replaces the stored one, so leaving Add selects the family just
      // added.
      if (r == 1) savedIndex = short(SendMessage(list, LB_ADDSTRING, 0, (LPARAM)typed));
      else if (r == 0) FileExistsMessage(IDS_KIND_FAMILY, typed);
      break;
    }
    case ModeModify: {
      if (!typed[0] || lstrcmp(typed, name) == 0) break;
      progress.Open();
      short r = store.RenameFamily(typed, name, &progress);
      if (r == 1) {
        // The old line goes first because LB_FINDSTRINGEXACT ignores case: renaming "Alps" to
        // "ALPS" would otherwise find the old line and keep it. After a merge the search finds the
        // target's line, so no second one is added.
        SendMessage(list, LB_DELETESTRING, WPARAM(Selected()), 0);
        LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)typed);
        if (at < 0) at = SendMessage(list, LB_ADDSTRING, 0, (LPARAM)typed);
        SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
      }
      progress.Destroy();
      break;
    }
    case ModeRemove: {
      short sel = Selected();
      progress.Open();
      short r = store.DeleteFamily(typed, &progress);
      progress.Destroy();
      if (r == 1 && sel >= 0) {
        SendMessage(list, LB_DELETESTRING, WPARAM(sel), 0);
        short count = short(SendMessage(list, LB_GETCOUNT, 0, 0));
        // Removing the last of three, index 2, leaves count 2 and selects 1; removing the only one
        // gives -1, no selection.
        if (sel >= count) sel = short(count - 1);
        SendMessage(list, LB_SETCURSEL, WPARAM(sel), 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so it is sent here to bring the edit field in line.
        if (count > 0)
          SendMessage(handle, WM_COMMAND, IDC_FAMILYNAMES,
                      MAKELONG(WORD((UINT_PTR)list), LBN_SELCHANGE));
      }
      break;
    }
  }
  ModeChanged();
  RefreshDialog();
}

void TToponymFamilyDlg::Close() {
  if (IsModified()) {
    int answer = AskSaveChanges();
    if (answer == IDCANCEL) return;
    if (answer == IDYES) Accept();
  }
  if (StatWnd) StatWnd->ResetPanes(0);
  if (listed && GetMainWnd()) GetMainWnd()->RemoveNotifyWindow(handle);
  listed = FALSE;
  EndDialog(handle, 0);
}

LRESULT TToponymFamilyDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Open();
      return 0;  // the focus is set
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  // 16-bit message layout: wParam is the control id, and lParam holds the control's window in its
  // low word and the notification code in its high word.
  WORD id = wParam, code = HIWORD(lParam);
  switch (id) {
    case 140:
    case IDC_MODIFY:
    case IDC_REMOVE:
      if (code == BN_CLICKED && !guard) {
        guard = TRUE;
        // A refused change puts the check mark back on the current mode's button.
        if (!SetMode(short(id - 140))) CheckRadioButton(handle, 140, 142, 140 + mode);
        guard = FALSE;
      }
      break;
    case IDC_FAMILYNAMES:
      if (code == LBN_SELCHANGE) {
        char name[40];
        SelectedName(name);
        SetDlgItemText(handle, IDC_NEWNAME, name);
      }
      break;
    case IDC_NEWNAME:
      if (code == EN_SETFOCUS) InputType = IT_NAME;
      else if (code == EN_KILLFOCUS) InputType = IT_NONE;
      break;
    case IDC_ACCEPT:
      Accept();
      break;
    case IDC_CLOSE:
    case IDCANCEL:
      Close();
      return 1;
  }
  if (!guard) UpdateAccept();
  return 1;
}
