// Text output and measurement: TextOut, ExtTextOut, DrawText, GrayString, metrics and extents.
// Glyph pixels take the text colour's physical value; ROP2 is ignored; an OPAQUE background fills
// the text cell (extent x tmHeight) with the bk colour. Bytes are CP1252; no '&' processing except
// in DrawText.
// Known gaps: GrayString with an output procedure is refused; DT_TABSTOP and DT_INTERNAL are
// ignored; lfEscapement is not applied.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/font.h"
#include "gdi/internal.h"

namespace win::gdi {

namespace {

// Draws strings onto a device context's surface and measures them. Drawing and measuring calls
// resolve the DC, take its font from dc_font, which realises it at device height, and lay text out
// in device units; sizes handed back to callers go through to_logical_w and to_logical_h. TextOut
// and ExtTextOut share text_out, which like DrawText logs a run in g_texts and then paints it with
// draw_run. GrayString paints into a mono bitmap first and copies from there without logging. The
// log is shared by all DCs and trimmed as it grows.
std::vector<DrawnText> g_texts;

// Scales by the size of the viewport to window ratio and ignores its sign, so a flipped axis
// leaves the sign of lfHeight alone: -12 at a ratio of -2 becomes -24. A zero window extent would
// divide by zero, so h is returned as it is.
int device_font_height(const DcState& st, int h) {
  if (st.map_mode == MM_TEXT || st.win_ext.cy == 0) return h;
  return int(std::lround(double(h) * std::fabs(double(st.vp_ext.cy) / st.win_ext.cy)));
}

// The reverse of the device mapping, for widths: 30 device units with a window extent of 100 and a
// viewport extent of 300 give 10. Here the viewport extent is the divisor, hence the different
// zero test.
int to_logical_w(const DcState& st, int w) {
  if (st.map_mode == MM_TEXT || st.vp_ext.cx == 0) return w;
  return int(std::lround(double(w) * std::fabs(double(st.win_ext.cx) / st.vp_ext.cx)));
}
int to_logical_h(const DcState& st, int h) {
  if (st.map_mode == MM_TEXT || st.vp_ext.cy == 0) return h;
  return int(std::lround(double(h) * std::fabs(double(st.win_ext.cy) / st.vp_ext.cy)));
}

}  // namespace

// Falls back to the stock system font when the DC's font handle finds no object. The cast is
// unchecked, so dc.st.font must hold only font handles.
const LOGFONT& dc_logfont(DCObj& dc) {
  auto* f = static_cast<FontObj*>(objects().get(dc.st.font));
  if (!f) f = static_cast<FontObj*>(objects().get(stock(SYSTEM_FONT)));
  return f->lf;
}

RealFont& dc_font(DCObj& dc) {
  auto* f = static_cast<FontObj*>(objects().get(dc.st.font));
  if (!f) f = static_cast<FontObj*>(objects().get(stock(SYSTEM_FONT)));
  int h = device_font_height(dc.st, f->lf.lfHeight);
  // A font object keeps one realisation, tagged with its device height. DCs that share the font
  // under different scales therefore replace it in turn.
  if (!f->real || f->real_height != h) {
    f->real = realize_font(f->lf, h);
    f->real_height = h;
  }
  return *f->real;
}

// Device width of a run.
int run_width(DCObj& dc, const RealFont& f, const char* s, int n, const int* dx) {
  // An entry in dx replaces both the glyph advance and char_extra. Advances 7 and 8 with
  // char_extra 1 give 17, while dx of 10 and 10 gives 20. The uint8_t cast keeps bytes from 0x80
  // up from turning negative where char is signed.
  int w = 0;
  for (int i = 0; i < n; ++i)
    w += dx ? dx[i] : f.advance(uint8_t(s[i])) + dc.st.char_extra;
  return w;
}

void record_text(DCObj& dc, const std::string& s, int x, int y) {
  // At 4096 entries the oldest 1024 go in one step, so the shifting cost is not paid on every
  // later call.
  if (g_texts.size() >= 4096) g_texts.erase(g_texts.begin(), g_texts.begin() + 1024);
  RealFont& f = dc_font(dc);
  // Adding the DC origin stores the position in surface coordinates, the same space draw_run
  // writes in.
  g_texts.push_back({dc.hwnd, s, x + dc.origin.x, y + dc.origin.y, dc.st.text_color, f.face, f.height});
}

// Draws a run with its cell's top-left at device (x, y) relative to the DC origin. `box` (device,
// relative) further limits the pixels when given. Underlines the character at `mark` (-1: none).
void draw_run(DCObj& dc, int x, int y, const char* s, int n, const int* dx, bool opaque,
              const RECT* box, int mark = -1) {
  Surface* surf = dc_surface(dc);
  if (!surf || n <= 0) return;
  RealFont& f = dc_font(dc);
  const Region& clip = effective_clip(dc);
  int ox = dc.origin.x, oy = dc.origin.y;
  // The box is relative to the DC origin but the clip region is in surface coordinates, so only
  // the clip test adds ox and oy.
  auto visible = [&](int px, int py) {
    if (box && (px < box->left || px >= box->right || py < box->top || py >= box->bottom)) return false;
    return clip.contains(px + ox, py + oy);
  };
  int bpp = surf->bpp();
  uint32_t ink = physical(&dc, bpp, dc.st.text_color);
  int width = run_width(dc, f, s, n, dx);
  // The background has to go down before the glyphs, because it covers the same cell and would
  // erase them.
  if (opaque) {
    uint32_t bk = physical(&dc, bpp, dc.st.bk_color);
    for (int py = y; py < y + f.height; ++py)
      for (int px = x; px < x + width; ++px)
        if (visible(px, py)) surf->set(px + ox, py + oy, bk);
  }
  int base = y + f.ascent;
  int pen = x;
  for (int i = 0; i < n; ++i) {
    uint8_t c = uint8_t(s[i]);
    // Control characters borrow the space glyph, but the pen still moves by the advance of the
    // original byte.
    const Glyph& g = f.glyphs[c < 0x20 ? 0x20 : c];
    for (int j = 0; j < g.rows; ++j)
      for (int k = 0; k < g.width; ++k)
        if (g.bits[size_t(j) * g.width + k]) {
          // Glyph rows count down from g.top above the baseline: with y = 100, ascent 12 and top
          // 9, base is 112 and the first row lands on 103.
          int px = pen + g.left + k, py = base - g.top + j;
          if (visible(px, py)) surf->set(px + ox, py + oy, ink);
        }
    int adv = dx ? dx[i] : f.advance(c) + dc.st.char_extra;
    // The line covers the full advance, extra spacing included, so underlined neighbours join
    // without gaps. A mark of -1 matches no index.
    if (i == mark || f.underline) {
      for (int px = pen; px < pen + adv; ++px)
        if (visible(px, base + 1)) surf->set(px + ox, base + 1 + oy, ink);
    }
    pen += adv;
  }
  if (f.strike) {
    // Puts the line two thirds of the ascent above the baseline: an ascent of 12 gives y + 4.
    int sy = y + f.ascent - (2 * f.ascent) / 3;
    for (int px = x; px < x + width; ++px)
      if (visible(px, sy)) surf->set(px + ox, sy + oy, ink);
  }
  // Reports the whole cell, whatever the clip or box kept from being painted.
  note_written(dc, {x + ox, y + oy, x + width + ox, y + f.height + oy});
}

// Where a run's cell starts for the DC's alignment, from the reference point (device).
POINT aligned_origin(DCObj& dc, const RealFont& f, POINT ref, int width) {
  // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE contains the TA_BOTTOM bit, so the wider
  // masks must be compared in full and tested first. With the reference at x = 100 and width 40,
  // centring starts at 80 and right alignment at 60.
  UINT a = dc.st.text_align;
  POINT p = ref;
  if ((a & TA_CENTER) == TA_CENTER)
    p.x -= width / 2;
  else if (a & TA_RIGHT)
    p.x -= width;
  if ((a & TA_BASELINE) == TA_BASELINE)
    p.y -= f.ascent;
  else if (a & TA_BOTTOM)
    p.y -= f.height;
  return p;
}

BOOL text_out(DCObj& dc, int x, int y, UINT options, const RECT* rc, LPCSTR s, int n, const int* dx) {
  if (!dc_surface(dc)) return FALSE;
  if (n < 0 || (!s && n > 0)) return FALSE;
  RealFont& f = dc_font(dc);
  // With TA_UPDATECP the current position replaces the x and y arguments, which are then ignored.
  bool cp = dc.st.text_align & TA_UPDATECP;
  POINT ref = to_device(dc.st, cp ? dc.st.cur_pos.x : x, cp ? dc.st.cur_pos.y : y);
  std::vector<int> ddx;
  if (dx) ddx.assign(dx, dx + n);
  int width = run_width(dc, f, s, n, dx ? ddx.data() : nullptr);
  POINT at = aligned_origin(dc, f, ref, width);
  RECT box{};
  bool has_box = false;
  if (rc) {
    box = to_device_rect(dc.st, rc->left, rc->top, rc->right, rc->bottom);
    // The rectangle is filled even when n is 0, so a call without text can serve as a plain fill.
    if (options & ETO_OPAQUE) {
      Surface* surf = dc_surface(dc);
      uint32_t bk = physical(&dc, surf->bpp(), dc.st.bk_color);
      const Region& clip = effective_clip(dc);
      for (int py = box.top; py < box.bottom; ++py)
        clip.for_each_span(py + dc.origin.y, box.left + dc.origin.x, box.right + dc.origin.x,
                           [&](int l, int r) {
                             for (int px = l; px < r; ++px) surf->set(px, py + dc.origin.y, bk);
                           });
      note_written(dc, {box.left + dc.origin.x, box.top + dc.origin.y, box.right + dc.origin.x,
                        box.bottom + dc.origin.y});
    }
    // ETO_CLIPPED has an effect only together with a rectangle.
    has_box = options & ETO_CLIPPED;
  }
  if (n > 0) {
    // Logs the reference point before alignment, unlike DrawText, which logs the start of the
    // aligned line.
    record_text(dc, std::string(s, size_t(n)), ref.x, ref.y);
    // The cell background is left out when ETO_OPAQUE has already filled the rectangle, even where
    // the text extends past it.
    draw_run(dc, at.x, at.y, s, n, dx ? ddx.data() : nullptr,
             dc.st.bk_mode == OPAQUE && !(options & ETO_OPAQUE && rc), has_box ? &box : nullptr);
  }
  if (cp) {
    UINT a = dc.st.text_align;
    int lw = to_logical_w(dc.st, width);
    // Centred text leaves the position alone. Otherwise a logical width of 40 moves it from 100 to
    // 140, or to 60 with TA_RIGHT, ready for the next run on that side.
    if ((a & TA_CENTER) != TA_CENTER) dc.st.cur_pos.x += (a & TA_RIGHT) ? -lw : lw;
  }
  return TRUE;
}

}  // namespace win::gdi

