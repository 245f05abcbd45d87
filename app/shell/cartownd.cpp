/*
 * Runs the map window, a child filled with the video key colour on which the layers, the frame,
 * the centre mark and the zoom target are drawn. OnCreate makes the drawing objects and posts
 * UM_MAPSTARTUP; RunStartup then starts players and board, and shows the window, opens the player
 * set-up or closes the program. Mouse messages go to the current tool, but a click outside the
 * frame can first move the map. The drawing DC and the map host are shared with other code and are
 * withdrawn when the window or its object ends.
 */
#include "cartownd.h"

#include <cstring>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "board.h"
#include "database.h"
#include "ddeserv.h"
#include "framewk.h"
#include "geocontext.h"
#include "layerlst.h"
#include "msgbuf.h"
#include "navpos.h"
#include "pending.h"
#include "players.h"
#include "prefs.h"
#include "sheetwnd.h"
#include "statwnd.h"
#include "tool.h"
#include "toolbox.h"
#include "vokmsg.h"
#include "../../resources/boardres.h"
#include "../../resources/mapwndres.h"
#include "../../resources/playersres.h"
#include "../../resources/vokres.h"

TCartoWnd* CartoWnd = 0;

namespace {
HDC drawDC = 0;

// The status window's label of the scale pane.
enum { PANE_SCALE = 291 };

BOOL MainPlayerReady() { return PlayerTable && PlayerTable->Player(0).State(TPlayer::stReady); }

BOOL ContextIsValid() { return GetGeoContext()->IsValid(); }
}  // namespace

// Returns the previous DC so that a caller can put it back afterwards.
HDC SetDrawDC(HDC hdc) {
  HDC previous = drawDC;
  drawDC = hdc;
  return previous;
}

HDC GetDrawDC() { return drawDC; }

