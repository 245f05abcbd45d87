// The move and size loops of SC_MOVE and SC_SIZE: the window follows the mouse (or the arrow keys,
// 8 pixels a press) until the button goes up or Enter; Esc puts it back. Messages pass through
// CallMsgFilter(MSGF_MOVE / MSGF_SIZE); sizes stay within WM_GETMINMAXINFO's tracking limits.
// Unlike Windows 3.1 no outline is drawn: the window itself moves at the end.
#include <algorithm>

#include "user/user_state.h"
#include "winplat/user.h"

namespace win::user {

void move_size_loop(Hw h, WPARAM sc, LPARAM lp) {
  Window* w = find(h);
  if (!w) return;
  bool moving = (sc & 0xFFF0) == SC_MOVE;
  if (w->style & (moving ? WS_MAXIMIZE : (WS_MAXIMIZE | WS_MINIMIZE))) return;
  if (!moving && !(w->style & WS_THICKFRAME)) return;
  // Which edges follow: from the hit code of a mouse start (SC_SIZE + HTLEFT - 9 .. + 8).
  int edge = int(sc & 0x000F);
  bool left = false, right = false, top = false, bottom = false;
  if (!moving) {
    int ht = edge ? edge + HTLEFT - 1 : HTBOTTOMRIGHT;
    left = ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT;
    right = ht == HTRIGHT || ht == HTTOPRIGHT || ht == HTBOTTOMRIGHT;
    top = ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT;
    bottom = ht == HTBOTTOM || ht == HTBOTTOMLEFT || ht == HTBOTTOMRIGHT;
  }
  MINMAXINFO mmi = default_minmax(*w);
  if (!moving) {
    send(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    if (!(w = find(h))) return;
  }
  RECT start = w->rect, now = start;
  POINT anchor = lp ? MAKEPOINT(lp) : cursor_pos();
  POINT delta{0, 0};
  HWND prev_capture = SetCapture(hw(h));
  bool apply = false, done = false;
  auto follow = [&] {
    now = start;
    if (moving) {
      OffsetRect(&now, delta.x, delta.y);
      return;
    }
    if (left) now.left = std::clamp(int(start.left + delta.x), int(start.right - mmi.ptMaxTrackSize.x),
                                    int(start.right - mmi.ptMinTrackSize.x));
    if (right) now.right = std::clamp(int(start.right + delta.x), int(start.left + mmi.ptMinTrackSize.x),
                                      int(start.left + mmi.ptMaxTrackSize.x));
    if (top) now.top = std::clamp(int(start.top + delta.y), int(start.bottom - mmi.ptMaxTrackSize.y),
                                  int(start.bottom - mmi.ptMinTrackSize.y));
    if (bottom) now.bottom = std::clamp(int(start.bottom + delta.y), int(start.top + mmi.ptMinTrackSize.y),
                                        int(start.top + mmi.ptMaxTrackSize.y));
  };
  {
    LoopScope scope(LoopKind::Other, hw(h));
    MSG m;
    while (!done && find(h)) {
      if (!GetMessage(&m, nullptr, 0, 0)) {
        PostQuitMessage(int(m.wParam));
        break;
      }
      if (CallMsgFilter(&m, moving ? MSGF_MOVE : MSGF_SIZE)) continue;
      switch (m.message) {
        case WM_MOUSEMOVE:
          delta = POINT{m.pt.x - anchor.x, m.pt.y - anchor.y};
          follow();
          break;
        case WM_LBUTTONUP:
          delta = POINT{m.pt.x - anchor.x, m.pt.y - anchor.y};
          follow();
          apply = done = true;
          break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
          switch (m.wParam) {
            case VK_ESCAPE: done = true; break;
            case VK_RETURN: apply = done = true; break;
            case VK_LEFT: delta.x -= 8; follow(); break;
            case VK_RIGHT: delta.x += 8; follow(); break;
            case VK_UP: delta.y -= 8; follow(); break;
            case VK_DOWN: delta.y += 8; follow(); break;
          }
          break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
          break;
        default: DispatchMessage(&m);
      }
    }
  }
  if (GetCapture() == hw(h)) {
    if (prev_capture)
      SetCapture(prev_capture);
    else
      ReleaseCapture();
  }
  if (apply && find(h) && !EqualRect(&now, &start))
    set_window_pos(h, nullptr, now.left, now.top, now.right - now.left, now.bottom - now.top,
                   SWP_NOZORDER | SWP_NOACTIVATE, false);
}

}  // namespace win::user