namespace win {
// Hands out the live log, which the next text call may trim or reallocate; copy entries that must
// outlast it.
const std::vector<DrawnText>& gdi_drawn_texts() { return gdi::g_texts; }
}  // namespace win

namespace win::gdi {
void clear_drawn_texts() { g_texts.clear(); }
}  // namespace win::gdi

using namespace win;
using namespace win::gdi;

// Only stores the description; glyphs are made when dc_font first needs them, since the device
// height depends on the DC.
HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  if (should_fail(GdiFail::Font)) return nullptr;
  auto f = std::make_unique<FontObj>();
  f->lf = *lf;
  // The caller's array may be filled to the last byte, so the terminator is forced on the copy.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return mk<HFONT>(add_object(std::move(f)));
}

HFONT CreateFont(int height, int width, int esc, int orient, int weight, BYTE italic,
                 BYTE underline, BYTE strike, BYTE charset, BYTE outp, BYTE clipp, BYTE quality,
                 BYTE pitch, LPCSTR face) {
  LOGFONT lf{};
  // The integer arguments are narrowed to 16 bits, so a height of 40000 would be stored as -25536.
  lf.lfHeight = SHORT(height);
  lf.lfWidth = SHORT(width);
  lf.lfEscapement = SHORT(esc);
  lf.lfOrientation = SHORT(orient);
  lf.lfWeight = SHORT(weight);
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = outp;
  lf.lfClipPrecision = clipp;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitch;
  // lf starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the name stays terminated. A
  // null face leaves it empty.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return FALSE;
  return text_out(*dc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count,
                const int* dx) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return FALSE;
  // A count above INT_MAX turns negative here and is refused by text_out.
  return text_out(*dc, x, y, options, rc, text, int(count), dx);
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
  DCObj* dc = get_dc(hdc);
  if (!dc || count < 0 || (!text && count > 0)) return 0;
  RealFont& f = dc_font(*dc);
  int w = to_logical_w(dc->st, run_width(*dc, f, text, count, nullptr));
  int h = to_logical_h(dc->st, f.height);
  // Width goes in the low word and height in the high word, so 40 by 16 is 0x00100028. Each keeps
  // only its low 16 bits.
  return DWORD(MAKELONG(WORD(w), WORD(h)));
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  if (!size) return FALSE;
  DCObj* dc = get_dc(hdc);
  // These checks repeat those of GetTextExtent because its result of 0 does not tell this function
  // why it failed.
  if (!dc || count < 0 || (!text && count > 0)) return FALSE;
  DWORD e = GetTextExtent(hdc, text, count);
  *size = {LOWORD(e), HIWORD(e)};
  return TRUE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !tm) return FALSE;
  RealFont& f = dc_font(*dc);
  const DcState& st = dc->st;
  *tm = TEXTMETRIC{};
  tm->tmHeight = SHORT(to_logical_h(st, f.height));
  tm->tmAscent = SHORT(to_logical_h(st, f.ascent));
  // Subtracting the rounded values keeps ascent plus descent equal to height. Height 16 and ascent
  // 13 at half scale round to 8 and 7, leaving 1; rounding the descent of 3 separately would give
  // 2 and a sum of 9.
  tm->tmDescent = SHORT(tm->tmHeight - tm->tmAscent);
  tm->tmInternalLeading = SHORT(to_logical_h(st, f.internal_leading));
  tm->tmExternalLeading = SHORT(to_logical_h(st, f.external_leading));
  tm->tmAveCharWidth = SHORT(to_logical_w(st, f.average));
  tm->tmMaxCharWidth = SHORT(to_logical_w(st, f.max_width));
  tm->tmWeight = SHORT(f.weight);
  tm->tmItalic = f.italic;
  tm->tmUnderlined = f.underline;
  tm->tmStruckOut = f.strike;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x80;
  tm->tmBreakChar = 0x20;
  tm->tmPitchAndFamily = f.pitch_family;
  tm->tmCharSet = f.charset;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  return TRUE;
}

