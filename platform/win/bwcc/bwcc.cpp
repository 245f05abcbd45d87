// BWCC.DLL: the "BorDlg" dialog class, the dialog pattern brush, the dialog-box entries the
// framework calls by ordinal, and a default window procedure giving plain windows the dialog look.
//
// The pattern brush is one brush for the process; a program's DeleteObject of it is not refused
// here (GDI has no permanent objects for modules): the brush is made again on the next use.
// TODO: a permanent brush once GDI offers one.
#include <cstring>

#include "bwcc_internal.h"
#include "winplat/dialog.h"

namespace bwcc {
namespace {

// Supplies the grey dialog look through shared brushes that are built on first use, tested at each
// request and freed in BwccWep. BwccLibMain registers the dialog class and the controls. For
// colour and erase messages bordlg_proc asks the program's dialog procedure first and then falls
// back to these brushes; DefDlgProc handles the rest. BorDefaultWindowProc offers the same colours
// to windows that have no dialog procedure.
HBRUSH g_pattern = nullptr;
HBITMAP g_pattern_bits = nullptr;
HBRUSH g_grey = nullptr;
// Kept from loading, because the classes have to be unregistered under the same module.
HINSTANCE g_instance = nullptr;

// 8 x 8: light grey with a white and a dark grey dot per cell, so that the phase shows.
bool pattern_pixel_light(int x, int y) { return x == 0 && y == 0; }
bool pattern_pixel_dark(int x, int y) { return x == 4 && y == 4; }

// GetObject returns 0 for a handle that is no longer an object. The size passed must fit the
// 32-byte buffer.
bool alive(HGDIOBJ obj, int size) {
  if (!obj) return false;
  char buf[32];
  return GetObject(obj, size, buf) != 0;
}

LRESULT CALLBACK bordlg_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace

HBRUSH pattern_brush() {
  if (g_pattern && alive(g_pattern, sizeof(LOGBRUSH))) return g_pattern;
  // Reached with old bits when the brush was deleted from outside; freeing them here keeps each
  // rebuild from leaking a bitmap.
  if (g_pattern_bits) DeleteObject(g_pattern_bits);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  g_pattern_bits = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(mem, g_pattern_bits);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      SetPixel(mem, x, y,
               pattern_pixel_light(x, y) ? kLight : pattern_pixel_dark(x, y) ? kShadow : kFace);
  // The bitmap has to be out of the DC before the brush is made from it.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  g_pattern = CreatePatternBrush(g_pattern_bits);
  return g_pattern;
}

HBRUSH grey_brush() {
  if (!g_grey || !alive(g_grey, sizeof(LOGBRUSH))) g_grey = CreateSolidBrush(kFace);
  return g_grey;
}

HBRUSH fallback_color(HDC dc, UINT type) {
  switch (type) {
    case CTLCOLOR_DLG:
      return pattern_brush();
    case CTLCOLOR_STATIC:
    case CTLCOLOR_BTN:
      if (dc) {
        // Text drawn with an opaque background then blends into the grey brush returned below.
        SetBkColor(dc, kFace);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      }
      return grey_brush();
    default:
      // Makes the window procedures here go on to DefWindowProc. The controls ask only for the
      // static and button kinds, so they always get past this.
      return nullptr;
  }
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// LineTo leaves out its end point, so each side starts on the corner the previous one left open.
// In a 10 by 10 rectangle at 0 the last line runs from (9, 9) through (0, 9), turning the lower
// left corner dark.
void bevel(HDC dc, RECT r, COLORREF light, COLORREF dark) {
  line(dc, r.left, r.bottom - 1, r.left, r.top, light);
  line(dc, r.left, r.top, r.right - 1, r.top, light);
  line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, dark);
  line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, dark);
}

void dotted_rect(HDC dc, const RECT& r) {
  // Sets every second pixel to black instead of inverting, so drawing twice does not remove the
  // frame; the control must be redrawn without it.
  for (int x = r.left; x < r.right; x += 2) {
    SetPixel(dc, x, r.top, RGB(0, 0, 0));
    SetPixel(dc, x, r.bottom - 1, RGB(0, 0, 0));
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    SetPixel(dc, r.left, y, RGB(0, 0, 0));
    SetPixel(dc, r.right - 1, y, RGB(0, 0, 0));
  }
}

std::string window_text(HWND h) {
  int n = GetWindowTextLength(h);
  // One extra byte for the terminating null, cut off again below: "OK" needs 3 bytes and ends with
  // size 2. A failed call gives an empty string.
  std::string s(size_t(n > 0 ? n : 0) + 1, '\0');
  int got = GetWindowText(h, s.data(), int(s.size()));
  s.resize(size_t(got > 0 ? got : 0));
  return s;
}

namespace {

// The dialog procedure alone, as DefDlgProc would call it; false when it left the message.
bool dialog_proc_answer(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& out) {
  auto proc = (DLGPROC)GetWindowLong(h, DWL_DLGPROC);
  if (!proc) return false;
  // Cleared so that a result left by an earlier message is not taken for this one's.
  SetWindowLong(h, DWL_MSGRESULT, 0);
  BOOL r = proc(h, msg, wp, lp);
  if (!r) return false;
  // For WM_CTLCOLOR the procedure returns the brush itself; for other messages its return only
  // says handled, and the result is in DWL_MSGRESULT.
  out = msg == WM_CTLCOLOR ? LRESULT(r) : GetWindowLong(h, DWL_MSGRESULT);
  return true;
}

void fill_pattern(HWND h, HDC dc, HBRUSH brush) {
  RECT rc;
  GetClientRect(h, &rc);
  if (brush == pattern_brush()) {
    POINT o{0, 0};
    ClientToScreen(h, &o);
    // Ties the pattern to the screen instead of the window: a client origin at (13, 22) gives the
    // brush origin (5, 6). The brush must be unrealized first, or the new origin would not take
    // effect.
    UnrealizeObject(brush);
    SetBrushOrg(dc, o.x & 7, o.y & 7);
  }
  FillRect(dc, &rc, brush);
}

LRESULT CALLBACK bordlg_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CTLCOLOR: {
      LRESULT r;
      if (dialog_proc_answer(h, msg, wp, lp, r)) return r;
      if (HBRUSH b = fallback_color((HDC)(UINT_PTR)wp, HIWORD(lp)))
        return (LRESULT)(UINT_PTR)vok_handle_value(b);
      // Not DefDlgProc, which would call the dialog procedure a second time.
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_ERASEBKGND: {
      LRESULT r;
      if (dialog_proc_answer(h, msg, wp, lp, r)) return r;
      auto dc = (HDC)(UINT_PTR)wp;
      // Sent to the window itself, so the program can supply its own background brush; if it does
      // not, the case above answers with the pattern.
      auto b = (HBRUSH)SendMessage(h, WM_CTLCOLOR, wp, MAKELPARAM(vok_handle_value(h), CTLCOLOR_DLG));
      fill_pattern(h, dc, b ? b : pattern_brush());
      return 1;
    }
    default:
      return DefDlgProc(h, msg, wp, lp);
  }
}

// The font is kept as a window property because these windows belong to classes registered
// elsewhere, whose extra bytes cannot be assumed.
constexpr char kFontProp[] = "BwccFont";

bool register_dialog_class(HINSTANCE hinst) {
  WNDCLASS wc{};
  if (GetClassInfo(hinst, "BorDlg", &wc)) return true;
  wc = WNDCLASS{};
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = bordlg_proc;
  // Room for the DWL_ values that dialog_proc_answer() and DefDlgProc use.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = hinst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "BorDlg";
  return RegisterClass(&wc) != 0;
}

}  // namespace
}  // namespace bwcc

