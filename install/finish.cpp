/*
 * Tests the overlay board through its driver library, writes the chosen settings to the INI file,
 * and has Program Manager create a group and an item over DDE. BoardTest leaves its verdict in
 * BoardModel, which WriteIniKeys stores, so the test has to run first for a detected model to be
 * written. AddProgramItem drives a TProgMan through Open, Initiate, Execute and Destroy. The
 * replies arrive in its wndProc, which shares the server and state fields with the methods that
 * wait for them.
 */
#include "finish.h"

#include <windows.h>

#include <cstring>

#include <initializer_list>

#include "install.h"
#include "instres.h"

namespace {

typedef int(WINAPI* SetConfigBufFn)(LPBYTE);
typedef int(WINAPI* IntFn)(int);
typedef int(WINAPI* VoidFn)(void);

BYTE BoardConfig[512];

template <class F>
F Entry(HINSTANCE lib, LPCSTR name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

}  // namespace

void BoardTest(HWND owner) {
  lstrcpy(BoardModel, "Bravado16");
  UINT oldMode = SetErrorMode(0x8000);
  HINSTANCE lib = LoadLibrary("VW.DLL");
  SetErrorMode(oldMode);
  // 16-bit Windows reports a failed load as a value below 32, so a test for null alone would take
  // an error code for a module.
  if ((UINT_PTR)lib < 32) {
    SetupWarning(owner, Text(IDS_NODRIVERS));
    return;
  }
  auto setBuf = Entry<SetConfigBufFn>(lib, "VW_SETCONFIGBUF");
  auto setDefault = Entry<IntFn>(lib, "VW_SETDEFAULTCONFIGURATION");
  auto init = Entry<IntFn>(lib, "VW_INIT");
  auto cleanup = Entry<VoidFn>(lib, "VW_CLEANUP");
  auto config = Entry<VoidFn>(lib, "VW_GETBRAVADOCONFIG");
  // The configuration entry is left out of this check: a driver without it is still tested, and
  // its board counts as "Bravado8".
  if (!setBuf || !setDefault || !init || !cleanup) {
    SetupWarning(owner, Text(IDS_INCOMPATIBLE));
    FreeLibrary(lib);
    return;
  }
  setBuf(BoardConfig);
  setDefault(0);
  int r = init(0);
  if (r == 1) {
    // Bit 0 of the configuration decides: 3 gives "Bravado16", 2 gives "Bravado8".
    lstrcpy(BoardModel, config && (config() & 1) ? "Bravado16" : "Bravado8");
    HDC dc = GetDC(0);
    // Colour depth is bits per pixel times planes: 1 bit on 4 planes makes 4 and passes, 24 bits
    // on 1 plane makes 24 and warns.
    int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(0, dc);
    if (bits > 8) SetupWarning(owner, Text(IDS_BADCOLOURS));
  } else if (r == 0) {
    SetupWarning(owner, Text(IDS_BOARDNOTREADY));
  } else if (r == 2) {
    SetupWarning(owner, Text(IDS_NOBOARD));
  }
  // Runs whatever init returned, and before the library is freed, because the pointer leads into
  // it.
  cleanup();
  FreeLibrary(lib);
}

void IniPath(char* out, int size) {
  char dir[144];
  GetWindowsDirectory(dir, sizeof dir);
  int n = lstrlen(dir);
  // A Windows directory that is a drive root already ends in a backslash; others get one added.
  wsprintf(out, "%s%s%s.Ini", (LPCSTR)dir, (LPCSTR)(n && dir[n - 1] == '\\' ? "" : "\\"),
           (LPCSTR)PRODUCT_NAME);
  (void)size;
}

void WriteIniKeys() {
  char ini[160], navig[160];
  IniPath(ini, sizeof ini);
  if (OptProgram) {
    // InstallDir ends in a backslash, so "C:\VOK\" gives "C:\VOK\Navig"; the three keys share this
    // value.
    wsprintf(navig, "%sNavig", (LPCSTR)InstallDir);
    for (UINT id : {IDS_KEY_DATUM, IDS_KEY_NAVIG, IDS_KEY_INTERNAL}) {
      char key[32];
      lstrcpy(key, Text(id));
      WritePrivateProfileString("RaimaDataManager", key, navig, ini);
    }
    WritePrivateProfileString("CarteVideo", "Modele", BoardModel, ini);
  }
  if (OptDatabase) WritePrivateProfileString("RaimaDataManager", "RepertoireUsager", DbDir, ini);
}

// The Program Manager client.

short TProgMan::Register() {
  WNDCLASS wc;
  // A class left from an earlier Open counts as success, since registering it again would fail.
  if (GetClassInfo(hInst, "DDEWND", &wc)) return 1;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = GenericWndProc;
  wc.hInstance = hInst;
  wc.lpszClassName = "DDEWND";
  return RegisterClass(&wc) ? 1 : 0;
}

short TProgMan::Create() {
  CreateWindow("DDEWND", "ProgMan DDE", WS_POPUP, 0, 0, 0, 0, 0, 0, hInst, 0);
  // Open takes this value as the show command, so 0 keeps the window hidden; success is judged by
  // the handle instead.
  return 0;
}

BOOL TProgMan::Initiate() {
  ATOM app = GlobalAddAtom("PROGMAN"), topic = GlobalAddAtom("PROGMAN");
  state = INITIATE;
  // SendMessage returns only after the receivers have handled the broadcast, so their
  // acknowledgements have already set server through wndProc.
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)(UINT_PTR)vok_handle_value(handle),
              MAKELPARAM(app, topic));
  state = NONE;
  GlobalDeleteAtom(app);
  GlobalDeleteAtom(topic);
  return server != 0;
}

