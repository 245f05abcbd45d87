// The geodesy library's current frame context, as the program reads and writes it.
//
// The record lives in Azulon.dll (its variable CurrentContext); TGeoContext only wraps it, so every
// part of the program sees the one context the library converts with.
#pragma once

#include <windows.h>

#include "azulon/azulon.h"

class TGeoContext {
 public:
  explicit TGeoContext(TGeoContextRecord& data) : data(data) {}
  TGeoContext(const TGeoContext&) = delete;
  TGeoContext& operator=(const TGeoContext&) = delete;

  // Non-zero navigation-enabled word.
  BOOL IsValid() const { return data.valid != 0; }
  // Writes 1 or 0 into the navigation-enabled word.
  void SetNavigationEnabled(BOOL flag) { data.valid = flag ? 1 : 0; }
  // The map window's size: width in the low word, height in the high word.
  void SetMapSize(LONG size);
  // Copies the frame's 9-byte TNavPosition.
  void GetPosition(void* position) const;
  int GetDatum() const { return data.datum; }
  // The frame number, or -1 when the context is not valid.
  LONG FrameNumber() const { return IsValid() ? data.frame : -1; }
  // P1 and P2 {lat bottom, long left, lat top, long right} into extent[4]; FALSE, copying nothing,
  // unless the context is valid and the extent is in order.
  BOOL GetExtent(double* extent) const;
  // P3 and P4 (projected bottom-left, top-right) into extent[4]; FALSE, copying nothing, unless the
  // context is valid and the frame lies in one zone.
  BOOL GetSecondExtent(double* extent) const;

  // The record itself, for the navigation engine that fills it.
  TGeoContextRecord& Data() { return data; }

 private:
  TGeoContextRecord& data;
};

// The context of the geodesy library (never NULL).
TGeoContext* GetGeoContext();
