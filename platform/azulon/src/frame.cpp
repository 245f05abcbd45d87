// The pixel/ground transforms of the frame shown, over the current frame context.
//
// Frame axes: u = (px - cx) mx to the right, v = (cy - py) my upward. The grid offset from the
// projected centre is the frame axes turned by the context's rotation:
//   dx = u cos - v sin,  dy = u sin + v cos,  and back  u = dx cos + dy sin,  v = -dx sin + dy cos.
// With the rotation the program stores (minus the grid bearing of the north point), the frame's
// "up" is true north at the centre.
//
// The frame's grid is its kind (1 UTM, 2 MTM) with the central meridian stored at 171, never a
// zone chosen anew for the point, in the hemisphere of the frame centre (false northing 10 000 000 m
// south of the equator). Known gap: a frame centred just south of the equator whose north point
// lies north of it gets a wrong rotation from the program's per-point projection.
#include <cmath>
#include <cstring>
#include <optional>

#include "azulon/azulon.h"
#include "boundary.h"
#include "datums.h"
#include "grids.h"

namespace azulon {
namespace {

// What the transforms take from a context, checked.
struct FrameView {
  Grid grid;
  int datum;
  double cm_deg;
  bool south;
  double cx_px, cy_px;
  double mx_m, my_m;
  double sin_r, cos_r;
  double x0_m, y0_m;
  int width_px, height_px;
};

bool finite_all(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

std::optional<FrameView> frame_view(const TGeoContextRecord* c) {
  if (c == nullptr || c->valid == 0) return std::nullopt;
  std::optional<Grid> grid = grid_of_system(c->projection);
  if (!grid || !is_datum(c->datum)) return std::nullopt;
  FrameView f{};
  f.grid = *grid;
  f.datum = c->datum;
  std::memcpy(&f.cm_deg, c->projection_params, sizeof f.cm_deg);
  if (!zone_of_meridian(f.grid, f.cm_deg)) return std::nullopt;
  f.south = c->centre_geo_deg[0] < 0;
  f.cx_px = c->centre_x_px;
  f.cy_px = c->centre_y_px;
  f.mx_m = c->metres_per_px_x;
  f.my_m = c->metres_per_px_y;
  f.sin_r = c->sin_rotation;
  f.cos_r = c->cos_rotation;
  f.x0_m = c->centre_proj_m[0];
  f.y0_m = c->centre_proj_m[1];
  if (!finite_all({f.mx_m, f.my_m, f.sin_r, f.cos_r, f.x0_m, f.y0_m})) return std::nullopt;
  if (!(f.mx_m > 0) || !(f.my_m > 0)) return std::nullopt;
  f.width_px = c->map_width_px;
  f.height_px = c->map_height_px;
  return f;
}

bool inside(double v, int size) { return v > -1.0 && v < size; }

uint16_t ground_to_pixel(double* point, int datum, int system, const double* params, int option) {
  std::optional<FrameView> f = frame_view(CurrentContext);
  if (!f || point == nullptr || !is_datum(datum)) return 0;
  const bool vectors = option == kOptionVectors;
  double lat = point[0], lon = point[1];
  if (system != kSystemGeographic) {
    std::optional<Grid> g = grid_of_system(system);
    if (!g || params == nullptr || !zone_of_meridian(*g, *params)) return 0;
    if (!grid_reverse(*g, datum, *params, false, point[0], point[1], lat, lon)) return 0;
  }
  if (!change_datum(datum, f->datum, lat, lon)) return 0;
  double off = from_meridian_deg(f->cm_deg, lon);
  double domain = grid_params(f->grid).domain_deg;
  if (off < -domain) return vectors ? kBeyondWest : 0;
  if (off > domain) return vectors ? kBeyondEast : 0;
  double x, y;
  if (!grid_forward(f->grid, f->datum, f->cm_deg, f->south, lat, lon, x, y)) return 0;
  double dx = x - f->x0_m, dy = y - f->y0_m;
  double u = dx * f->cos_r + dy * f->sin_r;
  double v = -dx * f->sin_r + dy * f->cos_r;
  double px = f->cx_px + u / f->mx_m;
  double py = f->cy_px - v / f->my_m;
  if (!finite_all({px, py})) return 0;
  point[0] = px;
  point[1] = py;
  uint16_t flags = kConverted;
  if (vectors && !(inside(px, f->width_px) && inside(py, f->height_px))) flags |= kOutsideWindow;
  return flags;
}

uint16_t pixel_to_ground(double* point, int datum, int system, double* params) {
  std::optional<FrameView> f = frame_view(CurrentContext);
  if (!f || point == nullptr || !is_datum(datum)) return 0;
  std::optional<Grid> out_grid;
  if (system != kSystemGeographic) {
    out_grid = grid_of_system(system);
    if (!out_grid) return 0;
    if (params != nullptr && *params != kChooseZone && !zone_of_meridian(*out_grid, *params))
      return 0;
  }
  if (!finite_all({point[0], point[1]})) return kNoGround;
  double u = (point[0] - f->cx_px) * f->mx_m;
  double v = (f->cy_px - point[1]) * f->my_m;
  double x = f->x0_m + u * f->cos_r - v * f->sin_r;
  double y = f->y0_m + u * f->sin_r + v * f->cos_r;
  double lat, lon;
  if (!grid_reverse(f->grid, f->datum, f->cm_deg, f->south, x, y, lat, lon)) return kNoGround;
  if (!change_datum(f->datum, datum, lat, lon)) return kNoGround;
  if (!out_grid) {
    point[0] = lat;
    point[1] = lon;
    return kConverted;
  }
  double cm;
  if (params == nullptr || *params == kChooseZone) {
    std::optional<int> zone = zone_of_longitude(*out_grid, lon);
    if (!zone) return kNoGround;
    cm = *zone_meridian(*out_grid, *zone);
  } else {
    cm = *params;
  }
  if (!grid_forward(*out_grid, datum, cm, lat < 0, lat, lon, x, y)) return kNoGround;
  if (params != nullptr) *params = cm;
  point[0] = x;
  point[1] = y;
  return kConverted;
}

}  // namespace
}  // namespace azulon

uint16_t GroundToPixel(double* point, int16_t datum, int16_t system, double* params,
                       int16_t option) {
  return azulon::guarded("GroundToPixel", uint16_t{0}, [&] {
    return azulon::ground_to_pixel(point, datum, system, params, option);
  });
}

uint16_t PixelToGround(double* point, int16_t datum, int16_t system, double* params,
                       int16_t /*option*/) {
  return azulon::guarded("PixelToGround", uint16_t{0}, [&] {
    return azulon::pixel_to_ground(point, datum, system, params);
  });
}

DWORD GetCentrePixel(const TGeoContextRecord* context) {
  if (context == nullptr) return 0;
  return static_cast<DWORD>(static_cast<uint16_t>(context->centre_x_px)) |
         (static_cast<DWORD>(static_cast<uint16_t>(context->centre_y_px)) << 16);
}
