/*
 * Runs the modal preferences dialog: the constructor executes it, and wndProc passes its messages
 * to OnInit, OnAfterPaint, OnOk and End. The global Preferences stay untouched until OK; meanwhile
 * the duration member mirrors the scroll bar, and OnOk reads the other choices straight from the
 * controls. The status panes are emptied in OnInit and rebuilt in End, so End has to follow OnOk
 * to show the new settings. The phi and lambda symbols are drawn by the dialog over a radio
 * button, which is why they are drawn again after painting and after focus changes.
 */
#include "prefsdlg.h"

#include "appwnd.h"
#include "azulon/azulon.h"
#include "cartownd.h"
#include "framewk.h"
#include "geocontext.h"
#include "locate.h"
#include "prefs.h"
#include "statwnd.h"
#include "vokmsg.h"
#include "../../resources/prefsdlgres.h"
#include "../../resources/statusres.h"

namespace {

// The stored delay is one less than the duration, so 2 to 15 becomes 1 to 14, leaving 0 for no
// target and 15 for a permanent one.
const short MinDuration = 2, MaxDuration = 15;

// The radio button 283 tells the dialog when its focus changes: its caption sits under the symbols.
WNDPROC symbolButtonProc = 0;
LRESULT CALLBACK SymbolButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The button's own procedure runs first, so its focus drawing is done before the dialog puts the
  // symbols back on top.
  LRESULT r = symbolButtonProc ? CallWindowProc(symbolButtonProc, hwnd, message, wParam, lParam)
                               : DefWindowProc(hwnd, message, wParam, lParam);
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
    SendMessage(GetParent(hwnd), UM_AFTERPAINT, 0, 0);
  return r;
}

short FirstChecked(HWND dialog, short first, short last) {
  short id = -1;
  FirstCheckedRadio(dialog, first, last, &id);
  return id < 0 ? first : id;
}

}  // namespace

TSetPrefsDlg::TSetPrefsDlg(HWND owner) { Execute(owner, MAKEINTRESOURCE(IDD_SETPREFS), 0); }

void TSetPrefsDlg::OnInit() {
  CenterOnScreen();
  if (StatWnd) StatWnd->ResetPanes(-2);
  WORD f = Preferences.flags;
  short index = Preferences.coordSys.GetIndex();
  CheckRadioButton(handle, IDC_GEOGRAPHIC, IDC_GEOGRAPHIC + 2,
                   IDC_GEOGRAPHIC + (index >= 0 && index <= 2 ? index : 0));
  CheckRadioButton(handle, IDC_SYMBOLS, IDC_LATLONG, (f & PF_LABELS) ? IDC_LATLONG : IDC_SYMBOLS);
  // The hemisphere bits shifted down by one give the button's offset from IDC_NORTHWEST; OnOk
  // shifts the offset back up.
  CheckRadioButton(handle, IDC_NORTHWEST, IDC_NORTHWEST + 3,
                   IDC_NORTHWEST + ((f & PF_HEMISPHERE) >> 1));
  CheckDlgButton(handle, IDC_CENTREMARK, (f & PF_CENTREMARK) != 0);
  CheckDlgButton(handle, IDC_PORTDETECT, (f & PF_DETECTCOM) != 0);
  CheckDlgButton(handle, IDC_INFOWINDOW, (f & PF_HINTS) != 0);
  CheckRadioButton(handle, IDC_STATIC_TARGET, IDC_DYNAMIC_TARGET,
                   (f & PF_DYNZOOM) ? IDC_DYNAMIC_TARGET : IDC_STATIC_TARGET);
  int delay = Preferences.ZoomDelay();
  CheckRadioButton(handle, IDC_NO_TARGET, IDC_TEMPORARY,
                   delay == 0 ? IDC_NO_TARGET : delay == 15 ? IDC_PERMANENT : IDC_TEMPORARY);
  // A stored delay of 6 shows as 7; for 0 and 15, which carry no duration, the scroll bar starts
  // at 4.
  duration = short(delay >= 1 && delay <= 14 ? delay + 1 : 4);
  scroll = GetDlgItem(handle, IDC_DURATION);
  durationText = GetDlgItem(handle, IDC_DURATIONTEXT);
  SetScrollRange(scroll, SB_CTL, MinDuration, MaxDuration, FALSE);
  SetScrollPos(scroll, SB_CTL, duration, TRUE);
  ShowDuration();
  EnableDuration();
  CheckDlgButton(handle, IDC_SAVEPREFS, (f & PF_SAVE) != 0);

  symbolFont = CreateFont(18, symbolWidth, 0, 0, 600, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Symbol");
  HWND button = GetDlgItem(handle, IDC_SYMBOLS);
  if (button) {
    RECT r;
    GetWindowRect(button, &r);
    POINT p = {r.left, r.top};
    ScreenToClient(handle, &p);
    // Not a plain rectangle: left and right are the x positions where the two symbols start, so
    // right excludes the width of the second one.
    symbolBox.left = p.x + int(10 * DlgUnitX);
    symbolBox.top = p.y - 2;
    symbolBox.right = p.x + (r.right - r.left) - int(7 * DlgUnitX);
    symbolBox.bottom = symbolBox.top + 18;
  }
  char text[16];
  LoadString(hInst, IDS_PANE_PHI, text, sizeof text);
  symbols[0] = text[0];
  symbols[1] = ' ';
  LoadString(hInst, IDS_PANE_LAMBDA, text, sizeof text);
  symbols[2] = text[0];
  symbols[3] = ' ';
  FillDatumList(handle, Preferences.datum);
  // The previous procedure returned here is the one SymbolButtonProc forwards to.
  if (button)
    symbolButtonProc = reinterpret_cast<WNDPROC>(
        SetWindowLong(button, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SymbolButtonProc)));
  HookPaint();
}

