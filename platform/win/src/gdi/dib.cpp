// Device-independent bitmaps: core and info headers (longer info headers read as their first 40
// bytes), 1 / 4 / 8 / 24 bits, BI_RGB, BI_RLE8 and BI_RLE4, bottom-up rows padded to 4 bytes.
// DIB colours go to a device format through the DC's palette as realised (the default palette:
// the 20 static colours on the 8-bit display). GetDIBits writes the fixed tables: 1 bpp
// {black, white}, 4 bpp the 16 standard colours (default-palette entries 0-7, 12-19), 8 bpp the
// system palette (8-bit display) or the default palette padded with black; each pixel the nearest
// entry to its read-back colour, ties to the lowest index. Header fields are left as given.
// Known gaps: GetDIBits with DIB_PAL_COLORS writes the indices 0 .. n-1; LoadBitmap(0, OBM_*) gives 0.
#include <algorithm>
#include <cstring>

#include "gdi/internal.h"
#include "win/kernel_resource.h"
#include "winplat/resources.h"

namespace win::gdi {

namespace {

struct Dib {
  int width = 0, height = 0, bpp = 0;
  DWORD compression = BI_RGB;
  size_t rle_bytes = 0;  // biSizeImage: the length of compressed bits
  std::vector<COLORREF> colours;  // the table as RGB, or PALETTEINDEX for DIB_PAL_COLORS
  const uint8_t* table = nullptr;
};

bool parse(const BITMAPINFO* info, UINT usage, Dib& d) {
  if (!info) return false;
  DWORD size;
  std::memcpy(&size, info, 4);
  const auto* base = reinterpret_cast<const uint8_t*>(info);
  size_t entry = 4;
  DWORD used = 0;
  if (size == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER h;
    std::memcpy(&h, base, sizeof h);
    d.width = h.bcWidth;
    d.height = h.bcHeight;
    d.bpp = h.bcBitCount;
    if (h.bcPlanes != 1) return false;
    entry = 3;
  } else if (size >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, base, sizeof h);
    d.width = h.biWidth;
    d.height = h.biHeight;
    d.bpp = h.biBitCount;
    d.compression = h.biCompression;
    d.rle_bytes = h.biSizeImage;
    used = h.biClrUsed;
    if (h.biPlanes != 1) return false;
  } else {
    return false;
  }
  if (d.width <= 0 || d.height <= 0 || d.width > 0x7FFF || d.height > 0x7FFF) return false;
  if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 24) return false;
  if (d.compression == BI_RLE8 && d.bpp != 8) return false;
  if (d.compression == BI_RLE4 && d.bpp != 4) return false;
  if (d.compression > BI_RLE4) return false;
  // Compressed bits are only as long as biSizeImage says, so it must be given.
  if (d.compression != BI_RGB && d.rle_bytes == 0) return false;
  if (d.bpp <= 8) {
    size_t max = size_t(1) << d.bpp;
    size_t n = used ? std::min<size_t>(used, max) : max;
    d.table = base + size;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* e = d.table + (usage == DIB_PAL_COLORS ? 2 * i : entry * i);
      if (usage == DIB_PAL_COLORS)
        d.colours.push_back(PALETTEINDEX(e[0] | (e[1] << 8)));
      else
        d.colours.push_back(RGB(e[2], e[1], e[0]));
    }
  }
  return true;
}

