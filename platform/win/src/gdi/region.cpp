// Regions as y-bands of x-spans; combination by sweeping band and span edges.
#include <algorithm>
#include <cstdint>

#include "gdi/internal.h"

namespace win {

namespace {

using Span = Region::Span;

// Stores a region as bands stacked from top to bottom, each holding spans from left to right, with
// half-open edges on both axes. combine cuts both operands at their band edges and passes the
// spans of each strip to combine_spans, which cuts again at the span edges and asks in_op about
// one cell at a time. polygon_rows scans outlines into rows of spans, which append_row stacks into
// bands. The queries rely on bands being ordered, disjoint and never without spans.
bool in_op(bool a, bool b, int mode) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Both lists must be sorted and disjoint, since ia and ib only move forward. With a = [0,10) and b
// = [5,15) the edges are 0, 5, 10, 15; RGN_XOR keeps the outer two cells and gives [0,5) and
// [10,15).
std::vector<Span> combine_spans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
  std::vector<int> edges;
  edges.reserve((a.size() + b.size()) * 2);
  for (const Span& s : a) edges.insert(edges.end(), {s.left, s.right});
  for (const Span& s : b) edges.insert(edges.end(), {s.left, s.right});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<Span> out;
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    int x = edges[i];
    while (ia < a.size() && a[ia].right <= x) ++ia;
    while (ib < b.size() && b[ib].right <= x) ++ib;
    bool in_a = ia < a.size() && a[ia].left <= x;
    bool in_b = ib < b.size() && b[ib].left <= x;
    if (!in_op(in_a, in_b, mode)) continue;
    // Joining touching cells keeps one form per shape: RGN_OR of [0,10) and [5,15) comes out as
    // the single span [0,15).
    if (!out.empty() && out.back().right == x)
      out.back().right = edges[i + 1];
    else
      out.push_back({x, edges[i + 1]});
  }
  return out;
}

// C++ division truncates toward zero, so an inexact quotient of mixed signs is lowered by one: -7
// / 2 gives -3, corrected to -4.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

}  // namespace

Region Region::rect(int l, int t, int r, int b) {
  Region rg;
  // An inverted or zero-sized rectangle yields a region without bands, which is the one form of
  // empty.
  if (l < r && t < b) rg.m_bands.push_back({t, b, {{l, r}}});
  return rg;
}

int Region::kind() const {
  if (m_bands.empty()) return NULLREGION;
  if (m_bands.size() == 1 && m_bands[0].spans.size() == 1) return SIMPLEREGION;
  return COMPLEXREGION;
}

RECT Region::box() const {
  if (m_bands.empty()) return RECT{0, 0, 0, 0};
  RECT rc{m_bands[0].spans.front().left, m_bands.front().top, m_bands[0].spans.back().right,
          m_bands.back().bottom};
  // Spans are sorted, so the first and last of a band give its horizontal extent; top and bottom
  // come from the outer bands.
  for (const Band& b : m_bands) {
    rc.left = std::min(rc.left, b.spans.front().left);
    rc.right = std::max(rc.right, b.spans.back().right);
  }
  return rc;
}

const Region::Band* Region::band_at(int y) const {
  // Finds the first band ending below y, which may still start below it. With bands [0,10) and
  // [20,30), y = 10 lands on the second, and the test on top then returns null.
  auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                             [](int v, const Band& b) { return v < b.bottom; });
  if (it == m_bands.end() || it->top > y) return nullptr;
  return &*it;
}

bool Region::contains(int x, int y) const {
  const Band* b = band_at(y);
  if (!b) return false;
  for (const Span& s : b->spans)
    if (x >= s.left && x < s.right) return true;
  return false;
}

bool Region::intersects(const RECT& rc) const {
  if (rc.left >= rc.right || rc.top >= rc.bottom) return false;
  for (const Band& b : m_bands) {
    // Half-open edges mean that a band or span merely touching the rectangle does not intersect
    // it.
    if (b.bottom <= rc.top || b.top >= rc.bottom) continue;
    for (const Span& s : b.spans)
      if (s.left < rc.right && s.right > rc.left) return true;
  }
  return false;
}

// A uniform shift leaves order and gaps unchanged, so nothing has to be sorted or merged again.
void Region::offset(int dx, int dy) {
  for (Band& b : m_bands) {
    b.top += dy;
    b.bottom += dy;
    for (Span& s : b.spans) {
      s.left += dx;
      s.right += dx;
    }
  }
}

