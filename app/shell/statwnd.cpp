/*
 * Draws the status bar as a row of panes, each a text or a label with a value, packed from the
 * left without gaps. ResetPanes(0) builds the standard set for the current coordinate system, and
 * ShowCoordinates then fills its values by fixed index. ShowHint replaces the whole row with one
 * text and later brings the standard set back. A scale label in pane 2 is the test for the
 * standard set being up. Each pane owns its local memory blocks, which FreePane releases.
 */
#include "statwnd.h"

#include <cstdio>
#include <cstring>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "framewk.h"
#include "geocontext.h"
#include "navpos.h"
#include "numtext.h"
#include "pending.h"
#include "prefs.h"

TStatWnd* StatWnd = 0;

namespace {

// The font of the values, shared by every pane.
HFONT ValueFont = 0;

const COLORREF GREY = RGB(128, 128, 128);

// The map takes a plain function as its callback, so the event reaches the object through the
// global StatWnd.
void MapEvent(WORD wParam, WORD) {
  if (StatWnd) StatWnd->OnMapEvent(wParam);
}

// A text given as a string id is loaded; a literal is copied (both cut to size - 1).
void TextOf(LPCSTR text, LPSTR out, int size) {
  out[0] = 0;
  // A null pointer also passes this test and is looked up as string id 0.
  if (IS_INTRESOURCE(text)) {
    if (!LoadString(hInst, WORD((UINT_PTR)text), out, size)) out[0] = 0;
  } else if (text) {
    lstrcpyn(out, text, size);
  }
}

// The local block's text into out (size bytes), its length; 0 without a block.
short CopyBlock(HLOCAL h, short length, LPSTR out) {
  out[0] = 0;
  if (!h) return 0;
  const char* p = static_cast<const char*>(LocalLock(h));
  if (!p) return 0;
  // The blocks are copied by length and terminated here, so out needs length + 1 bytes. Callers
  // use 256 for texts, which AddPane cuts to 255, and 32 for values, whose blocks hold at most 20.
  std::memcpy(out, p, length);
  out[length] = 0;
  LocalUnlock(h);
  return length;
}

// White along the top and left, grey along the bottom and right (swapped for a sunken box).
void DrawEdges(HDC dc, int left, int top, int right, int bottom, HPEN topLeft, HPEN bottomRight) {
  HPEN old = (HPEN)SelectObject(dc, topLeft);
  MoveTo(dc, left, bottom);
  LineTo(dc, left, top);
  // LineTo leaves out its end point, so the line runs to right + 1 to cover the corner.
  LineTo(dc, right + 1, top);
  SelectObject(dc, bottomRight);
  MoveTo(dc, right, top + 1);
  LineTo(dc, right, bottom);
  LineTo(dc, left, bottom);
  SelectObject(dc, old);
}

}  // namespace

// The foot is slightly longer for country 1: 1000 metres give about 3280.833 feet there and
// 3280.840 elsewhere. Both conversions use this length, so they undo each other.
static double FootLength() { return Preferences.country == 1 ? 0.304800609601 : 0.3048; }
double MetresToFeet(double metres) { return metres / FootLength(); }
double FeetToMetres(double feet) { return feet * FootLength(); }

// The result serves twice in AddPane: as the size of the value block in bytes, terminator
// included, and as the width of its box in average characters. 0 means the label cannot head a
// value pane.
short PaneValueWidth(short label) {
  switch (label) {
    case SP_IMAGENUMBER:
    case SP_UTMCM:
    case SP_MTMCM:
      return 10;
    case SP_SCALE:
      return 12;
    case SP_PHI:
    case SP_LAMBDA:
    case SP_LAT:
    case SP_LONG:
      return 20;
    case SP_X:
    case SP_Y:
      return 16;
  }
  return 0;
}

TStatWnd::TStatWnd() : TWindow(0), noValueText("N/A") {
  // A zeroed pane counts as empty here and in FreePane, which depends on PK_EMPTY being 0.
  std::memset(panes, 0, sizeof panes);
}

