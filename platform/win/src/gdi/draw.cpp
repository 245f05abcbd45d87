// Lines, pens, brushes and shapes. Raster rules (ours, fixed so results are reproducible):
// - lines: computed from the end with the smaller major coordinate, y = y0 + floor((2 (x - x0) dy +
//   dx) / (2 dx)) (x-major; y-major symmetric), so A -> B and B -> A cover the same pixels; LineTo
//   leaves out the end pixel;
// - dash patterns in pixels along the major axis: DASH 18/6, DOT 3/3, DASHDOT 9/6/3/6,
//   DASHDOTDOT 9/3/3/3/3/3; the phase runs on along one outline and restarts at each LineTo;
// - wide pens: a round stamp of diameter w on every path pixel, ends included;
// - each primitive touches a pixel at most once per pass (fill, then outline), so drawing it twice
//   with R2_NOT restores the destination.
// Known gaps: Arc, Pie, Chord, RoundRect, FloodFill and LineDDA are not provided.
#include <algorithm>
#include <cmath>

#include "gdi/internal.h"
#include "winplat/screen.h"

namespace win::gdi {

// Sorts by row, then column, and keeps one entry per coordinate. The sort is stable, so where a
// pixel was added twice the kind added first survives.
void PixelSet::normalise() {
  std::stable_sort(pixels.begin(), pixels.end(), [](const Pix& a, const Pix& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  pixels.erase(std::unique(pixels.begin(), pixels.end(),
                           [](const Pix& a, const Pix& b) { return a.x == b.x && a.y == b.y; }),
               pixels.end());
}

// Binary search in the order set by normalise(), so the answer is only meaningful after that call
// and before further adds.
bool PixelSet::contains(int x, int y) const {
  auto it = std::lower_bound(pixels.begin(), pixels.end(), Pix{x, y, 0},
                             [](const Pix& a, const Pix& b) {
                               return a.y != b.y ? a.y < b.y : a.x < b.x;
                             });
  return it != pixels.end() && it->x == x && it->y == y;
}

// Combines pattern, source and destination bit by bit. The cases listed are shortcuts that give
// the same result as the general loop below them.
uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d, uint32_t mask) {
  switch (code) {
    case 0xCC: return s & mask;
    case 0xF0: return p & mask;
    case 0x00: return 0;
    case 0xFF: return mask;
    case 0x55: return ~d & mask;
    case 0x66: return (s ^ d) & mask;
    case 0x88: return s & d & mask;
    case 0xEE: return (s | d) & mask;
    case 0x33: return ~s & mask;
    case 0x5A: return (p ^ d) & mask;
    default: break;
  }
  // Bit k of code is the result for the input combination p = bit 2, s = bit 1, d = bit 0 of k.
  // For 0xC0 bits 6 and 7 are set, giving (p & s & ~d) | (p & s & d), which is p & s. The mask
  // then drops the high bits that the complements set.
  uint32_t r = 0;
  for (int k = 0; k < 8; ++k) {
    if (!(code & (1 << k))) continue;
    r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  }
  return r & mask;
}

// Resolves the brush against the DC once, at the given depth, so at() needs no colour conversion
// per pixel. DC colours, background mode or brush origin changed later do not reach an existing
// painter.
BrushPainter::BrushPainter(DCObj& dc, BrushObj* brush, int bpp) {
  if (!brush || brush->lb.lbStyle == BS_NULL) return;
  m_null = false;
  m_style = int(brush->lb.lbStyle);
  m_org = dc.st.brush_org;
  m_fg = physical(&dc, bpp, brush->lb.lbColor);
  m_bk = physical(&dc, bpp, dc.st.bk_color);
  m_opaque = dc.st.bk_mode == OPAQUE;
  m_hatch = int(brush->lb.lbHatch);
  if (m_style == BS_PATTERN && brush->pattern) {
    const Surface& p = *brush->pattern;
    uint32_t text = physical(&dc, bpp, dc.st.text_color);
    // The tile is copied as 64 ready values, row by row. In a one-bit pattern a set bit takes the
    // background colour and a clear bit the text colour; other depths are converted through RGB
    // when they differ from the target.
    m_pattern.resize(64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        uint32_t v = p.get(x, y);
        if (p.bpp() == 1)
          v = v ? m_bk : text;
        else if (p.bpp() != bpp)
          v = rgb_to_value(bpp, p.to_rgb(v));
        m_pattern[size_t(y * 8 + x)] = v;
      }
  } else if (m_style == BS_PATTERN) {
    // A pattern brush without a surface paints solid in its own colour; otherwise at() would index
    // an empty m_pattern.
    m_style = BS_SOLID;
  }
}

// An empty result means the destination pixel must be left alone, which is not the same as
// painting colour 0. Callers have to test for it before applying a raster operation.
std::optional<uint32_t> BrushPainter::at(int x, int y) const {
  if (m_null) return std::nullopt;
  if (m_style == BS_SOLID) return m_fg;
  // Masking with 7 also wraps negative sums into the tile: -1 gives 7, where % would give -1 and
  // index outside it.
  int px = (x + m_org.x) & 7, py = (y + m_org.y) & 7;
  if (m_style == BS_PATTERN) return m_pattern[size_t(py * 8 + px)];
  bool on = false;
  switch (m_hatch) {
    case HS_HORIZONTAL: on = py == 3; break;
    case HS_VERTICAL: on = px == 3; break;
    case HS_FDIAGONAL: on = px == py; break;
    case HS_BDIAGONAL: on = px + py == 7; break;
    case HS_CROSS: on = px == 3 || py == 3; break;
    case HS_DIAGCROSS: on = px == py || px + py == 7; break;
  }
  if (on) return m_fg;
  // Gaps between hatch lines get the background colour only in OPAQUE mode.
  if (m_opaque) return m_bk;
  return std::nullopt;
}

namespace {

// C++ division truncates towards zero, so -1 / 2 is 0 where the line formula needs -1. Without the
// correction, lines sloping up and down would round differently.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Every pixel of the thin line a..b, both ends included, clipped to lim (inclusive-exclusive
// bounds), with its distance from a along the major axis: f(x, y, index).
template <class F>
void line_pixels(POINT a, POINT b, const RECT& lim, F&& f) {
  int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  // A single point has no major axis, and the formulas below would divide by zero.
  if (dx == 0 && dy == 0) {
    if (a.x >= lim.left && a.x < lim.right && a.y >= lim.top && a.y < lim.bottom) f(a.x, a.y, 0);
    return;
  }
  // Equal extents count as x-major. From (0,0) to (3,1), y is floor((2x + 3) / 6), which gives
  // rows 0, 0, 1, 1.
  if (std::llabs(dx) >= std::llabs(dy)) {
    POINT s = a.x <= b.x ? a : b, e = a.x <= b.x ? b : a;
    int64_t DX = int64_t(e.x) - s.x, DY = int64_t(e.y) - s.y;
    // Clipping only shortens the loop. The formula still starts from the unclipped end, so the
    // visible part has the same pixels as the full line.
    int64_t x0 = std::max<int64_t>(s.x, lim.left), x1 = std::min<int64_t>(e.x, lim.right - 1);
    for (int64_t x = x0; x <= x1; ++x) {
      int64_t y = s.y + floor_div(2 * (x - s.x) * DY + DX, 2 * DX);
      // The index counts from a, not from the sorted start s, so dashes follow the drawing
      // direction: from x = 10 to x = 0 the pixel at 10 has index 0.
      if (y >= lim.top && y < lim.bottom) f(int(x), int(y), int(std::llabs(x - a.x)));
    }
  } else {
    POINT s = a.y <= b.y ? a : b, e = a.y <= b.y ? b : a;
    int64_t DX = int64_t(e.x) - s.x, DY = int64_t(e.y) - s.y;
    int64_t y0 = std::max<int64_t>(s.y, lim.top), y1 = std::min<int64_t>(e.y, lim.bottom - 1);
    for (int64_t y = y0; y <= y1; ++y) {
      int64_t x = s.x + floor_div(2 * (y - s.y) * DX + DY, 2 * DY);
      if (x >= lim.left && x < lim.right) f(int(x), int(y), int(std::llabs(y - a.y)));
    }
  }
}

// An empty pattern means an unbroken line, and every style without a case gets it, PS_INSIDEFRAME
// included. Callers must test for empty before calling dash_on().
const std::vector<int>& dash_pattern(int style) {
  static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6},
      dashdotdot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    default: return none;
  }
}

// Needs a non-empty pattern, since the total is a divisor. Even entries are drawn and odd ones are
// gaps. For DASHDOT, position 16 leaves 7 after the 9 and 1 after the 6, so it falls in the third
// entry and is on.
bool dash_on(const std::vector<int>& pat, int64_t pos) {
  int total = 0;
  for (int v : pat) total += v;
  int64_t p = pos % total;
  for (size_t i = 0; i < pat.size(); ++i) {
    if (p < pat[i]) return i % 2 == 0;
    p -= pat[i];
  }
  return true;
}

RECT grow(const RECT& r, int m) { return {r.left - m, r.top - m, r.right + m, r.bottom + m}; }

// Device pens wider than this (a mapping can blow widths up) are drawn this wide.
constexpr int k_max_pen_width = 256;

}  // namespace