int GetTextFace(HDC hdc, int size, LPSTR face) {
  DCObj* dc = get_dc(hdc);
  if (!dc) return 0;
  const std::string& name = dc_font(*dc).face;
  // A null buffer asks for the size needed, terminator included, while a copy returns the length
  // without it. For a five-letter name that is 6, and a buffer of 4 receives three letters and
  // returns 3.
  if (!face) return int(name.size()) + 1;
  if (size <= 0) return 0;
  size_t n = std::min(name.size(), size_t(size - 1));
  std::memcpy(face, name.data(), n);
  face[n] = 0;
  return int(n);
}

// The array needs last - first + 1 entries. The widths leave out char_extra, which GetTextExtent
// does include.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  RealFont& f = dc_font(*dc);
  for (UINT c = first; c <= last; ++c) widths[c - first] = to_logical_w(dc->st, f.advance(uint8_t(c)));
  return TRUE;
}

namespace {

// One output line, ready for draw_run: text has its prefixes removed, and width is in device
// units.
struct Line {
  std::string text;
  int mark = -1;  // index of the prefixed character
  int width = 0;
};

// Text with '&' prefixes resolved, tabs expanded when asked.
Line shape_line(DCObj& dc, const RealFont& f, const std::string& raw, UINT fmt) {
  Line l;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // "&Open" becomes "Open" with mark 0, and "A&&B" becomes "A&B" with no mark. A single '&' at
    // the very end vanishes, and of several prefixes the last one sets the mark.
    if (!(fmt & DT_NOPREFIX) && c == '&') {
      if (i + 1 < raw.size() && raw[i + 1] == '&') {
        l.text += '&';
        ++i;
        continue;
      }
      if (i + 1 < raw.size()) l.mark = int(l.text.size());
      continue;
    }
    l.text += c;
  }
  if (fmt & DT_EXPANDTABS) {
    std::string out;
    int w = 0, tab = 8 * f.average;
    int mark = l.mark;
    for (size_t i = 0; i < l.text.size(); ++i) {
      if (l.text[i] == '\t') {
        // Picks the next stop strictly beyond w: with an average width of 6 the stops are 48
        // apart, so both 48 and 50 lead to 96. Whole spaces fill the gap, so the text may resume
        // slightly past the stop.
        int next = tab > 0 ? (w / tab + 1) * tab : w;
        while (w < next && f.advance(' ') > 0) {
          out += ' ';
          w += f.advance(' ') + dc.st.char_extra;
        }
        if (int(i) < l.mark) mark += int(out.size()) - int(i) - 1;
        continue;
      }
      out += l.text[i];
      w += f.advance(uint8_t(l.text[i])) + dc.st.char_extra;
    }
    l.text = out;
    l.mark = mark;
  }
  // Measured after prefixes and tabs are resolved, so that alignment and wrapping use the width
  // draw_run will paint.
  l.width = run_width(dc, f, l.text.data(), int(l.text.size()), nullptr);
  return l;
}

}  // namespace

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT fmt) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !rc || !text) return 0;
  std::string s = count < 0 ? std::string(text) : std::string(text, size_t(count));
  RealFont& f = dc_font(*dc);
  RECT box = to_device_rect(dc->st, rc->left, rc->top, rc->right, rc->bottom);
  int box_w = box.right - box.left;
  int line_h = f.height + ((fmt & DT_EXTERNALLEADING) ? f.external_leading : 0);
  // Paragraphs, then words.
  std::vector<std::string> paras;
  // Line breaks stay in the string in this mode, and draw_run shows them as spaces.
  if (fmt & DT_SINGLELINE) {
    paras.push_back(s);
  } else {
    size_t at = 0;
    while (true) {
      // A trailing newline yields one more, empty paragraph, which still adds a line to the
      // height.
      size_t nl = s.find('\n', at);
      std::string p = s.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      if (!p.empty() && p.back() == '\r') p.pop_back();
      paras.push_back(p);
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
  }
  std::vector<Line> lines;
  for (const std::string& p : paras) {
    if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE)) {
      lines.push_back(shape_line(*dc, f, p, fmt));
      continue;
    }
    std::string cur;
    size_t i = 0;
    // Tells the first word from a later one while cur is still empty, so leading spaces survive: "
    // a" splits into "" and "a" and is joined again as " a".
    bool any = false;
    while (i <= p.size()) {
      size_t sp = p.find(' ', i);
      std::string word = p.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
      std::string trial = cur.empty() && !any ? word : cur + " " + word;
      // The trial line is shaped in full because prefixes and tabs change its width. With words of
      // 20, spaces of 5 and a box of 50, two words take 45 and a third starts a new line. A word
      // too wide for the box stays whole, as an empty cur never breaks.
      if (!cur.empty() && shape_line(*dc, f, trial, fmt).width > box_w) {
        lines.push_back(shape_line(*dc, f, cur, fmt));
        cur = word;
      } else {
        cur = trial;
      }
      any = true;
      if (sp == std::string::npos) break;
      i = sp + 1;
    }
    // Flushes the last line, and gives an empty paragraph its one blank line.
    lines.push_back(shape_line(*dc, f, cur, fmt));
  }
  int total_h = int(lines.size()) * line_h;
  // Only right and bottom of the rectangle change, converted back to logical units, and nothing is
  // drawn.
  if (fmt & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    rc->right = rc->left + to_logical_w(dc->st, widest);
    rc->bottom = rc->top + to_logical_h(dc->st, total_h);
    return to_logical_h(dc->st, total_h);
  }
  int y = box.top;
  // Vertical alignment applies to single lines only. In a box from 0 to 40 a 16-high line starts
  // at 24 with DT_BOTTOM and at 12 with DT_VCENTER.
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_BOTTOM)
      y = box.bottom - line_h;
    else if (fmt & DT_VCENTER)
      y = box.top + (box.bottom - box.top - line_h) / 2;
  }
  const RECT* clip = (fmt & DT_NOCLIP) ? nullptr : &box;
  for (const Line& l : lines) {
    int x = box.left;
    if (fmt & DT_CENTER)
      x = box.left + (box_w - l.width) / 2;
    else if (fmt & DT_RIGHT)
      x = box.right - l.width;
    // Blank lines are neither logged nor drawn, but still move y down.
    if (!l.text.empty()) {
      record_text(*dc, l.text, x, y);
      draw_run(*dc, x, y, l.text.data(), int(l.text.size()), nullptr, dc->st.bk_mode == OPAQUE, clip,
               l.mark);
    }
    y += line_h;
  }
  return to_logical_h(dc->st, total_h);
}