TStatWnd::~TStatWnd() {
  for (TStatPane& p : panes) FreePane(p);
  if (paneFont) DeleteObject(paneFont);
  paneFont = 0;
}

short TStatWnd::Register() {
  char name[32];
  lstrcpy(name, GetMainWnd() ? GetMainWnd()->GetAppName() : "VOK");
  lstrcat(name, ":STAT");
  WNDCLASS wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = GenericWndProc;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = name;
  return RegisterClass(&wc) ? 1 : 0;
}

short TStatWnd::Create() {
  char name[32];
  // Has to build the same class name as Register.
  lstrcpy(name, GetMainWnd()->GetAppName());
  lstrcat(name, ":STAT");
  // The window starts hidden and without a size; the WM_MOVE handler sizes and shows it once a
  // placement is set.
  CreateWindow(name, 0, WS_CHILD | WS_BORDER | 0x0004, 0, 0, 0, 0, GetMainWnd()->GetHandle(), 0,
               hInst, 0);
  return 0;
}

short TStatWnd::Start() {
  if (!GetMainWnd() || IsCloseQueued()) return 0;
  return Open(1);
}

LRESULT TStatWnd::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      HDC dc = GetDC(0);
      TEXTMETRIC tm;
      GetTextMetrics(dc, &tm);
      ReleaseDC(0, dc);
      paneFont = CreateFont(tm.tmHeight, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                            "MS Sans Serif");
      if (!ValueFont)
        ValueFont = CreateFont(16, 10, 0, 0, 500, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                               "MS Sans Serif");
      MapAddCallback(MapEvent, 0);
      return 0;
    }
    case WM_DESTROY:
      MapRemoveCallback(MapEvent);
      // The object can outlive its window, so the handles are freed and zeroed here, and the
      // destructor then finds nothing left to free.
      for (TStatPane& p : panes) FreePane(p);
      hintState = 0;
      hintControl = hintCompanion = 0;
      if (paneFont) DeleteObject(paneFont);
      if (ValueFont) DeleteObject(ValueFont);
      paneFont = ValueFont = 0;
      return 0;
    case WM_MOVE:
      // The placement is kept in screen coordinates and converted for the parent; a width of 0
      // means none has been set.
      if (placement.width) {
        POINT pt = {placement.x, placement.y};
        ScreenToClient(GetParent(handle), &pt);
        MoveWindow(handle, pt.x, pt.y, placement.width, placement.height, FALSE);
        ShowWindow(handle, SW_SHOWNA);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle, &ps);
      Paint(dc);
      EndPaint(handle, &ps);
      return 0;
    }
  }
  return TWindow::wndProc(message, wParam, lParam);
}

void TStatWnd::FreePane(TStatPane& pane) {
  if (pane.text) LocalFree(pane.text);
  if (pane.value) LocalFree(pane.value);
  std::memset(&pane, 0, sizeof pane);
}

// As panes are appended here and freed from some index to the end, the first empty one is also the
// pane count.
short TStatWnd::FirstEmpty() const {
  for (short i = 0; i < MaxPanes; ++i)
    if (panes[i].kind == PK_EMPTY) return i;
  return -1;
}

BOOL TStatWnd::PaneHas(short pane, short kind) const {
  return pane >= 0 && pane < MaxPanes && panes[pane].kind == kind;
}

