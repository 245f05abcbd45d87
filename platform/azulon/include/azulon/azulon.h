// Azulon: the geodesy library. Datums, transverse Mercator grids (UTM, MTM), the pixel/ground
// transforms of the frame shown in the map window, and geodesic problems.
//
// Conventions: angles in degrees, lengths in metres; geographic points are f64 {latitude, longitude},
// west negative; projected points f64 {x, y} = {easting, northing}. Datums are numbers 0-3 (see
// DatumTable). Coordinate systems are -1 geographic, 1 UTM, 2 MTM.
//
// Methods and accuracy:
// - Geodesics: Karney's algorithm ("Algorithms for geodesics", J. Geodesy 87, 2013, through
//   GeographicLib), accurate to round-off (about 15 nm) for any pair of points, antipodes included.
// - Transverse Mercator: Krüger's series to sixth order in n (GeographicLib's TransverseMercator),
//   error below 5 nm within 3900 km of the central meridian.
// - Datum changes: three-parameter geocentric translations through the pivot datum 1 (NAD83/GRS80,
//   taken equal to WGS84) with published mean parameters (src/datums.cpp names them). Expect a few
//   metres against survey values, up to 10-20 m far from the region the parameters were fitted to.
//
// Grids (ours, no irregular zones):
//   UTM: zones 1-60, central meridian 6 z - 183, k0 0.9996, false easting 500 000 m, false northing
//        0 north of the equator and 10 000 000 m south of it. Rectangular entry (ProjectedToGeographic,
//        GeographicToProjected option 1, GetProjectionLimits) is northern: Y 0 ... 9 350 000 m.
//   MTM: zones 3-17 of 3 deg, central meridian -(58.5 + 3 (z - 3)) (zone 3 at 58°30' W ... zone 17
//        at 100°30' W), k0 0.9999, false easting 304 800 m, false northing 0; latitudes 40°-84° N.
//        Longitudes from 57° W eastward and west of 102° W have no MTM zone.
//   A zone's boundary meridian belongs to the zone east of it.
//   Usable domain around a central meridian (transforms refuse points beyond it): 9 deg UTM,
//   4.5 deg MTM (three zone half-widths).
//
// State: one frame context, one hook handle and one navigation directory per process.
// No call throws; each returns its documented failure value on bad input and then changes nothing
// that the caller passed in, unless its contract says otherwise.
#pragma once

#include "azulon/records.h"
#include "win/types.h"

#define AZULON_API VOK_EXTERN_C __attribute__((visibility("default")))

namespace azulon {

inline constexpr int16_t kSystemGeographic = -1;
inline constexpr int16_t kSystemUtm = 1;
inline constexpr int16_t kSystemMtm = 2;

inline constexpr int16_t kDatumCount = 4;

// GroundToPixel / PixelToGround answers.
inline constexpr uint16_t kConverted = 0x08;       // the point was converted and written
inline constexpr uint16_t kOutsideWindow = 0x20;   // with option 3: converted, outside the map window
inline constexpr uint16_t kBeyondWest = 0x02;      // with option 3: beyond the west side of the zone
inline constexpr uint16_t kBeyondEast = 0x04;      // with option 3: beyond the east side of the zone
inline constexpr uint16_t kNoGround = 0x01;        // PixelToGround: no ground position there

// GroundToPixel options: 3 reports kOutsideWindow, kBeyondWest and kBeyondEast; every other value
// (0, 4) answers exactly kConverted or 0.
inline constexpr int16_t kOptionVectors = 3;
// GeographicToProjected option: the inverse transform, {x, y} to {lat, long}.
inline constexpr int16_t kOptionInverse = 1;

// The parameter value asking for the zone of the point.
inline constexpr double kChooseZone = 1000.0;

}  // namespace azulon

// Error callback of CheckZone: the rejected value, the system and the is_zone argument.
typedef int16_t (*ZONEERRORPROC)(double* value, int16_t system, int16_t is_zone);

