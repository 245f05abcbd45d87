// The DDE server: topics "CartoWnd" and the cartographic parameters for other programs.
// TODO: this is the interface others use only; the server comes with its module.
#pragma once

#include <windows.h>

class TDdeServer {
 public:
  // A client has an advise loop on "CartoParam".
  static BOOL HasCartoParamAdvise();
  // Marks the cartographic parameters changed.
  static void SetChanged();
  // DdePostAdvise for topic "CartoWnd", item "CartoParam".
  static void PostCartoParamAdvise();
};
