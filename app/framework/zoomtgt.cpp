/*
 * Marks a point on the map with growing rings and then a cross, drawn straight into the map
 * window's own device context. The drawing inverts pixels, so repeating the same figure removes
 * it; radius and animTimer therefore have to describe exactly what is on the screen. Show applies
 * the configured delay and calls Start, Tick advances the rings, and Erase undoes them. An x of -1
 * means that no target is shown.
 */
#include "zoomtgt.h"

#include "maphost.h"

namespace {
TZoomTarget* animated = 0;  // the target the timer procedure serves

enum { ANIMATION_MS = 100, PROBE_MS = 10000 };

HDC MapDC() { return GetMapHost()->OwnDC(); }
}  // namespace

void DrawCross(HDC dc, POINT pos, short dx, short dy, short t, COLORREF colour) {
  if (!dc) return;
  // A displacement first paints over the cross at the old position with the key brush, then the
  // new one is drawn at pos plus (dx, dy).
  if (dx || dy) {
    HBRUSH key = GetMapHost()->KeyBrush();
    HBRUSH old = key ? (HBRUSH)SelectObject(dc, key) : 0;
    PatBlt(dc, pos.x - 5 - t / 2, pos.y - t / 2, t + 10, t, PATCOPY);
    PatBlt(dc, pos.x - t / 2, pos.y - 5 - t / 2, t, t + 10, PATCOPY);
    if (old) SelectObject(dc, old);
  }
  int cx = pos.x + dx, cy = pos.y + dy;
  if (colour == (COLORREF)-1) {
    // With t = 1 each arm is 11 pixels long and 1 thick. The centre pixel is inverted by both arms
    // and so keeps its colour.
    PatBlt(dc, cx - 5 - t / 2, cy - t / 2, t + 10, t, DSTINVERT);
    PatBlt(dc, cx - t / 2, cy - 5 - t / 2, t, t + 10, DSTINVERT);
    return;
  }
  HBRUSH brush = CreateSolidBrush(colour);
  HBRUSH old = (HBRUSH)SelectObject(dc, brush);
  PatBlt(dc, cx - 5 - t / 2, cy - t / 2, t + 10, t, PATCOPY);
  PatBlt(dc, cx - t / 2, cy - 5 - t / 2, t, t + 10, PATCOPY);
  SelectObject(dc, old);
  DeleteObject(brush);
}

