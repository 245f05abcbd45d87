// The library's exported data, its datum names and datum change, and its process state.
//
// Known gaps:
// - TODO: AttachMapWindow installs no hook (USER has no WH_MOUSE hooks yet), so HookHandle stays 0
//   and UM_RUNCALLBACKS is never posted to the map window.
// - TODO: ChangeDatum's report shows no message box yet; the failure is logged on "azulon".
// - The navigation directory is only remembered: no datum-shift data is read from it.
#include <cmath>
#include <cstring>
#include <string>

#include "azulon/azulon.h"
#include "boundary.h"
#include "datums.h"
#include "state.h"

namespace {

// Aligned so that the f64 fields at multiples of 8 can be passed by address.
alignas(8) TGeoContextRecord g_context{};
HWND g_map_window = nullptr;
std::string g_navigation_directory;

constexpr size_t kMaxDirectory = 259;

}  // namespace

DWORD HookHandle = 0;
const long double Pi = 3.14159265358979323846264338327950288L;
const long double DegreesPerRadian = 180.0L / 3.14159265358979323846264338327950288L;
const double DefaultReal = 999.0;
TGeoContextRecord* CurrentContext = &g_context;

namespace azulon {

void reset_state() {
  std::memset(&g_context, 0, sizeof g_context);
  CurrentContext = &g_context;
  HookHandle = 0;
  g_map_window = nullptr;
  g_navigation_directory.clear();
}

}  // namespace azulon

void AttachMapWindow(HWND map, void* /*hook_holder*/) {
  g_map_window = map;
  WIN_LOG(azulon::kLog, "AttachMapWindow %u", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(map)));
}

void SetNavigationDirectory(const char* directory) {
  azulon::guarded("SetNavigationDirectory", 0, [&] {
    if (directory == nullptr) {
      g_navigation_directory.clear();
    } else {
      g_navigation_directory.assign(directory, strnlen(directory, kMaxDirectory));
    }
    WIN_LOG(azulon::kLog, "SetNavigationDirectory \"%s\"", g_navigation_directory.c_str());
    return 0;
  });
}

int16_t GetDatumNames(char* buffer, int16_t count, LONG /*reserved*/) {
  if (buffer == nullptr || count < 0) return 0;
  int16_t copied = count < azulon::kDatumCount ? count : azulon::kDatumCount;
  for (int i = 0; i < count; ++i) {
    if (i < copied) {
      std::memcpy(buffer + 8 * i, azulon::datum_name(i), 8);
    } else {
      std::memset(buffer + 8 * i, 0, 8);
    }
  }
  return copied;
}

int16_t ChangeDatum(double* point, int16_t from, int16_t to, int16_t* /*method*/,
                    LONG /*reserved*/, int16_t report) {
  int16_t ok = azulon::guarded("ChangeDatum", int16_t{0}, [&]() -> int16_t {
    if (point == nullptr) return 0;
    double lat = point[0], lon = point[1];
    if (!azulon::change_datum(from, to, lat, lon)) return 0;
    point[0] = lat;
    point[1] = lon;
    return 1;
  });
  if (!ok && report) {
    WIN_LOG(azulon::kLog, "ChangeDatum %d -> %d failed", from, to);
  }
  return ok;
}