using namespace bwcc;

extern "C" {

int BwccLibMain(HINSTANCE hinst, WORD, WORD, LPSTR) {
  g_instance = hinst;
  // A return of 0 reports that a class could not be registered.
  return register_dialog_class(hinst) && register_controls(hinst) ? 1 : 0;
}

int BwccWep(int) {
  for (const char* c : {"BorDlg", "BorShade", "BorStatic", "BorCheck", "BorRadio", "BorBtn"})
    UnregisterClass(c, g_instance);
  if (g_pattern) DeleteObject(g_pattern);
  if (g_pattern_bits) DeleteObject(g_pattern_bits);
  if (g_grey) DeleteObject(g_grey);
  // With the handles cleared, a later request would build new brushes instead of testing deleted
  // ones.
  g_pattern = g_grey = nullptr;
  g_pattern_bits = nullptr;
  return 1;
}

int16_t BorDialogBox(HINSTANCE hinst, LPCSTR tmpl, HWND owner, DLGPROC proc) {
  // Narrowing to 16 bits keeps the failure value -1 intact.
  return int16_t(DialogBox(hinst, tmpl, owner, proc));
}

int16_t BorDialogBoxParam(HINSTANCE hinst, LPCSTR tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return int16_t(DialogBoxParam(hinst, tmpl, owner, proc, param));
}

HWND BorCreateDialogParam(HINSTANCE hinst, LPCSTR tmpl, HWND parent, DLGPROC proc, LPARAM param) {
  return CreateDialogParam(hinst, tmpl, parent, proc, param);
}

HBRUSH BorPatternBrush() { return pattern_brush(); }

LRESULT BorDefaultWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      SetProp(h, kFontProp, nullptr);
      DefWindowProc(h, msg, wp, lp);
      return TRUE;
    case WM_CREATE:
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the update region must be validated or WM_PAINT would keep coming.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_CTLCOLOR:
      if (HBRUSH b = fallback_color((HDC)(UINT_PTR)wp, HIWORD(lp)))
        return (LRESULT)(UINT_PTR)vok_handle_value(b);
      return DefWindowProc(h, msg, wp, lp);
    case WM_SETFONT:
      SetProp(h, kFontProp, (HANDLE)(UINT_PTR)wp);
      return 0;
    case WM_GETFONT:
      return (LRESULT)(UINT_PTR)vok_handle_value(GetProp(h, kFontProp));
    case WM_NCDESTROY:
      // Properties have to be removed before the window is gone; the font itself is not deleted.
      RemoveProp(h, kFontProp);
      return DefWindowProc(h, msg, wp, lp);
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // extern "C"
