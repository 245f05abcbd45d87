#include "shellmod.h"

#include <new>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "cartownd.h"
#include "database.h"
#include "ddeserv.h"
#include "framewk.h"
#include "msgbuf.h"
#include "board.h"
#include "players.h"
#include "prefs.h"
#include "statwnd.h"
#include "winplat/log.h"
#include "../../resources/vokres.h"

namespace {

// Static storage: the objects are the module's, never the framework's heap objects.
template <class T>
struct Slot {
  alignas(T) unsigned char bytes[sizeof(T)];
  T* Make() { return ::new (static_cast<void*>(bytes)) T(); }
};

Slot<TCartoWnd> cartoSlot;
Slot<TAppWindow> appSlot;
Slot<TStatWnd> statSlot;
Slot<TVideoBoard> boardSlot;
Slot<TPlayerTable> playerSlot;
TAppWindow* AppWindow = 0;

template <class T>
void Drop(T*& object) {
  if (object) object->~T();
  object = 0;
}

}  // namespace

BOOL ShellStartup() {
  CartoWnd = cartoSlot.Make();
  AppWindow = appSlot.Make();
  StatWnd = statSlot.Make();
  VideoBoard = boardSlot.Make();
  PlayerTable = playerSlot.Make();
  return TRUE;
}

void ShellExit() {
  TDdeServer::Stop();
  Drop(PlayerTable);
  Drop(VideoBoard);
  Drop(StatWnd);
  Drop(AppWindow);
  while (Preferences.coordSys.Unlock() > 0) {}
  // TODO: the layer list and the other small static objects of the content modules.
  UserDb.Close();
  NavigIndexDb.Close();
  InternalDb.Close();
  UserTask.Close();
  BaseTask.Close();
  if (HookHandle) {
    UnhookWindowsHookEx((HHOOK)(UINT_PTR)HookHandle);
    HookHandle = 0;
  }
  Drop(CartoWnd);
  FreeControlLibrary();
}

extern "C" int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR, int) {
  hInst = hInstance;
  hPrevInst = hPrevInstance;
  // The DDE server serves from before the main window's creation to after its destruction.
  TDdeServer::Start();
  if (!AppWindow) return 0;
  short started = AppWindow->Start();
  if (StatWnd) StatWnd->Start();
  if (CartoWnd) CartoWnd->Start();
  if (GetMainWnd()) {
    WIN_LOG("shell", "message loop");
    return GetMainWnd()->RunMessageLoop();
  }
  if (started == -1) return -1;
  LoadString(hInst, IDS_CANNOTRUN, TextBuffer, 128);
  ShellMessageBox(0, TextBuffer, 0, MB_ICONHAND);
  return 0;
}
