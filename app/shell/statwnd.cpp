#include "statwnd.h"

#include <cstring>

#include "appwnd.h"
#include "framewk.h"

TStatWnd* StatWnd = 0;

short TStatWnd::Register() {
  char name[32];
  lstrcpy(name, GetMainWnd() ? GetMainWnd()->GetAppName() : "VOK");
  lstrcat(name, ":STAT");
  WNDCLASS wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = GenericWndProc;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = name;
  return RegisterClass(&wc) ? 1 : 0;
}

short TStatWnd::Create() {
  char name[32];
  lstrcpy(name, GetMainWnd()->GetAppName());
  lstrcat(name, ":STAT");
  CreateWindow(name, 0, WS_CHILD | WS_BORDER | 0x0004, 0, 0, 0, 0, GetMainWnd()->GetHandle(), 0,
               hInst, 0);
  return 0;
}

short TStatWnd::Start() {
  if (!GetMainWnd() || IsCloseQueued()) return 0;
  return Open(1);
}

LRESULT TStatWnd::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOVE && placement.width) {
    POINT pt = {placement.x, placement.y};
    ScreenToClient(GetParent(handle), &pt);
    MoveWindow(handle, pt.x, pt.y, placement.width, placement.height, FALSE);
    ShowWindow(handle, SW_SHOWNA);
    return 0;
  }
  return TWindow::wndProc(message, wParam, lParam);
}

// TODO: the panes come with the status window; meanwhile they are not kept.
short TStatWnd::AddPane(LPCSTR, short) { return -1; }
short TStatWnd::ResetPanes(short) { return 1; }
short TStatWnd::GetPaneId(short) const { return -1; }
short TStatWnd::SetPaneText(LPCSTR, short) { return 0; }
void TStatWnd::RedrawPane(short) {}
BOOL TStatWnd::IsHintShown() const { return FALSE; }
short TStatWnd::ShowHint(LPCSTR, HWND, HWND) { return 0; }
void TStatWnd::ShowCoordinates(short, short) {}
