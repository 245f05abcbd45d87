/*
 * Carries the program from its start-up checks to the saving of its settings. Start opens the
 * window; during WM_CREATE, OnCreate connects the database layer's callbacks and runs RunChecks,
 * and a failed check posts WM_CLOSE, which Create finds in the queue. The accelerators member
 * doubles as the mark of a completed start: without it OnDestroy leaves the INI file alone. While
 * the program runs, wndProc hands keys to the toolboxes and commands to OnCommand, and
 * NotifyWindows passes messages on to the windows that registered.
 */
#include "appwnd.h"

#include <direct.h>
#include <dos.h>

#include <cstring>

#include "azulon/azulon.h"
#include "bitmaps.h"
#include "cartownd.h"
#include "database.h"
#include "dblock.h"
#include "dbconst.h"
#include "dbui.h"
#include "filter.h"
#include "framewk.h"
#include "geocontext.h"
#include "layer.h"
#include "layerlst.h"
#include "msgbuf.h"
#include "numtext.h"
#include "board.h"
#include "pending.h"
#include "players.h"
#include "toolbox.h"
#include "prefs.h"
#include "statwnd.h"
#include "vokmsg.h"
#include "winplat/log.h"
#include "../../resources/statusres.h"
#include "../../resources/vokres.h"

HFONT SymbolFont = 0;
HFONT ToolBoxFont = 0;
float DlgUnitX = 0, DlgUnitY = 0;

namespace {

// Disabled text in GREY_C0 is changed to GREY_80 while the program runs and put back in OnDestroy.
const COLORREF GREY_C0 = RGB(0xC0, 0xC0, 0xC0);
const COLORREF GREY_80 = RGB(0x80, 0x80, 0x80);

// "Unable to run Vok!" and a reason, owned by the main window.
void CannotRun(HWND owner, UINT reason) {
  LoadString(hInst, IDS_APPNAME, CaptionBuffer, sizeof CaptionBuffer);
  LoadString(hInst, IDS_CANNOTRUN, TextPart3(), 256);
  LoadString(hInst, reason, TextPart1(), 128);
  lstrcat(TextPart3(), TextPart1());
  ShellMessageBox(owner, TextPart3(), CaptionBuffer, MB_ICONHAND);
}

// The database layer's contacts with the windows go to the main window.
int DbBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  return ShellMessageBox(owner, text, caption, style);
}
// Like the two callbacks after it, does nothing while there is no main window, because GetMainWnd
// then returns null.
void DbMenusChanged() {
  if (TAppWindow* w = GetMainWnd()) w->EnableMenus(-1);
}
void DbBroadcast(UINT msg) {
  if (TAppWindow* w = GetMainWnd()) w->NotifyWindows(msg, 0, 0);
}
void DbTitle(LPCSTR title) {
  if (TAppWindow* w = GetMainWnd()) SetWindowText(w->GetHandle(), title);
}

// Sets the state in both directions, so a repeated EnableMenus leaves no item in an outdated
// state.
void Grey(HMENU menu, UINT id, BOOL greyed) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED));
}

// A missing context counts as an invalid one, so the commands that need a map position stay grey
// until it exists.
BOOL GeoValid() {
  TGeoContext* c = GetGeoContext();
  return c && c->IsValid();
}

// A [RaimaDataManager] directory: a non-empty one that cannot be entered becomes "".
void ReadDirectory(const TIniNameTable& names, int key, LPCSTR def, TDatabase& db) {
  char dir[83];
  GetPrivateProfileString(names[TIniNameTable::SecDatabases], names[key], def, dir, sizeof dir,
                          names[TIniNameTable::IniFile]);
  if (!db.SetDirectory(dir)) db.SetDirectory("");
  // Whether the directory exists is tested by trying to enter it. An empty setting is not tested.
  if (dir[0] && vok_dos_chdir(db.Directory()) != 0) db.SetDirectory("");
}

