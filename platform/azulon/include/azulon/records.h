// The records exchanged with the geodesy library: the geodesic problem, the datum table, the
// projection record and the current frame context. All are packed and little-endian; the offsets
// the program reads are fixed and checked below. Angles are degrees, lengths metres; geographic
// points are {latitude, longitude} with west longitudes negative, projected points {x, y} =
// {easting, northing}.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One geodesic problem (60 bytes). The caller fills `datum`; GeodesicDirect and GeodesicInverse
// write every result field and `flags` afresh. A result that was not computed holds DefaultReal and
// its flag is clear.
struct TGeodesic {
  static constexpr uint16_t kEndPoint = 0x04;     // end_lat_deg/end_lon_deg hold the end point
  static constexpr uint16_t kBackAzimuth = 0x10;  // back_azimuth_deg is computed

  int16_t datum;                // datum number: selects the DatumTable record whose ellipsoid is used
  uint8_t reserved[16];         // unused, left as the caller wrote it
  double end_lat_deg;           // end point
  double end_lon_deg;
  double azimuth_deg;           // forward azimuth at the start point, [0, 360)
  double back_azimuth_deg;      // azimuth at the end point pointing back to the start, [0, 360)
  double length_m;              // geodesic length
  uint16_t flags;               // kEndPoint | kBackAzimuth
};

// One record of DatumTable (128 bytes): the ellipsoid of the datum and its shift to the pivot datum
// (geocentric, metres: X_pivot = X + shift).
struct TDatumRecord {
  double a_m;                   // semi-major axis
  double b_m;                   // semi-minor axis
  double flattening;            // f = (a - b) / a
  double e;                     // first eccentricity
  double e2;                    // e squared
  double shift_m[3];            // dX, dY, dZ to the pivot datum
  uint8_t reserved[64];
};

// The projection record of MakeProjection and ProjectedToGeographic (28 bytes).
struct TProjectionRecord {
  static constexpr int16_t kUtm = 2;
  static constexpr int16_t kMtm = 3;

  int16_t kind;                 // kUtm or kMtm
  int16_t datum;
  double param;                 // as given to MakeProjection (1000.0)
  double lat_deg;               // written by ProjectedToGeographic
  double lon_deg;
};

// The current frame context: the frame shown in the map window and everything the pixel/ground
// transforms read. The program writes it (map size, validity, frame description); the library reads
// it. Zero-filled (invalid) at load.
struct TGeoContextRecord {
  static constexpr int16_t kFrameUtm = 1;
  static constexpr int16_t kFrameMtm = 2;
  // Room of projection_params: one 59-byte cell parameter block and four 52-byte blocks. A cell
  // needing more does not fit.
  static constexpr size_t kParamRoom = 59 + 4 * 52;

  int16_t valid;                // non-zero: the context describes the frame shown
  int16_t map_width_px;         // client size of the map window
  int16_t map_height_px;
  int16_t player;
  int32_t frame;
  int16_t frame_width_px;
  int16_t frame_height_px;
  int16_t centre_x_px;          // pixel of the frame centre
  int16_t centre_y_px;
  int16_t datum;                // datum of the frame
  int16_t projection;           // kFrameUtm, kFrameMtm, or another kind (not supported)
  double centre_geo_deg[2];     // frame centre {lat, long}
  double centre_proj_m[2];      // frame centre {x, y} in the frame's projection
  double p1_deg[2];             // {lat bottom, long left}
  double p2_deg[2];             // {lat top, long right}
  double p3_m[2];               // bottom-left, projected
  double p4_m[2];               // top-right, projected
  uint8_t extent_in_order;
  uint8_t in_one_zone;
  double metres_per_px_x;
  double metres_per_px_y;
  double sin_rotation;          // rotation of the frame axes against the grid
  double cos_rotation;
  uint8_t position[9];          // the frame's navigation position {u32 key, f32 format, u8 theme}
  int32_t frame_scale;          // scale denominator of the frames
  int32_t code_scale;           // scale denominator of the scale code
  // Kinds 1 and 2: one f64, 1000.0 until the frame centre is projected, then the central meridian
  // of the frame's zone (degrees). Other kinds: the cell's parameter blocks.
  uint8_t projection_params[kParamRoom];
  uint8_t reserved[512 - 171 - kParamRoom];
};

