// GDI internals for the other platform areas (USER) and for tests: the region type, pixel surfaces,
// the census, failure injection and capability overrides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/gdi_defs.h"
#include "winplat/status.h"

namespace win {

// A set of device pixels: y-bands of sorted, disjoint x-spans (right and bottom exclusive). Exact
// union, intersection, difference and xor. Serves DC clips, visible regions and update regions.
class Region {
 public:
  struct Span {
    int left, right;
    bool operator==(const Span&) const = default;
  };
  struct Band {
    int top, bottom;
    std::vector<Span> spans;
  };

  Region() = default;
  // Pixels l .. r-1, t .. b-1; empty when l >= r or t >= b.
  static Region rect(int l, int t, int r, int b);
  static Region rect(const RECT& rc) { return rect(rc.left, rc.top, rc.right, rc.bottom); }
  // The pixels whose centres lie inside the polygons (ALTERNATE or WINDING): the pixels Polygon fills.
  static Region polygons(const POINT* points, const int* counts, int polygons, int fill_mode);

  bool empty() const { return m_bands.empty(); }
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  int kind() const;
  // Bounding box; all zero when empty.
  RECT box() const;
  bool contains(int x, int y) const;
  bool intersects(const RECT& rc) const;
  void offset(int dx, int dy);
  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY (copies this).
  Region combine(const Region& other, int mode) const;
  Region operator&(const Region& o) const { return combine(o, RGN_AND); }
  Region operator|(const Region& o) const { return combine(o, RGN_OR); }
  Region operator-(const Region& o) const { return combine(o, RGN_DIFF); }
  bool operator==(const Region& o) const;

  const std::vector<Band>& bands() const { return m_bands; }
  // The spans of row y inside [x0, x1), in order: f(left, right).
  template <class F>
  void for_each_span(int y, int x0, int x1, F&& f) const {
    const Band* b = band_at(y);
    if (!b) return;
    for (const Span& s : b->spans) {
      int l = s.left > x0 ? s.left : x0, r = s.right < x1 ? s.right : x1;
      if (l < r) f(l, r);
    }
  }
  // Every rectangle of the region, band by band: f(RECT).
  template <class F>
  void for_each_rect(F&& f) const {
    for (const Band& b : m_bands)
      for (const Span& s : b.spans) f(RECT{s.left, b.top, s.right, b.bottom});
  }

  // Builds a region from rows of spans (rows in increasing y, spans sorted and disjoint).
  void append_row(int y, const std::vector<Span>& spans);

 private:
  const Band* band_at(int y) const;
  std::vector<Band> m_bands;
};

// A pixel surface in a device format: 1 (monochrome, 1 = white), 8 (system palette index),
// 16 (RGB565) or 24 (RGB, stored 0x00RRGGBB). One 32-bit cell per pixel; only the low bpp bits are
// used, and raster operations act on those stored values.
class Surface {
 public:
  Surface(int width, int height, int bpp);
  int width() const { return m_width; }
  int height() const { return m_height; }
  int bpp() const { return m_bpp; }
  uint32_t mask() const;
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
  // Stored value; 0 outside the surface.
  uint32_t get(int x, int y) const { return inside(x, y) ? m_pixels[size_t(y) * m_width + x] : 0; }
  void set(int x, int y, uint32_t v) {
    if (inside(x, y)) m_pixels[size_t(y) * m_width + x] = v & mask();
  }
  uint32_t* row(int y) { return &m_pixels[size_t(y) * m_width]; }
  const uint32_t* row(int y) const { return &m_pixels[size_t(y) * m_width]; }
  void fill(uint32_t v);
  // Read-back colour of a stored value (8-bit through the current system palette).
  COLORREF to_rgb(uint32_t v) const;
  COLORREF rgb_at(int x, int y) const { return to_rgb(get(x, y)); }
  // Test helpers: whether every pixel of rc (clipped to the surface) holds v; how many do.
  bool all_equal(const RECT& rc, uint32_t v) const;
  long count(const RECT& rc, uint32_t v) const;

 private:
  int m_width, m_height, m_bpp;
  std::vector<uint32_t> m_pixels;
};

// The surface a bitmap holds; nullptr for a handle that is no bitmap. Valid until the bitmap is
// deleted.
Surface* gdi_bitmap_surface(HBITMAP hbm);
// The surface a DC draws on (screen, selected bitmap, printer page); nullptr for none.
Surface* gdi_dc_surface(HDC hdc);

// Live objects by type, outstanding common DCs and calls that met an invalid handle.
struct GdiCensus {
  int dcs = 0, pens = 0, brushes = 0, fonts = 0, bitmaps = 0, regions = 0, palettes = 0;
  int common_dcs_out = 0;
  int invalid_handles = 0;
  int refused_deletes = 0;  // DeleteObject of a selected object
};
// Counts exclude the stock objects.
GdiCensus gdi_census();

// Failure injection: the next `count` calls of the kind fail as if no memory were left.
enum class GdiFail {
  CreateCompatibleDC, CreateDC, GetDC, Pen, Brush, Font, Bitmap, Region, Palette, StartDoc
};
void gdi_fail_next(GdiFail what, int count = 1);
// The code the next EndPage returns instead of its own (0: none). SP_OUTOFDISK also calls the
// abort procedure with that code first.
void gdi_inject_end_page(int code);

// GetDeviceCaps overrides per kind of device, until reset_gdi().
enum class CapsDevice { Display, Printer };
void gdi_override_caps(CapsDevice device, int index, int value);

// Physical value of a colour for the display format, with the default palette (what the overlay
// board compares stored pixels with).
uint32_t gdi_display_value(COLORREF color);

// Pages of the last finished print job (kept for tests) and the files they were written to.
struct PrintedPage {
  std::string file;  // Linux path of the PNG, empty when it could not be written
  int width = 0, height = 0, bpp = 24;
  std::vector<uint32_t> pixels;  // stored values, rows top-down
};
const std::vector<PrintedPage>& gdi_printed_pages();

// Every string drawn (TextOut, ExtTextOut, DrawText), newest last; cleared by reset_gdi().
struct DrawnText {
  HWND window = nullptr;  // the window of the DC, 0 for screen, memory and printer DCs
  std::string text;
  int x = 0, y = 0;  // on the DC's surface: the reference point (DrawText: each line's top-left)
  COLORREF color = 0;
  std::string face;
  int height = 0;
};
const std::vector<DrawnText>& gdi_drawn_texts();

// Deletes every object and DC, recreates the stock objects and the screen (from machine()):
// power-on state for test isolation.
void reset_gdi();

}  // namespace win
