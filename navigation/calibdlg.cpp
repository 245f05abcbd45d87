// The calibration window (dialog 105): five marker panes over the live picture, one per reference
// point, each showing a cross the user moves with the scroll bars, the arrow keys or the mouse.
#include <cstring>
#include <initializer_list>

#include "board.h"
#include "calibtool.h"
#include "cartownd.h"
#include "framewk.h"
#include "msgbuf.h"
#include "quorlib.h"
#include "../resources/calibrationres.h"

namespace {

// Distances in pixels. GRAB is how far from the centre of the cross a press may land on each axis,
// and TOLERANCE is the largest misalignment CheckCalibrationPoints accepts.
enum { MARGIN = 8, CROSS_ARM = 10, GRAB = 6, LINE_STEP = 1, PAGE_STEP = 5, TOLERANCE = 4 };
enum { BUTTON_W = 64, BUTTON_H = 28 };

short Abs(LONG v) { return short(v < 0 ? -v : v); }

}  // namespace

// Checks that the corners form an upright rectangle, then that the centre lies where the diagonals
// cross. The first failure is returned with its axis and the one or two points to show; message 0
// means that the points are accepted.
TCalibCheck CheckCalibrationPoints(const POINT p[CALIB_POINTS]) {
  struct TPair {
    short a, b;
    char axis;
  };
  // Left edge, right edge, top edge, bottom edge: the two ends must agree on the axis named. Left
  // corners at x 100 and 104 pass, while 100 and 105 give {IDS_CORNERDIFF, 'X', 0, 2}.
  static const TPair pairs[] = {{0, 2, 'X'}, {1, 3, 'X'}, {0, 1, 'Y'}, {2, 3, 'Y'}};
  for (const TPair& q : pairs) {
    LONG d = q.axis == 'X' ? p[q.a].x - p[q.b].x : p[q.a].y - p[q.b].y;
    if (Abs(d) > TOLERANCE) return {IDS_CORNERDIFF, q.axis, q.a, q.b};
  }
  // The diagonals: point 2 to point 3 and point 1 to point 4.
  float d1x = float(p[2].x - p[1].x), d1y = float(p[2].y - p[1].y);
  float d2x = float(p[3].x - p[0].x), d2y = float(p[3].y - p[0].y);
  // Cross product of the diagonals. It is zero when they are parallel or one has no length, and
  // the division below would then have no meaning.
  float denominator = d1x * d2y - d1y * d2x;
  if (denominator == 0.0f) return {IDS_CENTREDIFF, 'X', 4, -1};
  // Fraction of the way from p[1] to p[2] at which the diagonals meet. With corners (0,0),
  // (100,0), (0,80), (100,80) it is -8000 / -16000 = 0.5, which gives the centre 50, 40.
  float t = (float(p[0].x - p[1].x) * d2y - float(p[0].y - p[1].y) * d2x) / denominator;
  LONG cx = LONG(float(p[1].x) + t * d1x);
  LONG cy = LONG(float(p[1].y) + t * d1y);
  if (Abs(cx - p[4].x) > TOLERANCE) return {IDS_CENTREDIFF, 'X', 4, -1};
  if (Abs(cy - p[4].y) > TOLERANCE) return {IDS_CENTREDIFF, 'Y', 4, -1};
  return {0, 0, -1, -1};
}

// The constructor runs the whole dialog. The brushes and the cursor must exist before Execute,
// because the dialog's messages use them.
TCalibrationDlg::TCalibrationDlg(HWND owner, const short initial[CALIB_POINTS][2]) {
  std::memcpy(mapPoints, initial, sizeof mapPoints);
  key = GetVideoKeyColor();
  pattern = LoadBitmap(hInst, MAKEINTRESOURCE(IDB_CALPATTERN));
  if (pattern) patternBrush = CreatePatternBrush(pattern);
  keyBrush = CreateSolidBrush(key);
  dragCursor = LoadCursor(hInst, MAKEINTRESOURCE(IDC_CALDRAG));
  Execute(owner, MAKEINTRESOURCE(IDD_CALIBRATION), 0);
  // OnInit hid the map window; it comes back however the dialog ended.
  if (CartoWnd && IsWindow(CartoWnd->GetHandle())) ShowWindow(CartoWnd->GetHandle(), SW_SHOW);
}

