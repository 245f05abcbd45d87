/*
 * Gives control classes their common plumbing: class registration, messages to the parent, text
 * and font measurement, simple line drawing and plain-text clipboard access. A control that paints
 * asks ctl_color for its background brush, which comes from the parent window or, failing that,
 * from sys_brush and solid_brush. solid_brush keeps one brush per colour in a static map, so
 * callers share these handles and must not delete them. reset_controls empties that map, after
 * which the next request for a colour creates a new brush.
 */
#include "controls/control_common.h"

#include <cstring>
#include <map>

namespace win::ctl {

void register_control(const char* name, WNDPROC proc, UINT class_style) {
  WNDCLASS wc{};
  if (GetClassInfo(nullptr, name, &wc)) return;
  // GetClassInfo was handed this struct, so it is zeroed again before the fields are filled in.
  wc = WNDCLASS{};
  wc.style = class_style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kExtra;
  wc.lpszClassName = name;
  if (!register_system_class(wc)) CTL_LOG("class \"%s\" not registered", name);
}

DWORD style_of(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
WORD id_of(HWND h) { return WORD(GetDlgCtrlID(h)); }

void notify(HWND h, WORD code) {
  HWND p = GetParent(h);
  // The handle travels in the low word and the code in the high word. SendMessage is synchronous,
  // so the parent's handler has finished, and may have destroyed h, when this returns.
  if (p) SendMessage(p, WM_COMMAND, id_of(h), MAKELPARAM(vok_handle_value(h), code));
}

namespace {
std::map<COLORREF, HBRUSH>& brush_cache() {
  static std::map<COLORREF, HBRUSH> c;
  return c;
}
}  // namespace

void reset_scroll_bars();

void reset_controls() {
  brush_cache().clear();
  reset_scroll_bars();
}

HBRUSH solid_brush(COLORREF c) {
  auto& cache = brush_cache();
  auto it = cache.find(c);
  if (it != cache.end()) return it->second;
  HBRUSH b = CreateSolidBrush(c);
  cache[c] = b;
  return b;
}

HBRUSH sys_brush(int index) { return solid_brush(GetSysColor(index)); }

HBRUSH ctl_color(HWND h, HDC dc, UINT type) {
  HWND p = GetParent(h);
  HBRUSH b = nullptr;
  if (p) b = (HBRUSH)SendMessage(p, WM_CTLCOLOR, (WPARAM)(UINT_PTR)vok_handle_value(dc),
                                  MAKELPARAM(vok_handle_value(h), type));
  // With a parent brush, the text and background colours in dc are left as the parent set them;
  // the defaults below apply only without one.
  if (b) return b;
  if (type == CTLCOLOR_SCROLLBAR) {
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    return sys_brush(COLOR_SCROLLBAR);
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return sys_brush(COLOR_WINDOW);
}

std::string text_of(HWND h) {
  int n = GetWindowTextLength(h);
  // One byte more than the length, for the terminator: 5 characters need 6 bytes, and the resize
  // below cuts back to the count actually copied.
  std::string s(size_t(n > 0 ? n : 0) + 1, '\0');
  int got = GetWindowText(h, s.data(), int(s.size()));
  s.resize(size_t(got > 0 ? got : 0));
  return s;
}

HGDIOBJ select_font(HDC dc, HFONT f) {
  return SelectObject(dc, f ? (HGDIOBJ)f : GetStockObject(SYSTEM_FONT));
}

int font_height(HFONT f) {
  HDC dc = GetDC(nullptr);
  if (!dc) return 16;
  HGDIOBJ old = select_font(dc, f);
  TEXTMETRIC tm{};
  int h = GetTextMetrics(dc, &tm) ? tm.tmHeight : 16;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return h;
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void focus_rect(HDC dc, const RECT& r) {
  for (int x = r.left; x < r.right; x += 2) {
    SetPixel(dc, x, r.top, RGB(0, 0, 0));
    SetPixel(dc, x, r.bottom - 1, RGB(0, 0, 0));
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    SetPixel(dc, r.left, y, RGB(0, 0, 0));
    SetPixel(dc, r.right - 1, y, RGB(0, 0, 0));
  }
}

void bevel(HDC dc, const RECT& r, COLORREF light, COLORREF dark) {
  line(dc, r.left, r.bottom - 1, r.left, r.top, light);
  line(dc, r.left, r.top, r.right - 1, r.top, light);
  line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, dark);
  // LineTo leaves out its end pixel, so the target is left - 1 to reach the left column. Drawn
  // last, this line makes the bottom-left corner dark.
  line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, dark);
}

void draw_label(HWND h, HDC dc, const std::string& text, RECT r, UINT format) {
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), int(text.size()), &r, format);
}

}  // namespace win::ctl

namespace win::dlg {

bool put_clipboard_text(HWND hwnd, const std::string& text) {
  if (!OpenClipboard(hwnd)) return false;
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, DWORD(text.size() + 1));
  char* p = g ? (char*)GlobalLock(g) : nullptr;
  if (p) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(g);
    // On success the clipboard owns the block, so it is not freed here.
    SetClipboardData(CF_TEXT, g);
  }
  CloseClipboard();
  return p != nullptr;
}

std::string get_clipboard_text(HWND hwnd) {
  std::string out;
  if (!OpenClipboard(hwnd)) return out;
  HANDLE g = GetClipboardData(CF_TEXT);
  const char* p = g ? (const char*)GlobalLock(g) : nullptr;
  if (p) {
    // GlobalSize bounds the scan in case the block holds no terminator.
    out.assign(p, strnlen(p, GlobalSize(g)));
    GlobalUnlock(g);
  }
  CloseClipboard();
  return out;
}

}  // namespace win::dlg
