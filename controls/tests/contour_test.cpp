#include <gtest/gtest.h>

#include <string>

#include "contour.h"

namespace {

// A 24 x 12 display-compatible bitmap filled with black.
class ContourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    m_dc = CreateCompatibleDC(m_screen);
    m_bitmap = CreateCompatibleBitmap(m_screen, 24, 12);
    m_old = SelectObject(m_dc, m_bitmap);
    PatBlt(m_dc, 0, 0, 24, 12, BLACKNESS);
  }
  void TearDown() override {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
    DeleteDC(m_screen);
  }
  // One row as letters: g grey, l light grey, w white, . black, ? anything else.
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) {
      COLORREF c = GetPixel(m_dc, x, y);
      s += c == 0x808080 ? 'g' : c == 0xC0C0C0 ? 'l' : c == 0xFFFFFF ? 'w' : c == 0 ? '.' : '?';
    }
    return s;
  }
  HDC m_screen, m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
};

TEST_F(ContourTest, EdgesAndCornersByKind) {
  RECT rc = {1, 1, 6, 5};
  PAINTCONTOUR(m_dc, rc, CT_SUNKEN, 0, 0);
  EXPECT_EQ(Row(1, 0, 7), ".gggggw.");  // top grey; (right, top) belongs to the second pen
  EXPECT_EQ(Row(3, 0, 7), ".g....w.");
  EXPECT_EQ(Row(5, 0, 7), ".gwwwww.");  // (left, bottom) keeps the first pen's colour

  PAINTCONTOUR(m_dc, rc, CT_RAISED, 0, 0);
  EXPECT_EQ(Row(3, 0, 7), ".w....g.");
  PAINTCONTOUR(m_dc, rc, CT_FLAT, 0, 0);
  EXPECT_EQ(Row(1, 0, 7), ".llllll.");
  EXPECT_EQ(Row(5, 0, 7), ".llllll.");
}

TEST_F(ContourTest, DotsOnTheInsetRectangle) {
  RECT rc = {0, 0, 20, 10};
  PAINTCONTOUR(m_dc, rc, CT_DOTS3D, 0x0000FF, 2);
  for (int x = 2; x <= 16; x += 2) {
    EXPECT_EQ(GetPixel(m_dc, x, 0), 0x808080u) << x;
    EXPECT_EQ(GetPixel(m_dc, x, 8), 0xFFFFFFu) << x;
  }
  EXPECT_EQ(GetPixel(m_dc, 18, 0), 0xC0C0C0u);  // beyond r - 2: the flat outline
  EXPECT_EQ(GetPixel(m_dc, 18, 4), 0xFFFFFFu);  // right dots at x = r
  EXPECT_EQ(GetPixel(m_dc, 0, 4), 0x808080u);

  PAINTCONTOUR(m_dc, rc, CT_DOTS, 0x0000FF, 0);
  EXPECT_EQ(GetPixel(m_dc, 4, 0), 0x0000FFu);
  EXPECT_EQ(GetPixel(m_dc, 4, 10), 0x0000FFu);
}

}  // namespace
