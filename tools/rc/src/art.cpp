#include "art.h"

#include <algorithm>
#include <sstream>

#include "diag.h"

namespace rc {

namespace {

// Low byte first, with bits above 16 dropped: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// The casts to uint8_t keep bytes from 0x80 up from being sign-extended into the result. There is
// no bounds check, so the caller must know that at + 1 is inside the string.
uint32_t get16(const std::string& s, size_t at) { return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8; }
uint32_t get32(const std::string& s, size_t at) { return get16(s, at) | get16(s, at + 2) << 16; }

// Rounds up to a depth the format has: 3 colours take 4 bits, 17 take 8, and 257 take 24, which
// means no colour table.
int bits_for(size_t colours) { return colours <= 2 ? 1 : colours <= 16 ? 4 : colours <= 256 ? 8 : 24; }
// Bytes in a row, padded to a multiple of four: 33 pixels at 1 bit give 64 / 32 = 2 units, so 8
// bytes; 5 pixels at 24 bits need 15 bytes and get 16.
size_t stride(int width, int bpp) { return ((size_t(width) * bpp + 31) / 32) * 4; }

// Writes the 40-byte BITMAPINFOHEADER. The colours-used field stays 0, which means a full table
// for the depth, so put_colour_table has to write every entry.
void put_info_header(std::vector<uint8_t>& b, int width, int height, int bpp, uint32_t image_size) {
  put32(b, 40);
  put32(b, uint32_t(width));
  put32(b, uint32_t(height));
  put16(b, 1);
  put16(b, bpp);
  put32(b, 0);  // BI_RGB
  put32(b, image_size);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
}

// Pads with black up to 2^bpp entries: three colours at 4 bits give 16 entries, 13 of them filler.
// Each is stored blue, green, red, zero, so 0xFF8000 becomes 00 80 FF 00.
void put_colour_table(std::vector<uint8_t>& b, const std::vector<uint32_t>& palette, int bpp) {
  if (bpp > 8) return;
  for (size_t i = 0; i < (size_t(1) << bpp); ++i) {
    uint32_t c = i < palette.size() ? palette[i] : 0;
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
    b.push_back(uint8_t(c >> 16));
    b.push_back(0);
  }
}

// Rows bottom-up; value(x, y) gives the pixel's index (or RGB for 24 bits).
template <class F>
void put_bits(std::vector<uint8_t>& b, int width, int height, int bpp, F value) {
  size_t row_bytes = stride(width, bpp);
  for (int y = height - 1; y >= 0; --y) {
    // The zero fill supplies the row padding, and the packed depths need it because they OR pixels
    // into place.
    std::vector<uint8_t> row(row_bytes, 0);
    for (int x = 0; x < width; ++x) {
      uint32_t v = value(x, y);
      if (bpp == 24) {
        row[x * 3] = uint8_t(v);
        row[x * 3 + 1] = uint8_t(v >> 8);
        row[x * 3 + 2] = uint8_t(v >> 16);
      } else {
        // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 2 starts at bit 8
        // and goes to byte 1 with shift 4; x = 3 starts at bit 12 and goes to the same byte with
        // shift 0.
        size_t bit = size_t(x) * bpp;
        int shift = 8 - bpp - int(bit % 8);
        row[bit / 8] |= uint8_t(v << shift);
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
}

}  // namespace

// Reads keyword lines until "pixels", which consumes the rest of the input and is the only way to
// return a map. Colours must come before the pixels that use them, while size and hotspot may come
// in either order.
PixelMap parse_pxm(const std::string& bytes, const std::string& file) {
  PixelMap map;
  std::istringstream in(bytes);
  std::string line;
  int line_no = 0;
  bool have_size = false;
  std::vector<std::pair<char, int>> legend;  // character -> palette index or special
  // Captures line_no by reference, so an error names the line reached at the time of the throw.
  auto fail = [&](const std::string& m) { throw CompileError({file, line_no}, m); };
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == ';') continue;
    if (word == "size") {
      if (!(words >> map.width >> map.height) || map.width < 1 || map.height < 1 || map.width > 4096 ||
          map.height > 4096)
        fail("size expects a width and a height from 1 to 4096");
      have_size = true;
    } else if (word == "hotspot") {
      if (!(words >> map.hot_x >> map.hot_y) || map.hot_x < 0 || map.hot_y < 0) fail("hotspot expects x and y");
    } else if (word == "colour") {
      std::string ch, value;
      if (!(words >> ch >> value) || ch.size() != 1) fail("colour expects a character and a value");
      for (auto& [c, _] : legend)
        if (c == ch[0]) fail(std::string("colour '") + ch + "' given twice");
      if (value == "transparent") {
        legend.push_back({ch[0], PixelMap::k_transparent});
      } else if (value == "inverse") {
        legend.push_back({ch[0], PixelMap::k_inverse});
      } else {
        // Checked before stoul, which alone would also accept signs, a 0x prefix and trailing
        // text.
        if (value.size() != 6 || value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
          fail("colour value must be RRGGBB, transparent or inverse");
        // The index is taken before the push, so it is that of the new entry. Two characters with
        // the same colour get two palette entries.
        legend.push_back({ch[0], int(map.palette.size())});
        map.palette.push_back(uint32_t(std::stoul(value, nullptr, 16)));
      }
    } else if (word == "pixels") {
      if (!have_size) fail("pixels before size");
      map.pixels.reserve(size_t(map.width) * map.height);
      for (int y = 0; y < map.height; ++y) {
        if (!std::getline(in, line)) fail("expected " + std::to_string(map.height) + " rows of pixels");
        ++line_no;
        // Rows are read raw, so ';' is an ordinary pixel here, but trailing blanks are stripped
        // before the width is compared.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (int(line.size()) != map.width)
          fail("row of " + std::to_string(line.size()) + " pixels, expected " + std::to_string(map.width));
        for (char c : line) {
          auto it = std::find_if(legend.begin(), legend.end(), [&](auto& e) { return e.first == c; });
          if (it == legend.end()) fail(std::string("pixel '") + c + "' has no colour");
          map.pixels.push_back(it->second);
        }
      }
      // Tested only now because a hotspot line may precede the size line.
      if (map.hot_x >= map.width || map.hot_y >= map.height) fail("hotspot outside the image");
      while (std::getline(in, line)) {
        ++line_no;
        if (line.find_first_not_of(" \t\r") != std::string::npos) fail("text after the pixel rows");
      }
      return map;
    } else {
      fail("unknown pixel map keyword \"" + word + "\"");
    }
  }
  throw CompileError({file, line_no}, "no pixels");
}

std::vector<uint8_t> bitmap_from_pxm(const PixelMap& map, const std::string& file) {
  // Both special markers are negative, so one test catches them, and the indexes used below are
  // known to be in the palette.
  for (int p : map.pixels)
    if (p < 0) throw CompileError({file, 0}, "a bitmap cannot have transparent or inverse pixels");
  int bpp = bits_for(map.palette.size());
  std::vector<uint8_t> b;
  put_info_header(b, map.width, map.height, bpp, uint32_t(stride(map.width, bpp) * map.height));
  put_colour_table(b, map.palette, bpp);
  put_bits(b, map.width, map.height, bpp, [&](int x, int y) -> uint32_t {
    int p = map.pixels[size_t(y) * map.width + x];
    return bpp == 24 ? map.palette[p] : uint32_t(p);
  });
  return b;
}

// Works on a copy of the palette, since masked pixels may need black or white added. The masks
// rest on how Windows draws: AND 1 with XOR black leaves the screen, AND 1 with XOR white inverts
// it, and AND 0 shows the colour.
IconImage icon_from_pxm(const PixelMap& map, bool cursor, const std::string& file) {
  std::vector<uint32_t> palette = map.palette;
  bool has_transparent = false, has_inverse = false;
  for (int p : map.pixels) {
    has_transparent |= p == PixelMap::k_transparent;
    has_inverse |= p == PixelMap::k_inverse;
  }
  // Masked pixels draw black (transparent) or white (inverse) in the XOR image.
  auto index_of = [&](uint32_t rgb) {
    auto it = std::find(palette.begin(), palette.end(), rgb);
    if (it != palette.end()) return int(it - palette.begin());
    palette.push_back(rgb);
    return int(palette.size() - 1);
  };
  int black = has_transparent ? index_of(0x000000) : 0;
  int white = has_inverse ? index_of(0xFFFFFF) : 0;
  // Must follow the additions above: a map with 256 colours and neither black nor white fails once
  // it has a masked pixel.
  if (palette.size() > 256) throw CompileError({file, 0}, "an icon has at most 256 colours");
  int bpp = bits_for(palette.size());
  if (cursor && bpp != 1) throw CompileError({file, 0}, "a cursor has two colours at most (black and white)");

  IconImage img;
  img.width = map.width;
  img.height = map.height;
  img.bpp = bpp;
  size_t xor_size = stride(map.width, bpp) * map.height;
  size_t and_size = stride(map.width, 1) * map.height;
  // The doubled height covers the XOR and AND images, which are stacked in one DIB.
  put_info_header(img.dib, map.width, map.height * 2, bpp, uint32_t(xor_size + and_size));
  put_colour_table(img.dib, palette, bpp);
  put_bits(img.dib, map.width, map.height, bpp, [&](int x, int y) -> uint32_t {
    int p = map.pixels[size_t(y) * map.width + x];
    return uint32_t(p == PixelMap::k_transparent ? black : p == PixelMap::k_inverse ? white : p);
  });
  put_bits(img.dib, map.width, map.height, 1, [&](int x, int y) -> uint32_t {
    return map.pixels[size_t(y) * map.width + x] < 0 ? 1 : 0;
  });
  return img;
}

std::vector<uint8_t> bitmap_from_bmp(const std::string& s, const std::string& file) {
  auto fail = [&](const std::string& m) -> std::vector<uint8_t> { throw CompileError({file, 0}, m); };
  // 26 bytes are the 14-byte file header plus the shorter, 12-byte info header, enough for the
  // reads in that branch.
  if (s.size() < 26 || s[0] != 'B' || s[1] != 'M') return fail("not a BMP file");
  uint32_t off_bits = get32(s, 10);
  uint32_t header = get32(s, 14);
  size_t colours_bytes = 0;
  size_t bits_size = 0;
  if (header == 12) {
    int width = int(get16(s, 18)), height = int(get16(s, 20)), bpp = int(get16(s, 24));
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return fail("unsupported bits per pixel");
    // This older header has three-byte colour entries, against four in the 40-byte form.
    colours_bytes = bpp <= 8 ? (size_t(1) << bpp) * 3 : 0;
    bits_size = stride(width, bpp) * height;
  } else if (header == 40) {
    if (s.size() < 54) return fail("truncated BMP header");
    int32_t width = int32_t(get32(s, 18)), height = int32_t(get32(s, 22));
    int bpp = int(get16(s, 28));
    uint32_t compression = get32(s, 30), size_image = get32(s, 34), used = get32(s, 46);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return fail("unsupported bits per pixel");
    if (compression > 2) return fail("unsupported BMP compression");
    if (width <= 0 || height == 0) return fail("bad BMP size");
    // A zero colours-used field stands for the full table, so 8 bits give 256 * 4 = 1024 bytes.
    colours_bytes = (used ? used : bpp <= 8 ? (1u << bpp) : 0) * 4;
    // Compressed rows have no computable length, so the header's own size is used. A negative
    // height marks a top-down image; widening to 64 bits lets the smallest int32_t be negated.
    bits_size = compression ? size_image : stride(width, bpp) * size_t(height < 0 ? -int64_t(height) : height);
  } else {
    return fail("unsupported BMP header (Windows 3.x headers are 12 or 40 bytes)");
  }
  size_t head_end = 14 + header + colours_bytes;
  if (head_end > s.size() || off_bits < head_end || size_t(off_bits) + bits_size > s.size())
    return fail("truncated BMP file");
  // Starts after the 14-byte file header. Bytes between the colour table and off_bits are left
  // out, so the bits follow the table directly.
  std::vector<uint8_t> dib(s.begin() + 14, s.begin() + head_end);
  dib.insert(dib.end(), s.begin() + off_bits, s.begin() + off_bits + bits_size);
  return dib;
}

}  // namespace rc
