// The installer's WinMain: one instance at a time, its main window and its message loop.
#include <windows.h>

#include <cstring>

#include "install.h"
#include "instfw.h"
#include "mainwnd.h"

extern "C" int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR, int) {
  hInst = hInstance;
  if (hPrevInstance) {
    // The first instance keeps its main window's handle in its class's extra-bytes count.
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    if (GetClassInfo(hPrevInstance, "INSTALL:MAIN", &wc) && wc.cbClsExtra)
      SetActiveWindow(vok_make_handle<HWND>(WORD(wc.cbClsExtra)));
    return 0;
  }
  ResetInstallState();
  TMainWindow* main = new TMainWindow;
  short result = 0;
  if (main->Open(1)) {
    SetClassWord(main->GetHandle(), GCW_CBCLSEXTRA, vok_handle_value(main->GetHandle()));
    result = main->RunMessageLoop();
  }
  delete main;
  ResetInstallState();
  return result;
}
