// "Static": text labels, icons, frames and rectangles.
#include "controls/control_common.h"

namespace win::ctl {
namespace {

// The control only keeps these handles and hands them back on request. Nothing here deletes either
// one, so whoever sent them still has to manage their lifetime.
struct StaticState {
  HFONT font = nullptr;
  HICON icon = nullptr;
};

// The low four style bits hold one kind number, not separate flags, so compare the result with ==.
// Masking keeps flags such as SS_NOPREFIX out of the comparison.
UINT kind_of(HWND h) { return UINT(style_of(h) & 0x0F); }

bool is_text_kind(UINT k) {
  return k == SS_LEFT || k == SS_CENTER || k == SS_RIGHT || k == SS_SIMPLE ||
         k == SS_LEFTNOWORDWRAP;
}

void draw(HWND h, HDC dc) {
  StaticState* s = state_of<StaticState>(h);
  if (!s) return;
  RECT r;
  GetClientRect(h, &r);
  UINT k = kind_of(h);
  switch (k) {
    case SS_BLACKRECT: FillRect(dc, &r, sys_brush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillRect(dc, &r, sys_brush(COLOR_BACKGROUND)); return;
    case SS_WHITERECT: FillRect(dc, &r, sys_brush(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: FrameRect(dc, &r, sys_brush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &r, sys_brush(COLOR_BACKGROUND)); return;
    case SS_WHITEFRAME: FrameRect(dc, &r, sys_brush(COLOR_WINDOW)); return;
    case SS_USERITEM: return;
    case SS_ICON: {
      HBRUSH bg = ctl_color(h, dc, CTLCOLOR_STATIC);
      FillRect(dc, &r, bg);
      // TODO: DrawIcon once USER draws icons.
      return;
    }
    default: break;
  }
  // A kind that is neither handled above nor a text kind leaves the window unpainted.
  if (!is_text_kind(k)) return;
  HBRUSH bg = ctl_color(h, dc, CTLCOLOR_STATIC);
  FillRect(dc, &r, bg);
  HGDIOBJ old = select_font(dc, s->font);
  UINT fmt = DT_EXPANDTABS;
  // The three plain alignments wrap at word breaks. SS_SIMPLE and SS_LEFTNOWORDWRAP fall to the
  // last branch and stay on one left-aligned line, clipped rather than wrapped.
  if (k == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
  else if (k == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
  else if (k == SS_LEFT) fmt |= DT_LEFT | DT_WORDBREAK;
  else fmt |= DT_LEFT | DT_SINGLELINE;
  if (style_of(h) & SS_NOPREFIX) fmt |= DT_NOPREFIX;
  draw_label(h, dc, text_of(h), r, fmt);
  // Puts the previous font back, so the DC does not leave here with the control's font selected.
  SelectObject(dc, old);
}

LRESULT CALLBACK static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  StaticState* s = state_of<StaticState>(h);
  switch (msg) {
    case WM_NCCREATE: {
      // State is attached on the first creation message, because the handlers below and draw()
      // look it up by window.
      s = attach_state<StaticState>(h);
      auto* cs = (CREATESTRUCT*)lp;
      if (kind_of(h) == SS_ICON && cs && cs->lpszName) {
        // TODO: size the window to the icon once USER loads icons.
        (void)cs;
      }
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_NCDESTROY:
      free_state<StaticState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST: {
      UINT k = kind_of(h);
      // The rectangle and frame kinds are consecutive values, so one range test covers them.
      // HTTRANSPARENT lets the mouse reach whatever lies beneath the decoration.
      if (k >= SS_BLACKRECT && k <= SS_WHITEFRAME) return HTTRANSPARENT;
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_SETTEXT: {
      // The default handler must store the new text first, since the repaint reads it back.
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      dlg::repaint(h);
      return r;
    }
    case WM_SETFONT:
      if (s) s->font = (HFONT)(UINT_PTR)wp;
      if (LOWORD(lp)) dlg::repaint(h);
      return 0;
    case WM_GETFONT:
      return s ? (LRESULT)(UINT_PTR)vok_handle_value(s->font) : 0;
    case STM_SETICON: {
      if (!s) return 0;
      // The old handle is saved before it is overwritten because the sender gets it as the result.
      HICON old = s->icon;
      s->icon = (HICON)(UINT_PTR)wp;
      dlg::repaint(h);
      return (LRESULT)(UINT_PTR)vok_handle_value(old);
    }
    case STM_GETICON:
      return s ? (LRESULT)(UINT_PTR)vok_handle_value(s->icon) : 0;
    case WM_ENABLE:
      dlg::repaint(h);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done: draw() fills the background itself, and erasing first would only
      // add flicker.
      return 1;
    case WM_PAINT:
      return paint_with(h, [&](HDC dc) { draw(h, dc); });
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void register_static() { register_control("Static", static_proc, CS_PARENTDC); }

}  // namespace win::ctl
