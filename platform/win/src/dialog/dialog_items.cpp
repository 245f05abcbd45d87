// Item helpers of the dialog manager: texts, numbers, check states and dialog units.
#include <cstdio>

#include "dialog/dialog_state.h"

using namespace win::dlg;

// Works on a dialog's controls by id, through window texts and button messages. The item helpers
// look the control up afresh with GetDlgItem and keep no handle, so an unknown id ends as a quiet
// no-op or a zero result. Numbers travel as control text, and MapDialogRect touches no control but
// scales a rectangle by the dialog's base units.
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetDlgItem(dlg, id);
  return h ? SendMessage(h, msg, wp, lp) : 0;
}

void SetDlgItemText(HWND dlg, int id, LPCSTR text) {
  if (HWND h = GetDlgItem(dlg, id)) SetWindowText(h, text);
}

int GetDlgItemText(HWND dlg, int id, LPSTR buf, int max) {
  HWND h = GetDlgItem(dlg, id);
  if (!h) {
    if (buf && max > 0) buf[0] = 0;
    return 0;
  }
  return GetWindowText(h, buf, max);
}

void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed) {
  char b[16];
  // Signed output uses the low 16 bits: 65535 is written as "-1" here and as "65535" in the other
  // branch.
  if (is_signed)
    std::snprintf(b, sizeof b, "%d", int(int16_t(value)));
  else
    std::snprintf(b, sizeof b, "%u", unsigned(value));
  SetDlgItemText(dlg, id, b);
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL is_signed) {
  // Cleared first, so each early return reports failure and the caller can tell it from a real 0.
  if (translated) *translated = FALSE;
  char b[64] = {};
  HWND h = GetDlgItem(dlg, id);
  if (!h) return 0;
  GetWindowText(h, b, sizeof b);
  const char* p = b;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (is_signed && *p == '-') {
    neg = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  long v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    v = v * 10 + (*p - '0');
    // Stops a long digit string before v can overflow; 70000 is above both 16-bit limits tested
    // below, so no valid number is lost.
    if (v > 70000) return 0;
  }
  if (neg) v = -v;
  if (is_signed ? (v < -32768 || v > 32767) : v > 65535) return 0;
  if (translated) *translated = TRUE;
  return UINT(v);
}

void CheckDlgButton(HWND dlg, int id, UINT check) {
  SendDlgItemMessage(dlg, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  return h ? UINT(SendMessage(h, BM_GETCHECK, 0, 0)) : 0;
}

void CheckRadioButton(HWND dlg, int first, int last, int check) {
  // A check id outside first to last clears the whole range.
  for (int id = first; id <= last; ++id)
    if (HWND h = GetDlgItem(dlg, id)) SendMessage(h, BM_SETCHECK, id == check ? 1 : 0, 0);
}

void MapDialogRect(HWND dlg, LPRECT r) {
  if (!r) return;
  SIZE u = win::dialog_base_units(dlg);
  // With base units of 8 by 16, a left of 10 becomes 10 * 8 / 4 = 20 and a top of 10 becomes 10 *
  // 16 / 8 = 20.
  r->left = mul_div(r->left, u.cx, 4);
  r->right = mul_div(r->right, u.cx, 4);
  r->top = mul_div(r->top, u.cy, 8);
  r->bottom = mul_div(r->bottom, u.cy, 8);
}
