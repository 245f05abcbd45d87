// "Button": push, default push, check boxes (two- and three-state, manual and automatic), radio
// buttons, group boxes, user and owner-draw buttons.
//
// State changes (press, check, focus) are drawn at once through a window DC; WM_PAINT draws all.
#include "controls/control_common.h"

namespace win::ctl {
namespace {

// Per-window state, attached at WM_NCCREATE and freed at WM_NCDESTROY. Outside that span
// state_of() gives null, so the code below tests it before use.
struct ButtonState {
  // 0 is clear, 1 is checked, and 2 is the third state, which BM_SETCHECK stores only for the two
  // three-state types.
  UINT check = 0;
  bool pushed = false;
  bool focus = false;
  bool tracking = false;  // mouse held with the capture
  bool space = false;     // Space held
  HFONT font = nullptr;
};

// The low four style bits hold the type. It is read from the window on each call, so a type
// changed by BM_SETSTYLE takes effect with the next message or drawing.
UINT type_of(HWND h) { return UINT(style_of(h) & 0x0F); }

bool is_check_type(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool is_radio_type(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool is_push_type(UINT t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }

// The parent does the drawing, synchronously, through WM_DRAWITEM. The DC is the caller's and is
// good only until SendMessage returns. Without a parent nothing is drawn.
void owner_draw(HWND h, HDC dc, UINT action) {
  ButtonState* s = state_of<ButtonState>(h);
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_BUTTON;
  di.CtlID = id_of(h);
  di.itemID = 0;
  di.itemAction = action;
  di.itemState = (s && s->pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED) |
                 (s && s->focus ? ODS_FOCUS : 0);
  di.hwndItem = h;
  di.hDC = dc;
  GetClientRect(h, &di.rcItem);
  HWND p = GetParent(h);
  if (p) SendMessage(p, WM_DRAWITEM, id_of(h), (LPARAM)&di);
}

void draw(HWND h, HDC dc, UINT action = ODA_DRAWENTIRE) {
  ButtonState* s = state_of<ButtonState>(h);
  if (!s) return;
  UINT t = type_of(h);
  RECT r;
  GetClientRect(h, &r);
  // The colour query comes before the owner-draw branch, so it runs for that type too. The brush
  // itself is used only by group boxes, check boxes and radio buttons.
  HBRUSH bg = ctl_color(h, dc, CTLCOLOR_BTN);
  if (t == BS_OWNERDRAW) {
    owner_draw(h, dc, action);
    return;
  }
  // Selected only after the owner-draw return, so each path that changes the font also reaches the
  // restore at the end.
  HGDIOBJ old_font = select_font(dc, s->font);
  std::string text = text_of(h);
  if (is_push_type(t) || t == BS_USERBUTTON) {
    FillRect(dc, &r, sys_brush(COLOR_BTNFACE));
    HBRUSH black = solid_brush(RGB(0, 0, 0));
    FrameRect(dc, &r, black);
    RECT in = r;
    InflateRect(&in, -1, -1);
    // A default button gets a second black ring, and the bevel, label and focus rectangle all move
    // in by one more pixel.
    if (t == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &in, black);
      InflateRect(&in, -1, -1);
    }
    if (s->pushed) {
      bevel(dc, in, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
    } else {
      bevel(dc, in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    RECT tr = in;
    // The label moves one pixel right and down with the press; the focus rectangle is taken from
    // the unshifted `in` and stays put.
    if (s->pushed) OffsetRect(&tr, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    draw_label(h, dc, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s->focus) {
      RECT fr = in;
      InflateRect(&fr, -3, -3);
      focus_rect(dc, fr);
    }
  } else if (t == BS_GROUPBOX) {
    SIZE ext{};
    GetTextExtentPoint(dc, text.c_str(), int(text.size()), &ext);
    // The frame's top edge runs through the middle of the caption: text 16 high puts it 8 below
    // the window's top. A measured height of zero falls back to 8.
    int mid = ext.cy ? ext.cy / 2 : 8;
    RECT fr{r.left, r.top + mid, r.right, r.bottom};
    FrameRect(dc, &fr, sys_brush(COLOR_WINDOWFRAME));
    if (!text.empty()) {
      // The caption strip is filled over the frame line to break it. It is 4 wider than the text,
      // which starts 2 in, so there is a gap of 2 on each side.
      RECT tr{r.left + 8, r.top, r.left + 8 + ext.cx + 4, r.top + ext.cy};
      FillRect(dc, &tr, bg);
      tr.left += 2;
      draw_label(h, dc, text, tr, DT_LEFT | DT_SINGLELINE);
    }
  } else {
    FillRect(dc, &r, bg);
    const int box = 13;
    bool left_text = (style_of(h) & BS_LEFTTEXT) != 0;
    // Centres the 13-pixel box vertically: in a window 21 high it starts at 4.
    int top = r.top + (r.bottom - r.top - box) / 2;
    RECT b{left_text ? r.right - box : r.left, top, 0, 0};
    b.right = b.left + box;
    b.bottom = b.top + box;
    if (is_radio_type(t)) {
      // `ob` keeps the DC's original brush. The later selection of black drops its return value on
      // purpose, as restoring that one would leave the wrong brush in the DC.
      HGDIOBJ ob = SelectObject(dc, s->pushed ? sys_brush(COLOR_BTNFACE) : solid_brush(RGB(255, 255, 255)));
      Ellipse(dc, b.left, b.top, b.right - 1, b.bottom - 1);
      if (s->check) {
        SelectObject(dc, solid_brush(RGB(0, 0, 0)));
        Ellipse(dc, b.left + 3, b.top + 3, b.right - 4, b.bottom - 4);
      }
      SelectObject(dc, ob);
    } else {
      FillRect(dc, &b, s->pushed ? sys_brush(COLOR_BTNFACE) : solid_brush(RGB(255, 255, 255)));
      FrameRect(dc, &b, solid_brush(RGB(0, 0, 0)));
      // State 1 is a cross inside the frame, state 2 a shadow-coloured block inset by 2.
      if (s->check == 1) {
        line(dc, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1, RGB(0, 0, 0));
        line(dc, b.right - 2, b.top + 1, b.left, b.bottom - 1, RGB(0, 0, 0));
      } else if (s->check == 2) {
        RECT g = b;
        InflateRect(&g, -2, -2);
        FillRect(dc, &g, sys_brush(COLOR_BTNSHADOW));
      }
    }
    RECT tr = r;
    if (left_text)
      tr.right = b.left - 4;
    else
      tr.left = b.right + 4;
    SIZE ext{};
    GetTextExtentPoint(dc, text.c_str(), int(text.size()), &ext);
    draw_label(h, dc, text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (s->focus && !text.empty()) {
      // The focus rectangle goes round the text, not the window: with text 16 high in a window 20
      // high it runs from 1 to 19. Its right side is held to the window's edge when the text is
      // too long.
      RECT fr{tr.left - 1, r.top + (r.bottom - r.top - ext.cy) / 2 - 1, 0, 0};
      fr.right = std::min<int>(tr.left + ext.cx + 1, r.right);
      fr.bottom = fr.top + ext.cy + 2;
      focus_rect(dc, fr);
    }
  }
  SelectObject(dc, old_font);
}

// Draws outside WM_PAINT and leaves the update region as it is, so a pending WM_PAINT still comes.
// A hidden window is skipped; it gets painted when shown.
void draw_now(HWND h, UINT action = ODA_DRAWENTIRE) {
  if (!IsWindowVisible(h)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  draw(h, dc, action);
  ReleaseDC(h, dc);
}

// Returns early on no change, so that a drag, which calls this on each mouse move, redraws only
// when the pointer crosses the edge.
void set_pushed(HWND h, ButtonState* s, bool on) {
  if (s->pushed == on) return;
  s->pushed = on;
  draw_now(h, ODA_SELECT);
}

// Shared end of a mouse or Space click. The automatic types change their own check first, so a
// parent that handles BN_CLICKED already reads the new value; the other types leave the check to
// the parent.
void click(HWND h) {
  ButtonState* s = state_of<ButtonState>(h);
  if (!s) return;
  switch (type_of(h)) {
    case BS_AUTOCHECKBOX:
      SendMessage(h, BM_SETCHECK, s->check ? 0 : 1, 0);
      break;
    case BS_AUTO3STATE:
      // Cycles 0, 1, 2 and back to 0.
      SendMessage(h, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON: {
      SendMessage(h, BM_SETCHECK, 1, 0);
      HWND p = GetParent(h);
      if (!p) break;
      int bound = 0;
      // The number of siblings caps the group walk below, which would otherwise spin if the ring
      // of group items never came back to h.
      for (HWND c = GetWindow(p, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++bound;
      HWND g = h;
      for (int i = 0; i < bound; ++i) {
        g = GetNextDlgGroupItem(p, g, FALSE);
        if (!g || g == h) break;
        // Only controls that call themselves radio buttons are cleared, so a check box in the same
        // group keeps its state.
        if (dlg::dlg_code(g) & DLGC_RADIOBUTTON) SendMessage(g, BM_SETCHECK, 0, 0);
      }
      break;
    }
    default:
      break;
  }
  // The messages sent above can run code that destroys the button.
  if (IsWindow(h)) notify(h, BN_CLICKED);
}

LRESULT CALLBACK button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ButtonState* s = state_of<ButtonState>(h);
  UINT t = type_of(h);
  switch (msg) {
    case WM_NCCREATE:
      attach_state<ButtonState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
      free_state<ButtonState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
      switch (t) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_NCHITTEST:
      // Lets the mouse through to the controls that a group box surrounds.
      if (t == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(h, msg, wp, lp);
    case BM_GETCHECK:
      return s && (is_check_type(t) || is_radio_type(t)) ? s->check : 0;
    case BM_SETCHECK:
      if (s && (is_check_type(t) || is_radio_type(t))) {
        // Values above 2 become 2, and 2 becomes 1 on a two-state type: sending 5 gives 2 on a
        // three-state box and 1 on a radio button.
        UINT v = wp > 2 ? 2 : wp;
        if (v == 2 && t != BS_3STATE && t != BS_AUTO3STATE) v = 1;
        if (v != s->check) {
          s->check = v;
          draw_now(h);
        }
      }
      return 0;
    case BM_GETSTATE:
      return s ? (s->check | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0)) : 0;
    case BM_SETSTATE:
      if (s) set_pushed(h, s, wp != 0);
      return 0;
    case BM_SETSTYLE:
      // Replaces the low style byte alone, which holds the type and flags such as BS_LEFTTEXT;
      // WS_VISIBLE, WS_DISABLED and the other high bits survive.
      SetWindowLong(h, GWL_STYLE, LONG_PTR((style_of(h) & ~0xFFu) | (wp & 0xFF)));
      if (LOWORD(lp)) draw_now(h);
      return 0;
    case WM_SETFOCUS:
      if (!s) return 0;
      s->focus = true;
      if (is_push_type(t) || t == BS_USERBUTTON) {
        HWND d = dlg::dialog_of(h);
        // The dialog is told of the new focus only when it is the direct parent, so a button
        // nested in another child window is left out.
        if (d && d == GetParent(h)) dialog_track_default(d, h);
      }
      draw_now(h, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (!s) return 0;
      s->focus = false;
      s->space = false;
      // A press held by Space ends here without a click. A mouse press is left alone, because
      // tracking ends it on button up or WM_CANCELMODE.
      if (s->pushed && !s->tracking) s->pushed = false;
      draw_now(h, ODA_FOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // These types report the double click and start no press, so the button up that follows
      // finds tracking off and does nothing. The others take it as a second press, so fast
      // clicking loses no clicks.
      if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON || t == BS_USERBUTTON ||
          t == BS_OWNERDRAW) {
        notify(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (!s || t == BS_GROUPBOX) return 0;
      if (GetFocus() != h) SetFocus(h);
      // SetFocus runs focus handlers that may destroy the button, so the state is fetched again
      // before use.
      if (!IsWindow(h) || !(s = state_of<ButtonState>(h))) return 0;
      SetCapture(h);
      s->tracking = true;
      set_pushed(h, s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s && s->tracking) {
        RECT r;
        GetClientRect(h, &r);
        set_pushed(h, s, PtInRect(&r, MAKEPOINT(lp)) != 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s || !s->tracking) return 0;
      RECT r;
      GetClientRect(h, &r);
      bool inside = PtInRect(&r, MAKEPOINT(lp)) != 0;
      // The press is fully undone before click(), whose notice can destroy the window; `s` is not
      // touched after it.
      s->tracking = false;
      ReleaseCapture();
      set_pushed(h, s, false);
      if (inside) click(h);
      return 0;
    }
    case WM_CANCELMODE:
      if (s && s->tracking) {
        s->tracking = false;
        ReleaseCapture();
        set_pushed(h, s, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (s && wp == VK_SPACE && t != BS_GROUPBOX) {
        // A held key repeats WM_KEYDOWN; only the first one presses.
        if (!s->space) {
          s->space = true;
          set_pushed(h, s, true);
        }
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_KEYUP:
      // Needs a Space that went down here. Losing the focus clears the flag, so a late key up
      // gives no click.
      if (s && wp == VK_SPACE && s->space) {
        s->space = false;
        set_pushed(h, s, false);
        click(h);
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_SETFONT:
      if (s) s->font = (HFONT)(UINT_PTR)wp;
      if (LOWORD(lp)) draw_now(h);
      return 0;
    case WM_GETFONT:
      return s ? (LRESULT)(UINT_PTR)vok_handle_value(s->font) : 0;
    case WM_SETTEXT: {
      // The new text must be stored first, as draw() reads it back from the window.
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      draw_now(h);
      return r;
    }
    case WM_ENABLE:
      draw_now(h);
      return 0;
    case WM_ERASEBKGND:
      // Nothing is erased: draw() fills the areas it covers, and leaves the inside of a group box
      // as it is.
      return 1;
    case WM_PAINT:
      return paint_with(h, [&](HDC dc) { draw(h, dc); });
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

// WM_LBUTTONDBLCLK arrives only because of CS_DBLCLKS.
void register_button() { register_control("Button", button_proc, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace win::ctl
