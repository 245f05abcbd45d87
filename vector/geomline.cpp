/*
 * Computes lines through two points and the angle between two azimuths, treating vertical lines
 * apart to avoid dividing by zero.
 */
#include "geomline.h"

#include <cmath>

BOOL LineThrough(POINT p1, POINT p2, double* slope, double* intercept) {
  if (p1.x == p2.x) {
    *slope = 0;
    *intercept = 0;
    return FALSE;
  }
  *slope = double(p2.y - p1.y) / double(p2.x - p1.x);
  *intercept = double(p1.y) - *slope * double(p1.x);
  return TRUE;
}

void TLine::Set(TRealPoint p, TRealPoint q) {
  if (p.x != q.x) {
    b = 1;
    // Through (0, 1) and (2, 5): a = -2, b = 1, c = -1, and YAt(1) gives 3.
    if (p.y != q.y) {
      a = -(q.y - p.y) / (q.x - p.x);
      c = -a * p.x - p.y;
    } else {
      a = 0;
      c = -p.y;
    }
  } else {
    a = 1;
    b = 0;
    c = -p.x;
  }
}

double TLine::YAt(double x) const { return b == 0 ? None : -(a * x + c) / b; }
double TLine::XAt(double y) const { return a == 0 ? None : -(b * y + c) / a; }

double AngleBetween(double az1, double az2) {
  double d = std::fabs(az1 - az2);
  // 350 and 10 differ by 340, which folds to 20.
  return d > 180.0 ? 360.0 - d : d;
}
