// A fresh GDI and screen for each test, in the display mode the test asks for.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "windows.h"
#include "winplat/gdi.h"
#include "winplat/machine.h"
#include "winplat/screen.h"

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override { set_mode(8); }
  void TearDown() override {
    EXPECT_EQ(win::gdi_census().invalid_handles, m_expected_invalid);
    for (auto& [dc, bm] : m_dcs) {
      HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
      (void)old;
      DeleteDC(dc);
      DeleteObject(bm);
    }
    win::reset_machine();
    win::reset_gdi();
  }
  void set_mode(int bpp, int w = 800, int h = 600) {
    win::reset_machine();
    win::machine_mut().screen_bpp = bpp;
    win::machine_mut().screen_width = w;
    win::machine_mut().screen_height = h;
    win::reset_gdi();
    m_dcs.clear();
  }
  // A memory DC holding a w x h bitmap of the display format (or mono), filled with stored value v.
  HDC memory_dc(int w, int h, bool mono = false, uint32_t v = 0) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bm);
    surface(dc).fill(v);
    m_dcs.push_back({dc, bm});
    return dc;
  }
  static win::Surface& surface(HDC dc) { return *win::gdi_dc_surface(dc); }
  static std::vector<uint32_t> pixels(HDC dc) {
    const win::Surface& s = surface(dc);
    std::vector<uint32_t> out;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) out.push_back(s.get(x, y));
    return out;
  }
  int m_expected_invalid = 0;
  std::vector<std::pair<HDC, HBITMAP>> m_dcs;
};