void TSetPrefsDlg::DrawSymbols(HDC dc) {
  if (!dc || !symbolFont) return;
  HGDIOBJ was = SelectObject(dc, symbolFont);
  int mode = SetBkMode(dc, TRANSPARENT);
  TextOut(dc, symbolBox.left, symbolBox.top, symbols, 2);
  TextOut(dc, symbolBox.right, symbolBox.top, symbols + 2, 1);
  SetBkMode(dc, mode);
  SelectObject(dc, was);
}

// Without a rectangle, as sent by SymbolButtonProc, the symbols are drawn at once; with one, they
// are drawn only if it touches them.
void TSetPrefsDlg::OnAfterPaint(const RECT* update) {
  if (!update) {
    HDC dc = GetDC(handle);
    DrawSymbols(dc);
    ReleaseDC(handle, dc);
    return;
  }
  RECT box = symbolBox;
  box.right += symbolWidth;
  box.bottom += symbolWidth;
  RECT part;
  if (!IntersectRect(&part, &box, update)) return;
  // BeginPaint clips to the invalid region, so the part is made invalid again first; FALSE keeps
  // the button's drawing from being erased.
  InvalidateRect(handle, &part, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle, &ps);
  DrawSymbols(dc);
  EndPaint(handle, &ps);
}

void TSetPrefsDlg::ShowDuration() { SetDlgItemInt(handle, IDC_DURATIONTEXT, UINT(duration), FALSE); }

void TSetPrefsDlg::EnableDuration() {
  BOOL on = IsDlgButtonChecked(handle, IDC_TEMPORARY);
  EnableWindow(scroll, on);
  EnableWindow(durationText, on);
}