// ---- Exported data ----------------------------------------------------------------------------

// 0, or the handle of a hook the library installed; whoever unhooks it writes 0 here.
AZULON_API DWORD HookHandle;
// pi and 180/pi.
AZULON_API const long double Pi;
AZULON_API const long double DegreesPerRadian;
// Stands in TGeodesic results that were not computed: 999.0.
AZULON_API const double DefaultReal;
// Datums by number: 0 NAD27 (Clarke 1866), 1 NAD83 (GRS80), 2 CRK1880 (Clarke 1880),
// 3 HAYFORD (International 1924).
AZULON_API const TDatumRecord DatumTable[4];
// The one frame context (never null; zero-filled, hence invalid, at load).
AZULON_API TGeoContextRecord* CurrentContext;

// ---- Frame transforms -------------------------------------------------------------------------
// Both use only the context's fields 2-54, 122-170 and 171: map size, centre pixel, datum, kind,
// centre {lat, long} (its sign selects the hemisphere), projected centre, metres per pixel,
// rotation and the central meridian at 171. Frame axes: u = (px - cx) mx, v = (cy - py) my;
// grid offset dx = u cos - v sin, dy = u sin + v cos. Pixels are not limited to the window.
// A context is invalid when its valid word is 0, its datum is not 0-3, its kind is not 1 or 2, the
// f64 at 171 is not a central meridian of that grid, or its scale and rotation are not finite
// (metres per pixel must be > 0).

// Ground point (in place; {lat, long} for system -1, else {x, y} in `system`, northern
// rectangular entry, with *params its central meridian) in `datum` to a pixel of the map window. Answers kConverted with the pixel
// written; with option 3 also kOutsideWindow when the pixel's truncation lies outside
// 0..w-1 x 0..h-1. When the point lies beyond the usable domain west or east of the frame's
// central meridian nothing is written and the answer is kBeyondWest / kBeyondEast with option 3,
// 0 otherwise. 0: invalid context, bad arguments or a failed datum change; nothing written.
AZULON_API uint16_t GroundToPixel(double* point, int16_t datum, int16_t system, double* params,
                                  int16_t option);
// Pixel (in place) to a ground point in `datum`: {lat, long} for system -1; for systems 1/2 {x, y}
// in that grid, in the zone whose central meridian *params holds, or, when *params is 1000.0, in
// the zone of the point, whose meridian is then written into *params. Answers kConverted;
// kNoGround when there is no ground position (outside the usable domain, a pole, a failed datum
// change, no MTM zone); 0 for an invalid context or bad arguments. Only kConverted writes.
AZULON_API uint16_t PixelToGround(double* point, int16_t datum, int16_t system, double* params,
                                  int16_t option);
// MAKELONG(centre x, centre y) of the context; 0 for null.
AZULON_API DWORD GetCentrePixel(const TGeoContextRecord* context);

// Remembers the map window. The hook holder's address is only noted; no hook is installed
// (HookHandle stays 0), so UM_RUNCALLBACKS is never posted.
AZULON_API void AttachMapWindow(HWND map, void* hook_holder);
// Remembers the navigation directory (no trailing backslash; at most 259 characters kept).
AZULON_API void SetNavigationDirectory(const char* directory);

// ---- Datums -----------------------------------------------------------------------------------

// Copies min(count, 4) names of 8 bytes ("NAD27", "NAD83", "CRK1880", "HAYFORD", NUL-padded) and
// zero-fills entries 4..count-1. Answers the number of names copied; 0 for a null buffer or a
// negative count.
AZULON_API int16_t GetDatumNames(char* buffer, int16_t count, LONG reserved);
// Moves {lat, long} (in place) from datum `from` to datum `to`. The height is taken as 0 and
// dropped. The longitude keeps its branch (190 stays near 190). Bit-exact identity when from == to.
// Answers 1; 0 for datums outside 0-3, a non-finite point or |lat| > 90 (point unchanged). `method`
// (may be null) and `reserved` are not used. With `report` non-zero a failure is logged on the
// "azulon" channel. TODO: a message box for report once USER has one.
AZULON_API int16_t ChangeDatum(double* point, int16_t from, int16_t to, int16_t* method,
                               LONG reserved, int16_t report);

