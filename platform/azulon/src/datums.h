// The datums of the library: their ellipsoids (GeographicLib objects built once) and the datum
// change by geocentric translation.
#pragma once

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>

#include "azulon/records.h"

namespace azulon {

inline bool is_datum(int datum) { return datum >= 0 && datum < 4; }

// Precondition for the accessors: is_datum(datum).
const TDatumRecord& datum_record(int datum);
const GeographicLib::Geodesic& geodesic_of(int datum);
const GeographicLib::Geocentric& geocentric_of(int datum);

// The 8-byte, NUL-padded name of a datum ("NAD27").
const char* datum_name(int datum);

// Geocentric translation (EPSG method 9603): geodetic (height 0) on `from` to geocentric, plus
// shift_m, back to geodetic on `to`; the height is dropped. The longitude stays on the caller's
// branch. False (nothing changed) for non-finite values or |lat| > 90.
[[nodiscard]] bool geocentric_translation(const GeographicLib::Geocentric& from,
                                          const GeographicLib::Geocentric& to,
                                          const double shift_m[3], double& lat_deg,
                                          double& lon_deg);

// Moves lat/lon from one datum to another. From a lower datum number to a higher one this is the
// geocentric translation by shift(from) - shift(to); the other way it is the exact inverse of
// that (solved by iteration), so that a change and its reverse return to the start to round-off.
// Identity (untouched) when the datums are equal. False for unknown datums, non-finite values or
// |lat| > 90; then nothing changes.
[[nodiscard]] bool change_datum(int from, int to, double& lat_deg, double& lon_deg);

}  // namespace azulon