// Appends a pane and returns its index, -1 if the row is full or the request is unusable, or -2 if
// memory runs out, in which case the main window is also asked to close.
short TStatWnd::AddPane(LPCSTR text, short kind) {
  short i = FirstEmpty();
  if (i < 0) return -1;
  // Panes made from a literal text get label -1, which ShowHint uses to decide whether to compare
  // ids or texts.
  short label = IS_INTRESOURCE(text) ? short(WORD((UINT_PTR)text)) : short(-1);
  short width = kind == PK_VALUE ? PaneValueWidth(label) : 0;
  if ((kind != PK_TEXT && kind != PK_VALUE) || (kind == PK_VALUE && !width) ||
      (label == -1 && !text))
    return -1;

  char buffer[256];
  TextOf(text, buffer, sizeof buffer);
  short length = short(lstrlen(buffer));
  TStatPane& p = panes[i];
  std::memset(&p, 0, sizeof p);
  p.text = LocalAlloc(LMEM_MOVEABLE, UINT(length + 1));
  if (p.text && kind == PK_VALUE) p.value = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, UINT(width));
  char* block = p.text ? static_cast<char*>(LocalLock(p.text)) : 0;
  if (!block || (kind == PK_VALUE && !p.value)) {
    if (block) LocalUnlock(p.text);
    FreePane(p);
    if (GetMainWnd()) PostMessage(GetMainWnd()->GetHandle(), WM_CLOSE, 0, 0);
    return -2;
  }
  std::memcpy(block, buffer, length + 1);
  LocalUnlock(p.text);
  p.kind = kind;
  p.label = label;
  p.textLength = length;
  p.valueSize = width;
  // The phi and lambda labels are letters of the symbol font; in the pane font they would show as
  // other characters.
  p.labelFont = kind == PK_VALUE && (label == SP_PHI || label == SP_LAMBDA) && SymbolFont
                    ? SymbolFont
                    : paneFont;

  // The box: centred in the window's height, as high as a line of the pane font.
  HDC dc = GetDC(handle);
  HFONT old = (HFONT)SelectObject(dc, paneFont ? paneFont : (HFONT)GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  int boxHeight = tm.tmHeight + 2 * tm.tmExternalLeading + 1;
  // Without a window the height comes from the placement, less the two border pixels.
  RECT client = {0, 0, 0, placement.height ? placement.height - 2 : 0};
  if (handle) GetClientRect(handle, &client);
  int top = (client.bottom - boxHeight) / 2;
  // Starting at -1 puts the first frame at 0.
  int previous = i ? panes[i - 1].frameRight : -1;
  if (p.labelFont) SelectObject(dc, p.labelFont);
  int extent = LOWORD(GetTextExtent(dc, buffer, length));
  int left = previous + (kind == PK_TEXT ? 5 : 8);
  // For a first text pane 60 pixels wide, left is 4, the box runs from 4 to 70, the text starts at
  // 7 and the frame spans 0 to 74.
  SetRect(&p.textBox, left, top, left + extent + 6, top + boxHeight);
  p.textPos.x = left + 3;
  p.textPos.y = top + tm.tmExternalLeading;
  p.frameLeft = short(previous + 1);
  p.frameRight = short(p.textBox.right + 4);
  if (kind == PK_VALUE) {
    TEXTMETRIC vm;
    SelectObject(dc, ValueFont ? ValueFont : (HFONT)GetStockObject(SYSTEM_FONT));
    GetTextMetrics(dc, &vm);
    SetRect(&p.valueBox, p.textBox.right, top, p.textBox.right + width * vm.tmAveCharWidth,
            top + boxHeight);
    // This is the right end of the text, since DrawValue aligns to the right.
    p.valuePos.x = p.valueBox.right - 3;
    p.valuePos.y = top + (boxHeight - vm.tmHeight) / 2;
    p.frameRight = short(p.valueBox.right + 4);
  }
  SelectObject(dc, old);
  ReleaseDC(handle, dc);

  if (handle) {
    RECT area = {p.frameLeft, 0, p.frameRight + 1, client.bottom};
    InvalidateRect(handle, &area, FALSE);
    UpdateWindow(handle);
  }
  return i;
}

