// PatBlt, BitBlt and StretchBlt: ROP3 over stored values, with the source converted to the
// destination format (mono -> colour through the destination's text and bk colours; colour -> mono
// by the source's bk colour; other formats through RGB).
#include <algorithm>

#include "gdi/internal.h"

namespace win::gdi {

namespace {

struct SourceConv {
  int from = 8, to = 8;
  uint32_t text = 0, bk = 0;  // mono -> colour
  uint32_t src_bk = 0;        // colour -> mono
  uint32_t operator()(uint32_t v) const {
    if (from == to) return v;
    if (from == 1) return v ? bk : text;
    if (to == 1) return v == src_bk ? 1 : 0;
    return rgb_to_value(to, value_to_rgb(from, v));
  }
};

SourceConv make_conv(DCObj& dst, int dst_bpp, DCObj* src, int src_bpp) {
  SourceConv c;
  c.from = src_bpp;
  c.to = dst_bpp;
  c.text = physical(&dst, dst_bpp, dst.st.text_color);
  c.bk = physical(&dst, dst_bpp, dst.st.bk_color);
  if (src) c.src_bk = physical(src, src_bpp, src->st.bk_color);
  return c;
}

// Writes block(i, j) -> source value (already combined) for every visible destination pixel of
// the device rectangle (x, y, w, h).
template <class SrcAt>
BOOL blit(DCObj& dst, int x, int y, int w, int h, DCObj* src, int src_bpp, SrcAt&& src_at,
          uint8_t rop) {
  Surface* ds = dc_surface(dst);
  if (!ds) return FALSE;
  bool use_s = rop_uses_src(rop), use_p = rop_uses_pat(rop);
  auto* brush = static_cast<BrushObj*>(objects().get(dst.st.brush));
  BrushPainter bp(dst, brush, ds->bpp());
  if (use_p && bp.null()) return TRUE;
  SourceConv conv = make_conv(dst, ds->bpp(), src, src_bpp);
  const Region& clip = effective_clip(dst);
  uint32_t mask = ds->mask();
  int ox = dst.origin.x, oy = dst.origin.y;
  RECT box = clip.box();
  int y0 = std::max(y + oy, box.top), y1 = std::min(y + h + oy, box.bottom);
  for (int sy = y0; sy < y1; ++sy) {
    uint32_t* row = ds->row(sy);
    clip.for_each_span(sy, x + ox, x + w + ox, [&](int l, int r) {
      for (int sx = l; sx < r; ++sx) {
        uint32_t p = 0, s = 0;
        if (use_p) {
          auto v = bp.at(sx - ox, sy - oy);
          if (!v) continue;
          p = *v;
        }
        if (use_s) s = conv(src_at(sx - ox - x, sy - oy - y));
        row[sx] = rop3(rop, p, s, row[sx], mask);
      }
    });
  }
  note_written(dst, RECT{x + ox, y + oy, x + w + ox, y + h + oy});
  return TRUE;
}

void normalise(int& x, int& w) {
  if (w < 0) {
    x += w;
    w = -w;
  }
}

}  // namespace

BOOL blit_surface(DCObj& dst, int x, int y, int w, int h, DCObj* src_dc, const Surface& src,
                  int xs, int ys, int ws, int hs, int mode, uint8_t rop) {
  bool mirror_x = (w < 0) != (ws < 0), mirror_y = (h < 0) != (hs < 0);
  normalise(x, w);
  normalise(y, h);
  normalise(xs, ws);
  normalise(ys, hs);
  if (w == 0 || h == 0) return TRUE;
  if (ws == w && hs == h && !mirror_x && !mirror_y) {
    // Only the visible part of an unstretched copy is read.
    RECT cb = effective_clip(dst).box();
    int l = std::max(x, cb.left - dst.origin.x), t = std::max(y, cb.top - dst.origin.y);
    int r = std::min(x + w, cb.right - dst.origin.x), b = std::min(y + h, cb.bottom - dst.origin.y);
    if (l >= r || t >= b) return TRUE;
    xs += l - x;
    ys += t - y;
    x = l;
    y = t;
    w = ws = r - l;
    h = hs = b - t;
  }
  // Copy the source first when it is the destination surface: an overlapping copy then behaves
  // as memmove. Only the part inside the source surface is copied; the rest reads 0.
  std::unique_ptr<Surface> copy;
  const Surface* from = &src;
  if (&src == dc_surface(dst)) {
    int l = std::max(xs, 0), t = std::max(ys, 0);
    int r = std::min(xs + ws, src.width()), b = std::min(ys + hs, src.height());
    copy = std::make_unique<Surface>(std::max(r - l, 0), std::max(b - t, 0), src.bpp());
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) copy->set(x - l, y - t, src.get(x, y));
    from = copy.get();
    xs -= l;
    ys -= t;
  }
  auto at = [&](int i, int j) { return from->get(xs + i, ys + j); };
  if (ws == w && hs == h) {
    return blit(dst, x, y, w, h, src_dc, src.bpp(),
                [&](int i, int j) {
                  return at(mirror_x ? w - 1 - i : i, mirror_y ? h - 1 - j : j);
                },
                rop);
  }
  // Destination column i takes source columns [i ws / w, (i + 1) ws / w), at least the first;
  // the block is combined by the stretch mode on stored values.
  auto range = [](int i, int n, int d, int& a, int& b) {
    a = int(int64_t(i) * n / d);
    b = int(int64_t(i + 1) * n / d);
    if (b <= a) b = a + 1;
  };
  return blit(dst, x, y, w, h, src_dc, src.bpp(),
              [&](int i, int j) {
                if (mirror_x) i = w - 1 - i;
                if (mirror_y) j = h - 1 - j;
                int ia, ib, ja, jb;
                range(i, ws, w, ia, ib);
                range(j, hs, h, ja, jb);
                uint32_t v = at(ia, ja);
                if (mode == COLORONCOLOR) return v;
                for (int jj = ja; jj < jb; ++jj)
                  for (int ii = ia; ii < ib; ++ii)
                    v = mode == WHITEONBLACK ? (v | at(ii, jj)) : (v & at(ii, jj));
                return v;
              },
              rop);
}

}  // namespace win::gdi