// The name at offset of a file-list resource, up to its '.': false when the resource is missing.
bool LoadFileListName(int id, size_t offset, char* out, size_t size) {
  HRSRC r = FindResource(hInst, MAKEINTRESOURCE(id), RT_RCDATA);
  DWORD n = r ? SizeofResource(hInst, r) : 0;
  // The resource is loaded only when offset lies inside it; a shorter one is reported as missing.
  HGLOBAL h = n > offset ? LoadResource(hInst, r) : 0;
  const char* p = h ? static_cast<const char*>(LockResource(h)) : 0;
  if (p) {
    size_t i = 0;
    // Stops at a '.', a zero byte, the end of the resource or a full buffer, whichever comes
    // first: "ABC.DBD" gives "ABC". The test i + 1 < size keeps room for the final zero, so a
    // 15-byte buffer takes at most 14 characters.
    for (; i + 1 < size && offset + i < n && p[offset + i] && p[offset + i] != '.'; ++i)
      out[i] = p[offset + i];
    out[i] = 0;
  }
  if (h) {
    UnlockResource(h);
    FreeResource(h);
  }
  // Only the pointer's value is compared here; the memory behind it has already been given back.
  return p != 0;
}

}  // namespace

TAppWindow* GetMainWnd() {
  // The IsWindow test makes the answer null again once the window is destroyed, even if the object
  // lives on.
  return MainWindow && IsWindow(MainWindow->GetHandle()) ? static_cast<TAppWindow*>(MainWindow) : 0;
}

short IsShareLoaded() {
  char path[144];
  UINT n = GetSystemDirectory(path, 128);
  // Whatever prevents the test counts as SHARE being present, so that only a definite answer stops
  // the start.
  if (n == 0 || n >= 128) return 1;
  LoadString(hInst, IDS_USEREXE, path + n, int(sizeof path - n));
  HFILE f = _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
  if (f == HFILE_ERROR) return 1;
  // Tries to lock one byte. DOS error 1 means an unknown function; another error, such as a
  // refused lock, still shows that the function exists. A lock that was gained is released before
  // the file is closed.
  unsigned r = _dos_lock(f, 0, 1);
  if (r == 0) _dos_unlock(f, 0, 1);
  _lclose(f);
  return r == 1 ? 0 : 1;
}

short ReadDirectories(const TIniNameTable& names) {
  char internalName[15], userName[15];
  // Read first, so that a missing resource ends the function before any database has been changed.
  if (!LoadFileListName(IDR_INTERNALFILES, 0, internalName, sizeof internalName)) return 0;
  ReadDirectory(names, TIniNameTable::KeyInternalDir, names[TIniNameTable::DefDirectory], InternalDb);
  ReadDirectory(names, TIniNameTable::KeyNavigDir, names[TIniNameTable::DefDirectory], NavigIndexDb);
  ReadDirectory(names, TIniNameTable::KeyUserDir, "", UserDb);
  InternalDb.SetName(internalName);
  // The name is taken from byte 28 on. On failure here the three directories and the internal name
  // are already set.
  if (!LoadFileListName(IDR_USERFILES, 28, userName, sizeof userName)) return 0;
  UserDb.SetName(userName);
  return 1;
}

short CheckScreenAndPlace(HWND owner, TCartoWnd* map) {
  int w = GetSystemMetrics(SM_CXFULLSCREEN);
  // GetBoardModel is read here, so SelectBoardModel must have run before.
  if (w != 800 || (GetBoardModel() != 1 && GetBoardModel() != 2)) {
    CannotRun(owner, IDS_NOSCREEN);
    return 0;
  }
  HDC dc = GetDC(0);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(0, dc);
  short h = short(tm.tmHeight);
  // Two text lines high, at the bottom of the screen. SM_CYFULLSCREEN leaves out the caption, so
  // its height is added back: a full-screen height of 560, a caption of 20 and 16-pixel text give
  // y = 560 + 20 - 32 = 548 and a height of 32.
  TPlacement status = {0, short(GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION) - 2 * h),
                       800, short(2 * h)};
  if (StatWnd) StatWnd->SetPlacement(status);
  // The client area is 696 x 470, the size also given to the geo context, and the borders go
  // around it. With 1-pixel borders the window is 698 x 472; it is set against the right edge at x
  // = 102 and rests on the status window, at y = 548 - 472 = 76 in the example above.
  short mw = short(696 + 2 * GetSystemMetrics(SM_CXBORDER));
  short mh = short(470 + 2 * GetSystemMetrics(SM_CYBORDER));
  if (map) map->SetPlacement({short(800 - mw), short(status.y - mh), mw, mh});
  if (TGeoContext* c = GetGeoContext()) c->SetMapSize(MAKELONG(696, 470));
  return 1;
}

