// Realised fonts: metrics and monochrome glyphs of a LOGFONT at a device height.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gdi/internal.h"

namespace win::gdi {

struct Glyph {
  int advance = 0;
  int left = 0, top = 0;  // bitmap origin from the pen position and above the baseline
  int width = 0, rows = 0;
  std::vector<uint8_t> bits;  // one byte per pixel, 1 = ink
};

struct RealFont {
  std::string face;
  int height = 16, ascent = 13, internal_leading = 3, external_leading = 0, average = 7;
  int max_width = 0, weight = FW_NORMAL;
  bool italic = false, underline = false, strike = false, symbol = false;
  BYTE pitch_family = 0, charset = ANSI_CHARSET;
  std::array<Glyph, 256> glyphs;
  int advance(uint8_t c) const { return c < 0x20 ? glyphs[0x20].advance : glyphs[c].advance; }
};

// The realised font for a LOGFONT whose lfHeight is already in device units. Shared and cached;
// never null (a missing font file gives metrics without glyphs).
std::shared_ptr<RealFont> realize_font(const LOGFONT& lf, int device_height);

}  // namespace win::gdi