// The order is fixed: theme, datum and scale in panes 0 to 2, coordinates from 3 on.
// ShowCoordinates writes by these numbers, so a pane inserted here would shift its values.
short TStatWnd::AddStandardPanes() {
  TGeoContext* context = GetGeoContext();
  TNavPosition position;
  context->GetPosition(&position);
  char text[64];
  if (!GetThemeName(position.theme, text)) text[0] = 0;
  if (AddPane(text, PK_TEXT) < 0) return 0;
  short datum = Preferences.datum;
  // An unknown datum still gets a pane, with empty text, so the scale stays at index 2.
  if (AddPane(datum >= 0 && datum < 4 ? MAKEINTRESOURCE(SP_DATUMNAMES + datum) : "", PK_TEXT) < 0)
    return 0;
  if (AddPane(MAKEINTRESOURCE(SP_SCALE), PK_VALUE) < 0) return 0;
  wsprintf(text, "%ld", LONG(context->Data().code_scale));
  SetPaneText(FormatNumberIntl(text, 0), 2);
  short labels[3];
  switch (Preferences.coordSys.GetSystemId()) {
    case azulon::kSystemUtm:
      labels[0] = SP_UTMCM, labels[1] = SP_X, labels[2] = SP_Y;
      break;
    case azulon::kSystemMtm:
      labels[0] = SP_MTMCM, labels[1] = SP_X, labels[2] = SP_Y;
      break;
    default:
      labels[0] = (Preferences.flags & PF_LABELS) ? SP_LAT : SP_PHI;
      labels[1] = (Preferences.flags & PF_LABELS) ? SP_LONG : SP_LAMBDA;
      // Zero marks an unused slot: geographic coordinates need two panes, projected ones three,
      // beginning with the central meridian.
      labels[2] = 0;
  }
  for (short label : labels)
    if (label && AddPane(MAKEINTRESOURCE(label), PK_VALUE) < 0) return 0;
  return 1;
}

// Frees the panes from the given index to the end. A negative index clears the row and leaves it
// empty, while 0 clears it and rebuilds the standard set if the geo context is valid. Returns 0
// when that rebuild fails, otherwise 1.
short TStatWnd::ResetPanes(short from) {
  short start = from < 0 ? 0 : from;
  for (short i = start; i < MaxPanes && panes[i].kind != PK_EMPTY; ++i) FreePane(panes[i]);
  short result = 1;
  // Tests from, not start, because a negative argument also starts at 0 but must not rebuild.
  if (from == 0 && GetGeoContext()->IsValid()) result = AddStandardPanes();
  if (handle) {
    InvalidateRect(handle, 0, TRUE);
    UpdateWindow(handle);
  }
  return result;
}

// A result of -1 can mean no such pane or a pane made from a literal text.
short TStatWnd::GetPaneId(short pane) const {
  if (pane < 0 || pane >= MaxPanes || panes[pane].kind == PK_EMPTY) return -1;
  return panes[pane].label;
}

short TStatWnd::SetPaneText(LPCSTR value, short pane) {
  if (!PaneHas(pane, PK_VALUE)) return 0;
  TStatPane& p = panes[pane];
  char* block = static_cast<char*>(LocalLock(p.value));
  if (!block) return 0;
  // Cuts to valueSize - 1 characters, so a scale keeps 11. Nothing is redrawn here; PutValue does
  // both.
  lstrcpyn(block, value ? value : "", p.valueSize);
  p.valueLength = short(lstrlen(block));
  LocalUnlock(p.value);
  return 1;
}

short TStatWnd::GetPaneText(LPSTR out, short pane) const {
  if (pane < 0 || pane >= MaxPanes || panes[pane].kind == PK_EMPTY) return -1;
  return CopyBlock(panes[pane].text, panes[pane].textLength, out);
}

short TStatWnd::GetPaneValue(LPSTR out, short pane) const {
  if (!PaneHas(pane, PK_VALUE)) return -1;
  return CopyBlock(panes[pane].value, panes[pane].valueLength, out);
}