int stride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// Pixels as table indices (or RGB cells for 24 bpp) of scans [first, first + count) counted from
// the bottom; scan k lands at out[k - first].
std::vector<std::vector<uint32_t>> unpack(const Dib& d, const void* bits, int first, int count) {
  std::vector<std::vector<uint32_t>> rows(size_t(std::max(count, 0)),
                                          std::vector<uint32_t>(size_t(d.width), 0));
  const auto* p = static_cast<const uint8_t*>(bits);
  if (!p) return rows;
  if (d.compression == BI_RGB) {
    int s = stride(d.width, d.bpp);
    for (int k = 0; k < count; ++k) {
      const uint8_t* r = p + size_t(k) * s;
      auto& row = rows[size_t(k)];
      for (int x = 0; x < d.width; ++x) {
        switch (d.bpp) {
          case 1: row[size_t(x)] = (r[x >> 3] >> (7 - (x & 7))) & 1; break;
          case 4: row[size_t(x)] = (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
          case 8: row[size_t(x)] = r[x]; break;
          default:
            row[size_t(x)] = (uint32_t(r[3 * x + 2]) << 16) | (uint32_t(r[3 * x + 1]) << 8) | r[3 * x];
        }
      }
    }
    return rows;
  }
  // RLE: runs and absolute groups, end of line (0 0), end of bitmap (0 1), delta (0 2 dx dy).
  bool four = d.compression == BI_RLE4;
  int x = 0, y = 0;  // y counts scans of the whole picture from the bottom
  auto put = [&](uint32_t v) {
    int k = y - first;
    if (k >= 0 && k < count && x < d.width) rows[size_t(k)][size_t(x)] = v;
    ++x;
  };
  size_t i = 0;
  const size_t limit = d.rle_bytes;
  while (i + 1 < limit && y < d.height) {
    uint8_t n = p[i], v = p[i + 1];
    i += 2;
    if (n) {
      for (int j = 0; j < n; ++j) put(four ? (j & 1 ? v & 15 : v >> 4) : v);
      continue;
    }
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (i + 1 >= limit) break;
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {
      size_t bytes = four ? (v + 1) / 2 : v;
      if (i + bytes > limit) break;
      for (int j = 0; j < v; ++j) {
        uint8_t b = p[i + (four ? size_t(j / 2) : size_t(j))];
        put(four ? (j & 1 ? b & 15 : b >> 4) : b);
      }
      i += (bytes + 1) & ~size_t(1);
    }
  }
  return rows;
}

long dist2(COLORREF a, COLORREF b) {
  long dr = long(GetRValue(a)) - GetRValue(b), dg = long(GetGValue(a)) - GetGValue(b),
       db = long(GetBValue(a)) - GetBValue(b);
  return dr * dr + dg * dg + db * db;
}

// Stored value of a DIB colour on a format, through the DC's palette as realised.
uint32_t dib_value(DCObj* dc, int bpp, COLORREF c) {
  if (bpp == 8 && dc && (c >> 24) == 0) {
    PaletteObj* pal = dc_palette(*dc);
    if (!pal->stock && !pal->system_index.empty()) {
      size_t best = 0;
      long bd = -1;
      for (size_t i = 0; i < pal->entries.size(); ++i) {
        const PALETTEENTRY& e = pal->entries[i];
        long dd = dist2(c, RGB(e.peRed, e.peGreen, e.peBlue));
        if (bd < 0 || dd < bd) {
          bd = dd;
          best = i;
        }
      }
      return uint32_t(pal->system_index[best]);
    }
  }
  return physical(dc, bpp, c);
}

// Device values of unpacked DIB pixels.
struct Converter {
  Converter(const Dib& d, DCObj* dc, int bpp) : m_dib(d), m_dc(dc), m_bpp(bpp) {
    for (COLORREF c : d.colours) m_table.push_back(dib_value(dc, bpp, c));
  }
  uint32_t operator()(uint32_t v) const {
    if (m_dib.bpp == 24)
      return dib_value(m_dc, m_bpp, RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
    if (m_table.empty()) return 0;
    return v < m_table.size() ? m_table[v] : m_table[0];
  }
  const Dib& m_dib;
  DCObj* m_dc;
  int m_bpp;
  std::vector<uint32_t> m_table;
};

// The picture as a surface of the given format (rows top-down).
std::unique_ptr<Surface> to_surface(const Dib& d, const void* bits, DCObj* dc, int bpp) {
  auto s = std::make_unique<Surface>(d.width, d.height, bpp);
  auto rows = unpack(d, bits, 0, d.height);
  Converter conv(d, dc, bpp);
  for (int k = 0; k < d.height; ++k)
    for (int x = 0; x < d.width; ++x) s->set(x, d.height - 1 - k, conv(rows[size_t(k)][size_t(x)]));
  return s;
}

}  // namespace

// Whether a DIB's header and table parse (for LoadBitmap's mono rule: a 1-bpp table of exactly
// black and white).
bool dib_is_black_and_white(const BITMAPINFO* info) {
  Dib d;
  if (!parse(info, DIB_RGB_COLORS, d) || d.bpp != 1 || d.colours.size() != 2) return false;
  COLORREF a = d.colours[0], b = d.colours[1];
  return (a == 0 && b == 0xFFFFFF) || (a == 0xFFFFFF && b == 0);
}

}  // namespace win::gdi

