// The non-client look of Windows 3.1: frames, the caption with its system-menu box and its
// minimise and maximise boxes, the menu bar and window scroll bars, drawn through the window DC.
#include <algorithm>

#include "user/user_state.h"
#include "win/gdi.h"

namespace win::user {
namespace {

// Empty or inverted rectangles draw nothing, so callers can pass strips that have shrunk away in a
// tiny window. The brush lasts for this one call.
void fill(HDC hdc, RECT r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

// The four one-pixel strips lie inside r. Right and bottom are exclusive, so the far edges land on
// r.right - 1 and r.bottom - 1.
void frame(HDC hdc, RECT r, COLORREF c) {
  fill(hdc, RECT{r.left, r.top, r.right, r.top + 1}, c);
  fill(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
  fill(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
  fill(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
}

// A solid triangle of rows, pointing up or down, centred in r.
void triangle(HDC hdc, RECT r, bool up, COLORREF c) {
  // The triangle takes a quarter of the height, and at least one row. In a 20 by 20 box at the
  // origin cx is 10, rows is 5 and top is 7; pointing up, the rows are 1, 3, 5, 7 and 9 pixels
  // wide, because each spans 2 * half + 1.
  int cx = (r.left + r.right) / 2, rows = std::max(1, (r.bottom - r.top) / 4);
  int top = (r.top + r.bottom - rows) / 2;
  for (int i = 0; i < rows; ++i) {
    int half = up ? i : rows - 1 - i;
    fill(hdc, RECT{cx - half - 1, top + i, cx + half, top + i + 1}, c);
  }
}

void button_box(HDC hdc, RECT r) {
  fill(hdc, r, GetSysColor(COLOR_BTNFACE));
  // The highlight strips stop one pixel short of the far corners, which leaves the top-right and
  // bottom-left pixels to the shadow.
  fill(hdc, RECT{r.left, r.top, r.right - 1, r.top + 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
  fill(hdc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
  fill(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
  fill(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
}

void scroll_bar(HDC hdc, RECT r, bool vertical) {
  fill(hdc, r, GetSysColor(COLOR_SCROLLBAR));
  frame(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
  // The bar's thickness is also the length of its end buttons, which makes them square. They are
  // drawn after the frame and cover its lines at both ends.
  int n = vertical ? r.right - r.left : r.bottom - r.top;
  RECT a = vertical ? RECT{r.left, r.top, r.right, r.top + n} : RECT{r.left, r.top, r.left + n, r.bottom};
  RECT b = vertical ? RECT{r.left, r.bottom - n, r.right, r.bottom}
                    : RECT{r.right - n, r.top, r.right, r.bottom};
  button_box(hdc, a);
  button_box(hdc, b);
  if (vertical) {
    triangle(hdc, a, true, GetSysColor(COLOR_BTNTEXT));
    triangle(hdc, b, false, GetSysColor(COLOR_BTNTEXT));
  }
}

}  // namespace

void default_nc_paint(Hw h) {
  Window* w = find(h);
  if (!w) return;
  RECT wr = window_rect_screen(*w), cr = client_rect_screen(*w);
  // Equal rectangles mean there is no non-client area, so no DC is needed.
  if (EqualRect(&wr, &cr)) return;
  HDC hdc = GetWindowDC(hw(h));
  if (!hdc) return;
  int W = wr.right - wr.left, H = wr.bottom - wr.top;
  // From here on coordinates are relative to the window's top-left corner, which is the origin of
  // the window DC.
  RECT all{0, 0, W, H};
  bool active = w->nc_active;
  DWORD style = w->style;
  Frame f = frame_of(style, w->ex_style, false);
  // The bottom thickness serves for the top edge too; the caption and menu heights are added
  // separately through y.
  int fx = f.left, fy = f.bottom;
  COLORREF line = GetSysColor(COLOR_WINDOWFRAME);
  if (style & WS_THICKFRAME) {
    COLORREF band = GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    fill(hdc, RECT{0, 0, W, fy}, band);
    fill(hdc, RECT{0, H - fy, W, H}, band);
    fill(hdc, RECT{0, 0, fx, H}, band);
    fill(hdc, RECT{W - fx, 0, W, H}, band);
    frame(hdc, all, line);
    // The inner line falls on the innermost pixel of the band. With fx 4 and W 100 it runs at x 3
    // and x 96, while the interior spans 4 to 95.
    frame(hdc, RECT{fx - 1, fy - 1, W - fx + 1, H - fy + 1}, line);
  } else if (fx > 1) {
    COLORREF band = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    fill(hdc, RECT{0, 0, W, fy}, band);
    fill(hdc, RECT{0, H - fy, W, H}, band);
    fill(hdc, RECT{0, 0, fx, H}, band);
    fill(hdc, RECT{W - fx, 0, W, H}, band);
    frame(hdc, all, line);
  } else if (fx == 1) {
    frame(hdc, all, line);
  }
  int y = fy;
  // WS_CAPTION is made of two style bits, so both must be set; a plain border shares one of them
  // and has no caption.
  if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_MINIMIZE)) {
    int cap = metric(SM_CYCAPTION), bx = metric(SM_CXSIZE);
    // The band gives up its last row to the separating line drawn below it.
    RECT band{fx, y, W - fx, y + cap - 1};
    fill(hdc, band, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    fill(hdc, RECT{fx, y + cap - 1, W - fx, y + cap}, line);
    RECT text = band;
    if (style & WS_SYSMENU) {
      RECT box{band.left, band.top, band.left + bx, band.bottom};
      fill(hdc, box, GetSysColor(COLOR_BTNFACE));
      fill(hdc, RECT{box.right - 1, box.top, box.right, box.bottom}, line);
      int mid = (box.top + box.bottom) / 2;
      // The box's last column is the separator, hence 4 on the right against 3 on the left: a box
      // 18 wide gets a bar from 3 to 14 with three free pixels on either side. The bar is three
      // rows high, so its frame leaves one highlight row.
      RECT bar{box.left + 3, mid - 1, box.right - 4, mid + 2};
      fill(hdc, bar, GetSysColor(COLOR_BTNHIGHLIGHT));
      frame(hdc, bar, line);
      text.left = box.right;
    }
    // This edge moves left as boxes are placed. With bx 18 and a band ending at 200, the maximise
    // box is 182 to 200, its line is at 181, and the minimise box is 163 to 181. Without a
    // maximise box the minimise box takes the outer place.
    int right = band.right;
    if (style & WS_MAXIMIZEBOX) {
      RECT box{right - bx, band.top, right, band.bottom};
      button_box(hdc, box);
      fill(hdc, RECT{box.left - 1, box.top, box.left, box.bottom}, line);
      if (style & WS_MAXIMIZE) {
        // A maximised window shows two smaller triangles, up over down, each sized from its half
        // of the box.
        RECT upper{box.left, box.top, box.right, (box.top + box.bottom) / 2 + 1};
        RECT lower{box.left, (box.top + box.bottom) / 2, box.right, box.bottom};
        triangle(hdc, upper, true, GetSysColor(COLOR_BTNTEXT));
        triangle(hdc, lower, false, GetSysColor(COLOR_BTNTEXT));
      } else {
        triangle(hdc, box, true, GetSysColor(COLOR_BTNTEXT));
      }
      right = box.left - 1;
    }
    if (style & WS_MINIMIZEBOX) {
      RECT box{right - bx, band.top, right, band.bottom};
      button_box(hdc, box);
      fill(hdc, RECT{box.left - 1, box.top, box.left, box.bottom}, line);
      triangle(hdc, box, false, GetSysColor(COLOR_BTNTEXT));
      right = box.left - 1;
    }
    // The title is centred in what the boxes leave free, not across the whole caption.
    text.right = right;
    if (!w->text.empty()) {
      SetBkMode(hdc, TRANSPARENT);
      SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      DrawText(hdc, w->text.c_str(), int(w->text.size()), &text,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    y += cap;
  }
  if (!w->is_child() && w->menu) {
    RECT bar{fx, y, W - fx, y + metric(SM_CYMENU)};
    draw_menu_bar(h, hdc, bar);
    y = bar.bottom;
  }
  // Client edges in window coordinates. The scroll bars lie just outside them, to the right of
  // c.right and below c.bottom.
  RECT c{cr.left - wr.left, cr.top - wr.top, cr.right - wr.left, cr.bottom - wr.top};
  if (style & WS_VSCROLL)
    scroll_bar(hdc, RECT{c.right, c.top, c.right + metric(SM_CXVSCROLL), c.bottom}, true);
  if (style & WS_HSCROLL)
    scroll_bar(hdc, RECT{c.left, c.bottom, c.right, c.bottom + metric(SM_CYHSCROLL)}, false);
  // With both bars present, neither covers the corner where they would meet.
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
    fill(hdc, RECT{c.right, c.bottom, c.right + metric(SM_CXVSCROLL),
                   c.bottom + metric(SM_CYHSCROLL)},
         GetSysColor(COLOR_BTNFACE));
  ReleaseDC(hw(h), hdc);
}

}  // namespace win::user