// Collects the stamps as spans per row and merges them before emitting pixels. Each covered pixel
// is added once per call, however many centres overlap it, which keeps the output small for long
// wide lines.
void stamp_round(const std::vector<POINT>& centres, int w, const RECT& lim, PixelSet& out) {
  if (lim.left >= lim.right || lim.top >= lim.bottom || centres.empty()) return;
  // Offsets run from lo to hi, w values in all: -1..1 for width 3, -2..1 for width 4. An even
  // stamp has its centre between pixels, half a pixel up and left of the path pixel.
  int lo = -(w / 2), hi = (w - 1) / 2, even = (w % 2 == 0) ? 1 : 0;
  // Each stamp row is one span: offsets whose centre lies within w / 2 of the stamp's centre.
  std::vector<std::pair<int, int>> shape;
  for (int oy = lo; oy <= hi; ++oy) {
    int a = hi + 1, b = lo - 1;
    for (int ox = lo; ox <= hi; ++ox) {
      // Distances are doubled so that the half-pixel centre stays an integer. For width 4 the
      // corner (-2,-2) gives 9 + 9 = 18, over 16, and is left out; (-2,-1) gives 10 and stays.
      int dx2 = 2 * ox + even, dy2 = 2 * oy + even;
      if (dx2 * dx2 + dy2 * dy2 <= w * w) {
        a = std::min(a, ox);
        b = std::max(b, ox);
      }
    }
    shape.push_back({a, b});
  }
  int height = lim.bottom - lim.top;
  std::vector<std::vector<Region::Span>> rows(static_cast<size_t>(height));
  for (const POINT& c : centres) {
    // Drops centres whose whole stamp misses lim; the per-row clipping below handles those that
    // overlap it partly.
    if (c.x + hi < lim.left || c.x + lo >= lim.right || c.y + hi < lim.top || c.y + lo >= lim.bottom)
      continue;
    for (int oy = lo; oy <= hi; ++oy) {
      int y = c.y + oy;
      auto [a, b] = shape[size_t(oy - lo)];
      // a > b marks a stamp row in which no offset qualified.
      if (y < lim.top || y >= lim.bottom || a > b) continue;
      int l = std::max(c.x + a, lim.left), r = std::min(c.x + b + 1, lim.right);
      if (l < r) rows[size_t(y - lim.top)].push_back({l, r});
    }
  }
  for (int k = 0; k < height; ++k) {
    auto& spans = rows[size_t(k)];
    if (spans.empty()) continue;
    // The merge looks only at the current run, so it relies on spans arriving in order of their
    // left edge.
    std::sort(spans.begin(), spans.end(), [](const Region::Span& a, const Region::Span& b) {
      return a.left < b.left;
    });
    int cur_l = spans[0].left, cur_r = spans[0].right;
    auto flush = [&] {
      for (int x = cur_l; x < cur_r; ++x) out.add(x, lim.top + k);
    };
    for (size_t i = 1; i < spans.size(); ++i) {
      // Right edges are exclusive, so <= also joins spans that merely touch.
      if (spans[i].left <= cur_r) {
        cur_r = std::max(cur_r, spans[i].right);
      } else {
        flush();
        cur_l = spans[i].left;
        cur_r = spans[i].right;
      }
    }
    // The last run has no successor to trigger its flush.
    flush();
  }
}

