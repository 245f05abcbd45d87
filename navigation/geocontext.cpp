/*
 * Moves values between callers and the geodesy library's one shared record; both extents come out
 * only after their flags pass.
 */
#include "geocontext.h"

#include <cstring>

void TGeoContext::SetMapSize(LONG size) {
  // A size of 0x01E00280 gives width 640 and height 480.
  data.map_width_px = (int16_t)LOWORD(size);
  data.map_height_px = (int16_t)HIWORD(size);
}

void TGeoContext::GetPosition(void* position) const {
  std::memcpy(position, data.position, sizeof data.position);
}

BOOL TGeoContext::GetExtent(double* extent) const {
  if (!IsValid() || !data.extent_in_order) return FALSE;
  std::memcpy(extent, data.p1_deg, sizeof data.p1_deg);
  std::memcpy(extent + 2, data.p2_deg, sizeof data.p2_deg);
  return TRUE;
}

BOOL TGeoContext::GetSecondExtent(double* extent) const {
  if (!IsValid() || !data.in_one_zone) return FALSE;
  std::memcpy(extent, data.p3_m, sizeof data.p3_m);
  std::memcpy(extent + 2, data.p4_m, sizeof data.p4_m);
  return TRUE;
}

TGeoContext* GetGeoContext() {
  // Bound once, on the first call, to the record CurrentContext points to at that moment.
  static TGeoContext context(*CurrentContext);
  return &context;
}
