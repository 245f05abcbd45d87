// Device contexts: memory, screen, display, information and window DCs (the latter over USER's
// WindowDcHost), their attributes, SaveDC / RestoreDC, mapping, clipping and device capabilities.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "gdi/internal.h"
#include <strings.h>

#include "winplat/machine.h"
#include "winplat/screen.h"

namespace win::gdi {

namespace {

// Creates and destroys device contexts and keeps their drawing state. Callers mostly enter through
// get_dc, which first brings a window DC's origin and visible region up to date by comparing
// generation numbers. The attributes live in DcState, which SaveDC copies and RestoreDC puts back
// as a whole. Changes to clip or geometry clear clip_valid, and effective_clip then rebuilds the
// region on its next use. Logical points become device points in to_device; adding the DC's origin
// turns those into surface coordinates.
constexpr int k_common_dcs = 5;

struct DcGlobals {
  WindowDcHost* host = nullptr;
  // Window DCs keep the generation they were last refreshed at. Raising this one number makes them
  // stale without visiting them.
  uint32_t geom_gen = 1;
  // The lasting DC of each window whose host reports an own DC.
  std::map<HWND, uint16_t> own_dcs;
  std::map<std::pair<bool, int>, int> caps;  // (printer, index) -> value
};
// Allocated once and not freed, so it stays usable while other statics are destroyed at exit.
DcGlobals& g() {
  static DcGlobals& s = *new DcGlobals;
  return s;
}

// Counted by walking the object table, so there is no separate counter to keep in step when a DC
// goes away by another route.
int common_out() {
  int n = 0;
  objects().for_each([&](uint16_t, Object& o) {
    if (o.type == ObjType::DC && static_cast<DCObj&>(o).common) ++n;
  });
  return n;
}

void default_state(DcState& st) {
  st = DcState{};
  st.pen = stock(BLACK_PEN);
  st.brush = stock(WHITE_BRUSH);
  st.font = stock(SYSTEM_FONT);
  st.palette = stock(DEFAULT_PALETTE);
}

// Brings a window DC's origin and visible region up to date with USER.
void refresh_geometry(DCObj& dc) {
  if (dc.kind != DcKind::Window && dc.kind != DcKind::Own) return;
  if (dc.geom_gen == g().geom_gen) return;
  // Stamped before the host is asked: if the host comes back through get_dc for this DC, it finds
  // it current and does not recurse.
  dc.geom_gen = g().geom_gen;
  POINT org{0, 0};
  Region vis;
  // Without a host, or when it has no geometry for the window, the visible region is empty and
  // drawing is clipped away.
  if (!g().host || !g().host->dc_geometry(dc.hwnd, dc.whole_window, org, vis)) vis = Region();
  dc.origin = org;
  dc.vis = vis;
  dc.has_vis = true;
  dc.clip_valid = false;
}

uint16_t new_dc(DcKind kind) {
  auto dc = std::make_unique<DCObj>();
  dc->kind = kind;
  default_state(dc->st);
  // A memory DC starts with the one-bit stock bitmap selected, so it has a surface from the
  // beginning.
  if (kind == DcKind::Memory) {
    dc->st.bitmap = mono_stock_bitmap();
  }
  return add_object(std::move(dc));
}

}  // namespace

// Turns a handle into its DC, or null when it is not one. Going through here matters for window
// DCs: origin and vis may be stale on an object fetched straight from the table.
DCObj* get_dc(HDC hdc) {
  auto* dc = static_cast<DCObj*>(lookup(hdc, ObjType::DC));
  if (dc) refresh_geometry(*dc);
  return dc;
}

// Depths other than 16 and 24 count as 8.
int display_bpp() {
  int b = machine().screen_bpp;
  return b == 16 || b == 24 ? b : 8;
}

bool dc_is_screen(const DCObj& dc) {
  return dc.kind == DcKind::Screen || dc.kind == DcKind::Display || dc.kind == DcKind::Window ||
         dc.kind == DcKind::Own;
}

// The screen kinds share one surface and differ in origin and visible region only. Callers must
// expect null: an information DC has no surface, nor has a memory DC whose bitmap is gone.
Surface* dc_surface(DCObj& dc) {
  switch (dc.kind) {
    case DcKind::Memory: {
      auto* b = static_cast<BitmapObj*>(objects().get(dc.st.bitmap));
      return b ? b->surface.get() : nullptr;
    }
    case DcKind::Screen:
    case DcKind::Display:
    case DcKind::Window:
    case DcKind::Own: return &screen_surface();
    case DcKind::Printer: return printer_page(dc);
    case DcKind::Info: return nullptr;
  }
  return nullptr;
}

void invalidate_clip(DCObj& dc) { dc.clip_valid = false; }

// Intersects the surface's bounds with the visible region, the paint region and the selected clip,
// in surface coordinates. The reference points into the DC, so its content changes with the next
// rebuild.
const Region& effective_clip(DCObj& dc) {
  Surface* s = dc_surface(dc);
  if (!dc.clip_valid || !s) {
    dc.eff_clip = s ? Region::rect(0, 0, s->width(), s->height()) : Region();
    if (dc.has_vis) dc.eff_clip = dc.eff_clip & dc.vis;
    if (dc.has_paint) dc.eff_clip = dc.eff_clip & dc.paint;
    if (dc.st.has_clip) {
      // The selected clip is stored relative to the DC's origin. A copy is moved, so that the
      // stored one stays right when the window moves.
      Region c = dc.st.clip;
      c.offset(dc.origin.x, dc.origin.y);
      dc.eff_clip = dc.eff_clip & c;
    }
    // A memory DC's surface can change under it (SelectObject); keep recomputing for those.
    dc.clip_valid = dc.kind != DcKind::Memory && dc.kind != DcKind::Printer;
  }
  return dc.eff_clip;
}

// Takes a rectangle in surface coordinates. The host hears only of writes through screen and
// display DCs, which do not belong to a window.
void note_written(DCObj& dc, const RECT& rc) {
  if (!dc_is_screen(dc) || rc.left >= rc.right || rc.top >= rc.bottom) return;
  mark_screen_dirty(rc);
  if ((dc.kind == DcKind::Screen || dc.kind == DcKind::Display) && g().host)
    g().host->screen_written(rc);
}

// The result is relative to the DC's origin, which callers add themselves. In MM_TEXT only the
// origins are shifted and the extents are ignored.
POINT to_device(const DcState& st, int x, int y) {
  if (st.map_mode == MM_TEXT) return {x - st.win_org.x + st.vp_org.x, y - st.win_org.y + st.vp_org.y};
  auto map = [](int v, int wo, int we, int ve, int vo) {
    // Halves round upwards on both sides of zero: with a window extent of 100 and a viewport
    // extent of 50, 25 gives 12.5 and then 13, while -25 gives -12. A zero window extent divides
    // by 1 instead.
    double d = double(v - wo) * ve / (we ? we : 1);
    return int(std::floor(d + 0.5)) + vo;
  };
  return {map(x, st.win_org.x, st.win_ext.cx, st.vp_ext.cx, st.vp_org.x),
          map(y, st.win_org.y, st.win_ext.cy, st.vp_ext.cy, st.vp_org.y)};
}

// The corners are sorted because an extent of opposite sign mirrors an axis.
RECT to_device_rect(const DcState& st, int l, int t, int r, int b) {
  POINT a = to_device(st, l, t), c = to_device(st, r, b);
  return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// The result is at least 1, so thin lines do not vanish. At 100 window units to 50 device units, a
// width of 3 becomes 1.5 and rounds to 2. The sign of the extents does not matter.
int scale_width(const DcState& st, int w) {
  if (w <= 1 || st.map_mode == MM_TEXT || st.win_ext.cx == 0) return w < 1 ? 1 : w;
  int d = int(std::lround(std::fabs(double(w) * st.vp_ext.cx / st.win_ext.cx)));
  return d < 1 ? 1 : d;
}

// An empty result means no override, which keeps an override of 0 distinct.
std::optional<int> caps_override(bool printer, int index) {
  auto it = g().caps.find({printer, index});
  if (it == g().caps.end()) return std::nullopt;
  return it->second;
}

// Clears the tables and restarts the generation. The host stays set, and the DC objects themselves
// are not removed here.
void reset_dcs() {
  DcGlobals& s = g();
  s.own_dcs.clear();
  s.caps.clear();
  s.geom_gen = 1;
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

// The generation is raised because origins and visible regions obtained from the former host no
// longer count.
void set_window_dc_host(WindowDcHost* host) {
  g().host = host;
  ++g().geom_gen;
}

// Does no work on the DCs themselves; each refreshes when get_dc next returns it.
void window_geometry_changed() { ++g().geom_gen; }

void window_destroyed(HWND hwnd) {
  // Handles are gathered first and removed afterwards, so the object table does not change while
  // it is being walked.
  std::vector<uint16_t> gone;
  objects().for_each([&](uint16_t v, Object& o) {
    if (o.type == ObjType::DC && static_cast<DCObj&>(o).hwnd == hwnd &&
        (static_cast<DCObj&>(o).kind == DcKind::Own || static_cast<DCObj&>(o).common))
      gone.push_back(v);
  });
  for (uint16_t v : gone) objects().remove(v);
  g().own_dcs.erase(hwnd);
}

// Limits drawing to the update region, given relative to the DC's origin, until end_paint_clip.
// get_dc has just refreshed the origin, so the offset to surface coordinates uses the window's
// present position.
bool begin_paint_clip(HDC hdc, const Region& update) {
  DCObj* dc = get_dc(hdc);
  if (!dc || (dc->kind != DcKind::Window && dc->kind != DcKind::Own)) return false;
  dc->paint = update;
  dc->paint.offset(dc->origin.x, dc->origin.y);
  dc->has_paint = true;
  dc->clip_valid = false;
  return true;
}

bool end_paint_clip(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !dc->has_paint) return false;
  dc->has_paint = false;
  dc->paint = Region();
  dc->clip_valid = false;
  return true;
}

// Reads the table directly and so causes no geometry refresh. The dynamic_cast gives null for a
// handle of another object type.
HWND dc_window(HDC hdc) {
  auto* dc = dynamic_cast<DCObj*>(objects().get(hv(hdc)));
  return dc ? dc->hwnd : nullptr;
}

void gdi_override_caps(CapsDevice device, int index, int value) {
  g().caps[{device == CapsDevice::Printer, index}] = value;
}

}  // namespace win

using namespace win;
using namespace win::gdi;

// A null handle means the display. From a printer DC, or a memory DC made for one, the new DC
// inherits the printer's name and mark, which decide its capabilities and the bitmap depth it
// accepts. The other attributes start at their defaults.
HDC CreateCompatibleDC(HDC hdc) {
  bool printer_ref = false;
  std::string printer;
  if (hdc) {
    DCObj* ref = get_dc(hdc);
    if (!ref) return nullptr;
    printer_ref = ref->kind == DcKind::Printer || ref->printer_ref;
    printer = ref->printer_name;
  }
  if (should_fail(GdiFail::CreateCompatibleDC)) return nullptr;
  uint16_t v = new_dc(DcKind::Memory);
  if (auto* dc = static_cast<DCObj*>(objects().get(v))) {
    dc->printer_ref = printer_ref;
    dc->printer_name = printer;
  }
  return mk<HDC>(v);
}

namespace {

// A driver name decides alone when given; the device name is looked at only when the driver is
// null.
bool is_display(LPCSTR driver, LPCSTR device) {
  auto eq = [](LPCSTR s) { return s && strcasecmp(s, "DISPLAY") == 0; };
  return eq(driver) || (!driver && eq(device));
}

HDC create_dc(LPCSTR driver, LPCSTR device, const void* init, bool info) {
  if (should_fail(GdiFail::CreateDC)) return nullptr;
  if (is_display(driver, device)) return mk<HDC>(new_dc(info ? DcKind::Info : DcKind::Display));
  if (!device || !printer_exists(device)) {
    WIN_LOG("gdi", "CreateDC: no device %s", device ? device : "(null)");
    return nullptr;
  }
  uint16_t v = new_dc(info ? DcKind::Info : DcKind::Printer);
  auto* dc = static_cast<DCObj*>(objects().get(v));
  if (!dc) return nullptr;
  dc->printer_ref = true;
  dc->printer_name = device;
  dc->job = std::make_unique<PrintJob>();
  const auto* dm = static_cast<const DEVMODE*>(init);
  // Landscape swaps the page's sides before setup_printer_job, so that the job is set up with the
  // swapped size.
  if (dm && dm->dmOrientation == DMORIENT_LANDSCAPE) std::swap(dc->job->width, dc->job->height);
  setup_printer_job(*dc);
  // An information DC keeps the job but gives up its page.
  if (info) dc->job->page.reset();
  return mk<HDC>(v);
}

}  // namespace

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const void* init) {
  return create_dc(driver, device, init, false);
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR, const void* init) {
  return create_dc(driver, device, init, true);
}