using namespace win;
using namespace win::gdi;

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !dc_surface(*dc)) return FALSE;
  RECT d = to_device_rect(dc->st, x, y, x + w, y + h);
  uint8_t code = uint8_t(rop >> 16);
  if (rop_uses_src(code)) return FALSE;
  pat_rect(*dc, static_cast<BrushObj*>(objects().get(dc->st.brush)), d, code);
  return TRUE;
}

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs,
                DWORD rop) {
  DCObj* dst = get_dc(hdst);
  if (!dst) return FALSE;
  uint8_t code = uint8_t(rop >> 16);
  POINT a = to_device(dst->st, x, y), b = to_device(dst->st, x + w, y + h);
  if (!rop_uses_src(code)) {
    if (!dc_surface(*dst)) return FALSE;
    pat_rect(*dst, static_cast<BrushObj*>(objects().get(dst->st.brush)),
             {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, code);
    return TRUE;
  }
  DCObj* src = get_dc(hsrc);
  if (!src) return FALSE;
  Surface* ss = dc_surface(*src);
  if (!ss || !dc_surface(*dst)) return FALSE;
  POINT sa = to_device(src->st, xs, ys), sb = to_device(src->st, xs + ws, ys + hs);
  sa.x += src->origin.x;
  sa.y += src->origin.y;
  sb.x += src->origin.x;
  sb.y += src->origin.y;
  if (sa.x == sb.x || sa.y == sb.y) return TRUE;
  return blit_surface(*dst, a.x, a.y, b.x - a.x, b.y - a.y, src, *ss, sa.x, sa.y, sb.x - sa.x,
                      sb.y - sa.y, dst->st.stretch_mode, code);
}

BOOL BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop) {
  DCObj* dst = get_dc(hdst);
  if (!dst) return FALSE;
  uint8_t code = uint8_t(rop >> 16);
  if (!rop_uses_src(code)) return PatBlt(hdst, x, y, w, h, rop);
  DCObj* src = get_dc(hsrc);
  if (!src) return FALSE;
  // Same device size on both sides: the source extent is the destination's in source units.
  POINT a = to_device(dst->st, x, y), b = to_device(dst->st, x + w, y + h);
  int dw = b.x - a.x, dh = b.y - a.y;
  POINT sa = to_device(src->st, xs, ys);
  Surface* ss = dc_surface(*src);
  if (!ss || !dc_surface(*dst)) return FALSE;
  if (dw < 0) {
    a.x += dw;
    sa.x += dw;
    dw = -dw;
  }
  if (dh < 0) {
    a.y += dh;
    sa.y += dh;
    dh = -dh;
  }
  return blit_surface(*dst, a.x, a.y, dw, dh, src, *ss, sa.x + src->origin.x, sa.y + src->origin.y,
                      dw, dh, COLORONCOLOR, code);
}
