// System metrics, system colours and the timing settings.
#include <array>
#include <map>

#include "user/user_state.h"
#include "winplat/machine.h"
#include "winplat/user.h"

namespace win::user {
namespace {

constexpr std::array<int, SM_CMETRICS> k_metrics = {
    800, 600, 17, 17, 20, 1, 1, 4, 4, 17,   // 0-9
    17, 32, 32, 32, 32, 18, 800, 580, 0, 1,  // 10-19
    17, 17, 0, 0, 0, 0, 0, 0, 100, 27,       // 20-29
    18, 18, 4, 4, 100, 27, 4, 4, 68, 72,     // 30-39
    0, 0, 0};

constexpr std::array<COLORREF, 21> k_colors = {
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(192, 192, 192), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255)};

struct Settings {
  std::map<int, int> metric_overrides;
  std::array<COLORREF, 21> colors = k_colors;
  UINT double_click_ms = 500;
  bool swapped = false;
};

Settings& settings() {
  static Settings s;
  return s;
}

}  // namespace

int metric(int index) {
  if (index < 0 || index >= SM_CMETRICS) return 0;
  auto& o = settings().metric_overrides;
  if (auto it = o.find(index); it != o.end()) return it->second;
  const MachineConfig& m = machine();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return m.screen_width;
    case SM_CYSCREEN: return m.screen_height;
    case SM_CYFULLSCREEN: return m.screen_height - metric(SM_CYCAPTION);
    case SM_SWAPBUTTON: return settings().swapped ? 1 : 0;
  }
  return k_metrics[size_t(index)];
}

void reset_system_settings() { settings() = Settings(); }

}  // namespace win::user

namespace win {
void set_system_metric(int index, int value) { user::settings().metric_overrides[index] = value; }
}  // namespace win

using namespace win::user;

int GetSystemMetrics(int index) { return metric(index); }

DWORD GetSysColor(int index) {
  if (index < 0 || index >= int(k_colors.size())) return 0;
  return settings().colors[size_t(index)];
}

void SetSysColors(int n, const int* indexes, const COLORREF* values) {
  if (n <= 0 || !indexes || !values) return;
  for (int i = 0; i < n; ++i)
    if (indexes[i] >= 0 && indexes[i] < int(k_colors.size()))
      settings().colors[size_t(indexes[i])] = values[i];
  SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
  invalidate_everything();
}

DWORD GetDialogBaseUnits(void) { return DWORD(MAKELONG(8, 16)); }
UINT GetDoubleClickTime(void) { return settings().double_click_ms; }
void SetDoubleClickTime(UINT ms) { settings().double_click_ms = ms ? ms : 500; }
BOOL SwapMouseButton(BOOL swap) {
  BOOL prev = settings().swapped;
  settings().swapped = swap != FALSE;
  return prev;
}