Region Region::combine(const Region& other, int mode) const {
  if (mode == RGN_COPY) return *this;
  std::vector<int> ys;
  for (const Band& b : m_bands) ys.insert(ys.end(), {b.top, b.bottom});
  for (const Band& b : other.m_bands) ys.insert(ys.end(), {b.top, b.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // A named empty list lets both arms of the conditionals below be lvalues, so a and b bind
  // without copying any spans.
  static const std::vector<Span> none;
  Region out;
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    int y = ys[i];
    while (ia < m_bands.size() && m_bands[ia].bottom <= y) ++ia;
    while (ib < other.m_bands.size() && other.m_bands[ib].bottom <= y) ++ib;
    const std::vector<Span>& a =
        ia < m_bands.size() && m_bands[ia].top <= y ? m_bands[ia].spans : none;
    const std::vector<Span>& b =
        ib < other.m_bands.size() && other.m_bands[ib].top <= y ? other.m_bands[ib].spans : none;
    std::vector<Span> spans = combine_spans(a, b, mode);
    // Dropping empty strips is what lets kind, box and operator== take m_bands at face value.
    if (spans.empty()) continue;
    // Strips that touch and have equal spans become one band: [0,10) and [5,15) with the same
    // spans under RGN_OR give a single band [0,15).
    if (!out.m_bands.empty() && out.m_bands.back().bottom == y && out.m_bands.back().spans == spans)
      out.m_bands.back().bottom = ys[i + 1];
    else
      out.m_bands.push_back({y, ys[i + 1], std::move(spans)});
  }
  return out;
}

// Compares band by band, which equals comparing shapes only because combine and append_row merge
// equal neighbours.
bool Region::operator==(const Region& o) const {
  if (m_bands.size() != o.m_bands.size()) return false;
  for (size_t i = 0; i < m_bands.size(); ++i)
    if (m_bands[i].top != o.m_bands[i].top || m_bands[i].bottom != o.m_bands[i].bottom ||
        m_bands[i].spans != o.m_bands[i].spans)
      return false;
  return true;
}

// Rows must arrive with ascending y; a row repeating the spans of the one just above only extends
// that band.
void Region::append_row(int y, const std::vector<Span>& spans) {
  if (spans.empty()) return;
  if (!m_bands.empty() && m_bands.back().bottom == y && m_bands.back().spans == spans)
    m_bands.back().bottom = y + 1;
  else
    m_bands.push_back({y, y + 1, spans});
}

void polygon_rows(const POINT* points, const int* counts, int polygons, int fill_mode, int y_min,
                  int y_max, const std::function<void(int, const std::vector<Region::Span>&)>& row) {
  struct Edge {
    int64_t x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  int top = INT32_MAX, bottom = INT32_MIN;
  const POINT* p = points;
  for (int k = 0; k < polygons; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const POINT& a = p[i];
      // The modulo closes the outline by joining the last point to the first.
      const POINT& b = p[(i + 1) % n];
      top = std::min(top, a.y);
      bottom = std::max(bottom, a.y);
      // Level edges never cross a row's centre line, so they only count towards top and bottom.
      // The others are stored pointing down, with dir keeping the original direction.
      if (a.y == b.y) continue;
      if (a.y < b.y)
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      else
        edges.push_back({b.x, b.y, a.x, a.y, -1});
    }
    p += n;
  }
  if (edges.empty()) return;
  top = std::max(top, y_min);
  bottom = std::min(bottom, y_max);
  struct Cross {
    int64_t start;
    int dir;
  };
  std::vector<Cross> cross;
  std::vector<Region::Span> spans;
  auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
  for (int y = top; y < bottom; ++y) {
    cross.clear();
    // Twice the row centre is odd while doubled vertex coordinates are even, so a centre line
    // never passes through a vertex and no crossing is counted twice.
    int64_t yc2 = 2 * int64_t(y) + 1;
    for (const Edge& e : edges) {
      if (!(2 * e.y0 < yc2 && yc2 < 2 * e.y1)) continue;
      // Crossing at 2x = X2 / den; the first pixel whose centre is at or right of it.
      int64_t den = 2 * (e.y1 - e.y0);
      int64_t X2 = 2 * e.x0 * den + 2 * (yc2 - 2 * e.y0) * (e.x1 - e.x0);
      // For an edge from (0,0) to (4,4) at y = 1: yc2 = 3, den = 8, X2 = 24, so x = 1.5. ceil(16 /
      // 16) = 1, and pixel 1, whose centre is exactly 1.5, is the first one inside.
      cross.push_back({ceil_div(X2 - den, 2 * den), e.dir});
    }
    std::sort(cross.begin(), cross.end(),
              [](const Cross& a, const Cross& b) { return a.start < b.start; });
    spans.clear();
    auto add = [&](int64_t l, int64_t r) {
      if (l >= r) return;
      if (!spans.empty() && spans.back().right >= l)
        spans.back().right = std::max(spans.back().right, clamp(r));
      else
        spans.push_back({clamp(l), clamp(r)});
    };
    if (fill_mode == WINDING) {
      // A span runs from where the winding count leaves zero to where it returns. Crossings at 0,
      // 2, 4, 6 with directions 1, 1, -1, -1 give [0,6); the alternate rule below pairs them into
      // [0,2) and [4,6).
      int w = 0;
      int64_t start = 0;
      for (const Cross& c : cross) {
        int before = w;
        w += c.dir;
        if (before == 0 && w != 0) start = c.start;
        if (before != 0 && w == 0) add(start, c.start);
      }
    } else {
      for (size_t i = 0; i + 1 < cross.size(); i += 2) add(cross[i].start, cross[i + 1].start);
    }
    // The spans vector is reused for the next row, so a callback that keeps the data must copy it,
    // as append_row does.
    if (!spans.empty()) row(y, spans);
  }
}

Region Region::polygons(const POINT* points, const int* counts, int polygons, int fill_mode) {
  Region rg;
  polygon_rows(points, counts, polygons, fill_mode, INT32_MIN, INT32_MAX,
               [&](int y, const std::vector<Span>& spans) { rg.append_row(y, spans); });
  return rg;
}

}  // namespace win