short IsCloseQueued() {
  TAppWindow* main = GetMainWnd();
  MSG msg;
  // PM_NOREMOVE leaves the message in the queue, so looking for it does not cancel the close.
  return main && PeekMessage(&msg, main->GetHandle(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE) ? 1 : 0;
}

BOOL ZoomTargetShown() { return CartoWnd && CartoWnd->GetZoomTarget().IsShown(); }

void EraseZoomTarget() {
  if (CartoWnd) CartoWnd->GetZoomTarget().Erase(0);
}

// Moves a child to its placement, given in screen coordinates.
static void MoveToPlacement(HWND child, const TPlacement& p) {
  POINT pt = {p.x, p.y};
  // MoveWindow expects a child's position in the client coordinates of its parent.
  ScreenToClient(GetParent(child), &pt);
  MoveWindow(child, pt.x, pt.y, p.width, p.height, FALSE);
}

BOOL TCartoWnd::THost::ContextValid() { return ContextIsValid(); }
DWORD TCartoWnd::THost::CentrePixel() { return GetCentrePixel(CurrentContext); }
short TCartoWnd::THost::ZoomDelay() { return short(Preferences.ZoomDelay()); }
BOOL TCartoWnd::THost::DynamicZoom() { return (Preferences.flags & PF_DYNZOOM) != 0; }
BOOL TCartoWnd::THost::CentreMark() { return (Preferences.flags & PF_CENTREMARK) != 0; }
void TCartoWnd::THost::LockKeyboard(short on) {
  if (GetMainWnd()) GetMainWnd()->LockKeyboard(on);
}

TCartoWnd::THookHolder::~THookHolder() {
  // A hook left installed would go on being called after its owner is gone.
  if (HookHandle) {
    UnhookWindowsHookEx((HHOOK)(UINT_PTR)HookHandle);
    HookHandle = 0;
  }
}

TCartoWnd::TCartoWnd() : TWindow(1) { SetMapHost(&host); }

TCartoWnd::~TCartoWnd() {
  // A host that was set by someone else in the meantime is left in place.
  if (GetMapHost() == &host) SetMapHost(0);
}

short TCartoWnd::Register() {
  char name[32];
  lstrcpy(name, GetMainWnd() ? GetMainWnd()->GetAppName() : "VOK");
  lstrcat(name, ":CARTO");
  WNDCLASS wc;
  std::memset(&wc, 0, sizeof wc);
  // CS_OWNDC gives the window one DC for its whole life. OnCreate can therefore keep it in ownDC
  // and share it through SetDrawDC without releasing it after each use.
  wc.style = CS_DBLCLKS | CS_OWNDC | CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = GenericWndProc;
  wc.hInstance = hInst;
  wc.lpszClassName = name;
  return RegisterClass(&wc) ? 1 : 0;
}

short TCartoWnd::Create() {
  char name[32];
  lstrcpy(name, GetMainWnd() ? GetMainWnd()->GetAppName() : "VOK");
  lstrcat(name, ":CARTO");
  // Made hidden and without a size: the size comes from the placement in WM_MOVE, and RunStartup
  // shows the window once players and board are ready.
  CreateWindow(name, 0, WS_CHILD | WS_BORDER | 0x0004, 0, 0, 0, 0,
               GetMainWnd() ? GetMainWnd()->GetHandle() : 0, 0, hInst, 0);
  return 0;
}

short TCartoWnd::Start() {
  // No map window is opened for a main window that failed its checks and is about to close.
  if (!GetMainWnd() || IsCloseQueued()) return 0;
  return Open(1);
}

void TCartoWnd::OnCreate() {
  ownDC = GetDC(handle);
  SetDrawDC(ownDC);
  keyBrush = CreateSolidBrush(GetVideoKeyColor());
  framePen = CreatePen(PS_SOLID, 2, MAP_FRAMECOLOR);
  LoadCentreMark((Preferences.flags & PF_CENTREMARK) != 0);
  if (!cursor) cursor = GetDefaultMapCursor();
  SetClassCursor(cursor);
  AttachMapWindow(handle, &hookHolder);
  // Posted, so that the start-up, which can show message boxes, begins after the window has been
  // created.
  PostMessage(handle, UM_MAPSTARTUP, 0, 0);
}

// The players, then the board, then the navigation index; the windows are shown, or the player
// set-up opens, or the program closes.
void TCartoWnd::RunStartup() {
  TAppWindow* main = GetMainWnd();
  if (!main) return;
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  if (StatWnd) {
    StatWnd->ResetPanes(-1);
    StatWnd->AddPane(MAKEINTRESOURCE(IDS_STARTPLAYERS), 1);
  }
  // A result of 0 leads on to the map, -1 closes the program, and other values open the player
  // set-up if the board is ready. A missing player table counts as -1.
  short r = PlayerTable ? PlayerTable->Start() : -1;
  if (StatWnd) StatWnd->ResetPanes(-1);
  BOOL boardReady = FALSE;
  if (r != -1) {
    if ((GetBoardModel() == 1 || GetBoardModel() == 2) && VideoBoard) VideoBoard->Start();
    short state = GetBoardState();
    boardReady = state == 1;
    if (!boardReady) {
      char name[17];
      GetBoardModelName(name);
      name[16] = 0;
      LoadString(hInst, 0, CaptionBuffer, sizeof CaptionBuffer);
      LoadString(hInst, state == 0 ? IDS_BOARDNOTINIT : IDS_BOARDNOTFOUND, TextPart1(), 128);
      // The loaded text is a format that takes the board's name; the result is then appended to
      // the common "cannot run" sentence.
      wsprintf(TextPart2(), TextPart1(), (LPSTR)name);
      LoadString(hInst, IDS_CANNOTRUN, TextPart3(), 256);
      lstrcat(TextPart3(), TextPart2());
      ShellMessageBox(handle, TextPart3(), CaptionBuffer, MB_ICONHAND);
    }
  }
  SetCursor(old);
  if (r == 0 && boardReady) NavigIndexDb.ChooseAtStartup(InternalDb, TRUE);
  if (r != -1 && boardReady) {
    SendMessage(main->GetHandle(), WM_COMMAND, CM_ATTENUATED, -1);
    if (r == 0) {
      ShowWindow(handle, SW_SHOW);
      main->EnableMenus(2);
    } else {
      // Posted, so that the set-up opens after this handler has returned.
      PostMessage(main->GetHandle(), WM_COMMAND, CM_PLAYER, LPARAM(0xFFFF0000u));
    }
  } else {
    PostMessage(main->GetHandle(), WM_CLOSE, 0, 0);
  }
}

void TCartoWnd::OnPaint() {
  PAINTSTRUCT ps;
  BeginPaint(handle, &ps);
  // BeginPaint and EndPaint run even without a ready player; otherwise the update region would
  // stay invalid and WM_PAINT would keep coming.
  if (MainPlayerReady()) {
    TZoomTarget::TSaved saved;
    // BeginPaint may already have wiped part of the target. Erase inverts the whole of it, so
    // PreparePaint has to deal with the wiped part first.
    zoomTarget.PreparePaint(&ps);
    zoomTarget.Erase(&saved);
    Redraw(&ps, 0);
    if (HasFrame()) DrawFrame(0);
    zoomTarget.Restore(&saved);
  }
  EndPaint(handle, &ps);
}

// A click outside the frame rectangle: the map moves to the clicked place.
void TCartoWnd::Navigate(POINT point) {
  TGeoContext* context = GetGeoContext();
  short datum = short(context->GetDatum());
  // Filled with the pixel and converted in place to ground coordinates.
  double ground[2] = {double(point.x), double(point.y)};
  if (PixelToGround(ground, datum, -1, 0, 4) != azulon::kConverted) return;
  // A separate copy, since GoTo is handed the array ground and could change it.
  double landed[2] = {ground[0], ground[1]};
  TNavPosition position;
  context->GetPosition(&position);
  LONG r = NavigIndexDb.GoTo(ground, datum, position, InternalDb, 12);
  // With a result from -7 to -1 the click ends here, without a target.
  if (r >= -7 && r <= -1) return;
  // The mouse has not moved but the map under it has, so the coordinates, the sheets and the tool
  // are brought up to date for the same point.
  SendMessage(handle, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
  // After the move the clicked place lies at another pixel, so it is converted back to find where
  // the target belongs.
  if (GroundToPixel(landed, datum, -1, 0, 4) == azulon::kConverted) {
    POINT p = {int(landed[0]), int(landed[1])};
    zoomTarget.Show(p);
  }
}

void TCartoWnd::OnLButtonDown(WPARAM keys, POINT point) {
  if (!ContextIsValid() && !(flags & MW_NOCONTEXT)) return;
  TTool* tool = GetCurrentTool();
  BOOL passOn = TRUE;
  if (CanNavigate() && !PtInRect(&frame, point)) {
    // The click that moved the map is also given to a navigation tool; for another tool it ends
    // with the move.
    passOn = tool && (tool->Kind() & TK_NAVIGATION);
    Navigate(point);
    // Asked for again, because navigating may have changed the current tool.
    tool = GetCurrentTool();
  }
  if (!tool || !passOn) return;
  // While layers are cycling, only a tool whose kind is exactly TK_NAVIGATION gets the click.
  if (LayersCycling() && tool->Kind() != TK_NAVIGATION) return;
  // MW_LBUTTON records that a tool got the press, and the matching release is passed on only then.
  // A call with keys 0xFFFF reaches the tool without being recorded.
  if (keys != 0xFFFF) flags |= MW_LBUTTON;
  tool->LButtonDown(WORD(keys), &point);
}

void TCartoWnd::OnMouseMove(WPARAM keys, POINT point) {
  if (StatWnd) {
    if (StatWnd->IsHintShown()) StatWnd->ShowHint(0, 0, 0);
    if (StatWnd->GetPaneId(2) == PANE_SCALE) StatWnd->ShowCoordinates(short(point.x), short(point.y));
  }
  if (!ContextIsValid()) return;
  if (sheetsWnd) sheetsWnd->Update(&point);
  TTool* tool = GetCurrentTool();
  // A drag whose press was not given to a tool here is kept from it.
  if (tool && !(keys == MK_LBUTTON && !(flags & MW_LBUTTON))) tool->MouseMove(WORD(keys), &point);
}

void TCartoWnd::RunCallbacks(WPARAM wParam) {
  // A callback may remove entries: each one is called only while it is still registered.
  TCallback run[MAX_CALLBACKS];
  short n = callbackCount;
  std::memcpy(run, callbacks, sizeof run);
  for (short i = 0; i < n; ++i) {
    BOOL registered = FALSE;
    for (short j = 0; j < callbackCount; ++j)
      if (callbacks[j].procedure == run[i].procedure && callbacks[j].data == run[i].data)
        registered = TRUE;
    if (registered) run[i].procedure(WORD(wParam), run[i].data);
  }
}

LRESULT TCartoWnd::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case UM_MAPSTARTUP:
      RunStartup();
      return 0;
    case WM_MOVE:
      // A width of 0 means that no placement has been set yet.
      if (placement.width) {
        MoveToPlacement(handle, placement);
        // Shows the window again after the main window hid it for a move, without activating it,
        // but not before the main player is ready.
        if (MainPlayerReady()) ShowWindow(handle, SW_SHOWNA);
      }
      return 0;
    case WM_ERASEBKGND: {
      HDC dc = (HDC)(UINT_PTR)wParam;
      RECT r;
      // Fills just the part that needs erasing. Returning 1 tells Windows that the background is
      // done.
      GetClipBox(dc, &r);
      HBRUSH old = (HBRUSH)SelectObject(dc, keyBrush);
      PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
      SelectObject(dc, old);
      return 1;
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(wParam, MAKEPOINT(lParam));
      return 0;
    case WM_LBUTTONUP: {
      TTool* tool = GetCurrentTool();
      // Follows the same rule on cycling layers as the press. The flag is cleared even when no
      // tool gets the release.
      if ((flags & MW_LBUTTON) && tool && (!LayersCycling() || tool->Kind() == TK_NAVIGATION)) {
        POINT p = MAKEPOINT(lParam);
        tool->LButtonUp(WORD(wParam), &p);
      }
      flags &= ~MW_LBUTTON;
      return 0;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, MAKEPOINT(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      if (TTool* tool = GetCurrentTool(); tool && ContextIsValid()) {
        POINT p = MAKEPOINT(lParam);
        tool->RButtonDown(WORD(wParam), &p);
      }
      return 0;
    case UM_RUNCALLBACKS:
      RunCallbacks(wParam);
      return 0;
    case WM_DESTROY:
      if (keyBrush) DeleteObject(keyBrush);
      if (framePen) DeleteObject(framePen);
      LoadCentreMark(FALSE);
      keyBrush = 0;
      framePen = 0;
      // The shared DC is cleared only if it is still this window's; one set later by other code
      // stays.
      if (drawDC == ownDC) drawDC = 0;
      ownDC = 0;
      return 0;
  }
  return TWindow::wndProc(message, wParam, lParam);
}

void TCartoWnd::ResetFrame() {
  // No point lies in an empty rectangle, so every click now counts as outside the frame.
  SetRectEmpty(&frame);
  if (handle) InvalidateRect(handle, 0, TRUE);
}

void TCartoWnd::SetFrameRect(const void* calibration) {
  const BYTE* b = static_cast<const BYTE*>(calibration);
  short v[4];
  // Left, top, right and bottom are four 16-bit values from byte 52 of the record on.
  std::memcpy(v, b + 52, sizeof v);
  SetRect(&frame, v[0], v[1], v[2], v[3]);
  Redraw(0, 0);
}

void TCartoWnd::Redraw(PAINTSTRUCT* p, short borders) {
  // With a paint structure the layers are drawn now. Without one the window is just marked for
  // repainting: the four frame strips when borders is set, else all of it.
  if (p) {
    if (ContextIsValid()) DrawLayers(p->hdc);
    return;
  }
  if (!handle) return;
  const int L = frame.left, T = frame.top, R = frame.right, B = frame.bottom;
  if (borders) {
    // The strips match the 2-pixel pen: for a frame from x = 100 to 300 the left edge covers 99
    // and 100, the right edge 298 and 299.
    const RECT strips[4] = {
        {L - 1, T - 1, R, T + 1}, {L - 1, T - 1, L + 1, B}, {L - 2, B - 2, R, B}, {R - 2, T, R, B}};
    for (const RECT& s : strips) InvalidateRect(handle, &s, TRUE);
    return;
  }
  InvalidateRect(handle, 0, TRUE);
  BOOL centreMark = (Preferences.flags & PF_CENTREMARK) != 0;
  if (HasFrame()) {
    if (flags & MW_FRAME) {
      DrawFrame(0);
      // Only what was drawn is kept from the repaint.
      if (ContextIsValid()) {
        RECT outer = {L - 1, T - 1, R, B};
        RECT inner = {L + 1, T + 1, R - 2, B - 2};
        // Validating the outer rectangle and then invalidating the inner one leaves just the ring
        // of the frame valid. In the reverse order the inside would not be repainted.
        ValidateRect(handle, &outer);
        InvalidateRect(handle, &inner, TRUE);
      }
    } else if (centreMark) {
      DrawCentreMark(0);
    }
  }
  if (centreMark && CanDrawCentreMark()) {
    DWORD c = GetCentrePixel(CurrentContext);
    int cx = short(LOWORD(c)), cy = short(HIWORD(c));
    // Right and bottom are exclusive, so + 6 includes the fifth pixel: a centre at x = 348 gives
    // 343 to 353.
    RECT mark = {cx - 5, cy - 5, cx + 6, cy + 6};
    ValidateRect(handle, &mark);
  }
}

void TCartoWnd::DrawFrame(HDC hdc) {
  if (!hdc) hdc = ownDC;
  if (hdc && (flags & MW_FRAME) && ContextIsValid()) {
    // The hollow brush leaves the inside of the frame untouched.
    HBRUSH oldBrush = (HBRUSH)SelectObject(hdc, GetStockObject(HOLLOW_BRUSH));
    HPEN oldPen = (HPEN)SelectObject(hdc, framePen);
    Rectangle(hdc, frame.left, frame.top, frame.right, frame.bottom);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
  }
  // Drawn even when the frame itself was not, since the mark has conditions of its own.
  if (Preferences.flags & PF_CENTREMARK) DrawCentreMark(hdc);
}

BOOL TCartoWnd::CanDrawCentreMark() const {
  // The preference is not tested here; the callers in Redraw and DrawFrame do that.
  return (flags & MW_CENTREMARK) && ContextIsValid() && centreMark;
}

void TCartoWnd::DrawCentreMark(HDC hdc) {
  if (!hdc) hdc = ownDC;
  if (!hdc || !CanDrawCentreMark()) return;
  DWORD c = GetCentrePixel(CurrentContext);
  // The cast to short keeps a centre left of or above the window negative.
  int cx = short(LOWORD(c)), cy = short(HIWORD(c));
  HDC mem = CreateCompatibleDC(hdc);
  if (!mem) return;
  HBITMAP old = (HBITMAP)SelectObject(mem, centreMark);
  // In a copy from a monochrome bitmap, 1 bits take the background colour and 0 bits the text
  // colour. Both are put back afterwards because the window's own DC keeps its settings between
  // uses.
  COLORREF oldBk = SetBkColor(hdc, GetVideoKeyColor());
  COLORREF oldText = SetTextColor(hdc, MAP_FRAMECOLOR);
  BitBlt(hdc, cx - 5, cy - 5, CENTREMARK_SIZE, CENTREMARK_SIZE, mem, 0, 0, SRCCOPY);
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void TCartoWnd::LoadCentreMark(BOOL on) {
  // Acts only on a change, so repeated calls neither load the bitmap twice nor delete it twice.
  if (on && !centreMark) {
    centreMark = LoadBitmap(hInst, MAKEINTRESOURCE(IDB_CENTREMARKBMP));
  } else if (!on && centreMark) {
    DeleteObject(centreMark);
    centreMark = 0;
  }
}

void TCartoWnd::SetFlags(WORD mask, short on) { SetFlagBits(mask, on, &flags); }

void TCartoWnd::SetClassCursor(HCURSOR c) {
  if (handle) SetClassWord(handle, GCW_HCURSOR, WORD((UINT_PTR)c));
}

void TCartoWnd::SelectCursor(HCURSOR c) {
  cursor = c;
  SetCursor(c);
  // Windows sets the class cursor again when the mouse moves over the window, so SetCursor alone
  // would not last.
  SetClassCursor(c);
}

short TCartoWnd::SetCursorAt(HCURSOR inside, HCURSOR outside, POINT* point) {
  HCURSOR c = PtInRect(&frame, *point) ? inside : outside;
  if (c == cursor) return 0;
  SelectCursor(c);
  return 1;
}

short TCartoWnd::PaintVideoBackground(HDC hdc, HWND control, short force) {
  RECT wr, map, r;
  GetWindowRect(control, &wr);
  // The placement is in screen coordinates, like the rectangle from GetWindowRect, so the two can
  // be intersected directly.
  SetRect(&map, placement.x, placement.y, placement.x + placement.width,
          placement.y + placement.height);
  BOOL meet = IntersectRect(&r, &wr, &map);
  if (!hdc) {
    // The control is inside only if the intersection is the whole control. For a map from x = 102
    // on, a control from 90 to 130 is cut to 102 and counts as outside. Its client area, less a
    // 1-pixel edge, is then invalidated; force does this for an inside control too.
    short outside = (meet && EqualRect(&r, &wr)) ? 0 : 1;
    if (outside || force) {
      RECT c;
      GetClientRect(control, &c);
      InflateRect(&c, -1, -1);
      InvalidateRect(control, &c, TRUE);
    }
    return outside;
  }
  if (!meet) return 0;
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  // The DC belongs to the control, so the common part is converted to its client coordinates
  // before it is filled with the key colour.
  ScreenToClient(control, &a);
  ScreenToClient(control, &b);
  HBRUSH old = (HBRUSH)SelectObject(hdc, keyBrush);
  Rectangle(hdc, a.x, a.y, b.x, b.y);
  SelectObject(hdc, old);
  return 1;
}

void TCartoWnd::PlacePopup(short dy, const TPopupSize* size, TWinBase* popup, POINT point) {
  if (!popup) return;
  short h, v;
  if (size) {
    h = size->halfWidth;
    v = size->height;
  } else {
    RECT r;
    GetWindowRect(popup->GetHandle(), &r);
    h = short((r.right - r.left) >> 1);
    v = short(r.bottom - r.top);
  }
  // Keeps half the popup's width free on both sides: with a width of 698 and h = 100, x = 650
  // becomes 598 and x = 30 becomes 100. The left limit is applied last and wins when the popup is
  // too wide.
  if (point.x > placement.width - h) point.x = placement.width - h;
  if (point.x < h) point.x = h;
  ClientToScreen(handle, &point);
  point.y += dy;
  short anchor = 1;
  short statusTop = StatWnd ? StatWnd->GetPlacement().y : short(GetSystemMetrics(SM_CYSCREEN));
  // If the popup would reach into the status window it goes to the other side of the point. With y
  // = 500, dy = 10, v = 60 and a status top of 548, 510 + 60 is too low, so y becomes 490 and the
  // anchor changes to 5.
  if (point.y + v > statusTop) {
    point.y -= 2 * dy;
    anchor = 5;
  }
  popup->MoveToPoint(MAKELONG(point.x, point.y), anchor);
}

short TCartoWnd::AddCallback(TMapCallback procedure, WORD data) {
  if (callbackCount >= MAX_CALLBACKS) return 0;
  callbacks[callbackCount].procedure = procedure;
  callbacks[callbackCount].data = data;
  ++callbackCount;
  return 1;
}

short TCartoWnd::RemoveCallback(TMapCallback procedure) {
  for (short i = 0; i < callbackCount; ++i) {
    if (callbacks[i].procedure != procedure) continue;
    // Closes the gap and keeps the order of the others. The first entry with this procedure goes,
    // whatever its data; a second one needs another call.
    for (short j = i; j + 1 < callbackCount; ++j) callbacks[j] = callbacks[j + 1];
    --callbackCount;
    callbacks[callbackCount].procedure = 0;
    callbacks[callbackCount].data = 0;
    return 1;
  }
  return 0;
}

short SetNavigationState(WORD flags) {
  TGeoContext* context = GetGeoContext();
  BOOL on = (flags & 0x1) != 0;
  // Compared before SetNavigationEnabled, which may alter the answer. The double negation makes
  // any non-zero result 1, the value that on has.
  BOOL changed = !!context->IsValid() != on;
  context->SetNavigationEnabled(on);
  // Bit 0x8 forces the announcements below even when nothing changed; bit 0x4 lets the toolboxes
  // follow the state.
  if (!changed && !(flags & 0x8)) return 0;
  if (TDdeServer::HasCartoParamAdvise()) {
    TDdeServer::SetChanged();
    TDdeServer::PostCartoParamAdvise();
  }
  if (flags & 0x4) {
    if (!on) {
      CloseToolBoxes();
    } else if (RibbonTemplate() >= 6050 && PaletteTemplate() >= 6100) {
      if (StatWnd && StatWnd->GetPaneId(2) != PANE_SCALE) StatWnd->ResetPanes(0);
    } else {
      OpenNavToolBoxes();
    }
  }
  if (GetMainWnd()) GetMainWnd()->EnableMenus(-1);
  return 1;
}

// Without a map window nothing is registered and the result is 0, the same as for a full table.
short MapAddCallback(TMapCallbackProc procedure, WORD data) {
  return CartoWnd ? CartoWnd->AddCallback(procedure, data) : 0;
}

short MapRemoveCallback(TMapCallbackProc procedure) {
  return CartoWnd ? CartoWnd->RemoveCallback(procedure) : 0;
}