// Common and own DCs are refused because they belong to a window; common ones go back through
// ReleaseDC.
BOOL DeleteDC(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return FALSE;
  if (dc->common || dc->kind == DcKind::Own) {
    WIN_LOG("gdi", "DeleteDC: %04x belongs to a window", hv(hdc));
    return FALSE;
  }
  // The bitmap outlives the DC. Without clearing the mark it could not be selected into another
  // DC.
  if (auto* b = static_cast<BitmapObj*>(objects().get(dc->st.bitmap))) b->selected_in = 0;
  objects().remove(hv(hdc));
  return TRUE;
}

namespace {

// A null window means the whole screen. Own DCs are created once and handed out again with their
// attributes kept; other requests get a fresh common DC that ReleaseDC removes.
HDC get_window_dc(HWND hwnd, bool whole) {
  if (hwnd && (!g().host || !g().host->is_window(hwnd))) {
    count_invalid("GetDC");
    return nullptr;
  }
  // A request for the whole window takes the common path even when the window has an own DC.
  if (hwnd && !whole && g().host->has_own_dc(hwnd)) {
    auto it = g().own_dcs.find(hwnd);
    // The table may still name a DC that has been removed, so the object is checked before it is
    // reused.
    if (it != g().own_dcs.end() && objects().get(it->second)) return mk<HDC>(it->second);
    uint16_t v = new_dc(DcKind::Own);
    if (!v) return nullptr;
    auto* dc = static_cast<DCObj*>(objects().get(v));
    dc->hwnd = hwnd;
    // The generation starts at 1, so 0 is stale and the first get_dc fetches the geometry.
    dc->geom_gen = 0;
    g().own_dcs[hwnd] = v;
    return mk<HDC>(v);
  }
  // Own DCs do not count here. With five common DCs out, a sixth request fails until one is
  // released.
  if (common_out() >= k_common_dcs) {
    WIN_LOG("gdi", "GetDC: all %d common DCs are out", k_common_dcs);
    return nullptr;
  }
  if (should_fail(GdiFail::GetDC)) return nullptr;
  uint16_t v = new_dc(hwnd ? DcKind::Window : DcKind::Screen);
  if (!v) return nullptr;
  auto* dc = static_cast<DCObj*>(objects().get(v));
  dc->hwnd = hwnd;
  dc->whole_window = whole;
  dc->common = true;
  dc->geom_gen = 0;
  return mk<HDC>(v);
}

}  // namespace