// Returns 0 for a missing or PS_NULL pen, which shape_box() and the shape functions take as "no
// outline". Other widths are in device pixels, capped at k_max_pen_width.
int pen_width(DCObj& dc) {
  auto* pen = static_cast<PenObj*>(objects().get(dc.st.pen));
  if (!pen || pen->lp.lopnStyle == PS_NULL) return 0;
  return std::min(scale_width(dc.st, pen->lp.lopnWidth.x), k_max_pen_width);
}

// Appends the pen's pixels for a path in origin-relative device coordinates. Nothing is painted
// here; out may hold duplicates until paint_shape() normalises it.
void stroke_path(DCObj& dc, const std::vector<POINT>& pts, bool closed, PixelSet& out,
                 const RECT& limit) {
  auto* pen = static_cast<PenObj*>(objects().get(dc.st.pen));
  if (!pen || pen->lp.lopnStyle == PS_NULL || pts.empty()) return;
  int w = std::min(scale_width(dc.st, pen->lp.lopnWidth.x), k_max_pen_width);
  size_t n = pts.size();
  size_t segs = closed ? n : n - 1;
  // Wide pens return from this branch before the dash pattern is looked up, so they draw unbroken
  // in any style.
  if (w > 1) {
    std::vector<POINT> centres;
    // A centre outside the limit can still stamp into it, so the path is clipped to a box larger
    // by w and only the stamps to the limit itself.
    RECT lim = grow(limit, w);
    auto put = [&](int x, int y, int) { centres.push_back({x, y}); };
    // An open path of one point has no segments but still gets one round dot. A thin pen draws
    // nothing for it.
    if (segs == 0) line_pixels(pts[0], pts[0], lim, put);
    for (size_t i = 0; i < segs; ++i) line_pixels(pts[i], pts[(i + 1) % n], lim, put);
    stamp_round(centres, w, limit, out);
    return;
  }
  const std::vector<int>& pat = dash_pattern(int(pen->lp.lopnStyle));
  bool opaque = dc.st.bk_mode == OPAQUE;
  int64_t phase = 0;
  for (size_t i = 0; i < segs; ++i) {
    POINT a = pts[i], b = pts[(i + 1) % n];
    line_pixels(a, b, limit, [&](int x, int y, int idx) {
      // Each segment leaves out its end pixel because the next one begins there. In a closed ring
      // every corner is thus drawn as a start; an open path lacks its last pixel, and a
      // zero-length segment adds nothing.
      if (x == b.x && y == b.y) return;
      if (pat.empty()) {
        out.add(x, y, 0);
      } else if (dash_on(pat, phase + idx)) {
        out.add(x, y, 0);
      } else if (opaque) {
        // Kind 1 is painted in the background colour. A transparent gap is not added at all, so a
        // fill span that reaches it will paint it.
        out.add(x, y, 1);
      }
    });
    // Advances by the unclipped length, so the dashes do not shift with the clip. After (0,0) to
    // (10,0), the next segment starts at phase 10.
    phase += std::max(std::llabs(int64_t(b.x) - a.x), std::llabs(int64_t(b.y) - a.y));
  }
}

