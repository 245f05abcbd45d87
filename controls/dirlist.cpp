/*
 * Measures and draws the rows of an owner-drawn list box for its dialog. OWNERDLGDIRLST sends each
 * message to Measure or Draw. Draw fetches the row's text from the list box, tells from its
 * brackets whether it is a drive, a directory or a file, fills the row, adds the picture and the
 * bare name, and then decides on the dotted outline. Nothing is kept between messages; the
 * picture's module and the font come from the shared state in Ql().
 */
#include "dirlist.h"

#include "qlstate.h"

enum : COLORREF { GREY = 0x808080, LIGHT_GREY = 0xC0C0C0 };
enum { KIND_FILE = 0, KIND_DIR = 1, KIND_DRIVE = 2 };

static void Measure(HWND dialog, MEASUREITEMSTRUCT* mi) {
  RECT rc = {0, 0, 0, 0};
  GetClientRect(GetDlgItem(dialog, mi->CtlID), &rc);
  mi->itemWidth = UINT(rc.right);
  mi->itemHeight = 17;
}

// Dots every second pixel around the item rectangle.
static void FocusDots(HDC dc, const RECT& r, COLORREF c) {
  // The corners stay free: the dots start two pixels in and end before the last two. The
  // rectangle's right and bottom are exclusive, hence the - 1 for the far sides.
  for (int x = r.left + 2; x <= r.right - 3; x += 2) {
    SetPixel(dc, x, r.top, c);
    SetPixel(dc, x, r.bottom - 1, c);
  }
  for (int y = r.top + 2; y <= r.bottom - 3; y += 2) {
    SetPixel(dc, r.left, y, c);
    SetPixel(dc, r.right - 1, y, c);
  }
}

static void Draw(const DRAWITEMSTRUCT* di) {
  HDC dc = di->hDC;
  const RECT& r = di->rcItem;
  bool selected = di->itemState & ODS_SELECTED;
  bool focused = di->itemState & ODS_FOCUS;
  if (di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    // Entries may be longer than DlgDirList's 8.3 names: the whole text, cut only for display.
    char text[16] = "";
    // LB_GETTEXT takes no buffer size, so the length is asked first. A text of 256 characters or
    // more, or an error, leaves text empty, and the row counts as a file without a name.
    LRESULT length = SendMessage(di->hwndItem, LB_GETTEXTLEN, WPARAM(di->itemID), 0);
    if (length >= 0 && length < 256) {
      char whole[256];
      if (SendMessage(di->hwndItem, LB_GETTEXT, WPARAM(di->itemID), reinterpret_cast<LPARAM>(whole)) >= 0)
        lstrcpyn(text, whole, sizeof text);
    }
    int kind = text[0] == '[' ? (text[1] == '-' ? KIND_DRIVE : KIND_DIR) : KIND_FILE;

    COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : LIGHT_GREY;
    COLORREF fore = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    // The stock brush belongs to the system, so the deletion below is tied to the same condition
    // that created a brush here.
    HBRUSH brush = selected ? CreateSolidBrush(back) : (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    SelectObject(dc, oldBrush);
    if (selected) DeleteObject(brush);

    HBITMAP picture = LoadBitmap(Ql().instance, MAKEINTRESOURCE(10 + kind));
    if (!picture) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = SelectObject(mem, picture);
    COLORREF oldBack = SetBkColor(dc, back);
    COLORREF oldText = SetTextColor(dc, fore);
    BitBlt(dc, 3, r.top + 3, 17, 10, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteDC(mem);
    DeleteObject(picture);

    // The text without its brackets: "[-a-]" shows A, "[MAPS]" shows MAPS.
    char shown[16];
    if (kind == KIND_DRIVE) {
      // With a zero high part, AnsiUpper takes its argument as a single character and returns it
      // converted instead of reading a string.
      shown[0] = char((UINT_PTR)AnsiUpper((LPSTR)(UINT_PTR)(BYTE)text[2]));
      shown[1] = 0;
    } else if (kind == KIND_DIR) {
      lstrcpy(shown, text + 1);
      int n = lstrlen(shown);
      // A name cut to 15 characters has already lost its bracket, so the last character goes just
      // when it is one.
      if (n && shown[n - 1] == ']') shown[n - 1] = 0;
    } else {
      lstrcpy(shown, text);
    }
    if (Ql().listFont) SelectObject(dc, Ql().listFont);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 24, r.top + 2, shown, lstrlen(shown));
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
  }

  bool dots;
  if (di->itemAction & ODA_DRAWENTIRE) dots = true;
  else if (di->itemAction == ODA_SELECT) dots = false;
  else if (di->itemAction & ODA_FOCUS) dots = selected && focused;
  else if (GetFocus() == di->hwndItem) dots = di->itemID == 0;
  else dots = di->itemState == 0 || selected || di->itemID == 0;
  if (!dots) return;
  // Without the focus the dots take the colour of the row's own background, which makes old ones
  // disappear.
  COLORREF c;
  if (selected && focused) c = ~GetSysColor(COLOR_HIGHLIGHT);
  else if (selected) c = GetSysColor(COLOR_HIGHLIGHT);
  else if (focused) c = GREY;
  else c = LIGHT_GREY;
  FocusDots(dc, r, c);
}

void OWNERDLGDIRLST(HWND dialog, unsigned message, const long& lParam) {
  if (message == WM_MEASUREITEM) {
    Measure(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
  } else if (message == WM_DRAWITEM) {
    Draw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  }
}