HDC GetDC(HWND hwnd) { return get_window_dc(hwnd, false); }
HDC GetWindowDC(HWND hwnd) { return get_window_dc(hwnd, true); }

// An own DC reports success but stays alive, attributes included. A common DC must come back with
// the window it was obtained for; otherwise the result is 0 and it stays out.
int ReleaseDC(HWND hwnd, HDC hdc) {
  auto* dc = dynamic_cast<DCObj*>(objects().get(hv(hdc)));
  if (!dc) {
    count_invalid("ReleaseDC");
    return 0;
  }
  if (dc->kind == DcKind::Own) return 1;
  if (!dc->common || dc->hwnd != hwnd) return 0;
  objects().remove(hv(hdc));
  return 1;
}

// Returns the depth after the push, which is the level to hand to RestoreDC: the first save gives
// 1.
int SaveDC(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->st);
  return int(dc->saved.size());
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);

BOOL RestoreDC(HDC hdc, int level) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // Negative levels count from the newest: with three saved, -1 means 3 and -2 means 2.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return FALSE;
  DcState st = dc->saved[size_t(level - 1)];
  // Drops the restored level and those above it. Restoring level 2 of 3 leaves one saved state.
  dc->saved.resize(size_t(level - 1));
  // The selected_in marks are kept on the bitmaps, not in the saved state, so they have to be
  // moved by hand when the bitmap changes back.
  if (dc->kind == DcKind::Memory && st.bitmap != dc->st.bitmap) {
    if (auto* b = static_cast<BitmapObj*>(objects().get(dc->st.bitmap))) b->selected_in = 0;
    auto* nb = static_cast<BitmapObj*>(objects().get(st.bitmap));
    if (nb && !nb->stock) nb->selected_in = hv(hdc);
  }
  dc->st = std::move(st);
  dc->clip_valid = false;
  return TRUE;
}