// ---- Grids ------------------------------------------------------------------------------------

// Transverse Mercator of {lat, long} (in place) in `datum` and `system` (1 UTM, 2 MTM) to {x, y}.
// *params 1000.0 (or params null): the zone of the point, whose central meridian is written into
// *params; else *params must be a central meridian of the grid. With option 1 the inverse:
// {x, y} (northern rectangular entry) to {lat, long} in the zone of the meridian *params.
// Answers 1; 0 (nothing written) for a bad datum or system, a non-finite value, |lat| > 90, a
// meridian that is not a zone's, a point beyond the usable domain or without an MTM zone.
AZULON_API int16_t GeographicToProjected(double* point, int16_t datum, int16_t system,
                                         double* params, int16_t option);
// Fills a projection record: kind 2 UTM / 3 MTM, datum, the parameter as given; lat/long
// DefaultReal. Answers 1; 0 for a null record, another kind or a bad datum (record unchanged).
AZULON_API int16_t MakeProjection(int16_t kind, int16_t datum, double param,
                                  TProjectionRecord* record);
// Inverse transverse Mercator of {x, y, zone number} (northern rectangular entry) with the
// record's kind and datum into record->lat_deg/lon_deg. Answers 1; 0 for a null argument, a bad
// record, a zone that is not a whole zone number of the grid, or a point beyond the usable domain.
AZULON_API int16_t ProjectedToGeographic(const double* xyz, TProjectionRecord* record);
// Checks *value as a zone number (is_zone non-zero) or as a central meridian (is_zone 0) of
// `system` (1 UTM, 2 MTM). A valid meridian is replaced in place by its zone number. Answers
// non-zero when valid; otherwise calls on_error (when not null) with the arguments and answers 0.
AZULON_API int16_t CheckZone(double* value, int16_t is_zone, int16_t system, ZONEERRORPROC on_error);
// Limits of rectangular entry in `datum` and `system`: limits[0] = X {min, max},
// limits[1] = Y {min, max}. With y == -1.0 X is the widest zone extent (the southern edge of the
// latitude range); else the zone's extent (the central meridian +- the half-width, 3 deg UTM,
// 1.5 deg MTM) at northing y, taken within the Y limits. Answers 1; 0 for a null array, a bad
// datum or system or a non-finite y (array unchanged).
AZULON_API int16_t GetProjectionLimits(double limits[2][2], double y, int16_t datum, int16_t system);

// ---- Geodesics --------------------------------------------------------------------------------

// Direct problem on the ellipsoid of datum g->datum from start {lat, long} with the azimuth (any
// finite value, 360 and above included) over distance_m: writes the end point (kEndPoint), the
// start azimuth in [0, 360), the back azimuth at the end (kBackAzimuth; + 180 continues the
// line) and the distance. Every result is computed whatever the option. Answers 1; 0 for null
// arguments, a bad datum, a non-finite input or |lat| > 90 (results DefaultReal, flags 0).
AZULON_API int16_t GeodesicDirect(const double* start, double azimuth_deg, double distance_m,
                                  int16_t option, TGeodesic* g);
// Inverse problem between first and second on the ellipsoid of datum g->datum: the forward azimuth
// at first in [0, 360), the back azimuth at second pointing to first (kBackAzimuth), the length,
// and second as the end point (kEndPoint). Coincident points: length 0, azimuth 0, no back
// azimuth. Answers 1; 0 as GeodesicDirect.
AZULON_API int16_t GeodesicInverse(const double* first, const double* second, TGeodesic* g);
