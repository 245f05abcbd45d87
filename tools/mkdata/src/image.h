// Pictures being drawn (RGB, rows top to bottom) and their BMP files: 24-bit, or 4- and 8-bit with
// a palette, all with the 40-byte header, bottom-up rows padded to 4 bytes, no compression.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tree.h"

namespace mkdata {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

class Image {
 public:
  Image(int width, int height, Rgb fill = {});
  int width() const { return m_width; }
  int height() const { return m_height; }
  Rgb at(int x, int y) const { return m_px[size_t(y) * size_t(m_width) + size_t(x)]; }
  // Drawing clips to the picture.
  void set(int x, int y, Rgb c);
  void fill_rect(int left, int top, int right, int bottom, Rgb c);  // right and bottom excluded
  void frame_rect(int left, int top, int right, int bottom, Rgb c);
  void line(int x0, int y0, int x1, int y1, Rgb c);
  void fill_circle(int cx, int cy, int radius, Rgb c);
  // A filled triangle (pixel centres inside or on the edges).
  void fill_triangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgb c);
  // Text in the 5 x 7 font, each font pixel drawn as scale x scale; returns the width drawn.
  int text(int x, int y, std::string_view s, int scale, Rgb c);

 private:
  int m_width, m_height;
  std::vector<Rgb> m_px;
};

// Width in pixels of `s` in the 5 x 7 font at `scale` (6 columns a character, the last gap dropped).
int text_width(std::string_view s, int scale);

Bytes bmp24(const Image& image);
// A palette picture: every pixel must be one of the palette's colours (else index 0). `bits` is 4
// (at most 16 colours) or 8 (at most 256); biClrUsed is 0 when the palette is full, else its size.
Bytes bmp_indexed(const Image& image, const std::vector<Rgb>& palette, int bits);

// The 16 colours of the VGA palette, in the Windows order.
const std::vector<Rgb>& vga16();

}  // namespace mkdata