// Paints the fill first and then the outline, moving the shape by the DC origin and combining
// through the DC's rop2. Every row in shape.fill must appear once with disjoint spans, or its
// pixels would be combined twice and R2_NOT would no longer be reversible.
void paint_shape(DCObj& dc, Shape& shape, bool use_brush) {
  Surface* s = dc_surface(dc);
  if (!s) return;
  const Region& clip = effective_clip(dc);
  int ox = dc.origin.x, oy = dc.origin.y;
  int bpp = s->bpp();
  uint32_t mask = s->mask();
  int rop = dc.st.rop2;
  // Must come before the fill, which searches the outline with contains(), and before the outline
  // pass, which must not meet the same pixel twice.
  shape.outline.normalise();
  // Starts inside out, so the first touch() sets all four sides and left < right at the end tells
  // whether anything was touched.
  RECT dirty{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto touch = [&](int x, int y) {
    dirty.left = std::min(dirty.left, x);
    dirty.top = std::min(dirty.top, y);
    dirty.right = std::max(dirty.right, x + 1);
    dirty.bottom = std::max(dirty.bottom, y + 1);
  };
  if (use_brush && !shape.fill.empty()) {
    auto* brush = static_cast<BrushObj*>(objects().get(dc.st.brush));
    BrushPainter bp(dc, brush, bpp);
    if (!bp.null()) {
      for (auto& [y, spans] : shape.fill) {
        int sy = y + oy;
        for (const Region::Span& sp : spans) {
          clip.for_each_span(sy, sp.left + ox, sp.right + ox, [&](int l, int r) {
            uint32_t* row = s->row(sy);
            for (int x = l; x < r; ++x) {
              // The outline pass combines this pixel later. Painting it here too would apply the
              // raster operation twice, and under R2_XORPEN the brush would show through the
              // border.
              if (shape.outline.contains(x - ox, y)) continue;
              // The brush is sampled in origin-relative coordinates, so a pattern keeps its place
              // in the drawing when the DC origin moves.
              auto p = bp.at(x - ox, y);
              if (!p) continue;
              row[x] = rop2(rop, *p, row[x], mask);
            }
            // The two ends of a span are enough for the bounding box. It may include pixels that
            // were skipped as outline or hatch gaps.
            touch(l, sy);
            touch(r - 1, sy);
          });
        }
      }
    }
  }
  if (!shape.outline.pixels.empty()) {
    auto* pen = static_cast<PenObj*>(objects().get(dc.st.pen));
    uint32_t pv = pen ? physical(&dc, bpp, pen->lp.lopnColor) : 0;
    uint32_t bk = physical(&dc, bpp, dc.st.bk_color);
    for (const PixelSet::Pix& p : shape.outline.pixels) {
      int x = p.x + ox, y = p.y + oy;
      // Kind 2 entries exist only to hold the fill back and are never painted.
      if (p.kind == 2 || !clip.contains(x, y)) continue;
      uint32_t* cell = s->row(y) + x;
      *cell = rop2(rop, p.kind ? bk : pv, *cell, mask);
      touch(x, y);
    }
  }
  if (dirty.left < dirty.right) note_written(dc, dirty);
}

// Applies a ternary raster operation to an origin-relative device rectangle, independent of the
// DC's rop2. The fill, frame, invert and region functions all end up here.
void pat_rect(DCObj& dc, BrushObj* brush, const RECT& rc, uint8_t rop) {
  Surface* s = dc_surface(dc);
  if (!s || rc.left >= rc.right || rc.top >= rc.bottom) return;
  const Region& clip = effective_clip(dc);
  BrushPainter bp(dc, brush, s->bpp());
  bool use_p = rop_uses_pat(rop);
  // A null brush only stops operations that read the pattern; 0x55 inverts the destination and
  // works without one.
  if (use_p && bp.null()) return;
  uint32_t mask = s->mask();
  int ox = dc.origin.x, oy = dc.origin.y;
  RECT box = clip.box();
  // Rows are cut to the clip box before s->row() is called, since the rectangle may reach far
  // outside the surface.
  int y0 = std::max(rc.top + oy, box.top), y1 = std::min(rc.bottom + oy, box.bottom);
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = s->row(y);
    clip.for_each_span(y, rc.left + ox, rc.right + ox, [&](int l, int r) {
      for (int x = l; x < r; ++x) {
        uint32_t p = 0;
        if (use_p) {
          auto v = bp.at(x - ox, y - oy);
          // Gaps of a transparent hatch stay untouched, whatever the operation.
          if (!v) continue;
          p = *v;
        }
        // There is no source here, so an operation that reads one sees zeros.
        row[x] = rop3(rop, p, 0, row[x], mask);
      }
    });
  }
  // The reported box is the requested rectangle, not cut to the clip.
  note_written(dc, RECT{rc.left + ox, rc.top + oy, rc.right + ox, rc.bottom + oy});
}

