/*
 * Runs and draws bitmap push buttons and radio buttons as state machines over the State bits.
 * Messages reach TCustmBtn::MsgHandler, which serves those both kinds share and hands the rest to
 * the class's OwnHandler. A press sets QB_KEYDOWN or QB_CAPTURED, SetState repaints when a bit
 * changes, and the release ends in Click, which clears the press and sends WM_COMMAND to the
 * parent. A push button needs its first WM_SIZE before it is drawn, because OnSize and Layout work
 * out the rectangles and face data that Paint uses.
 */
#include "custmbtn.h"

#include <cstring>

#include "btncapt.h"
#include "qlstate.h"
#include "quorlib.h"

namespace {

// The casts keep the sign: during capture the pointer can be left of or above the window, and
// 0xFFFF must read as -1, not 65535.
POINT PointOf(LPARAM lParam) { return POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}; }

void Fill(HDC dc, int brush, int x, int y, int cx, int cy) {
  if (cx <= 0 || cy <= 0) return;
  HGDIOBJ was = SelectObject(dc, GetStockObject(brush));
  PatBlt(dc, x, y, cx, cy, PATCOPY);
  SelectObject(dc, was);
}

}  // namespace

// ---- common -------------------------------------------------------------------------------------

WORD TCustmBtn::SetState(WORD bits, BOOL on) {
  WORD was = State & bits;
  WORD now = on ? WORD(State | bits) : WORD(State & ~bits);
  if (now != State) {
    State = now;
    Paint(FALSE, 0);
  }
  return was;
}

void TCustmBtn::Click() {
  SendMessage(HParent, WM_COMMAND, Id, MAKELONG((WORD)(UINT_PTR)HWindow, 0));
}

BOOL TCustmBtn::Outside(LPARAM point) {
  RECT rc;
  GetClientRect(HWindow, &rc);
  InflateRect(&rc, -1, -1);
  return !PtInRect(&rc, PointOf(point));
}

void TCustmBtn::GiveBackCapture() {
  HWND prev = Ql().savedCapture;
  Ql().savedCapture = 0;
  if (prev && prev != HWindow && IsWindow(prev)) SetCapture(prev);
  else ReleaseCapture();
}

void TCustmBtn::Notify(UINT code, WPARAM wParam, LPARAM lParam) {
  SendMessage(HParent, code, wParam, lParam);
}

void TCustmBtn::ButtonDown(UINT message, LPARAM point, BOOL takeFocus) {
  if ((State & QB_KEYDOWN) || Outside(point)) return;
  if (message == WM_LBUTTONDOWN) Notify(CTLN_LBUTTONDOWN, (WPARAM)(UINT_PTR)HWindow, point);
  if (takeFocus && GetFocus() != HWindow) SetFocus(HWindow);
  SetState(QB_CAPTURED, TRUE);
  HWND prev = SetCapture(HWindow);
  if (prev != HWindow) Ql().savedCapture = prev;
}

// Takes over the face bitmap and deletes it, so callers load a fresh one for each drawing. The
// bitmap has to be selected out of the memory DC first, since GDI does not delete a selected
// bitmap.
BOOL TCustmBtn::DrawFace(HDC dc, HBITMAP face, int x, int y, int cx, int cy) {
  if (!face) return FALSE;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ was = SelectObject(mem, face);
  BitBlt(dc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, was);
  DeleteDC(mem);
  DeleteObject(face);
  return TRUE;
}

