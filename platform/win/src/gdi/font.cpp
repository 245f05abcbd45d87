// The font mapper and realised fonts, rendered with FreeType from packaged fonts, monochrome (no
// anti-aliasing, so text is keyable and XOR-safe).
//
// Faces: "System" (one bold size: cell 16, ascent 13), "MS Sans Serif" = "Helv" (raster-style sizes
// of 8, 10, 12, 14, 18 and 24 points), the fixed face (cell 16, average 8), all raster-emulated:
// their metrics come from the size table, and each size takes the largest pixel size whose hinted
// ascender and descender fit the cell, scaled horizontally so 'x' advances the average width.
// "Symbol" and the serif face are scalable. Unknown faces go by pitch and family.
// Known gaps: OEM_CHARSET is drawn as CP1252 (no CP437 table); escapement is ignored.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>

#include "gdi/font.h"
#include "winplat/env.h"
#include "winplat/machine.h"

namespace win::gdi {

namespace {

// Pixel metrics of one emulated size. The descent is cell - ascent, and cell - internal_leading is
// the character height that a negative requested height is compared with.
struct RasterSize {
  int cell, ascent, internal_leading, average;
};

// Must stay in ascending order, because build() takes the last entry that fits.
const RasterSize k_sans[] = {{13, 11, 2, 5},  {16, 13, 3, 7},  {20, 16, 4, 8},
                             {24, 19, 5, 10}, {29, 23, 6, 12}, {37, 30, 7, 16}};
const RasterSize k_system[] = {{16, 13, 3, 7}};
const RasterSize k_fixed[] = {{16, 12, 0, 8}};

enum class Face { System, Sans, Fixed, Symbol, Serif };

const char* face_name(Face f) {
  switch (f) {
    case Face::System: return "System";
    case Face::Sans: return "MS Sans Serif";
    case Face::Fixed: return "Courier";
    case Face::Symbol: return "Symbol";
    case Face::Serif: return "Tms Rmn";
  }
  return "System";
}

// The symbol charset decides first, then a known name in any letter case, and only then pitch and
// family. A font named "Arial" is therefore Sans even if fixed pitch is requested.
Face map_face(const LOGFONT& lf) {
  if (lf.lfCharSet == SYMBOL_CHARSET) return Face::Symbol;
  const char* n = lf.lfFaceName;
  struct Alias {
    const char* name;
    Face face;
  };
  static const Alias aliases[] = {
      {"System", Face::System},      {"MS Sans Serif", Face::Sans}, {"Helv", Face::Sans},
      {"Helvetica", Face::Sans},     {"Arial", Face::Sans},         {"Symbol", Face::Symbol},
      {"Courier", Face::Fixed},      {"Courier New", Face::Fixed},  {"Fixedsys", Face::Fixed},
      {"Terminal", Face::Fixed},     {"Tms Rmn", Face::Serif},      {"MS Serif", Face::Serif},
      {"Times New Roman", Face::Serif}};
  for (const Alias& a : aliases)
    if (strcasecmp(n, a.name) == 0) return a.face;
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
    return Face::Fixed;
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return Face::Serif;
  return Face::Sans;
}

// The environment variable wins over the machine setting, which wins over the built-in path. A
// variable that is set but empty still counts as set.
std::string font_dir() {
  if (const char* e = std::getenv("VOK_FONT_DIR")) return e;
  auto it = machine().extra.find("Fonts.Dir");
  if (it != machine().extra.end()) return it->second;
  return "/usr/share/fonts/truetype/dejavu";
}

// Lists candidates in order of preference for open_face(). Later names drop the condensed width or
// the style, so a missing variant falls back to a plainer file.
std::vector<std::string> font_files(Face f, bool bold, bool italic) {
  std::string b = bold ? "-Bold" : "";
  std::string ob = italic ? (bold ? "-BoldOblique" : "-Oblique") : b;
  switch (f) {
    case Face::System: return {"DejaVuSansCondensed-Bold.ttf", "DejaVuSans-Bold.ttf"};
    case Face::Sans:
      return {"DejaVuSansCondensed" + ob + ".ttf", "DejaVuSans" + ob + ".ttf", "DejaVuSans.ttf"};
    case Face::Fixed: return {"DejaVuSansMono" + ob + ".ttf", "DejaVuSansMono.ttf"};
    case Face::Symbol: return {"DejaVuSans" + ob + ".ttf", "DejaVuSans.ttf"};
    case Face::Serif:
      return {"DejaVuSerif" + (italic ? (bold ? std::string("-BoldItalic") : std::string("-Italic")) : b) + ".ttf",
              "DejaVuSerif.ttf"};
  }
  return {};
}

// FreeType reads a memory face from the caller's buffer for as long as the face lives, so each
// face is stored together with the string that holds its bytes.
struct FtState {
  FT_Library lib = nullptr;
  std::map<std::string, std::pair<std::shared_ptr<std::string>, FT_Face>> faces;  // by path
  std::map<std::string, std::shared_ptr<RealFont>> fonts;  // by realisation key
};
// The state is allocated once and never deleted, so it stays usable while other static objects are
// being destroyed.
FtState& ft() {
  static FtState& s = *new FtState;
  return s;
}

// Returns the first candidate that can be read and parsed, or null. The face is shared by all
// fonts from that file and its current size is part of it, so callers must set the size before
// measuring or rendering.
FT_Face open_face(const std::vector<std::string>& names) {
  FtState& s = ft();
  if (!s.lib && FT_Init_FreeType(&s.lib) != 0) return nullptr;
  std::string dir = font_dir();
  for (const std::string& n : names) {
    std::string path = dir + "/" + n;
    auto it = s.faces.find(path);
    if (it != s.faces.end()) return it->second.second;
    auto data = env().read_file(path);
    if (!data) continue;
    auto buf = std::make_shared<std::string>(std::move(*data));
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s.lib, reinterpret_cast<const FT_Byte*>(buf->data()), FT_Long(buf->size()),
                           0, &face) != 0)
      continue;
    // Moving the shared pointer does not move the string, so the address given to FreeType stays
    // valid. Failed files are not remembered and will be tried again.
    s.faces[path] = {buf, face};
    return face;
  }
  WIN_LOG("gdi", "no font file for %s in %s", names.empty() ? "?" : names[0].c_str(), dir.c_str());
  return nullptr;
}

