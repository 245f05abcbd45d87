/*
 * Keeps the snap marker and the rubber band for the snapping tools and starts the polyline in the
 * work chain. Press, move and release share the band's ends: each draws the segment inverted, and
 * the same segment must be drawn once more to remove it, so bandEnd has to hold the end last
 * drawn. The marker follows the same rule through its shown bit. The state is file-wide, so all
 * snapping tools work on one marker and one band.
 */
#include "snaptool.h"

#include "appwnd.h"
#include "cartownd.h"
#include "chaindrw.h"
#include "maphost.h"
#include "vecpick.h"
#include "vectoctl.h"

namespace {

TSnapMarker marker;
POINT bandStart = {0, 0}, bandEnd = {0, 0};
WORD bandState = 0;
POINT pressPoint = {0, 0};

HDC MapDC() { return CartoWnd ? CartoWnd->GetOwnDC() : GetDrawDC(); }

}  // namespace

TSnapMarker& SnapMarker() { return marker; }

// Inverts the outline, so a second call at the same place with the same shape removes it. Hide and
// Show keep the shown bit in step with these calls.
void TSnapMarker::Draw() {
  HDC dc = MapDC();
  if (!dc || x == NotPlaced) return;
  int rop = SetROP2(dc, R2_NOT);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // GDI leaves out the right and bottom edges, so x - 7 to x + 8 covers 15 pixels centred on x.
  if (flags & SM_CIRCLE) Ellipse(dc, x - 7, y - 7, x + 8, y + 8);
  else Rectangle(dc, x - 7, y - 7, x + 8, y + 8);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SetROP2(dc, rop ? rop : R2_COPYPEN);
}

void TSnapMarker::ShowAt(POINT p, BOOL circle) {
  if (IsShown() && x == p.x && y == p.y && ((flags & SM_CIRCLE) != 0) == (circle != 0)) return;
  // Has to come before the position and shape change, since the old marker is erased from the
  // stored values.
  Hide();
  x = short(p.x);
  y = short(p.y);
  flags = WORD(circle ? SM_CIRCLE : 0);
  Show();
}

void TSnapMarker::Hide() {
  if (!IsShown()) return;
  Draw();
  flags &= WORD(~SM_SHOWN);
}

void TSnapMarker::Show() {
  if (IsShown() || x == NotPlaced) return;
  Draw();
  flags |= SM_SHOWN;
}

POINT& TSnapTool::Start() { return bandStart; }
POINT& TSnapTool::End() { return bandEnd; }
WORD& TSnapTool::BandState() { return bandState; }

short TSnapTool::Snap(POINT* point, BOOL beep, short except) {
  if (!(VectorToolOptions() & VO_AUTOSNAP)) return 0;
  TChain& work = WorkChain();
  // Squared distances are compared. A candidate must be below 32767, and the strict test keeps the
  // first of several equally near vertices.
  int d = 0x7FFF;
  short vertex = -1;
  if (work.VertexCount() >= 2) {
    for (WORD i = 0; i < work.VertexCount(); ++i) {
      if (short(i) == except) continue;
      const TVertex* v = work.Vertex(i);
      int dx = v->x - point->x, dy = v->y - point->y;
      if (v->x < point->x - PICK_LOW || v->x >= point->x + PICK_HIGH || v->y < point->y - PICK_LOW ||
          v->y >= point->y + PICK_HIGH)
        continue;
      if (dx * dx + dy * dy < d) {
        d = dx * dx + dy * dy;
        vertex = short(i);
      }
    }
  }
  // The search moves its argument onto the key, so it gets a copy; the caller's point changes only
  // if a snap is chosen.
  POINT k = *point;
  LONG key = FindKeyNear(&k, FALSE);
  int e = 0x7FFF;
  if (key >= 0) e = (k.x - point->x) * (k.x - point->x) + (k.y - point->y) * (k.y - point->y);
  short answer = 0;
  // On a tie the polyline's own vertex wins: with both squared distances 25, e < d is false.
  if (key >= 0 && e < d) {
    *point = k;
    answer = SN_KEY;
    if (VertexKeys().First()[key].node >= 0) answer |= SN_NODE;
  } else if (vertex >= 0) {
    *point = work.Vertex(WORD(vertex))->Point();
    answer = SN_POLYLINE;
  }
  if (answer && beep) MessageBeep(0);
  return answer;
}