LRESULT TCustmBtn::MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ENABLE:
      SetState(CS_DISABLED, !wParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(HWindow, &ps);
      if (dc) Paint(TRUE, dc);
      EndPaint(HWindow, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_KEYDOWN:
      // Key repeat sends more WM_KEYDOWN messages; the test drops them, and also keeps the space
      // bar from starting a second press during a mouse press.
      if (wParam == VK_SPACE && !(State & (QB_KEYDOWN | QB_CAPTURED))) SetState(QB_KEYDOWN, TRUE);
      return 0;
    case WM_KEYUP:
      // Click clears QB_CAPTURED together with QB_KEYDOWN, so the shared release code below does
      // not send a second click.
      if (wParam == VK_SPACE && (State & QB_KEYDOWN)) Click();
      [[fallthrough]];
    case WM_LBUTTONUP:
      if (State & QB_CAPTURED) {
        // The capture goes back before the parent is told, so the parent's handlers do not run
        // with this button still holding the mouse. A release outside only clears the bits and
        // sends no WM_COMMAND.
        GiveBackCapture();
        Notify(CTLN_LBUTTONUP, (WPARAM)(UINT_PTR)HWindow, lParam);
        if (State & QB_OUTSIDE) SetState(QB_CAPTURED | QB_OUTSIDE, FALSE);
        else Click();
      }
      return 0;
    case BM_SETSTATE:
      SetState(QB_KEYDOWN, wParam != 0);
      return 0;
  }
  return OwnHandler(message, wParam, lParam);
}

// ---- push button --------------------------------------------------------------------------------

TPushButton::~TPushButton() { FreeFocusBackground(); }

HBITMAP TPushButton::Face(int state) { return LoadCtlBitmap(FaceId(state), Ql().faceLib, HWindow); }

void TPushButton::Click() {
  SetState(QB_KEYDOWN | QB_CAPTURED | QB_OUTSIDE, FALSE);
  TCustmBtn::Click();
}

LRESULT TPushButton::OwnHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      State |= QB_NEW;
      if ((Style & 0x1F) == BS_DEFPUSHBUTTON) State |= QB_DEFAULT;
      return 0;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      BOOL gaining = message == WM_SETFOCUS;
      Notify(gaining ? CTLN_FOCUSIN : CTLN_FOCUSOUT, Id,
             MAKELONG(wParam, (WORD)(UINT_PTR)HWindow));
      // Losing the focus abandons a press without a click. The capture is given back only if still
      // held here, the bits are cleared without painting, and lastFace 0xFF makes the next Paint
      // redraw the face.
      if (!gaining && (State & (QB_KEYDOWN | QB_CAPTURED))) {
        if (GetCapture() == HWindow) GiveBackCapture();
        State &= ~(QB_KEYDOWN | QB_CAPTURED | QB_OUTSIDE);
        lastFace = 0xFF;
      }
      SetState(QB_FOCUS, gaining);
      return 0;
    }
    case WM_SETTEXT:
      if (State & QB_NEW) break;
      if (wParam == 0xFFFF && lParam == 0) {
        Layout();
        Paint(TRUE, 0);
        return 0;
      }
      // The new text is stored by DefWindowProc only after this break, and Layout reads it with
      // GetWindowText, so the layout waits for a posted message marked by 0xFFFF and 0.
      PostMessage(HWindow, WM_SETTEXT, 0xFFFF, 0);
      break;
    case WM_SETFONT:
      SetFont((HFONT)(UINT_PTR)wParam, 400, 0, -1);
      Layout();
      if (lParam) Paint(TRUE, 0);
      return 0;
    case WM_NCDESTROY:
      if (!(State & QB_NEW)) CountOut();  // counted at the first WM_SIZE
      break;
    case WM_GETDLGCODE:
      return (State & QB_DEFAULT) ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON
                                  : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case WM_MOUSEMOVE:
      Notify(CTLN_MOUSEMOVE, Id, lParam);
      if (State & QB_CAPTURED) SetState(QB_OUTSIDE, Outside(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ButtonDown(message, lParam, TRUE);
      return 0;
    case BM_GETSTATE:
      return (Pressed() ? 4 : 0) | ((State & QB_FOCUS) ? 8 : 0);
    case BM_SETSTYLE:
      SetState(QB_DEFAULT, wParam == 1);
      return 0;
  }
  return TCustmCtl::MsgHandler(message, wParam, lParam);
}