// Returns the handle that was selected before, so the caller can put it back. For a region the
// result is the kind of the resulting clip instead, since SelectClipRgn does the work.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  DCObj* dc = get_dc(hdc);
  Object* o = lookup(obj);
  if (!dc || !o) return nullptr;
  uint16_t v = hv(obj);
  auto swap = [&](uint16_t& slot) {
    uint16_t old = slot;
    slot = v;
    return mk<HGDIOBJ>(old);
  };
  switch (o->type) {
    case ObjType::Pen: return swap(dc->st.pen);
    case ObjType::Brush: return swap(dc->st.brush);
    case ObjType::Font: return swap(dc->st.font);
    case ObjType::Region: return mk<HGDIOBJ>(uint16_t(SelectClipRgn(hdc, mk<HRGN>(v))));
    case ObjType::Bitmap: {
      auto* b = static_cast<BitmapObj*>(o);
      if (dc->kind != DcKind::Memory) return nullptr;
      // Selecting the present bitmap again changes nothing. Going on would not harm the slot, but
      // the early return also skips the depth check.
      if (v == dc->st.bitmap) return obj;
      // A bitmap can be in one memory DC at a time. Stock bitmaps are exempt, because selected_in
      // is not set for them below.
      if (b->selected_in && b->selected_in != hv(hdc)) return nullptr;
      int bpp = b->surface->bpp();
      // One-bit bitmaps fit every memory DC. Colour bitmaps must have the depth of the device the
      // DC was made for: 24 for a printer, the display's otherwise.
      int want = dc->printer_ref ? 24 : display_bpp();
      if (bpp != 1 && bpp != want) {
        WIN_LOG("gdi", "SelectObject: a %d-bit bitmap does not fit this DC", bpp);
        return nullptr;
      }
      if (auto* ob = static_cast<BitmapObj*>(objects().get(dc->st.bitmap))) ob->selected_in = 0;
      if (!b->stock) b->selected_in = hv(hdc);
      dc->clip_valid = false;
      return swap(dc->st.bitmap);
    }
    default: return nullptr;
  }
}

