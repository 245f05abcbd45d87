// DefWindowProc: the default answer to every message.
#include <algorithm>
#include <cstring>

#include "user/user_state.h"

namespace win::user {
namespace {

// Gives windows their default behaviour: it works out which part of the frame lies under a point,
// turns frame clicks and system keys into WM_SYSCOMMAND, and carries those commands out. A press
// on the frame moves in steps, from hit code to non-client message to system command to action.
// The steps are sent as messages, so the window's own procedure can step in between. Text, style
// and last reported size live in the shared Window record, which a handler may destroy during a
// send.
int nc_hit_test(Window& w, POINT pt) {
  RECT wr = window_rect_screen(w);
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  RECT cr = client_rect_screen(w);
  if (PtInRect(&cr, pt)) return HTCLIENT;
  if (w.style & WS_MINIMIZE) return HTCAPTION;
  // One horizontal and one vertical thickness serve for opposite sides. Caption and menu heights
  // are not taken from here but added to y further down.
  Frame side = frame_of(w.style, w.ex_style, false);
  int fx = side.left, fy = side.bottom;
  bool thick = (w.style & WS_THICKFRAME) != 0;
  if (pt.x < wr.left + fx || pt.x >= wr.right - fx || pt.y < wr.top + fy ||
      pt.y >= wr.bottom - fy) {
    if (!thick) return HTBORDER;
    // Corners reach one button size along each edge. With the left edge at 100 and cx 18, a point
    // on the top border at x 110 gives HTTOPLEFT, and one at x 118 gives HTTOP.
    int cx = metric(SM_CXSIZE), cy = metric(SM_CYSIZE);
    bool left = pt.x < wr.left + cx, right = pt.x >= wr.right - cx;
    bool top = pt.y < wr.top + cy, bottom = pt.y >= wr.bottom - cy;
    if (pt.y < wr.top + fy) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (pt.y >= wr.bottom - fy) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (pt.x < wr.left + fx) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  // y is the top of the next band still to be tested; it moves down past the caption when there is
  // one.
  int y = wr.top + fy;
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    int cap = metric(SM_CYCAPTION);
    if (pt.y < y + cap) {
      int bx = metric(SM_CXSIZE);
      if ((w.style & WS_SYSMENU) && pt.x < wr.left + fx + bx) return HTSYSMENU;
      // Buttons are peeled off from the right. With right at 300 and bx 18, the maximize box
      // covers 282 to 299 and the minimize box 264 to 281; without a maximize box the minimize box
      // takes 282 to 299.
      int right = wr.right - fx;
      if (w.style & WS_MAXIMIZEBOX) {
        if (pt.x >= right - bx) return HTZOOM;
        right -= bx;
      }
      if ((w.style & WS_MINIMIZEBOX) && pt.x >= right - bx) return HTREDUCE;
      return HTCAPTION;
    }
    y += cap;
  }
  if (!w.is_child() && w.menu && pt.y < y + metric(SM_CYMENU)) return HTMENU;
  // Client points have already returned HTCLIENT, so the bars are looked for just outside the
  // client rectangle.
  if ((w.style & WS_VSCROLL) && pt.x >= cr.right && pt.y >= cr.top && pt.y < cr.bottom)
    return HTVSCROLL;
  if ((w.style & WS_HSCROLL) && pt.y >= cr.bottom && pt.x >= cr.left && pt.x < cr.right)
    return HTHSCROLL;
  if ((w.style & WS_HSCROLL) && (w.style & WS_VSCROLL) && pt.x >= cr.right && pt.y >= cr.bottom)
    return HTGROWBOX;
  return HTNOWHERE;
}

LRESULT sys_command(HWND hwnd, WPARAM wp, LPARAM lp) {
  // The low four bits carry a hit code or sizing direction, so they are masked for the choice
  // only: SC_MOVE | HTCAPTION is 0xF012 and selects 0xF010. The loops still get wp whole.
  switch (wp & 0xFFF0) {
    case SC_CLOSE:
      if (close_blocked(hv(hwnd))) return 0;
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MOUSEMENU:
    case SC_KEYMENU: enter_menu_loop(hv(hwnd), wp, lp); return 0;
    case SC_MOVE:
    case SC_SIZE: move_size_loop(hv(hwnd), wp, lp); return 0;
    default: return 0;
  }
}

}  // namespace
}  // namespace win::user

