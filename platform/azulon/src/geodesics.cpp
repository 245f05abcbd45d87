// The direct and inverse geodesic problems: Karney's algorithm through GeographicLib's Geodesic,
// accurate to round-off on the four ellipsoids, converging for every pair of points (coincident
// and antipodal ones included) in a bounded number of steps.
#include <cmath>

#include <GeographicLib/Math.hpp>

#include "azulon/azulon.h"
#include "boundary.h"
#include "datums.h"

namespace azulon {
namespace {

// Tests latitude only up to 90 degrees either way, poles included; any finite longitude passes, so
// 190 and -170 are both accepted.
bool is_point(const double* p) {
  return p != nullptr && std::isfinite(p[0]) && std::isfinite(p[1]) && std::fabs(p[0]) <= 90;
}

// Azimuth in [0, 360).
double bearing(double azimuth_deg) {
  // fmod keeps the sign of its first argument, so -90 stays -90 here and becomes 270 on the next
  // line.
  double a = std::fmod(azimuth_deg, 360.0);
  if (a < 0) a += 360.0;
  // A tiny negative angle such as -1e-20 rounds to exactly 360 when 360 is added; folding it to 0
  // keeps the range half-open.
  if (a >= 360.0) a = 0.0;
  return a;
}

// Puts the DefaultReal marker in every result field and drops the flags. The datum is the caller's
// input and is left alone, so the record can be used for another call.
void clear_results(TGeodesic* g) {
  g->end_lat_deg = g->end_lon_deg = g->azimuth_deg = g->back_azimuth_deg = g->length_m =
      DefaultReal;
  g->flags = 0;
}

// The caller sets g->datum before the call. The distance may be negative, which runs the line
// backwards from the start, and length_m keeps that sign.
int16_t direct(const double* start, double azimuth_deg, double distance_m, TGeodesic* g) {
  if (g == nullptr) return 0;
  if (!is_datum(g->datum) || !is_point(start) || !std::isfinite(azimuth_deg) ||
      !std::isfinite(distance_m)) {
    clear_results(g);
    return 0;
  }
  double lat2, lon2, azi2;
  geodesic_of(g->datum).Direct(start[0], start[1], azimuth_deg, distance_m, lat2, lon2, azi2);
  if (!std::isfinite(lat2) || !std::isfinite(lon2) || !std::isfinite(azi2)) {
    clear_results(g);
    return 0;
  }
  g->end_lat_deg = lat2;
  g->end_lon_deg = lon2;
  g->azimuth_deg = bearing(azimuth_deg);
  // azi2 is the forward azimuth at the end point, so half a turn is added to look back at the
  // start: 30 becomes 210, and -90 becomes 90.
  g->back_azimuth_deg = bearing(azi2 + 180.0);
  g->length_m = distance_m;
  g->flags = TGeodesic::kEndPoint | TGeodesic::kBackAzimuth;
  return 1;
}

// The end point is copied from `second` as given, so its longitude keeps the caller's branch.
int16_t inverse(const double* first, const double* second, TGeodesic* g) {
  if (g == nullptr) return 0;
  if (!is_datum(g->datum) || !is_point(first) || !is_point(second)) {
    clear_results(g);
    return 0;
  }
  double s12, azi1, azi2;
  geodesic_of(g->datum).Inverse(first[0], first[1], second[0], second[1], s12, azi1, azi2);
  if (!std::isfinite(s12) || !std::isfinite(azi1) || !std::isfinite(azi2)) {
    clear_results(g);
    return 0;
  }
  g->end_lat_deg = second[0];
  g->end_lon_deg = second[1];
  g->length_m = s12;
  // Coincident points define no direction. The azimuth is then 0 by convention, and the back
  // azimuth holds the marker with its flag unset, so readers must test kBackAzimuth before using
  // it.
  if (s12 == 0) {
    g->azimuth_deg = 0.0;
    g->back_azimuth_deg = DefaultReal;
    g->flags = TGeodesic::kEndPoint;
  } else {
    g->azimuth_deg = bearing(azi1);
    g->back_azimuth_deg = bearing(azi2 + 180.0);
    g->flags = TGeodesic::kEndPoint | TGeodesic::kBackAzimuth;
  }
  return 1;
}

}  // namespace
}  // namespace azulon

int16_t GeodesicDirect(const double* start, double azimuth_deg, double distance_m,
                       int16_t /*option*/, TGeodesic* g) {
  int16_t r = azulon::guarded("GeodesicDirect", int16_t{0},
                              [&] { return azulon::direct(start, azimuth_deg, distance_m, g); });
  // Covers a zero that did not come from one of direct's own failure branches. Clearing a record
  // twice gives the same result.
  if (r == 0 && g != nullptr) azulon::clear_results(g);
  return r;
}

int16_t GeodesicInverse(const double* first, const double* second, TGeodesic* g) {
  int16_t r = azulon::guarded("GeodesicInverse", int16_t{0},
                              [&] { return azulon::inverse(first, second, g); });
  if (r == 0 && g != nullptr) azulon::clear_results(g);
  return r;
}