// Overrides come first, then the printer's own answers. An index the printer code does not handle
// falls through to the display values.
int GetDeviceCaps(HDC hdc, int index) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return 0;
  bool printer = dc->kind == DcKind::Printer || dc->printer_ref;
  if (auto v = caps_override(printer, index)) return *v;
  if (printer) {
    bool handled = false;
    int v = printer_caps(*dc, index, handled);
    if (handled) return v;
  }
  const MachineConfig& m = machine();
  int bpp = display_bpp();
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 pixels to the inch: 640 pixels give 169.
    case HORZSIZE: return int(m.screen_width * 25.4 / 96);
    case VERTSIZE: return int(m.screen_height * 25.4 / 96);
    case HORZRES: return m.screen_width;
    case VERTRES: return m.screen_height;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return 100;
    case NUMCOLORS: return bpp == 8 ? 20 : -1;
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | (bpp == 8 ? RC_PALETTE : 0) |
             RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    // The diagonal of 36 by 36, 50.9, rounded.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return 96;
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return bpp == 8 ? 256 : 0;
    case NUMRESERVED: return bpp == 8 ? 20 : 0;
    case COLORRES: return bpp == 8 ? 18 : bpp;
    default: return 0;
  }
}

// Attributes.
#define DC_OR(ret) \
  DCObj* dc = get_dc(hdc); \
  if (!dc) return ret