BOOL TProgMan::Execute(LPCSTR command) {
  if (!server || state != NONE) return FALSE;
  DWORD length = DWORD(lstrlen(command)) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, length);
  if (!block) return FALSE;
  LPSTR text = (LPSTR)GlobalLock(block);
  lstrcpy(text, command);
  GlobalUnlock(block);
  state = EXECUTE;
  if (!PostMessage(server, WM_DDE_EXECUTE, (WPARAM)(UINT_PTR)vok_handle_value(handle),
                   MAKELPARAM(0, vok_handle_value(block)))) {
    // A block that was not posted still belongs to this side, and the state must be reset or later
    // commands would be refused.
    state = NONE;
    GlobalFree(block);
    return FALSE;
  }
  // The acknowledgement frees the block; an unanswered command leaves the state pending. Other
  // DDE messages that come first (a second server's terminate) are served and the wait goes on.
  DWORD start = GetCurrentTime();
  MSG msg;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
  // ms.
  while (state == EXECUTE && GetCurrentTime() - start < 3000)
    if (PeekMessage(&msg, handle, WM_DDE_INITIATE, WM_DDE_EXECUTE, PM_REMOVE)) DispatchMessage(&msg);
  return TRUE;
}

LRESULT TProgMan::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND sender = vok_make_handle<HWND>(wParam);
  switch (message) {
    case WM_DDE_ACK:
      if (state == INITIATE) {
        // The first server to answer is kept; the conversation with any later one is ended at
        // once.
        if (!server) server = sender;
        else PostMessage(sender, WM_DDE_TERMINATE, (WPARAM)(UINT_PTR)vok_handle_value(handle), 0);
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
      } else if (state == EXECUTE) {
        // The high word brings back the command's block, which is freed here; resetting the state
        // ends the wait in Execute.
        GlobalFree(vok_make_handle<HGLOBAL>(HIWORD(lParam)));
        state = NONE;
        SetFocus(handle);
      }
      return 0;
    case WM_DDE_TERMINATE:
      // Only the kept server can end the conversation; a terminate from a rejected one changes
      // nothing.
      if (sender == server && server) {
        PostMessage(server, WM_DDE_TERMINATE, (WPARAM)(UINT_PTR)vok_handle_value(handle), 0);
        server = 0;
      }
      return 0;
    case WM_DESTROY:
      if (server)
        PostMessage(server, WM_DDE_TERMINATE, (WPARAM)(UINT_PTR)vok_handle_value(handle), 0);
      server = 0;
      return 0;
  }
  return TWindow::wndProc(message, wParam, lParam);
}

BOOL AddProgramItem(HWND main) {
  ShowWindow(main, SW_HIDE);
  TProgMan progman;
  BOOL ok = progman.Open(1);
  if (ok) ok = progman.Initiate();
  if (!ok) {
    char caption[64];
    // The caption is copied because the next Text call overwrites the shared buffer.
    lstrcpy(caption, Text(IDS_WARNING));
    MessageBox(main, Text(IDS_NOPROGMAN), caption, MB_OK | MB_ICONSTOP);
    progman.Destroy();
    return FALSE;
  }
  SendMessage(progman.server, WM_SYSCOMMAND, SC_RESTORE, 0);
  char group[64], command[512], program[160], title[32];
  lstrcpy(group, Text(IDS_GROUP));
  wsprintf(command, "[CreateGroup(%s)]", (LPCSTR)group);
  progman.Execute(command);
  // The arguments are quoted: the install directory may hold the command's own punctuation.
  wsprintf(program, "%s%s.Exe", (LPCSTR)InstallDir, (LPCSTR)PRODUCT_NAME);
  wsprintf(title, "%s v%s", (LPCSTR)PRODUCT_NAME, (LPCSTR)PRODUCT_VERSION);
  // With "C:\VOK\" this gives [AddItem("C:\VOK\Vok.Exe","Vok v1.0","C:\VOK\Vok.Exe",0)], where 0
  // is the index of the icon.
  wsprintf(command, "[AddItem(\"%s\",\"%s\",\"%s\",%i)]", (LPCSTR)program, (LPCSTR)title,
           (LPCSTR)program, 0);
  progman.Execute(command);
  progman.Destroy();
  return TRUE;
}
