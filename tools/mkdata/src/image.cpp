/*
 * Draws into a pixel array stored top row first and turns the result into BMP files. All drawing
 * ends in set(), directly or through fill_rect, which discards points outside the picture, so
 * shapes may hang over its edges; at() has no such check. The two BMP writers share a header
 * builder that allocates the whole file zeroed, then fill in the rows from the bottom up.
 */
#include "image.h"

#include <algorithm>
#include <cstdlib>

#include "font.h"

namespace mkdata {
namespace {

void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// File header and 40-byte info header; the caller fills the palette and the rows.
Bytes bmp_header(int width, int height, int bits, uint32_t colours_used, uint32_t palette_entries,
                 size_t stride) {
  // For a 32 x 32 picture in 16 colours with a 16-byte stride, the rows start at 14 + 40 + 64 =
  // 118 and their 512 bytes make a 630-byte file. Header fields not written below keep their 0,
  // which for compression means none.
  uint32_t offset = 14 + 40 + 4 * palette_entries;
  uint32_t image = uint32_t(stride) * uint32_t(height);
  Bytes b(offset + image, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, uint32_t(b.size()));
  put32(b, 10, offset);
  put32(b, 14, 40);
  put32(b, 18, uint32_t(width));
  // A positive height declares the rows bottom-up, the order in which both writers lay them out.
  put32(b, 22, uint32_t(height));
  put16(b, 26, 1);
  put16(b, 28, uint32_t(bits));
  put32(b, 34, image);
  put32(b, 46, colours_used);
  return b;
}

}  // namespace

Image::Image(int width, int height, Rgb fill)
    : m_width(width), m_height(height), m_px(size_t(width) * size_t(height), fill) {}

void Image::set(int x, int y, Rgb c) {
  if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_px[size_t(y) * size_t(m_width) + size_t(x)] = c;
}

void Image::fill_rect(int left, int top, int right, int bottom, Rgb c) {
  for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, m_width); ++x) set(x, y, c);
}

void Image::frame_rect(int left, int top, int right, int bottom, Rgb c) {
  fill_rect(left, top, right, top + 1, c);
  fill_rect(left, bottom - 1, right, bottom, c);
  fill_rect(left, top, left + 1, bottom, c);
  fill_rect(right - 1, top, right, bottom, c);
}

void Image::line(int x0, int y0, int x1, int y1, Rgb c) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // dy is negative, so err weighs both axes at once. From (20, 5) to (29, 2) it starts at 6, and y
  // steps as x reaches 22, 25 and 28. Each pass takes e2 before either update, so both tests see
  // the same error.
  int err = dx + dy;
  for (;;) {
    set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void Image::fill_circle(int cx, int cy, int radius, Rgb c) {
  for (int y = -radius; y <= radius; ++y)
    for (int x = -radius; x <= radius; ++x)
      if (x * x + y * y <= radius * radius) set(cx + x, cy + y, c);
}

void Image::fill_triangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgb c) {
  auto edge = [](int ax, int ay, int bx, int by, int px, int py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  // Twice the signed area. Its sign depends on the order of the corners, which is why the test
  // below accepts all three edges positive or all negative. Corners in one line draw nothing.
  int area = edge(x0, y0, x1, y1, x2, y2);
  if (area == 0) return;
  for (int y = std::min({y0, y1, y2}); y <= std::max({y0, y1, y2}); ++y)
    for (int x = std::min({x0, x1, x2}); x <= std::max({x0, x1, x2}); ++x) {
      int a = edge(x0, y0, x1, y1, x, y), b = edge(x1, y1, x2, y2, x, y), d = edge(x2, y2, x0, y0, x, y);
      if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) set(x, y, c);
    }
}

int Image::text(int x, int y, std::string_view s, int scale, Rgb c) {
  int at = x;
  for (char ch : s) {
    const uint8_t* rows = glyph(uint8_t(ch));
    for (int r = 0; r < 7; ++r)
      for (int col = 0; col < 5; ++col)
        if (rows[r] & (0x10 >> col)) fill_rect(at + col * scale, y + r * scale, at + (col + 1) * scale, y + (r + 1) * scale, c);
    at += 6 * scale;
  }
  // Includes the gap after the last character, unlike text_width: two characters at scale 1 return
  // 12 here and 11 there.
  return at - x;
}

int text_width(std::string_view s, int scale) { return s.empty() ? 0 : (int(s.size()) * 6 - 1) * scale; }

Bytes bmp24(const Image& im) {
  size_t stride = (size_t(im.width()) * 3 + 3) & ~size_t(3);
  Bytes b = bmp_header(im.width(), im.height(), 24, 0, 0, stride);
  for (int y = 0; y < im.height(); ++y) {
    size_t row = 54 + stride * size_t(im.height() - 1 - y);
    for (int x = 0; x < im.width(); ++x) {
      Rgb c = im.at(x, y);
      b[row + size_t(x) * 3] = c.b;
      b[row + size_t(x) * 3 + 1] = c.g;
      b[row + size_t(x) * 3 + 2] = c.r;
    }
  }
  return b;
}

Bytes bmp_indexed(const Image& im, const std::vector<Rgb>& palette, int bits) {
  size_t entries = size_t(1) << bits;
  size_t stride = ((size_t(im.width()) * size_t(bits) + 31) / 32) * 4;
  uint32_t used = palette.size() == entries ? 0 : uint32_t(palette.size());
  uint32_t stored = used ? used : uint32_t(entries);
  Bytes b = bmp_header(im.width(), im.height(), bits, used, stored, stride);
  for (size_t i = 0; i < palette.size(); ++i) {
    b[54 + 4 * i] = palette[i].b;
    b[54 + 4 * i + 1] = palette[i].g;
    b[54 + 4 * i + 2] = palette[i].r;
  }
  size_t pixels = 54 + 4 * size_t(stored);
  for (int y = 0; y < im.height(); ++y) {
    size_t row = pixels + stride * size_t(im.height() - 1 - y);
    for (int x = 0; x < im.width(); ++x) {
      Rgb c = im.at(x, y);
      size_t index = 0;
      // The first match wins when a colour occurs twice in the palette.
      for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == c) {
          index = i;
          break;
        }
      if (bits == 8) {
        b[row + size_t(x)] = uint8_t(index);
      } else {
        size_t at = row + size_t(x) / 2;
        // Two pixels share a byte, the even one in the high half, and the mask keeps the other
        // half's bits. Indexes 9 and 12 give 0x90, then 0x9C.
        b[at] = uint8_t(x % 2 ? (b[at] & 0xF0) | index : (b[at] & 0x0F) | index << 4);
      }
    }
  }
  return b;
}

const std::vector<Rgb>& vga16() {
  // Built once and shared. A colour's position is its index in the files, so the order matters to
  // callers that select by number.
  static const std::vector<Rgb> p = {
      {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
      {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
      {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  return p;
}

}  // namespace mkdata