BOOL GrayString(HDC hdc, HBRUSH hbr, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y,
                int w, int h) {
  DCObj* dc = get_dc(hdc);
  if (!dc || !dc_surface(*dc)) return FALSE;
  // No brush means the DC's text colour, while a handle that is not a brush fails the call.
  auto* brush = hbr ? get_as<BrushObj>(hbr, ObjType::Brush) : nullptr;
  if (hbr && !brush) return FALSE;
  COLORREF colour = brush ? brush->lb.lbColor : dc->st.text_color;
  if (proc) {
    WIN_LOG("gdi", "GrayString: output procedures are not supported");
    return FALSE;
  }
  // Without an output procedure, data is taken as a pointer to the string itself, and a count of 0
  // means it is null-terminated.
  const char* s = reinterpret_cast<const char*>(data);
  if (!s) return FALSE;
  if (count == 0) count = int(std::strlen(s));
  (void)w;
  (void)h;
  // Draw the text into a mono mask, then copy its ink through a 50 % checkerboard.
  RealFont& f = dc_font(*dc);
  int width = run_width(*dc, f, s, count, nullptr);
  // Nothing to draw counts as success, and leaving here avoids asking for a bitmap without width.
  if (width <= 0) return TRUE;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(width, f.height, 1, 1, nullptr);
  if (!mem || !bm) {
    if (mem) DeleteDC(mem);
    if (bm) DeleteObject(bm);
    return FALSE;
  }
  HGDIOBJ old = SelectObject(mem, bm);
  DCObj* m = get_dc(mem);
  // The font is lent by writing the state directly rather than through SelectObject, so the stock
  // font is put back by hand before DeleteDC.
  m->st.font = dc->st.font;
  m->st.text_color = RGB(255, 255, 255);
  m->st.bk_mode = TRANSPARENT;
  draw_run(*m, 0, 0, s, count, nullptr, false, nullptr);
  Surface& mask = *gdi_bitmap_surface(bm);
  Surface* surf = dc_surface(*dc);
  uint32_t ink = physical(dc, surf->bpp(), colour);
  POINT at = to_device(dc->st, x, y);
  const Region& clip = effective_clip(*dc);
  for (int j = 0; j < mask.height(); ++j)
    for (int i = 0; i < mask.width(); ++i) {
      int px = at.x + i + dc->origin.x, py = at.y + j + dc->origin.y;
      // The pattern follows surface coordinates, not the string: (10,4) is drawn and (11,4)
      // skipped, so neighbouring strings share one checkerboard.
      if (mask.get(i, j) && ((px + py) % 2 == 0) && clip.contains(px, py)) surf->set(px, py, ink);
    }
  note_written(*dc, {at.x + dc->origin.x, at.y + dc->origin.y, at.x + width + dc->origin.x,
                     at.y + f.height + dc->origin.y});
  m->st.font = stock(SYSTEM_FONT);
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  return TRUE;
}
