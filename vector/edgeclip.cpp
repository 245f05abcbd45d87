/*
 * Gives a screen position to segment ends that the projection cannot convert. ClipEnds loads the
 * frame extent, Crossing uses it to find where the segment meets the edge meridian, and ClipEnd
 * projects that point and moves on past it. The geodesic member is overwritten by each call, so
 * results are copied out before the next one.
 */
#include "edgeclip.h"

#include <cmath>

#include "azulon/azulon.h"
#include "geocontext.h"
#include "geomline.h"
#include "vectoctl.h"
#include "vertex.h"

TEdgeClipper::TEdgeClipper(short d) : datum(d == -1 ? ConversionDatum() : d) {
  geodesic.datum = datum;
}

BOOL TEdgeClipper::ClipEnds(TVertex& a, TVertex& b) {
  if (!GetGeoContext()->GetExtent(extent)) return FALSE;
  if (a.state & VS_BEYONDSIDE) ClipEnd(a, b, distances[0]);
  // If both ends are flagged, b is placed using the substitute pixel a has just received.
  if (b.state & VS_BEYONDSIDE) ClipEnd(b, a, distances[1]);
  return TRUE;
}

BOOL TEdgeClipper::Crossing(const TVertex& e, const TVertex& o, double* crossing) {
  if (datum < 0 || datum >= azulon::kDatumCount) return FALSE;
  const TDatumRecord& ell = DatumTable[datum];
  // With an extent from -10 to 30, an end at -12 uses -10 and one at 35 uses 30.
  double edge = extent[1] > e.lon ? extent[1] : extent[3];
  double pe[2] = {e.lat, e.lon}, po[2] = {o.lat, o.lon};
  double l1[2] = {e.lat, edge}, l2[2] = {o.lat, edge};
  if (!GeodesicInverse(pe, l1, &geodesic)) return FALSE;
  double a1 = geodesic.azimuth_deg, b1 = geodesic.back_azimuth_deg, s = geodesic.length_m;
  if (!GeodesicInverse(pe, po, &geodesic)) return FALSE;
  double a2 = geodesic.azimuth_deg;
  if (!GeodesicInverse(l1, l2, &geodesic)) return FALSE;
  double g = geodesic.azimuth_deg;
  // A is the angle at the end, between edge point and other end; B is the angle at the edge point,
  // between the end and the meridian.
  double A = AngleBetween(a1, a2), B = AngleBetween(b1, g);
  auto radius = [&](double latDeg) {
    double sp = std::sin(latDeg / double(DegreesPerRadian));
    double n2 = 1.0 - ell.e2 * sp * sp;
    // Equals a * sqrt(1 - e2) / n2, the geometric mean of the two principal radii of curvature.
    return std::sqrt(ell.a_m * ell.a_m * (1.0 - ell.e2) / (n2 * n2));
  };
  double rm = (radius(e.lat) + radius(l1[0])) / 2.0;
  double m = (A - B) / 2.0 / double(DegreesPerRadian), n = (A + B) / 2.0 / double(DegreesPerRadian);
  double h = s / rm / 2.0;
  double u = std::atan(std::cos(m) / std::cos(n) * std::tan(h));
  double w = std::atan(std::sin(m) / std::sin(n) * std::tan(h));
  // u is half the sum and w half the difference of the two unknown sides, so u + w is the side
  // along the meridian.
  double along = rm * (u + w);
  if (!std::isfinite(along)) along = 0.0;  // the end lies on the edge meridian
  if (!GeodesicDirect(l1, g, along, 0, &geodesic)) return FALSE;
  crossing[0] = geodesic.end_lat_deg;
  crossing[1] = geodesic.end_lon_deg;
  return TRUE;
}

void TEdgeClipper::ClipEnd(TVertex& e, const TVertex& o, double& distance) {
  double crossing[2];
  if (!Crossing(e, o, crossing)) return;
  double ground[2] = {crossing[0], crossing[1]};
  double pixel[2] = {crossing[0], crossing[1]};
  if (!(GroundToPixel(pixel, datum, azulon::kSystemGeographic, nullptr, 0) & azulon::kConverted))
    return;
  double pe[2] = {e.lat, e.lon};
  distance = GeodesicInverse(pe, ground, &geodesic) ? geodesic.length_m : 0.0;

  // Beyond the crossing, away from the other end, by the distance in frame pixels.
  const TGeoContextRecord& ctx = GetGeoContext()->Data();
  double k = GetGeoContext()->IsValid() ? ctx.metres_per_px_x : 0.0;
  double cx = std::trunc(pixel[0]), cy = std::trunc(pixel[1]);
  double dx = cx - o.x, dy = cy - o.y, len = std::sqrt(dx * dx + dy * dy);
  double x = cx, y = cy;
  if (k > 0 && len > 0) {
    // With the other end at (100, 50), the crossing at (0, 50), 5000 m and 50 m per pixel, the end
    // lands at (-100, 50).
    x = cx + dx / len * distance / k;
    y = cy + dy / len * distance / k;
  }
  // Within the 16-bit bounds, along the line when it has a slope.
  const double lim = BOUND - 10;
  if (std::fabs(x) > BOUND || std::fabs(y) > BOUND) {
    BOOL sloped = dx != 0;
    double c = sloped ? dy / dx : 0, t = sloped ? cy - c * cx : 0;
    // x is limited before y, so a y recomputed from the slope is still checked. The bounds keep
    // the casts to short from overflowing.
    if (std::fabs(x) > BOUND) {
      x = x < 0 ? -lim : lim;
      if (sloped) y = c * x + t;
    }
    if (std::fabs(y) > BOUND) {
      y = y < 0 ? -lim : lim;
      if (sloped && c != 0) x = (y - t) / c;
    }
  }
  e.x = short(x);
  e.y = short(y);
  if (e.x < 0 || e.y < 0 || e.x >= ctx.map_width_px || e.y >= ctx.map_height_px)
    e.state |= VS_FAROUTSIDE;
}
