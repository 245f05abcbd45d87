// The Bor* controls: "BorShade" (panels, group frames, dips), "BorStatic" (labels), "BorCheck",
// "BorRadio" and "BorBtn" (push buttons, and bitmap buttons with faces found by control id).
//
// Each keeps its state in its own extra bytes (no memory outside the window), so that programs may
// subclass them freely:
//   word 0  check state (0, 1, 2)
//   word 2  flags: kPressed, kFocus, kTracking, kSpace
//   word 4  the WM_SETFONT font
// State changes are drawn at once through a window DC, inside the message that makes them.
#include <algorithm>

#include "bwcc_internal.h"
#include "winplat/dialog.h"

namespace bwcc {
namespace {

// Draws and runs five control classes whose whole state is a check word, a flag word and a font
// word in each window. The button classes share one procedure: common() is offered a message
// first, WM_PAINT comes next, then button_like(), and DefWindowProc gets what is left. Input
// handlers store the new state before they draw, because the drawing routines read everything back
// from the window. Panels and labels use passive_proc, which takes its drawing routine as a
// template argument. register_controls() binds these procedures to the class names and reserves
// the extra bytes.
constexpr int kExtra = 8;
constexpr int kCheckWord = 0;
constexpr int kFlagsWord = 2;
constexpr int kFontWord = 4;
// The mouse (kTracking) and the space bar (kSpace) can each hold a button down, so they are
// recorded apart from kPressed, which is only how the button looks.
constexpr WORD kPressed = 1, kFocus = 2, kTracking = 4, kSpace = 8;
// Lies above the low byte that BM_SETSTYLE replaces, so a bitmap button stays one when its type
// changes.
constexpr DWORD kBitmapStyle = 0x8000;

enum class Kind { Check, Radio, Button };

WORD flags(HWND h) { return GetWindowWord(h, kFlagsWord); }
// Reads, changes and writes back the word so that the other flags survive: clearing kPressed in 5
// (pressed and tracking) leaves 4.
void set_flag(HWND h, WORD f, bool on) {
  WORD v = flags(h);
  SetWindowWord(h, kFlagsWord, on ? WORD(v | f) : WORD(v & ~f));
}
bool has(HWND h, WORD f) { return (flags(h) & f) != 0; }
DWORD style(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
UINT type(HWND h) { return UINT(style(h) & 0x0F); }
HFONT font(HWND h) { return vok_make_handle<HFONT>(GetWindowWord(h, kFontWord)); }
WORD id(HWND h) { return WORD(GetDlgCtrlID(h)); }

// The parent runs inside this call and may destroy the control, so callers must not rely on h
// being a window afterwards.
void notify(HWND h, WORD code) {
  if (HWND p = GetParent(h)) SendMessage(p, WM_COMMAND, id(h), MAKELPARAM(vok_handle_value(h), code));
}

// The parent may also set text colours in dc while answering, so this has to run before the
// caption is drawn. The brush is borrowed; callers must not delete it.
HBRUSH ctl_brush(HWND h, HDC dc, UINT kind) {
  HWND p = GetParent(h);
  HBRUSH b = p ? (HBRUSH)SendMessage(p, WM_CTLCOLOR, (WPARAM)(UINT_PTR)vok_handle_value(dc),
                                     MAKELPARAM(vok_handle_value(h), kind))
               : nullptr;
  return b ? b : fallback_color(dc, kind);
}

// Returns the font that was selected before; the caller has to select it back before the DC is
// released.
HGDIOBJ use_font(HWND h, HDC dc) {
  HFONT f = font(h);
  return SelectObject(dc, f ? (HGDIOBJ)f : GetStockObject(SYSTEM_FONT));
}

// A disabled control's caption is greyed: the grey text colour, or the shadow grey where that is
// the face grey itself (the default colours), so that it stays readable on the controls' face.
void label(HWND h, HDC dc, const std::string& text, RECT r, UINT fmt) {
  if (!IsWindowEnabled(h)) {
    COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(dc, grey == kFace ? kShadow : grey);
  }
  // Without this the text would paint its own background rectangle over what was drawn beneath it.
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), int(text.size()), &r, fmt);
}

// Check and radio buttons.
void draw_check(HWND h, HDC dc, Kind kind) {
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, ctl_brush(h, dc, CTLCOLOR_BTN));
  HGDIOBJ old = use_font(h, dc);
  const int box = 12;
  bool left_text = (style(h) & BS_LEFTTEXT) != 0;
  // Centres the box vertically: a client height of 20 gives top 4, so the box covers rows 4 to 15.
  int top = (r.bottom - box) / 2;
  // With the text on the left the box sits against the right edge: in a client 100 wide it starts
  // at 88, and the text rectangle ends at 84.
  RECT b{left_text ? r.right - box : 0, top, 0, 0};
  b.right = b.left + box;
  b.bottom = b.top + box;
  bool pressed = has(h, kPressed);
  HBRUSH inside = pressed ? grey_brush() : (HBRUSH)GetStockObject(WHITE_BRUSH);
  UINT check = GetWindowWord(h, kCheckWord);
  if (kind == Kind::Radio) {
    // Only this first call yields the DC's own brush, so its result is the one kept for restoring;
    // the result of the later black brush selection is dropped.
    HGDIOBJ ob = SelectObject(dc, inside);
    Ellipse(dc, b.left, b.top, b.right, b.bottom);
    if (check) {
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      Ellipse(dc, b.left + 3, b.top + 3, b.right - 3, b.bottom - 3);
    }
    SelectObject(dc, ob);
  } else {
    FillRect(dc, &b, inside);
    bevel(dc, b, kShadow, kLight);
    RECT in = b;
    InflateRect(&in, -1, -1);
    bevel(dc, in, RGB(0, 0, 0), kFace);
    if (check == 1) {
      // The tick is drawn twice, one pixel lower the second time, to make it two pixels thick. For
      // a box at (0, 4) the first pass goes from (3, 9) to (5, 11) and up towards (9, 7).
      for (int k = 0; k < 2; ++k) {
        line(dc, b.left + 3, b.top + 5 + k, b.left + 5, b.top + 7 + k, RGB(0, 0, 0));
        line(dc, b.left + 5, b.top + 7 + k, b.right - 3, b.top + 3 + k, RGB(0, 0, 0));
      }
    } else if (check == 2) {
      RECT g = b;
      InflateRect(&g, -3, -3);
      FillRect(dc, &g, grey_brush());
    }
  }
  std::string text = window_text(h);
  RECT tr = r;
  if (left_text)
    tr.right = b.left - 4;
  else
    tr.left = b.right + 4;
  label(h, dc, text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The focus frame hugs the measured caption, so the control's font must still be selected here.
  // Text 40 wide starting at 16 gives a frame from 14 to 58, cut off at the client's right edge.
  // An empty caption shows no focus.
  if (has(h, kFocus) && !text.empty()) {
    SIZE ext{};
    GetTextExtentPoint(dc, text.c_str(), int(text.size()), &ext);
    RECT fr{tr.left - 2, (r.bottom - ext.cy) / 2 - 1, 0, 0};
    fr.right = std::min<int>(tr.left + ext.cx + 2, r.right);
    fr.bottom = fr.top + ext.cy + 2;
    dotted_rect(dc, fr);
  }
  SelectObject(dc, old);
}

// The face is looked up in the module that owns the window, under the control id plus the offset:
// id 1 gives 1001, 3001 or 5001. Each successful call loads a bitmap that the caller must delete;
// null means there is no such face.
HBITMAP face(HWND h, WORD offset) {
  auto inst = vok_make_handle<HINSTANCE>(GetWindowWord(h, GWW_HINSTANCE));
  return LoadBitmap(inst, MAKEINTRESOURCE(id(h) + offset));
}

void draw_button(HWND h, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  bool pressed = has(h, kPressed), focus = has(h, kFocus);
  HBRUSH bg = ctl_brush(h, dc, CTLCOLOR_BTN);
  if (style(h) & kBitmapStyle) {
    HBITMAP bm = nullptr;
    // Pressed wins over focus. A missing pressed or focused face falls back to the normal one, and
    // if that is missing too the button is drawn as an ordinary push button below.
    if (pressed) bm = face(h, 3000);
    else if (focus) bm = face(h, 5000);
    if (!bm) bm = face(h, 1000);
    if (bm) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, bm);
      BITMAP info{};
      GetObject(bm, sizeof info, &info);
      // The bitmap is copied at its own size, so the background has to cover any part of the
      // client area it does not reach.
      FillRect(dc, &r, bg);
      BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
      // The bitmap must leave the memory DC before it can be deleted.
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(bm);
      return;
    }
  }
  FillRect(dc, &r, grey_brush());
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  FrameRect(dc, &r, black);
  RECT in = r;
  InflateRect(&in, -1, -1);
  // A default button gets a second black frame, and everything drawn after it moves in by one
  // pixel.
  if (type(h) == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &in, black);
    InflateRect(&in, -1, -1);
  }
  if (pressed) {
    bevel(dc, in, kShadow, kFace);
  } else {
    bevel(dc, in, kLight, kShadow);
    RECT in2 = in;
    InflateRect(&in2, -1, -1);
    bevel(dc, in2, kLight, kShadow);
  }
  HGDIOBJ old = use_font(h, dc);
  // Set after ctl_brush(), whose answer may have changed the text colour; label() still overrides
  // it for a disabled button.
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT tr = in;
  if (pressed) OffsetRect(&tr, 1, 1);
  label(h, dc, window_text(h), tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (focus) {
    RECT fr = in;
    InflateRect(&fr, -3, -3);
    dotted_rect(dc, fr);
  }
  SelectObject(dc, old);
}