void TSetPrefsDlg::OnOk() {
  TPreferences& p = Preferences;
  p.coordSys.SetIndex(short(FirstChecked(handle, IDC_GEOGRAPHIC, IDC_GEOGRAPHIC + 2) - IDC_GEOGRAPHIC));
  WORD f = p.flags;
  // Clears just the bits this dialog edits, so other preference flags survive.
  f = WORD(f & ~(PF_LABELS | PF_HEMISPHERE | PF_DYNZOOM | PF_ZOOMDELAY | PF_CENTREMARK |
                 PF_DETECTCOM | PF_HINTS | PF_SAVE));
  if (FirstChecked(handle, IDC_SYMBOLS, IDC_LATLONG) == IDC_LATLONG) f |= PF_LABELS;
  f |= WORD(((FirstChecked(handle, IDC_NORTHWEST, IDC_NORTHWEST + 3) - IDC_NORTHWEST) << 1) &
            PF_HEMISPHERE);
  if (FirstChecked(handle, IDC_STATIC_TARGET, IDC_DYNAMIC_TARGET) == IDC_DYNAMIC_TARGET)
    f |= PF_DYNZOOM;
  short target = FirstChecked(handle, IDC_NO_TARGET, IDC_TEMPORARY);
  // A duration of 7 is stored as 6, which the shift by 5 below turns into 192 in the flag word.
  int delay = target == IDC_TEMPORARY ? duration - 1 : target == IDC_NO_TARGET ? 0 : 15;
  f |= WORD((delay << 5) & PF_ZOOMDELAY);
  BOOL centre = IsDlgButtonChecked(handle, IDC_CENTREMARK);
  if (centre) f |= PF_CENTREMARK;
  BOOL detect = IsDlgButtonChecked(handle, IDC_PORTDETECT);
  if (detect) f |= PF_DETECTCOM;
  if (IsDlgButtonChecked(handle, IDC_INFOWINDOW)) f |= PF_HINTS;
  if (IsDlgButtonChecked(handle, IDC_SAVEPREFS)) f |= PF_SAVE;
  // Stored before the map repaints and before the broadcast, so code that reads Preferences there
  // finds the new flags.
  p.flags = f;
  if (CartoWnd) {
    CartoWnd->LoadCentreMark(centre);
    if (HWND map = CartoWnd->GetHandle()) {
      DWORD c = GetCentrePixel(&GetGeoContext()->Data());
      short cx = short(LOWORD(c)), cy = short(HIWORD(c));
      // The right and bottom edges are exclusive, so this covers 11 by 11 pixels: a centre x of
      // 200 gives columns 195 to 205.
      RECT square = {cx - 5, cy - 5, cx + 6, cy + 6};
      InvalidateRect(map, &square, TRUE);
      UpdateWindow(map);
    }
  }
  if (detect) DetectComPorts();
  else SetComPortCount(4);
  LRESULT datum = SendDlgItemMessage(handle, IDC_DATUMLIST, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives a negative value when nothing is selected, and the old datum then stays.
  if (datum >= 0) p.datum = short(datum);
  if (TAppWindow* main = GetMainWnd()) main->NotifyWindows(UM_PREFSCHANGED, 0, 0);
}

// Shared by OK and Cancel. Zeroing symbolFont makes a late DrawSymbols return early instead of
// using a deleted font.
void TSetPrefsDlg::End(short r) {
  if (StatWnd) StatWnd->ResetPanes(0);
  if (symbolFont) DeleteObject(symbolFont);
  symbolFont = 0;
  EndDialog(handle, r);
}

LRESULT TSetPrefsDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit();
      return TRUE;
    case UM_AFTERPAINT:
      OnAfterPaint(reinterpret_cast<const RECT*>(lParam));
      return TRUE;
    case WM_HSCROLL: {
      // lParam is read as two words: the bar's handle in the high one, the thumb position in the
      // low one.
      if ((HWND)(UINT_PTR)HIWORD(lParam) != scroll && (HWND)(UINT_PTR)HIWORD(lParam) != 0) break;
      short v = duration;
      switch (wParam) {
        case SB_LINEUP: v -= 1; break;
        case SB_LINEDOWN: v += 1; break;
        case SB_PAGEUP: v -= 3; break;
        case SB_PAGEDOWN: v += 3; break;
        case SB_THUMBPOSITION: v = short(LOWORD(lParam)); break;
        // SB_THUMBTRACK ends here too, so the number changes when the thumb is released, not while
        // it is dragged.
        default: return TRUE;
      }
      // Page steps can overshoot: 14 plus 3 becomes 15, and 4 minus 3 becomes 2.
      duration = v < MinDuration ? MinDuration : v > MaxDuration ? MaxDuration : v;
      SetScrollPos(scroll, SB_CTL, duration, TRUE);
      ShowDuration();
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDC_NO_TARGET:
        case IDC_PERMANENT:
        case IDC_TEMPORARY:
          EnableDuration();
          return TRUE;
        case IDOK:
          OnOk();
          End(1);
          return TRUE;
        case IDCANCEL:
          End(0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
