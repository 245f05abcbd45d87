// The link tools of the information set, the cut-links dialog and the applications of linked
// external files.
#include <cstring>

#include "auxpanel.h"
#include "database.h"
#include "dbsvc.h"
#include "featuresres.h"
#include "framewk.h"
#include "infoset.h"
#include "msgbuf.h"

namespace {

HWND MainHwnd() { return MainWindow ? MainWindow->GetHandle() : 0; }

// Dialog 120: a box per kind of information the feature has; OK removes the kinds checked.
class TCutLinksDlg : public TModalDlg {
 public:
  explicit TCutLinksDlg(TInfoSet& set) : set(set) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITDIALOG:
        CenterOnScreen();
        // A kind without a link has its box disabled, and the OK branch tests that state again, so
        // only links found here are removed.
        for (const Box& b : boxes) {
          TInfoLink* l = set.LinkOf(b.tool);
          EnableWindow(GetDlgItem(handle, b.id), l && l->HasLink());
        }
        return TRUE;
      case WM_CTLCOLOR:
        // The 16-bit form of the message: wParam is the DC and the high word of lParam the control
        // type. The text background takes the brush's grey, or the captions would stand on boxes
        // of another colour.
        if (HIWORD(lParam) == CTLCOLOR_STATIC) {
          SetBkColor((HDC)(UINT_PTR)wParam, RGB(192, 192, 192));
          return (LRESULT)(UINT_PTR)GetStockObject(LTGRAY_BRUSH);
        }
        return FALSE;
      case WM_COMMAND:
        if (wParam == IDOK) {
          for (const Box& b : boxes) {
            TInfoLink* l = set.LinkOf(b.tool);
            HWND box = GetDlgItem(handle, b.id);
            if (!l || !IsWindowEnabled(box) || !IsDlgButtonChecked(handle, b.id)) continue;
            l->RemoveLink();
            set.RefreshLink(l);
          }
          EndDialog(handle, 1);
          return TRUE;
        }
        if (wParam == IDCANCEL) {
          EndDialog(handle, 2);
          return TRUE;
        }
        return FALSE;
    }
    return FALSE;
  }

 private:
  struct Box {
    short id, tool;
  };
  static constexpr Box boxes[4] = {{IDC_INFONOTES, IND_NOTES}, {IDC_CUTIMAGE, IND_IMAGE},
                                   {IDC_CUTFILE, IND_FILE}, {IDC_CUTVIDEO, IND_VIDEO}};
  TInfoSet& set;
};

// The open-file dialog's hook: centred on the screen, statics on light grey.
UINT CALLBACK LinkFileHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    RECT r;
    GetWindowRect(dlg, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Rounds the left edge to the nearest multiple of 8: 115 + 4 = 119 becomes 112, 117 + 4 = 121
    // becomes 120.
    int x = ((GetSystemMetrics(SM_CXSCREEN) - w) / 2 + 4) & ~7;
    int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    MoveWindow(dlg, x, y, w, h, FALSE);
    return TRUE;
  }
  if (message == WM_CTLCOLOR) {
    WORD kind = HIWORD(lParam);
    if (kind == CTLCOLOR_STATIC || kind == CTLCOLOR_DLG) {
      SetBkColor((HDC)(UINT_PTR)wParam, RGB(192, 192, 192));
      return UINT((UINT_PTR)GetStockObject(LTGRAY_BRUSH));
    }
  }
  return FALSE;
}

// The task of the recorded application when it still runs under the recorded parent.
BOOL FindLaunchedTask(const TLaunchedApp& app) {
  TASKENTRY te;
  std::memset(&te, 0, sizeof te);
  te.dwSize = sizeof te;
  // Both numbers must match, since an instance number alone may have been given to another program
  // in the meantime.
  for (BOOL more = TaskFirst(&te); more; more = TaskNext(&te))
    if (WORD((UINT_PTR)te.hInst) == app.instance && WORD((UINT_PTR)te.hTaskParent) == app.task)
      return TRUE;
  return FALSE;
}

HWND AppWindow(const TLaunchedApp& app) { return (HWND)(UINT_PTR)app.window; }

// ShellExecute reports errors as values up to 32, and OpenLinkedFile stores them in instance too;
// such a record, or one whose window is gone, counts as not recorded.
BOOL Recorded(const TLaunchedApp& app) {
  return app.instance > 32 && app.task && app.window && IsWindow(AppWindow(app));
}

}  // namespace

