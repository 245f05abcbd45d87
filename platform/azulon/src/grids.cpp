// UTM and MTM over GeographicLib's TransverseMercator (Krüger's series, sixth order; 5 nm within
// 3900 km of the central meridian, far beyond the usable domain used here).
#include "grids.h"

#include <GeographicLib/Math.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include <array>
#include <cmath>

#include "datums.h"

namespace azulon {
namespace {

// In both grids the usable domain is three half-widths, so a point can still be expressed in the
// grid of a zone one full zone width away: for UTM, 3 degrees to the edge plus 6 beyond it.
constexpr GridParams kUtm = {0.9996, 500000.0, 3.0, 9.0, 1, 60};
constexpr GridParams kMtm = {0.9999, 304800.0, 1.5, 4.5, 3, 17};
constexpr double kMeridianTolerance = 1e-9;

GeographicLib::TransverseMercator make_projection(Grid grid, int datum) {
  const TDatumRecord& d = datum_record(datum);
  return GeographicLib::TransverseMercator(d.a_m, d.flattening, grid_params(grid).k0);
}

// One projection object (its series coefficients) per grid and datum, built at first use.
const GeographicLib::TransverseMercator& projection(Grid grid, int datum) {
  // The order must match the index below: UTM for datums 0 to 3, then MTM for the same four. MTM
  // on datum 1 is entry 4 + 1 = 5. The index is not checked, so callers test is_datum first.
  static const std::array<GeographicLib::TransverseMercator, 8> projections = {
      make_projection(Grid::Utm, 0), make_projection(Grid::Utm, 1), make_projection(Grid::Utm, 2),
      make_projection(Grid::Utm, 3), make_projection(Grid::Mtm, 0), make_projection(Grid::Mtm, 1),
      make_projection(Grid::Mtm, 2), make_projection(Grid::Mtm, 3),
  };
  return projections[(grid == Grid::Utm ? 0 : 4) + datum];
}

}  // namespace

const GridParams& grid_params(Grid grid) { return grid == Grid::Utm ? kUtm : kMtm; }

std::optional<Grid> grid_of_system(int system) {
  if (system == 1) return Grid::Utm;
  if (system == 2) return Grid::Mtm;
  return std::nullopt;
}

// UTM zones count eastward and MTM zones westward: UTM 19 gives -69, MTM 3 gives -58.5 and MTM 7
// gives -70.5.
std::optional<double> zone_meridian(Grid grid, int zone) {
  const GridParams& p = grid_params(grid);
  if (zone < p.first_zone || zone > p.last_zone) return std::nullopt;
  if (grid == Grid::Utm) return 6.0 * zone - 183.0;
  return -(58.5 + 3.0 * (zone - 3));
}

std::optional<int> zone_of_meridian(Grid grid, double cm_deg) {
  if (!std::isfinite(cm_deg)) return std::nullopt;
  // Solves the formulas of zone_meridian for the zone, leaving a fraction when the meridian is not
  // a central one. For MTM, -70.5 gives 7, while -70 gives about 6.83.
  double z = grid == Grid::Utm ? (cm_deg + 183.0) / 6.0 : 3.0 + (-58.5 - cm_deg) / 3.0;
  double r = std::round(z);
  // The rounding error is in zones; multiplying by the zone width turns it into degrees, the unit
  // of the tolerance.
  if (std::fabs(r - z) * (grid == Grid::Utm ? 6.0 : 3.0) > kMeridianTolerance) return std::nullopt;
  // A huge value is already whole and passes the tolerance test, so it must be stopped before the
  // cast to int.
  if (r < -1000 || r > 1000) return std::nullopt;
  int zone = static_cast<int>(r);
  if (!zone_meridian(grid, zone)) return std::nullopt;
  return zone;
}

std::optional<int> zone_of_longitude(Grid grid, double lon_deg) {
  if (!std::isfinite(lon_deg)) return std::nullopt;
  double lon = GeographicLib::Math::AngNormalize(lon_deg);  // [-180, 180]
  // Longitude 180 is the same meridian as -180 and belongs to zone 1; left at 180 it would give
  // zone 61 and be refused.
  if (lon >= 180.0) lon -= 360.0;
  int zone;
  if (grid == Grid::Utm) {
    // Plain 6-degree bands, with none of the widened UTM zones around Norway and Svalbard.
    zone = static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1;
  } else {
    // Boundary meridians go to the zone east of them, as for UTM.
    zone = 3 + static_cast<int>(std::ceil((-58.5 - lon) / 3.0 - 0.5));
  }
  // For MTM this accepts longitudes from -102 up to, but not including, -57: -102 gives zone 17,
  // and -57 gives 2, below the table.
  if (!zone_meridian(grid, zone)) return std::nullopt;
  return zone;
}

// The difference takes the short way round, so a meridian of 177 and a longitude of -179 give 4,
// not -356.
double from_meridian_deg(double cm_deg, double lon_deg) {
  return GeographicLib::Math::AngDiff(cm_deg, lon_deg);
}

bool grid_forward(Grid grid, int datum, double cm_deg, bool south, double lat_deg, double lon_deg,
                  double& x_m, double& y_m) {
  if (!is_datum(datum) || !std::isfinite(cm_deg) || !std::isfinite(lat_deg) ||
      !std::isfinite(lon_deg) || std::fabs(lat_deg) > 90)
    return false;
  const GridParams& p = grid_params(grid);
  // The test is against the domain, not the zone's edge, so neighbouring points project too.
  // cm_deg is not checked against the zone table; callers that need a real zone do that
  // themselves.
  if (std::fabs(from_meridian_deg(cm_deg, lon_deg)) > p.domain_deg) return false;
  double x, y;
  projection(grid, datum).Forward(cm_deg, lat_deg, lon_deg, x, y);
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  // The projection object measures from the equator and the central meridian with k0 already
  // applied; only the false origin is added here.
  x_m = x + p.false_easting_m;
  y_m = y + (south ? kSouthFalseNorthingM : 0.0);
  return true;
}

bool grid_reverse(Grid grid, int datum, double cm_deg, bool south, double x_m, double y_m,
                  double& lat_deg, double& lon_deg) {
  if (!is_datum(datum) || !std::isfinite(cm_deg) || !std::isfinite(x_m) || !std::isfinite(y_m))
    return false;
  const GridParams& p = grid_params(grid);
  double x = x_m - p.false_easting_m;
  double y = y_m - (south ? kSouthFalseNorthingM : 0.0);
  // Far outside any zone the series are meaningless; a generous bound keeps them well-defined.
  if (std::fabs(x) > 4.0e6 || std::fabs(y) > 2.0e7) return false;
  double lat, lon;
  projection(grid, datum).Reverse(cm_deg, x, y, lat, lon);
  // At a pole the longitude is undefined, so such a result is refused.
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) >= 90) return false;
  // The longitude is known only after the reverse step, so the domain can be tested only here,
  // before the outputs are written.
  if (std::fabs(from_meridian_deg(cm_deg, lon)) > p.domain_deg) return false;
  lat_deg = lat;
  lon_deg = lon;
  return true;
}

}  // namespace azulon
