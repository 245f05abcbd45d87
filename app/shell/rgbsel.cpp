/*
 * Holds one colour as three bytes and keeps the edits and scroll bars in step with it. Swatch
 * clicks, spin steps and typing each update the bytes and end in Changed, which notifies the
 * owner; SetColor and ShowColor do not call it themselves. DrawSwatches and OnSwatchClick share
 * the same cell geometry and index formula and have to change together.
 */
#include "rgbsel.h"

#include "filter.h"
#include "smalldlgres.h"
#include "vokmsg.h"

void TRgbSelector::Changed() { SendMessage(Dialog(), UM_COLORCHANGED, 0, 0); }

void TRgbSelector::SetColor(COLORREF c) {
  // PALETTEINDEX values carry 1 in the top byte; they are turned into real RGB because ShowColor
  // splits the value into channels.
  if ((c >> 24) == 1) {
    HDC dc = GetDC(Dialog());
    c = GetNearestColor(dc, c);
    ReleaseDC(Dialog(), dc);
  }
  ShowColor(c, 1);
}

void TRgbSelector::ShowColor(COLORREF c, short withEdits) {
  red = GetRValue(c);
  green = GetGValue(c);
  blue = GetBValue(c);
  // Setting an edit can bring EN_CHANGE back here while the others still hold old numbers, which
  // overwrites the members; this copy keeps the intended colour.
  const BYTE values[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    if (withEdits) SetDlgItemInt(Dialog(), IDC_RED + i, values[i], FALSE);
    SetScrollPos(GetDlgItem(Dialog(), IDC_REDSPIN + i), SB_CTL, values[i], FALSE);
  }
}

void TRgbSelector::DrawSwatches(short controlId, HDC* dc) {
  HWND strip = GetDlgItem(Dialog(), controlId);
  if (controlId != IDC_SWATCHES || !strip || !dc || !*dc) return;
  RECT rc;
  GetClientRect(strip, &rc);
  // The spare pixel leaves room for the last border: a strip 161 wide gives cells of 20,
  // neighbours sharing an edge.
  int w = (rc.right - 1) / 8, h = (rc.bottom - 1) / 2;
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 8; ++k) {
      int index = r * 12 + k;
      HBRUSH brush = CreateSolidBrush(PALETTEINDEX(index));
      HGDIOBJ was = SelectObject(*dc, brush);
      int x = k * w, y = r * h;
      Rectangle(*dc, x, y, x + w + 1, y + h + 1);
      SelectObject(*dc, was);
      DeleteObject(brush);
      if (index == 3) {
        HPEN pen = CreatePen(PS_SOLID, 1, 0x000080);
        HGDIOBJ old = SelectObject(*dc, pen);
        MoveTo(*dc, x, y);
        LineTo(*dc, x + w, y + h);
        MoveTo(*dc, x + w, y);
        LineTo(*dc, x, y + h);
        SelectObject(*dc, old);
        DeleteObject(pen);
      }
    }
  }
}

void TRgbSelector::OnSwatchClick(HWND control, POINT pt) {
  if (!control || GetDlgCtrlID(control) != IDC_SWATCHES) return;
  RECT rc;
  GetClientRect(control, &rc);
  int w = (rc.right - 1) / 8, h = (rc.bottom - 1) / 2;
  if (w <= 0 || h <= 0) return;
  // With cells of 20 by 15, a click at 45, 20 is column 2 of row 1, so entry 14.
  int index = (pt.x - rc.left) / w + ((pt.y - rc.top) / h) * 12;
  if (index == 3) MessageBeep(0);
  else SetColor(PALETTEINDEX(index));
  SetFocus(GetDlgItem(Dialog(), IDC_RED));
  Changed();
}

void TRgbSelector::OnSpin(short code, LONG lParam) {
  HWND bar = (HWND)(UINT_PTR)HIWORD(lParam);
  int which = GetDlgCtrlID(bar) - IDC_REDSPIN;
  if (which < 0 || which > 2) return;
  // The channel is a byte, so a step past either end wraps between 0 and 255.
  BYTE* value = which == 0 ? &red : which == 1 ? &green : &blue;
  if (code == SB_LINEUP) --*value;
  else if (code == SB_LINEDOWN) ++*value;
  HWND edit = GetDlgItem(Dialog(), IDC_RED + which);
  if (code == SB_LINEUP || code == SB_LINEDOWN || code == SB_ENDSCROLL)
    SetDlgItemInt(Dialog(), IDC_RED + which, *value, FALSE);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, -1));
  Changed();
}

void TRgbSelector::OnEditNotify(short code) {
  switch (code) {
    case EN_SETFOCUS:
      InputType = IT_DIGITS;
      break;
    case EN_KILLFOCUS:
      InputType = IT_NONE;
      break;
    case EN_CHANGE: {
      UINT r = GetDlgItemInt(Dialog(), IDC_RED, nullptr, FALSE);
      UINT g = GetDlgItemInt(Dialog(), IDC_GREEN, nullptr, FALSE);
      UINT b = GetDlgItemInt(Dialog(), IDC_BLUE, nullptr, FALSE);
      // The edits are left alone so typing is not disturbed. Just the low byte counts: 300 gives
      // 44.
      ShowColor(RGB(r & 0xFF, g & 0xFF, b & 0xFF), 0);
      Changed();
      break;
    }
  }
}