using namespace win;
using namespace win::gdi;

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  DCObj* dc = hdc ? get_dc(hdc) : nullptr;
  auto* bm = get_as<BitmapObj>(hbm, ObjType::Bitmap);
  Dib d;
  if ((hdc && !dc) || !bm || !bits || !parse(info, usage, d)) return 0;
  Surface& s = *bm->surface;
  int first = int(start), count = std::min<int>(int(lines), d.height - first);
  if (first < 0 || count <= 0) return 0;
  // Uncompressed bits begin with scan `start`; RLE bits always encode the whole picture.
  auto rows = unpack(d, bits, first, count);
  Converter conv(d, dc, s.bpp());
  // The bitmap takes the DIB's rows bottom-up from its own last row.
  for (int k = 0; k < count; ++k) {
    int y = s.height() - 1 - (first + k);
    for (int x = 0; x < std::min(d.width, s.width()); ++x) s.set(x, y, conv(rows[size_t(k)][size_t(x)]));
  }
  return count;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header) return nullptr;
  int bpp = hdc ? compatible_bpp(hdc) : display_bpp();
  if (!bpp) return nullptr;
  int w, h;
  if (header->biSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER c;
    std::memcpy(&c, header, sizeof c);
    w = c.bcWidth;
    h = c.bcHeight;
  } else {
    w = header->biWidth;
    h = header->biHeight;
  }
  if (w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF) return nullptr;
  Dib d;
  if ((init & CBM_INIT) && (!bits || !parse(info, usage, d))) return nullptr;
  uint16_t v = new_bitmap(w, h, bpp);
  if (!v) return nullptr;
  HBITMAP hbm = mk<HBITMAP>(v);
  if (init & CBM_INIT) SetDIBits(hdc, hbm, 0, UINT(std::min(h, d.height)), bits, info, usage);
  return hbm;
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  DCObj* dc = get_dc(hdc);
  auto* bm = get_as<BitmapObj>(hbm, ObjType::Bitmap);
  if (!dc || !bm || !info) return 0;
  DWORD size;
  std::memcpy(&size, info, 4);
  int bpp;
  bool core = size == sizeof(BITMAPCOREHEADER);
  if (core) {
    BITMAPCOREHEADER c;
    std::memcpy(&c, info, sizeof c);
    bpp = c.bcBitCount;
  } else if (size >= sizeof(BITMAPINFOHEADER)) {
    bpp = info->bmiHeader.biBitCount;
  } else {
    return 0;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return 0;
  const Surface& s = *bm->surface;
  // The table of the asked bit count.
  std::vector<COLORREF> table;
  if (bpp == 1) {
    table = {RGB(0, 0, 0), RGB(255, 255, 255)};
  } else if (bpp == 4) {
    const PALETTEENTRY* e = default_palette_entries();
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19})
      table.push_back(RGB(e[i].peRed, e[i].peGreen, e[i].peBlue));
  } else if (bpp == 8) {
    if (display_bpp() == 8) {
      for (uint32_t c : system_palette_mut()) table.push_back(RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
    } else {
      const PALETTEENTRY* e = default_palette_entries();
      for (int i = 0; i < 256; ++i)
        table.push_back(i < 20 ? RGB(e[i].peRed, e[i].peGreen, e[i].peBlue) : 0);
    }
  }
  auto* out_table = reinterpret_cast<uint8_t*>(info) + size;
  for (size_t i = 0; i < table.size(); ++i) {
    if (usage == DIB_PAL_COLORS) {
      out_table[2 * i] = uint8_t(i);
      out_table[2 * i + 1] = uint8_t(i >> 8);
    } else if (core) {
      out_table[3 * i] = GetBValue(table[i]);
      out_table[3 * i + 1] = GetGValue(table[i]);
      out_table[3 * i + 2] = GetRValue(table[i]);
    } else {
      out_table[4 * i] = GetBValue(table[i]);
      out_table[4 * i + 1] = GetGValue(table[i]);
      out_table[4 * i + 2] = GetRValue(table[i]);
      out_table[4 * i + 3] = 0;
    }
  }
  int first = int(start), count = std::min<int>(int(lines), s.height() - first);
  if (first < 0 || count <= 0) return 0;
  if (!bits) return count;
  // Nearest table entry per stored value, memoised.
  std::vector<std::pair<uint32_t, uint32_t>> memo;
  auto index_of = [&](uint32_t v) -> uint32_t {
    for (auto& [k, i] : memo)
      if (k == v) return i;
    COLORREF c = s.to_rgb(v);
    uint32_t best = 0;
    long bd = -1;
    for (size_t i = 0; i < table.size(); ++i) {
      long d = dist2(c, table[i]);
      if (bd < 0 || d < bd) {
        bd = d;
        best = uint32_t(i);
      }
    }
    memo.push_back({v, best});
    return best;
  };
  int st = stride(s.width(), bpp);
  auto* p = static_cast<uint8_t*>(bits);
  for (int k = 0; k < count; ++k) {
    int y = s.height() - 1 - (first + k);
    uint8_t* r = p + size_t(k) * st;
    std::memset(r, 0, size_t(st));
    for (int x = 0; x < s.width(); ++x) {
      uint32_t v = s.get(x, y);
      switch (bpp) {
        case 1: r[x >> 3] |= uint8_t(index_of(v) << (7 - (x & 7))); break;
        case 4: r[x >> 1] |= uint8_t(index_of(v) << ((x & 1) ? 0 : 4)); break;
        case 8: r[x] = uint8_t(index_of(v)); break;
        default: {
          COLORREF c = s.to_rgb(v);
          r[3 * x] = GetBValue(c);
          r[3 * x + 1] = GetGValue(c);
          r[3 * x + 2] = GetRValue(c);
        }
      }
    }
  }
  return count;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int w, int h, int xs, int ys, UINT start_scan,
                      UINT scans, const void* bits, const BITMAPINFO* info, UINT usage) {
  DCObj* dc = get_dc(hdc);
  Dib d;
  if (!dc || !bits || !parse(info, usage, d)) return 0;
  Surface* s = dc_surface(*dc);
  if (!s || w <= 0 || h <= 0) return 0;
  auto rows = unpack(d, bits, int(start_scan), int(scans));
  Converter conv(d, dc, s->bpp());
  POINT o = to_device(dc->st, x, y);
  const Region& clip = effective_clip(*dc);
  int ox = dc->origin.x, oy = dc->origin.y;
  for (int j = 0; j < h; ++j) {
    int scan = ys + (h - 1 - j);  // counted from the bottom row of the DIB
    int k = scan - int(start_scan);
    if (k < 0 || k >= int(scans) || scan >= d.height) continue;
    int sy = o.y + j + oy;
    clip.for_each_span(sy, o.x + ox, o.x + w + ox, [&](int l, int r) {
      for (int sx = l; sx < r; ++sx) {
        int dx = xs + (sx - ox - o.x);
        if (dx < 0 || dx >= d.width) continue;
        s->set(sx, sy, conv(rows[size_t(k)][size_t(dx)]));
      }
    });
  }
  note_written(*dc, {o.x + ox, o.y + oy, o.x + w + ox, o.y + h + oy});
  return int(scans);
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int xs, int ys, int ws, int hs,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DCObj* dc = get_dc(hdc);
  Dib d;
  if (!dc || !bits || !parse(info, usage, d)) return 0;
  Surface* ds = dc_surface(*dc);
  if (!ds) return 0;
  auto src = to_surface(d, bits, dc, ds->bpp());
  POINT a = to_device(dc->st, x, y), b = to_device(dc->st, x + w, y + h);
  // Source rows are counted from the bottom: the top row of the block is height - ys - hs.
  int top = hs >= 0 ? d.height - ys - hs : d.height - ys;
  if (!blit_surface(*dc, a.x, a.y, b.x - a.x, b.y - a.y, nullptr, *src, xs, top, ws, hs,
                    dc->st.stretch_mode, uint8_t(rop >> 16)))
    return 0;
  return std::abs(hs);
}

