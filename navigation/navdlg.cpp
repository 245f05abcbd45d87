/*
 * Lets the user pick a navigation index from a directory and loads it. Opening the dialog suspends
 * navigation and closes the open index, because the same index object then serves to look into
 * each candidate. Changing directory refills the list, and selecting a name examines it and
 * enables OK only when it has a title. OK examines the choice again, this time with messages, and
 * loads it; Cancel loads the earlier index again if navigation was on.
 */
#include "navdlg.h"

#include <cstring>
#include <dos.h>

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "geocontext.h"
#include "navengine.h"
#include "toolbox.h"
#include "vista/vista.h"
#include "../resources/navindexres.h"
#include "../resources/vokres.h"

#include <dosrt.h>

namespace {

// The control library's owner-drawn directory list (ordinal 29), when the library is loaded.
void DrawDirList(HWND dialog, UINT message, LPARAM lParam) {
  // GetModuleHandle finds the library only if it is already loaded and adds no reference, so
  // nothing has to be freed here.
  HINSTANCE lib = GetModuleHandle("QUORLIB");
  FARPROC p = lib ? GetProcAddress(lib, MAKEINTRESOURCE(29)) : nullptr;
  if (!p) return;
  long lp = long(lParam);
  reinterpret_cast<void (*)(HWND, unsigned, const long&)>(reinterpret_cast<void*>(p))(dialog, message, lp);
}

}  // namespace

void CmNavIndex(TAppWindow& app, LPARAM) {
  TNavIndexDlg dlg(NavigIndexDb, InternalDb);
  dlg.Run(app.GetHandle());
}

short TNavIndexDlg::Run(HWND owner) { return Execute(owner, MAKEINTRESOURCE(IDD_NAVINDEX), 0); }

void TNavIndexDlg::CurrentDir(LPSTR buffer, int size) {
  buffer[0] = 0;
  GetDlgItemText(handle, IDC_INDEXPATH, buffer, size);
}