void draw(HWND h, HDC dc, Kind kind) {
  if (kind == Kind::Button) draw_button(h, dc);
  else draw_check(h, dc, kind);
}

void draw_now(HWND h, Kind kind) {
  // A hidden window loses nothing by this: the state is already stored and is read again at its
  // next WM_PAINT.
  if (!IsWindowVisible(h)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  draw(h, dc, kind);
  ReleaseDC(h, dc);
}

void set_pressed(HWND h, Kind kind, bool on) {
  // Mouse moves that stay on one side of the edge end here and cause no redraw.
  if (has(h, kPressed) == on) return;
  set_flag(h, kPressed, on);
  draw_now(h, kind);
}

bool is_auto(HWND h, Kind kind) {
  UINT t = type(h);
  if (kind == Kind::Check) return t == BS_AUTOCHECKBOX || t == BS_AUTO3STATE;
  if (kind == Kind::Radio) return t == BS_AUTORADIOBUTTON;
  return false;
}

// The state change of a click (automatic kinds only); the caller sends BN_CLICKED.
void toggle(HWND h, Kind kind) {
  // For the other types the check mark is left to whoever receives BN_CLICKED.
  if (!is_auto(h, kind)) return;
  UINT c = GetWindowWord(h, kCheckWord);
  if (kind == Kind::Check) {
    // Three-state boxes go 0, 1, 2, 0; two-state boxes turn any nonzero state into 0. The change
    // is sent as a message, so a subclass procedure sees it too.
    UINT next = type(h) == BS_AUTO3STATE ? (c + 1) % 3 : (c ? 0 : 1);
    SendMessage(h, BM_SETCHECK, next, 0);
    return;
  }
  SendMessage(h, BM_SETCHECK, 1, 0);
  HWND p = GetParent(h);
  if (!p) return;
  // The number of children caps the walk below, so it ends even if the group never leads back to
  // h.
  int bound = 0;
  for (HWND c2 = GetWindow(p, GW_CHILD); c2; c2 = GetWindow(c2, GW_HWNDNEXT)) ++bound;
  HWND g = h;
  for (int i = 0; i < bound; ++i) {
    g = GetNextDlgGroupItem(p, g, FALSE);
    if (!g || g == h) break;
    // Asks each control what it is instead of comparing class names, so radio buttons of other
    // classes are cleared as well, and push buttons or check boxes in the group are left alone.
    if (SendMessage(g, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(g, BM_SETCHECK, 0, 0);
  }
}

LRESULT button_like(HWND h, UINT msg, WPARAM wp, LPARAM lp, Kind kind) {
  switch (msg) {
    case WM_CREATE:
      if (kind == Kind::Button && (style(h) & kBitmapStyle)) {
        // A bitmap button takes the size of its normal face; without that face it keeps the size
        // it was created with.
        if (HBITMAP bm = face(h, 1000)) {
          BITMAP info{};
          GetObject(bm, sizeof info, &info);
          DeleteObject(bm);
          SetWindowPos(h, nullptr, 0, 0, info.bmWidth, info.bmHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      return 0;
    case WM_GETDLGCODE:
      if (kind == Kind::Radio) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == Kind::Check) return DLGC_BUTTON;
      return DLGC_BUTTON | (type(h) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_GETCHECK:
      return kind == Kind::Button ? 0 : GetWindowWord(h, kCheckWord);
    case BM_SETCHECK: {
      if (kind == Kind::Button) return 0;
      // Anything above 2 becomes 2, and 2 becomes 1 unless the type has three states: 7 sent to a
      // plain check box stores 1.
      UINT v = std::min<UINT>(wp, 2);
      if (v == 2 && type(h) != BS_3STATE && type(h) != BS_AUTO3STATE) v = 1;
      // Clearing a radio group therefore redraws only the buttons that were set.
      if (v != GetWindowWord(h, kCheckWord)) {
        SetWindowWord(h, kCheckWord, WORD(v));
        draw_now(h, kind);
      }
      return 0;
    }
    case BM_GETSTATE:
      // The internal flags 1 and 2 would collide with the check values, so they are translated:
      // checked with focus gives 1 | 8 = 9.
      return GetWindowWord(h, kCheckWord) | (has(h, kPressed) ? BST_PUSHED : 0) |
             (has(h, kFocus) ? BST_FOCUS : 0);
    case BM_SETSTATE:
      set_pressed(h, kind, wp != 0);
      return 0;
    case BM_SETSTYLE:
      // Only the low byte, which holds the button type, is replaced; the window style bits stay.
      SetWindowLong(h, GWL_STYLE, LONG_PTR((style(h) & ~0xFFu) | (wp & 0xFF)));
      if (LOWORD(lp)) draw_now(h, kind);
      return 0;
    case WM_SETFOCUS:
      set_flag(h, kFocus, true);
      if (kind == Kind::Button) {
        HWND p = GetParent(h);
        if (p && IsWindow(p)) win::dialog_track_default(p, h);
      }
      // Drawn last, so that it uses the type bits as they stand after the call above.
      draw_now(h, kind);
      return 0;
    case WM_KILLFOCUS:
      set_flag(h, kFocus, false);
      // Forgetting the space bar cancels the key press: its later release no longer counts as a
      // click. The pressed look stays only while the mouse is tracking.
      set_flag(h, kSpace, false);
      if (!has(h, kTracking)) set_flag(h, kPressed, false);
      draw_now(h, kind);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The focus change sends messages to other windows, and their handlers may destroy this one,
      // hence the IsWindow test before capturing.
      if (GetFocus() != h) SetFocus(h);
      if (!IsWindow(h)) return 0;
      SetCapture(h);
      set_flag(h, kTracking, true);
      set_pressed(h, kind, true);
      return 0;
    case WM_MOUSEMOVE:
      if (has(h, kTracking)) {
        RECT r;
        GetClientRect(h, &r);
        // Dragging out of the control raises it and dragging back presses it again, while the
        // capture keeps the moves coming.
        set_pressed(h, kind, PtInRect(&r, MAKEPOINT(lp)) != 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!has(h, kTracking)) return 0;
      RECT r;
      GetClientRect(h, &r);
      bool inside = PtInRect(&r, MAKEPOINT(lp)) != 0;
      set_flag(h, kTracking, false);
      set_pressed(h, kind, false);
      if (kind == Kind::Button) {
        // Push buttons give up the capture first, so the parent's handler runs with the mouse
        // free.
        ReleaseCapture();
        if (inside) notify(h, BN_CLICKED);
        return 0;
      }
      // Check and radio buttons report the click while they still hold the capture.
      if (inside) {
        toggle(h, kind);
        // toggle() sends messages to this control and its siblings, so the window may be gone by
        // now.
        if (IsWindow(h)) notify(h, BN_CLICKED);
      }
      // The handler may have moved the capture elsewhere; only this control's own is released.
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    }
    case WM_CANCELMODE:
      // Drops the press without a click.
      if (has(h, kTracking)) {
        set_flag(h, kTracking, false);
        ReleaseCapture();
        set_pressed(h, kind, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) {
        // A held key repeats WM_KEYDOWN; only the first one acts.
        if (!has(h, kSpace)) {
          set_flag(h, kSpace, true);
          set_pressed(h, kind, true);
        }
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_KEYUP:
      // A space pressed in another control and released here is not a click, since kSpace was
      // never set.
      if (wp == VK_SPACE && has(h, kSpace)) {
        set_flag(h, kSpace, false);
        set_pressed(h, kind, false);
        toggle(h, kind);
        if (IsWindow(h)) notify(h, BN_CLICKED);
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    default:
      // button_proc tests for this value and then calls DefWindowProc, so no handled message may
      // return it.
      return 0x7FFFFFFF;  // not handled here
  }
}

// Messages every Bor* control answers the same way.
bool common(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& out, void (*repaint)(HWND)) {
  switch (msg) {
    case WM_SETFONT:
      // Only the handle is kept; the font stays the property of the sender.
      SetWindowWord(h, kFontWord, WORD(wp));
      if (LOWORD(lp)) repaint(h);
      out = 0;
      return true;
    case WM_GETFONT:
      out = GetWindowWord(h, kFontWord);
      return true;
    case WM_SETTEXT:
      // The text has to be stored first, because repaint reads it back from the window.
      out = DefWindowProc(h, msg, wp, lp);
      repaint(h);
      return true;
    case WM_ENABLE:
      repaint(h);
      out = 0;
      return true;
    case WM_ERASEBKGND:
      // Claims the erasing without doing it. Buttons and labels fill their own background when
      // they draw; BorShade relies on what the parent painted.
      out = 1;
      return true;
    default:
      return false;
  }
}

// Fits draw_now(), which needs the kind, to the one-argument repaint pointer of common().
template <Kind K>
void repaint_kind(HWND h) {
  draw_now(h, K);
}

template <Kind K>
LRESULT CALLBACK button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT out;
  if (common(h, msg, wp, lp, out, repaint_kind<K>)) return out;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (dc) draw(h, dc, K);
    EndPaint(h, &ps);
    return 0;
  }
  LRESULT r = button_like(h, msg, wp, lp, K);
  if (r != 0x7FFFFFFF) return r;
  return DefWindowProc(h, msg, wp, lp);
}

// BorStatic.
void draw_static(HWND h, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, ctl_brush(h, dc, CTLCOLOR_STATIC));
  HGDIOBJ old = use_font(h, dc);
  UINT fmt = DT_WORDBREAK | DT_EXPANDTABS;
  // Two bits choose the alignment, and the value 3 falls to the left like 0.
  switch (style(h) & 3) {
    case SS_CENTER: fmt |= DT_CENTER; break;
    case SS_RIGHT: fmt |= DT_RIGHT; break;
    default: fmt |= DT_LEFT; break;
  }
  if (style(h) & SS_NOPREFIX) fmt |= DT_NOPREFIX;
  label(h, dc, window_text(h), r, fmt);
  SelectObject(dc, old);
}

// The panels and statics draw, but take no input: one procedure over their drawing routine.
template <void (*Draw)(HWND, HDC)>
void repaint_passive(HWND h) {
  HDC dc = IsWindowVisible(h) ? GetDC(h) : nullptr;
  if (!dc) return;
  Draw(h, dc);
  ReleaseDC(h, dc);
}

template <void (*Draw)(HWND, HDC)>
LRESULT CALLBACK passive_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT out;
  if (common(h, msg, wp, lp, out, repaint_passive<Draw>)) return out;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Lets the mouse reach what lies beneath, such as controls placed inside a group frame.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) Draw(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
  }
}

// BorShade: frames only; the parent's background shows through.
void draw_shade(HWND h, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  switch (style(h) & 0x0F) {
    case 1: {  // recessed group box
      // Two bevels with opposite colours, one inside the other, make the frame look like a groove.
      bevel(dc, r, kShadow, kLight);
      RECT in = r;
      InflateRect(&in, -1, -1);
      bevel(dc, in, kLight, kShadow);
      break;
    }
    case 2: {  // horizontal dip
      // Centres a two-pixel line pair: height 10 gives y = 4, with the dark line on row 4 and the
      // light one on row 5.
      int y = (r.bottom - 2) / 2;
      line(dc, r.left, y, r.right, y, kShadow);
      line(dc, r.left, y + 1, r.right, y + 1, kLight);
      break;
    }
    case 3: {  // vertical dip
      int x = (r.right - 2) / 2;
      line(dc, x, r.top, x, r.bottom, kShadow);
      line(dc, x + 1, r.top, x + 1, r.bottom, kLight);
      break;
    }
    default:  // raised panel
      bevel(dc, r, kLight, kShadow);
      break;
  }
  std::string text = window_text(h);
  if (!text.empty()) {
    HGDIOBJ old = use_font(h, dc);
    SIZE ext{};
    GetTextExtentPoint(dc, text.c_str(), int(text.size()), &ext);
    // Clears a strip so that the frame does not run through the caption: text 40 wide gives a
    // strip from 6 to 50, with the text from 8 to 48.
    RECT tr{6, 0, 6 + ext.cx + 4, ext.cy};
    FillRect(dc, &tr, ctl_brush(h, dc, CTLCOLOR_STATIC));
    tr.left += 2;
    label(h, dc, text, tr, DT_LEFT | DT_SINGLELINE);
    SelectObject(dc, old);
  }
}


bool register_one(HINSTANCE hinst, const char* name, WNDPROC proc, UINT extra_style) {
  WNDCLASS wc{};
  // A class that is already known counts as success, so calling again registers nothing new.
  if (GetClassInfo(hinst, name, &wc)) return true;
  wc = WNDCLASS{};
  wc.style = CS_GLOBALCLASS | extra_style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kExtra;
  wc.hInstance = hinst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

}  // namespace

bool register_controls(HINSTANCE hinst) {
  // Stops at the first failure; classes registered before it remain. CS_DBLCLKS turns the second
  // of two quick presses into WM_LBUTTONDBLCLK, which button_like() treats as a further press.
  return register_one(hinst, "BorShade", passive_proc<draw_shade>, 0) &&
         register_one(hinst, "BorStatic", passive_proc<draw_static>, 0) &&
         register_one(hinst, "BorCheck", button_proc<Kind::Check>, CS_DBLCLKS) &&
         register_one(hinst, "BorRadio", button_proc<Kind::Radio>, CS_DBLCLKS) &&
         register_one(hinst, "BorBtn", button_proc<Kind::Button>, CS_DBLCLKS);
}

}  // namespace bwcc