TCalibrationDlg::~TCalibrationDlg() {
  if (patternBrush) DeleteObject(patternBrush);
  if (pattern) DeleteObject(pattern);
  if (keyBrush) DeleteObject(keyBrush);
  if (dragCursor) DestroyCursor(dragCursor);
}

short TCalibrationDlg::PaneOf(HWND h) const {
  for (short i = 0; i < CALIB_POINTS; ++i)
    if (h && panes[i] == h) return i;
  return -1;
}

// Greatest coordinate the cross may take, kept clear of the scroll bar at the pane's edge. A pane
// 208 wide with a 16-pixel bar gives 208 - 16 - 4 + 1 = 189.
short TCalibrationDlg::Limit(short bar) const {
  return bar == SB_HORZ ? short(paneSize.cx - scrollSize.cx - 4 + 1) : short(paneSize.cy - scrollSize.cy - 4 + 1);
}

// The stored x also carries the NotPlaced bit, so coordinates must be read through here and not
// from points directly.
POINT TCalibrationDlg::PanePoint(short i) const {
  return POINT{points[i][0] & ~NotPlaced, points[i][1]};
}

// Position of the pane's client area within the map window's client area. Adding it to a pane
// point gives map pixels, subtracting it does the reverse: a pane at screen x 208 over a map at
// 200 gives 8.
POINT TCalibrationDlg::PaneOrigin(short i) const {
  POINT pane = {0, 0};
  ClientToScreen(panes[i], &pane);
  POINT map = {0, 0};
  if (CartoWnd && IsWindow(CartoWnd->GetHandle())) {
    ClientToScreen(CartoWnd->GetHandle(), &map);
  } else if (CartoWnd) {
    // The placement holds the 1-pixel border.
    map = POINT{CartoWnd->GetPlacement().x + 1, CartoWnd->GetPlacement().y + 1};
  }
  return POINT{pane.x - map.x, pane.y - map.y};
}

