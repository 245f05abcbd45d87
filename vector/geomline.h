// Straight lines through two points, and the angle between two azimuths.
#pragma once

#include <windows.h>

struct TRealPoint {
  double x, y;
};

// y = slope x + intercept through two pixels. FALSE (slope and intercept 0) when both have the
// same x: the line is vertical and has no slope.
BOOL LineThrough(POINT p1, POINT p2, double* slope, double* intercept);

// a x + b y + c = 0 through two real points.
class TLine {
 public:
  static constexpr double None = 1.797693e308;
  void Set(TRealPoint p, TRealPoint q);
  // The y at x; None when the line is vertical.
  double YAt(double x) const;
  // The x at y; None when the line is horizontal.
  double XAt(double y) const;

  double a = 0, b = 0, c = 0;
};

// |az1 - az2| in degrees, folded to at most 180.
double AngleBetween(double az1, double az2);