// DC_OR declares dc and returns the given value for a bad handle. The swap leaves the former
// colour in c, which becomes the result; the setters below that use swap work the same way.
COLORREF SetTextColor(HDC hdc, COLORREF c) {
  DC_OR(CLR_INVALID);
  std::swap(dc->st.text_color, c);
  return c;
}
COLORREF GetTextColor(HDC hdc) {
  DC_OR(CLR_INVALID);
  return dc->st.text_color;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
  DC_OR(CLR_INVALID);
  std::swap(dc->st.bk_color, c);
  return c;
}
COLORREF GetBkColor(HDC hdc) {
  DC_OR(CLR_INVALID);
  return dc->st.bk_color;
}
// A value outside the known modes returns 0 and leaves the attribute unchanged.
int SetBkMode(HDC hdc, int mode) {
  DC_OR(0);
  if (mode != OPAQUE && mode != TRANSPARENT) return 0;
  std::swap(dc->st.bk_mode, mode);
  return mode;
}
int GetBkMode(HDC hdc) {
  DC_OR(0);
  return dc->st.bk_mode;
}
int SetROP2(HDC hdc, int rop) {
  DC_OR(0);
  if (rop < R2_BLACK || rop > R2_WHITE) return 0;
  std::swap(dc->st.rop2, rop);
  return rop;
}
int GetROP2(HDC hdc) {
  DC_OR(0);
  return dc->st.rop2;
}
int SetStretchBltMode(HDC hdc, int mode) {
  DC_OR(0);
  if (mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
  std::swap(dc->st.stretch_mode, mode);
  return mode;
}
int GetStretchBltMode(HDC hdc) {
  DC_OR(0);
  return dc->st.stretch_mode;
}
int SetPolyFillMode(HDC hdc, int mode) {
  DC_OR(0);
  if (mode != ALTERNATE && mode != WINDING) return 0;
  std::swap(dc->st.poly_fill, mode);
  return mode;
}
int GetPolyFillMode(HDC hdc) {
  DC_OR(0);
  return dc->st.poly_fill;
}
UINT SetTextAlign(HDC hdc, UINT align) {
  DC_OR(0);
  std::swap(dc->st.text_align, align);
  return align;
}
UINT GetTextAlign(HDC hdc) {
  DC_OR(0);
  return dc->st.text_align;
}
// An extra of 0 is a normal setting, so a bad handle is reported as 0x8000.
int SetTextCharacterExtra(HDC hdc, int extra) {
  DC_OR(0x8000);
  std::swap(dc->st.char_extra, extra);
  return extra;
}
int GetTextCharacterExtra(HDC hdc) {
  DC_OR(0x8000);
  return dc->st.char_extra;
}

// x goes into the low word and y into the high word, each cut to 16 bits, so -1 is returned as
// 0xFFFF and callers have to sign-extend it.
static DWORD pack(int x, int y) { return DWORD(MAKELONG(WORD(x), WORD(y))); }

DWORD SetBrushOrg(HDC hdc, int x, int y) {
  DC_OR(0);
  POINT old = dc->st.brush_org;
  dc->st.brush_org = {x, y};
  return pack(old.x, old.y);
}
DWORD GetBrushOrg(HDC hdc) {
  DC_OR(0);
  return pack(dc->st.brush_org.x, dc->st.brush_org.y);
}

// Changes the mode alone; origins and extents keep their values.
int SetMapMode(HDC hdc, int mode) {
  DC_OR(0);
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  if (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
    WIN_LOG("gdi", "SetMapMode: metric mode %d taken as MM_TEXT", mode);
  }
  int old = dc->st.map_mode;
  dc->st.map_mode = mode;
  return old;
}
int GetMapMode(HDC hdc) {
  DC_OR(0);
  return dc->st.map_mode;
}

namespace {

// Makes both axes scale equally by shrinking the viewport extent of the axis with the larger
// scale. A window of 100 by 100 with a viewport of 200 by 100 has scales 2 and 1, so the viewport
// becomes 100 by 100. Signs are kept, which preserves a flipped axis.
void fix_isotropic(DCObj& dc) {
  DcState& st = dc.st;
  if (st.map_mode != MM_ISOTROPIC || !st.win_ext.cx || !st.win_ext.cy) return;
  double sx = std::fabs(double(st.vp_ext.cx) / st.win_ext.cx);
  double sy = std::fabs(double(st.vp_ext.cy) / st.win_ext.cy);
  if (sx > sy) {
    int v = int(std::lround(sy * std::abs(st.win_ext.cx)));
    st.vp_ext.cx = st.vp_ext.cx < 0 ? -v : v;
  } else if (sy > sx) {
    int v = int(std::lround(sx * std::abs(st.win_ext.cy)));
    st.vp_ext.cy = st.vp_ext.cy < 0 ? -v : v;
  }
}

}  // namespace

DWORD SetViewportOrg(HDC hdc, int x, int y) {
  DC_OR(0);
  POINT old = dc->st.vp_org;
  dc->st.vp_org = {x, y};
  return pack(old.x, old.y);
}
DWORD SetWindowOrg(HDC hdc, int x, int y) {
  DC_OR(0);
  POINT old = dc->st.win_org;
  dc->st.win_org = {x, y};
  return pack(old.x, old.y);
}
DWORD GetViewportOrg(HDC hdc) {
  DC_OR(0);
  return pack(dc->st.vp_org.x, dc->st.vp_org.y);
}
DWORD GetWindowOrg(HDC hdc) {
  DC_OR(0);
  return pack(dc->st.win_org.x, dc->st.win_org.y);
}
// Extents can be changed in the isotropic and anisotropic modes only; in other modes the call just
// reports the present ones. A zero extent is refused with 0.
DWORD SetViewportExt(HDC hdc, int x, int y) {
  DC_OR(0);
  SIZE old = dc->st.vp_ext;
  if (dc->st.map_mode == MM_ISOTROPIC || dc->st.map_mode == MM_ANISOTROPIC) {
    if (x == 0 || y == 0) return 0;
    dc->st.vp_ext = {x, y};
    fix_isotropic(*dc);
  }
  return pack(old.cx, old.cy);
}
// The isotropic adjustment happens in SetViewportExt, so in that mode the window extent has to be
// set first.
DWORD SetWindowExt(HDC hdc, int x, int y) {
  DC_OR(0);
  SIZE old = dc->st.win_ext;
  if (dc->st.map_mode == MM_ISOTROPIC || dc->st.map_mode == MM_ANISOTROPIC) {
    if (x == 0 || y == 0) return 0;
    dc->st.win_ext = {x, y};
  }
  return pack(old.cx, old.cy);
}
DWORD GetViewportExt(HDC hdc) {
  DC_OR(0);
  return pack(dc->st.vp_ext.cx, dc->st.vp_ext.cy);
}
DWORD GetWindowExt(HDC hdc) {
  DC_OR(0);
  return pack(dc->st.win_ext.cx, dc->st.win_ext.cy);
}

// Converts in place. The points come out relative to the DC's origin, not to the surface.
BOOL LPtoDP(HDC hdc, LPPOINT pts, int n) {
  DC_OR(FALSE);
  if (!pts || n < 0) return FALSE;
  for (int i = 0; i < n; ++i) pts[i] = to_device(dc->st, pts[i].x, pts[i].y);
  return TRUE;
}

// Undoes to_device up to rounding: with a window extent of 100 and a viewport extent of 50, 25
// maps to 13 and comes back as 26.
BOOL DPtoLP(HDC hdc, LPPOINT pts, int n) {
  DC_OR(FALSE);
  if (!pts || n < 0) return FALSE;
  const DcState& st = dc->st;
  for (int i = 0; i < n; ++i) {
    if (st.map_mode == MM_TEXT) {
      pts[i] = {pts[i].x - st.vp_org.x + st.win_org.x, pts[i].y - st.vp_org.y + st.win_org.y};
    } else {
      auto inv = [](int v, int vo, int ve, int we, int wo) {
        return int(std::floor(double(v - vo) * we / (ve ? ve : 1) + 0.5)) + wo;
      };
      pts[i] = {inv(pts[i].x, st.vp_org.x, st.vp_ext.cx, st.win_ext.cx, st.win_org.x),
                inv(pts[i].y, st.vp_org.y, st.vp_ext.cy, st.win_ext.cy, st.win_org.y)};
    }
  }
  return TRUE;
}

// Clipping.

namespace {

// The setters return the kind of the combined region, so a clip lying outside the visible part
// reports an empty region.
int clip_kind(DCObj& dc) { return effective_clip(dc).kind(); }

}  // namespace

// The DC keeps its own region value, so later changes to the handle's region do not reach it. It
// is taken in device units without mapping. A null handle removes the clip.
int SelectClipRgn(HDC hdc, HRGN hrgn) {
  DC_OR(ERROR);
  if (!hrgn) {
    dc->st.has_clip = false;
    dc->st.clip = Region();
  } else {
    auto* r = get_as<RegionObj>(hrgn, ObjType::Region);
    if (!r) return ERROR;
    dc->st.has_clip = true;
    dc->st.clip = r->rgn;
  }
  dc->clip_valid = false;
  return clip_kind(*dc);
}

namespace {

// The clip to start from: the DC's clip region, or everything (the effective clip still
// intersects the surface and the visible region).
Region whole_dc(DCObj& dc) {
  if (dc.st.has_clip) return dc.st.clip;
  return Region::rect(-0x8000, -0x8000, 0x8000, 0x8000);
}

}  // namespace

// The rectangle is mapped now and the clip kept in device units, so a later change of mapping does
// not move it.
int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  DC_OR(ERROR);
  RECT rc = to_device_rect(dc->st, l, t, r, b);
  dc->st.clip = whole_dc(*dc) & Region::rect(rc);
  dc->st.has_clip = true;
  dc->clip_valid = false;
  return clip_kind(*dc);
}

