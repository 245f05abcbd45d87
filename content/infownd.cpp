/*
 * Shows each kind of information about the set's current feature in its own modeless window, and
 * answers for the same information as a link that can be tested, refreshed and removed.
 * TInfoWindow does the common work: Open creates the dialog, DlgProc hands messages to virtual
 * handlers, and OpenContent fills, places and shows the window. Each derived class supplies its
 * test, content and layout. The initialising flag ties the opening together: it lets Refresh run
 * before open is set and keeps the moves of the opening out of the saved placement. Placements are
 * static, so a window reopens where the user left it.
 */
#include "infownd.h"

#include <cstring>
#include <initializer_list>

#include "appwnd.h"
#include "auxpanel.h"
#include "database.h"
#include "dbconst.h"
#include "dbsvc.h"
#include "featuresres.h"
#include "framewk.h"
#include "infoset.h"
#include "layerlst.h"
#include "quorlib.h"

namespace {

TInfoLink* linkHead = nullptr;

HWND MainHwnd() { return MainWindow ? MainWindow->GetHandle() : 0; }

void DefaultMaxPosition(WINDOWPLACEMENT& wp) {
  // Moves a maximised window's origin out by the frame's thickness, so that its borders fall
  // outside the screen: a 4 pixel frame gives (-4, -4).
  wp.ptMaxPosition = {-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
}

// The window's template size at a corner of the desktop: top right, or bottom left.
void CornerPlacement(HWND h, WINDOWPLACEMENT& wp, BOOL topRight) {
  // Uses the size the window has now. For a 300 by 200 window on a 1024 by 768 desktop, top right
  // gives {724, 0, 1024, 200} and bottom left {0, 568, 300, 768}.
  RECT r, desk;
  GetWindowRect(h, &r);
  GetWindowRect(GetDesktopWindow(), &desk);
  int w = r.right - r.left, ht = r.bottom - r.top;
  if (topRight)
    wp.rcNormalPosition = {desk.right - w, 0, desk.right, ht};
  else
    wp.rcNormalPosition = {0, desk.bottom - ht, w, desk.bottom};
  wp.showCmd = SW_SHOWNORMAL;
}

// The frames of a cartographic icon, FALSE for another kind of feature.
BOOL IconFrames(DWORD element, DWORD* first, DWORD* last) {
  *first = *last = 0;
  // Both frames are already 0 here, so callers may ignore the result and still read "no frames".
  // The icon kind is recognised by its displayed name, compared with string 532.
  if (!element) return FALSE;
  char kind[40], icon[40];
  if (!RecordKindName(element, kind, sizeof kind)) return FALSE;
  LoadString(hInst, 532, icon, sizeof icon);
  if (lstrcmp(kind, icon) != 0) return FALSE;
  return GetVideoLinkFrames(element, first, last) == 0;
}

}  // namespace

// ---- links ----------------------------------------------------------------------------------------

TInfoLink::TInfoLink(TInfoSet* owner, short toolId) : owner(owner), next(linkHead), toolId(toolId) {
  linkHead = this;
}

TInfoLink::~TInfoLink() {
  // p points at the pointer that leads to each link, so the head and a link further down are
  // unhooked in the same way.
  for (TInfoLink** p = &linkHead; *p; p = &(*p)->next)
    if (*p == this) {
      *p = next;
      break;
    }
}

TInfoLink* TInfoLink::Head() { return linkHead; }

// ---- the window base ------------------------------------------------------------------------------

TInfoWindow::~TInfoWindow() {
  if (open && IsWindow(handle)) Close();
}

DWORD TInfoWindow::Element() const { return owner ? owner->Element() : 0; }
DWORD TInfoWindow::ElementLayer() const { return owner ? owner->Layer() : 0; }

void TInfoWindow::Create(LPCSTR templateName, LONG parameter) {
  BwccCreateDialogParam(hInst, templateName, handle, ModelessDlgProc, parameter);
}

void TInfoWindow::Open() {
  if (!HasLink()) {
    MessageBeep(0);
    return;
  }
  if (open && IsWindow(handle)) {
    SetFocus(handle);
    return;
  }
  HWND main = MainHwnd();
  // The dialog's initialisation runs inside this call, while open is still 0; that is why the
  // Refresh methods also accept initialising. open is set only once the window exists.
  if (TModelessDlg::Open(main, MAKEINTRESOURCE(DialogId()), 0)) {
    open = 1;
    if (GetMainWnd()) GetMainWnd()->AddNotifyWindow(handle);
  }
}

void TInfoWindow::Close() {
  // Taken off the main window's notify list first, while the handle still names a window.
  if (GetMainWnd() && handle) GetMainWnd()->RemoveNotifyWindow(handle);
  Destroy();
  open = 0;
}

void TInfoWindow::OnDestroy() {
  // Hands activation back to the main window. open is cleared here as well as in Close, so it is
  // right even if the window is destroyed by another route.
  if (HWND main = MainHwnd()) SetActiveWindow(main);
  open = 0;
}

void TInfoWindow::OnMove() {
  // Moves made by the opening itself are not the user's and must not overwrite the saved
  // placement.
  if (initialising) return;
  WINDOWPLACEMENT& wp = Placement();
  wp.length = WINDOWPLACEMENT_LENGTH;
  GetWindowPlacement(handle, &wp);
}

void TInfoWindow::OnSize(WORD type) {
  if (initialising) return;
  WINDOWPLACEMENT& wp = Placement();
  wp.length = WINDOWPLACEMENT_LENGTH;
  GetWindowPlacement(handle, &wp);
  if (type == SIZE_MAXIMIZED) {
    // A maximised window needs only its controls laid out; any other size goes through Show, which
    // lays them out too.
    wp.flags = 0;
    Layout();
  } else {
    Show();
  }
}

void TInfoWindow::Show() {
  Layout();
  SetFocus(handle);
  ShowWindow(handle, SW_SHOWNA);
}

void TInfoWindow::DefaultPlacement(WINDOWPLACEMENT& wp) { CornerPlacement(handle, wp, FALSE); }

void TInfoWindow::OpenContent() {
  // Set for the whole opening: Refresh would return at once without it, as open is still 0, and
  // SetWindowPlacement below would have OnMove and OnSize save a hidden window.
  initialising = -1;
  Refresh();
  WINDOWPLACEMENT& wp = Placement();
  // length doubles as the "already filled" mark: the static placement starts zeroed, so the
  // defaults are worked out on the first opening only.
  if (wp.length != WINDOWPLACEMENT_LENGTH) {
    std::memset(&wp, 0, sizeof wp);
    DefaultPlacement(wp);
    DefaultMaxPosition(wp);
    wp.length = WINDOWPLACEMENT_LENGTH;
  }
  // A copy takes SW_HIDE, so that the saved showCmd keeps its value for later openings.
  WINDOWPLACEMENT shown = wp;
  shown.showCmd = SW_HIDE;  // shown by Show, without activation
  SetWindowPlacement(handle, &shown);
  Show();
  initialising = 0;
}

void TInfoWindow::Place(short id, const RECT& r) {
  if (HWND c = GetDlgItem(handle, id))
    MoveWindow(c, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void TInfoWindow::InsetClient(RECT& r, int inset) {
  GetClientRect(handle, &r);
  InflateRect(&r, -inset, -inset);
  // A window smaller than the two insets gives an empty rectangle, not an inverted one: width 20
  // with inset 16 gives left 16 and right 4, and right becomes 16.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
}

LRESULT TInfoWindow::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      OnDestroy();
      return TRUE;
    case WM_MOVE:
      OnMove();
      return TRUE;
    case WM_SIZE:
      OnSize(WORD(wParam));
      return TRUE;
    case WM_ACTIVATE:
      if (wParam) StartAutoActivate();
      return FALSE;
    case WM_CLOSE:
      Close();
      return TRUE;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off before the
      // comparison. Minimising closes the window instead of leaving an icon.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        Close();
        return TRUE;
      }
      break;
    case WM_GETMINMAXINFO:
      if (lParam) OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return TRUE;
    case WM_INITDIALOG:
      OnInitDialog();
      // FALSE keeps the dialog manager from setting its default focus over the one Show has just
      // set.
      return FALSE;
    case WM_COMMAND:
      OnCommand(WORD(wParam), lParam);
      return TRUE;
    case CTLN_PAINT:
      OnDrawItem(WORD(wParam), reinterpret_cast<const PAINTSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLOR: {
      // The control kind is in the high word of lParam. Message box, edit, dialog and static kinds
      // (0, 1, 4, 6) get light grey for both text background and brush; the others are left alone.
      // The brush is a stock object and needs no deleting.
      WORD kind = HIWORD(lParam);
      if (kind == CTLCOLOR_LISTBOX || kind == CTLCOLOR_BTN || kind == CTLCOLOR_SCROLLBAR || kind > 6)
        return FALSE;
      SetBkColor((HDC)(UINT_PTR)wParam, RGB(192, 192, 192));
      return (LRESULT)(UINT_PTR)GetStockObject(LTGRAY_BRUSH);
    }
  }
  return TModelessDlg::wndProc(message, wParam, lParam);
}

// ---- notes ----------------------------------------------------------------------------------------

WINDOWPLACEMENT TNotesInfoWnd::placement = {};

BOOL TNotesInfoWnd::HasLink() { return Element() && HasNotes(Element()); }
void TNotesInfoWnd::RemoveLink() {
  if (Element()) DeleteNotes(Element());
}

void TNotesInfoWnd::DefaultPlacement(WINDOWPLACEMENT& wp) {
  // A fixed 220 by 145 at the top left corner, whatever the template's size.
  wp.rcNormalPosition = {0, 0, 220, 145};
  wp.flags = WPF_SETMINPOSITION;
  wp.ptMinPosition = {0, 0};
  wp.showCmd = SW_SHOWNORMAL;
}

void TNotesInfoWnd::Refresh() {
  if (!open && !initialising) return;
  HGLOBAL block = 0;
  const char* text = "";
  if (DWORD e = Element()) {
    WORD set = NotesSetOf(e);
    LONG size = set ? NotesSize(e, set) : 0;
    // The upper limit keeps the size within the WORD passed to ReadNotesText and leaves room for
    // the extra byte. That byte, zeroed by GMEM_ZEROINIT, ends the text: 100 characters take 101
    // bytes. On any failure text stays "" and the control is emptied.
    if (size > 0 && size < 0xFFF0) {
      block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(size) + 1);
      char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
      if (p && ReadNotesText(e, set, p, WORD(size)) == 0) text = p;
    }
  }
  // text may point into the block, so the block is freed only after the control has its text.
  SetDlgItemText(handle, IDC_INFONOTES, text);
  if (block) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

void TNotesInfoWnd::Layout() {
  RECT r;
  // In a 300 by 200 client area the frame takes (16,16)-(284,184) and the text, 8 pixels further
  // in, (24,24)-(276,176).
  InsetClient(r, 16);
  Place(IDC_INFOFRAME, r);
  InflateRect(&r, -8, -8);
  Place(IDC_INFONOTES, r);
}

// ---- attributes -----------------------------------------------------------------------------------

WINDOWPLACEMENT TAttributesInfoWnd::placement = {};

void TAttributesInfoWnd::DefaultPlacement(WINDOWPLACEMENT& wp) { CornerPlacement(handle, wp, TRUE); }

void TAttributesInfoWnd::Refresh() {
  if (!open && !initialising) return;
  DWORD e = Element(), layer = ElementLayer();
  char kind[40] = "", name[40] = "";
  if (e) {
    RecordKindName(e, kind, sizeof kind);
    LoadString(hInst, IDS_NONAME, name, sizeof name);
  }
  SetDlgItemText(handle, IDC_ITEMTYPE, kind);
  SetDlgItemText(handle, IDC_ITEMNAME, name);
  TLayerList* list = CurrentLayerList();
  SetDlgItemText(handle, IDC_ITEMLAYER, e && layer && list ? list->LayerName(layer) : "");
  // This button concerns the notes of the owner layer, not those of the feature.
  EnableWindow(GetDlgItem(handle, IDC_INFONOTES), e && layer && HasNotes(layer));
  InvalidateRect(GetDlgItem(handle, IDC_NOTESSAMPLE), nullptr, TRUE);
  InvalidateRect(GetDlgItem(handle, IDC_BRUSHSAMPLE), nullptr, TRUE);
}

void TAttributesInfoWnd::OnDrawItem(WORD id, const PAINTSTRUCT* ps) {
  TLayerList* list = CurrentLayerList();
  if (!ps || !Element() || !ElementLayer() || !list) return;
  // Other ids leave before the layer's tools are selected, so each SelectLayerTools is matched by
  // the RestoreLayerTools at the end.
  if (id != IDC_NOTESSAMPLE && id != IDC_BRUSHSAMPLE) return;
  RECT r;
  GetClientRect(GetDlgItem(handle, id), &r);
  list->SelectLayerTools(ps->hdc, ElementLayer());
  if (id == IDC_NOTESSAMPLE) {
    MoveTo(ps->hdc, 10, r.bottom / 2);
    LineTo(ps->hdc, r.right - 10, r.bottom / 2);
  } else {
    // The stock black pen replaces the layer's, so this sample shows the layer's brush inside a
    // plain outline.
    SelectObject(ps->hdc, GetStockObject(BLACK_PEN));
    Rectangle(ps->hdc, 4, 4, r.right - 4, r.bottom - 4);
  }
  list->RestoreLayerTools(ps->hdc);
}

void TAttributesInfoWnd::OnCommand(WORD id, LPARAM) {
  if (id != IDC_INFONOTES || !ElementLayer()) return;
  TNotes notes(INFO_LAYER);
  notes.Edit(handle, ElementLayer(), TRUE);
}

// ---- image ----------------------------------------------------------------------------------------

WINDOWPLACEMENT TImageInfoWnd::placement = {};

// The picture and the external file share the same link functions: subtype 0 is the picture, 1 the
// file.
BOOL TImageInfoWnd::HasLink() { return Element() && HasFileLink(Element(), 0); }
void TImageInfoWnd::RemoveLink() {
  if (Element()) DeleteFileLink(Element(), 0);
}

void TImageInfoWnd::DefaultPlacement(WINDOWPLACEMENT& wp) {
  wp.rcNormalPosition = {550, 350, 799, 599};
  wp.showCmd = SW_SHOWNORMAL;
}

void TImageInfoWnd::OnInitDialog() {
  OpenContent();
  // Applied once normal, then with the saved command.
  initialising = -1;
  WINDOWPLACEMENT wp = placement;
  UINT saved = wp.showCmd;
  wp.showCmd = SW_SHOWNORMAL;
  SetWindowPlacement(handle, &wp);
  if (saved != SW_SHOWNORMAL) {
    wp.showCmd = saved;
    SetWindowPlacement(handle, &wp);
  }
  Layout();
  initialising = 0;
}

void TImageInfoWnd::Refresh() {
  if (!open && !initialising) return;
  HCURSOR was = SetCursor(LoadCursor(0, IDC_WAIT));
  // Emptied first, so that a feature without a picture does not keep the previous path; OnDrawItem
  // paints nothing when it is empty.
  path[0] = 0;
  if (Element()) GetFileLink(Element(), 0, path);
  picture.Load(path);
  SetCursor(was);
  InvalidateRect(handle, nullptr, TRUE);
}

void TImageInfoWnd::Layout() {
  RECT r;
  InsetClient(r, 16);
  Place(IDC_PICTUREFRAME, r);
  InflateRect(&r, -8, -8);
  Place(IDC_PICTURE, r);
}

void TImageInfoWnd::OnDrawItem(WORD id, const PAINTSTRUCT* ps) {
  if (id != IDC_PICTURE || !ps || !Element() || !path[0]) return;
  RECT r;
  GetClientRect(GetDlgItem(handle, IDC_PICTURE), &r);
  // When the picture can't be drawn, the reason is written in its place.
  if (picture.Draw(ps->hdc, r)) return;
  char text[256];
  TBmpPicture::ErrorText(BmpReadStatus, path, text);
  DrawText(ps->hdc, text, -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOCLIP);
}

// ---- external file --------------------------------------------------------------------------------

WINDOWPLACEMENT TFileInfoWnd::placement = {};

TFileInfoWnd::~TFileInfoWnd() { CloseLinkedFile(launched); }

BOOL TFileInfoWnd::HasLink() { return Element() && HasFileLink(Element(), 1); }
void TFileInfoWnd::RemoveLink() {
  if (Element()) DeleteFileLink(Element(), 1);
}

void TFileInfoWnd::DefaultPlacement(WINDOWPLACEMENT& wp) { CornerPlacement(handle, wp, FALSE); }

void TFileInfoWnd::Refresh() {
  if (!open && !initialising) return;
  char path[96] = "", app[80] = "";
  if (Element())
    GetFileLink(Element(), 1, path);
  else
    CloseLinkedFile(launched);
  UINT found = 0;
  if (path[0]) {
    found = UINT((UINT_PTR)FindExecutable(path, "", app));
    if (found <= 32) {
      char reason[64] = "";
      switch (found) {
        case SE_ERR_FNF: LoadString(hInst, IDS_FILENOTFOUND, reason, sizeof reason); break;
        case SE_ERR_PNF: LoadString(hInst, IDS_DIRNOTFOUND, reason, sizeof reason); break;
        case SE_ERR_NOASSOC: LoadString(hInst, IDS_NOASSOCIATION, reason, sizeof reason); break;
        case SE_ERR_SHARE: lstrcpy(reason, "Violation de partage."); break;
      }
      if (reason[0]) {
        char shown[64];
        lstrcpyn(shown, path, sizeof shown);
        wsprintf(message, "%s : %s", (LPCSTR)shown, (LPCSTR)reason);
      }
    }
  }
  // FindExecutable reports success by a value above 32; found also stays 0 when there is no path.
  // The file and application controls and the message area then take turns: one group is shown,
  // the other hidden.
  BOOL ok = found > 32;
  for (short id : {IDC_APPLABEL, IDC_FILELABEL, IDC_APPFRAME, IDC_FILEFRAME, IDC_APPTEXT, IDC_FILETEXT})
    ShowWindow(GetDlgItem(handle, id), ok ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(handle, IDC_MESSAGE), ok ? SW_HIDE : SW_SHOW);
  if (ok) {
    RECT r;
    GetClientRect(GetDlgItem(handle, IDC_MESSAGE), &r);
    HDC dc = GetDC(handle);
    // A context from GetDC starts with the system font, so the dialog's own is selected to measure
    // the path as it will be displayed.
    HGDIOBJ font = SelectObject(dc, (HGDIOBJ)(UINT_PTR)SendMessage(handle, WM_GETFONT, 0, 0));
    // Only this local copy is shortened; OnCommand reads the link again and opens the full path.
    ShortenPath(dc, path, r.right - r.left - 16);
    if (font) SelectObject(dc, font);
    ReleaseDC(handle, dc);
    AnsiLower(path);
    SetDlgItemText(handle, IDC_FILETEXT, path);
    SetDlgItemText(handle, IDC_APPTEXT, app);
  } else {
    InvalidateRect(GetDlgItem(handle, IDC_MESSAGE), nullptr, TRUE);
  }
  EnableWindow(GetDlgItem(handle, IDOK), Element() && ok);
}

void TFileInfoWnd::OnCommand(WORD id, LPARAM) {
  if (id != IDOK || !Element()) return;
  char path[96] = "";
  GetFileLink(Element(), 1, path);
  if (path[0]) OpenLinkedFile(path, launched);
}

void TFileInfoWnd::OnDestroy() {
  // The launched application goes with its window; the destructor makes the same call for the
  // record.
  CloseLinkedFile(launched);
  TInfoWindow::OnDestroy();
}

void TFileInfoWnd::OnDrawItem(WORD id, const PAINTSTRUCT* ps) {
  if (id != IDC_MESSAGE || !ps) return;
  RECT r;
  GetClientRect(GetDlgItem(handle, IDC_MESSAGE), &r);
  InflateRect(&r, -8, -8);
  DrawText(ps->hdc, message, -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOCLIP);
}

void ShortenPath(HDC hdc, LPSTR path, int width) {
  // With DT_CALCRECT a word too long for the width widens the rectangle, so a right edge beyond
  // width means the text doesn't fit.
  auto tooWide = [&](LPCSTR text) {
    RECT r = {0, 0, width, 0};
    DrawText(hdc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    return r.right > width;
  };
  const char* rest = path + (lstrlen(path) > 3 ? 3 : lstrlen(path));
  char shown[128];
  lstrcpyn(shown, path, sizeof shown);
  while (tooWide(shown)) {
    // The search starts one past rest, or it would find the same backslash again.
    // C:\DATA\MAPS\A.TXT becomes C:\...\MAPS\A.TXT, then C:\...\A.TXT; with no backslash left the
    // last form is kept, even if too wide.
    const char* slash = std::strchr(rest + 1, '\\');
    if (!slash || !*rest) break;
    char head[4];
    lstrcpyn(head, path, sizeof head);
    wsprintf(shown, "%s...%s", (LPCSTR)head, (LPCSTR)slash);
    rest = slash;
  }
  // Written back only now, since rest and slash point into path during the loop.
  lstrcpy(path, shown);
}

// ---- videodisc images -----------------------------------------------------------------------------

WINDOWPLACEMENT TVideoInfoWnd::placement = {};

BOOL TVideoInfoWnd::HasLink() {
  DWORD first, last;
  return IconFrames(Element(), &first, &last) && first && last;
}

void TVideoInfoWnd::RemoveLink() {
  DWORD first, last;
  // Frames 0 and 0 are the "no link" state that HasLink tests for. A feature that isn't an icon is
  // left untouched.
  if (IconFrames(Element(), &first, &last)) SetVideoLinkFrames(Element(), 0, 0);
}

void TVideoInfoWnd::DefaultPlacement(WINDOWPLACEMENT& wp) { CornerPlacement(handle, wp, FALSE); }

void TVideoInfoWnd::Refresh() {
  if (!open && !initialising) return;
  DWORD first = 0, last = 0;
  IconFrames(Element(), &first, &last);
  // Equal frames mean a single image, so there is no sequence to offer: 1200-1200 disables and
  // unchecks the box, 1200-1250 enables it. Without a link both are 0 and the play button is
  // disabled too.
  EnableWindow(GetDlgItem(handle, IDC_SEQUENCE), first != last);
  if (first == last) CheckDlgButton(handle, IDC_SEQUENCE, 0);
  EnableWindow(GetDlgItem(handle, IDOK), Element() && first && last);
}

void TVideoInfoWnd::OnCommand(WORD id, LPARAM) {
  if (id != IDOK) return;
  DWORD first = 0, last = 0;
  if (!IconFrames(Element(), &first, &last) || !first || !last) return;
  BOOL sequence = IsDlgButtonChecked(handle, IDC_SEQUENCE);
  // A last frame of -1 stands for the first image alone: 1200-1250 is passed as 1200 and 1250 with
  // the box checked, as 1200 and -1 without.
  TAuxControlDlg play(MainHwnd(), LONG(first), sequence ? LONG(last) : -1);
}
