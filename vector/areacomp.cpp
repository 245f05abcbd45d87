/*
 * Computes perimeter and area of a closed polyline by walking its geodesic sides, projecting
 * points onto an equal-area plane and summing cross products there. The constructor prepares the
 * datum's constants, which Compute and ToAuthalic depend on.
 */
#include "areacomp.h"

#include <cmath>

#include "azulon/azulon.h"
#include "chain.h"
#include "vectoctl.h"

TAreaComputer::TAreaComputer(short d) : datum(d == -1 ? ConversionDatum() : d) {
  // Leaves valid at FALSE, which makes Compute refuse, and keeps the number from indexing outside
  // DatumTable.
  if (datum < 0 || datum >= azulon::kDatumCount) return;
  const TDatumRecord& r = DatumTable[datum];
  const double pi = double(Pi), b = r.b_m;
  e = r.e;
  e2 = r.e2;
  geodesic.datum = datum;
  surface = 2 * pi * b * b * (std::log((1 + e) / std::sqrt(1 - e2)) / e + 1 / (1 - e2));
  // This is q of ToAuthalic at the pole (s = 1), so q / qp runs up to 1.
  qp = (1 - e2) * (1 / (1 - e2) - std::log((1 - e) / (1 + e)) / (2 * e));
  radius = std::sqrt(surface / 4.0 / pi);
  valid = TRUE;
}

void TAreaComputer::ToAuthalic(const double* ground, double* projected) const {
  const double pi = double(Pi), perRadian = double(DegreesPerRadian);
  double phi = ground[0] / perRadian, lambda = ground[1] / perRadian;
  double s = std::sin(phi);
  double q = (1 - e2) * (s / (1 - e2 * s * s) - std::log((1 - e * s) / (1 + e * s)) / (2 * e));
  double sinBeta = q / qp;
  // An arcsine by way of atan; at the north pole the root would be zero, so pi / 2 is set
  // directly.
  double beta = sinBeta >= 1 ? pi / 2 : std::atan(sinBeta / std::sqrt(1 - sinBeta * sinBeta));
  projected[0] = radius * lambda;
  projected[1] = radius * std::sin(beta);
}

BOOL TAreaComputer::Compute(TChain& polyline) {
  area = perimeter = 0;
  WORD count = polyline.VertexCount();
  if (!valid || count < 2) return FALSE;
  const TVertex* v0 = polyline.Vertex(0);
  double p[2] = {v0->lat, v0->lon};
  double origin[2];
  ToAuthalic(p, origin);
  double px = 0, py = 0, sum = 0, length = 0;
  auto add = [&](const double* ground) {
    double xy[2];
    ToAuthalic(ground, xy);
    double dx = xy[0] - origin[0], dy = xy[1] - origin[1];
    // Twice the signed triangle area from the first vertex, so px and py must still hold the
    // previous point.
    sum += px * dy - dx * py;
    px = dx;
    py = dy;
  };
  for (WORD i = 1; i + 1 < count; ++i) {
    const TVertex* vi = polyline.Vertex(i);
    double q[2] = {vi->lat, vi->lon};
    if (!GeodesicInverse(p, q, &geodesic)) return FALSE;
    double az = geodesic.azimuth_deg, remaining = geodesic.length_m;
    length += remaining;
    double s[2] = {p[0], p[1]};
    // A side of 1200 m adds points at 500 and 1000 m, then its end vertex.
    while (remaining > step) {
      if (!GeodesicDirect(s, az, step, TGeodesic::kBackAzimuth, &geodesic)) return FALSE;
      s[0] = geodesic.end_lat_deg;
      s[1] = geodesic.end_lon_deg;
      // The heading changes along a geodesic, so it is renewed at each step.
      az = geodesic.back_azimuth_deg + 180.0;
      remaining -= step;
      add(s);
    }
    add(q);
    p[0] = q[0];
    p[1] = q[1];
  }
  const TVertex* last = polyline.Vertex(WORD(count - 1));
  double end[2] = {last->lat, last->lon};
  if (!GeodesicInverse(p, end, &geodesic)) return FALSE;
  perimeter = length + geodesic.length_m;
  area = std::fabs(sum / 2.0);
  return TRUE;
}