BOOL OpenLinkedFile(LPCSTR path, TLaunchedApp& app) {
  if (Recorded(app) && FindLaunchedTask(app)) {
    ShowWindow(AppWindow(app), SW_SHOWNORMAL);
    SetFocus(AppWindow(app));
    return TRUE;
  }
  // Set before the launch: FindLaunchedTask later compares this number with the parent of each
  // running task.
  app.task = WORD((UINT_PTR)GetCurrentTask());
  OFSTRUCT of;
  std::memset(&of, 0, sizeof of);
  // OF_EXIST opens the file and closes it at once, so this is only a test; exclusive sharing makes
  // it fail while another program has the file open.
  if (OpenFile(path, &of, OF_EXIST | OF_SHARE_EXCLUSIVE) == HFILE_ERROR) {
    ShellMessageBox(MainHwnd(),
                    "Violation de partage\n\nLe fichier est d\xE9j\xE0 utilis\xE9 par une autre application.",
                    "Erreur", MB_ICONHAND);
    // A value of 32 or less keeps Recorded from accepting this record later.
    app.instance = SE_ERR_SHARE;
    return FALSE;
  }
  HINSTANCE inst = ShellExecute(GetActiveWindow(), nullptr, path, nullptr, "", SW_SHOW);
  app.instance = WORD((UINT_PTR)inst);
  app.window = WORD((UINT_PTR)GetActiveWindow());
  return app.instance > 32;
}

void CloseLinkedFile(TLaunchedApp& app) {
  // Posted, not sent: the application closes in its own time and the record is cleared without
  // waiting for it.
  if (Recorded(app) && FindLaunchedTask(app))
    PostMessage(AppWindow(app), WM_SYSCOMMAND, SC_CLOSE, 0);
  app = TLaunchedApp{};
}

void TInfoSet::CutLinks() {
  if (!element) return;
  TCutLinksDlg dlg(*this);
  dlg.Execute(MainHwnd(), MAKEINTRESOURCE(IDD_CUTLINKS), 0);
  UpdateCutButton();
}

void TInfoSet::LinkNote() {
  if (!element) return;
  TNotes text(NotesSetOf(element), FALSE);
  text.Edit(MainHwnd(), element, FALSE);
  if (text.IsChanged() && text.Save(element) == 0) {
    RefreshLink(&notes);
    UpdateCutButton();
  }
}

BOOL TInfoSet::ChooseFile(BYTE subtype, LPSTR path) {
  char title[64], initialDir[96] = "", old[96] = "";
  LoadString(hInst, IDS_LINKFILE, title, sizeof title);
  path[0] = 0;
  GetFileLink(element, subtype, old);
  if (old[0]) {
    int cut = lstrlen(old);
    while (cut > 0 && old[cut - 1] != '\\' && old[cut - 1] != ':') --cut;
    lstrcpyn(path, old + cut, 80);
    lstrcpyn(initialDir, old, cut + 1);
    int n = lstrlen(initialDir);
    if (n > 1 && initialDir[n - 1] == '\\' && !(n == 3 && initialDir[1] == ':'))
      initialDir[n - 1] = 0;
  }
  OPENFILENAME ofn;
  std::memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = MainHwnd();
  ofn.hInstance = hInst;
  // Label and pattern pairs, each string ended by a null; the literal's own terminator adds the
  // second null that ends the list.
  ofn.lpstrFilter = subtype == 0 ? "Bitmap (*.BMP)\0*.bmp\0" : "Tous (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = 80;
  ofn.lpstrInitialDir = initialDir[0] ? initialDir : nullptr;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = subtype == 0 ? "bmp" : nullptr;
  // OFN_NOCHANGEDIR keeps browsing from changing the program's current directory.
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
              OFN_FILEMUSTEXIST;
  ofn.lpfnHook = LinkFileHook;
  ofn.lpTemplateName = MAKEINTRESOURCE(113);
  return GetOpenFileName(&ofn);
}

void TInfoSet::LinkBmpImage() {
  char path[96];
  if (!element || !ChooseFile(0, path)) return;
  // Any other result leaves the previous link in place.
  if (TBmpPicture::Test(path) != 1) return;
  SetFileLink(element, 0, path);
  RefreshLink(&image);
  UpdateCutButton();
}

void TInfoSet::LinkExternalFile() {
  char path[96];
  if (!element || !ChooseFile(1, path)) return;
  SetFileLink(element, 1, path);
  RefreshLink(&file);
  UpdateCutButton();
}

void TInfoSet::LinkVideoImage() {
  if (!element) return;
  char kind[40] = "", icon[40] = "";
  RecordKindName(element, kind, sizeof kind);
  LoadString(hInst, 532, icon, sizeof icon);
  // The kind's name must equal string 532; an element whose kind has no name is refused as well.
  if (!kind[0] || lstrcmp(kind, icon) != 0) {
    ShellMessageBox(MainHwnd(),
                    "Les images ne peuvent \xEAtre rattach\xE9" "es qu'\xE0 des ic\xF4nes cartographiques.",
                    "Erreur", MB_ICONEXCLAMATION);
    return;
  }
  DWORD first = 0, last = 0;
  GetVideoLinkFrames(element, &first, &last);
  // Frame 0 means not set; the dialog is given -1 for it, and values of 0 or less that come back
  // are stored as 0.
  TAuxSelectDlg select(MainHwnd(), first ? LONG(first) : -1, last ? LONG(last) : -1);
  if (select.GetResult() != 1) return;
  DWORD a = select.startFrame > 0 ? DWORD(select.startFrame) : 0;
  DWORD b = select.endFrame > 0 ? DWORD(select.endFrame) : 0;
  if (SetVideoLinkFrames(element, a, b) == 0) {
    RefreshLink(&video);
    UpdateCutButton();
  }
}