// CP1252 bytes 0x80-0x9F; the rest is Latin-1.
const uint16_t k_cp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
// The Symbol charset's letters: A-Z and a-z to Greek.
const uint16_t k_symbol_upper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                     0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                     0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
const uint16_t k_symbol_lower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                     0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                     0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};

// With the symbol charset only the letters are remapped, 'a' to 0x3B1 for instance; digits and
// everything else follow the CP1252 path, where 0x80 becomes 0x20AC.
uint32_t to_unicode(uint8_t c, bool symbol) {
  if (symbol) {
    if (c >= 'A' && c <= 'Z') return k_symbol_upper[c - 'A'];
    if (c >= 'a' && c <= 'z') return k_symbol_lower[c - 'a'];
  }
  if (c >= 0x80 && c < 0xA0) return k_cp1252[c - 0x80];
  return c;
}

// FreeType metrics are in 1/64 pixel. Adding 63 rounds up, so 641 (just over 10 pixels) counts as
// 11 and no part of a glyph is lost.
int hinted_ascender(FT_Face f) { return int((f->size->metrics.ascender + 63) >> 6); }
int hinted_descender(FT_Face f) { return int((-f->size->metrics.descender + 63) >> 6); }

// Rounds to the nearest pixel under the same monochrome hinting as render_glyphs(), so the
// measured width matches the drawn one. A failed load gives 0, which callers must not divide by.
int advance_of(FT_Face f, uint32_t cp) {
  FT_UInt gi = FT_Get_Char_Index(f, cp);
  if (FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return 0;
  return int((f->glyph->advance.x + 32) >> 6);
}

// Copies the bitmaps out of the face at its current size and transform, since the glyph slot is
// overwritten by the next load. Codes below 0x20 and glyphs that fail to load keep their initial
// Glyph.
void render_glyphs(RealFont& rf, FT_Face f) {
  int max_w = 0;
  for (int c = 0x20; c < 256; ++c) {
    Glyph& g = rf.glyphs[size_t(c)];
    FT_UInt gi = FT_Get_Char_Index(f, to_unicode(uint8_t(c), rf.symbol));
    if (FT_Load_Glyph(f, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
      continue;
    g.advance = int((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    g.bits.assign(size_t(g.width) * size_t(g.rows), 0);
    for (int y = 0; y < g.rows; ++y) {
      const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
      for (int x = 0; x < g.width; ++x) {
        // Monochrome rows hold eight pixels per byte, leftmost in the top bit: x = 10 is bit 5 of
        // byte 1. A grey bitmap is cut at half intensity instead.
        bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                      : row[x] >= 128;
        g.bits[size_t(y) * g.width + x] = on;
      }
    }
    max_w = std::max(max_w, g.advance);
  }
  rf.max_width = max_w;
}

// Settles style and metrics first, then fits the FreeType face to them, and renders last, when the
// final size is set. Without a font file the result still has metrics but no glyph images.
std::shared_ptr<RealFont> build(const LOGFONT& lf, int height) {
  Face face = map_face(lf);
  bool bold = face == Face::System || lf.lfWeight > 550;
  bool italic = lf.lfItalic != 0;
  auto rf = std::make_shared<RealFont>();
  rf->face = face_name(face);
  rf->symbol = face == Face::Symbol;
  rf->weight = bold ? FW_BOLD : FW_NORMAL;
  rf->italic = italic;
  rf->underline = lf.lfUnderline != 0;
  rf->strike = lf.lfStrikeOut != 0;
  rf->charset = face == Face::Symbol ? SYMBOL_CHARSET : lf.lfCharSet == OEM_CHARSET ? OEM_CHARSET : ANSI_CHARSET;
  int family = face == Face::Fixed ? FF_MODERN : face == Face::Serif ? FF_ROMAN
               : face == Face::Symbol ? FF_DECORATIVE : FF_SWISS;
  // TMPF_FIXED_PITCH works backwards in Windows: the bit set means variable pitch, so only the
  // fixed face leaves it clear.
  rf->pitch_family = BYTE(family | (face == Face::Fixed ? 0 : TMPF_FIXED_PITCH));
  FT_Face f = open_face(font_files(face, bold, italic));
  bool raster = face == Face::System || face == Face::Sans || face == Face::Fixed;
  if (raster) {
    const RasterSize* sizes = face == Face::System ? k_system : face == Face::Fixed ? k_fixed : k_sans;
    size_t n = face == Face::Sans ? std::size(k_sans) : 1;
    size_t pick = 0;
    for (size_t i = 0; i < n; ++i) {
      // A positive height asks for a cell, a negative one for the character height without
      // leading. For Sans, -13 picks the 16-pixel cell (16 - 3 = 13), while +13 picks the 13-pixel
      // cell. Zero, or a height too small for any entry, keeps the first.
      int value = height > 0 ? sizes[i].cell : sizes[i].cell - sizes[i].internal_leading;
      if (height != 0 && value <= std::abs(height)) pick = i;
    }
    const RasterSize& s = sizes[pick];
    rf->height = s.cell;
    rf->ascent = s.ascent;
    rf->internal_leading = s.internal_leading;
    rf->average = s.average;
    if (!f) return rf;
    int ps = s.cell;
    for (; ps > 4; --ps) {
      FT_Set_Pixel_Sizes(f, 0, FT_UInt(ps));
      if (hinted_ascender(f) <= s.ascent && hinted_descender(f) <= s.cell - s.ascent) break;
    }
    // When the loop runs down to 4 without a fit, that size has not been set yet.
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(ps));
    int adv = advance_of(f, 'x');
    if (adv > 0) {
      // Scales only the width so that 'x' advances by the table's average. With ps 13, an advance
      // of 8 and an average of 7 this is 832 * 7 / 8 = 728, or 11.375 pixels. At 72 dpi a point
      // equals a pixel.
      FT_F26Dot6 w = FT_F26Dot6(int64_t(ps) * 64 * s.average / adv);
      FT_Set_Char_Size(f, w, FT_F26Dot6(ps) * 64, 72, 72);
    }
  } else {
    int h = height == 0 ? 16 : height;
    int ps = std::abs(h);
    // A positive height is the full cell, so the size shrinks until ascender and descender fit
    // together. A negative height is used directly as the character size.
    if (f && h > 0) {
      for (; ps > 4; --ps) {
        FT_Set_Pixel_Sizes(f, 0, FT_UInt(ps));
        if (hinted_ascender(f) + hinted_descender(f) <= h) break;
      }
    }
    if (f) FT_Set_Pixel_Sizes(f, 0, FT_UInt(std::max(ps, 1)));
    // Without a face the metrics are rough shares of the size, enough for layout to go on.
    int asc = f ? hinted_ascender(f) : ps * 4 / 5;
    int desc = f ? hinted_descender(f) : ps / 5;
    rf->height = h > 0 ? h : asc + desc;
    // With a fixed cell the descender keeps its full room and spare rows go above the letters.
    rf->ascent = std::min(rf->height, h > 0 ? h - desc : asc);
    rf->internal_leading = std::max(0, rf->height - ps);
    int adv = f ? advance_of(f, 'x') : ps / 2;
    rf->average = adv;
    if (f && lf.lfWidth > 0 && adv > 0) {
      FT_Set_Char_Size(f, FT_F26Dot6(int64_t(ps) * 64 * lf.lfWidth / adv), FT_F26Dot6(ps) * 64, 72, 72);
      rf->average = lf.lfWidth;
    }
  }
  if (f) render_glyphs(*rf, f);
  return rf;
}

}  // namespace

// Returns a cached font or builds one. The key holds the mapped face rather than the requested
// name, so "Helv" and "Arial" share an entry when the rest agrees. Whatever else build() comes to
// depend on must go into the key, or different requests would get the same font.
std::shared_ptr<RealFont> realize_font(const LOGFONT& lf, int device_height) {
  Face face = map_face(lf);
  std::string key = std::string(face_name(face)) + "|" + std::to_string(device_height) + "|" +
                    std::to_string(lf.lfWidth) + "|" + std::to_string(face == Face::System || lf.lfWeight > 550) +
                    "|" + std::to_string(lf.lfItalic != 0) + "|" + std::to_string(lf.lfUnderline != 0) +
                    "|" + std::to_string(lf.lfStrikeOut != 0) + "|" + std::to_string(lf.lfCharSet);
  auto& cache = ft().fonts;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto rf = build(lf, device_height);
  // A font built without a file is cached too, and stays without glyphs until reset_fonts().
  cache[key] = rf;
  return rf;
}

// Drops only the realised fonts. Loaded faces stay, keyed by full path, and holders of a
// shared_ptr keep their font.
void reset_fonts() { ft().fonts.clear(); }

}  // namespace win::gdi