void TCalibrationDlg::Layout() {
  TPlacement p = CartoWnd ? CartoWnd->GetPlacement() : TPlacement{0, 0, 698, 472};
  SetWindowPos(handle, 0, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(handle, &client);
  short cw = short(client.right), ch = short(client.bottom);
  // A little under a third of the client area, rounded down to a multiple of 8: a width of 698
  // gives 211, then 208.
  paneSize.cx = short(int(cw / 3.3) & ~7);
  paneSize.cy = short(int(ch / 3.3) & ~7);
  scrollSize.cx = short(GetSystemMetrics(SM_CXVSCROLL));
  scrollSize.cy = short(GetSystemMetrics(SM_CYHSCROLL));
  short right = short(cw - MARGIN - paneSize.cx), bottom = short(ch - MARGIN - paneSize.cy);
  // Top left, top right, bottom left, bottom right, centre. CheckCalibrationPoints and the stored
  // points depend on this order.
  const POINT at[CALIB_POINTS] = {{MARGIN, MARGIN},
                                  {right, MARGIN},
                                  {MARGIN, bottom},
                                  {right, bottom},
                                  {(cw - paneSize.cx) / 2, (ch - paneSize.cy) / 2}};
  for (short i = 0; i < CALIB_POINTS; ++i) {
    panes[i] = GetDlgItem(handle, IDC_CALPANE + i);
    MoveWindow(GetDlgItem(handle, IDC_CALFRAME + i), at[i].x - MARGIN, at[i].y - MARGIN,
               paneSize.cx + 2 * MARGIN, paneSize.cy + 2 * MARGIN, FALSE);
    MoveWindow(panes[i], at[i].x, at[i].y, paneSize.cx, paneSize.cy, FALSE);
    // An empty range hides the scroll bar. OnFocus gives the range back to the pane that has the
    // focus.
    SetScrollRange(panes[i], SB_HORZ, 0, 0, FALSE);
    SetScrollRange(panes[i], SB_VERT, 0, 0, FALSE);
  }
  short frameW = 3 * MARGIN + 2 * BUTTON_W, frameX = short((cw - frameW) / 2);
  MoveWindow(GetDlgItem(handle, IDC_CALBUTTONFRAME), frameX, 0, frameW, BUTTON_H + 2 * MARGIN, FALSE);
  MoveWindow(GetDlgItem(handle, IDOK), frameX + MARGIN, MARGIN, BUTTON_W, BUTTON_H, FALSE);
  MoveWindow(GetDlgItem(handle, IDCANCEL), frameX + 2 * MARGIN + BUTTON_W, MARGIN, BUTTON_W, BUTTON_H, FALSE);
}

void TCalibrationDlg::OnInit() {
  // Must come first: it finds the pane handles and sets paneSize, on which the starting points
  // depend.
  Layout();
  if (panes[0]) paneCursor = (HCURSOR)(UINT_PTR)GetClassWord(panes[0], GCW_HCURSOR);
  // Earlier points are used only if all five are set; otherwise every pane starts afresh.
  BOOL before = TRUE;
  for (auto& point : mapPoints) before = before && point[0] != -1;
  if (before) state |= SetBefore;
  for (short i = 0; i < CALIB_POINTS; ++i) {
    colours[i] = green;
    if (before) {
      POINT o = PaneOrigin(i);
      points[i][0] = short(mapPoints[i][0] - o.x);
      points[i][1] = short(mapPoints[i][1] - o.y);
    } else {
      // The cross starts in the middle of the pane, and NotPlaced keeps OK disabled until the user
      // has moved it.
      points[i][0] = short((paneSize.cx / 2) | NotPlaced);
      points[i][1] = short(paneSize.cy / 2);
    }
  }
  if (CartoWnd && IsWindow(CartoWnd->GetHandle())) ShowWindow(CartoWnd->GetHandle(), SW_HIDE);
  EnableOk();
}

void TCalibrationDlg::EnableOk() {
  BOOL all = TRUE;
  for (auto& point : points) all = all && !(point[0] & NotPlaced);
  EnableWindow(GetDlgItem(handle, IDOK), all);
}

void TCalibrationDlg::Redraw(short i) {
  if (panes[i]) InvalidateRect(panes[i], 0, FALSE);
}

void TCalibrationDlg::OnPaintPane(short i, const PAINTSTRUCT* ps) {
  RECT r;
  GetClientRect(panes[i], &r);
  FillRect(ps->hdc, &r, keyBrush);
  POINT c = PanePoint(i);
  HBRUSH cross = CreateSolidBrush(colours[i]);
  // RECT excludes its right and bottom edges, so each arm is 21 pixels long and 3 thick: with c.x
  // at 50 the horizontal one covers 40 to 60.
  RECT h = {c.x - CROSS_ARM, c.y - 1, c.x + CROSS_ARM + 1, c.y + 2};
  RECT v = {c.x - 1, c.y - CROSS_ARM, c.x + 2, c.y + CROSS_ARM + 1};
  FillRect(ps->hdc, &h, cross);
  FillRect(ps->hdc, &v, cross);
  DeleteObject(cross);
}

// The pane with the focus shows a red cross and working scroll bars. Their range, 1 to Limit, is
// the one Move clamps to.
void TCalibrationDlg::OnFocus(short i, BOOL in) {
  if (in) {
    focus = i;
    colours[i] = red;
    POINT c = PanePoint(i);
    SetScrollRange(panes[i], SB_HORZ, 1, Limit(SB_HORZ), FALSE);
    SetScrollRange(panes[i], SB_VERT, 1, Limit(SB_VERT), FALSE);
    SetScrollPos(panes[i], SB_HORZ, c.x, TRUE);
    SetScrollPos(panes[i], SB_VERT, c.y, TRUE);
  } else {
    // Tested so that a loss of focus reported after another pane's gain does not clear the new
    // focus.
    if (focus == i) focus = -1;
    colours[i] = green;
    SetScrollRange(panes[i], SB_HORZ, 0, 0, TRUE);
    SetScrollRange(panes[i], SB_VERT, 0, 0, TRUE);
  }
  Redraw(i);
}

// The single way a point changes after OnInit, used by keys, scroll bars and mouse alike. It
// clamps to the pane, and storing x without NotPlaced is what marks the point as placed, even if
// only y changed.
void TCalibrationDlg::Move(short i, short x, short y) {
  short lx = Limit(SB_HORZ), ly = Limit(SB_VERT);
  x = x < 1 ? short(1) : x > lx ? lx : x;
  y = y < 1 ? short(1) : y > ly ? ly : y;
  points[i][0] = x;
  points[i][1] = y;
  if (focus == i) {
    SetScrollPos(panes[i], SB_HORZ, x, TRUE);
    SetScrollPos(panes[i], SB_VERT, y, TRUE);
  }
  Redraw(i);
  EnableOk();
}

// The arrow keys arrive here too, as line steps. A page step to the right takes x from 100 to 105,
// and Move does the clamping.
void TCalibrationDlg::Scroll(short i, short bar, WORD code, short position) {
  POINT c = PanePoint(i);
  short value = short(bar == SB_HORZ ? c.x : c.y);
  switch (code) {
    case SB_LINEUP: value = short(value - LINE_STEP); break;
    case SB_LINEDOWN: value = short(value + LINE_STEP); break;
    case SB_PAGEUP: value = short(value - PAGE_STEP); break;
    case SB_PAGEDOWN: value = short(value + PAGE_STEP); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: value = position; break;
    // Codes such as the end of a scroll must not reach Move, which would mark the point as placed.
    default: return;
  }
  if (bar == SB_HORZ) Move(i, value, short(c.y));
  else Move(i, short(c.x), value);
}

void TCalibrationDlg::OnButtonDown(HWND pane, POINT p) {
  short i = PaneOf(pane);
  // A drag starts only in the pane that already has the focus, and only near its cross. A click in
  // another pane gives it the focus on release.
  if (i < 0 || i != focus) return;
  POINT c = PanePoint(i);
  if (Abs(p.x - c.x) > GRAB || Abs(p.y - c.y) > GRAB) return;
  state |= Dragging;
  SetCapture(pane);
  RECT r;
  GetClientRect(pane, &r);
  // ClipCursor takes screen coordinates, so both corners of the client rectangle are converted.
  MapWindowPoints(pane, 0, reinterpret_cast<POINT*>(&r), 2);
  ClipCursor(&r);
  // The class cursor is replaced as well, since Windows restores it at each mouse move. OnButtonUp
  // puts paneCursor back.
  SetClassWord(pane, GCW_HCURSOR, WORD((UINT_PTR)dragCursor));
  SetCursor(dragCursor);
}

void TCalibrationDlg::OnButtonUp(HWND pane, POINT p) {
  short i = PaneOf(pane);
  if (i < 0) return;
  if (!(state & Dragging)) {
    SetFocus(pane);
    return;
  }
  // Everything OnButtonDown took is given back here: the flag, the capture, the clipping and the
  // class cursor. The cross is then put at the release point.
  state &= BYTE(~Dragging);
  ReleaseCapture();
  ClipCursor(0);
  SetClassWord(pane, GCW_HCURSOR, WORD((UINT_PTR)paneCursor));
  SetCursor(paneCursor);
  Move(i, short(p.x), short(p.y));
}

void TCalibrationDlg::OnOk() {
  for (auto& point : points)
    if (point[0] & NotPlaced) return;
  // Takes the focus from the pane, so that its bars go and its cross is no longer red.
  SetFocus(GetDlgItem(handle, IDOK));
  POINT map[CALIB_POINTS];
  for (short i = 0; i < CALIB_POINTS; ++i) {
    colours[i] = green;
    Redraw(i);
    POINT o = PaneOrigin(i), c = PanePoint(i);
    map[i] = POINT{c.x + o.x, c.y + o.y};
  }
  TCalibCheck check = CheckCalibrationPoints(map);
  if (check.message) {
    // The centre check names one point only, and -1 stands for the absent second.
    for (short k : {check.first, check.second}) {
      if (k < 0) continue;
      colours[k] = magenta;
      Redraw(k);
      UpdateWindow(panes[k]);
    }
    char text[256];
    LoadString(hInst, check.message, text, sizeof text);
    // The first '%' of the text is replaced in place by the letter of the axis at fault.
    if (char* mark = std::strchr(text, '%')) *mark = check.axis;
    ShellMessageBox(handle, text, 0, MB_ICONSTOP);
    for (short k : {check.first, check.second}) {
      if (k < 0) continue;
      colours[k] = green;
      Redraw(k);
    }
    // Back to the first point at fault, ready to be moved; OnFocus turns its cross red.
    SetFocus(panes[check.first]);
    return;
  }
  // mapPoints is written only once the check has passed, so a refused or cancelled attempt leaves
  // the initial points there.
  for (short i = 0; i < CALIB_POINTS; ++i) {
    mapPoints[i][0] = short(map[i].x);
    mapPoints[i][1] = short(map[i].y);
  }
  EndDialog(handle, 1);
}

LRESULT TCalibrationDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit();
      return TRUE;
    case WM_ERASEBKGND: {
      if (!patternBrush) return FALSE;
      RECT r;
      GetClientRect(handle, &r);
      UnrealizeObject(patternBrush);
      FillRect((HDC)(UINT_PTR)wParam, &r, patternBrush);
      return TRUE;
    }
    case WM_COMMAND:
      // Ending the dialog in the middle of a drag would skip OnButtonUp and leave the mouse
      // captured and clipped.
      if (state & Dragging) return TRUE;
      if (wParam == IDOK) {
        OnOk();
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(handle, 0);
        return TRUE;
      }
      return FALSE;
    case CTLN_PAINT: {
      // Control numbers follow the pane order, so the difference is the point's index. Other
      // controls fall outside the range.
      short i = short(short(wParam) - IDC_CALPANE);
      if (i >= 0 && i < CALIB_POINTS) OnPaintPane(i, reinterpret_cast<const PAINTSTRUCT*>(lParam));
      return TRUE;
    }
    case CTLN_FOCUSIN:
    case CTLN_FOCUSOUT: {
      short i = short(short(wParam) - IDC_CALPANE);
      if (i >= 0 && i < CALIB_POINTS) OnFocus(i, message == CTLN_FOCUSIN);
      return TRUE;
    }
    case CTLN_HSCROLL:
    case CTLN_VSCROLL: {
      short i = short(short(HIWORD(lParam)) - IDC_CALPANE);
      if (i >= 0 && i < CALIB_POINTS && i == focus)
        Scroll(i, message == CTLN_HSCROLL ? SB_HORZ : SB_VERT, WORD(wParam), short(LOWORD(lParam)));
      return TRUE;
    }
    case CTLN_KEYDOWN: {
      short i = short(short(HIWORD(lParam)) - IDC_CALPANE);
      if (i < 0 || i >= CALIB_POINTS) return FALSE;
      switch (wParam) {
        case VK_LEFT: Scroll(i, SB_HORZ, SB_LINEUP, 0); break;
        case VK_RIGHT: Scroll(i, SB_HORZ, SB_LINEDOWN, 0); break;
        case VK_UP: Scroll(i, SB_VERT, SB_LINEUP, 0); break;
        case VK_DOWN: Scroll(i, SB_VERT, SB_LINEDOWN, 0); break;
        // Keys other than the arrows are reported as not handled.
        default: return FALSE;
      }
      return TRUE;
    }
    case CTLN_LBUTTONDOWN:
      OnButtonDown((HWND)(UINT_PTR)wParam, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      return TRUE;
    case CTLN_LBUTTONUP:
      OnButtonUp((HWND)(UINT_PTR)wParam, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      return TRUE;
    case CTLN_MOUSEMOVE:
      // The cross follows the mouse during a drag. The casts to short keep coordinates signed, and
      // Move brings any that lie outside the pane back to its limits.
      if (state & Dragging) {
        short i = short(short(wParam) - IDC_CALPANE);
        if (i >= 0 && i < CALIB_POINTS)
          Move(i, short(LOWORD(lParam)), short(HIWORD(lParam)));
      }
      return TRUE;
  }
  return FALSE;
}