void TPushButton::OnSize() {
  RECT rc;
  GetClientRect(HWindow, &rc);
  int W = rc.right, H = rc.bottom;
  if (State & QB_NEW) {
    // Counted once, on the first size, while QB_NEW is still set; WM_NCDESTROY tests the same bit
    // to decide whether to count out.
    CountIn();
    faces = faceMask = 0;
    int last = (Style & 0x1000) ? 3 : 2;
    for (int s = 0; s <= last; ++s) {
      HBITMAP b = Face(s);
      if (!b) continue;
      // The first face found sets the size for all. Faces 0, 1 and 2 give faceMask 7, the value
      // Layout tests for.
      if (!faces) {
        BITMAP bm{};
        GetObject(b, sizeof bm, &bm);
        faceW = bm.bmWidth;
        faceH = bm.bmHeight;
      }
      ++faces;
      faceMask |= BYTE(1 << s);
      if (s == 3) State |= QB_FOCUSFACE;
      DeleteObject(b);
    }
  }
  if (!faces) {
    faceX = faceY = faceW = faceH = 0;
  } else {
    WORD side = Style & 0xC000;
    // Style 0x4000 puts the caption at the right and the face at x 4; otherwise the face is
    // centred on an even x: W 80 and faceW 37 give 43 / 2 = 21, cut to 20.
    faceX = side == 0x4000 ? 4 : ((W - faceW) / 2) & ~1;
    faceY = side == 0x8000 ? 4 : ((H - faceH) / 2) & ~1;
  }
  SetRect(&faceRect, 2, 2, W - 2, H - 2);
  Layout();
  State &= ~QB_NEW;
  lastFace = 0xFF;
}

void TPushButton::Layout() {
  char text[79] = "";
  GetWindowText(HWindow, text, sizeof text);
  if (!text[0] && Id < 8 && GETBTNCAPTION(0, Id, text)) SetWindowText(HWindow, text);
  WORD side = Style & 0xC000;
  captionLen = (side == 0x4000 || side == 0x8000) ? lstrlen(text) : 0;
  SetRectEmpty(&captionRect);
  // The saved pixels belong to the old captionRect and their count depends on its size, so they
  // are dropped and Paint saves them anew.
  FreeFocusBackground();
  if (!captionLen) return;

  // The caption as shown: "&x" underlines x, "&&" is one ampersand.
  char shown[79];
  int n = 0, u = 0;
  // "&Save && go" becomes "Save & go" with n 9 and u 1; an ampersand at the very end is kept as it
  // is.
  for (const char* p = text; *p; ++p) {
    if (*p == '&') {
      if (p[1] == '&') ++p;
      else if (p[1]) {
        u = 1;
        continue;
      }
    }
    shown[n++] = *p;
  }
  shown[n] = 0;
  HDC dc = GetDC(0);
  HFONT font = Font();
  HGDIOBJ was = font ? SelectObject(dc, font) : 0;
  DWORD ext = GetTextExtent(dc, shown, n);
  if (font) SelectObject(dc, was);
  ReleaseDC(0, dc);
  int cw = LOWORD(ext), ch = HIWORD(ext);

  RECT rc;
  GetClientRect(HWindow, &rc);
  int W = rc.right, H = rc.bottom;
  int m = faces ? 8 : 0;
  BOOL all = (faceMask & 7) == 7;
  RECT& c = captionRect;
  // For W 120, H 40, faces 0 to 2 present, faceX 4, faceW 32, cw 40, ch 16 and u 1: right starts
  // at 114, the room F is 82, and half of the spare 34 moves right to 97; left is 52, top 9 and
  // bottom 28.
  if (side == 0x4000) {
    c.right = (W - 2) - m + 4;
    // F is the room beside the face. With only some of the three basic faces it is 0, which keeps
    // the caption at the edge; with none it is the whole inner width.
    int F = all ? (W - 2) - (faceX + faceW) : faces ? 0 : W - 2;
    if (m + cw < F) c.right -= (F - (m + cw)) / 2;
    c.left = c.right - cw - 5;
    c.top = ((H - 2) - ch) / 2 - u - 1;
    c.bottom = c.top + ch + u + 2;
  } else {
    c.bottom = (H - 2) - m + 2;
    int F = all ? (H - 2) - (faceY + faceH) : faces ? 0 : H - 2;
    if (2 * u + m + ch < F) c.bottom -= (F - (2 * u + m + ch)) / 2;
    c.top = c.bottom - ch - 2 * u - 2;
    c.left = ((W - 2) - cw) / 2 - 2;
    c.right = c.left + cw + 5;
  }
}