// Without a clip, whole_dc supplies a very large rectangle, so that there is something to subtract
// from.
int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  DC_OR(ERROR);
  RECT rc = to_device_rect(dc->st, l, t, r, b);
  dc->st.clip = whole_dc(*dc) - Region::rect(rc);
  dc->st.has_clip = true;
  dc->clip_valid = false;
  return clip_kind(*dc);
}

// The distances are device units and are not mapped. Without a clip region there is nothing to
// move.
int OffsetClipRgn(HDC hdc, int dx, int dy) {
  DC_OR(ERROR);
  if (dc->st.has_clip) dc->st.clip.offset(dx, dy);
  dc->clip_valid = false;
  return clip_kind(*dc);
}

int GetClipBox(HDC hdc, LPRECT rc) {
  DC_OR(ERROR);
  if (!rc) return ERROR;
  const Region& c = effective_clip(*dc);
  RECT b = c.box();
  if (c.empty()) {
    *rc = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  // The box is in surface coordinates. The origin comes off first and the mapping is undone
  // afterwards, the reverse of the way drawing goes.
  POINT pts[2] = {{b.left - dc->origin.x, b.top - dc->origin.y},
                  {b.right - dc->origin.x, b.bottom - dc->origin.y}};
  DPtoLP(hdc, pts, 2);
  *rc = RECT{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y),
             std::max(pts[0].x, pts[1].x), std::max(pts[0].y, pts[1].y)};
  return c.kind();
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DC_OR(FALSE);
  POINT p = to_device(dc->st, x, y);
  return effective_clip(*dc).contains(p.x + dc->origin.x, p.y + dc->origin.y);
}

