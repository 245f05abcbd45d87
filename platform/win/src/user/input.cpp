// Input: the system input queue, conversion into mouse and key messages, key state, the cursor
// (position, clipping, shape) and the caret.
// Carets blink on the real clock and stay on under the virtual one; cursors and icons have no
// pictures yet, only handles.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>

#include "user/user_state.h"
#include "win/gdi.h"
#include "win/kernel_resource.h"
#include "win/kernel_system.h"
#include "winplat/clock.h"
#include "winplat/machine.h"
#include "winplat/presenter.h"
#include "winplat/resources.h"
#include "winplat/user_input.h"

namespace win::user {
namespace {

// Queues raw mouse and key events and turns them into messages only when a message loop asks, so
// that the target follows the capture, focus and window layout of that moment. The inject
// functions update the asynchronous key state and append to the queue. next_input_message converts
// an event, moves its key into the synchronous state and, for mouse events without capture,
// settles activation and cursor shape before handing the message out. The caret is an inverted
// rectangle, flipped by draw_caret when wanted and actual state differ. All of this shares one
// InputState, reached through in().
struct Event {
  enum class Kind { Move, Button, Key, Char } kind = Kind::Move;
  POINT pt{};
  int button = 0;  // 1 left, 2 right, 3 middle
  bool down = false;
  uint16_t vk = 0;
  uint8_t ch = 0;
  bool extended = false;
  bool repeat = false;
  bool alt = false, ctrl = false, shift = false;
  WPARAM buttons = 0;  // MK_ flags after the event
  uint32_t time = 0;
};

// There is one caret for all windows. It is wanted on screen only when hide_count is 0 and neither
// paint_hidden nor blink_off is set; drawn records whether its pixels are inverted right now, and
// must match the screen.
struct Caret {
  Hw hwnd = 0;
  int width = 1, height = 1;
  bool grey = false;
  POINT pos{};
  int hide_count = 1;  // a new caret is hidden
  bool drawn = false;
  bool paint_hidden = false;
  bool blink_off = false;  // the off half of a blink (real clock only)
  uint32_t blink_since = 0;
  UINT blink_ms = 530;
};

struct InputState {
  POINT cursor{0, 0};
  bool clipped = false;
  RECT clip{};
  std::deque<Event> events;
  // In the key arrays bit 7 means down and bit 0 is the toggle. async_keys changes when an event
  // is injected, sync_keys when it is taken from the queue, and async_pressed remembers a press
  // until GetAsyncKeyState reads it.
  uint8_t async_keys[256] = {};
  uint8_t async_pressed[256] = {};
  uint8_t sync_keys[256] = {};
  bool alt_alone = false;
  // The last key-down removed, with the character its event carried.
  MSG last_key{};
  uint8_t last_key_ch = 0;
  // Double clicks.
  int last_button = 0;
  uint32_t last_down_time = 0;
  POINT last_down_pt{};
  Hw last_down_hwnd = 0;
  // Keeps a third quick press from pairing with the second.
  bool last_was_double = false;
  // Cursor shape.
  HCURSOR cursor_shape = nullptr;
  int show_count = 0;
  std::map<std::pair<uint16_t, std::string>, uint16_t> loaded;  // (module, key) -> handle
  uint16_t next_cursor = 0x0A00;
  Caret caret;
};

InputState& in() {
  // Allocated once and never freed, so it stays usable while other static objects are being
  // destroyed.
  static InputState& s = *new InputState;
  return s;
}

std::string resource_key(LPCSTR name) {
  // Integer 5 and the string "#5" yield the same key, and names are upper-cased so that case does
  // not matter.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(LOWORD((ULONG_PTR)name));
  std::string k = name;
  for (char& c : k) c = char(std::toupper(uint8_t(c)));
  if (k.size() > 1 && k[0] == '#') return k;
  return k;
}

POINT clamp(POINT p) {
  InputState& s = in();
  const MachineConfig& m = machine();
  RECT r = s.clipped ? s.clip : RECT{0, 0, m.screen_width, m.screen_height};
  // Right and bottom are exclusive: a 640 wide screen allows x from 0 to 639. The inner max keeps
  // the upper bound from falling below the lower one, which std::clamp requires.
  p.x = std::clamp(int(p.x), int(r.left), std::max(int(r.left), int(r.right) - 1));
  p.y = std::clamp(int(p.y), int(r.top), std::max(int(r.top), int(r.bottom) - 1));
  return p;
}

WPARAM button_flags() {
  // Reads the asynchronous state, so callers must record a key or button change first for the
  // flags to include it.
  InputState& s = in();
  WPARAM f = 0;
  if (s.async_keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (s.async_keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (s.async_keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (s.async_keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (s.async_keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

void set_async(uint16_t vk, bool down) {
  InputState& s = in();
  uint8_t& k = s.async_keys[vk & 0xFF];
  // The toggle flips only on a change from up to down, so auto-repeat leaves it alone. Starting
  // from 0, press, release, press, release gives 0x81, 0x01, 0x80, 0x00.
  if (down && !(k & 0x80)) {
    k ^= 1;
    s.async_pressed[vk & 0xFF] = 1;
  }
  k = uint8_t(down ? (k | 0x80) : (k & ~0x80));
}

void push(Event e) {
  e.time = clock::now_ms();
  // Modifiers are stored now because they may have changed by the time the event is converted.
  // When Alt itself is released its bit is already clear, so the event is marked by its key and
  // still becomes a system key.
  e.alt = (in().async_keys[VK_MENU] & 0x80) != 0 || (e.kind == Event::Kind::Key && e.vk == VK_MENU);
  e.ctrl = (in().async_keys[VK_CONTROL] & 0x80) != 0;
  e.shift = (in().async_keys[VK_SHIFT] & 0x80) != 0;
  in().events.push_back(e);
}

void apply_sync(const Event& e) {
  // Follows the toggle rule of set_async, but runs when the event leaves the queue, so that
  // GetKeyState agrees with the message being handled rather than with the newest input.
  InputState& s = in();
  auto set = [&](uint16_t vk, bool down) {
    uint8_t& k = s.sync_keys[vk & 0xFF];
    if (down && !(k & 0x80)) k ^= 1;
    k = uint8_t(down ? (k | 0x80) : (k & ~0x80));
  };
  if (e.kind == Event::Kind::Button) {
    static const uint16_t vks[4] = {0, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    set(vks[e.button & 3], e.down);
  } else if (e.kind == Event::Kind::Key) {
    set(e.vk, e.down);
  }
}

bool in_range(UINT m, UINT min, UINT max) {
  // A range of 0 to 0 means no filter.
  return (min == 0 && max == 0) || (m >= min && m <= max);
}

// Set 1 scan codes of a US keyboard; 0 for keys without one here.
DWORD scan_code(uint16_t vk) {
  // Letters in one row have consecutive codes, so the position in the string is the offset: W is
  // at index 1 and gives 0x11.
  static const char row1[] = "QWERTYUIOP", row2[] = "ASDFGHJKL", row3[] = "ZXCVBNM";
  for (int i = 0; row1[i]; ++i)
    if (vk == uint8_t(row1[i])) return DWORD(0x10 + i);
  for (int i = 0; row2[i]; ++i)
    if (vk == uint8_t(row2[i])) return DWORD(0x1E + i);
  for (int i = 0; row3[i]; ++i)
    if (vk == uint8_t(row3[i])) return DWORD(0x2C + i);
  // Digits run from 0x02 for 1 to 0x0A for 9. Zero follows 9 on the keyboard and so has its own
  // case, as do F11 and F12, which do not continue the F1 to F10 run.
  if (vk >= '1' && vk <= '9') return DWORD(0x02 + vk - '1');
  if (vk >= VK_F1 && vk <= VK_F10) return DWORD(0x3B + vk - VK_F1);
  switch (vk) {
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_SHIFT: return 0x2A;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
  }
  return 0;
}

bool is_button_down(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
}

// Besides the message, this keeps what next_input_message needs afterwards: the hit code, whether
// capture chose the target, and whether the press completed a double click.
struct Converted {
  MSG msg{};
  Hw target = 0;
  int code = HTCLIENT;
  bool captured = false;
  bool client = true;
  bool double_click = false;
};

// The message an event becomes; false when it goes nowhere.
bool convert(const Event& e, Converted& c) {
  UserState& st = state();
  InputState& s = in();
  c.msg.time = e.time;
  c.msg.pt = e.pt;
  if (e.kind == Event::Kind::Key || e.kind == Event::Kind::Char) {
    // Without a focus window the keys go to the active one. A missing or disabled target makes the
    // event undeliverable.
    Hw target = st.focus ? st.focus : st.active;
    Window* w = find(target);
    if (!w || (w->style & WS_DISABLED)) return false;
    c.target = target;
    c.msg.hwnd = hw(target);
    if (e.kind == Event::Kind::Char) {
      c.msg.message = WM_CHAR;
      c.msg.wParam = e.ch;
      c.msg.lParam = 1;
      return true;
    }
    // Ctrl together with Alt counts as an ordinary key. F10 is a system key even without Alt, and
    // so is a key that arrives while no window has the focus.
    bool sys = (e.alt && !e.ctrl) || e.vk == VK_F10 || !st.focus;
    c.msg.message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    c.msg.wParam = e.vk;
    DWORD scan = scan_code(e.vk);
    // Pressing A, scan code 0x1E, gives 0x001E0001; releasing it gives 0xC01E0001, since a release
    // sets both the previously-down bit and the release bit.
    DWORD data = 1 | (scan << 16) | (e.extended ? 1u << 24 : 0) | (e.alt ? 1u << 29 : 0) |
                 ((e.repeat || !e.down) ? 1u << 30 : 0) | (e.down ? 0 : 1u << 31);
    c.msg.lParam = LPARAM(LONG(data));
    return true;
  }
  int code = HTCLIENT;
  Hw target;
  // Capture skips the hit test, and the message counts as a client message wherever the pointer
  // is.
  if (st.capture && find(st.capture)) {
    target = st.capture;
    c.captured = true;
  } else {
    target = hit_test(e.pt, code);
  }
  Window* w = find(target);
  if (!w) return false;
  c.target = target;
  c.code = code;
  c.client = code == HTCLIENT;
  UINT m = WM_MOUSEMOVE;
  if (e.kind == Event::Kind::Button) {
    static const UINT base[4] = {0, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    // Each button's release message is one above its press and its double click two above: 0x201,
    // 0x202, 0x203 for the left button.
    m = base[e.button & 3] + (e.down ? 0 : 1);
    // The second press must match the first in button and window and fall within the time and
    // distance limits. Distances are doubled because the metric is a full width: 4 allows 2 pixels
    // to either side. Only client presses also need CS_DBLCLKS on the class.
    if (e.down && s.last_button == e.button && !s.last_was_double &&
        s.last_down_hwnd == target && e.time - s.last_down_time <= GetDoubleClickTime() &&
        std::abs(e.pt.x - s.last_down_pt.x) * 2 <= metric(SM_CXDOUBLECLK) &&
        std::abs(e.pt.y - s.last_down_pt.y) * 2 <= metric(SM_CYDOUBLECLK) &&
        (!c.client || (w->cls->style & CS_DBLCLKS))) {
      m += 2;
      c.double_click = true;
    }
  }
  c.msg.hwnd = hw(target);
  if (c.client) {
    POINT o = client_origin_screen(*w);
    c.msg.message = m;
    c.msg.wParam = e.buttons;
    // Client coordinates are signed, since a captured pointer may lie left of or above the client
    // area.
    c.msg.lParam = MAKELPARAM(int16_t(e.pt.x - o.x), int16_t(e.pt.y - o.y));
  } else {
    // Non-client messages keep the same spacing from their own base, so 0x201 becomes 0x00A1.
    // Their coordinates stay relative to the screen.
    c.msg.message = m - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    c.msg.wParam = WPARAM(int16_t(code));
    c.msg.lParam = MAKELPARAM(e.pt.x, e.pt.y);
  }
  return true;
}

class Sink : public InputSink {
 public:
  void input_event(const InputEvent& e) override {
    switch (e.kind) {
      case InputEvent::Kind::MouseMove: inject_mouse_move(e.x, e.y); break;
      case InputEvent::Kind::ButtonDown:
      case InputEvent::Kind::ButtonUp:
        // The pointer is moved first because inject_mouse_button takes its position from the
        // stored cursor.
        inject_mouse_move(e.x, e.y);
        inject_mouse_button(MouseButton(e.button), e.kind == InputEvent::Kind::ButtonDown);
        break;
      case InputEvent::Kind::KeyDown: inject_key(e.vk, true); break;
      case InputEvent::Kind::KeyUp: inject_key(e.vk, false); break;
      case InputEvent::Kind::Char: inject_char(e.ch); break;
      case InputEvent::Kind::Quit:
        // Closing is posted, not sent, so it is handled by the message loop rather than inside the
        // presenter's pump.
        if (state().active) PostMessage(hw(state().active), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
  }
};
Sink g_sink;

void draw_caret() {
  Caret& c = in().caret;
  Window* w = find(c.hwnd);
  if (!w) return;
  HDC hdc = GetDC(hw(c.hwnd));
  if (!hdc) return;
  RECT r{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
  // Inverting twice restores the pixels, so the same call draws and erases. Position and size must
  // not change while drawn is true, or the second call would miss the first rectangle.
  InvertRect(hdc, &r);
  ReleaseDC(hw(c.hwnd), hdc);
  c.drawn = !c.drawn;
}

void update_caret() {
  Caret& c = in().caret;
  Window* w = find(c.hwnd);
  // Gathers every reason for hiding the caret and touches the screen only when the outcome differs
  // from what is there, so it can be called after any change.
  bool want = w && c.hide_count == 0 && !c.paint_hidden && !c.blink_off && is_visible(*w);
  if (want != c.drawn) draw_caret();
}

}  // namespace

// The window under s inside parent_h (which holds s), or 0 when everything there is transparent.
static Hw hit_in(Hw parent_h, POINT s, int& code) {
  Window* p = find(parent_h);
  if (!p) return 0;
  RECT cr = client_rect_screen(*p);
  if (PtInRect(&cr, s) && !(p->style & WS_MINIMIZE)) {
    // The list is copied because WM_NCHITTEST handlers may create or destroy windows during the
    // walk.
    for (Hw c : std::vector<Hw>(p->children)) {
      Window* cw = find(c);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      RECT r = window_rect_screen(*cw);
      if (!PtInRect(&r, s)) continue;
      if (cw->style & WS_DISABLED) break;  // the parent gets it
      Hw hit = hit_in(c, s, code);
      // A zero means that child was transparent here, so the search goes on with the siblings
      // behind it.
      if (hit) return hit;
    }
  }
  // The result is narrowed to a signed 16-bit value because some hit codes, such as HTTRANSPARENT,
  // are negative.
  code = int(int16_t(send(parent_h, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y))));
  if (code == HTTRANSPARENT) return 0;
  return parent_h;
}

Hw hit_test(POINT s, int& code) {
  ensure_desktop();
  UserState& st = state();
  Window* d = find(st.desktop);
  code = HTNOWHERE;
  if (!d) return 0;
  for (Hw t : std::vector<Hw>(d->children)) {
    Window* tw = find(t);
    if (!tw || !(tw->style & WS_VISIBLE)) continue;
    RECT r = window_rect_screen(*tw);
    if (!PtInRect(&r, s)) continue;
    if (tw->style & WS_DISABLED) {
      // A disabled top-level window is still returned, marked HTERROR, so that a click on it can
      // beep instead of reaching what lies behind.
      code = HTERROR;
      return t;
    }
    Hw hit = hit_in(t, s, code);
    if (hit) return hit;
  }
  // A transparent window may have left its own code here, so it is reset before falling back to
  // the desktop.
  code = HTNOWHERE;
  return st.desktop;
}

POINT cursor_pos() { return in().cursor; }

bool next_input_message(MSG& out, Hw filter, UINT min, UINT max, bool remove) {
  InputState& s = in();
  UserState& st = state();
  for (size_t i = 0; i < s.events.size(); ++i) {
    Converted c;
    Event e = s.events[i];
    bool ok = convert(e, c);
    // Events that fail the filter stay queued, and later ones may overtake them.
    if (ok && ((filter && c.target != filter) || !in_range(c.msg.message, min, max))) continue;
    if (!remove) {
      // Peeking leaves an undeliverable event in the queue; only a removing call discards it.
      if (!ok) continue;
      out = c.msg;
      return true;
    }
    // The event is erased before handlers run, so one that reads messages itself cannot get it
    // twice.
    s.events.erase(s.events.begin() + long(i));
    // Cancels the loop's increment after the erase. At index 0 the unsigned value wraps and the
    // increment brings it back to 0.
    --i;
    // Key state is updated even for an event that is then dropped, so a release cannot be lost.
    apply_sync(e);
    if (!ok) continue;
    if (e.kind == Event::Kind::Key) {
      if (e.down) {
        // Taking an Alt press sets the flag and taking a press of another key clears it.
        s.alt_alone = e.vk == VK_MENU;
        s.last_key = c.msg;
        s.last_key_ch = e.ch;
      }
    }
    if (e.kind == Event::Kind::Button && e.down) {
      // A completed double click is not stored as a new first press. Four quick presses therefore
      // give press, double, press, double.
      if (c.double_click) {
        s.last_was_double = true;
      } else {
        s.last_was_double = false;
        s.last_button = e.button;
        s.last_down_time = e.time;
        s.last_down_pt = e.pt;
        s.last_down_hwnd = c.target;
      }
    }
    if (e.kind == Event::Kind::Move || e.kind == Event::Kind::Button) {
      // Handlers are told the client form of the mouse message even over the frame: 0x00A1 is
      // turned back into 0x201, which is what is_button_down compares with.
      UINT mouse_msg = c.client ? c.msg.message : c.msg.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
      if (!c.captured) {
        Hw target = c.target;
        if (e.kind == Event::Kind::Button && e.down && c.code != HTERROR) {
          Hw top = top_level_of(target);
          if (top && top != st.active) {
            // The window under the pointer decides whether its top-level window becomes active.
            // MA_ACTIVATEANDEAT activates it and swallows the press.
            LRESULT r = send(target, WM_MOUSEACTIVATE, WPARAM(top),
                             MAKELPARAM(int16_t(c.code), mouse_msg));
            if (r != MA_NOACTIVATE && find(top)) activate(top, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT) continue;
          }
        }
        // The activation handlers may have destroyed the target.
        if (!find(target)) continue;
        // The cursor shape is settled before the mouse message is returned; with capture this step
        // is skipped.
        send(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(int16_t(c.code), mouse_msg));
        if (c.code == HTERROR) continue;  // a disabled window gets nothing
        if (!find(target)) continue;
      }
    }
    out = c.msg;
    return true;
  }
  return false;
}

// Counts raw events, including those that may turn out to have no target.
bool input_pending() { return !in().events.empty(); }

uint8_t key_char(const MSG& m) {
  InputState& s = in();
  // The character supplied with the event wins, but only if m is the very key-down last removed,
  // so handle, key, data and time are all compared. Other messages are worked out from the
  // synchronous key state on a US layout.
  if (m.hwnd == s.last_key.hwnd && m.wParam == s.last_key.wParam &&
      m.lParam == s.last_key.lParam && m.time == s.last_key.time && s.last_key_ch)
    return s.last_key_ch;
  UINT vk = m.wParam;
  bool shift = (s.sync_keys[VK_SHIFT] & 0x80) != 0;
  bool ctrl = (s.sync_keys[VK_CONTROL] & 0x80) != 0;
  bool caps = (s.sync_keys[VK_CAPITAL] & 1) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives its control code: C is 67 - 65 + 1, or 3.
    if (ctrl) return uint8_t(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other out; adding 32 gives the lower-case letter.
    return uint8_t((shift != caps) ? vk : vk + 32);
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return uint8_t(shift ? shifted[vk - '0'] : vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return uint8_t('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
  }
  return 0;
}

bool menu_key_alone() { return in().alt_alone; }

LRESULT default_set_cursor(Hw h, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (!w) return FALSE;
  if (w->is_child() && w->parent != state().desktop) {
    // The parent goes first, and TRUE from it ends the matter. The window is looked up again
    // because the parent's handler may have destroyed it.
    if (send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
    if (!(w = find(h))) return FALSE;
  }
  int code = int16_t(LOWORD(lp));
  UINT msg = HIWORD(lp);
  if (code == HTERROR) {
    if (is_button_down(msg)) MessageBeep(0);
    return FALSE;
  }
  if (code == HTCLIENT) {
    // A class without a cursor leaves the current shape alone, so the program can set its own.
    if (w->cls->cursor) {
      SetCursor(w->cls->cursor);
      return TRUE;
    }
    return FALSE;
  }
  // Frame parts other than edges and corners keep the arrow.
  LPCSTR shape = IDC_ARROW;
  switch (code) {
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
  }
  SetCursor(LoadCursor(nullptr, shape));
  return TRUE;
}

// On the real clock a shown caret blinks; on the virtual one it stays on.
void blink_caret() {
  Caret& c = in().caret;
  if (!c.hwnd || clock::mode() != ClockMode::Real) return;
  uint32_t now = clock::now_ms();
  if (now - c.blink_since < c.blink_ms) return;
  c.blink_since = now;
  // The off half begins only while the caret is not hidden by count, so a hidden caret returns to
  // the on half and shows at once when hide_count reaches 0.
  c.blink_off = !c.blink_off && c.hide_count == 0;
  update_caret();
}

bool pump_presenter() {
  blink_caret();
  set_input_sink(&g_sink);
  bool acted = present_and_pump();
  // The poll stands on the left of the || so that it runs even when the presenter has already
  // acted.
  return poll_instance_requests() || acted;
}

void hide_caret_for_paint(Hw h) {
  Caret& c = in().caret;
  if (c.hwnd != h) return;
  // Painting has its own flag, so hiding the caret for it leaves the program's hide count
  // untouched.
  c.paint_hidden = true;
  update_caret();
}

void show_caret_after_paint(Hw h) {
  Caret& c = in().caret;
  if (c.hwnd != h) return;
  c.paint_hidden = false;
  update_caret();
}

void input_window_freed(Hw h) {
  Caret& c = in().caret;
  if (c.hwnd == h) {
    // The caret is forgotten without being erased, as its window is going away. The blink time is
    // a general setting and outlives the caret.
    UINT blink = c.blink_ms;
    c = Caret();
    c.blink_ms = blink;
  }
}

void reset_input() {
  // Everything returns to its initial value: queue, key states, loaded shapes, clipping and blink
  // time.
  in() = InputState();
  set_input_sink(&g_sink);
}

}  // namespace win::user

namespace win {

void inject_mouse_move(int x, int y) {
  auto& s = user::in();
  POINT p = user::clamp(POINT{x, y});
  if (p.x == s.cursor.x && p.y == s.cursor.y) return;
  s.cursor = p;
  // A run of moves collapses into one event with the latest point. Only the last event in the
  // queue is merged, so moves keep their order relative to clicks and keys.
  if (!s.events.empty() && s.events.back().kind == user::Event::Kind::Move) {
    s.events.back().pt = p;
    return;
  }
  user::Event e;
  e.kind = user::Event::Kind::Move;
  e.pt = p;
  e.buttons = user::button_flags();
  user::push(e);
}

void inject_mouse_button(MouseButton button, bool down) {
  static const uint16_t vks[4] = {0, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  // The key state comes first, so the flags stored below already include this button on a press
  // and omit it on a release.
  user::set_async(vks[int(button) & 3], down);
  user::Event e;
  e.kind = user::Event::Kind::Button;
  e.button = int(button);
  e.down = down;
  e.pt = user::in().cursor;
  e.buttons = user::button_flags();
  user::push(e);
}

void inject_key(uint16_t vk, bool down, uint8_t ch, bool extended) {
  auto& s = user::in();
  // Must be read before set_async overwrites it; a press of a key that was already down is a
  // repeat.
  bool was_down = (s.async_keys[vk & 0xFF] & 0x80) != 0;
  user::set_async(vk, down);
  user::Event e;
  e.kind = user::Event::Kind::Key;
  e.vk = vk;
  e.down = down;
  e.ch = ch;
  e.extended = extended;
  e.repeat = down && was_down;
  e.pt = s.cursor;
  user::push(e);
  // Clears the flag as soon as the other key is injected, without waiting for its event to be
  // read.
  if (vk != VK_MENU && down) s.alt_alone = false;
}

void inject_char(uint8_t ch) {
  user::Event e;
  e.kind = user::Event::Kind::Char;
  e.ch = ch;
  e.pt = user::in().cursor;
  user::push(e);
}

int pending_input() { return int(user::in().events.size()); }

HCURSOR current_cursor() { return user::in().cursor_shape; }
int cursor_show_count() { return user::in().show_count; }

CaretState caret_state() {
  auto& c = user::in().caret;
  CaretState s;
  s.hwnd = user::hw(c.hwnd);
  s.rect = RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
  // Reports what the program asked for; blinking and painting do not count.
  s.shown = c.hwnd && c.hide_count == 0;
  return s;
}

}  // namespace win

using namespace win::user;

int GetKeyState(int vk) {
  uint8_t k = in().sync_keys[vk & 0xFF];
  // The value is sign-extended, so a key that is down tests as negative: 0x8001 becomes -32767.
  return int(int16_t(((k & 0x80) ? 0x8000 : 0) | (k & 1)));
}

int GetAsyncKeyState(int vk) {
  auto& s = in();
  uint8_t k = s.async_keys[vk & 0xFF];
  int v = ((k & 0x80) ? 0x8000 : 0) | (s.async_pressed[vk & 0xFF] ? 1 : 0);
  // Reading uses up the press mark. A key pressed and released between two calls is reported once,
  // with bit 0 set.
  s.async_pressed[vk & 0xFF] = 0;
  return int(int16_t(v));
}

void GetKeyboardState(BYTE* out) {
  if (out) std::copy(std::begin(in().sync_keys), std::end(in().sync_keys), out);
}

void SetKeyboardState(BYTE* keys) {
  // Reads 256 bytes and changes only the synchronous state; GetAsyncKeyState is not affected.
  if (keys) std::copy(keys, keys + 256, in().sync_keys);
}

void GetCursorPos(LPPOINT p) {
  if (p) *p = in().cursor;
}

void SetCursorPos(int x, int y) {
  auto& s = in();
  POINT p = clamp(POINT{x, y});
  s.cursor = p;
  // A move is queued even when the position stays the same, and it is not merged with an earlier
  // one.
  Event e;
  e.kind = Event::Kind::Move;
  e.pt = p;
  e.buttons = button_flags();
  push(e);
}

void ClipCursor(const RECT* rc) {
  auto& s = in();
  // A null or empty rectangle lifts the clipping.
  if (!rc || IsRectEmpty(rc)) {
    s.clipped = false;
    return;
  }
  s.clipped = true;
  s.clip = *rc;
  // The pointer is pulled inside at once, without queueing a move.
  s.cursor = clamp(s.cursor);
}

void GetClipCursor(LPRECT rc) {
  if (!rc) return;
  const win::MachineConfig& m = win::machine();
  *rc = in().clipped ? in().clip : RECT{0, 0, m.screen_width, m.screen_height};
}

HCURSOR SetCursor(HCURSOR h) {
  HCURSOR prev = in().cursor_shape;
  in().cursor_shape = h;
  return prev;
}

HCURSOR GetCursor(void) { return in().cursor_shape; }

int ShowCursor(BOOL show) { return show ? ++in().show_count : --in().show_count; }

namespace {
uint16_t load_shape(HINSTANCE inst, LPCSTR name, LPCSTR group, LPCSTR single, bool icon) {
  if (!name) return 0;
  auto& s = in();
  std::string key = resource_key(name);
  if (!inst) {
    // Without a module only the predefined system ids are accepted; a string name becomes id 0 and
    // fails.
    WORD id = IS_INTRESOURCE(name) ? LOWORD((ULONG_PTR)name) : 0;
    bool known = icon ? (id >= 32512 && id <= 32516)
                      : ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32645));
    if (!known) return 0;
  } else if (!win::find_resource_bytes(inst, group, name) &&
             !win::find_resource_bytes(inst, single, name)) {
    return 0;
  }
  auto k = std::make_pair(uint16_t(vok_handle_value(inst) | (icon ? 0 : 0)),
                          (icon ? "I" : "C") + key);
  auto it = s.loaded.find(k);
  if (it != s.loaded.end()) return it->second;
  uint16_t h = s.next_cursor++;
  s.loaded[k] = h;
  return h;
}
}  // namespace

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
  return vok_make_handle<HCURSOR>(load_shape(inst, name, RT_GROUP_CURSOR, RT_CURSOR, false));
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  return vok_make_handle<HICON>(load_shape(inst, name, RT_GROUP_ICON, RT_ICON, true));
}

// Handles are shared between loads and stay in the table, so there is nothing to release.
BOOL DestroyCursor(HCURSOR) { return TRUE; }
BOOL DestroyIcon(HICON) { return TRUE; }

// Carets.
void CreateCaret(HWND hwnd, HBITMAP hbm, int w, int h) {
  Window* win = find_logged(hwnd, "CreateCaret");
  if (!win) return;
  // The old caret has to be erased with its own position and size before these are replaced.
  DestroyCaret();
  Caret& c = in().caret;
  c.hwnd = win->handle;
  // A bitmap handle of 1 is the Windows convention for a grey caret.
  c.grey = (uintptr_t)hbm == 1;
  // A width or height of zero selects the border thickness.
  c.width = w ? w : metric(SM_CXBORDER);
  c.height = h ? h : metric(SM_CYBORDER);
  c.pos = POINT{0, 0};
  c.hide_count = 1;
  c.drawn = false;
}

void DestroyCaret(void) {
  Caret& c = in().caret;
  // Erasing comes before the reset, which clears the window and rectangle needed for it.
  if (c.drawn) draw_caret();
  UINT blink = c.blink_ms;
  c = Caret();
  c.blink_ms = blink;
}

void HideCaret(HWND hwnd) {
  Caret& c = in().caret;
  // A null window means whichever one has the caret; a different window is ignored.
  if (!c.hwnd || (hwnd && hv(hwnd) != c.hwnd)) return;
  ++c.hide_count;
  update_caret();
}

void ShowCaret(HWND hwnd) {
  Caret& c = in().caret;
  // The count stops at 0, so extra calls are not saved up. A new caret starts at 1: after one
  // HideCaret it takes two ShowCaret calls to appear.
  if (!c.hwnd || (hwnd && hv(hwnd) != c.hwnd) || c.hide_count == 0) return;
  --c.hide_count;
  update_caret();
}

void SetCaretPos(int x, int y) {
  Caret& c = in().caret;
  if (!c.hwnd) return;
  bool was = c.drawn;
  // Erased at the old place and drawn at the new one; the two flips leave drawn as it was.
  if (was) draw_caret();
  c.pos = POINT{x, y};
  if (was) draw_caret();
}

void GetCaretPos(LPPOINT p) {
  if (p) *p = in().caret.pos;
}

UINT GetCaretBlinkTime(void) { return in().caret.blink_ms; }
// Zero restores the default of 530 milliseconds.
void SetCaretBlinkTime(UINT ms) { in().caret.blink_ms = ms ? ms : 530; }
