// A map window stand-in for the framework's tools, zoom target and drag image: a plain visible
// window whose DC, key brush and frame pen a recording TMapHost hands out.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

#include "maphost.h"
#include "winbase.h"
#include "winplat/clock.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/user.h"

class TFakeMap : public TMapHost {
 public:
  HWND Window() override { return hwnd; }
  HDC OwnDC() override { return dc; }
  HBRUSH KeyBrush() override { return key; }
  HPEN FramePen() override { return pen; }
  BOOL CanNavigate() override { return navigate; }
  void GetFrameRect(RECT* r) override { *r = frame; }
  void SelectCursor(HCURSOR c) override { selected.push_back(c); }
  short SetCursorAt(HCURSOR in, HCURSOR out, POINT* p) override {
    setAt.push_back({in, out, *p});
    return 1;
  }
  BOOL ContextValid() override { return valid; }
  // x goes into the low 16 bits and y into the high 16: centre {202, 147} is returned as 147 *
  // 65536 + 202 = 9633994.
  DWORD CentrePixel() override { return MAKELONG(centre.x, centre.y); }
  void DrawCentreMark() override { ++centreMarks; }
  short ZoomDelay() override { return delay; }
  BOOL DynamicZoom() override { return dynamic; }
  BOOL CentreMark() override { return centreMark; }
  short AddCallback(TMapCallback p, WORD d) override {
    callbacks.push_back({p, d});
    return 1;
  }
  // The first match goes and the search ends there, because the erase shifts the later entries; a
  // callback added twice is still registered once afterwards. Without a match the list stays as it
  // is and 0 comes back.
  short RemoveCallback(TMapCallback p) override {
    for (size_t i = 0; i < callbacks.size(); ++i)
      if (callbacks[i].first == p) {
        callbacks.erase(callbacks.begin() + long(i));
        return 1;
      }
    return 0;
  }
  void LockKeyboard(short on) override { locks.push_back(on); }

  struct SetAt {
    HCURSOR in, out;
    POINT p;
  };
  HWND hwnd = 0;
  HDC dc = 0;
  HBRUSH key = 0;
  HPEN pen = 0;
  BOOL navigate = FALSE, valid = FALSE, dynamic = FALSE, centreMark = FALSE;
  RECT frame = {0, 0, 0, 0};
  POINT centre = {0, 0};
  short delay = 0;
  int centreMarks = 0;
  std::vector<HCURSOR> selected;
  std::vector<SetAt> setAt;
  std::vector<std::pair<TMapCallback, WORD>> callbacks;
  std::vector<short> locks;
};

inline const COLORREF kTestKey = RGB(0, 128, 128);

// The map stand-in at (50, 40), 400 x 300, its background the key colour. paintHook, when set,
// runs inside its WM_PAINT between BeginPaint and EndPaint.
class MapHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::reset_machine();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    // Proc already runs during CreateWindow and UpdateWindow below and paints through current with
    // map.key. So current is set first and the brush is made before the window; otherwise the
    // first erase would miss the key colour.
    current = this;
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = vok_make_handle<HINSTANCE>(0x1234);
    wc.lpszClassName = "FakeMap";
    RegisterClass(&wc);
    map.key = CreateSolidBrush(kTestKey);
    map.pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
    map.hwnd = CreateWindow("FakeMap", "", WS_POPUP | WS_VISIBLE, 50, 40, 400, 300, 0, 0,
                            wc.hInstance, 0);
    map.dc = GetDC(map.hwnd);
    UpdateWindow(map.hwnd);
    previous = SetMapHost(&map);
  }
  void TearDown() override {
    SetMapHost(previous);
    ReleaseDC(map.hwnd, map.dc);
    // The window goes before its brush, and current is cleared after both, so an erase that comes
    // this late still finds what it needs.
    DestroyWindow(map.hwnd);
    DeleteObject(map.key);
    DeleteObject(map.pen);
    current = nullptr;
    win::reset_user();
    win::clock::reset_clock();
    win::reset_machine();
  }
  // Runs the timers due within ms, 10 ms at a time.
  void Pump(uint32_t ms) {
    // Small steps let a timer that is set during one step fall due in a later one. A remainder
    // rounds up: Pump(125) makes 13 steps, 130 ms.
    for (uint32_t t = 0; t < ms; t += 10) {
      win::clock::advance(10);
      win::run_pending();
    }
  }
  // The pixels of a square around p, for before/after comparisons.
  std::vector<COLORREF> Around(POINT p, int half = 20) {
    // Pixels are stored row by row, both edges included: half = 20 gives 41 x 41 = 1681 values.
    // Two results match index by index as long as p and half are the same.
    std::vector<COLORREF> v;
    for (int y = p.y - half; y <= p.y + half; ++y)
      for (int x = p.x - half; x <= p.x + half; ++x) v.push_back(GetPixel(map.dc, x, y));
    return v;
  }
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (current && m == WM_ERASEBKGND) {
      RECT r;
      GetClientRect(h, &r);
      FillRect((HDC)(UINT_PTR)w, &r, current->map.key);
      return 1;
    }
    if (current && m == WM_PAINT && current->paintHook) {
      // BeginPaint sends WM_ERASEBKGND back here when an erase is pending, so the hook finds the
      // invalid area already filled with the key colour.
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      current->paintHook(&ps);
      EndPaint(h, &ps);
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  }

  TFakeMap map;
  TMapHost* previous = nullptr;
  std::function<void(PAINTSTRUCT*)> paintHook;
  static inline MapHostTest* current = nullptr;
};
