// "ScrollBar" controls and the range and position of windows' own scroll bars.
//
// The bar never moves its own thumb: the receiver of WM_HSCROLL / WM_VSCROLL calls SetScrollPos.
// Window bars keep their numbers here; hiding one (an empty range, ShowScrollBar) takes its style bit
// away so that USER's frame gives the client the room, and a redraw repaints the frame. Known gaps:
// the look of window bars is USER's frame painting (no thumb yet), and the mouse tracking of window
// bars is DefWindowProc's (TODO: USER).
#include <algorithm>
#include <map>

#include "controls/control_common.h"
#include "winplat/casemap.h"

namespace win::ctl {
namespace {

// These defaults apply to window bars; a scroll bar control starts with the empty range 0 to 0 and
// so shows no thumb.
struct Bar {
  int min = 0, max = 100, pos = 0;
  UINT disabled = ESB_ENABLE_BOTH;
};

// The parts along the bar; on a horizontal one, Up and Down stand for left and right. None is both
// a track without a thumb and the state of holding nothing.
enum class Part { None, Up, PageUp, Thumb, PageDown, Down };

struct CtlState {
  Bar bar{0, 0, 0, ESB_ENABLE_BOTH};
  Part held = Part::None;
  // Whether the mouse is still over the held part. While it isn't, the arrow is drawn released and
  // the repeat sends nothing.
  bool inside = false;
  int drag_offset = 0;
  int track_pos = 0;
  bool key_scrolled = false;
};

struct WindowBars {
  Bar bars[2];
  // Marks bars that an empty range took away, so that a later range brings back those and not bars
  // that were absent for another reason.
  bool hidden_by_range[2] = {false, false};
};

std::map<uint16_t, WindowBars>& window_bars() {
  static std::map<uint16_t, WindowBars> m;
  return m;
}

constexpr UINT kRepeatTimer = 0x7F01;
constexpr char kBarsProp[] = "VokScrollBars";

// The bars of a window; a property marks the window they belong to, so that a handle used again
// by a new window starts from the defaults.
WindowBars& window_bars_of(HWND h) {
  WindowBars& wb = window_bars()[vok_handle_value(h)];
  if (!GetProp(h, kBarsProp)) {
    wb = WindowBars();
    SetProp(h, kBarsProp, (HANDLE)1);
  }
  return wb;
}

bool is_scroll_control(HWND h) {
  char b[16] = {};
  GetClassName(h, b, sizeof b);
  return casemap::equal_nocase(b, "ScrollBar");
}

// Finds the numbers behind a bar, or null for a dead window, a control of another class or an
// unknown which. The callers below treat null as "no bar".
Bar* bar_of(HWND h, int which) {
  if (!IsWindow(h)) return nullptr;
  if (which == SB_CTL) {
    if (!is_scroll_control(h)) return nullptr;
    CtlState* s = state_of<CtlState>(h);
    return s ? &s->bar : nullptr;
  }
  if (which != SB_HORZ && which != SB_VERT) return nullptr;
  return &window_bars_of(h).bars[which];
}

bool vertical(HWND h) { return (style_of(h) & SBS_VERT) != 0; }

struct Geometry {
  int length = 0, breadth = 0, arrow = 0, thumb = 0, thumb_at = 0;
};

// Works out the parts in pixels along the bar. For a vertical bar 16 by 100 with a 16-pixel thumb,
// the arrows take 16 each and leave a track of 68. In a range of 0 to 100, position 50 puts the
// thumb at 16 + 50 * 52 / 100 = 42.
Geometry geometry(HWND h, const Bar& b) {
  RECT r;
  GetClientRect(h, &r);
  Geometry g;
  bool v = vertical(h);
  g.length = v ? r.bottom : r.right;
  g.breadth = v ? r.right : r.bottom;
  // On a very short bar the two arrows share the length.
  g.arrow = std::min(g.breadth, g.length / 2);
  int track = g.length - 2 * g.arrow;
  g.thumb = std::min(track, GetSystemMetrics(v ? SM_CYVTHUMB : SM_CXHTHUMB));
  if (track < g.thumb + 2 || b.max <= b.min) {
    g.thumb = 0;  // arrows only (a spin button) or no range
    return g;
  }
  // Computed in long long so that the product can't overflow an int. The division is by a positive
  // number, as empty and reversed ranges have returned above.
  g.thumb_at = g.arrow + int((long long)(b.pos - b.min) * (track - g.thumb) / (b.max - b.min));
  return g;
}

// Looks just at the coordinate along the bar, so a pointer that strays sideways still counts as
// over the part.
Part part_at(HWND h, const Bar& b, POINT p) {
  Geometry g = geometry(h, b);
  int at = vertical(h) ? p.y : p.x;
  if (at < g.arrow) return Part::Up;
  if (at >= g.length - g.arrow) return Part::Down;
  if (!g.thumb) return Part::None;
  if (at < g.thumb_at) return Part::PageUp;
  if (at < g.thumb_at + g.thumb) return Part::Thumb;
  return Part::PageDown;
}

// Packs the message in the 16-bit layout: the code in wParam, the position and the control's
// handle in lParam. The parent may destroy the control while handling it, which is why callers
// check IsWindow before going on.
void send_scroll(HWND h, WORD code, int pos) {
  HWND p = GetParent(h);
  if (!p) return;
  SendMessage(p, vertical(h) ? WM_VSCROLL : WM_HSCROLL, code,
              MAKELPARAM(WORD(pos), vok_handle_value(h)));
}

void arrow(HDC dc, RECT r, bool up_or_left, bool v, bool pressed, bool grey) {
  FillRect(dc, &r, sys_brush(COLOR_BTNFACE));
  FrameRect(dc, &r, solid_brush(RGB(0, 0, 0)));
  RECT in = r;
  InflateRect(&in, -1, -1);
  if (pressed)
    bevel(dc, in, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
  else
    bevel(dc, in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  COLORREF c = grey ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
  // Four lines that widen by one pixel on either side make the triangle; its tip lies two pixels
  // from the centre, on the side it points to.
  for (int k = 0; k < 4; ++k) {
    if (v) {
      int y = up_or_left ? cy - 2 + k : cy + 2 - k;
      line(dc, cx - k, y, cx + k + 1, y, c);
    } else {
      int x = up_or_left ? cx - 2 + k : cx + 2 - k;
      line(dc, x, cy - k, x, cy + k + 1, c);
    }
  }
}

void draw(HWND h, HDC dc) {
  CtlState* s = state_of<CtlState>(h);
  if (!s) return;
  RECT r;
  GetClientRect(h, &r);
  HBRUSH bg = ctl_color(h, dc, CTLCOLOR_SCROLLBAR);
  FillRect(dc, &r, bg);
  bool v = vertical(h);
  Geometry g = geometry(h, s->bar);
  RECT a1 = v ? RECT{0, 0, r.right, g.arrow} : RECT{0, 0, g.arrow, r.bottom};
  RECT a2 = v ? RECT{0, r.bottom - g.arrow, r.right, r.bottom}
              : RECT{r.right - g.arrow, 0, r.right, r.bottom};
  bool off = !IsWindowEnabled(h);
  arrow(dc, a1, true, v, s->held == Part::Up && s->inside,
        off || (s->bar.disabled & ESB_DISABLE_LTUP));
  arrow(dc, a2, false, v, s->held == Part::Down && s->inside,
        off || (s->bar.disabled & ESB_DISABLE_RTDN));
  if (g.thumb) {
    // During a drag the thumb follows the mouse, because the stored position changes just when the
    // receiver calls SetScrollPos.
    int at = s->held == Part::Thumb ? s->track_pos : g.thumb_at;
    RECT t = v ? RECT{0, at, r.right, at + g.thumb} : RECT{at, 0, at + g.thumb, r.bottom};
    FillRect(dc, &t, sys_brush(COLOR_BTNFACE));
    FrameRect(dc, &t, solid_brush(RGB(0, 0, 0)));
    RECT in = t;
    InflateRect(&in, -1, -1);
    bevel(dc, in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
}

void draw_now(HWND h) {
  if (!IsWindowVisible(h)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  draw(h, dc);
  ReleaseDC(h, dc);
}

WORD code_of(Part p) {
  switch (p) {
    case Part::Up: return SB_LINEUP;
    case Part::Down: return SB_LINEDOWN;
    case Part::PageUp: return SB_PAGEUP;
    case Part::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

// The reverse of geometry's thumb position: in its example, a thumb at 42 lies 26 into the 52 free
// pixels and gives 50. Division rounds towards zero, so converting back and forth may lose a step.
int thumb_value(HWND h, CtlState* s, int at) {
  Geometry g = geometry(h, s->bar);
  int track = g.length - 2 * g.arrow - g.thumb;
  if (track <= 0) return s->bar.min;
  int off = std::clamp(at - g.arrow, 0, track);
  return s->bar.min + int((long long)off * (s->bar.max - s->bar.min) / track);
}

LRESULT CALLBACK scroll_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  CtlState* s = state_of<CtlState>(h);
  if (!s && msg != WM_NCCREATE) return DefWindowProc(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      attach_state<CtlState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
      free_state<CtlState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (style_of(h) & WS_TABSTOP) SetFocus(h);
      // The focus change may have destroyed the control, so its state is fetched again.
      if (!IsWindow(h) || !(s = state_of<CtlState>(h))) return 0;
      Part p = part_at(h, s->bar, MAKEPOINT(lp));
      if (p == Part::None) return 0;
      if ((p == Part::Up && (s->bar.disabled & ESB_DISABLE_LTUP)) ||
          (p == Part::Down && (s->bar.disabled & ESB_DISABLE_RTDN)))
        return 0;
      SetCapture(h);
      s->held = p;
      s->inside = true;
      if (p == Part::Thumb) {
        Geometry g = geometry(h, s->bar);
        POINT pt = MAKEPOINT(lp);
        // Keeps the grabbed point of the thumb under the mouse, so the thumb doesn't jump when the
        // drag starts.
        s->drag_offset = (vertical(h) ? pt.y : pt.x) - g.thumb_at;
        s->track_pos = g.thumb_at;
      } else {
        send_scroll(h, code_of(p), 0);
        // The first step goes out at once, the second after 400 ms, and WM_TIMER then shortens the
        // interval to 100 ms.
        if (IsWindow(h)) SetTimer(h, kRepeatTimer, 400, nullptr);
      }
      draw_now(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->held == Part::Thumb) {
        POINT pt = MAKEPOINT(lp);
        Geometry g = geometry(h, s->bar);
        int at = (vertical(h) ? pt.y : pt.x) - s->drag_offset;
        at = std::clamp(at, g.arrow, g.length - g.arrow - g.thumb);
        // The parent hears about a drag just when the thumb has moved by a pixel or more, not on
        // each mouse message.
        if (at != s->track_pos) {
          s->track_pos = at;
          draw_now(h);
          send_scroll(h, SB_THUMBTRACK, thumb_value(h, s, at));
        }
      } else if (s->held != Part::None) {
        bool in = part_at(h, s->bar, MAKEPOINT(lp)) == s->held;
        if (in != s->inside) {
          s->inside = in;
          draw_now(h);
        }
      }
      return 0;
    case WM_TIMER:
      if (wp == kRepeatTimer && s->held != Part::None && s->held != Part::Thumb) {
        SetTimer(h, kRepeatTimer, 100, nullptr);
        if (s->inside) send_scroll(h, code_of(s->held), 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (s->held == Part::None) return 0;
      Part p = s->held;
      // Cleared before the messages go out, so that a SetScrollPos made in reply draws the thumb
      // at its stored position and not at the drag position.
      s->held = Part::None;
      KillTimer(h, kRepeatTimer);
      ReleaseCapture();
      if (p == Part::Thumb) send_scroll(h, SB_THUMBPOSITION, thumb_value(h, s, s->track_pos));
      if (IsWindow(h)) send_scroll(h, SB_ENDSCROLL, 0);
      if (IsWindow(h)) draw_now(h);
      return 0;
    }
    case WM_KEYDOWN: {
      WORD code;
      switch (wp) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return DefWindowProc(h, msg, wp, lp);
      }
      // Remembered so that releasing the key ends the scroll with SB_ENDSCROLL, as releasing the
      // mouse button does.
      s->key_scrolled = true;
      send_scroll(h, code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (s->key_scrolled) {
        s->key_scrolled = false;
        send_scroll(h, SB_ENDSCROLL, 0);
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_ENABLE:
      draw_now(h);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return paint_with(h, [&](HDC dc) { draw(h, dc); });
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

// Changes the style bit and has the frame worked out again, which resizes the client area. Nothing
// happens when the bit is already right, so repeated calls cost no redraw.
void show_window_bar(HWND h, int which, bool show) {
  DWORD bit = which == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD st = style_of(h);
  if (bool(st & bit) == show) return;
  SetWindowLong(h, GWL_STYLE, LONG_PTR(show ? st | bit : st & ~bit));
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void register_scrollbar() { register_control("ScrollBar", scroll_proc, CS_DBLCLKS | CS_PARENTDC); }

void reset_scroll_bars() { window_bars().clear(); }

}  // namespace win::ctl

using namespace win::ctl;

int SetScrollPos(HWND h, int which, int pos, BOOL redraw) {
  Bar* b = bar_of(h, which);
  if (!b) return 0;
  int prev = b->pos;
  // The bounds are ordered first because std::clamp needs the lower one first, and a range may be
  // set with min above max.
  b->pos = std::clamp(pos, std::min(b->min, b->max), std::max(b->min, b->max));
  if (redraw && b->pos != prev) {
    if (which == SB_CTL)
      draw_now(h);
    else
      RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
  return prev;
}

int GetScrollPos(HWND h, int which) {
  Bar* b = bar_of(h, which);
  return b ? b->pos : 0;
}

void SetScrollRange(HWND h, int which, int min, int max, BOOL redraw) {
  Bar* b = bar_of(h, which);
  if (!b) return;
  // Positions travel in a 16-bit word of the scroll messages; a wider range is refused and the old
  // one stays.
  if (max - min > 32767) {
    CTL_LOG("SetScrollRange: range %d..%d too wide", min, max);
    return;
  }
  b->min = min;
  b->max = max;
  b->pos = std::clamp(b->pos, std::min(min, max), std::max(min, max));
  if (which != SB_CTL) {
    WindowBars& wb = window_bars_of(h);
    DWORD bit = which == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (min == max) {
      // A bar that isn't showing isn't marked, so a later non-empty range won't add a bar the
      // window didn't have.
      if (style_of(h) & bit) {
        wb.hidden_by_range[which] = true;
        show_window_bar(h, which, false);
      }
    } else if (wb.hidden_by_range[which]) {
      wb.hidden_by_range[which] = false;
      show_window_bar(h, which, true);
    }
    if (redraw) RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  } else if (redraw) {
    draw_now(h);
  }
}

void GetScrollRange(HWND h, int which, LPINT min, LPINT max) {
  Bar* b = bar_of(h, which);
  if (min) *min = b ? b->min : 0;
  if (max) *max = b ? b->max : 0;
}

void ShowScrollBar(HWND h, int which, BOOL show) {
  if (!IsWindow(h)) return;
  if (which == SB_CTL) {
    ShowWindow(h, show ? SW_SHOW : SW_HIDE);
    return;
  }
  if (which == SB_BOTH || which == SB_HORZ) show_window_bar(h, SB_HORZ, show != 0);
  if (which == SB_BOTH || which == SB_VERT) show_window_bar(h, SB_VERT, show != 0);
}

BOOL EnableScrollBar(HWND h, int which, UINT flags) {
  bool any = false;
  for (int w : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH means the two window bars and leaves out SB_CTL.
    if (which != w && !(which == SB_BOTH && w != SB_CTL)) continue;
    Bar* b = bar_of(h, w);
    if (!b) continue;
    any = true;
    // Keeps the two arrow bits; zero enables both arrows. For window bars the flags are just
    // stored, with no redraw here.
    b->disabled = flags & ESB_DISABLE_BOTH;
    if (w == SB_CTL) draw_now(h);
  }
  return any ? TRUE : FALSE;
}
