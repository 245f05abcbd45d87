// GDI's objects, device contexts and painting helpers, shared by the files of src/gdi.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "winplat/gdi.h"
#include "winplat/handle_table.h"
#include "winplat/log.h"

namespace win {

// Rows of a polygon fill between y_min and y_max (exclusive): row(y, spans).
void polygon_rows(const POINT* points, const int* counts, int polygons, int fill_mode, int y_min,
                  int y_max, const std::function<void(int, const std::vector<Region::Span>&)>& row);

namespace gdi {

enum class ObjType : uint8_t {
  DC = OBJ_DC, Pen = OBJ_PEN, Brush = OBJ_BRUSH, Font = OBJ_FONT, Bitmap = OBJ_BITMAP,
  Region = OBJ_REGION, Palette = OBJ_PAL
};

struct Object {
  explicit Object(ObjType t) : type(t) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ObjType type;
  bool stock = false;
};

struct PenObj : Object {
  PenObj() : Object(ObjType::Pen) {}
  LOGPEN lp{};
};

struct BrushObj : Object {
  BrushObj() : Object(ObjType::Brush) {}
  LOGBRUSH lb{};
  std::unique_ptr<Surface> pattern;  // BS_PATTERN: copy of the top-left 8 x 8 of the bitmap
};

struct RealFont;
struct FontObj : Object {
  FontObj() : Object(ObjType::Font) {}
  LOGFONT lf{};
  std::shared_ptr<RealFont> real;  // realised at first use, for real_height
  int real_height = 0;
};

struct BitmapObj : Object {
  BitmapObj() : Object(ObjType::Bitmap) {}
  std::unique_ptr<Surface> surface;
  uint16_t selected_in = 0;  // the memory DC holding it, 0 when none
};

struct RegionObj : Object {
  RegionObj() : Object(ObjType::Region) {}
  Region rgn;
};

struct PaletteObj : Object {
  PaletteObj() : Object(ObjType::Palette) {}
  std::vector<PALETTEENTRY> entries;
  std::vector<int> system_index;  // per entry, once realised on the 8-bit display; empty before
  std::vector<int> allocated;     // system entries this palette holds a use of
};

// Every attribute SaveDC keeps.
struct DcState {
  uint16_t pen = 0, brush = 0, font = 0, bitmap = 0, palette = 0;
  COLORREF text_color = 0x000000, bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE, rop2 = R2_COPYPEN, stretch_mode = BLACKONWHITE, poly_fill = ALTERNATE;
  UINT text_align = 0;
  int char_extra = 0;
  int map_mode = MM_TEXT;
  POINT win_org{0, 0}, vp_org{0, 0};
  SIZE win_ext{1, 1}, vp_ext{1, 1};
  POINT brush_org{0, 0};
  POINT cur_pos{0, 0};
  bool has_clip = false;
  Region clip;  // device coordinates relative to the DC origin
};

enum class DcKind : uint8_t { Memory, Screen, Display, Window, Own, Info, Printer };

// A printer DC's document: its pages and abort procedure.
struct PrintJob {
  ABORTPROC abort = nullptr;
  bool in_doc = false, in_page = false;
  std::string doc_name, output;
  int width = 1275, height = 1650, bpp = 24, dpi = 150;
  std::unique_ptr<Surface> page;
  std::vector<PrintedPage> pages;
};

struct DCObj : Object {
  DCObj() : Object(ObjType::DC) {}
  DcKind kind = DcKind::Memory;
  bool printer_ref = false;  // memory/info DC whose reference device is a printer
  HWND hwnd = nullptr;
  bool whole_window = false;
  bool common = false;  // out of the common-DC cache (GetDC / GetWindowDC)
  DcState st;
  std::vector<DcState> saved;
  POINT origin{0, 0};   // DC origin on its surface
  bool has_vis = false;
  Region vis;           // surface coordinates
  uint32_t geom_gen = 0;
  bool has_paint = false;
  Region paint;         // surface coordinates
  bool clip_valid = false;
  Region eff_clip;      // surface bounds & vis & paint & clip, surface coordinates
  std::unique_ptr<PrintJob> job;  // printer DCs
  std::string printer_name;
};

// The handle table of every GDI object; stock objects first.
HandleTable<Object>& objects();
// Typed lookups; nullptr (and the invalid-handle counter) on a bad handle.
Object* lookup(const void* h, std::optional<ObjType> type = std::nullopt);
DCObj* get_dc(HDC hdc);
template <class T>
T* get_as(const void* h, ObjType t) {
  return static_cast<T*>(lookup(h, t));
}
inline uint16_t hv(const void* h) { return vok_handle_value(h); }
template <class H>
H mk(uint16_t v) {
  return vok_make_handle<H>(v);
}
void count_invalid(const char* call);
bool should_fail(GdiFail what);
uint16_t add_object(std::unique_ptr<Object> obj);

// Stock handles.
uint16_t stock(int id);
uint16_t mono_stock_bitmap();

// The DC's surface and the effective clip (surface coordinates).
Surface* dc_surface(DCObj& dc);
const Region& effective_clip(DCObj& dc);
void invalidate_clip(DCObj& dc);
// Written pixels of screen DCs: dirty tracking and save-under notice.
void note_written(DCObj& dc, const RECT& surface_rc);
int display_bpp();
bool dc_is_screen(const DCObj& dc);

// Logical -> device (relative to the DC origin).
POINT to_device(const DcState& st, int x, int y);
int scale_width(const DcState& st, int w);
RECT to_device_rect(const DcState& st, int l, int t, int r, int b);

// Colours.
PaletteObj* dc_palette(DCObj& dc);
// Physical (stored) value of a logical colour on a surface format, through the DC's palette.
uint32_t physical(DCObj* dc, int bpp, COLORREF c);
// RGB of a COLORREF as logical colour (PALETTEINDEX resolved through the DC's palette).
COLORREF logical_rgb(DCObj* dc, COLORREF c);
uint32_t nearest_static(COLORREF rgb);          // system index of the nearest of the 20
uint32_t rgb_to_value(int bpp, COLORREF rgb);   // plain RGB, no palette
COLORREF value_to_rgb(int bpp, uint32_t v);
const PALETTEENTRY* default_palette_entries();  // the 20 entries
int default_system_index(int entry);
std::array<uint32_t, 256>& system_palette_mut();
void release_palette(PaletteObj& pal);
void reset_system_palette();

// Raster operations on stored values.
inline uint32_t rop2(int code, uint32_t p, uint32_t d, uint32_t mask) {
  unsigned c = unsigned(code - 1) & 15;
  uint32_t r = 0;
  if (c & 1) r |= ~p & ~d;
  if (c & 2) r |= ~p & d;
  if (c & 4) r |= p & ~d;
  if (c & 8) r |= p & d;
  return r & mask;
}
uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d, uint32_t mask);
inline bool rop_uses_src(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
inline bool rop_uses_pat(uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }

// Brush value at a device pixel (relative to the DC origin); nullopt where it leaves the pixel.
class BrushPainter {
 public:
  BrushPainter(DCObj& dc, BrushObj* brush, int bpp);
  bool null() const { return m_null; }
  std::optional<uint32_t> at(int x, int y) const;

 private:
  bool m_null = true;
  int m_style = BS_SOLID;
  uint32_t m_fg = 0, m_bk = 0;
  bool m_opaque = true;
  int m_hatch = 0;
  POINT m_org{0, 0};
  std::vector<uint32_t> m_pattern;  // 64 converted values
};

// A set of pixels of one pass, each once: device coordinates relative to the DC origin.
struct PixelSet {
  struct Pix {
    int x, y;
    uint8_t kind;  // 0 = pen colour, 1 = gap (bk colour), 2 = gap left alone
  };
  std::vector<Pix> pixels;
  void add(int x, int y, uint8_t kind = 0) { pixels.push_back({x, y, kind}); }
  // Sorts by row and column and keeps the first of each pixel.
  void normalise();
  bool contains(int x, int y) const;  // after normalise()
};

// Outline and fill of one primitive, painted with the DC's pen, brush and ROP2.
struct Shape {
  PixelSet outline;
  std::vector<std::pair<int, std::vector<Region::Span>>> fill;  // rows of device spans
};
void paint_shape(DCObj& dc, Shape& shape, bool use_brush);
// The outline of a polyline with the DC's pen (thin, styled or wide) into out.
void stroke_path(DCObj& dc, const std::vector<POINT>& device_points, bool closed, PixelSet& out,
                 const RECT& limit);
// Fills device rectangle rc (relative to the DC origin) with the brush through a ROP3.
void pat_rect(DCObj& dc, BrushObj* brush, const RECT& rc, uint8_t rop);

// Copies (and stretches, by the stretch mode) a block of a source surface into the DC's device
// rectangle through a ROP3; negative extents mirror.
BOOL blit_surface(DCObj& dst, int x, int y, int w, int h, DCObj* src_dc, const Surface& src,
                  int xs, int ys, int ws, int hs, int mode, uint8_t rop);
int pen_width(DCObj& dc);
int compatible_bpp(HDC hdc);
uint16_t new_bitmap(int w, int h, int bpp);  // 0 when refused

// Text and fonts (text.cpp).
struct TextMetricsOut;
void reset_fonts();
void clear_drawn_texts();
void record_text(DCObj& dc, const std::string& s, int x, int y);

// Printing (print.cpp).
void reset_printing();
bool printer_exists(const std::string& device);
Surface* printer_page(DCObj& dc);
void setup_printer_job(DCObj& dc);  // page size and format from the printer's settings
int printer_caps(DCObj& dc, int index, bool& handled);

// GetDeviceCaps overrides.
std::optional<int> caps_override(bool printer, int index);

void reset_objects();
void reset_dcs();
void reset_screen();

}  // namespace gdi
}  // namespace win
