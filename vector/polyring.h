// The screen outline of a polygon in the frame: its sides walked in ring order, cut at the frame's
// border, with frame corners inserted where the outline runs outside; and what is built on it
// (fill, highlight, hit test, screen rectangle).
#pragma once

#include <windows.h>

class TPolygon;

// The ring's points in a moveable global block, built by the constructor and freed by the
// destructor. A block that cannot be had gives an empty ring.
class TScreenRing {
 public:
  explicit TScreenRing(TPolygon& polygon);
  ~TScreenRing();
  TScreenRing(const TScreenRing&) = delete;
  TScreenRing& operator=(const TScreenRing&) = delete;
  short Count() const { return count; }
  const POINT* Points() const { return points; }

 private:
  HGLOBAL block = 0;
  POINT* points = nullptr;
  short count = 0;
};

// Azimuth (radians, [0, 2 pi)) of ground point q {lat, long} seen from p.
double GroundAzimuth(const double* p, const double* q);
// b - a brought into [-pi, pi].
double AzimuthChange(double a, double b);

// The polygon's ring with Polygon() and the DC's pen and brush.
void FillPolygon(HDC hdc, TPolygon& polygon);
// FillPolygon with a red 3-pixel pen, inverting; the copy mode and the drawing DC restored after.
void HighlightPolygon(HDC hdc, TPolygon& polygon);
// The ring contains the point (alternate fill).
BOOL PolygonContains(POINT point, TPolygon& polygon);
// The smallest rectangle holding the ring, widened by 3 pixels; empty for an empty ring.
RECT PolygonScreenRect(TPolygon& polygon);
