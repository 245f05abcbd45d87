// Datum table and datum changes.
//
// Ellipsoids (defining constants as published):
//   0 NAD27    Clarke 1866                 a 6 378 206.4 m, b 6 356 583.8 m
//   1 NAD83    GRS80 (IUGG 1979)           a 6 378 137 m,   1/f 298.257222101
//   2 CRK1880  Clarke 1880                 a 6 378 249.145 m, 1/f 293.465
//   3 HAYFORD  International 1924 (Hayford) a 6 378 388 m,   1/f 297
//
// Shifts: three-parameter geocentric translations (EPSG method 9603) to the pivot NAD83, which is
// taken equal to WGS84 (the published NAD83 to WGS84 translation is 0, 0, 0 +- 2 m). Sources:
//   0 NAD27: DMA/NIMA TR 8350.2 (3rd ed., 1997), appendix B, North American 1927, Eastern Canada
//            (Newfoundland, New Brunswick, Nova Scotia, Quebec): -22, +160, +190 m, +- 3 m each.
//            Fitted to the eastern provinces; elsewhere in North America expect 5-20 m.
//   2 CRK1880: IGN's published NTF to WGS84 translation: -168, -60, +320 m, about 2 m over France
//            (NTF's Clarke 1880 IGN differs from the table's Clarke 1880 by less than 0.1 m here).
//   3 HAYFORD: DMA/NIMA TR 8350.2, appendix B, European 1950, Western Europe mean solution:
//            -87, -98, -121 m, +- 3, 8, 5 m.
// Changes toward a lower datum number invert the translation exactly (by iteration) rather than
// translating back with the intermediate height dropped, which would miss the start by centimetres.
#include "datums.h"

#include <array>
#include <cmath>

#include <GeographicLib/Math.hpp>

#include "azulon/azulon.h"

namespace {

TDatumRecord make_datum(double a, double f, double dx, double dy, double dz) {
  TDatumRecord r{};
  r.a_m = a;
  r.flattening = f;
  r.b_m = a * (1 - f);
  r.e2 = f * (2 - f);
  r.e = std::sqrt(r.e2);
  r.shift_m[0] = dx;
  r.shift_m[1] = dy;
  r.shift_m[2] = dz;
  return r;
}

constexpr double kClarke1866A = 6378206.4;
constexpr double kClarke1866B = 6356583.8;

constexpr std::array<const char*, 4> kNames = {
    "NAD27\0\0\0", "NAD83\0\0\0", "CRK1880\0", "HAYFORD\0"};

}  // namespace

const TDatumRecord DatumTable[4] = {
    make_datum(kClarke1866A, (kClarke1866A - kClarke1866B) / kClarke1866A, -22, 160, 190),
    make_datum(6378137.0, 1 / 298.257222101, 0, 0, 0),
    make_datum(6378249.145, 1 / 293.465, -168, -60, 320),
    make_datum(6378388.0, 1 / 297.0, -87, -98, -121),
};

namespace azulon {

const TDatumRecord& datum_record(int datum) { return DatumTable[datum]; }

const GeographicLib::Geodesic& geodesic_of(int datum) {
  static const std::array<GeographicLib::Geodesic, 4> geodesics = {
      GeographicLib::Geodesic(DatumTable[0].a_m, DatumTable[0].flattening),
      GeographicLib::Geodesic(DatumTable[1].a_m, DatumTable[1].flattening),
      GeographicLib::Geodesic(DatumTable[2].a_m, DatumTable[2].flattening),
      GeographicLib::Geodesic(DatumTable[3].a_m, DatumTable[3].flattening),
  };
  return geodesics[datum];
}

const GeographicLib::Geocentric& geocentric_of(int datum) {
  static const std::array<GeographicLib::Geocentric, 4> geocentrics = {
      GeographicLib::Geocentric(DatumTable[0].a_m, DatumTable[0].flattening),
      GeographicLib::Geocentric(DatumTable[1].a_m, DatumTable[1].flattening),
      GeographicLib::Geocentric(DatumTable[2].a_m, DatumTable[2].flattening),
      GeographicLib::Geocentric(DatumTable[3].a_m, DatumTable[3].flattening),
  };
  return geocentrics[datum];
}

const char* datum_name(int datum) { return kNames[datum]; }

bool geocentric_translation(const GeographicLib::Geocentric& from,
                            const GeographicLib::Geocentric& to, const double shift_m[3],
                            double& lat_deg, double& lon_deg) {
  if (!std::isfinite(lat_deg) || !std::isfinite(lon_deg) || std::fabs(lat_deg) > 90) return false;
  double x, y, z;
  from.Forward(lat_deg, lon_deg, 0, x, y, z);
  double lat, lon, h;
  to.Reverse(x + shift_m[0], y + shift_m[1], z + shift_m[2], lat, lon, h);
  if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
  lat_deg = lat;
  lon_deg += GeographicLib::Math::AngDiff(lon_deg, lon);
  return true;
}

namespace {

// The translation from datum lo to datum hi (lo < hi).
bool translate_up(int lo, int hi, double& lat_deg, double& lon_deg) {
  const double shift[3] = {DatumTable[lo].shift_m[0] - DatumTable[hi].shift_m[0],
                           DatumTable[lo].shift_m[1] - DatumTable[hi].shift_m[1],
                           DatumTable[lo].shift_m[2] - DatumTable[hi].shift_m[2]};
  return geocentric_translation(geocentric_of(lo), geocentric_of(hi), shift, lat_deg, lon_deg);
}

// Its inverse: the point of datum lo that translate_up carries onto (lat, lon) of datum hi. The
// reverse translation starts within centimetres; each fixed-point step gains about four digits.
bool translate_down(int hi, int lo, double& lat_deg, double& lon_deg) {
  const double target_lat = lat_deg, target_lon = lon_deg;
  const double shift[3] = {DatumTable[hi].shift_m[0] - DatumTable[lo].shift_m[0],
                           DatumTable[hi].shift_m[1] - DatumTable[lo].shift_m[1],
                           DatumTable[hi].shift_m[2] - DatumTable[lo].shift_m[2]};
  double lat = lat_deg, lon = lon_deg;
  if (!geocentric_translation(geocentric_of(hi), geocentric_of(lo), shift, lat, lon)) return false;
  for (int i = 0; i < 4; ++i) {
    double f_lat = lat, f_lon = lon;
    if (!translate_up(lo, hi, f_lat, f_lon)) return false;
    double d_lat = f_lat - target_lat;
    double d_lon = GeographicLib::Math::AngDiff(target_lon, f_lon);
    lat = std::fmin(90.0, std::fmax(-90.0, lat - d_lat));
    lon -= d_lon;
    if (std::fabs(d_lat) < 1e-14 && std::fabs(d_lon) < 1e-14) break;
  }
  lat_deg = lat;
  lon_deg = lon;
  return true;
}

}  // namespace

bool change_datum(int from, int to, double& lat_deg, double& lon_deg) {
  if (!is_datum(from) || !is_datum(to)) return false;
  if (!std::isfinite(lat_deg) || !std::isfinite(lon_deg) || std::fabs(lat_deg) > 90) return false;
  if (from == to) return true;
  double lat = lat_deg, lon = lon_deg;
  if (!(from < to ? translate_up(from, to, lat, lon) : translate_down(from, to, lat, lon)))
    return false;
  lat_deg = lat;
  lon_deg = lon;
  return true;
}

}  // namespace azulon
