// Perimeter and area of a closed polyline on the ellipsoid of a datum. The perimeter is the sum of
// the geodesic lengths of the sides (the geodesy library's inverse problem, Karney's method). The
// area is the shoelace area on Lambert's cylindrical equal-area projection of the authalic sphere
// (the sphere of the ellipsoid's surface), each side densified every 500 m along its geodesic, so
// the result follows the geodesic sides to the area between a 500 m chord and its geodesic arc.
#pragma once

#include <windows.h>

#include "azulon/records.h"

class TChain;

class TAreaComputer {
 public:
  // datum: a datum number of the geodesy library (-1: the conversion datum).
  explicit TAreaComputer(short datum);
  // The polyline V0 ... Vn, Vn being the closing copy of V0 (at least two points). FALSE when the
  // datum is not known or a geodesic problem failed (area and perimeter then 0).
  BOOL Compute(TChain& polyline);
  // {lat, long} in degrees to the projected point {X, Y} in metres.
  void ToAuthalic(const double* ground, double* projected) const;

  double Area() const { return area; }            // square metres
  double Perimeter() const { return perimeter; }  // metres
  double Radius() const { return radius; }        // metres
  double Surface() const { return surface; }      // square metres

 private:
  short datum;
  TGeodesic geodesic{};
  double e = 0, e2 = 0;
  double qp = 0;
  double surface = 0;
  double radius = 0;
  double area = 0;
  double perimeter = 0;
  double step = 500.0;
  BOOL valid = FALSE;
};