namespace {

// The clip box relative to the DC origin (what line and shape generation can limit itself to).
RECT clip_limit(DCObj& dc) {
  RECT b = effective_clip(dc).box();
  return {b.left - dc.origin.x, b.top - dc.origin.y, b.right - dc.origin.x, b.bottom - dc.origin.y};
}

bool can_draw(DCObj& dc) { return dc_surface(dc) != nullptr; }

// For large values the double square root can be off by one either way, so the two loops settle on
// the largest r with r * r <= v.
int64_t isqrt(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = int64_t(std::sqrt(double(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Box of a shape after PS_NULL and PS_INSIDEFRAME rules; false when nothing is drawn.
bool shape_box(DCObj& dc, RECT& box, int& w) {
  auto* pen = static_cast<PenObj*>(objects().get(dc.st.pen));
  w = pen_width(dc);
  if (w == 0) {
    box.right -= 1;
    box.bottom -= 1;
  } else if (w > 1 && pen && pen->lp.lopnStyle == PS_INSIDEFRAME) {
    // Moves the path inwards so the stamps end at the box edges. With width 5 and box 0..20 the
    // path runs from 2 to 17, and stamps of -2..2 cover 0 to 19.
    box = {box.left + w / 2, box.top + w / 2, box.right - (w - 1) / 2, box.bottom - (w - 1) / 2};
  }
  return box.left < box.right && box.top < box.bottom;
}

}  // namespace

}  // namespace win::gdi

using namespace win;
using namespace win::gdi;

// Packs the old position into two 16-bit halves, so larger coordinates are truncated. The 0 for a
// bad DC looks the same as position (0,0); MoveToEx() avoids both.
DWORD MoveTo(HDC hdc, int x, int y) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return 0;
  POINT old = dc->st.cur_pos;
  dc->st.cur_pos = {x, y};
  return DWORD(MAKELONG(WORD(old.x), WORD(old.y)));
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.cur_pos;
  dc->st.cur_pos = {x, y};
  return TRUE;
}

DWORD GetCurrentPosition(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return 0;
  return DWORD(MAKELONG(WORD(dc->st.cur_pos.x), WORD(dc->st.cur_pos.y)));
}

// The current position is kept in logical units and converted only here, so a mapping change after
// MoveTo() affects where the line starts.
BOOL LineTo(HDC hdc, int x, int y) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !can_draw(*dc)) return FALSE;
  std::vector<POINT> pts{to_device(dc->st, dc->st.cur_pos.x, dc->st.cur_pos.y),
                         to_device(dc->st, x, y)};
  // Moves before the early return below, so a line that covers no device distance still updates
  // the position.
  dc->st.cur_pos = {x, y};
  // Without this a wide pen would stamp a dot for a line of no length.
  if (pts[0].x == pts[1].x && pts[0].y == pts[1].y) return TRUE;
  Shape shape;
  stroke_path(*dc, pts, false, shape.outline, clip_limit(*dc));
  paint_shape(*dc, shape, false);
  return TRUE;
}

// All segments go into one shape, so pixels where they cross are combined once and the dashes run
// on through the corners. The current position is neither used nor moved.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !points || count < 2 || !can_draw(*dc)) return FALSE;
  std::vector<POINT> pts;
  for (int i = 0; i < count; ++i) pts.push_back(to_device(dc->st, points[i].x, points[i].y));
  Shape shape;
  stroke_path(*dc, pts, false, shape.outline, clip_limit(*dc));
  paint_shape(*dc, shape, false);
  return TRUE;
}

