#include "cartownd.h"

#include <cstring>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "board.h"
#include "database.h"
#include "players.h"
#include "vokmsg.h"
#include "../../resources/vokres.h"

TCartoWnd* CartoWnd = 0;

short IsCloseQueued() {
  TAppWindow* main = GetMainWnd();
  MSG msg;
  return main && PeekMessage(&msg, main->GetHandle(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE) ? 1 : 0;
}

// Moves a child to its placement, given in screen coordinates.
static void MoveToPlacement(HWND child, const TPlacement& p) {
  POINT pt = {p.x, p.y};
  ScreenToClient(GetParent(child), &pt);
  MoveWindow(child, pt.x, pt.y, p.width, p.height, FALSE);
}

short TCartoWnd::Register() {
  char name[32];
  lstrcpy(name, GetMainWnd() ? GetMainWnd()->GetAppName() : "VOK");
  lstrcat(name, ":CARTO");
  WNDCLASS wc;
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_DBLCLKS | CS_OWNDC | CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = GenericWndProc;
  wc.hInstance = hInst;
  wc.lpszClassName = name;
  return RegisterClass(&wc) ? 1 : 0;
}

short TCartoWnd::Create() {
  char name[32];
  lstrcpy(name, GetMainWnd()->GetAppName());
  lstrcat(name, ":CARTO");
  CreateWindow(name, 0, WS_CHILD | WS_BORDER | 0x0004, 0, 0, 0, 0, GetMainWnd()->GetHandle(), 0,
               hInst, 0);
  return 0;
}

short TCartoWnd::Start() {
  if (!GetMainWnd() || IsCloseQueued()) return 0;
  return Open(1);
}

// The players, then the board, then the navigation index; the windows are shown, or the player
// set-up opens, or the program closes.
void TCartoWnd::RunStartup() {
  TAppWindow* main = GetMainWnd();
  if (!main) return;
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  short r = PlayerTable ? PlayerTable->Start() : -1;
  BOOL boardReady = FALSE;
  if (r != -1) {
    if ((GetBoardModel() == 1 || GetBoardModel() == 2) && VideoBoard) VideoBoard->Start();
    boardReady = GetBoardState() == 1;
  }
  SetCursor(old);
  if (r == 0 && boardReady) NavigIndexDb.ChooseAtStartup(InternalDb, TRUE);
  if (r != -1 && boardReady) {
    SendMessage(main->GetHandle(), WM_COMMAND, CM_ATTENUATED, -1);
    if (r == 0) {
      ShowWindow(handle, SW_SHOW);
      main->EnableMenus(2);
    } else {
      PostMessage(main->GetHandle(), WM_COMMAND, CM_PLAYER, LPARAM(0xFFFF0000u));
    }
  } else {
    PostMessage(main->GetHandle(), WM_CLOSE, 0, 0);
  }
}

LRESULT TCartoWnd::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      AttachMapWindow(handle, &hookHolder);
      PostMessage(handle, UM_MAPSTARTUP, 0, 0);
      return 0;
    case UM_MAPSTARTUP:
      RunStartup();
      return 0;
    case WM_MOVE:
      if (placement.width) {
        MoveToPlacement(handle, placement);
        if (PlayerTable && PlayerTable->Player(0).State(TPlayer::stReady) && GetBoardState() == 1)
          ShowWindow(handle, SW_SHOWNA);
      }
      return 0;
    case WM_ERASEBKGND: {
      // TODO: the key-colour brush of the board; black stands for the video meanwhile.
      RECT r;
      GetClipBox((HDC)(UINT_PTR)wParam, &r);
      FillRect((HDC)(UINT_PTR)wParam, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
      return 1;
    }
  }
  return TWindow::wndProc(message, wParam, lParam);
}

// TODO: the frame rectangle's drawing and the navigation state's tool boxes and DDE advise come
// with the map window itself.
void TCartoWnd::ResetFrame() {
  SetRectEmpty(&frame);
  if (handle) InvalidateRect(handle, 0, TRUE);
}

void TCartoWnd::SetFrameRect(const void* calibration) {
  const BYTE* b = static_cast<const BYTE*>(calibration);
  WORD v[4];
  std::memcpy(v, b + 52, sizeof v);
  SetRect(&frame, v[0], v[1], v[2], v[3]);
  Redraw(0, 0);
}

void TCartoWnd::Redraw(PAINTSTRUCT*, short) {
  if (handle) InvalidateRect(handle, 0, TRUE);
}

void TCartoWnd::SetFlags(WORD mask, short on) { SetFlagBits(mask, on, &flags); }

short SetNavigationState(WORD flags) {
  TGeoContext* context = GetGeoContext();
  BOOL on = (flags & 0x1) != 0;
  if (!!context->IsValid() == on && !(flags & 0x8)) return 0;
  context->SetNavigationEnabled(on);
  if (GetMainWnd()) GetMainWnd()->EnableMenus(-1);
  return 1;
}