namespace {

// Bytes a packed DIB needs (header, table, bits); 0 when its header does not parse.
size_t packed_size(const BITMAPINFO* info, size_t& bits_at) {
  Dib d;
  if (!parse(info, DIB_RGB_COLORS, d)) return 0;
  DWORD size;
  std::memcpy(&size, info, 4);
  bits_at = size + d.colours.size() * (size == sizeof(BITMAPCOREHEADER) ? 3 : 4);
  if (d.compression != BI_RGB) {
    DWORD image = info->bmiHeader.biSizeImage;
    return image ? bits_at + image : bits_at + 2;
  }
  return bits_at + size_t(stride(d.width, d.bpp)) * size_t(d.height);
}

}  // namespace

HBITMAP LoadBitmap(HINSTANCE hinst, LPCSTR name) {
  if (!hinst) {
    // TODO: the system bitmaps (OBM_*) our USER draws with.
    WIN_LOG("gdi", "LoadBitmap: no system bitmaps");
    return nullptr;
  }
  auto bytes = find_resource_bytes(hinst, RT_BITMAP, name);
  if (!bytes || bytes->size() < 12) return nullptr;
  // The resource may be unaligned: work on a copy.
  std::vector<uint8_t> dib(bytes->begin(), bytes->end());
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  size_t bits_at = 0;
  DWORD header_size;
  std::memcpy(&header_size, dib.data(), 4);
  size_t need = header_size <= dib.size() ? packed_size(info, bits_at) : 0;
  if (!need || need > dib.size()) {
    WIN_LOG("gdi", "LoadBitmap: resource is not a whole DIB");
    return nullptr;
  }
  Dib d;
  parse(info, DIB_RGB_COLORS, d);
  BITMAPINFOHEADER hdr{40, d.width, d.height, 1, WORD(d.bpp), d.compression, 0, 0, 0, 0, 0};
  if (dib_is_black_and_white(info)) {
    HDC mem = CreateCompatibleDC(nullptr);  // holds the mono default bitmap: a mono result
    HBITMAP bm = CreateDIBitmap(mem, &hdr, CBM_INIT, dib.data() + bits_at, info, DIB_RGB_COLORS);
    DeleteDC(mem);
    return bm;
  }
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bm = CreateDIBitmap(screen, &hdr, CBM_INIT, dib.data() + bits_at, info, DIB_RGB_COLORS);
  DeleteDC(screen);
  return bm;
}