// Fills all polygons together under the DC's fill mode, so overlaps and holes depend on every
// ring, then outlines each ring separately. One shared Shape keeps borders that overlap from being
// combined twice.
BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !points || !counts || polygons <= 0 || !can_draw(*dc)) return FALSE;
  std::vector<POINT> dev;
  std::vector<int> used;
  const POINT* p = points;
  for (int k = 0; k < polygons; ++k) {
    // Rejected while still gathering points, before anything has been painted.
    if (counts[k] < 0) return FALSE;
    for (int i = 0; i < counts[k]; ++i) dev.push_back(to_device(dc->st, p[i].x, p[i].y));
    p += counts[k];
    used.push_back(counts[k]);
  }
  RECT lim = clip_limit(*dc);
  Shape shape;
  polygon_rows(dev.data(), used.data(), polygons, dc->st.poly_fill, lim.top, lim.bottom,
               [&](int y, const std::vector<Region::Span>& spans) { shape.fill.push_back({y, spans}); });
  size_t at = 0;
  for (int k = 0; k < polygons; ++k) {
    // A ring of one point has no edge to stroke. Its count is still added to at below, or later
    // rings would start at the wrong point.
    if (used[size_t(k)] >= 2) {
      std::vector<POINT> ring(dev.begin() + long(at), dev.begin() + long(at + size_t(used[size_t(k)])));
      stroke_path(*dc, ring, true, shape.outline, lim);
    }
    at += size_t(used[size_t(k)]);
  }
  paint_shape(*dc, shape, true);
  return TRUE;
}

// Zero or one point succeeds without drawing and without looking at the DC.
BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (count < 2) return points && count >= 0 ? TRUE : FALSE;
  return PolyPolygon(hdc, points, &count, 1);
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !can_draw(*dc)) return FALSE;
  RECT box = to_device_rect(dc->st, l, t, r, b);
  // shape_box() may shrink box for the pen, while the fill further down is measured from the
  // unshrunk rectangle.
  RECT outer = box;
  int w = 0;
  if (!shape_box(*dc, box, w)) return TRUE;
  Shape shape;
  RECT lim = clip_limit(*dc);
  if (w == 0) {
    for (int y = std::max(box.top, lim.top); y < std::min(box.bottom, lim.bottom); ++y)
      shape.fill.push_back({y, {{box.left, box.right}}});
  } else {
    // Right and bottom are exclusive, so the path through the border pixels uses right - 1 and
    // bottom - 1.
    std::vector<POINT> ring{{box.left, box.top}, {box.right - 1, box.top},
                            {box.right - 1, box.bottom - 1}, {box.left, box.bottom - 1}};
    stroke_path(*dc, ring, true, shape.outline, lim);
    if (box.right - box.left == 1 || box.bottom - box.top == 1) {
      // A box one pixel thin: its outline is the whole box.
      POINT a{box.left, box.top}, z{box.right - 1, box.bottom - 1};
      stroke_path(*dc, {a, z}, false, shape.outline, lim);
      // A 1 x 1 box gives only zero-length segments, which a thin pen skips, so its pixel must be
      // added by hand.
      if (w == 1) shape.outline.add(z.x, z.y);
    }
    // The fill is the rectangle less one pixel on each side, whatever the pen width; paint_shape()
    // leaves out what a wider outline covers. For 0,0,10,6 that is columns 1 to 8 and rows 1 to 4.
    for (int y = std::max(outer.top + 1, lim.top); y < std::min(outer.bottom - 1, lim.bottom); ++y)
      if (outer.left + 1 < outer.right - 1) shape.fill.push_back({y, {{outer.left + 1, outer.right - 1}}});
  }
  paint_shape(*dc, shape, true);
  return TRUE;
}

