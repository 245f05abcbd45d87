// The grid calls: projection records, zone checks, entry limits and the forward/inverse transform.
#include <cmath>
#include <optional>

#include "azulon/azulon.h"
#include "boundary.h"
#include "datums.h"
#include "grids.h"

namespace azulon {
namespace {

std::optional<Grid> grid_of_kind(int kind) {
  if (kind == TProjectionRecord::kUtm) return Grid::Utm;
  if (kind == TProjectionRecord::kMtm) return Grid::Mtm;
  return std::nullopt;
}

// A zone number given as a real: whole and in the table.
std::optional<int> whole_zone(Grid grid, double value) {
  // The bound of 1000 is far wider than either table; it keeps the cast to int below within range.
  // So 19.5 stops here, while 61 passes and is refused by zone_meridian.
  if (!std::isfinite(value) || value != std::round(value) || std::fabs(value) > 1000)
    return std::nullopt;
  int zone = static_cast<int>(value);
  if (!zone_meridian(grid, zone)) return std::nullopt;
  return zone;
}

double south_lat_deg(Grid grid) { return grid == Grid::Utm ? kUtmSouthLatDeg : kMtmSouthLatDeg; }

// Northing at the central meridian.
double meridian_northing_m(Grid grid, int datum, double lat_deg) {
  // Along a central meridian the northing is the same in each zone, so meridian 0 stands in for
  // all of them, although it is not in either table. Failure comes back as NAN, which
  // projection_limits tests for.
  double x, y;
  if (!grid_forward(grid, datum, 0.0, false, lat_deg, 0.0, x, y)) return NAN;
  return y;
}

// The third element of xyz is the zone number, not a height. The record supplies kind and datum
// and receives the latitude and longitude; on failure it is left as it was.
int16_t projected_to_geographic(const double* xyz, TProjectionRecord* record) {
  if (xyz == nullptr || record == nullptr) return 0;
  std::optional<Grid> grid = grid_of_kind(record->kind);
  if (!grid || !is_datum(record->datum)) return 0;
  std::optional<int> zone = whole_zone(*grid, xyz[2]);
  if (!zone) return 0;
  double lat, lon;
  if (!grid_reverse(*grid, record->datum, *zone_meridian(*grid, *zone), false, xyz[0], xyz[1], lat,
                    lon))
    return 0;
  record->lat_deg = lat;
  record->lon_deg = lon;
  return 1;
}

// Takes a zone number when is_zone is nonzero, otherwise a central meridian in degrees. On success
// the value is replaced by the zone number either way: a UTM meridian of -69 becomes (-69 + 183) /
// 6 = 19.
int16_t check_zone(double* value, int16_t is_zone, int16_t system, ZONEERRORPROC on_error) {
  if (value == nullptr) return 0;
  std::optional<Grid> grid = grid_of_system(system);
  std::optional<int> zone;
  if (grid) zone = is_zone ? whole_zone(*grid, *value) : zone_of_meridian(*grid, *value);
  if (!zone) {
    // An unknown system also reaches the callback, but a null value does not. The callback gets
    // the caller's own pointer; whatever it writes there, this call still returns 0.
    if (on_error != nullptr) on_error(value, system, is_zone);
    return 0;
  }
  *value = *zone;
  return 1;
}

// Works in a zone placed on meridian 0, since the limits are the same for each zone of a grid. Row
// 0 receives the easting range at the latitude of y, row 1 the northing range, and both are
// written only once all steps have succeeded.
int16_t projection_limits(double limits[2][2], double y, int16_t datum, int16_t system) {
  std::optional<Grid> grid = grid_of_system(system);
  if (limits == nullptr || !grid || !is_datum(datum) || !std::isfinite(y)) return 0;
  const GridParams& p = grid_params(*grid);
  double y_min = grid == Grid::Utm ? 0.0 : meridian_northing_m(*grid, datum, kMtmSouthLatDeg);
  double y_max = grid == Grid::Utm ? kUtmNorthingMaxM
                                   : meridian_northing_m(*grid, datum, kNorthLatDeg);
  double lat;
  // Exactly -1 selects the southern edge of the entry range, where the zone is widest in metres
  // because meridians converge northward. Other values below the range are clamped to it instead.
  if (y == -1.0) {
    lat = south_lat_deg(*grid);
  } else {
    double at = std::fmin(std::fmax(y, y_min), y_max);
    double lon;
    // The false easting is the central meridian itself, so this turns the northing alone into a
    // latitude.
    if (!grid_reverse(*grid, datum, 0.0, false, p.false_easting_m, at, lat, lon)) return 0;
  }
  double x_edge, y_edge;
  // Projects the zone's east edge; the grid is symmetric, so one half-width serves both sides. For
  // UTM at the equator it is about 334 km, giving eastings from about 166 000 to 834 000 m.
  if (!grid_forward(*grid, datum, 0.0, false, lat, p.half_width_deg, x_edge, y_edge)) return 0;
  double half = x_edge - p.false_easting_m;
  // fmax and fmin ignore a NaN operand, so a failed meridian_northing_m would slip through the
  // clamp above; it is caught here before the limits are written.
  if (!std::isfinite(y_min) || !std::isfinite(y_max)) return 0;
  limits[0][0] = p.false_easting_m - half;
  limits[0][1] = p.false_easting_m + half;
  limits[1][0] = y_min;
  limits[1][1] = y_max;
  return 1;
}

// A null params or kChooseZone means the zone is picked from the longitude; otherwise *params must
// be a central meridian from the grid's table. kOptionInverse runs the call from grid to
// geographic.
int16_t geographic_to_projected(double* point, int16_t datum, int16_t system, double* params,
                                int16_t option) {
  std::optional<Grid> grid = grid_of_system(system);
  if (point == nullptr || !grid || !is_datum(datum)) return 0;
  const bool choose = params == nullptr || *params == kChooseZone;
  if (!choose && !zone_of_meridian(*grid, *params)) return 0;
  if (option == kOptionInverse) {
    // The same easting and northing occur in every zone, so the inverse cannot choose one and
    // needs the meridian from the caller.
    if (choose) return 0;
    double lat, lon;
    if (!grid_reverse(*grid, datum, *params, false, point[0], point[1], lat, lon)) return 0;
    point[0] = lat;
    point[1] = lon;
    return 1;
  }
  double lat = point[0], lon = point[1];
  double cm;
  if (choose) {
    // For longitude -68.4 this gives UTM zone 19 with meridian -69, or MTM zone 6 with meridian
    // -67.5.
    std::optional<int> zone = zone_of_longitude(*grid, lon);
    if (!zone) return 0;
    cm = *zone_meridian(*grid, *zone);
  } else {
    cm = *params;
  }
  double x, y;
  if (!grid_forward(*grid, datum, cm, lat < 0, lat, lon, x, y)) return 0;
  // The meridian used is reported only after the projection succeeded, so a refused call leaves
  // both params and point unchanged.
  if (params != nullptr) *params = cm;
  point[0] = x;
  point[1] = y;
  return 1;
}

}  // namespace
}  // namespace azulon

