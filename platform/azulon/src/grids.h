// The transverse Mercator grids: the UTM and MTM zone tables and the projection with false
// easting and northing. The tables are documented in azulon/azulon.h.
#pragma once

#include <optional>

namespace azulon {

enum class Grid { Utm, Mtm };

struct GridParams {
  double k0;
  double false_easting_m;
  double half_width_deg;   // half-width of a zone
  double domain_deg;       // usable distance from the central meridian
  int first_zone;
  int last_zone;
};

const GridParams& grid_params(Grid grid);

// Grid of a coordinate system id (1 UTM, 2 MTM) or of a frame kind (same numbers).
std::optional<Grid> grid_of_system(int system);

// Central meridian of a zone number; nothing for a number outside the table.
std::optional<double> zone_meridian(Grid grid, int zone);
// Zone whose central meridian is cm_deg (to 1e-9 deg); nothing when it is none.
std::optional<int> zone_of_meridian(Grid grid, double cm_deg);
// Zone containing the longitude; nothing outside the table (MTM) or for non-finite values.
std::optional<int> zone_of_longitude(Grid grid, double lon_deg);

// Signed difference lon - cm, in (-180, 180].
double from_meridian_deg(double cm_deg, double lon_deg);

// Forward projection with false easting, and false northing 10 000 000 m when `south`. False
// for |lat| > 90, non-finite input or a point beyond the usable domain; x/y untouched then.
[[nodiscard]] bool grid_forward(Grid grid, int datum, double cm_deg, bool south, double lat_deg,
                                double lon_deg, double& x_m, double& y_m);
// Inverse of grid_forward. False for non-finite input, or a result beyond the usable domain or
// at a pole; lat/lon untouched then. lon is in [-180, 180].
[[nodiscard]] bool grid_reverse(Grid grid, int datum, double cm_deg, bool south, double x_m,
                                double y_m, double& lat_deg, double& lon_deg);

// Latitude range of rectangular entry.
inline constexpr double kUtmSouthLatDeg = 0.0;
inline constexpr double kMtmSouthLatDeg = 40.0;
inline constexpr double kNorthLatDeg = 84.0;
inline constexpr double kUtmNorthingMaxM = 9350000.0;
inline constexpr double kSouthFalseNorthingM = 10000000.0;

}  // namespace azulon
