// Colours: physical values per surface format, the default and system palettes, logical palettes
// and their realisation on the 8-bit display (first come, use-counted, no eviction).
#include <algorithm>
#include <array>

#include "gdi/internal.h"
#include "winplat/screen.h"

namespace win::gdi {

namespace {

// Converts COLORREFs to the values that surfaces store and back, and shares the 256-entry system
// palette among logical palettes. physical resolves palette-based colours through the DC's palette
// and passes the others to rgb_to_value. RealizePalette maps a logical palette to system cells and
// counts the uses in g_use; release_palette gives those uses back. The static colours are in the
// system palette only after reset_system_palette has run.
const PALETTEENTRY k_default[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// Cells hold red in the high byte (0xRRGGBB), while a COLORREF holds it in the low byte. Pure red
// is 0x0000FF as a COLORREF and 0xFF0000 here, so rgb_cell and cell_rgb must be used to cross
// over.
std::array<uint32_t, 256> g_system;
// Counts palette entries, not palettes: two equal entries of one palette count twice. Zero means
// the cell may be claimed.
std::array<int, 256> g_use;  // allocations of the free entries 10-245

COLORREF entry_rgb(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }
uint32_t rgb_cell(COLORREF c) {
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
COLORREF cell_rgb(uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

// The square root is left out because distances are only compared. The largest result is 3 * 255 *
// 255 = 195075.
long dist2(COLORREF a, COLORREF b) {
  long dr = long(GetRValue(a)) - GetRValue(b), dg = long(GetGValue(a)) - GetGValue(b),
       db = long(GetBValue(a)) - GetBValue(b);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

const PALETTEENTRY* default_palette_entries() { return k_default; }
// The 20 static colours sit at both ends of the system palette: entry 9 stays at 9, entry 10 goes
// to 246 and entry 19 to 255.
int default_system_index(int entry) { return entry < 10 ? entry : entry + 236; }

std::array<uint32_t, 256>& system_palette_mut() { return g_system; }

void reset_system_palette() {
  g_system.fill(0);
  g_use.fill(0);
  for (int i = 0; i < 20; ++i) g_system[size_t(default_system_index(i))] = rgb_cell(entry_rgb(k_default[i]));
}

// On a tie the lower entry wins, since only a strictly smaller distance replaces the best.
uint32_t nearest_static(COLORREF rgb) {
  int best = 0;
  long bd = -1;
  for (int i = 0; i < 20; ++i) {
    long d = dist2(rgb, entry_rgb(k_default[i]));
    if (bd < 0 || d < bd) {
      bd = d;
      best = i;
    }
  }
  return uint32_t(default_system_index(best));
}

uint32_t rgb_to_value(int bpp, COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  switch (bpp) {
    // Weighted brightness against a threshold of 128: pure green gives 59 * 255 / 100 = 150 and
    // becomes 1, pure red gives 76 and becomes 0.
    case 1: return (30 * r + 59 * g + 11 * b) / 100 >= 128 ? 1 : 0;
    case 8: return nearest_static(c);
    case 16: return uint32_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    default: return rgb_cell(c);
  }
}

// At 16 bits the dropped low bits come back as zero, so white returns as (248, 252, 248). At 8
// bits the answer depends on the system palette at the time of the call.
COLORREF value_to_rgb(int bpp, uint32_t v) {
  switch (bpp) {
    case 1: return v & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    case 8: return cell_rgb(g_system[v & 0xFF]);
    case 16: return RGB(((v >> 11) & 31) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3);
    default: return cell_rgb(v);
  }
}

PaletteObj* dc_palette(DCObj& dc) {
  auto* p = static_cast<PaletteObj*>(objects().get(dc.st.palette));
  if (!p) p = static_cast<PaletteObj*>(objects().get(stock(DEFAULT_PALETTE)));
  return p;
}

// The top byte tells the kind of colour. With 1 the low word is an index into the palette, and an
// index past its end takes entry 0; other kinds keep just their RGB part.
COLORREF logical_rgb(DCObj* dc, COLORREF c) {
  uint8_t kind = uint8_t(c >> 24);
  if (kind == 1) {
    const PaletteObj* pal = dc ? dc_palette(*dc)
                               : static_cast<PaletteObj*>(objects().get(stock(DEFAULT_PALETTE)));
    size_t i = c & 0xFFFF;
    if (i >= pal->entries.size()) i = 0;
    return entry_rgb(pal->entries[i]);
  }
  return c & 0xFFFFFF;
}

namespace {

int nearest_entry(const PaletteObj& pal, COLORREF rgb) {
  int best = 0;
  long bd = -1;
  for (size_t i = 0; i < pal.entries.size(); ++i) {
    long d = dist2(rgb, entry_rgb(pal.entries[i]));
    if (bd < 0 || d < bd) {
      bd = d;
      best = int(i);
    }
  }
  return best;
}

// A realised palette has its own system cells. One that is not realised can reach the static
// colours only.
uint32_t entry_value(const PaletteObj& pal, size_t i) {
  if (!pal.system_index.empty()) return uint32_t(pal.system_index[i]);
  return nearest_static(entry_rgb(pal.entries[i]));
}

}  // namespace

// On an 8-bit surface, kind 2 first finds the nearest logical entry and then uses that entry's
// cell. At other depths no cells are involved and the colour goes through its RGB value.
uint32_t physical(DCObj* dc, int bpp, COLORREF c) {
  uint8_t kind = uint8_t(c >> 24);
  if (bpp == 8 && (kind == 1 || kind == 2)) {
    const PaletteObj* pal = dc ? dc_palette(*dc)
                               : static_cast<PaletteObj*>(objects().get(stock(DEFAULT_PALETTE)));
    if (pal->entries.empty()) return 0;
    size_t i = kind == 1 ? (c & 0xFFFF) : size_t(nearest_entry(*pal, c & 0xFFFFFF));
    if (i >= pal->entries.size()) i = 0;
    return entry_value(*pal, i);
  }
  return rgb_to_value(bpp, logical_rgb(dc, c));
}

// Gives back one use for each recorded allocation and blanks a cell when its last use goes.
// Clearing system_index marks the palette as unrealised, so a later RealizePalette maps it afresh.
void release_palette(PaletteObj& pal) {
  for (int idx : pal.allocated)
    if (idx >= 10 && idx < 246 && g_use[size_t(idx)] > 0 && --g_use[size_t(idx)] == 0)
      g_system[size_t(idx)] = 0;
  pal.allocated.clear();
  pal.system_index.clear();
}

}  // namespace win::gdi

namespace win {

uint32_t gdi_display_value(COLORREF color) { return gdi::physical(nullptr, gdi::display_bpp(), color); }

const std::array<uint32_t, 256>& system_palette() { return gdi::g_system; }

}  // namespace win

using namespace win;
using namespace win::gdi;

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 256)
    return nullptr;
  if (should_fail(GdiFail::Palette)) return nullptr;
  auto p = std::make_unique<PaletteObj>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return mk<HPALETTE>(add_object(std::move(p)));
}

// Only the handle changes here; the mapping to system cells waits for RealizePalette. The third
// argument is ignored.
HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL) {
  DCObj* dc = get_dc(hdc);
  auto* pal = get_as<PaletteObj>(hpal, ObjType::Palette);
  if (!dc || !pal) return nullptr;
  uint16_t old = dc->st.palette ? dc->st.palette : stock(DEFAULT_PALETTE);
  dc->st.palette = hv(hpal);
  return mk<HPALETTE>(old);
}

// Maps each entry in three steps: an equal cell in use, else a free cell, else the nearest cell in
// use. The result counts newly claimed cells only, so a palette whose colours are already present
// returns 0.
UINT RealizePalette(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return 0;
  PaletteObj* pal = dc_palette(*dc);
  if (pal->stock || display_bpp() != 8) return 0;
  // A filled system_index means already realised. Mapping again would count the same uses twice.
  if (!pal->system_index.empty()) return 0;
  UINT mapped = 0;
  pal->system_index.resize(pal->entries.size());
  for (size_t i = 0; i < pal->entries.size(); ++i) {
    uint32_t cell = rgb_cell(entry_rgb(pal->entries[i]));
    int found = -1;
    for (int s = 0; s < 256 && found < 0; ++s) {
      bool in_use = s < 10 || s >= 246 || g_use[size_t(s)] > 0;
      if (in_use && g_system[size_t(s)] == cell) found = s;
    }
    // Sharing a cell outside the static ranges adds a use, so it survives until the last sharer
    // lets go.
    if (found >= 10 && found < 246) {
      ++g_use[size_t(found)];
      pal->allocated.push_back(found);
    }
    if (found < 0) {
      for (int s = 10; s < 246 && found < 0; ++s)
        if (g_use[size_t(s)] == 0) found = s;
      if (found >= 0) {
        g_system[size_t(found)] = cell;
        g_use[size_t(found)] = 1;
        pal->allocated.push_back(found);
        ++mapped;
      }
    }
    // The nearest cell is borrowed without a count or an allocation record, so releasing this
    // palette does not touch it.
    if (found < 0) {
      long bd = -1;
      for (int s = 0; s < 256; ++s) {
        bool in_use = s < 10 || s >= 246 || g_use[size_t(s)] > 0;
        if (!in_use) continue;
        long d = dist2(entry_rgb(pal->entries[i]), cell_rgb(g_system[size_t(s)]));
        if (bd < 0 || d < bd) {
          bd = d;
          found = s;
        }
      }
    }
    pal->system_index[i] = found;
  }
  return mapped;
}

// A null buffer asks for the number of entries. Otherwise the copy stops at the palette's end, and
// a start beyond it gives 0.
UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, LPPALETTEENTRY out) {
  auto* pal = get_as<PaletteObj>(hpal, ObjType::Palette);
  if (!pal) return 0;
  if (!out) return UINT(pal->entries.size());
  UINT n = 0;
  for (UINT i = start; i < pal->entries.size() && n < count; ++i, ++n) out[n] = pal->entries[i];
  return n;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY out) {
  if (!get_dc(hdc) || !out || display_bpp() != 8) return 0;
  UINT n = 0;
  for (UINT i = start; i < 256 && n < count; ++i, ++n) {
    uint32_t c = g_system[i];
    out[n] = {BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
  }
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF color) {
  auto* pal = get_as<PaletteObj>(hpal, ObjType::Palette);
  if (!pal) return UINT(CLR_INVALID & 0xFFFF);
  return UINT(nearest_entry(*pal, color & 0xFFFFFF));
}

// Goes to the stored value and back, so the result shows what the surface's depth can hold. A DC
// without a surface uses the display's depth.
COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return CLR_INVALID;
  Surface* s = dc_surface(*dc);
  int bpp = s ? s->bpp() : display_bpp();
  return value_to_rgb(bpp, physical(dc, bpp, color));
}