void DrawRings(HDC dc, const TZoomTarget* target, short r, short step) {
  if (!dc || !target) return;
  HPEN pen = GetMapHost()->FramePen();
  HBRUSH oldBrush = (HBRUSH)SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  HPEN oldPen = pen ? (HPEN)SelectObject(dc, pen) : 0;
  // R2_NOT inverts whatever lies under the outline, so a second call with the same radius restores
  // the map.
  int oldRop = SetROP2(dc, R2_NOT);
  int x = target->X(), y = target->Y();
  Ellipse(dc, x - r + 1, y - r + 1, x + r + 1, y + r + 1);
  if (step) {
    short s = short(r + step);
    Ellipse(dc, x - s + 1, y - s + 1, x + s + 1, y + s + 1);
  }
  SetROP2(dc, oldRop);
  if (oldPen) SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

TZoomTarget::TZoomTarget() {
  // Finds out how many timers can be had at once. Both are released again straight away; only the
  // flags remain, for Show and Start to consult.
  UINT first = SetTimer(0, 0, PROBE_MS, TimerProc);
  UINT second = first ? SetTimer(0, 0, PROBE_MS, TimerProc) : 0;
  if (first) flags |= ZT_ONETIMER;
  if (second) flags |= ZT_TWOTIMERS;
  if (second) KillTimer(0, second);
  if (first) KillTimer(0, first);
}

TZoomTarget::~TZoomTarget() {
  if (animTimer) KillTimer(0, animTimer);
  if (timeoutTimer) KillTimer(0, timeoutTimer);
  if (animated == this) animated = 0;
}

void TZoomTarget::Show(POINT p) {
  short delay = GetMapHost()->ZoomDelay();
  // A delay of 0 shows nothing, 15 shows the target without a time limit, and other values are
  // seconds: 3 gives 3000 ms. A limited display needs a second timer besides the animation's.
  if (delay == 0) return;
  if (delay != 15 && !(flags & ZT_TWOTIMERS)) return;
  Start(p);
  if (delay != 15) {
    if (timeoutTimer) KillTimer(0, timeoutTimer);
    timeoutTimer = SetTimer(0, 0, UINT(delay) * 1000, TimerProc);
    // Without the timeout timer nothing would take the target away, so it is removed at once.
    if (!timeoutTimer) Erase(0);
  }
}

void TZoomTarget::Start(POINT p) {
  // When restoring, the position and radius were already set by Restore and must survive.
  if (!(flags & ZT_RESTORING)) {
    Erase(0);
    x = short(p.x);
    y = short(p.y);
    radius = 0;
  }
  dynamic = GetMapHost()->DynamicZoom() ? 1 : 0;
  if (flags & ZT_ONETIMER) {
    animated = this;
    if (!animTimer) animTimer = SetTimer(0, 0, ANIMATION_MS, TimerProc);
    if (animTimer) return;
  }
  // No animation timer is available, so the plain cross stands in for the rings.
  POINT pos = {x, y};
  DrawCross(MapDC(), pos, 0, 0, 1, (COLORREF)-1);
}

void CALLBACK TZoomTarget::TimerProc(HWND, UINT, UINT id, DWORD) {
  TZoomTarget* t = animated;
  // Timer callbacks carry no object, hence the global. A tick that arrives after Erase is ignored.
  if (!t || t->x == -1) return;
  if (id != t->animTimer) {
    if (id == t->timeoutTimer) t->Erase(0);
    return;
  }
  t->Tick();
}

void TZoomTarget::Tick() {
  HDC dc = MapDC();
  if (radius < limit) {
    // With radius 4 this inverts rings 4 and 6: the old ring vanishes and the next appears.
    DrawRings(dc, this, radius, 2);
    radius = short(radius + 2);
    return;
  }
  if (dynamic) {
    DrawRings(dc, this, radius, 0);
    radius = 0;
    return;
  }
  // The animation is over: the last ring stays and the cross joins it. Erase takes a zero
  // animTimer as the sign that the cross is there.
  KillTimer(0, animTimer);
  animTimer = 0;
  POINT pos = {x, y};
  DrawCross(dc, pos, 0, 0, 1, (COLORREF)-1);
  RedrawCentreMarkWithin(3);
}

// The centre mark drawn again when the target lies within dist pixels of the centre pixel.
void TZoomTarget::RedrawCentreMarkWithin(short dist) {
  TMapHost* map = GetMapHost();
  if (!map->ContextValid() || !map->CentreMark()) return;
  DWORD c = map->CentrePixel();
  // The words are signed, so a centre with negative coordinates compares correctly.
  int dx = x - short(LOWORD(c)), dy = y - short(HIWORD(c));
  if (dx >= -dist && dx <= dist && dy >= -dist && dy <= dist) map->DrawCentreMark();
}

void TZoomTarget::Erase(TSaved* save) {
  // Has to be noted before the timers are cleared, since the cross is on the screen only when no
  // animation was running.
  BOOL animating = animTimer != 0;
  if (save) {
    save->x = x;
    save->y = y;
    save->timers = short((animTimer ? 1 : 0) + (timeoutTimer ? 1 : 0));
    save->radius = radius;
    save->timeout = timeoutTimer ? 1 : 0;
  }
  if (animTimer) KillTimer(0, animTimer);
  if (timeoutTimer) KillTimer(0, timeoutTimer);
  animTimer = timeoutTimer = 0;
  if (x == -1) return;
  HDC dc = MapDC();
  DrawRings(dc, this, radius, 0);
  if (!animating) {
    POINT pos = {x, y};
    DrawCross(dc, pos, 0, 0, 1, (COLORREF)-1);
  }
  RedrawCentreMarkWithin(short(limit + 5));
  // Set last, because the drawing above still needs the position.
  x = -1;
}

short TZoomTarget::Restore(const TSaved* save) {
  // Returns 0 only if a target is already showing; having nothing to restore also counts as
  // success.
  if (x != -1) return 0;
  if (!save || save->x == -1) return 1;
  x = save->x;
  y = save->y;
  radius = save->radius;
  HDC dc = MapDC();
  POINT pos = {x, y};
  if (save->timers) {
    // The ring first: the animation's next tick removes it, a failed timer erases it.
    if (radius > 0) DrawRings(dc, this, radius, 0);
    // Keeps Start from erasing the ring just drawn and resetting the radius. A finished target
    // with a pending timeout goes through here too: its radius is at the limit, so the next tick
    // of a non-dynamic one just adds the cross again.
    flags |= ZT_RESTORING;
    // A pending timeout restarts with the full delay; only a running animation resumes alone.
    if (save->timeout)
      Show(pos);
    else
      Start(pos);
    flags &= ~ZT_RESTORING;
  } else {
    DrawCross(dc, pos, 0, 0, 1, (COLORREF)-1);
    if (flags & ZT_ONETIMER) DrawRings(dc, this, radius, 0);
  }
  return 1;
}

void TZoomTarget::PreparePaint(const PAINTSTRUCT* ps) {
  if (x == -1 || !ps) return;
  RECT square = {x - 5, y - 5, x + 5, y + 5};
  RECT cut;
  // Inverting within a partly repainted square would leave a broken cross, so all of it is
  // invalidated for another paint. With x = 100 the square spans 95 to 105; an update starting at
  // 98 cuts it.
  if (IntersectRect(&cut, &square, &ps->rcPaint) && !EqualRect(&cut, &square)) {
    HWND w = GetMapHost()->Window();
    if (w) InvalidateRect(w, &square, TRUE);
  } else if (HBRUSH key = GetMapHost()->KeyBrush()) {
    HBRUSH old = (HBRUSH)SelectObject(ps->hdc, key);
    PatBlt(ps->hdc, x - 13, y - 13, 4 * limit, 4 * limit, PATCOPY);
    SelectObject(ps->hdc, old);
  }
  // Same rule as in Erase: no cross while the rings are still moving.
  if (!animTimer) {
    POINT pos = {x, y};
    DrawCross(ps->hdc, pos, 0, 0, 1, (COLORREF)-1);
  }
  DrawRings(ps->hdc, this, radius, 0);
}
