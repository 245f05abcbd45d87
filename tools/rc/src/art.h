// Art for bitmaps, icons and cursors: our own text pixel maps (.pxm) and BMP files.
//
// A .pxm file is text: blank lines and lines starting with ';' are ignored until "pixels".
//   size <width> <height>
//   hotspot <x> <y>              a cursor's hot spot (default 0 0)
//   colour <c> <RRGGBB>          the character c paints that colour (hexadecimal)
//   colour <c> transparent       icons and cursors: the screen shows through
//   colour <c> inverse           icons and cursors: the screen is inverted
//   pixels                       then <height> rows of <width> characters, top row first
// Opaque colours form the colour table in the order they are listed; the image takes the fewest
// bits per pixel (1, 4, 8; 24 for bitmaps beyond 256 colours) that hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct PixelMap {
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  // Row-major, top row first: a palette index, or k_transparent / k_inverse.
  std::vector<int> pixels;
  static constexpr int k_transparent = -1;
  static constexpr int k_inverse = -2;
};

// Parses a .pxm file; throws CompileError at the offending line.
PixelMap parse_pxm(const std::string& bytes, const std::string& file);

// A packed DIB (BITMAPINFOHEADER, colour table, bits; no file header). Throws CompileError when the
// map has transparent or inverse pixels.
std::vector<uint8_t> bitmap_from_pxm(const PixelMap& map, const std::string& file);
// The packed DIB of a BMP file (its file header dropped, any gap before the bits closed). Throws
// CompileError for a file that is not a Windows 3.x BMP (12- or 40-byte header, no bit fields).
std::vector<uint8_t> bitmap_from_bmp(const std::string& bytes, const std::string& file);

struct IconImage {
  std::vector<uint8_t> dib;  // BITMAPINFOHEADER with the height doubled, colours, XOR bits, AND bits
  int width = 0;
  int height = 0;
  int bpp = 0;
};
// An icon or cursor image. Cursors must be monochrome (two colours at most); throws CompileError.
IconImage icon_from_pxm(const PixelMap& map, bool cursor, const std::string& file);

}  // namespace rc
