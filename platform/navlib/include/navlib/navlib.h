// The navigation library: one generic module (NAVLIB.DLL) that an index carries as "<index>.DLL" in
// its navigation directory. Each loaded copy serves the index it is named after, from the cell table
// "<index>.CEL" beside it.
//
// Loading: the copy's LibMain checks its own name first ([A-Za-z0-9_]{1,8} with the extension
// ".DLL") and refuses to load otherwise, before any data is read; the cell table is read at the first
// GetFrameCell, once per loaded copy.
//
// Cell table: text (CP1252, CRLF or LF), one cell a line, nine comma-separated fields:
//   scale code, format, theme, cell number, datum, south, north, west, east
// (code 0-32767, theme 0-255, cell number >= 1, datum 0-3, degrees; south < north; west > east
// for a cell across 180 degrees). Lines starting with ';' or '#' and blank lines are skipped. Lines of
// more than 255 bytes, other fields or values out of range make the table corrupt.
#pragma once

#include <cstdint>

#include "win/types.h"

#pragma pack(push, 1)
// The position key the engine searches cells with: {scale code, format, theme}.
struct TNavPosition {
  uint32_t key;     // the scale code (0-32767)
  float format;
  uint8_t theme;
};
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(TNavPosition) == 9 && __builtin_offsetof(TNavPosition, theme) == 8, "TNavPosition");
#endif

// Ordinal 2. The cell number (>= 1) within the scale whose box holds the point {lat, long} (in
// *datum), among the rows of equal code, format (exact) and theme, in table order; the point is
// converted into each row's datum on a copy. On a hit in another datum, the converted point and that
// datum are written back; otherwise both stay. 0 when no cell holds the point; -1 on an error (no or
// corrupt cell table, a bad argument, a failed datum change), logged on "navlib" when report is 1.
WINAPI_DECL LONG GetFrameCell(TNavPosition* position, double* lat_long, int16_t* datum, int16_t report);