void TStatWnd::DrawValue(HDC dc, const TStatPane& p) {
  HPEN oldPen = (HPEN)SelectObject(dc, GetStockObject(NULL_PEN));
  HBRUSH oldBrush = (HBRUSH)SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  // The null pen shortens the rectangle by a pixel, hence the + 1. The old value is wiped before
  // the length test, so an empty value leaves a clean box.
  Rectangle(dc, p.valueBox.left, p.valueBox.top, p.valueBox.right + 1, p.valueBox.bottom + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  char value[32];
  short n = CopyBlock(p.value, p.valueLength, value);
  if (!n) return;
  HFONT oldFont = (HFONT)SelectObject(dc, ValueFont ? ValueFont : (HFONT)GetStockObject(SYSTEM_FONT));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  UINT oldAlign = SetTextAlign(dc, TA_RIGHT);
  TextOut(dc, p.valuePos.x, p.valuePos.y, value, n);
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

void TStatWnd::RedrawPane(short pane) {
  if (!handle || pane < 0 || pane >= MaxPanes) return;
  const TStatPane& p = panes[pane];
  if (p.kind == PK_VALUE) {
    // Values change often and are drawn directly, without erasing the window; texts go through
    // WM_PAINT.
    HDC dc = GetDC(handle);
    DrawValue(dc, p);
    ReleaseDC(handle, dc);
  } else if (p.kind == PK_TEXT) {
    InvalidateRect(handle, &p.textBox, TRUE);
    UpdateWindow(handle);
  }
}

void TStatWnd::Paint(HDC dc) {
  RECT client;
  GetClientRect(handle, &client);
  int top = 1, bottom = client.bottom - 2;
  SetBkMode(dc, TRANSPARENT);
  HPEN white = (HPEN)GetStockObject(WHITE_PEN);
  int last = -1;
  for (const TStatPane& p : panes) {
    // Panes have no gaps, so the first empty one ends the row.
    if (p.kind == PK_EMPTY) break;
    HPEN grey = CreatePen(PS_SOLID, 1, GREY);
    DrawEdges(dc, p.frameLeft, top, p.frameRight, bottom, white, grey);
    const RECT& box = p.kind == PK_TEXT ? p.textBox : p.valueBox;
    // The pens are swapped against the frame above, which makes the inner box look sunken.
    DrawEdges(dc, box.left - 1, box.top - 1, box.right, box.bottom, grey, white);
    DeleteObject(grey);
    char text[256];
    short n = CopyBlock(p.text, p.textLength, text);
    HFONT font = p.kind == PK_TEXT ? paneFont : p.labelFont;
    HFONT old = (HFONT)SelectObject(dc, font ? font : (HFONT)GetStockObject(SYSTEM_FONT));
    if (n) TextOut(dc, p.textPos.x, p.textPos.y, text, n);
    SelectObject(dc, old);
    if (p.kind == PK_VALUE) DrawValue(dc, p);
    last = p.frameRight;
  }
  // Fills the rest of the bar with one blank raised frame; with no panes, last is -1 and it starts
  // at 0.
  if (last + 1 < client.right - 3) {
    HPEN grey = CreatePen(PS_SOLID, 1, GREY);
    DrawEdges(dc, last + 1, top, client.right - 3, bottom, white, grey);
    DeleteObject(grey);
  }
}

void TStatWnd::PutValue(short pane, LPCSTR value, BOOL onlyChanged) {
  if (!PaneHas(pane, PK_VALUE)) return;
  if (onlyChanged) {
    char now[32];
    GetPaneValue(now, pane);
    char cut[32];
    // The new value is cut as SetPaneText would cut it; otherwise a long value would differ from
    // the stored one and be redrawn at each call.
    lstrcpyn(cut, value, panes[pane].valueSize);
    if (!lstrcmp(now, cut)) return;
  }
  SetPaneText(value, pane);
  RedrawPane(pane);
}

// With a text, shows it as the single pane; without one, ends the hint or, if none is up, blanks
// the coordinates. A shown hint returns its index with the top bit set, a failed AddPane its code,
// and the remaining cases 0.
short TStatWnd::ShowHint(LPCSTR text, HWND control, HWND companion) {
  if (text) {
    if (!(Preferences.flags & PF_HINTS)) return 0;
    // Recorded for the first hint alone: when a second one replaces it, the scale pane is already
    // gone and the need to rebuild would be lost.
    if (!(hintState & HintShown)) {
      hintState = HintShown;
      if (GetPaneId(2) == SP_SCALE) hintState |= HintHadScale;
    }
    if (panes[0].kind == PK_TEXT) {
      // The same hint again leaves the pane as it is, which avoids needless repainting.
      if (IS_INTRESOURCE(text) && panes[0].label == short(WORD((UINT_PTR)text))) return 0;
      if (!IS_INTRESOURCE(text) && panes[0].label == -1) {
        char now[256];
        GetPaneText(now, 0);
        if (!lstrcmp(now, text)) return 0;
      }
    }
    ResetPanes(-1);
    short i = AddPane(text, PK_TEXT);
    if (i < 0) return i;
    hintControl = control;
    hintCompanion = companion;
    return short(i | 0x8000);
  }
  if (hintState & HintShown) {
    BOOL hadScale = (hintState & HintHadScale) != 0;
    hintState = 0;
    hintControl = hintCompanion = 0;
    // The standard set returns only if it was there before the hint.
    ResetPanes(hadScale ? 0 : -1);
    return 0;
  }
  if (GetPaneId(2) == SP_SCALE) {
    char value[32];
    // Blanked values hold a single space, so this test keeps repeated events from blanking them
    // again.
    if (GetPaneValue(value, 4) > 0 && lstrcmp(value, " ")) {
      for (short i = 3; i < MaxPanes; ++i) PutValue(i, " ", FALSE);
    }
  }
  return 0;
}

void TStatWnd::OnMapEvent(WORD wParam) {
  HWND from = (HWND)(UINT_PTR)wParam;
  // Events from the hint's own control or its companion keep the hint up; one from another window
  // ends it.
  if ((from == hintControl || from == hintCompanion) && GetPaneId(2) != SP_SCALE) return;
  ShowHint(0, 0, 0);
}

void TStatWnd::ShowCoordinates(short x, short y) {
  if (GetPaneId(2) != SP_SCALE) return;
  double point[2] = {double(x), double(y)};
  short system = Preferences.coordSys.GetSystemId();
  BOOL projected = system == azulon::kSystemUtm || system == azulon::kSystemMtm;
  // Asks the conversion to choose the zone; afterwards the variable is used as that zone's central
  // meridian.
  double parameter = azulon::kChooseZone;
  WORD r = PixelToGround(point, Preferences.datum, projected ? system : azulon::kSystemGeographic,
                         &parameter, 0);
  // A result of 0 leaves the panes as they are, while other results short of kConverted show the
  // no-value text.
  if (r == 0) return;
  LONG scale = GetGeoContext()->Data().code_scale;
  BOOL none = r != azulon::kConverted;
  char texts[3][48];
  if (none) {
    for (auto& t : texts) lstrcpy(t, noValueText);
  } else if (projected) {
    short fields[8];
    char dms[48];
    // DegreesToDms works on a pair and writes its second text at offset 24, so the meridian is
    // passed twice and the second text taken.
    double meridian[2] = {parameter, parameter};
    DegreesToDms(meridian, fields, dms, system == azulon::kSystemUtm ? SCALE_UTM_CM : SCALE_MTM_CM,
                 1);
    lstrcpy(texts[0], dms + 24);
    BOOL feet = (Preferences.flags & PF_WINIMPERIAL) != 0;
    // Converted before rounding, because RoundProjected is told which unit it gets.
    if (feet) point[0] = MetresToFeet(point[0]), point[1] = MetresToFeet(point[1]);
    RoundProjected(point, short(!feet), scale);
    for (int i = 0; i < 2; ++i) {
      char number[40];
      // Scales below 3600 show one decimal: 2000 gives one, 50000 none.
      std::snprintf(number, sizeof number, "%1.*lf", scale < 3600 ? 1 : 0, point[i]);
      FormatNumberIntl(number, texts[1 + i]);
      lstrcat(texts[1 + i], " ");
      lstrcat(texts[1 + i], Preferences.units + 3);
    }
  } else {
    short fields[8];
    char dms[48];
    DegreesToDms(point, fields, dms, scale, 1);
    lstrcpy(texts[0], dms);
    lstrcpy(texts[1], dms + 24);
  }
  char scaleText[32];
  wsprintf(scaleText, "%ld", scale);
  PutValue(2, FormatNumberIntl(scaleText, 0), TRUE);
  // N/A and the meridian tend to repeat, so they are redrawn only when changed; real coordinates
  // are written each time.
  PutValue(3, texts[0], none || projected);
  PutValue(4, texts[1], none);
  if (projected) PutValue(5, texts[2], none);
}