int16_t MakeProjection(int16_t kind, int16_t datum, double param, TProjectionRecord* record) {
  if (record == nullptr || !azulon::grid_of_kind(kind) || !azulon::is_datum(datum)) return 0;
  record->kind = kind;
  record->datum = datum;
  record->param = param;
  // Both results hold the marker until ProjectedToGeographic fills them. param is stored without a
  // check.
  record->lat_deg = DefaultReal;
  record->lon_deg = DefaultReal;
  return 1;
}

int16_t ProjectedToGeographic(const double* xyz, TProjectionRecord* record) {
  return azulon::guarded("ProjectedToGeographic", int16_t{0},
                         [&] { return azulon::projected_to_geographic(xyz, record); });
}

int16_t CheckZone(double* value, int16_t is_zone, int16_t system, ZONEERRORPROC on_error) {
  return azulon::guarded("CheckZone", int16_t{0},
                         [&] { return azulon::check_zone(value, is_zone, system, on_error); });
}

int16_t GetProjectionLimits(double limits[2][2], double y, int16_t datum, int16_t system) {
  return azulon::guarded("GetProjectionLimits", int16_t{0},
                         [&] { return azulon::projection_limits(limits, y, datum, system); });
}

int16_t GeographicToProjected(double* point, int16_t datum, int16_t system, double* params,
                              int16_t option) {
  return azulon::guarded("GeographicToProjected", int16_t{0}, [&] {
    return azulon::geographic_to_projected(point, datum, system, params, option);
  });
}