void TSnapTool::MoveCursorTo(POINT point) {
  if (!CartoWnd || !CartoWnd->GetHandle()) return;
  ClientToScreen(CartoWnd->GetHandle(), &point);
  SetCursorPos(point.x, point.y);
}

// Without a ground position nothing is appended, and the refused bit stays set until the next
// press clears it.
BOOL TSnapTool::AppendScreenPoint(POINT point) {
  TVertex v(point, -1);
  if (v.state & VS_NOGROUND) {
    bandState |= RB_REFUSED;
    return FALSE;
  }
  v.Project();
  v.state |= VS_DRAWABLE;
  WorkChain().vertices.Append(v);
  return TRUE;
}

void TSnapTool::AppendGroundPoint(POINT, const double* ground) {
  TVertex v;
  v.flags = TDbItem::DI_NEW;
  v.ProjectPoint(ground);
  v.state |= VS_DRAWABLE;
  WorkChain().vertices.Append(v);
}

void TSnapTool::OnLButtonDown(WORD, POINT* point) {
  if (TAppWindow* app = GetMainWnd()) app->LockKeyboard(1);
  bandState &= WORD(~RB_REFUSED);
  ConfineCursor();
  pressPoint = *point;
  // Only the first point of a polyline is moved onto a nearby key here; later presses keep the
  // band's start at the last vertex.
  if (WorkChain().VertexCount() == 0) {
    if (FindKeyNear(point, TRUE) >= 0) MoveCursorTo(*point);
    pressPoint = *point;
    bandStart = *point;
  }
  DrawSnapped(bandStart, *point, TRUE);
  bandEnd = *point;
}

void TSnapTool::OnMouseMove(WORD keys, POINT* point) {
  TTool::MouseMove(keys, point);
  if (keys & MK_LBUTTON) {
    // Erases the band at its old end before drawing it to the new one.
    DrawSnapped(bandStart, bandEnd, TRUE);
    DrawSnapped(bandStart, *point, TRUE);
    bandEnd = *point;
  }
  // Snapping works on a copy, so the marker shows the possible target without moving the caller's
  // point.
  POINT copy = *point;
  short found = Snap(&copy, FALSE, -1);
  RECT frame = {0, 0, 0, 0};
  if (CartoWnd) CartoWnd->GetFrameRect(&frame);
  BOOL navigates = CartoWnd && CartoWnd->CanNavigate();
  if (found && (!navigates || PtInRect(&frame, copy))) marker.ShowAt(copy, (found & SN_NODE) != 0);
  else marker.Hide();
}

void TSnapTool::OnLButtonUp(WORD, POINT* point) {
  if (TAppWindow* app = GetMainWnd()) app->LockKeyboard(0);
  // Lifts the confinement set by the press, as the call above it undoes the keyboard lock.
  ClipCursor(nullptr);
  DrawSnapped(bandStart, bandEnd, TRUE);
  if (WorkChain().VertexCount() == 0) {
    LONG dx = point->x - pressPoint.x, dy = point->y - pressPoint.y;
    // A drag counts from a squared length of 10: a move of (3, 1) gives 10 and starts the
    // polyline, (3, 0) gives 9 and does not.
    if (dx * dx + dy * dy >= 10) {
      double ground[2];
      // The ground position of a key at the press point is preferred to one computed back from the
      // pixel.
      if (GroundAtKey(pressPoint, ground)) AppendGroundPoint(pressPoint, ground);
      else AppendScreenPoint(pressPoint);
      bandStart = pressPoint;
    }
  }
}

void TSnapTool::Reset() {
  TChain& work = WorkChain();
  // The projection must come first, because the band starts at the last vertex's new screen
  // position.
  ProjectChain(work);
  if (WORD n = work.VertexCount()) bandStart = work.Vertex(WORD(n - 1))->Point();
}
