// Raster operations, lines, pens, brushes and shapes, pixel for pixel.
#include <functional>
#include <set>

#include "gdi_fixture.h"

namespace {

using Fn2 = std::function<uint32_t(uint32_t, uint32_t)>;

// Draws a four-pixel line with each operation over four known destination values and compares it
// with the same operation done on plain integers. The functions work on 32 bits, and masking their
// result to the surface's depth lets one table serve all formats.
TEST_F(GdiTest, EveryRop2OnEveryFormat) {
  // The sixteen binary operations by their names, on pen P and destination D.
  const std::vector<std::pair<int, Fn2>> ops = {
      {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); }},
      {R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; }},
      {R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; }},
      {R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; }},
      {R2_NOT, [](uint32_t, uint32_t d) { return ~d; }},
      {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
      {R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); }},
      {R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
      {R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
      {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
      {R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; }},
      {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
      {R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; }},
      {R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
      {R2_WHITE, [](uint32_t, uint32_t) { return ~0u; }},
  };
  struct Mode {
    int bpp;
    bool mono;
    uint32_t pen;  // stored value of RGB(255, 0, 0) (mono: of white)
  };
  // Red is index 249 at 8 bits, the top five bits at 16 and the high byte at 24. The mono round
  // keeps an 8-bit display and draws on a 1-bit bitmap, where white is stored as 1.
  for (Mode m : {Mode{8, true, 1}, Mode{8, false, 249}, Mode{16, false, 0xF800},
                 Mode{24, false, 0xFF0000}}) {
    set_mode(m.bpp);
    HDC dc = memory_dc(4, 1, m.mono);
    uint32_t mask = surface(dc).mask();
    HPEN pen = CreatePen(PS_SOLID, 1, m.mono ? RGB(255, 255, 255) : RGB(255, 0, 0));
    SelectObject(dc, pen);
    // All bits clear, all bits set and two mixed patterns. At 8 bits R2_XORPEN over the third
    // gives 0xF9 ^ 0x5A = 0xA3.
    const uint32_t dests[4] = {0, mask, 0x5A5A5A & mask, 0xC3C3C3 & mask};
    for (auto& [code, f] : ops) {
      // The previous operation changed the pixels, so the destinations are written afresh for each
      // one.
      for (int x = 0; x < 4; ++x) surface(dc).set(x, 0, dests[x]);
      SetROP2(dc, code);
      MoveTo(dc, 0, 0);
      // LineTo leaves out its end point, so ending at x = 4 covers exactly pixels 0 to 3.
      LineTo(dc, 4, 0);
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(surface(dc).get(x, 0), f(m.pen, dests[x]) & mask)
            << "bpp " << m.bpp << (m.mono ? " mono" : "") << " rop2 " << code << " x " << x;
    }
    // The pen has to leave the DC before it is deleted; the tests below put stock objects back for
    // the same reason.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

using Fn3 = std::function<uint32_t(uint32_t, uint32_t, uint32_t)>;

TEST_F(GdiTest, Rop3CodesOverPatternSourceAndDestination) {
  // P is the brush, S the source and D the destination. The two codes written as numbers choose
  // bit by bit through the source: the first keeps D where S is 1 and takes P elsewhere, the
  // second takes P where S is 1 and keeps D elsewhere.
  const std::vector<std::pair<DWORD, Fn3>> ops = {
      {SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
      {NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
      {NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
      {MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
      {MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
      {PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
      {PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
      {PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
      {WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
      {0x00B80000, [](uint32_t p, uint32_t s, uint32_t d) { return (s & d) | (~s & p); }},
      {0x00E20000, [](uint32_t p, uint32_t s, uint32_t d) { return (s & p) | (~s & d); }},
  };
  for (int bpp : {8, 16, 24}) {
    set_mode(bpp);
    HDC dst = memory_dc(4, 1);
    HDC src = memory_dc(4, 1);
    uint32_t mask = surface(dst).mask();
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 255));  // cyan: 254, 0x07FF, 0x00FFFF
    uint32_t p = bpp == 8 ? 254 : bpp == 16 ? 0x07FF : 0x00FFFF;
    SelectObject(dst, brush);
    // Together the two rows pair every combination of a source bit and a destination bit. At 8
    // bits SRCERASE on the second pixel gives 0xFF & ~0x33 = 0xCC, and 0x00B80000 on the fourth
    // gives 0x05 | 0xF0 = 0xF5.
    const uint32_t s_vals[4] = {0, mask, 0x5A5A5A & mask, 0x0F0F0F & mask};
    const uint32_t d_vals[4] = {mask, 0x33CC33 & mask, 0, 0xA5A5A5 & mask};
    for (auto& [rop, f] : ops) {
      for (int x = 0; x < 4; ++x) {
        surface(src).set(x, 0, s_vals[x]);
        surface(dst).set(x, 0, d_vals[x]);
      }
      // Codes that use no source, such as PATCOPY, are passed a source DC as well, and its pixels
      // must not affect the result.
      EXPECT_TRUE(BitBlt(dst, 0, 0, 4, 1, src, 0, 0, rop));
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(surface(dst).get(x, 0), f(p, s_vals[x], d_vals[x]) & mask)
            << "bpp " << bpp << " rop " << std::hex << rop << " x " << x;
    }
    SelectObject(dst, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
}

// Pixels of a DC that differ from value v.
std::set<std::pair<int, int>> drawn(HDC dc, uint32_t background) {
  // An ordered set lets two drawings be compared as a whole, whatever order their pixels were
  // drawn in. A pixel drawn in the background value cannot be told from an untouched one, so
  // callers draw black on 255.
  std::set<std::pair<int, int>> out;
  const win::Surface& s = *win::gdi_dc_surface(dc);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.get(x, y) != background) out.insert({x, y});
  return out;
}

TEST_F(GdiTest, LinesLeaveOutTheEndPixelAndCoverTheSamePathBothWays) {
  HDC dc = memory_dc(64, 64, false, 255);
  struct Case {
    POINT a, b;
  };
  // Horizontal, vertical, both diagonals, shallow, steep, and two that start from the far end.
  const Case cases[] = {
      {{3, 5}, {40, 5}},   {{7, 2}, {7, 50}},  {{2, 2}, {30, 30}},  {{30, 2}, {2, 30}},
      {{1, 10}, {50, 17}}, {{5, 1}, {12, 60}}, {{50, 40}, {3, 33}}, {{9, 60}, {20, 0}},
  };
  for (const Case& c : cases) {
    surface(dc).fill(255);
    MoveTo(dc, c.a.x, c.a.y);
    LineTo(dc, c.b.x, c.b.y);
    auto ab = drawn(dc, 255);
    EXPECT_TRUE(ab.count({c.a.x, c.a.y})) << "start pixel";
    EXPECT_FALSE(ab.count({c.b.x, c.b.y})) << "end pixel";
    // A line sets one pixel per step along its longer axis. From (1, 10) to (50, 17) the distances
    // are 49 and 7, so 49 pixels are set and the end is not among them.
    int major = std::max(std::abs(c.b.x - c.a.x), std::abs(c.b.y - c.a.y));
    EXPECT_EQ(int(ab.size()), major);
    surface(dc).fill(255);
    MoveTo(dc, c.b.x, c.b.y);
    LineTo(dc, c.a.x, c.a.y);
    auto ba = drawn(dc, 255);
    // Each direction omits its own end point. Once both are added back, the two sets must match
    // exactly, which fails if rounding depends on the drawing direction.
    ab.insert({c.b.x, c.b.y});
    ba.insert({c.a.x, c.a.y});
    EXPECT_EQ(ab, ba) << "from (" << c.a.x << "," << c.a.y << ") to (" << c.b.x << "," << c.b.y << ")";
  }
  // A far-off line on the same path gives the same pixels in view as a short one.
  surface(dc).fill(255);
  MoveTo(dc, 0, 0);
  // The end (200, 100) lies outside the 64 x 64 bitmap, so the omitted end pixel plays no part in
  // the comparison.
  LineTo(dc, 200, 100);
  auto near_line = drawn(dc, 255);
  surface(dc).fill(255);
  // Both lines have slope 1/2 and pass through the origin. Clipping must keep the stepping of the
  // whole line, since restarting it at the bitmap's edge could shift pixels.
  MoveTo(dc, -30000, -15000);
  LineTo(dc, 30000, 15000);
  EXPECT_EQ(drawn(dc, 255), near_line);
  // A LineTo to the current position draws nothing.
  surface(dc).fill(255);
  MoveTo(dc, 9, 9);
  LineTo(dc, 9, 9);
  EXPECT_TRUE(drawn(dc, 255).empty());
  // The position comes back packed, with x in the low word and y in the high word; the empty line
  // leaves it unchanged.
  EXPECT_EQ(GetCurrentPosition(dc), DWORD(MAKELONG(9, 9)));
}

// The row as characters: '#' for `on`, '-' for `gap`, '.' for anything else.
std::string row_pattern(HDC dc, int y, int n, uint32_t on, uint32_t gap) {
  // The value for `on` is tested first, so it wins if both arguments are equal.
  std::string s;
  for (int x = 0; x < n; ++x) {
    uint32_t v = win::gdi_dc_surface(dc)->get(x, y);
    s += v == on ? '#' : v == gap ? '-' : '.';
  }
  return s;
}

TEST_F(GdiTest, StyledPensDashTheirGapsByBackgroundMode) {
  HDC dc = memory_dc(40, 8, false, 255);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(dc, dot);
  SetBkColor(dc, RGB(255, 0, 0));
  MoveTo(dc, 0, 0);
  LineTo(dc, 20, 0);
  // Three pixels on and three off. The gaps are painted in the red background colour, 249, because
  // the background mode starts as OPAQUE.
  EXPECT_EQ(row_pattern(dc, 0, 20, 0, 249), "###---###---###---##");
  SetBkMode(dc, TRANSPARENT);
  MoveTo(dc, 0, 1);
  LineTo(dc, 20, 1);
  // With TRANSPARENT the gaps leave the old 255 in place, which row_pattern shows as dots.
  EXPECT_EQ(row_pattern(dc, 1, 20, 0, 249), "###...###...###...##");
  SetBkMode(dc, OPAQUE);
  // The phase restarts at every LineTo and runs on along a Polyline.
  MoveTo(dc, 0, 2);
  // The first line covers pixels 0 to 3 and stops one pixel into a gap; the second begins at pixel
  // 4 with a full dash of three.
  LineTo(dc, 4, 2);
  LineTo(dc, 10, 2);
  EXPECT_EQ(row_pattern(dc, 2, 10, 0, 249), "###-###---");
  POINT pts[] = {{0, 3}, {4, 3}, {10, 3}};
  // The same points in one call give ten pixels of unbroken pattern: pixel 4 is still inside the
  // first gap, and the shared vertex is counted once.
  Polyline(dc, pts, 3);
  EXPECT_EQ(row_pattern(dc, 3, 10, 0, 249), "###---###-");
  struct Style {
    int style;
    const char* row;
  };
  // Each pattern repeats after 24 pixels, so a 30-pixel line shows one full period and the first
  // six pixels of the next. PS_DASHDOT, for example, is 9 on, 6 off, 3 on, 6 off.
  for (Style st : {Style{PS_DASH, "##################------######"},
                   Style{PS_DASHDOT, "#########------###------######"},
                   Style{PS_DASHDOTDOT, "#########---###---###---######"}}) {
    HPEN p = CreatePen(st.style, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, p);
    MoveTo(dc, 0, 5);
    LineTo(dc, 30, 5);
    EXPECT_EQ(row_pattern(dc, 5, 30, 0, 249), st.row) << st.style;
    SelectObject(dc, old);
    DeleteObject(p);
  }
  // A styled pen wider than one pixel draws solid.
  HPEN wide = CreatePen(PS_DOT, 3, RGB(0, 0, 0));
  SelectObject(dc, wide);
  MoveTo(dc, 0, 7);
  LineTo(dc, 20, 7);
  // Pixel 20 is covered too: a pen three pixels wide reaches past the end point that a thin line
  // leaves out.
  EXPECT_EQ(row_pattern(dc, 7, 21, 0, 249), "#####################");
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(wide);
  DeleteObject(dot);
}

TEST_F(GdiTest, InvertingPrimitivesDrawnTwiceRestoreEveryPixel) {
  HDC dc = memory_dc(64, 64);
  // Neighbouring pixels get different values, so one that is shifted or left inverted shows up in
  // the comparison.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) surface(dc).set(x, y, uint32_t((x * 7 + y * 13) & 0xFF));
  const auto before = pixels(dc);
  // R2_NOT ignores pen and brush colours and just flips what it touches. Two passes cancel out as
  // long as both touch the same pixels the same number of times.
  SetROP2(dc, R2_NOT);
  // The last two points lie above and below the bitmap, so clipped segments are covered as well.
  const POINT zigzag[] = {{2, 2}, {60, 50}, {60, 5}, {3, 55}, {30, -20}, {30, 70}};
  // The points are joined in an order that makes the star cross itself, which gives the fill
  // overlapping areas.
  const POINT star[] = {{32, 0}, {51, 58}, {1, 22}, {63, 22}, {13, 58}};
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 255, 0));
  struct Step {
    const char* what;
    std::function<void()> draw;
  };
  // The steps share the DC and build on each other's selections, so their order counts: the
  // hatched star still has the dashed pen, and the rectangle is still filled with the hatch in
  // WINDING mode.
  const Step steps[] = {
      {"thin polyline", [&] { Polyline(dc, zigzag, 6); }},
      {"wide polyline", [&] { SelectObject(dc, wide); Polyline(dc, zigzag, 6); }},
      {"dashed polygon", [&] { SelectObject(dc, dash); Polygon(dc, star, 5); }},
      {"wide ellipse", [&] { SelectObject(dc, wide); Ellipse(dc, 5, 8, 50, 40); }},
      {"dashed ellipse", [&] { SelectObject(dc, dash); Ellipse(dc, 2, 3, 40, 60); }},
      {"hatched star", [&] { SelectObject(dc, hatch); SetPolyFillMode(dc, WINDING); Polygon(dc, star, 5); }},
      {"rectangle", [&] { SelectObject(dc, GetStockObject(BLACK_PEN)); Rectangle(dc, 9, 7, 41, 33); }},
      {"snap square", [&] { SelectObject(dc, GetStockObject(NULL_BRUSH)); Rectangle(dc, 3, 3, 18, 18); }},
  };
  for (const Step& s : steps) {
    s.draw();
    // Without this check a step that draws nothing would pass the restore check below.
    EXPECT_NE(pixels(dc), before) << s.what;
    s.draw();
    EXPECT_EQ(pixels(dc), before) << s.what;
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(wide);
  DeleteObject(dash);
  DeleteObject(hatch);
}

TEST_F(GdiTest, RectangleOutlineFillAndNullPenRule) {
  HDC dc = memory_dc(20, 20, false, 255);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, red);
  // Right and bottom are exclusive, so the box is 8 x 6: an outline of 2 * 8 + 2 * 6 - 4 = 24
  // pixels and an interior of 6 x 4 = 24, together the 48 subtracted below.
  Rectangle(dc, 2, 2, 10, 8);
  EXPECT_EQ(surface(dc).count({2, 2, 10, 8}, 0), 24);   // perimeter of the 8 x 6 box
  EXPECT_TRUE(surface(dc).all_equal({3, 3, 9, 7}, 249));  // interior
  EXPECT_EQ(surface(dc).count({0, 0, 20, 20}, 255), 400 - 48);
  surface(dc).fill(255);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 2, 2, 10, 8);
  // Without a pen the fill does not take over the outline's place on the right and bottom: 7 x 5
  // pixels, one less each way than the box.
  EXPECT_TRUE(surface(dc).all_equal({2, 2, 9, 7}, 249));
  // Counting over the whole bitmap also shows that nothing was painted outside that area.
  EXPECT_EQ(surface(dc).count({0, 0, 20, 20}, 249), 7 * 5);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(GdiTest, WidthTwoFrameLiesInTheFourRedrawStrips) {
  const int L = 10, T = 8, R = 40, B = 30;
  HDC dc = memory_dc(60, 50, false, 255);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, L, T, R, B);
  // Starts empty so that the loop can merge the strips into it one by one.
  HRGN strips = CreateRectRgn(0, 0, 0, 0);
  const RECT parts[] = {{L - 1, T - 1, R, T + 1}, {L - 1, T - 1, L + 1, B},
                        {L - 2, B - 2, R, B}, {R - 2, T, R, B}};
  for (const RECT& rc : parts) {
    HRGN r = CreateRectRgnIndirect(&rc);
    CombineRgn(strips, strips, r, RGN_OR);
    // The merged region does not depend on its parts, so each can go at once.
    DeleteObject(r);
  }
  int outside = 0, missing = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) {
      bool in = PtInRegion(strips, x, y);
      bool frame = surface(dc).get(x, y) == 252;
      if (frame && !in) ++outside;
      if (in && !frame) {
        ++missing;
        // The bottom strip starts one column further left than the frame reaches, so uncovered
        // strip pixels are allowed in that column alone.
        EXPECT_EQ(x, L - 2);
      }
    }
  EXPECT_EQ(outside, 0);
  // Those are (8, 28) and (8, 29), the two rows of the bottom strip at x = L - 2.
  EXPECT_EQ(missing, 2);
  DeleteObject(strips);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(GdiTest, EllipsesAreSymmetricInTheirBox) {
  HDC dc = memory_dc(40, 40, false, 255);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // Even and odd sizes, a 2 x 2 box and a box one pixel wide, where rounding about the centre is
  // most likely to go wrong.
  const RECT boxes[] = {{0, 0, 10, 10}, {3, 2, 14, 9}, {5, 5, 26, 38}, {1, 1, 3, 3}, {7, 7, 8, 12}};
  for (const RECT& b : boxes) {
    surface(dc).fill(255);
    Ellipse(dc, b.left, b.top, b.right, b.bottom);
    auto px = drawn(dc, 255);
    // The loop below would pass on an empty set, so an ellipse that drew nothing has to be caught
    // here.
    EXPECT_FALSE(px.empty());
    for (auto [x, y] : px) {
      EXPECT_TRUE(x >= b.left && x < b.right && y >= b.top && y < b.bottom);
      // The mirror of x in a box with an exclusive right edge: between 3 and 14, column 3 pairs
      // with 3 + 14 - 1 - 3 = 13. The rows follow the same rule.
      EXPECT_TRUE(px.count({b.left + b.right - 1 - x, y}));
      EXPECT_TRUE(px.count({x, b.top + b.bottom - 1 - y}));
    }
    // The extremes of the box are reached: the ellipse is inscribed.
    int minx = 99, maxx = -1;
    for (auto [x, y] : px) {
      minx = std::min(minx, x);
      maxx = std::max(maxx, x);
    }
    EXPECT_EQ(minx, b.left);
    EXPECT_EQ(maxx, b.right - 1);
  }
  surface(dc).fill(255);
  Ellipse(dc, 5, 5, 5, 20);  // empty box
  EXPECT_TRUE(drawn(dc, 255).empty());
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(GdiTest, PolygonFillFollowsPixelCentresAndFillMode) {
  HDC a = memory_dc(100, 100, false, 255);
  HDC b = memory_dc(100, 100, false, 255);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // With no outline, the polygon shows its fill alone and can be compared with FillRect. Unlike
  // Rectangle with the null pen, it loses no extra row or column.
  SelectObject(a, GetStockObject(NULL_PEN));
  SelectObject(a, red);
  const POINT square[] = {{2, 2}, {10, 2}, {10, 8}, {2, 8}};
  Polygon(a, square, 4);
  RECT rc{2, 2, 10, 8};
  FillRect(b, &rc, red);
  EXPECT_EQ(pixels(a), pixels(b));
  // Each edge skips a corner of the pentagon, so the outline crosses itself and goes twice round
  // the centre.
  const POINT star[] = {{50, 0}, {79, 90}, {2, 34}, {97, 34}, {21, 90}};
  surface(a).fill(255);
  Polygon(a, star, 5);
  EXPECT_EQ(surface(a).get(50, 45), 255u);  // the centre of a pentagram is outside in ALTERNATE
  // This point lies in the upper tip, which the outline encloses once, so both fill modes paint
  // it.
  EXPECT_EQ(surface(a).get(50, 10), 249u);
  SetPolyFillMode(a, WINDING);
  // No refill is needed: the centre still holds 255 from the ALTERNATE pass, so a red value there
  // can come from this call alone.
  Polygon(a, star, 5);
  EXPECT_EQ(surface(a).get(50, 45), 249u);
  // Region membership is the same pixel rule: left and top edges in, right and bottom out.
  HRGN rgn = CreatePolygonRgn(square, 4, ALTERNATE);
  EXPECT_TRUE(PtInRegion(rgn, 2, 5));
  EXPECT_FALSE(PtInRegion(rgn, 10, 5));
  EXPECT_TRUE(PtInRegion(rgn, 5, 2));
  EXPECT_FALSE(PtInRegion(rgn, 5, 8));
  HRGN box = CreateRectRgn(2, 2, 10, 8);
  // EqualRgn compares the areas covered, so a region built from a polygon can equal one built from
  // a rectangle.
  EXPECT_TRUE(EqualRgn(rgn, box));
  // A region takes its fill mode when it is created; the mode set on a DC does not enter into it.
  HRGN wind = CreatePolygonRgn(star, 5, WINDING), alt = CreatePolygonRgn(star, 5, ALTERNATE);
  EXPECT_TRUE(PtInRegion(wind, 50, 45));
  EXPECT_FALSE(PtInRegion(alt, 50, 45));
  for (HRGN r : {rgn, box, wind, alt}) DeleteObject(r);
  SelectObject(a, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(GdiTest, MonochromeAndColourConversions) {
  HDC mono = memory_dc(4, 1, true);
  HDC colour = memory_dc(4, 1);
  // Mono -> colour: white bits take the bk colour, black bits the text colour.
  surface(mono).set(0, 0, 1);
  surface(mono).set(1, 0, 0);
  // The two colours are set on the destination DC, which supplies them when a mono source is
  // expanded.
  SetBkColor(colour, PALETTEINDEX(3));
  SetTextColor(colour, RGB(0, 0, 255));
  BitBlt(colour, 0, 0, 2, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(surface(colour).get(0, 0), 3u);
  EXPECT_EQ(surface(colour).get(1, 0), 252u);
  // Colour -> mono: pixels of the source's bk colour become white, all others black.
  const uint32_t src[4] = {249, 0, 249, 7};
  for (int x = 0; x < 4; ++x) surface(colour).set(x, 0, src[x]);
  // In this direction the colour DC is the source, and its background colour decides which pixels
  // become white.
  SetBkColor(colour, RGB(255, 0, 0));
  BitBlt(mono, 0, 0, 4, 1, colour, 0, 0, SRCCOPY);
  // The bitmap now holds 1, 0, 1, 0, and the SRCINVERT step below uses it as its mask.
  EXPECT_EQ(pixels(mono), (std::vector<uint32_t>{1, 0, 1, 0}));
  // SRCINVERT of a mono mask with black text on white inverts where the mask is white.
  SetTextColor(colour, RGB(0, 0, 0));
  SetBkColor(colour, RGB(255, 255, 255));
  // White mask bits expand to 255 and black ones to 0, so 252 ^ 255 = 3 and 3 ^ 0 = 3: all four
  // pixels end up equal.
  const uint32_t dst[4] = {252, 3, 252, 3};
  for (int x = 0; x < 4; ++x) surface(colour).set(x, 0, dst[x]);
  BitBlt(colour, 0, 0, 4, 1, mono, 0, 0, SRCINVERT);
  EXPECT_EQ(pixels(colour), (std::vector<uint32_t>{3, 3, 3, 3}));
}

TEST_F(GdiTest, HatchAndPatternBrushes) {
  HDC dc = memory_dc(8, 8, false, 255);
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
  SetBkColor(dc, RGB(0, 0, 255));
  RECT rc{0, 0, 8, 8};
  FillRect(dc, &rc, hatch);
  // The line of this hatch is row 3 of the 8 x 8 cell; the other 56 pixels take the background
  // colour in OPAQUE mode.
  EXPECT_TRUE(surface(dc).all_equal({0, 3, 8, 4}, 249));
  EXPECT_EQ(surface(dc).count(rc, 252), 56);
  surface(dc).fill(255);
  SetBkMode(dc, TRANSPARENT);
  FillRect(dc, &rc, hatch);
  // In TRANSPARENT mode the line alone is painted, and the 56 pixels around it keep their 255.
  EXPECT_EQ(surface(dc).count(rc, 249), 8);
  EXPECT_EQ(surface(dc).count(rc, 255), 56);
  // The brush origin shifts the phase.
  surface(dc).fill(255);
  SetBrushOrg(dc, 0, 2);
  FillRect(dc, &rc, hatch);
  EXPECT_TRUE(surface(dc).all_equal({0, 1, 8, 2}, 249));
  SetBrushOrg(dc, 0, 0);
  SetBkMode(dc, OPAQUE);
  // A cross is a row and a column that share a pixel, 8 + 8 - 1 = 15. The two diagonals of an
  // even-sized cell share none, hence 16.
  const struct {
    int style;
    int on;  // pixels of the 8 x 8 cell in the hatch colour
  } hatches[] = {{HS_VERTICAL, 8}, {HS_FDIAGONAL, 8}, {HS_BDIAGONAL, 8}, {HS_CROSS, 15},
                 {HS_DIAGCROSS, 16}};
  for (auto h : hatches) {
    HBRUSH b = CreateHatchBrush(h.style, RGB(255, 0, 0));
    FillRect(dc, &rc, b);
    EXPECT_EQ(surface(dc).count(rc, 249), h.on) << h.style;
    DeleteObject(b);
  }
  // The last hatch of the loop is still on the bitmap, so its diagonals can be checked without
  // drawing again.
  EXPECT_EQ(surface(dc).get(0, 0), 249u);  // DIAGCROSS: x == y
  EXPECT_EQ(surface(dc).get(7, 0), 249u);  // and x + y == 7
  // A mono pattern draws 0 bits in the text colour and 1 bits in the bk colour.
  const BYTE bits[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH pb = CreatePatternBrush(pat);
  DeleteObject(pat);  // the brush keeps its own copy
  SetTextColor(dc, RGB(0, 255, 0));
  SetBkColor(dc, RGB(255, 0, 255));
  FillRect(dc, &rc, pb);
  // Rows are padded to 16 bits, most significant bit leftmost.
  EXPECT_EQ(surface(dc).get(0, 0), 253u);
  EXPECT_EQ(surface(dc).get(1, 0), 250u);
  EXPECT_EQ(surface(dc).get(0, 1), 250u);
  DeleteObject(pb);
  DeleteObject(hatch);
}

TEST_F(GdiTest, PatBltAndInversion) {
  HDC dc = memory_dc(10, 10, false, 0);
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  PatBlt(dc, 8, 8, -4, -3, PATCOPY);  // negative extents reach left and up
  // From x = 8 back by 4 and y = 8 back by 3, the area is columns 4 to 7 and rows 5 to 7. The
  // starting column and row are not part of it, so 4 x 3 = 12 pixels change.
  EXPECT_TRUE(surface(dc).all_equal({4, 5, 8, 8}, 7));
  EXPECT_EQ(surface(dc).count({0, 0, 10, 10}, 7), 12);
  PatBlt(dc, 0, 0, 10, 10, DSTINVERT);
  // Inversion works on the stored index, not on the colour: 7 ^ 255 = 248, and the untouched zeros
  // become 255.
  EXPECT_EQ(surface(dc).count({0, 0, 10, 10}, 248), 12);  // light grey mirrors to dark grey
  EXPECT_EQ(surface(dc).count({0, 0, 10, 10}, 255), 88);
  PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
  EXPECT_TRUE(surface(dc).all_equal({0, 0, 10, 10}, 0));
  PatBlt(dc, 0, 0, 10, 10, WHITENESS);
  EXPECT_TRUE(surface(dc).all_equal({0, 0, 10, 10}, 255));
  RECT rc{1, 1, 3, 3};
  InvertRect(dc, &rc);
  EXPECT_EQ(surface(dc).count({0, 0, 10, 10}, 0), 4);
  EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, SRCCOPY));  // needs a source
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(GdiTest, PaletteIndexThreeIsTheKeyColourInEveryMode) {
  struct Mode {
    int bpp;
    uint32_t stored;
  };
  // At 16 bits, 128 is cut to five bits for red (16) and six for green (32). Shifting back gives
  // exactly 128 for both, so one GetPixel check holds for all three depths.
  for (Mode m : {Mode{8, 3}, Mode{16, (16u << 11) | (32u << 5) | 0}, Mode{24, 0x808000}}) {
    set_mode(m.bpp);
    HDC screen = GetDC(nullptr);
    HBRUSH key = CreateSolidBrush(PALETTEINDEX(3));
    RECT rc{10, 10, 30, 20};
    FillRect(screen, &rc, key);
    EXPECT_EQ(GetPixel(screen, 15, 15), RGB(128, 128, 0)) << m.bpp;
    EXPECT_EQ(win::screen_surface().get(15, 15), m.stored) << m.bpp;
    // The value that drawing stores and the one this helper computes must agree.
    EXPECT_EQ(win::gdi_display_value(PALETTEINDEX(3)), m.stored);
    EXPECT_EQ(GetNearestColor(screen, PALETTEINDEX(3)), RGB(128, 128, 0));
    ReleaseDC(nullptr, screen);
    DeleteObject(key);
  }
  // 16-bit read-back shifts without replication: white reads 248 / 252 / 248.
  set_mode(16);
  HDC screen = GetDC(nullptr);
  // SetPixel returns the colour as the screen can hold it, not the one requested: 31 << 3 is 248
  // and 63 << 2 is 252.
  EXPECT_EQ(SetPixel(screen, 0, 0, RGB(255, 255, 255)), RGB(248, 252, 248));
  ReleaseDC(nullptr, screen);
}

TEST_F(GdiTest, EightBitColoursGoToTheNearestStaticColour) {
  HDC dc = memory_dc(1, 1);
  struct Case {
    COLORREF in;
    uint32_t index;
  };
  // DKGRAY's 64 grey is as far from black as from dark grey: the tie goes to the lower entry.
  const Case cases[] = {{RGB(64, 64, 64), 0}, {RGB(250, 250, 250), 255}, {RGB(190, 218, 190), 8},
                        {RGB(130, 120, 0), 3}, {PALETTEINDEX(16), 252}, {PALETTEINDEX(99), 0},
                        {0x12FF0000, 252}};
  for (const Case& c : cases) {
    SetPixel(dc, 0, 0, c.in);
    EXPECT_EQ(surface(dc).get(0, 0), c.index) << std::hex << c.in;
  }
}

TEST_F(GdiTest, RegionPainting) {
  HDC dc = memory_dc(20, 20, false, 255);
  HRGN a = CreateRectRgn(2, 2, 8, 8), b = CreateRectRgn(6, 6, 12, 12);
  CombineRgn(a, a, b, RGN_OR);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_TRUE(FillRgn(dc, a, red));
  // Two 6 x 6 squares that share a 2 x 2 corner, which must count once: 68 pixels.
  EXPECT_EQ(surface(dc).count({0, 0, 20, 20}, 249), 36 + 36 - 4);
  const auto filled = pixels(dc);
  EXPECT_TRUE(InvertRgn(dc, a));
  EXPECT_EQ(surface(dc).count({0, 0, 20, 20}, 6), 68);  // red 249 inverts to teal 6
  // Inverting again restores the fill only if each pixel of the region, the shared corner
  // included, is flipped once per call.
  InvertRgn(dc, a);
  EXPECT_EQ(pixels(dc), filled);
  // A 1 x 1 frame of a rectangle region is FrameRect's.
  HDC other = memory_dc(20, 20, false, 255);
  surface(dc).fill(255);
  // The merged region in a is independent of b, so b can be given a new rectangle.
  SetRectRgn(b, 3, 4, 15, 13);
  EXPECT_TRUE(FrameRgn(dc, b, red, 1, 1));
  RECT rc{3, 4, 15, 13};
  FrameRect(other, &rc, red);
  EXPECT_EQ(pixels(dc), pixels(other));
  SelectObject(dc, red);
  surface(dc).fill(255);
  EXPECT_TRUE(PaintRgn(dc, b));
  // PaintRgn uses the brush selected in the DC, whereas FillRgn is given one; the region is 12
  // wide and 9 high.
  EXPECT_EQ(surface(dc).count({0, 0, 20, 20}, 249), 12 * 9);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(red);
}

TEST_F(GdiTest, InsideFramePenStaysInTheBox) {
  HDC dc = memory_dc(40, 40, false, 255);
  for (int style : {PS_SOLID, PS_INSIDEFRAME}) {
    surface(dc).fill(255);
    HPEN pen = CreatePen(style, 5, RGB(0, 0, 0));
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 10, 10, 30, 30);
    Ellipse(dc, 12, 12, 28, 28);
    // Black pixels on the whole bitmap less those in the rectangle's box: what the pen spilled
    // over the edge. A solid pen five wide is centred on the outline and so does spill, while
    // PS_INSIDEFRAME draws inwards.
    long outside = surface(dc).count({0, 0, 40, 40}, 0) - surface(dc).count({10, 10, 30, 30}, 0);
    if (style == PS_INSIDEFRAME)
      EXPECT_EQ(outside, 0);
    else
      EXPECT_GT(outside, 0);
    EXPECT_TRUE(surface(dc).all_equal({13, 10, 27, 11}, 0));  // the top edge is covered either way
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(GdiTest, BlitsWithinOneSurfaceAndFromOutsideIt) {
  HDC dc = memory_dc(6, 1);
  for (int x = 0; x < 6; ++x) surface(dc).set(x, 0, uint32_t(x + 1));
  // Copying from left to right without care would read pixels already overwritten and spread the
  // first 1 along the row.
  BitBlt(dc, 1, 0, 5, 1, dc, 0, 0, SRCCOPY);  // an overlapping copy behaves as memmove
  EXPECT_EQ(pixels(dc), (std::vector<uint32_t>{1, 1, 2, 3, 4, 5}));
  // The opposite shift, where copying from right to left would be the wrong order.
  BitBlt(dc, 0, 0, 5, 1, dc, 1, 0, SRCCOPY);
  EXPECT_EQ(pixels(dc), (std::vector<uint32_t>{1, 2, 3, 4, 5, 5}));
  // Negative extents mirror; source pixels outside the source read 0.
  StretchBlt(dc, 0, 0, 6, 1, dc, 6, 0, -6, 1, SRCCOPY);  // source columns 6 .. 0, i.e. 5 down to 0
  EXPECT_EQ(pixels(dc), (std::vector<uint32_t>{5, 5, 4, 3, 2, 1}));
  // Source columns 4, 5 and 6 are read, and the last lies beyond the six-pixel bitmap, so the
  // values are 2, 1 and 0.
  BitBlt(dc, 0, 0, 3, 1, dc, 4, 0, SRCCOPY);
  EXPECT_EQ(pixels(dc), (std::vector<uint32_t>{2, 1, 0, 3, 2, 1}));
}

TEST_F(GdiTest, DottedEllipseOutline) {
  HDC dc = memory_dc(60, 60, false, 255);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(dc, dot);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetBkColor(dc, RGB(255, 0, 0));
  Ellipse(dc, 5, 5, 55, 45);
  long on = surface(dc).count({0, 0, 60, 60}, 0), gap = surface(dc).count({0, 0, 60, 60}, 249);
  // Makes sure an outline was drawn at all, since two counts of zero would pass the balance check
  // below.
  EXPECT_GT(on, 40);
  // The outline need not be a multiple of six pixels long, so the last run may be cut short; the
  // two counts can then differ by at most one dash.
  EXPECT_LE(std::abs(on - gap), 3);  // 3 on, 3 off all the way round
  {
    surface(dc).fill(255);
    SetBkMode(dc, TRANSPARENT);
    Ellipse(dc, 5, 5, 55, 45);
    // The background mode affects the gaps alone, so the number of black pixels has to stay
    // exactly as before.
    EXPECT_EQ(surface(dc).count({0, 0, 60, 60}, 0), on);
    EXPECT_EQ(surface(dc).count({0, 0, 60, 60}, 249), 0);
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(dot);
}

}  // namespace