// Finds the span of each row exactly in integers, derives the outline by comparing neighbouring
// rows, and then turns it into pen pixels by width and style.
BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !can_draw(*dc)) return FALSE;
  RECT box = to_device_rect(dc->st, l, t, r, b);
  int w = 0;
  if (!shape_box(*dc, box, w)) return TRUE;
  // Pixel (x, y) is inside when its centre lies in the ellipse with semi-axes (width / 2,
  // height / 2) centred in the box, in half-pixel units.
  int64_t A = box.right - box.left, B = box.bottom - box.top;
  // Twice the centre, which keeps it an integer: width 5 from 0 gives 4 (centre 2), width 4 gives
  // 3 (centre 1.5).
  int64_t cx2 = int64_t(box.left) + box.right - 1, cy2 = int64_t(box.top) + box.bottom - 1;
  RECT lim = grow(clip_limit(*dc), w + 1);
  int y0 = std::max<int>(box.top, lim.top), y1 = std::min<int>(box.bottom, lim.bottom);
  auto extent = [&](int y, int64_t& xl, int64_t& xr) {
    if (y < box.top || y >= box.bottom) return false;
    __int128 dy2 = 2 * int64_t(y) - cy2;
    __int128 AA = __int128(A) * A, BB = __int128(B) * B;
    // With m the doubled half-width of the row, the ellipse condition becomes m * m * BB <= D. The
    // products are of fourth degree in the box size, hence 128 bits. For a 4 x 4 box, row 0 has D
    // = 256 - 9 * 16 = 112, and 112 / 16 = 7 gives m = 2.
    __int128 D = AA * BB - dy2 * dy2 * AA;
    if (D < 0) return false;
    int64_t m = isqrt(int64_t(D / BB));
    while (__int128(m + 1) * (m + 1) * BB <= D) ++m;
    while (m > 0 && __int128(m) * m * BB > D) --m;
    // cx2 - m and cx2 + m must be even for the ends to fall on pixel centres. In the 4 x 4 example
    // cx2 is 3, so m drops from 2 to 1 and the row runs from 1 to 2.
    if ((m & 1) != (cx2 & 1)) --m;
    if (m < 0) return false;
    xl = (cx2 - m) / 2;
    xr = (cx2 + m) / 2;
    return true;
  };
  Shape shape;
  for (int y = y0; y < y1; ++y) {
    int64_t xl, xr;
    if (!extent(y, xl, xr)) continue;
    int64_t pl = 0, pr = -1, nl = 0, nr = -1;
    bool hp = extent(y - 1, pl, pr), hn = extent(y + 1, nl, nr);
    // il..ir are the pixels whose left, right, upper and lower neighbours are all inside; the rest
    // of the row is outline. Rows 1 and 2 of the 4 x 4 example keep 1..2 as interior and outline 0
    // and 3.
    int64_t il = xl + 1, ir = xr - 1;
    if (hp && hn) {
      il = std::max({il, pl, nl});
      ir = std::min({ir, pr, nr});
    } else {
      // An empty interior: the first and last rows of the ellipse are outline from end to end.
      ir = il - 1;
    }
    int64_t cl = std::max<int64_t>(xl, lim.left), cr = std::min<int64_t>(xr, lim.right - 1);
    for (int64_t x = cl; x <= cr; ++x)
      if (x < il || x > ir) shape.outline.add(int(x), y);
    // The span includes the outline pixels; paint_shape() skips them, and with no pen they are
    // filled like the rest.
    shape.fill.push_back({y, {{int(std::max<int64_t>(xl, lim.left)), int(std::min<int64_t>(xr + 1, lim.right))}}});
  }
  if (w == 0) {
    shape.outline.pixels.clear();
  } else if (w > 1) {
    std::vector<POINT> centres;
    for (const auto& p : shape.outline.pixels) centres.push_back({p.x, p.y});
    // The thin outline now serves only as stamp centres and is replaced by the stamped pixels.
    shape.outline = PixelSet();
    stamp_round(centres, w, clip_limit(*dc), shape.outline);
  } else if (auto* pen = static_cast<PenObj*>(objects().get(dc->st.pen));
             pen && !dash_pattern(int(pen->lp.lopnStyle)).empty()) {
    // A styled outline: the dash runs round the ellipse from its rightmost point, clockwise on the
    // screen, one step per pixel. Only the pixels in view are ordered (a clipped outline keeps
    // its phase only approximately).
    const std::vector<int>& pat = dash_pattern(int(pen->lp.lopnStyle));
    // Scaling by the opposite axis turns the ellipse into a circle before the angle is taken.
    // Negative angles move up by a full turn, so sorting starts at the rightmost point.
    auto angle = [&](const PixelSet::Pix& p) {
      double a = std::atan2(double(2 * int64_t(p.y) - cy2) * double(A), double(2 * int64_t(p.x) - cx2) * double(B));
      return a < 0 ? a + 2 * M_PI : a;
    };
    std::vector<PixelSet::Pix> ring = shape.outline.pixels;
    std::stable_sort(ring.begin(), ring.end(),
                     [&](const PixelSet::Pix& a, const PixelSet::Pix& b) { return angle(a) < angle(b); });
    bool opaque = dc->st.bk_mode == OPAQUE;
    shape.outline = PixelSet();
    for (size_t i = 0; i < ring.size(); ++i) {
      if (dash_on(pat, int64_t(i)))
        shape.outline.add(ring[i].x, ring[i].y, 0);
      else if (opaque)
        shape.outline.add(ring[i].x, ring[i].y, 1);
      else
        shape.outline.add(ring[i].x, ring[i].y, 2);  // a transparent gap: kept out of the fill only
    }
  }
  paint_shape(*dc, shape, true);
  return TRUE;
}

// Emptiness is judged on the logical rectangle. 0xF0 writes the brush alone, so the DC's rop2 has
// no effect.
int FillRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  DCObj* dc = get_dc(hdc);
  auto* brush = get_as<BrushObj>(hbr, ObjType::Brush);
  if (!dc || !rc || !brush) return FALSE;
  RECT d = to_device_rect(dc->st, rc->left, rc->top, rc->right, rc->bottom);
  if (rc->left >= rc->right || rc->top >= rc->bottom) return TRUE;
  pat_rect(*dc, brush, d, 0xF0);
  return TRUE;
}