using namespace win::user;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = find(hwnd);
  if (!w) return 0;
  // w is good only until a handler destroys the window; h can be looked up again afterwards.
  Hw h = w->handle;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = (CREATESTRUCT*)lp;
      // The name may be an integer id packed into a pointer, which must not be read as a string.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto* p = (NCCALCSIZE_PARAMS*)lp;
      if (p) p->rgrc[0] = nc_calc_client(*w, p->rgrc[0]);
      return 0;
    }
    case WM_NCHITTEST: return nc_hit_test(*w, MAKEPOINT(lp));
    case WM_SETTEXT:
      w->text = lp ? (LPCSTR)lp : "";
      caption_changed(h);
      return TRUE;
    case WM_GETTEXT: {
      auto* buf = (LPSTR)lp;
      if (!buf || wp == 0) return 0;
      // wp counts the closing zero. A text of 5 characters with wp 4 copies 3, ends the buffer at
      // index 3 and returns 3. With wp 0 the subtraction would wrap, hence the early return.
      size_t n = std::min(w->text.size(), size_t(wp - 1));
      std::memcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_WINDOWPOSCHANGED: {
      POINT pos{w->client.left, w->client.top};
      SIZE sz{w->client.right - w->client.left, w->client.bottom - w->client.top};
      UINT type = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                  : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                             : SIZE_RESTORED;
      // The first report sends both messages whatever the values are. Later ones send only what
      // differs, and a changed type alone is enough for WM_SIZE.
      bool move = !w->size_reported || pos.x != w->reported_pos.x || pos.y != w->reported_pos.y;
      bool size = !w->size_reported || sz.cx != w->reported_size.cx ||
                  sz.cy != w->reported_size.cy || type != w->reported_type;
      w->size_reported = true;
      if (move) {
        w->reported_pos = pos;
        send(h, WM_MOVE, 0, MAKELPARAM(pos.x, pos.y));
      }
      // The WM_MOVE handler may have destroyed the window, so it is looked up again before its
      // record is written.
      if (size && (w = find(h))) {
        w->reported_size = sz;
        w->reported_type = type;
        send(h, WM_SIZE, type, MAKELPARAM(sz.cx, sz.cy));
      }
      return 0;
    }
    case WM_ACTIVATE:
      // The high word of lp is the minimized flag packed by activate(); a minimized window becomes
      // active without taking the focus.
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(lp)) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE:
      w->nc_active = wp != 0;
      caption_changed(h);
      return TRUE;
    case WM_MOUSEACTIVATE:
      if (w->is_child() && w->parent != state().desktop) {
        // The parent is asked first and a nonzero answer is final, so it can refuse activation on
        // behalf of its children.
        LRESULT r = send(w->parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR: return default_set_cursor(h, wp, lp);
    case WM_ERASEBKGND: return default_erase_background(h, (HDC)(ULONG_PTR)wp);
    case WM_PAINT: default_paint(h); return 0;
    case WM_NCPAINT: default_nc_paint(h); return 0;
    case WM_SYSCOMMAND: return sys_command(hwnd, wp, lp);
    case WM_NCLBUTTONDOWN:
      // The place of the press goes into the low bits of the command. For sizing, HTLEFT (10)
      // becomes direction 1 and HTBOTTOM (15) becomes 6.
      if (wp == HTMENU || wp == HTSYSMENU)
        SendMessage(hwnd, WM_SYSCOMMAND, WPARAM(SC_MOUSEMENU | wp), lp);
      else if (wp == HTCAPTION && !w->is_child())
        SendMessage(hwnd, WM_SYSCOMMAND, WPARAM(SC_MOVE | HTCAPTION), lp);
      else if (wp >= HTLEFT && wp <= HTBOTTOMRIGHT)
        SendMessage(hwnd, WM_SYSCOMMAND, WPARAM(SC_SIZE | (wp - HTLEFT + 1)), lp);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTSYSMENU) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
      } else if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX)) {
        SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      }
      return 0;
    case WM_NCLBUTTONUP:
      // The minimize and maximize boxes act on release; the press has no branch for them.
      if (wp == HTREDUCE) SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lp);
      if (wp == HTZOOM)
        SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 says that Alt is held. It must be tested because keys also arrive as system keys
      // when no window has the focus, and F4 alone must not close anything.
      if (wp == VK_F4 && (lp & 0x20000000)) {
        Hw top = top_level_of(h);
        if (top) send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (wp == VK_F10) {
        Hw top = top_level_of(h);
        if (top) send(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSKEYUP:
      // Releasing Alt opens the menu only when no other key went down in the meantime.
      if (wp == VK_MENU && menu_key_alone()) {
        Hw top = top_level_of(h);
        if (top) send(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      if (wp != VK_ESCAPE && (lp & 0x20000000)) {
        Hw top = top_level_of(h);
        if (top) send(top, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wp));
      }
      return 0;
    case WM_CTLCOLOR: return default_ctl_color((HDC)(ULONG_PTR)wp, HIWORD(lp));
    case WM_SETREDRAW:
      // As in Windows: redrawing off is the visible bit cleared, without any message.
      if (wp)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~DWORD(WS_VISIBLE);
      geometry_changed();
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    default: return 0;
  }
}