// The name stays empty until Start loads it. Register and Create build the class name from it, so
// they must run after that.
TAppWindow::TAppWindow() : TMainWnd(0) { appName[0] = 0; }

TAppWindow::~TAppWindow() {
  if (notifyList) LocalFree(notifyList);
  notifyList = 0;
  notifyCount = 0;
}

short TAppWindow::Register() {
  char name[32];
  lstrcpy(name, appName);
  lstrcat(name, ":MAIN");
  WNDCLASS wc;
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GenericWndProc;
  wc.cbClsExtra = 2;
  wc.hInstance = hInst;
  // TODO: icon resource 1 once the program has its icon.
  wc.hIcon = LoadIcon(hInst, MAKEINTRESOURCE(1));
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
  wc.lpszMenuName = MAKEINTRESOURCE(IDM_MAIN);
  wc.lpszClassName = name;
  return RegisterClass(&wc) ? 1 : 0;
}

short TAppWindow::Create() {
  char name[32], title[32];
  lstrcpy(name, appName);
  lstrcat(name, ":MAIN");
  LoadString(hInst, IDS_PRODUCT, title, sizeof title);
  // WM_CREATE is handled inside this call, so RunChecks has finished when it returns.
  CreateWindow(name, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
               CW_USEDEFAULT, 0, 0, hInst, 0);
  if (!handle || !IsWindow(handle)) return 0;
  // Must be set before IsCloseQueued, which looks for the window through GetMainWnd.
  MainWindow = this;
  return IsCloseQueued() ? 0 : SW_MAXIMIZE;
}

short TAppWindow::Start() {
  // The buffer cuts the name to nine characters, so with ":MAIN" it fits easily into the 32-byte
  // class name buffers.
  LoadString(hInst, IDS_APPNAME, appName, sizeof appName);
  AnsiUpper(appName);
  char name[32];
  lstrcpy(name, appName);
  lstrcat(name, ":MAIN");
  // The other instance's window handle is read from the cbClsExtra field of its class, where the
  // SetClassWord below put it. The result is -1 even when the class or the handle is not found.
  if (hPrevInst) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    if (GetClassInfo(hPrevInst, name, &wc) && wc.cbClsExtra) SetActiveWindow((HWND)(UINT_PTR)wc.cbClsExtra);
    return -1;
  }
  short r = Open(1);
  // Replaces the class's count of extra bytes with the window handle, so that the class itself
  // tells a later instance where this window is. A 16-bit window handle fits into the word.
  if (r && handle) SetClassWord(handle, GCW_CBCLSEXTRA, WORD((UINT_PTR)handle));
  return r;
}

short TAppWindow::Destroy() {
  // The window goes first, because handlers that run while it is destroyed may still use the
  // notification list. Clearing the handle and the count afterwards keeps the destructor from
  // freeing the block a second time.
  short r = TWindow::Destroy();
  if (notifyList) LocalFree(notifyList);
  notifyList = 0;
  notifyCount = 0;
  return r;
}