void TNavIndexDlg::SelectedName(LPSTR buffer, int size) {
  buffer[0] = 0;
  LRESULT i = SendDlgItemMessage(handle, IDC_INDEXLIST, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return;
  char text[64] = "";
  SendDlgItemMessage(handle, IDC_INDEXLIST, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
  lstrcpyn(buffer, text, size);
}

BOOL TNavIndexDlg::Examine(LPCSTR name, LPCSTR dir, BOOL showMessages, LPSTR title, LPSTR territory) {
  title[0] = territory[0] = 0;
  char savedName[9], savedDir[80];
  // The shared index object is borrowed for the look, so its name and directory are saved first
  // and put back on both the success and the failure path.
  lstrcpy(savedName, index.Name());
  lstrcpy(savedDir, index.Directory());
  index.SetDirectory(dir);
  index.SetIndexName(name);
  index.SetFlags(TNavigIndexDb::NoMissingMessage, !showMessages);
  BOOL present = index.CheckFiles(showMessages);
  index.SetFlags(TNavigIndexDb::NoMissingMessage, FALSE);
  if (present && index.Load(internalBase, 0) == 0) {
    if (VsRecFirst(INDEX_INFO, index.Area(), index.DbNumber()) == VS_OK) {
      char field[128];
      std::memset(field, 0, sizeof field);
      if (VsFieldRead(1, field, sizeof field, index.Area(), index.DbNumber()) == VS_OK)
        lstrcpyn(title, field, 128);
      std::memset(field, 0, sizeof field);
      if (VsFieldRead(2, field, sizeof field, index.Area(), index.DbNumber()) == VS_OK)
        lstrcpyn(territory, field, 128);
    }
    index.Close();
  }
  index.SetIndexName(savedName);
  index.SetDirectory(savedDir);
  // An index whose title is empty or cannot be read counts as unusable, which keeps OK disabled.
  return title[0] != 0;
}

BOOL TNavIndexDlg::InitDialog() {
  CenterOnScreen();
  TGeoContext* context = GetGeoContext();
  // The state and the name must be noted before navigation is suspended and the index closed. The
  // name is kept only when navigation was on, so an empty keptName tells OnCancel to reload
  // nothing.
  navigationWasOn = context->IsValid();
  lstrcpy(keptName, navigationWasOn ? index.Name() : "");
  SetNavigationState(6);
  CloseToolBoxes();
  if (index.IsOpen()) {
    if (CartoWnd && CartoWnd->HasFrame()) CartoWnd->ResetFrame();
    index.Close();
  }
  char pattern[96];
  index.DirectoryPath(pattern, sizeof pattern - 4);
  lstrcat(pattern, "*.*");
  // 0xC010 lists subdirectories and drives without ordinary files; the index files go to their own
  // list in FillIndexes.
  if (!DlgDirList(handle, pattern, IDC_INDEXDIRS, IDC_INDEXPATH, 0xC010)) {
    // An unreadable directory: its drive's root.
    char root[8] = "\\*.*";
    if (pattern[0] && pattern[1] == ':') wsprintf(root, "%c:\\*.*", pattern[0]);
    DlgDirList(handle, root, IDC_INDEXDIRS, IDC_INDEXPATH, 0xC010);
  }
  FillIndexes();
  // The index shown is proposed.
  if (index.Name()[0]) {
    HWND list = GetDlgItem(handle, IDC_INDEXLIST);
    SetFocus(list);
    LRESULT i = SendMessage(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(index.Name()));
    if (i != LB_ERR) {
      SendMessage(list, LB_SETCURSEL, WPARAM(i), 0);
      // LB_SETCURSEL sends no LBN_SELCHANGE, so the title, the territory and the OK button are
      // brought up to date by a direct call.
      OnSelect();
    }
    return FALSE;
  }
  return TRUE;
}

void TNavIndexDlg::FillIndexes() {
  SendDlgItemMessage(handle, IDC_INDEXLIST, LB_RESETCONTENT, 0, 0);
  SetDlgItemText(handle, IDC_INDEXTITLE, "");
  SetDlgItemText(handle, IDC_INDEXTERRITORY, "");
  EnableWindow(GetDlgItem(handle, IDOK), FALSE);
  char dir[80], pattern[96], path[96];
  CurrentDir(dir, sizeof dir);
  int n = lstrlen(dir);
  if (n && dir[n - 1] != '\\') lstrcat(dir, "\\");
  wsprintf(pattern, "%s*.nx5", (LPCSTR)dir);
  find_t found;
  for (unsigned r = _dos_findfirst(pattern, _A_NORMAL | _A_RDONLY | _A_ARCH, &found); r == 0;
       r = _dos_findnext(&found)) {
    wsprintf(path, "%s%s", (LPCSTR)dir, (LPCSTR)found.name);
    OFSTRUCT of;
    // A trial opening keeps files that cannot be read out of the list. The name is then cut at the
    // dot, as SetIndexName is given names without extension.
    HFILE f = OpenFile(path, &of, OF_READ | OF_SHARE_DENY_NONE);
    if (f == HFILE_ERROR) continue;
    _lclose(f);
    char name[13];
    lstrcpyn(name, found.name, sizeof name);
    for (char* p = name; *p; ++p)
      if (*p == '.') *p = 0;
    SendDlgItemMessage(handle, IDC_INDEXLIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
}

void TNavIndexDlg::OnSelect() {
  char name[16], dir[80], title[128], territory[128];
  SelectedName(name, sizeof name);
  CurrentDir(dir, sizeof dir);
  BOOL ok = name[0] && Examine(name, dir, FALSE, title, territory);
  SetDlgItemText(handle, IDC_INDEXTITLE, title);
  SetDlgItemText(handle, IDC_INDEXTERRITORY, territory);
  EnableWindow(GetDlgItem(handle, IDOK), ok);
}

void TNavIndexDlg::OnOk() {
  char name[16], dir[80], title[128], territory[128];
  SelectedName(name, sizeof name);
  CurrentDir(dir, sizeof dir);
  if (!name[0] || !Examine(name, dir, TRUE, title, territory)) return;
  // Examine has put the former name and directory back, so the choice must be set again before the
  // real load.
  index.SetDirectory(dir);
  index.SetIndexName(name);
  int r = index.Load(internalBase, 7);
  // The dialog stays open on this result, so another index can be chosen.
  if (r == TNavigIndexDb::LoadOtherDisc) return;
  // The command is posted, not sent, so that EndDialog is called before the main window handles
  // it.
  if (r == TNavigIndexDb::LoadNoCalibration && AskCalibration(internalBase))
    if (TAppWindow* main = GetMainWnd()) PostMessage(main->GetHandle(), WM_COMMAND, CM_CALIBRATE, 0);
  EndDialog(handle, IDOK);
}

void TNavIndexDlg::OnCancel() {
  index.SetIndexName(keptName);
  if (keptName[0] && index.Load(internalBase, 5) == 0 && navigationWasOn) SetNavigationState(5);
  EndDialog(handle, IDCANCEL);
}

LRESULT TNavIndexDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitDialog();
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      if (wParam == IDC_INDEXDIRS) {
        DrawDirList(handle, message, lParam);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  short ctl = short(LOWORD(wParam));
  short code = short(HIWORD(lParam));
  if (ctl == -1 || ctl == IDC_INDEXDIRS) {
    // Both values go by address and can be changed by the call, which is why ctl and code are
    // tested again after it.
    OnListNotify(&ctl, &code);
    if (ctl == IDC_INDEXDIRS && code == LBN_DBLCLK) FillIndexes();
    return TRUE;
  }
  switch (ctl) {
    case IDC_INDEXLIST:
      if (code == LBN_SELCHANGE) OnSelect();
      return TRUE;
    case IDOK:
      OnOk();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
  }
  return FALSE;
}
