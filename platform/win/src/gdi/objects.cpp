// The GDI handle table, stock objects, census, failure injection, and the creation, selection and
// deletion of pens, brushes, bitmaps and regions.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "gdi/internal.h"
#include "winplat/screen.h"

namespace win::gdi {

namespace {

// GDI values are even numbers in 0x4000 .. 0x7FFE, apart from USER's and KERNEL's handles.
HandleTable<Object>& table() {
  // Never destroyed: modules freed at process end still delete their objects.
  static HandleTable<Object>& t = *new HandleTable<Object>(0x4000, 0x7FFE, 2);
  return t;
}

// One slot for each stock id from 0 to 16. A slot that reset_objects() does not fill stays 0,
// which stock() passes on and GetStockObject() turns into nullptr.
struct State {
  std::array<uint16_t, 17> stock{};
  uint16_t mono_bitmap = 0;
  int invalid = 0;
  int refused = 0;
  std::map<GdiFail, int> fail;
  bool initialised = false;
};
State& state() {
  static State& s = *new State;
  return s;
}

// The first call that needs the table or a stock handle builds everything through reset_gdi(), so
// programs need no explicit start-up call.
void ensure_init() {
  if (!state().initialised) reset_gdi();
}

}  // namespace

HandleTable<Object>& objects() {
  ensure_init();
  return table();
}

// The count is what gdi_census() reports as invalid_handles; it runs on until the next
// reset_gdi().
void count_invalid(const char* call) {
  ++state().invalid;
  WIN_LOG("gdi", "%s: invalid handle", call);
}

// A live handle of the wrong type is treated and counted just like a dead one. Code that must not
// disturb the counter, or that counts under its own name, calls objects().get() instead.
Object* lookup(const void* h, std::optional<ObjType> type) {
  Object* o = objects().get(hv(h));
  if (!o || (type && o->type != *type)) {
    count_invalid("lookup");
    return nullptr;
  }
  return o;
}

// Each true answer uses up one armed failure: after gdi_fail_next(GdiFail::Pen, 2) two CreatePen
// calls fail and the third succeeds. Creators ask only after their argument checks, so a call
// refused for bad arguments leaves the count alone.
bool should_fail(GdiFail what) {
  auto it = state().fail.find(what);
  if (it == state().fail.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

// Stock objects, DCs and program objects share one range, 0x4000 to 0x7FFE in steps of 2, so at
// most 8192 can exist together. When it is full the result is 0 and the object is not kept.
uint16_t add_object(std::unique_ptr<Object> obj) {
  uint16_t v = objects().add(std::move(obj));
  if (!v) WIN_LOG("gdi", "handle table full");
  return v;
}

uint16_t stock(int id) {
  ensure_init();
  if (id < 0 || id > 16) return 0;
  return state().stock[size_t(id)];
}
uint16_t mono_stock_bitmap() {
  ensure_init();
  return state().mono_bitmap;
}

namespace {

// The stock flag makes DeleteObject() report success without removing the object, and keeps it out
// of the census.
uint16_t make_stock(std::unique_ptr<Object> o) {
  o->stock = true;
  return table().add(std::move(o));
}

// This and the two helpers below build objects directly, without should_fail(), so an armed
// failure cannot leave a stock slot empty.
std::unique_ptr<PenObj> pen(int style, int width, COLORREF c) {
  auto p = std::make_unique<PenObj>();
  p->lp.lopnStyle = UINT(style);
  p->lp.lopnWidth = {width, 0};
  p->lp.lopnColor = c;
  return p;
}

std::unique_ptr<BrushObj> brush(int style, COLORREF c) {
  auto b = std::make_unique<BrushObj>();
  b->lb.lbStyle = UINT(style);
  b->lb.lbColor = c;
  return b;
}

std::unique_ptr<FontObj> font(int height, int weight, BYTE pitch, const char* face) {
  auto f = std::make_unique<FontObj>();
  f->lf.lfHeight = SHORT(height);
  f->lf.lfWeight = SHORT(weight);
  f->lf.lfPitchAndFamily = pitch;
  f->lf.lfCharSet = ANSI_CHARSET;
  // lf starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name stays
  // terminated even when it is cut.
  std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

}  // namespace

void reset_objects() {
  table().clear();
  State& s = state();
  // Raised before anything is built: reset_gdi() has just cleared it, and a later step that goes
  // through objects() or stock() would otherwise start reset_gdi() again from inside itself.
  s.initialised = true;
  s.stock.fill(0);
  s.stock[WHITE_BRUSH] = make_stock(brush(BS_SOLID, RGB(255, 255, 255)));
  s.stock[LTGRAY_BRUSH] = make_stock(brush(BS_SOLID, RGB(192, 192, 192)));
  s.stock[GRAY_BRUSH] = make_stock(brush(BS_SOLID, RGB(128, 128, 128)));
  s.stock[DKGRAY_BRUSH] = make_stock(brush(BS_SOLID, RGB(64, 64, 64)));
  s.stock[BLACK_BRUSH] = make_stock(brush(BS_SOLID, RGB(0, 0, 0)));
  s.stock[NULL_BRUSH] = make_stock(brush(BS_NULL, 0));
  s.stock[WHITE_PEN] = make_stock(pen(PS_SOLID, 1, RGB(255, 255, 255)));
  s.stock[BLACK_PEN] = make_stock(pen(PS_SOLID, 1, RGB(0, 0, 0)));
  s.stock[NULL_PEN] = make_stock(pen(PS_NULL, 1, 0));
  s.stock[OEM_FIXED_FONT] = make_stock(font(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal"));
  table().get(s.stock[OEM_FIXED_FONT]);
  // font() gives every face ANSI_CHARSET, so the OEM font is corrected in place once it is in the
  // table.
  static_cast<FontObj*>(table().get(s.stock[OEM_FIXED_FONT]))->lf.lfCharSet = OEM_CHARSET;
  s.stock[ANSI_FIXED_FONT] = make_stock(font(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier"));
  s.stock[ANSI_VAR_FONT] = make_stock(font(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
  s.stock[SYSTEM_FONT] = make_stock(font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
  s.stock[DEVICE_DEFAULT_FONT] = make_stock(font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
  {
    auto pal = std::make_unique<PaletteObj>();
    const PALETTEENTRY* e = default_palette_entries();
    pal->entries.assign(e, e + 20);
    // With an index for each of its 20 entries the default palette counts as realised from the
    // start. Its allocated list stays empty, since it holds no uses of system entries.
    for (int i = 0; i < 20; ++i) pal->system_index.push_back(default_system_index(i));
    s.stock[DEFAULT_PALETTE] = make_stock(std::move(pal));
  }
  s.stock[SYSTEM_FIXED_FONT] = make_stock(font(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys"));
  {
    // This 1 x 1 mono bitmap has no stock id; it is reached through mono_stock_bitmap() only.
    auto bm = std::make_unique<BitmapObj>();
    bm->surface = std::make_unique<Surface>(1, 1, 1);
    s.mono_bitmap = make_stock(std::move(bm));
  }
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

// Counts what programs have created and not yet deleted, for finding leaks. A DC from the common
// cache is counted twice, in dcs and in common_dcs_out.
GdiCensus gdi_census() {
  GdiCensus c;
  objects().for_each([&](uint16_t, Object& o) {
    if (o.stock) return;
    switch (o.type) {
      case ObjType::DC:
        ++c.dcs;
        if (static_cast<DCObj&>(o).common) ++c.common_dcs_out;
        break;
      case ObjType::Pen: ++c.pens; break;
      case ObjType::Brush: ++c.brushes; break;
      case ObjType::Font: ++c.fonts; break;
      case ObjType::Bitmap: ++c.bitmaps; break;
      case ObjType::Region: ++c.regions; break;
      case ObjType::Palette: ++c.palettes; break;
    }
  });
  c.invalid_handles = state().invalid;
  c.refused_deletes = state().refused;
  return c;
}

// Sets the number of failures rather than adding to it; 0 or less disarms the injection.
void gdi_fail_next(GdiFail what, int count) { state().fail[what] = count; }

// Looks the handle up without lookup(), so probing a bad or non-bitmap handle gives nullptr and
// leaves the invalid count unchanged. The bitmap keeps ownership, so the pointer must not be used
// after the bitmap is deleted.
Surface* gdi_bitmap_surface(HBITMAP hbm) {
  auto* b = dynamic_cast<BitmapObj*>(objects().get(hv(hbm)));
  return b ? b->surface.get() : nullptr;
}

Surface* gdi_dc_surface(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  return dc ? dc_surface(*dc) : nullptr;
}

// Ends the life of every object, stock ones included, so no handle or object pointer obtained
// earlier may be used afterwards.
void reset_gdi() {
  // DCs first: their destructors look at the objects they hold.
  table().clear();
  // Drops the counters, the armed failures and the initialised flag together. reset_objects() has
  // to come next, because it raises the flag again before the other resets run.
  state() = State{};
  reset_objects();
  reset_dcs();
  reset_fonts();
  clear_drawn_texts();
  reset_printing();
  reset_screen();
  log::clear("gdi");
}

}  // namespace win

using namespace win;
using namespace win::gdi;

HGDIOBJ GetStockObject(int id) {
  uint16_t v = stock(id);
  return v ? mk<HGDIOBJ>(v) : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // An unknown style is drawn as solid instead of being refused; a negative width likewise becomes
  // 0 below.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
  if (should_fail(GdiFail::Pen)) return nullptr;
  auto p = std::make_unique<PenObj>();
  p->lp.lopnStyle = UINT(style);
  p->lp.lopnWidth = {width < 0 ? 0 : width, 0};
  p->lp.lopnColor = color;
  return mk<HPEN>(add_object(std::move(p)));
}

// Only the x part of lopnWidth is used. The style is checked by CreatePen(), so an unknown one
// ends up solid here too.
HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  return CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

// Solid, hatched and pattern brushes go through their public creators, so each brush asks
// should_fail() once. Only the null brush, which has no creator of its own, is built here.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    // For a pattern brush lbHatch carries the bitmap's handle, of which the low 16 bits are the
    // table value.
    case BS_PATTERN: return CreatePatternBrush(mk<HBITMAP>(uint16_t(lb->lbHatch)));
    case BS_NULL: {
      if (should_fail(GdiFail::Brush)) return nullptr;
      auto b = std::make_unique<BrushObj>();
      b->lb = {BS_NULL, 0, 0};
      return mk<HBRUSH>(add_object(std::move(b)));
    }
    default:
      WIN_LOG("gdi", "CreateBrushIndirect: style %u refused", lb->lbStyle);
      return nullptr;
  }
}

HBRUSH CreateSolidBrush(COLORREF color) {
  if (should_fail(GdiFail::Brush)) return nullptr;
  auto b = std::make_unique<BrushObj>();
  b->lb = {BS_SOLID, color, 0};
  return mk<HBRUSH>(add_object(std::move(b)));
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
  if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return nullptr;
  if (should_fail(GdiFail::Brush)) return nullptr;
  auto b = std::make_unique<BrushObj>();
  b->lb = {BS_HATCHED, color, UINT_PTR(style)};
  return mk<HBRUSH>(add_object(std::move(b)));
}

// The brush takes its own copy of the pixels, so the bitmap may be changed or deleted afterwards
// without affecting it. lbHatch keeps just the handle value, which GetObject() hands back.
HBRUSH CreatePatternBrush(HBITMAP hbm) {
  auto* bm = get_as<BitmapObj>(hbm, ObjType::Bitmap);
  if (!bm) return nullptr;
  if (should_fail(GdiFail::Brush)) return nullptr;
  auto b = std::make_unique<BrushObj>();
  b->lb = {BS_PATTERN, 0, UINT_PTR(hv(hbm))};
  const Surface& src = *bm->surface;
  b->pattern = std::make_unique<Surface>(8, 8, src.bpp());
  // A bitmap smaller than 8 pixels is repeated to fill the tile: at width 3, column 7 reads source
  // column 1. Of a larger one only the top-left corner is used.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      b->pattern->set(x, y, src.get(x % src.width(), y % src.height()));
  return mk<HBRUSH>(add_object(std::move(b)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  // The upper limit keeps both sizes within the SHORT fields in which GetObject() reports them.
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
  // Stays 0 for a refused format. Accepted are one plane of 1 bit, or one plane at the display's
  // depth; on an 8-bit display a 24-bit bitmap is therefore refused.
  int fmt = 0;
  if (planes == 1 && bpp == 1)
    fmt = 1;
  else if (planes == 1 && int(bpp) == display_bpp())
    fmt = int(bpp);
  if (!fmt) {
    WIN_LOG("gdi", "CreateBitmap: %u planes x %u bits refused", planes, bpp);
    return nullptr;
  }
  if (should_fail(GdiFail::Bitmap)) return nullptr;
  auto b = std::make_unique<BitmapObj>();
  b->surface = std::make_unique<Surface>(width, height, fmt);
  if (bits) {
    // Device-dependent layout: rows padded to 16 bits; mono MSB leftmost; 8 bpp bytes; 16 bpp
    // little-endian words; 24 bpp B, G, R.
    const auto* p = static_cast<const uint8_t*>(bits);
    // Bytes per row, rounded up to whole 16-bit words: 10 mono pixels take 2 bytes, and 3 pixels
    // at 24 bits (72 bits) take 10. The caller's buffer must hold stride * height bytes.
    int stride = ((width * fmt + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const uint8_t* r = p + size_t(y) * stride;
      for (int x = 0; x < width; ++x) {
        uint32_t v = 0;
        switch (fmt) {
          // Pixel 10 is in byte 1 at bit 7 - 2 = 5, counted from the low end.
          case 1: v = (r[x >> 3] >> (7 - (x & 7))) & 1; break;
          case 8: v = r[x]; break;
          case 16: v = r[2 * x] | (r[2 * x + 1] << 8); break;
          case 24: v = (uint32_t(r[3 * x + 2]) << 16) | (r[3 * x + 1] << 8) | r[3 * x]; break;
        }
        b->surface->set(x, y, v);
      }
    }
  }
  return mk<HBITMAP>(add_object(std::move(b)));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HRGN CreateRectRgn(int l, int t, int r, int b) {
  if (should_fail(GdiFail::Region)) return nullptr;
  auto o = std::make_unique<RegionObj>();
  o->rgn = Region::rect(l, t, r, b);
  return mk<HRGN>(add_object(std::move(o)));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) return nullptr;
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int mode) {
  if (!points || !counts || polygons <= 0 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  // A negative count rejects the whole call before anything is built; a count of 0 is let through.
  for (int i = 0; i < polygons; ++i)
    if (counts[i] < 0) return nullptr;
  if (should_fail(GdiFail::Region)) return nullptr;
  auto o = std::make_unique<RegionObj>();
  o->rgn = Region::polygons(points, counts, polygons, mode);
  return mk<HRGN>(add_object(std::move(o)));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int mode) {
  return CreatePolyPolygonRgn(points, &count, 1, mode);
}

// dest must already be a region; its contents are replaced and its handle stays the same. It may
// also be one of the sources, because the combination is worked out before it is assigned. On
// ERROR dest is unchanged.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto* d = get_as<RegionObj>(dest, ObjType::Region);
  auto* ra = get_as<RegionObj>(a, ObjType::Region);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // RGN_COPY never looks at b, so callers may pass nullptr there without raising the invalid
  // count.
  if (mode == RGN_COPY) {
    d->rgn = ra->rgn;
  } else {
    auto* rb = get_as<RegionObj>(b, ObjType::Region);
    if (!rb) return ERROR;
    d->rgn = ra->rgn.combine(rb->rgn, mode);
  }
  return d->rgn.kind();
}

int OffsetRgn(HRGN h, int dx, int dy) {
  auto* r = get_as<RegionObj>(h, ObjType::Region);
  if (!r) return ERROR;
  r->rgn.offset(dx, dy);
  return r->rgn.kind();
}

void SetRectRgn(HRGN h, int l, int t, int r, int b) {
  if (auto* o = get_as<RegionObj>(h, ObjType::Region)) o->rgn = Region::rect(l, t, r, b);
}

int GetRgnBox(HRGN h, LPRECT rc) {
  auto* r = get_as<RegionObj>(h, ObjType::Region);
  if (!r || !rc) return ERROR;
  *rc = r->rgn.box();
  return r->rgn.kind();
}

BOOL RectInRegion(HRGN h, const RECT* rc) {
  auto* r = get_as<RegionObj>(h, ObjType::Region);
  if (!r || !rc) return FALSE;
  // Corners may come in either order: left 10 and right 4 are tested as 4 to 10.
  RECT n{std::min(rc->left, rc->right), std::min(rc->top, rc->bottom),
         std::max(rc->left, rc->right), std::max(rc->top, rc->bottom)};
  return r->rgn.intersects(n);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto* ra = get_as<RegionObj>(a, ObjType::Region);
  auto* rb = get_as<RegionObj>(b, ObjType::Region);
  if (!ra || !rb) return FALSE;
  return ra->rgn == rb->rgn;
}

BOOL PtInRegion(HRGN h, int x, int y) {
  auto* r = get_as<RegionObj>(h, ObjType::Region);
  return r && r->rgn.contains(x, y);
}

namespace {

// Handle values are unique across types, so one value can be compared with every slot. Saved
// states count as well, since restoring one would select the object again. Regions are not looked
// for because a DC keeps its clip as a copy, not as a handle.
bool held_by_dc(uint16_t v) {
  bool held = false;
  objects().for_each([&](uint16_t, Object& o) {
    if (held || o.type != ObjType::DC) return;
    auto& dc = static_cast<DCObj&>(o);
    auto holds = [&](const DcState& s) {
      return s.pen == v || s.brush == v || s.font == v || s.bitmap == v || s.palette == v;
    };
    if (holds(dc.st)) held = true;
    for (const DcState& s : dc.saved)
      if (holds(s)) held = true;
  });
  return held;
}

}  // namespace

// A DC handle is refused here and counted as invalid. Stock objects answer TRUE but stay alive, so
// programs may delete them like their own.
BOOL DeleteObject(HGDIOBJ h) {
  uint16_t v = hv(h);
  Object* o = objects().get(v);
  if (!o || o->type == ObjType::DC) {
    count_invalid("DeleteObject");
    return FALSE;
  }
  if (o->stock) return TRUE;
  // A selected object is refused, not deleted later: the caller has to select it out of every DC
  // and saved state and then call again.
  if (held_by_dc(v)) {
    ++state().refused;
    WIN_LOG("gdi", "DeleteObject: %04x is selected; refused", v);
    return FALSE;
  }
  // The palette must give back its system entries while it still exists, because remove() destroys
  // the list that says which ones it holds.
  if (o->type == ObjType::Palette) release_palette(*static_cast<PaletteObj*>(o));
  objects().remove(v);
  return TRUE;
}

// Returns the number of bytes copied, cut to size when the buffer is smaller than the structure.
// With a null out it returns the full size needed.
int GetObject(HGDIOBJ h, int size, void* out) {
  Object* o = lookup(h);
  if (!o) return 0;
  auto put = [&](const void* src, int n) {
    if (!out) return n;
    int m = std::min(n, size);
    if (m <= 0) return 0;
    std::memcpy(out, src, size_t(m));
    return m;
  };
  switch (o->type) {
    case ObjType::Pen: return put(&static_cast<PenObj*>(o)->lp, sizeof(LOGPEN));
    case ObjType::Brush: return put(&static_cast<BrushObj*>(o)->lb, sizeof(LOGBRUSH));
    case ObjType::Font: return put(&static_cast<FontObj*>(o)->lf, sizeof(LOGFONT));
    case ObjType::Bitmap: {
      const Surface& s = *static_cast<BitmapObj*>(o)->surface;
      // The row size follows the same 16-bit padding as CreateBitmap(): 10 pixels at 24 bits give
      // 30 bytes. bmBits is null because the pixels stay in the surface.
      BITMAP bm{0, SHORT(s.width()), SHORT(s.height()), SHORT(((s.width() * s.bpp() + 15) / 16) * 2),
                1, BYTE(s.bpp()), nullptr};
      return put(&bm, sizeof(BITMAP));
    }
    // A palette reports only its number of entries, as one WORD.
    case ObjType::Palette: {
      WORD n = WORD(static_cast<PaletteObj*>(o)->entries.size());
      return put(&n, sizeof(WORD));
    }
    default: return 0;
  }
}

BOOL UnrealizeObject(HGDIOBJ h) {
  Object* o = lookup(h);
  if (!o) return FALSE;
  // The brush origin is applied at draw time; a palette loses its realisation.
  if (o->type == ObjType::Palette && !o->stock) release_palette(*static_cast<PaletteObj*>(o));
  // TRUE means the type can be unrealised, even when nothing had to be done, as for a brush or a
  // stock palette; other types give FALSE.
  return o->type == ObjType::Brush || o->type == ObjType::Palette;
}