// Each check runs only when those before it passed: 0 when all passed, else the number of the
// check that failed.
short TAppWindow::RunChecks() {
  DWORD winFlags = GetWinFlags();
  // The comma operator shows the reason first and then yields the number of the check. Either
  // processor flag is enough to pass.
  if (!(winFlags & (WF_CPU386 | WF_CPU486))) return CannotRun(handle, IDS_NOCPU), 1;
  if (!(winFlags & WF_80x87)) return CannotRun(handle, IDS_NOFPU), 2;
  if (!IsShareLoaded()) return CannotRun(handle, IDS_NOSHARE), 3;

  char text[256];
  GetBtnLibName(text);
  HINSTANCE faces = text[0] ? LoadLibrary(text) : 0;
  // In 16-bit Windows a LoadLibrary result below 32 is an error code and not a handle. An empty
  // library name gives 0 and fails here too. The library is loaded just to see that it can be, and
  // released at once.
  if ((UINT_PTR)faces < 32) return 4;
  FreeLibrary(faces);

  TIniNameTable names(hInst);
  if (!names.Loaded()) return 5;
  const char* ini = names[TIniNameTable::IniFile];
  GetPrivateProfileString(names[TIniNameTable::SecBoard], names[TIniNameTable::KeyModel],
                          names[TIniNameTable::DefBoardModel], text, 16, ini);
  // The model has to be selected before CheckScreenAndPlace, which accepts only models 1 and 2.
  if (!SelectBoardModel(text, TRUE)) return 6;
  // Sets the directories and file names that InternalDb.Open relies on further down.
  if (!ReadDirectories(names)) return 7;
  Preferences.Load(names);
  if (!CheckScreenAndPlace(handle, CartoWnd)) return 9;

  // The base task's user: the geodesy library's string 1 with two fixed letters first, else the
  // instance handle in decimal.
  char lib[32];
  LoadString(hInst, IDS_GEODESYLIB, lib, sizeof lib);
  HINSTANCE geo = LoadLibrary(lib);
  // The buffer still holds the board model, so it is emptied in case the library does not load.
  text[0] = 0;
  if ((UINT_PTR)geo >= 32) {
    LoadString(geo, 1, text, 64);
    FreeLibrary(geo);
  }
  // A text shorter than two characters has no room for the two letters; this also covers a library
  // or string that could not be loaded.
  if (lstrlen(text) >= 2) {
    text[0] = 'V';
    text[1] = 'K';
  } else {
    wsprintf(text, "%u", unsigned((UINT_PTR)hInst));
  }
  BaseTask.SetNames(0, text);
  // The base task, the user task and the internal database share failure number 10, so the logged
  // number does not tell which of them failed.
  if (BaseTask.Open() != 0) return 10;
  // OnDestroy saves UserDb.UserId() under this same key, so the user of one session is the default
  // of the next.
  LoadString(hInst, IDS_KEYUSERID, lib, sizeof lib);
  GetPrivateProfileString(names[TIniNameTable::SecDatabases], lib, "", text, 256, ini);
  UserTask.SetNames(0, text);
  if (UserTask.Open() != 0) return 10;
  if (InternalDb.Open("o") != 0) return 10;

  accelerators = LoadAccelerators(hInst, MAKEINTRESOURCE(IDA_MAIN));
  // The last check that can fail. One added further down would let OnDestroy save the settings of
  // a start that failed.
  if (!accelerators) return 11;
  InstallInputFilter();
  SetMsgBoxParam(GetCurrentTask(), TLockClient::MessageBoxHandle());
  CreateToolBoxFont();
  SymbolFont = CreateFont(18, 0, 0, 0, 500, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Symbol");
  // A base unit is 4 horizontal or 8 vertical dialog units: base units of 8 x 16 pixels make both
  // factors 2.0.
  DWORD units = GetDialogBaseUnits();
  DlgUnitX = float(LOWORD(units) / 4.0);
  DlgUnitY = float(HIWORD(units) / 8.0);
  MakeCheckBitmap();
  // Applies the grey-text change at once; the lParam of 0 keeps OnSysColorChange out of its
  // restoring branch.
  SendMessage(handle, WM_SYSCOLORCHANGE, 0, 0);
  return 0;
}

// The round check mark of the icon-size items.
void TAppWindow::MakeCheckBitmap() {
  DWORD dims = GetMenuCheckMarkDimensions();
  int cx = LOWORD(dims), cy = HIWORD(dims);
  checkBitmap = CreateBitmap(cx, cy, 1, 1, 0);
  if (!checkBitmap) return;
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(dc, checkBitmap);
  PatBlt(dc, 0, 0, cx, cy, WHITENESS);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  // A dot in about the middle third. For a 16 x 16 mark and 1-pixel borders its rectangle runs
  // from (6, 5) to (10, 10).
  Ellipse(dc, bx + cx / 3, cy / 3, cx - (bx + cx / 3), cy - by - cy / 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, old);
  DeleteDC(dc);
  HMENU menu = GetMenu(handle);
  // The loop needs consecutive ids from CM_ICON32 to CM_ICONPOINT. The menu does not take over the
  // bitmap, so OnDestroy deletes it.
  for (UINT id = CM_ICON32; id <= CM_ICONPOINT; ++id)
    SetMenuItemBitmaps(menu, id, MF_BYCOMMAND, 0, checkBitmap);
}

void TAppWindow::OnCreate() {
  // The callbacks are set before the checks, since those already open databases.
  DbUi.messageBox = DbBox;
  DbUi.menusChanged = DbMenusChanged;
  DbUi.broadcast = DbBroadcast;
  DbUi.setTitle = DbTitle;
  if (short failed = RunChecks()) {
    WIN_LOG("shell", "start-up check %d failed", failed);
    // Posted and not sent: the window is still being created, so the close has to wait in the
    // queue, where Create can see it.
    PostMessage(handle, WM_CLOSE, 0, 0);
  }
}

void TAppWindow::OnDestroy() {
  if (accelerators) {
    TIniNameTable names(hInst);
    if (names.Loaded()) {
      const char* ini = names[TIniNameTable::IniFile];
      const char* sec = names[TIniNameTable::SecDatabases];
      char board[16];
      GetBoardModelName(board);
      WritePrivateProfileString(names[TIniNameTable::SecBoard], names[TIniNameTable::KeyModel],
                                board, ini);
      if (PlayerTable) PlayerTable->SaveToIni(names);
      char dir[83];
      InternalDb.DirectoryForIni(dir, sizeof dir);
      WritePrivateProfileString(sec, names[TIniNameTable::KeyInternalDir], dir, ini);
      NavigIndexDb.DirectoryForIni(dir, sizeof dir);
      WritePrivateProfileString(sec, names[TIniNameTable::KeyNavigDir], dir, ini);
      // Without an open navigation database the name already in the INI file is kept for the next
      // start.
      if (NavigIndexDb.IsOpen())
        WritePrivateProfileString(sec, names[TIniNameTable::KeyNavigDb], NavigIndexDb.Name(), ini);
      UserDb.DirectoryForIni(dir, sizeof dir);
      WritePrivateProfileString(sec, names[TIniNameTable::KeyUserDir], dir, ini);
      char key[32];
      LoadString(hInst, IDS_KEYUSERID, key, sizeof key);
      WritePrivateProfileString(sec, key, UserDb.UserId(), ini);
      Preferences.Save(names);
    }
  }
  // This part also runs after a failed start, when the fonts and the bitmap may not have been
  // made; hence the tests before DeleteObject.
  RemoveInputFilter();
  SetMsgBoxParam(0, 0);
  DeleteToolBoxFont();
  if (SymbolFont) DeleteObject(SymbolFont);
  if (checkBitmap) DeleteObject(checkBitmap);
  ToolBoxFont = SymbolFont = 0;
  checkBitmap = 0;
  // Puts the colour back only if this program changed it and it is still GREY_80, so a colour
  // chosen elsewhere in the meantime stays. The lParam of -1 selects the restoring branch.
  if (GetSysColor(COLOR_GRAYTEXT) == GREY_80 && (flags & AW_GRAYCHANGED))
    SendMessage(handle, WM_SYSCOLORCHANGE, 0, -1);
  KillFreezeTimer();
  PostQuitMessage(0);
}

void TAppWindow::OnClose() {
  DestroyModelessDialogs();
  // The windows go before the user database is closed, because OnDestroy still reads its directory
  // and user id.
  DestroyAllWindows();
  if (UserDb.IsOpen()) UserDb.Close();
}

void TAppWindow::OnSysColorChange(LPARAM lParam) {
  // SetSysColors itself sends WM_SYSCOLORCHANGE. While the colour is being restored, this flag
  // keeps that message from changing it again; after the change to GREY_80 the nested call finds
  // nothing to do.
  if (flags & AW_GRAYRESTORING) return;
  int index = COLOR_GRAYTEXT;
  if (lParam == -1) {
    flags |= AW_GRAYRESTORING;
    COLORREF c = GREY_C0;
    SetSysColors(1, &index, &c);
  } else if (GetSysColor(COLOR_GRAYTEXT) == GREY_C0) {
    flags |= AW_GRAYCHANGED;
    COLORREF c = GREY_80;
    SetSysColors(1, &index, &c);
  }
}

void TAppWindow::OnWinIniChange(WPARAM wParam, LPARAM lParam) {
  TIniNameTable names(hInst);
  if (!names.Loaded()) return;
  const char* section = reinterpret_cast<const char*>(lParam);
  // A missing or empty section name can mean any change, so only a named section other than the
  // international one is ignored.
  if (section && section[0] && lstrcmpi(section, names[TIniNameTable::SecIntl]) != 0) return;
  // Loaded before the windows are told, so that they find the new settings when UM_INTLCHANGED
  // arrives.
  Preferences.LoadIntl(names);
  NotifyWindows(UM_INTLCHANGED, wParam, lParam);
  if (StatWnd && StatWnd->GetPaneId(2) == IDS_PANE_SCALE) StatWnd->ShowHint(0, 0, 0);
}

void TAppWindow::OnPositionChanging(const WINDOWPOS* pos) {
  // With exactly these flags neither position nor size changes, and the children can stay visible.
  if (!pos || pos->flags == (SWP_NOSIZE | SWP_NOMOVE) ||
      pos->flags == (SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE))
    return;
  HideToolBoxesForMove();
  TWindow* children[2] = {StatWnd, CartoWnd};
  for (TWindow* w : children) {
    if (w && IsWindow(w->GetHandle()) && IsWindowVisible(w->GetHandle())) {
      ShowWindow(w->GetHandle(), SW_HIDE);
      // Child placements are kept in screen coordinates, so a moved parent would carry the
      // children to the wrong place. The posted WM_MOVE is handled after the main window has
      // moved; the map window then returns to its placement and shows itself.
      PostMessage(w->GetHandle(), WM_MOVE, 0, 0);
    }
  }
}

void TAppWindow::OnKeyDown(WPARAM key, LPARAM data) {
  if (key == VK_CONTROL || key == VK_SHIFT) {
    WORD bit = key == VK_CONTROL ? AW_CTRL : AW_SHIFT;
    // A negative state means that Alt is down, and the key is then ignored. A flag that is already
    // set means auto-repeat, so the toolboxes hear of a held key once.
    if (GetAsyncKeyState(VK_MENU) < 0 || (flags & bit)) return;
    flags |= bit;
  }
  ToolBoxesKeyDown(WORD(key), LONG(data));
}

void TAppWindow::OnKeyUp(WPARAM key, LPARAM data) {
  if (key == VK_CONTROL || key == VK_SHIFT) {
    // With no modifier recorded, as after a press together with Alt or a loss of focus, the
    // release is not passed on.
    if (!(flags & (AW_CTRL | AW_SHIFT))) return;
    flags &= WORD(~(key == VK_CONTROL ? AW_CTRL : AW_SHIFT));
  }
  ToolBoxesKeyUp(WORD(key), LONG(data));
}

void TAppWindow::LockKeyboard(short on) {
  // Key messages go to the window with the focus, so the lock works only if they arrive here.
  if (GetFocus() != handle) SetFocus(handle);
  SetFlags(AW_KBDLOCKED, on);
}

LRESULT TAppWindow::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_CLOSE:
      // DefWindowProc is not called, since OnClose already does the destroying.
      OnClose();
      return 0;
    case WM_QUERYENDSESSION:
      return 1;
    case WM_ENDSESSION:
      // The session ends when this returns: close now, so that the settings are written.
      if (wParam && accelerators) OnClose();
      return 0;
    case WM_SYSCOLORCHANGE:
      OnSysColorChange(lParam);
      return 0;
    case WM_WININICHANGE:
      OnWinIniChange(wParam, lParam);
      return 0;
    case WM_WINDOWPOSCHANGING:
      OnPositionChanging(reinterpret_cast<const WINDOWPOS*>(lParam));
      break;
    case WM_NCLBUTTONDOWN:
      CloseToolBoxDropDown();
      break;
    case WM_KILLFOCUS:
      // The release of a held key will go to another window, so both modifiers are forgotten now.
      flags &= WORD(~(AW_CTRL | AW_SHIFT));
      return 0;
    case WM_KEYDOWN:
      if (!(flags & AW_KBDLOCKED)) OnKeyDown(wParam, lParam);
      return 0;
    case WM_KEYUP:
      if (!(flags & AW_KBDLOCKED)) OnKeyUp(wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      // Keeps Alt from reaching the menu while the keyboard is locked.
      if (flags & AW_KBDLOCKED) return 0;
      break;
    case WM_COMMAND:
      // The high word is 1 for an accelerator and 0 for a menu choice, so the menu still works
      // with the mouse during the lock.
      if ((flags & AW_KBDLOCKED) && HIWORD(lParam) == 1) return 0;
      OnCommand(WORD(wParam), lParam);
      return 0;
    case WM_INITMENUPOPUP:
      // The low word is the popup's position, counted from 0. The icon list is loaded only when
      // this popup opens, not at start-up.
      if (LOWORD(lParam) == 2 && UserDb.IsOpen() && !IconListLoaded()) LoadIconList();
      break;
  }
  return DefWindowProc(handle, message, wParam, lParam);
}

