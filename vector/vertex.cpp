#include "vertex.h"

#include "azulon/azulon.h"
#include "vectoctl.h"

namespace {

// Screen to ground in place; TRUE when converted. An answer other than "converted" (no ground
// position there, or no valid context) leaves no ground position.
BOOL ScreenToGround(double* pair, short datum) {
  return PixelToGround(pair, datum, azulon::kSystemGeographic, nullptr, 4) == azulon::kConverted;
}

// Truncated toward zero; a pixel beyond the 16-bit range stops at its limit.
short ToShort(double v) {
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return short(v);
}

}  // namespace

TVertex::TVertex(POINT point, short datum) {
  flags = DI_NEW;
  x = short(point.x);
  y = short(point.y);
  double pair[2] = {double(point.x), double(point.y)};
  if (datum == -1) datum = ConversionDatum();
  if (ScreenToGround(pair, datum)) {
    lat = pair[0];
    lon = pair[1];
    state = VS_DRAWABLE;
  } else {
    lat = pair[0];
    lon = pair[1];
    state = VS_NOGROUND;
  }
}

void TVertex::SetScreenPoint(POINT point) {
  x = short(point.x);
  y = short(point.y);
  double pair[2] = {double(point.x), double(point.y)};
  if (ScreenToGround(pair, ConversionDatum())) {
    lat = pair[0];
    lon = pair[1];
  }
  state |= VS_DRAWABLE;
}

void TVertex::Project() {
  double pair[2] = {lat, lon};
  WORD answer = GroundToPixel(pair, ConversionDatum(), azulon::kSystemGeographic, nullptr,
                              azulon::kOptionVectors);
  state = 0;
  flags &= BYTE(~DI_HIDDEN);
  if (answer & azulon::kConverted) {
    x = ToShort(pair[0]);
    y = ToShort(pair[1]);
    if (answer & azulon::kOutsideWindow) {
      flags |= DI_HIDDEN;
      if (pair[0] < -FAR_LIMIT || pair[0] > FAR_LIMIT || pair[1] < -FAR_LIMIT || pair[1] > FAR_LIMIT)
        state |= VS_FAROUTSIDE;
    }
    return;
  }
  if (answer & azulon::kBeyondWest) {
    state |= VS_BEYONDWEST;
    flags |= DI_HIDDEN;
  } else if (answer & azulon::kBeyondEast) {
    state |= VS_BEYONDEAST;
    flags |= DI_HIDDEN;
  }
}

void TVertex::ProjectPoint(const double* ground) {
  lat = ground[0];
  lon = ground[1];
  Project();
}