void TPushButton::FreeFocusBackground() {
  if (colours) GlobalFree(colours);
  if (dots) GlobalFree(dots);
  colours = dots = 0;
}

namespace {

// The dots of the focus rectangle on rc, in pairs: top and bottom at one x, then left and right at
// one y. f(index, x1, y1, x2, y2) for each pair.
template <class F>
void ForEachDotPair(const RECT& rc, F f) {
  // The index runs in the same order on each call, so byte i saved for one rectangle fits pair i
  // of the same rectangle shifted by a press.
  int i = 0;
  for (int x = rc.left + 2; x <= rc.right - 2; x += 2) f(i++, x, rc.top, x, rc.bottom - 1);
  for (int y = rc.top + 2; y <= rc.bottom - 2; y += 2) f(i++, rc.left, y, rc.right - 1, y);
}

// Has to agree with ForEachDotPair, because it sizes the buffer that the pair index addresses: a
// 10 by 6 rectangle gives 4 + 2 = 6 pairs in both.
int DotPairs(const RECT& rc) {
  return (rc.right - rc.left - 2) / 2 + (rc.bottom - rc.top - 2) / 2;
}

}  // namespace

BOOL TPushButton::SaveFocusBackground(HDC dc) {
  int pairs = DotPairs(captionRect);
  HGLOBAL hc = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16 * sizeof(COLORREF));
  HGLOBAL hd = pairs > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(pairs)) : 0;
  COLORREF* table = hc ? (COLORREF*)GlobalLock(hc) : nullptr;
  BYTE* bytes = hd ? (BYTE*)GlobalLock(hd) : nullptr;
  if (!table || !bytes) {
    if (table) GlobalUnlock(hc);
    if (bytes) GlobalUnlock(hd);
    if (hc) GlobalFree(hc);
    if (hd) GlobalFree(hd);
    return FALSE;
  }
  const COLORREF unset = 0xFFFFFFFF;
  for (int i = 0; i < 16; ++i) table[i] = unset;
  table[0] = 0xC0C0C0;
  auto index = [&](COLORREF c) -> BYTE {
    for (int i = 0; i < 16; ++i) {
      if (table[i] == c) return BYTE(i);
      if (table[i] == unset) {
        table[i] = c;
        return BYTE(i);
      }
    }
    return 0;
  };
  ForEachDotPair(captionRect, [&](int i, int x1, int y1, int x2, int y2) {
    BYTE lo = index(GetPixel(dc, x1, y1));
    BYTE hi = index(GetPixel(dc, x2, y2));
    // Colour indexes 2 and 5 pack to 0x52; DrawDots takes the low half for the first dot of the
    // pair and the high half for the second.
    bytes[i] = BYTE(lo | (hi << 4));
  });
  GlobalUnlock(hc);
  GlobalUnlock(hd);
  colours = hc;
  dots = hd;
  return TRUE;
}

void TPushButton::DrawDots(HDC dc, BOOL focused) {
  RECT rc = captionRect;
  if (Pressed()) OffsetRect(&rc, 2, 2);
  if (focused) {
    auto dot = [&](int x, int y) {
      COLORREF c = GetPixel(dc, x, y);
      // 0xC0C0C0 turns into 0x3F3F3F | 0x606060 = 0x7F7F7F. The OR loses bits, so drawing again
      // cannot undo a dot and the saved pixels are needed to wipe it.
      SetPixel(dc, x, y, (~c & 0xFFFFFF) | 0x606060);
    };
    ForEachDotPair(rc, [&](int, int x1, int y1, int x2, int y2) {
      dot(x1, y1);
      dot(x2, y2);
    });
    return;
  }
  COLORREF* table = colours ? (COLORREF*)GlobalLock(colours) : nullptr;
  BYTE* bytes = dots ? (BYTE*)GlobalLock(dots) : nullptr;
  if (table && bytes) {
    ForEachDotPair(rc, [&](int i, int x1, int y1, int x2, int y2) {
      SetPixel(dc, x1, y1, table[bytes[i] & 0x0F]);
      SetPixel(dc, x2, y2, table[bytes[i] >> 4]);
    });
  }
  if (table) GlobalUnlock(colours);
  if (bytes) GlobalUnlock(dots);
}