void TAppWindow::EnableMenus(short group) {
  if (!handle || !IsWindow(handle)) return;
  HMENU m = GetMenu(handle);
  if (!m) return;
  BOOL closed = !UserDb.IsOpen();
  BOOL geo = GeoValid();
  // Each block runs for its own group or for -1, and reads the state afresh.
  if (group == -1) {
    Grey(m, CM_FILEOPEN, !closed);
    Grey(m, CM_FILECLOSE, closed);
  }
  if (group == -1 || group == 0) {
    Grey(m, CM_TOPONYMFAMILY, closed);
    Grey(m, CM_TOPONYMIMPORT, closed || !ToponymFamilyExists());
  }
  if (group == -1 || group == 2) {
    Grey(m, CM_LOCATECOORD, !geo);
    Grey(m, CM_LOCATETOPONYM, closed || UserDb.IsKindEmpty(TOPONYM) == 1 || !geo);
    // Stays grey in every state; the loop needs consecutive ids.
    for (UINT id = CM_AUX1CHANGEDISC; id <= CM_AUX2PANEL; ++id) Grey(m, id, TRUE);
  }
  if (group == -1 || group == 3) {
    BOOL noLayers = LayerTableEmpty();
    Grey(m, CM_LAYEREDIT, closed);
    Grey(m, CM_LAYERSELECT, closed || UserDb.IsKindEmpty(LAYER) == 1);
    Grey(m, CM_LAYERORDER, noLayers);
    Grey(m, CM_GRAPHICLAYOUT, noLayers);
    Grey(m, CM_VECTOREDIT, noLayers || IsVectorEditOpen() || !geo);
    BOOL vectors = !noLayers && (VectorDisplayFlags() & 1) && geo;
    Grey(m, CM_VECTORNODE, !vectors);
    Grey(m, CM_VECTORPATTERN, !vectors);
    Grey(m, CM_BITMAPADD, closed);
    // From here on each condition includes the one before it: what greys the bitmap items also
    // greys the icon layout, the sizes, the point size and the icon editor.
    BOOL noBitmaps = closed || !BitmapsAvailable();
    Grey(m, CM_BITMAPEDIT, noBitmaps);
    Grey(m, CM_ICONSELECT, noBitmaps);
    BOOL noList = noBitmaps || !HasIconList();
    Grey(m, CM_ICONLAYOUT, noList);
    BOOL noSize = noList || !AnyIconShown() || ActiveLayerDba() == 0;
    Grey(m, CM_ICON32, noSize);
    Grey(m, CM_ICON16, noSize);
    BOOL noPoint = noSize || PaletteTemplate() == 6102;
    Grey(m, CM_ICONPOINT, noPoint);
    Grey(m, CM_ICONEDIT, noPoint || !geo || !HasIconListCopy());
  }
  if (group == -1 || group == 4) {
    Grey(m, CM_CALIBRATE, !NavigIndexDb.IsOpen() || RibbonTemplate() == 6000);
    Grey(m, CM_ATTENUATED, !geo);
    Grey(m, CM_COLORS, !geo || ColorsWindowOpen());
  }
}