// Some overlap with the effective clip is enough; the rectangle need not be wholly visible.
BOOL RectVisible(HDC hdc, const RECT* rc) {
  DC_OR(FALSE);
  if (!rc) return FALSE;
  RECT d = to_device_rect(dc->st, rc->left, rc->top, rc->right, rc->bottom);
  d = {d.left + dc->origin.x, d.top + dc->origin.y, d.right + dc->origin.x, d.bottom + dc->origin.y};
  return effective_clip(*dc).intersects(d);
}

namespace win::gdi {

// The format CreateCompatibleBitmap gives for a DC: a memory DC's selected bitmap, a printer's
// page, else the display; 0 for a bad handle.
int compatible_bpp(HDC hdc) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return 0;
  // A new memory DC still holds the one-bit stock bitmap, so a bitmap made compatible with it is
  // monochrome. Callers wanting colour pass the screen's or the printer's DC.
  if (dc->kind == DcKind::Memory) {
    auto* b = static_cast<BitmapObj*>(objects().get(dc->st.bitmap));
    return b ? b->surface->bpp() : 1;
  }
  if (dc->kind == DcKind::Printer || dc->printer_ref) return dc->job ? dc->job->bpp : 24;
  return display_bpp();
}

// Returns 0 when a bitmap failure has been requested through should_fail. Sizes are not checked
// here; CreateCompatibleBitmap does that first.
uint16_t new_bitmap(int w, int h, int bpp) {
  if (should_fail(GdiFail::Bitmap)) return 0;
  auto b = std::make_unique<BitmapObj>();
  b->surface = std::make_unique<Surface>(w, h, bpp);
  return add_object(std::move(b));
}

}  // namespace win::gdi

HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
  int bpp = compatible_bpp(hdc);
  if (!bpp || w < 0 || h < 0 || w > 0x7FFF || h > 0x7FFF) return nullptr;
  // An empty size gives a one-by-one monochrome bitmap rather than a failure.
  if (w == 0 || h == 0) return mk<HBITMAP>(new_bitmap(1, 1, 1));
  return mk<HBITMAP>(new_bitmap(w, h, bpp));
}