void TPushButton::Paint(BOOL force, HDC dc) {
  if (!IsWindow(HWindow)) return;
  HDC own = 0;
  if (!dc) dc = own = GetDC(HWindow);
  if (!dc) return;
  BOOL disabled = (State & CS_DISABLED) != 0;
  BOOL pressed = Pressed();
  int face = disabled ? 2 : pressed ? 1 : ((State & QB_FOCUSFACE) && (State & QB_FOCUS)) ? 3 : 0;
  if (force || face != lastFace) {
    DWORD colour = GetSysColor(COLOR_BTNFACE);
    HBRUSH brush = colour == 0xC0C0C0 ? 0 : CreateSolidBrush(colour);
    FillRect(dc, &faceRect, brush ? brush : (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    if (brush) DeleteObject(brush);
    lastFace = BYTE(face);
    DrawFace(dc, Face(face), faceX, faceY, faceW, faceH);
    if (captionLen) {
      char text[79] = "";
      GetWindowText(HWindow, text, sizeof text);
      RECT rc = captionRect;
      if (pressed) OffsetRect(&rc, 3, 2);
      else OffsetRect(&rc, 1, 0);
      SetTextColor(dc, disabled ? 0x808080 : GetSysColor(COLOR_BTNTEXT));
      SetBkMode(dc, TRANSPARENT);
      HFONT font = Font();
      HGDIOBJ was = font ? SelectObject(dc, font) : 0;
      DrawText(dc, text, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      if (font) SelectObject(dc, was);
    }
  }
  if (face == 3) face = 0;
  BOOL dotted = !(Style & 0x2000) && captionLen;
  // The background is read from the screen at the unshifted captionRect, so it is taken only with
  // the button up and visible, ahead of DrawDots.
  if (dotted && face == 0 && !colours && IsWindowVisible(HWindow)) {
    if (!SaveFocusBackground(dc)) {
      // Posted, not sent, so that the window and this object outlive the running Paint.
      PostMessage(HWindow, WM_CLOSE, 0, 0);
      if (own) ReleaseDC(HWindow, own);
      return;
    }
  }
  BOOL focused = (State & QB_FOCUS) != 0;
  // Focused dots are inverted from what is on the screen, and a second pass over them would change
  // their colour, so an unforced paint draws them only while QB_DOTS is clear.
  if (dotted && !disabled && (force || !(focused && (State & QB_DOTS)))) {
    if (focused) State |= QB_DOTS;
    if (State & QB_DOTS) {
      DrawDots(dc, focused);
      if (!focused) State &= ~QB_DOTS;
    }
  }
  DrawFrame(dc, force);
  if (own) ReleaseDC(HWindow, own);
}

void TPushButton::DrawFrame(HDC dc, BOOL force) {
  RECT rc;
  GetClientRect(HWindow, &rc);
  int W = rc.right, H = rc.bottom;
  BOOL pressed = Pressed();
  BOOL thick = ((State & (QB_DEFAULT | QB_FOCUS)) && !(Style & 0x2000) && !(State & CS_DISABLED)) ||
               pressed;
  int t = thick ? 1 : 0;
  Fill(dc, BLACK_BRUSH, 1, 0, W - 2, t + 1);
  Fill(dc, BLACK_BRUSH, W - t - 1, 1, t + 1, H - 2);
  Fill(dc, BLACK_BRUSH, 1, H - t - 1, W - 2, t + 1);
  Fill(dc, BLACK_BRUSH, 0, 1, t + 1, H - 2);
  if (pressed) {
    Fill(dc, GRAY_BRUSH, t + 1, t + 1, W - t - 3, 1);
    Fill(dc, GRAY_BRUSH, t + 1, t + 2, 1, H - t - 4);
  } else {
    Fill(dc, WHITE_BRUSH, t + 1, t + 1, W - 2 * t - 3, 2);
    Fill(dc, WHITE_BRUSH, t + 1, t + 3, 2, H - 2 * t - 5);
    Fill(dc, GRAY_BRUSH, W - t - 3, t + 2, 2, H - 2 * t - 3);
    Fill(dc, GRAY_BRUSH, t + 2, H - t - 3, W - t - 5, 2);
    SetPixel(dc, W - t - 2, t + 1, 0xC0C0C0);
    SetPixel(dc, W - t - 3, t + 2, 0xC0C0C0);
    SetPixel(dc, t + 1, H - t - 2, 0xC0C0C0);
    SetPixel(dc, t + 2, H - t - 3, 0xC0C0C0);
  }
  // Going from thick to thin moves the bevel out by one and would leave its old inner line at 3
  // and W - 4; a forced paint has already filled that area.
  if (!thick && !force) {
    Fill(dc, LTGRAY_BRUSH, 3, 3, W - 7, 1);
    Fill(dc, LTGRAY_BRUSH, 3, 4, 1, H - 8);
    Fill(dc, LTGRAY_BRUSH, 4, H - 4, W - 7, 1);
    Fill(dc, LTGRAY_BRUSH, W - 4, 4, 1, H - 8);
  }
}

// ---- radio button -------------------------------------------------------------------------------

LRESULT TRadioButton::OwnHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      State |= QB_NEW;
      if ((Style & 0x1F) == BS_AUTORADIOBUTTON) State |= QB_DEFAULT;
      Measure();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Notify(message == WM_SETFOCUS ? CTLN_FOCUSIN : CTLN_FOCUSOUT, Id,
             MAKELONG(wParam, (WORD)(UINT_PTR)HWindow));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case WM_MOUSEMOVE:
      Notify(CTLN_MOUSEMOVE, Id, lParam);
      if ((State & QB_CAPTURED) && (short)LOWORD(lParam) != 1 && (short)HIWORD(lParam) != 1)
        SetState(QB_OUTSIDE, Outside(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ButtonDown(message, lParam, (Style & 0x8000) != 0);
      return 0;
    case BM_GETCHECK:
      return (State & QB_CHECKED) ? 1 : 0;
    case BM_SETCHECK:
      // QB_CHECKED has the same value as QB_DOTS, which push buttons use, so code common to both
      // kinds must not touch bit 0x100.
      SetState(QB_CHECKED, wParam == 1);
      return 0;
    case BM_GETSTATE:
      return ((State & QB_CHECKED) ? 1 : 0) | (Pressed() ? 4 : 0) | ((State & QB_FOCUS) ? 8 : 0);
    case BM_SETSTYLE:
      SetState(QB_DEFAULT, wParam == BS_AUTORADIOBUTTON);
      return 0;
  }
  return TCustmCtl::MsgHandler(message, wParam, lParam);
}

void TRadioButton::Measure() {
  RECT rc;
  GetWindowRect(HWindow, &rc);
  POINT at{rc.left, rc.top};
  if (HParent) ScreenToClient(HParent, &at);
  SetRect(&window, at.x, at.y, rc.right - rc.left, rc.bottom - rc.top);
  faces = 0;
  for (int s = 0; s <= 2; ++s) {
    HBITMAP b = LoadCtlBitmap(FaceId(s), 0, HWindow);
    if (!b) continue;
    if (!faces) {
      BITMAP bm{};
      GetObject(b, sizeof bm, &bm);
      faceW = bm.bmWidth;
      faceH = bm.bmHeight;
    }
    ++faces;
    DeleteObject(b);
  }
  if (!faces) {
    faceW = faceH = faceX = faceY = 0;
    return;
  }
  faceX = faceY = 1;
  SetWindowPos(HWindow, 0, 0, 0, faceW + 2, faceH + 2,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void TRadioButton::Click() {
  if (State & QB_DEFAULT) {
    // The button's own check bit is dropped without painting, so that BM_SETCHECK 1 below counts
    // as a change and repaints it released and checked in one go.
    State &= ~(QB_KEYDOWN | QB_CAPTURED | QB_OUTSIDE | QB_CHECKED);
    HWND w = HWindow;
    do {
      char name[20] = "";
      GetClassName(w, name, sizeof name);
      // A group may hold other kinds of control, hence the class test; the walk ends when it comes
      // round to this button, and the parent is told after the marks are settled.
      if (lstrcmpi(name, QL_RADIOBUTTON) == 0) SendMessage(w, BM_SETCHECK, w == HWindow ? 1 : 0, 0);
      w = GetNextDlgGroupItem(HParent, w, TRUE);
    } while (w && w != HWindow);
  } else {
    SetState(QB_KEYDOWN | QB_CAPTURED | QB_OUTSIDE, FALSE);
  }
  TCustmBtn::Click();
}

void TRadioButton::Paint(BOOL force, HDC dc) {
  if (!IsWindow(HWindow)) return;
  BOOL pressed = Pressed();
  int face, kind;
  if (State & CS_DISABLED) face = 2, kind = 0;
  else if (pressed) face = 0, kind = 1;
  else if (State & QB_CHECKED) face = 1, kind = 2;
  else face = 0, kind = 0;
  // The sum is different for each look: 0 normal, 1 pressed, 2 disabled, 3 checked.
  if (!force && face + kind == lastDrawn) return;
  HDC own = 0;
  if (!dc) dc = own = GetDC(HWindow);
  if (!dc) return;
  int dx = 0, dy = 0;
  if (kind) {
    dx = (Style & 0x2000) ? 0 : 1;
    dy = ((Style & 0x4000) ? 0 : 1) + (pressed ? 1 : 0);
  }
  // With faceH 16, pressed and no style bits, dy is 2 and 14 rows go from y 3 to 16, just inside
  // the frame of an 18-pixel window.
  int rows = faceH - dy - (dx == 0 && dy == 0 ? 1 : 0);
  if (faces) DrawFace(dc, LoadCtlBitmap(FaceId(face), 0, HWindow), 1 + dx, 1 + dy, faceW - dx, rows);
  lastDrawn = face + kind;
  // The frame comes after the face because its bevel lies over the edges of the bitmap.
  DrawFrame(dc, kind);
  if (own) ReleaseDC(HWindow, own);
}

void TRadioButton::DrawFrame(HDC dc, int kind) {
  RECT rc;
  GetClientRect(HWindow, &rc);
  int W = rc.right, H = rc.bottom;
  Fill(dc, BLACK_BRUSH, 1, 0, W - 2, 1);
  Fill(dc, BLACK_BRUSH, W - 1, 1, 1, H - 2);
  Fill(dc, BLACK_BRUSH, 1, H - 1, W - 2, 1);
  Fill(dc, BLACK_BRUSH, 0, 1, 1, H - 2);
  switch (kind) {
    case 0:
      Fill(dc, GRAY_BRUSH, 1, H - 3, W - 2, 2);
      Fill(dc, GRAY_BRUSH, W - 3, 1, 2, H - 4);
      Fill(dc, WHITE_BRUSH, 1, 1, W - 3, 1);
      Fill(dc, WHITE_BRUSH, 1, 2, 1, H - 4);
      break;
    case 1:
      Fill(dc, GRAY_BRUSH, 1, 1, W - 2, 2);
      Fill(dc, GRAY_BRUSH, 1, 3, 2, H - 4);
      break;
    default:
      Fill(dc, GRAY_BRUSH, 1, 1, W - 2, 1);
      Fill(dc, GRAY_BRUSH, 1, 2, 1, H - 3);
      break;
  }
}