short TAppWindow::AddNotifyWindow(HWND hwnd) {
  if (!notifyList) {
    notifyList = LocalAlloc(LMEM_MOVEABLE, 8 * sizeof(WORD));
    // The block grows by eight entries. A count that is a non-zero multiple of eight means a full
    // block: at 8 it is enlarged to 16. At count 0 the existing block still has room.
    if (!notifyList) return 0;
  } else if (notifyCount > 0 && notifyCount % 8 == 0) {
    HLOCAL grown = LocalReAlloc(notifyList, (notifyCount + 8) * sizeof(WORD), LMEM_MOVEABLE);
    // A failed LocalReAlloc leaves the old block valid, so the existing entries survive.
    if (!grown) return 0;
    notifyList = grown;
  }
  WORD* list = static_cast<WORD*>(LocalLock(notifyList));
  if (!list) return 0;
  list[notifyCount++] = WORD((UINT_PTR)hwnd);
  LocalUnlock(notifyList);
  return 1;
}

short TAppWindow::RemoveNotifyWindow(HWND hwnd) {
  if (!notifyList) return 0;
  WORD* list = static_cast<WORD*>(LocalLock(notifyList));
  if (!list) return 0;
  short i = 0;
  while (i < notifyCount && list[i] != WORD((UINT_PTR)hwnd)) ++i;
  if (i == notifyCount) {
    LocalUnlock(notifyList);
    return 0;
  }
  // Closes the gap and keeps the order in which NotifyWindows calls the windows. With 4 entries
  // and i = 1, two move down.
  std::memmove(list + i, list + i + 1, (notifyCount - i - 1) * sizeof(WORD));
  --notifyCount;
  LocalUnlock(notifyList);
  // Gives memory back when a step of eight has become empty, as from 9 entries to 8, and so keeps
  // the rule that AddNotifyWindow relies on. If shrinking fails, the larger block stays in use.
  if (notifyCount > 0 && notifyCount % 8 == 0) {
    if (HLOCAL shrunk = LocalReAlloc(notifyList, notifyCount * sizeof(WORD), LMEM_MOVEABLE))
      notifyList = shrunk;
  }
  return 1;
}

void TAppWindow::NotifyWindows(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!notifyList || !notifyCount) return;
  // A copy: a receiver may add or remove windows while it is told.
  WORD copy[256];
  short n = 0;
  if (WORD* list = static_cast<WORD*>(LocalLock(notifyList))) {
    n = notifyCount < 256 ? notifyCount : 256;
    std::memcpy(copy, list, n * sizeof(WORD));
    LocalUnlock(notifyList);
  }
  for (short i = 0; i < n; ++i) {
    HWND w = (HWND)(UINT_PTR)copy[i];
    // Skips a window that an earlier receiver destroyed while the copy was being worked through.
    if (IsWindow(w)) SendMessage(w, message, wParam, lParam);
  }
}