#pragma pack(pop)

static_assert(sizeof(TGeodesic) == 60);
static_assert(offsetof(TGeodesic, datum) == 0);
static_assert(offsetof(TGeodesic, end_lat_deg) == 18);
static_assert(offsetof(TGeodesic, end_lon_deg) == 26);
static_assert(offsetof(TGeodesic, azimuth_deg) == 34);
static_assert(offsetof(TGeodesic, back_azimuth_deg) == 42);
static_assert(offsetof(TGeodesic, length_m) == 50);
static_assert(offsetof(TGeodesic, flags) == 58);

static_assert(sizeof(TDatumRecord) == 128);
static_assert(offsetof(TDatumRecord, a_m) == 0);
static_assert(offsetof(TDatumRecord, b_m) == 8);
static_assert(offsetof(TDatumRecord, flattening) == 16);
static_assert(offsetof(TDatumRecord, e) == 24);
static_assert(offsetof(TDatumRecord, e2) == 32);
static_assert(offsetof(TDatumRecord, shift_m) == 40);

static_assert(sizeof(TProjectionRecord) == 28);
static_assert(offsetof(TProjectionRecord, kind) == 0);
static_assert(offsetof(TProjectionRecord, datum) == 2);
static_assert(offsetof(TProjectionRecord, param) == 4);
static_assert(offsetof(TProjectionRecord, lat_deg) == 12);
static_assert(offsetof(TProjectionRecord, lon_deg) == 20);

static_assert(sizeof(TGeoContextRecord) == 512);
static_assert(offsetof(TGeoContextRecord, valid) == 0);
static_assert(offsetof(TGeoContextRecord, map_width_px) == 2);
static_assert(offsetof(TGeoContextRecord, map_height_px) == 4);
static_assert(offsetof(TGeoContextRecord, player) == 6);
static_assert(offsetof(TGeoContextRecord, frame) == 8);
static_assert(offsetof(TGeoContextRecord, frame_width_px) == 12);
static_assert(offsetof(TGeoContextRecord, frame_height_px) == 14);
static_assert(offsetof(TGeoContextRecord, centre_x_px) == 16);
static_assert(offsetof(TGeoContextRecord, centre_y_px) == 18);
static_assert(offsetof(TGeoContextRecord, datum) == 20);
static_assert(offsetof(TGeoContextRecord, projection) == 22);
static_assert(offsetof(TGeoContextRecord, centre_geo_deg) == 24);
static_assert(offsetof(TGeoContextRecord, centre_proj_m) == 40);
static_assert(offsetof(TGeoContextRecord, p1_deg) == 56);
static_assert(offsetof(TGeoContextRecord, p2_deg) == 72);
static_assert(offsetof(TGeoContextRecord, p3_m) == 88);
static_assert(offsetof(TGeoContextRecord, p4_m) == 104);
static_assert(offsetof(TGeoContextRecord, extent_in_order) == 120);
static_assert(offsetof(TGeoContextRecord, in_one_zone) == 121);
static_assert(offsetof(TGeoContextRecord, metres_per_px_x) == 122);
static_assert(offsetof(TGeoContextRecord, metres_per_px_y) == 130);
static_assert(offsetof(TGeoContextRecord, sin_rotation) == 138);
static_assert(offsetof(TGeoContextRecord, cos_rotation) == 146);
static_assert(offsetof(TGeoContextRecord, position) == 154);
static_assert(offsetof(TGeoContextRecord, frame_scale) == 163);
static_assert(offsetof(TGeoContextRecord, code_scale) == 167);
static_assert(offsetof(TGeoContextRecord, projection_params) == 171);
