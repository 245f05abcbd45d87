/*
 * Turns window messages into CTLN_ notifications for HParent and draws the panel in layers.
 * BeginPaint first has the background erased, through WM_ERASEBKGND and EraseBackground; Paint
 * then lets the parent draw, puts the text over that picture and the contour over both. WM_ENABLE
 * keeps the CS_DISABLED bit in State, which Paint reads to choose grey text. Messages that break
 * out of the switch, or that it doesn't name, go on to TCustmCtl.
 */
#include "static.h"

#include <vector>

#include "contour.h"
#include "quorlib.h"

LRESULT TStatic::MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  WORD self = (WORD)(UINT_PTR)HWindow;
  switch (message) {
    case WM_CREATE:
      CountIn();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      SendMessage(HParent, message == WM_SETFOCUS ? CTLN_FOCUSIN : CTLN_FOCUSOUT, Id,
                  MAKELONG(wParam, self));
      return 0;
    case WM_ENABLE:
      if (wParam) State &= ~CS_DISABLED;
      else State |= CS_DISABLED;
      // In Paint the bit affects just the text, so an empty panel is not redrawn.
      if (GetWindowTextLength(HWindow)) InvalidateRect(HWindow, nullptr, TRUE);
      return 1;
    case WM_SETTEXT:
      InvalidateRect(HWindow, nullptr, TRUE);
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return EraseBackground((HDC)(UINT_PTR)wParam);
    case WM_SETCURSOR:
      if (Style & SS_FORWARDCURSOR) return SendMessage(HParent, CTLN_SETCURSOR, wParam, lParam);
      break;
    case WM_SETFONT: {
      int weight = HIWORD(lParam) ? int(HIWORD(lParam)) : -1;
      SetFont((HFONT)(UINT_PTR)wParam, weight, 0, -1);
      if (LOWORD(lParam)) InvalidateRect(HWindow, nullptr, TRUE);
      return 0;
    }
    case WM_NCDESTROY:
      CountOut();
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_STATIC;
    case WM_KEYDOWN:
      // The repeat count stays in the low word; Id takes the place of the scan code and key flags
      // in the high word.
      SendMessage(HParent, CTLN_KEYDOWN, wParam, MAKELONG(LOWORD(lParam), Id));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      SendMessage(HParent, message == WM_HSCROLL ? CTLN_HSCROLL : CTLN_VSCROLL, wParam,
                  MAKELONG(LOWORD(lParam), Id));
      return 0;
    case WM_MOUSEMOVE:
      SendMessage(HParent, CTLN_MOUSEMOVE, Id, lParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      SendMessage(HParent, message == WM_LBUTTONDOWN ? CTLN_LBUTTONDOWN : CTLN_LBUTTONUP, self, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      SendMessage(HParent, CTLN_LBUTTONDBLCLK, Id, lParam);
      return 0;
  }
  return TCustmCtl::MsgHandler(message, wParam, lParam);
}

LRESULT TStatic::EraseBackground(HDC dc) {
  if (!(Style & SS_FACEFILL)) return 0;
  RECT rc;
  GetClientRect(HWindow, &rc);
  if (Style & SS_CONTOUR) InflateRect(&rc, -1, -1);
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  // A stock brush fills in when none could be created; it is not ours to delete, hence the test
  // below.
  FillRect(dc, &rc, brush ? brush : (HBRUSH)GetStockObject(LTGRAY_BRUSH));
  if (brush) DeleteObject(brush);
  return 1;
}

void TStatic::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(HWindow, &ps);
  if (!dc) {
    EndPaint(HWindow, &ps);
    return;
  }
  HFONT font = Font();
  HGDIOBJ was = font ? SelectObject(dc, font) : 0;
  SetBkMode(dc, TRANSPARENT);
  // ps lives on this stack frame, so the parent may use its address only until SendMessage
  // returns. The DC already has the font and transparent mode selected.
  SendMessage(HParent, CTLN_PAINT, Id, (LPARAM)&ps);
  int len = GetWindowTextLength(HWindow);
  if (len > 0) {
    std::vector<char> text(size_t(len) + 1);
    GetWindowText(HWindow, text.data(), len + 1);
    RECT rc;
    GetClientRect(HWindow, &rc);
    // Centres the line: a client height of 40 and a text height of 16 give y = 12.
    int y = (rc.bottom - HIWORD(GetTextExtent(dc, text.data(), len))) / 2;
    if (State & CS_DISABLED)
      GrayString(dc, (HBRUSH)GetStockObject(BLACK_BRUSH), nullptr, (LPARAM)text.data(), len, 4, y, 0, 0);
    else
      TextOut(dc, 4, y, text.data(), len);
  }
  if (font) SelectObject(dc, was);
  if (Style & SS_CONTOUR) {
    RECT rc;
    GetClientRect(HWindow, &rc);
    // Client right and bottom lie one past the last pixel, but the contour is drawn on them: 60 x
    // 30 becomes 59 and 29.
    --rc.right;
    --rc.bottom;
    PAINTCONTOUR(dc, rc, CT_SUNKEN, 0x808080, 0);
  }
  EndPaint(HWindow, &ps);
}