// Draws four strips one device pixel thick, whatever the mapping. The side strips leave out the
// top and bottom rows, which already cover the corners.
int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  DCObj* dc = get_dc(hdc);
  auto* brush = get_as<BrushObj>(hbr, ObjType::Brush);
  if (!dc || !rc || !brush) return FALSE;
  if (rc->left >= rc->right || rc->top >= rc->bottom) return TRUE;
  RECT d = to_device_rect(dc->st, rc->left, rc->top, rc->right, rc->bottom);
  pat_rect(*dc, brush, {d.left, d.top, d.right, d.top + 1}, 0xF0);
  pat_rect(*dc, brush, {d.left, d.bottom - 1, d.right, d.bottom}, 0xF0);
  pat_rect(*dc, brush, {d.left, d.top + 1, d.left + 1, d.bottom - 1}, 0xF0);
  pat_rect(*dc, brush, {d.right - 1, d.top + 1, d.right, d.bottom - 1}, 0xF0);
  return TRUE;
}

void InvertRect(HDC hdc, const RECT* rc) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !rc) return;
  pat_rect(*dc, nullptr, to_device_rect(dc->st, rc->left, rc->top, rc->right, rc->bottom), 0x55);
}

// Returns the colour actually stored, which can differ from the one asked for when the surface has
// fewer colours. A pixel outside the surface or the clip is not written and gives CLR_INVALID.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return CLR_INVALID;
  Surface* s = dc_surface(*dc);
  if (!s) return CLR_INVALID;
  POINT p = to_device(dc->st, x, y);
  int sx = p.x + dc->origin.x, sy = p.y + dc->origin.y;
  if (!s->inside(sx, sy) || !effective_clip(*dc).contains(sx, sy)) return CLR_INVALID;
  uint32_t v = physical(dc, s->bpp(), color);
  s->set(sx, sy, v);
  note_written(*dc, {sx, sy, sx + 1, sy + 1});
  return s->to_rgb(v);
}

// Reads under the same conditions as SetPixel(), so a clipped pixel gives CLR_INVALID even though
// the surface holds a value there.
COLORREF GetPixel(HDC hdc, int x, int y) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return CLR_INVALID;
  Surface* s = dc_surface(*dc);
  if (!s) return CLR_INVALID;
  POINT p = to_device(dc->st, x, y);
  int sx = p.x + dc->origin.x, sy = p.y + dc->origin.y;
  if (!s->inside(sx, sy) || !effective_clip(*dc).contains(sx, sy)) return CLR_INVALID;
  return s->rgb_at(sx, sy);
}

namespace {

// Region rectangles go to pat_rect() as they are, in device pixels relative to the DC origin,
// without the mapping that FillRect() applies.
BOOL region_fill(HDC hdc, HRGN hrgn, BrushObj* brush, uint8_t rop) {
  DCObj* dc = get_dc(hdc);
  auto* r = get_as<RegionObj>(hrgn, ObjType::Region);
  if (!dc || !r) return FALSE;
  r->rgn.for_each_rect([&](const RECT& rc) { pat_rect(*dc, brush, rc, rop); });
  return TRUE;
}

}  // namespace

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  auto* brush = get_as<BrushObj>(hbr, ObjType::Brush);
  if (!brush) return FALSE;
  return region_fill(hdc, hrgn, brush, 0xF0);
}

// Uses the brush selected in the DC; if that is a null brush nothing is painted and the result is
// still TRUE.
BOOL PaintRgn(HDC hdc, HRGN hrgn) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return FALSE;
  return region_fill(hdc, hrgn, static_cast<BrushObj*>(objects().get(dc->st.brush)), 0xF0);
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) { return region_fill(hdc, hrgn, nullptr, 0x55); }

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  auto* r = get_as<RegionObj>(hrgn, ObjType::Region);
  auto* brush = get_as<BrushObj>(hbr, ObjType::Brush);
  DCObj* dc = get_dc(hdc);
  if (!dc || !r || !brush || w <= 0 || h <= 0) return FALSE;
  // The frame: pixels of the region within (w, h) of its outside.
  Region inner = r->rgn;
  // A pixel stays in inner only if the points w to its left and right and h above and below are
  // also in the region. For a 10 x 10 square with w = 2 and h = 1, inner is columns 2 to 7 and
  // rows 1 to 8.
  for (POINT d : {POINT{-w, 0}, POINT{w, 0}, POINT{0, -h}, POINT{0, h}}) {
    Region t = r->rgn;
    t.offset(d.x, d.y);
    inner = inner & t;
  }
  Region frame = r->rgn - inner;
  frame.for_each_rect([&](const RECT& rc) { pat_rect(*dc, brush, rc, 0xF0); });
  return TRUE;
}
