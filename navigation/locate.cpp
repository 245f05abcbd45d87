/*
 * Runs the dialog that takes a geographic, UTM or MTM coordinate and moves the map there in the
 * chosen theme, scale and format. TLocateDlg receives the messages and hands those of the
 * coordinate fields to its TCoordEntry, which fills, arranges, paints, checks and reads them.
 * Units, decimals and label style come from the shared Preferences, so a change there calls for a
 * relabel or reformat here. OK is enabled only while the visible fields are complete; OnOk then
 * reads the point, converts it to latitude and longitude, loads the map position and works out the
 * pixel. The constructor shows that pixel once the modal dialog has closed.
 */
#include "locate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "database.h"
#include "filter.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "navpos.h"
#include "numtext.h"
#include "pending.h"
#include "statwnd.h"
#include "themes.h"
#include "tool.h"
#include "zoomtgt.h"
#include "vokmsg.h"
#include "../resources/vokres.h"

namespace {

const WORD kRibbonLocate = 6401;

BOOL Imperial() { return (Preferences.flags & PF_IMPERIAL) != 0; }

// The ids have to stay in sequence, because loops and bit masks count through them: degrees,
// minutes, seconds and decimals for latitude, the same four for longitude. For the projected
// systems it is X whole, X decimals, Y whole, Y decimals.
BOOL IsGeoField(WORD id) { return id >= IDC_LATDEG && id <= IDC_LONGDEG + 3; }
BOOL IsRectField(WORD id) { return id >= IDC_XINT && id <= IDC_XINT + 3; }
BOOL IsDecimalField(WORD id) {
  return id == IDC_LATDEG + 3 || id == IDC_LONGDEG + 3 || id == IDC_XINT + 1 || id == IDC_XINT + 3;
}

void Text(HWND dlg, WORD id, char* out, int size) {
  // Ends the string beforehand, so that a control that gives no text reads as empty.
  out[0] = 0;
  GetDlgItemText(dlg, id, out, size);
}

// Adds a text to a list box or a combo box: FALSE when the control refused it.
BOOL AddToList(HWND dlg, WORD id, LPCSTR text) {
  // GetListKind's answer picks the message family: 1 for the list box messages, another non-zero
  // value for the combo box ones, 0 for a control that cannot be filled.
  short kind = GetListKind(dlg, id);
  if (!kind) return FALSE;
  LRESULT r = SendDlgItemMessage(dlg, id, kind == 1 ? LB_ADDSTRING : CB_ADDSTRING, 0, (LPARAM)text);
  // Both LB_ERR and CB_ERR, and their out-of-space codes, are negative.
  return r >= 0;
}

void SelectInList(HWND dlg, WORD id, short index) {
  short kind = GetListKind(dlg, id);
  if (kind) SendDlgItemMessage(dlg, id, kind == 1 ? LB_SETCURSEL : CB_SETCURSEL, WPARAM(index), 0);
}

short ListSelection(HWND dlg, WORD id) {
  short kind = GetListKind(dlg, id);
  if (!kind) return -1;
  return short(SendDlgItemMessage(dlg, id, kind == 1 ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
}

// Message 363: the value off the limits of its axis.
void ShowOffLimits(HWND owner, int axis, LPCSTR value, LPCSTR unit, double min, double max,
                   short system) {
  char format[160], axisName[16], systemName[8], low[40], high[40];
  LoadString(hInst, IDS_OFFLIMITS, format, sizeof format);
  LoadString(hInst, axis ? IDS_YAXIS : IDS_XAXIS, axisName, sizeof axisName);
  LoadString(hInst, UINT(IDS_SYSTEM_BASE + system), systemName, sizeof systemName);
  // Rounded inward, so the metre limits shown are themselves acceptable: 1000.4 to 2000.6 appears
  // as 1001 to 2000. Feet are converted from these rounded metres.
  double lo = std::ceil(min), hi = std::floor(max);
  if (Imperial()) lo = MetresToFeet(lo), hi = MetresToFeet(hi);
  std::snprintf(low, sizeof low, "%1.0f", lo);
  std::snprintf(high, sizeof high, "%1.0f", hi);
  FormatNumberIntl(low, 0);
  FormatNumberIntl(high, 0);
  // The loaded string is the format, so its placeholders must match these arguments in type and
  // order: a character first, then eight strings.
  std::snprintf(TextPart3(), 256, format, axis ? 'Y' : 'X', value, unit, axisName, systemName, low,
                unit, high, unit);
  ShellMessageBox(owner, TextPart3(), 0, MB_ICONHAND);
}

// "Degree = " + text + "\n\nThis angular measure is in error."
void ShowDegreeError(HWND owner, LPCSTR text) {
  LoadString(hInst, IDS_DEGREE, TextPart1(), 128);
  LoadString(hInst, IDS_ANGLEERROR, TextPart2(), 128);
  wsprintf(TextPart3(), "%s%s%s", TextPart1(), text, TextPart2());
  ShellMessageBox(owner, TextPart3(), 0, MB_ICONHAND);
}

}  // namespace

// Also handed to CheckZone, which reports a zone or meridian through it. A null value is shown as
// 0.
short ShowProjectionValueError(double* value, short system, short isZone) {
  char kind[16], what[32], systemName[8], number[48];
  LoadString(hInst, isZone ? IDS_ZONENO : IDS_CM, kind, sizeof kind);
  LoadString(hInst, isZone ? IDS_ZONENUMBER : IDS_CENTRALMERIDIAN, what, sizeof what);
  LoadString(hInst, UINT(IDS_SYSTEM_BASE + system), systemName, sizeof systemName);
  double v = value ? *value : 0;
  if (isZone) {
    wsprintf(number, "%d", int(v));
  } else {
    // DegreesToDms works on a latitude and longitude pair, so the meridian is put in both places
    // and the longitude text, which starts at byte 24, is used.
    double both[2] = {v, v};
    short fields[8];
    char texts[48];
    DegreesToDms(both, fields, texts, system == azulon::kSystemMtm ? SCALE_MTM_CM : SCALE_UTM_CM, 1);
    lstrcpy(number, texts + 24);
  }
  LoadString(hInst, IDS_PROJVALUEERROR, TextPart1(), 128);
  std::snprintf(TextPart3(), 256, TextPart1(), kind, number, what, systemName);
  ShellMessageBox(GetActiveWindow(), TextPart3(), 0, MB_ICONHAND);
  return 0;
}

// The names come from raw data in the geodesy library. The list has to keep their order, because
// the row index is used as the datum number.
BOOL FillDatumList(HWND dialog, short index) {
  char name[32];
  LoadString(hInst, IDS_GEODESYLIB, name, sizeof name);
  HINSTANCE library = LoadLibrary(name);
  // LoadLibrary reports failure by a value below 32, not just by 0.
  if ((UINT_PTR)library < 32) return FALSE;
  BOOL ok = FALSE;
  HRSRC found = FindResource(library, MAKEINTRESOURCE(1), RT_RCDATA);
  HGLOBAL res = found ? LoadResource(library, found) : 0;
  const char* names = res ? static_cast<const char*>(LockResource(res)) : 0;
  if (names) {
    // Each name takes 8 bytes, so 200 bytes hold 25 names; an empty table counts as failure.
    DWORD count = SizeofResource(library, found) / 8;
    ok = count > 0;
    for (DWORD i = 0; i < count && ok; ++i) {
      char one[9];
      // A name may fill all 8 bytes without a closing zero, so it is copied and ended here.
      std::memcpy(one, names + 8 * i, 8);
      one[8] = 0;
      ok = AddToList(dialog, IDC_DATUMLIST, one);
    }
    // An index of -1 fills the list but selects nothing.
    if (ok && index != -1) SelectInList(dialog, IDC_DATUMLIST, index);
    UnlockResource(res);
  }
  if (res) FreeResource(res);
  FreeLibrary(library);
  return ok;
}

// ---- TCoordEntry ------------------------------------------------------------------------------

TCoordEntry::TCoordEntry(HWND owner) : owner(owner) {
  std::memset(labels, 0, sizeof labels);
  std::memset(labelRects, 0, sizeof labelRects);
  // These units remain in use when Init cannot load the unit table.
  lstrcpy(metricUnit, "m");
  lstrcpy(imperialUnit, "ft");
  LoadIds(hInst);
  symbolFont = CreateFont(18, 10, 0, 0, 600, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Symbol");
}

TCoordEntry::~TCoordEntry() {
  if (symbolFont) DeleteObject(symbolFont);
}

// Fills the controls and measures the label places; FALSE when the system table or the datum list
// cannot be had. The dialog's controls must exist by now, and Layout comes last because it tests
// the finished fields for completeness.
BOOL TCoordEntry::Init() {
  // Reference systems: the rows of the coordinate display table; geographic to start with.
  const Row* rows = Lock(hInst);
  if (!rows) return FALSE;
  short kind = GetListKind(owner, IDC_SYSTEM);
  SendDlgItemMessage(owner, IDC_SYSTEM, kind == 1 ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
  for (short i = 0; i < RowCount(); ++i) {
    char name[23];
    // The table's name field is 22 bytes with no sure closing zero, hence the 23rd byte.
    std::memcpy(name, rows[i].name, 22);
    name[22] = 0;
    AddToList(owner, IDC_SYSTEM, name);
  }
  Unlock();
  // Selecting a row by message sends no CBN_SELCHANGE, so the current system is set here as well
  // as in the list.
  SetIndex(0);
  SelectInList(owner, IDC_SYSTEM, 0);

  // Units: the medium units of the metric row and of the imperial row of the country.
  HRSRC found = FindResource(hInst, MAKEINTRESOURCE(IDR_UNITS), RT_RCDATA);
  // The table is read as three rows of 9 bytes, each with 3-byte texts, which is why 27 bytes are
  // the least accepted.
  HGLOBAL res = found && SizeofResource(hInst, found) >= 27 ? LoadResource(hInst, found) : 0;
  if (const char* units = res ? static_cast<const char*>(LockResource(res)) : 0) {
    short c = Preferences.country;
    lstrcpyn(metricUnit, units + 3, 3);
    // The middle text of a row starts 3 bytes in: the metric one is at 3, the imperial one at 12
    // for the three countries tested and at 21 for the others. The limit of 3 copies two
    // characters and the closing zero.
    lstrcpyn(imperialUnit, units + ((c == 2 || c == 32 || c == 33) ? 9 : 18) + 3, 3);
    UnlockResource(res);
  }
  if (res) FreeResource(res);

  // Field limits and starting texts.
  int decimals = Preferences.decimals & 7;
  char zeros[8] = "0000";
  // Cuts the zeros to the number of decimals, four at most: 2 leaves "00" and 0 leaves an empty
  // text.
  zeros[decimals > 4 ? 4 : decimals] = 0;
  for (WORD base : {WORD(IDC_LATDEG), WORD(IDC_LONGDEG)}) {
    // Room for two digits of latitude or three of longitude, plus a hemisphere letter.
    SendDlgItemMessage(owner, base, EM_LIMITTEXT, base == IDC_LATDEG ? 3 : 4, 0);
    for (WORD id = WORD(base + 1); id <= base + 2; ++id) {
      SendDlgItemMessage(owner, id, EM_LIMITTEXT, 2, 0);
      SetDlgItemText(owner, id, "00");
    }
  }
  for (WORD id = IDC_LATDEG; id <= IDC_XINT + 3; ++id) {
    if (!IsDecimalField(id)) continue;
    // A limit of 0 would mean no limit to an edit control, so 1 stands in; the field is disabled
    // in that case anyway.
    SendDlgItemMessage(owner, id, EM_LIMITTEXT, decimals ? decimals : 1, 0);
    SetDlgItemText(owner, id, zeros);
    EnableWindow(GetDlgItem(owner, id), decimals != 0);
  }
  SendDlgItemMessage(owner, IDC_XINT, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessage(owner, IDC_XINT + 2, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessage(owner, IDC_ZONE, EM_LIMITTEXT, 4, 0);
  CheckRadioButton(owner, IDC_METRIC, IDC_IMPERIAL, Imperial() ? IDC_IMPERIAL : IDC_METRIC);
  CheckRadioButton(owner, IDC_ZONENO, IDC_ZONECM, IDC_ZONENO);

  // Datums: the context's datum selected.
  short start = short(GetGeoContext()->GetDatum());
  // -1 marks that the list could not be filled, and the dialog then does not open.
  datum = FillDatumList(owner, start) ? start : short(-1);
  if (datum == -1) return FALSE;

  // The label rectangles left of the degree fields.
  HDC dc = GetDC(owner);
  HFONT font = (HFONT)SendMessage(owner, WM_GETFONT, 0, 0);
  // A fresh DC has the system font, so the dialog's font is selected before measuring, or the
  // widths would not fit the text.
  HFONT old = font ? (HFONT)SelectObject(dc, font) : 0;
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(owner, dc);
  avgCharWidth = short(tm.tmAveCharWidth);
  // Offsets in dialog units, turned into pixels: the label ends 4 units left of its field and
  // starts 2 units below its top.
  RECT units = {4, 2, 0, 0};
  MapDialogRect(owner, &units);
  for (int i = 0; i < 2; ++i) {
    RECT f;
    GetWindowRect(GetDlgItem(owner, i ? IDC_LONGDEG : IDC_LATDEG), &f);
    POINT p = {f.left, f.top};
    ScreenToClient(owner, &p);
    labelRects[i].right = p.x - units.left;
    // Four average characters wide. A field at x 100 with an 8 pixel gap and 7 pixel characters
    // gives a label from 64 to 92.
    labelRects[i].left = labelRects[i].right - 4 * avgCharWidth;
    labelRects[i].top = p.y + units.top;
    labelRects[i].bottom = labelRects[i].top + tm.tmHeight;
  }
  Relabel();
  // Goes over the decimal fields once more, holding them to four digits, and sets the separators.
  OnIntlChanged();
  Layout();
  return TRUE;
}

BOOL TCoordEntry::ZoneIsMeridian() const {
  return IsDlgButtonChecked(owner, IDC_ZONECM) != 0;
}

// Must run after each change of system or of the zone choice: it shows one group of fields, hides
// the other and refreshes what depends on them.
void TCoordEntry::Layout() {
  short system = GetSystemId();
  BOOL geographic = system != azulon::kSystemUtm && system != azulon::kSystemMtm;
  for (WORD id = IDC_LATDEG; id <= IDC_XINT + 3; ++id)
    ShowWindow(GetDlgItem(owner, id), (IsGeoField(id) ? geographic : !geographic) ? SW_SHOW : SW_HIDE);

  // The labels: "Lat"/"Long" or the Greek symbols, or X and Y.
  char text[32];
  for (int i = 0; i < 2; ++i) {
    if (geographic) {
      BOOL words = (Preferences.flags & PF_LABELS) != 0;
      LoadString(hInst, UINT((words ? SP_LAT : SP_PHI) + i), text, sizeof text);
      // Words are cut to three letters and symbols to one, whatever else the loaded string holds.
      text[words ? 3 : 1] = 0;
    } else {
      LoadString(hInst, UINT(SP_X + i), text, sizeof text);
      text[1] = 0;
    }
    lstrcpyn(labels[i], text, sizeof labels[i]);
  }

  // The decimal separators beside the seconds or the integer parts.
  for (int i = 0; i < 2; ++i) {
    // The separator belongs after the seconds in geographic form, and after the whole part of X or
    // Y otherwise.
    WORD beside = geographic ? WORD((i ? IDC_LONGDEG : IDC_LATDEG) + 2) : WORD(IDC_XINT + 2 * i);
    RECT f;
    GetWindowRect(GetDlgItem(owner, beside), &f);
    POINT p = {f.right, f.top};
    ScreenToClient(owner, &p);
    // In dialog units: 1 right of the field's edge and 4 down, with right and bottom serving as
    // width 2 and height 8.
    RECT d = {1, 4, 2, 8};
    MapDialogRect(owner, &d);
    MoveWindow(GetDlgItem(owner, IDC_SEPARATOR1 + i), p.x + d.left, p.y + d.top, d.right, d.bottom,
               TRUE);
  }
  for (WORD id = IDC_METRIC; id <= IDC_ZONE; ++id) EnableWindow(GetDlgItem(owner, id), !geographic);
  // Shown just when ReadRectangular adds half a degree to the typed meridian.
  ShowWindow(GetDlgItem(owner, IDC_HALFDEGREE),
             system == azulon::kSystemMtm && ZoneIsMeridian() ? SW_SHOW : SW_HIDE);
  EnableWindow(GetDlgItem(owner, IDOK), Complete());
  // The fields of the two systems overlap: the whole dialog is repainted.
  InvalidateRect(owner, 0, TRUE);
}

void TCoordEntry::Relabel() {
  char text[16];
  wsprintf(text, "(%s)", (LPSTR)(Imperial() ? imperialUnit : metricUnit));
  SetDlgItemText(owner, IDC_UNIT1, text);
  SetDlgItemText(owner, IDC_UNIT2, text);
}

BOOL TCoordEntry::FieldFilled(WORD id) const {
  // With no decimals the field is disabled and may be empty; unless it counted as filled, OK could
  // not be enabled.
  if (IsDecimalField(id) && !(Preferences.decimals & 7)) return TRUE;
  char text[16];
  Text(owner, id, text, sizeof text);
  if (!text[0]) return FALSE;
  // A degree field holding a hemisphere letter only is empty.
  if ((id == IDC_LATDEG || id == IDC_LONGDEG) && !text[1] && IsCharAlpha(text[0])) return FALSE;
  return TRUE;
}

// Gives one bit per field with the first field highest: latitude degrees is 128 and longitude
// decimals 1. With the longitude seconds missing the mask is 253. In the projected systems X whole
// is 16 and the zone 1.
WORD TCoordEntry::FilledMask() const {
  short system = GetSystemId();
  WORD mask = 0;
  if (system != azulon::kSystemUtm && system != azulon::kSystemMtm) {
    for (WORD id = IDC_LATDEG; id <= IDC_LONGDEG + 3; ++id)
      if (FieldFilled(id)) mask |= WORD(1 << (IDC_LONGDEG + 3 - id));
  } else {
    for (WORD id = IDC_XINT; id <= IDC_XINT + 3; ++id)
      if (FieldFilled(id)) mask |= WORD(1 << (4 - (id - IDC_XINT)));
    if (FieldFilled(IDC_ZONE)) mask |= 1;
  }
  return mask;
}

BOOL TCoordEntry::Complete() const {
  short system = GetSystemId();
  BOOL geographic = system != azulon::kSystemUtm && system != azulon::kSystemMtm;
  // 255 is all eight geographic fields, 31 the four X and Y fields and the zone.
  return FilledMask() == (geographic ? 255 : 31);
}

// Returns 1 for the controls it knows, even when the notification needs no action, and 0 for the
// rest.
short TCoordEntry::OnCommand(WORD id, WORD code) {
  short system = GetSystemId();
  BOOL rectangular = system == azulon::kSystemUtm || system == azulon::kSystemMtm;
  switch (id) {
    case IDC_SYSTEM:
      if (code == CBN_SELCHANGE) {
        short sel = ListSelection(owner, IDC_SYSTEM);
        // The index has to change before Layout, which asks for the current system.
        if (sel >= 0) SetIndex(sel);
        Layout();
      }
      return 1;
    case IDC_DATUMLIST:
      if (code == CBN_SELCHANGE) {
        short sel = ListSelection(owner, IDC_DATUMLIST);
        if (sel >= 0) datum = sel;
      }
      return 1;
    case IDC_METRIC:
    case IDC_IMPERIAL:
      if (code == BN_CLICKED) {
        WORD f = Preferences.flags;
        // The choice goes into the shared preferences at once, not at OK. Numbers already typed
        // stay as they are and are read in the new unit.
        SetFlagBits(PF_IMPERIAL, IsDlgButtonChecked(owner, IDC_IMPERIAL), &f);
        Preferences.flags = f;
        Relabel();
      }
      return 1;
    case IDC_ZONENO:
    case IDC_ZONECM:
      if (code == BN_CLICKED) {
        // Back to zone numbers, a hemisphere letter at the end no longer belongs there: "79W"
        // becomes "79".
        if (!ZoneIsMeridian()) {
          char text[16];
          Text(owner, IDC_ZONE, text, sizeof text);
          size_t n = std::strlen(text);
          if (n && IsCharAlpha(text[n - 1])) {
            text[n - 1] = 0;
            SetDlgItemText(owner, IDC_ZONE, text);
          }
        }
        Layout();
        InvalidateRect(GetDlgItem(owner, IDC_ZONE), 0, TRUE);
      }
      return 1;
  }
  if (!IsGeoField(id) && !IsRectField(id) && id != IDC_ZONE) return 0;
  // InputType follows the focus. The zone field counts as a longitude only while it holds a
  // central meridian.
  if (code == EN_SETFOCUS) {
    if (id == IDC_LATDEG) InputType = IT_LATITUDE;
    else if (id == IDC_LONGDEG) InputType = IT_LONGITUDE;
    else if (id == IDC_ZONE && rectangular && ZoneIsMeridian()) InputType = IT_LONGITUDE;
    else InputType = IT_DIGITS;
  } else if (code == EN_KILLFOCUS) {
    InputType = IT_NONE;
  } else if (code == EN_CHANGE) {
    EnableWindow(GetDlgItem(owner, IDOK), Complete());
  }
  return 1;
}

// Draws the two labels straight onto the dialog, so they must be redrawn after it has been
// painted. Greek symbols need the Symbol font and sit 2 pixels higher.
void TCoordEntry::PaintLabels() {
  short system = GetSystemId();
  BOOL symbols = system != azulon::kSystemUtm && system != azulon::kSystemMtm &&
                 !(Preferences.flags & PF_LABELS);
  HDC dc = GetDC(owner);
  HFONT font = symbols ? symbolFont : (HFONT)SendMessage(owner, WM_GETFONT, 0, 0);
  HFONT old = font ? (HFONT)SelectObject(dc, font) : 0;
  int mode = SetBkMode(dc, TRANSPARENT);
  // Right alignment makes the x given to TextOut the right end of the text, so labels of different
  // length end at the same place.
  UINT align = SetTextAlign(dc, TA_RIGHT);
  for (int i = 0; i < 2; ++i) {
    FillRect(dc, &labelRects[i], (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    TextOut(dc, labelRects[i].right, labelRects[i].top - (symbols ? 2 : 0), labels[i],
            lstrlen(labels[i]));
  }
  SetTextAlign(dc, align);
  SetBkMode(dc, mode);
  if (old) SelectObject(dc, old);
  ReleaseDC(owner, dc);
}

BOOL TCoordEntry::WantsSign(WORD id) {
  BOOL signed_ = (id >= IDC_LATDEG && id <= IDC_LATDEG + 2) ||
                 (id >= IDC_LONGDEG && id <= IDC_LONGDEG + 2) || id == IDC_ZONE;
  // At most one request is pending at a time; PaintSign clears the flag that is set here.
  if (!signed_ || signPending) return FALSE;
  signPending = TRUE;
  return TRUE;
}

void TCoordEntry::PaintSign(WORD id) {
  // Cleared before the early return, or a hidden field would block all later signs.
  signPending = FALSE;
  HWND field = GetDlgItem(owner, id);
  if (!field || !IsWindowVisible(field)) return;
  const char* sign = 0;
  int dx = 0;
  // The position within a group of four picks the sign: longitude minutes are 5 past the first id,
  // and 5 % 4 is 1. A zone number takes 3, which clears the strip and draws no sign.
  WORD unit = id == IDC_ZONE ? WORD(ZoneIsMeridian() ? 0 : 3) : WORD((id - IDC_LATDEG) % 4);
  if (unit == 0) sign = "\xB0";
  else if (unit == 1) sign = "'", dx = 1;
  else if (unit == 2) sign = "\"", dx = -2;
  RECT r;
  GetClientRect(field, &r);
  // The strip is one average character wide, as measured in Init, at the right edge of the field.
  RECT area = {r.right - avgCharWidth, r.top, r.right, r.bottom};
  HDC dc = GetDC(field);
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  if (sign) {
    HFONT font = (HFONT)SendMessage(owner, WM_GETFONT, 0, 0);
    HFONT old = font ? (HFONT)SelectObject(dc, font) : 0;
    int mode = SetBkMode(dc, TRANSPARENT);
    TextOut(dc, area.left + dx, r.top + 1, sign, 1);
    SetBkMode(dc, mode);
    if (old) SelectObject(dc, old);
  }
  ReleaseDC(field, dc);
}

void TCoordEntry::OnIntlChanged() {
  int decimals = Preferences.decimals & 7;
  if (decimals > 4) decimals = 4;
  for (WORD id = IDC_LATDEG; id <= IDC_XINT + 3; ++id) {
    if (!IsDecimalField(id)) continue;
    // The typed digits are put behind "0." so that they can be rounded as a fraction: "27" becomes
    // "27" again with two decimals, "270" with three and "3" with one.
    char text[16], digits[24] = "0.";
    Text(owner, id, text, 8);
    lstrcat(digits, text);
    char out[24];
    std::snprintf(out, sizeof out, "%1.*f", decimals, std::atof(digits));
    const char* dot = std::strchr(out, '.');
    SendDlgItemMessage(owner, id, EM_LIMITTEXT, decimals ? decimals : 1, 0);
    // With no decimals there is no point in the number, and the field is emptied.
    SetDlgItemText(owner, id, dot ? dot + 1 : "");
    EnableWindow(GetDlgItem(owner, id), decimals != 0);
  }
  char separator[2] = {Preferences.decimal, 0};
  SetDlgItemText(owner, IDC_SEPARATOR1, separator);
  SetDlgItemText(owner, IDC_SEPARATOR2, separator);
}

// Used after a wrong entry: the results are zeroed, the focus goes to the field and its first
// characters are selected for retyping.
void TCoordEntry::Fail(WORD id, short last, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0;
  HWND field = GetDlgItem(owner, id);
  SetFocus(field);
  SendMessage(field, EM_SETSEL, 0, MAKELONG(0, last));
}

BOOL TCoordEntry::ReadGeographic(double out[2]) {
  short fields[8];
  for (int i = 0; i < 2; ++i) {
    WORD base = i ? IDC_LONGDEG : IDC_LATDEG;
    char text[16];
    Text(owner, base, text, 5);
    // The degrees carry the sign of the hemisphere; the second argument tells latitude (0) from
    // longitude (1).
    fields[4 * i] = ParseHemisphere(text, short(i));
    for (int k = 1; k < 3; ++k) {
      Text(owner, WORD(base + k), text, sizeof text);
      unsigned long v = std::strtoul(text, 0, 10);
      // Capped before narrowing, since a large number such as 65546 would otherwise wrap round to
      // 10 and pass as valid.
      fields[4 * i + k] = short(v > 32767 ? 32767 : v);
    }
    // The decimals of the seconds as 1/10000 seconds: the digits typed, padded on the right.
    Text(owner, WORD(base + 3), text, 5);
    // "25" becomes "2500", that is 0.25 seconds; reading stops at the first character that is no
    // digit.
    char padded[5] = "0000";
    for (int k = 0; k < 4 && text[k] >= '0' && text[k] <= '9'; ++k) padded[k] = text[k];
    fields[4 * i + 3] = short(std::atoi(padded));
  }
  short bad = DmsToDegrees(out, fields, 1);
  if (bad == -1) return TRUE;
  // The result is the index of the wrong field, which is also its distance from the first id: 6 is
  // the longitude seconds.
  Fail(WORD(IDC_LATDEG + bad), 4, out, 2);
  return FALSE;
}

// Gives X and Y in metres and then the zone number or central meridian. After a failure out is
// zeroed, the field at fault has the focus and the dialog stays open.
BOOL TCoordEntry::ReadRectangular(double out[3]) {
  short system = GetSystemId();
  const char* unit = Imperial() ? imperialUnit : metricUnit;
  double xy[2] = {0, 0};
  // Y is read first because the limits of X depend on it: the call for Y passes -1, the call for X
  // passes the Y already found.
  for (int axis = 1; axis >= 0; --axis) {
    WORD field = WORD(IDC_XINT + 2 * axis);
    char whole[16], decimals[16], number[40];
    Text(owner, field, whole, sizeof whole);
    Text(owner, WORD(field + 1), decimals, sizeof decimals);
    wsprintf(number, "%s.%s", (LPSTR)whole, (LPSTR)decimals);
    double entered = std::atof(number);
    // The limits are in metres, so feet are converted before the comparison; the error message
    // still shows the number as entered.
    double value = Imperial() ? FeetToMetres(entered) : entered;
    double limits[2][2];
    if (!GetProjectionLimits(limits, axis ? -1.0 : xy[1], datum, system)) {
      Fail(field, 10, out, 3);
      return FALSE;
    }
    if (value < limits[axis][0] || value > limits[axis][1]) {
      char shown[40];
      std::snprintf(shown, sizeof shown, "%1.*f", int(Preferences.decimals & 7), entered);
      FormatNumberIntl(shown, 0);
      ShowOffLimits(GetActiveWindow(), axis, shown, unit, limits[axis][0], limits[axis][1], system);
      Fail(field, 10, out, 3);
      return FALSE;
    }
    xy[axis] = value;
  }
  char text[16];
  Text(owner, IDC_ZONE, text, sizeof text);
  double zone;
  BOOL meridian = ZoneIsMeridian();
  if (!meridian) {
    zone = std::atoi(text);
  } else {
    short degrees = ParseHemisphere(text, 1);
    BOOL west = degrees < 0;
    // Zero degrees with a hemisphere comes as one of two special codes, not as 0, and must not be
    // taken for a large angle.
    int magnitude = degrees == DMS_PLUS_ZERO || degrees == short(DMS_MINUS_ZERO) ? 0 : std::abs(degrees);
    if (system == azulon::kSystemMtm) {
      // From 180 up, the added half degree would pass the end of the longitude range.
      if (magnitude >= 180) {
        ShowDegreeError(GetActiveWindow(), text);
        Fail(IDC_ZONE, 10, out, 3);
        return FALSE;
      }
      // MTM meridians lie on half degrees, so the user types whole ones: 79 west is taken as
      // -79.5.
      zone = west ? -(magnitude + 0.5) : magnitude + 0.5;
    } else {
      zone = west ? -magnitude : magnitude;
    }
  }
  // The zone goes in by address and is copied to out after the check, so out holds whatever
  // CheckZone left in it.
  if (!CheckZone(&zone, short(!meridian), system, ShowProjectionValueError)) {
    Fail(IDC_ZONE, 10, out, 3);
    return FALSE;
  }
  out[0] = xy[0];
  out[1] = xy[1];
  out[2] = zone;
  return TRUE;
}

// ---- TLocateDlg -------------------------------------------------------------------------------

TLocateDlg::TLocateDlg(HWND parent) {
  Execute(parent, MAKEINTRESOURCE(IDD_LOCATE), 0);
  // Execute returns when the dialog has closed, so the target appears on the map and not behind
  // the dialog. An x of -1 means that there is none.
  if (target.x != -1 && CartoWnd) CartoWnd->GetZoomTarget().Show(target);
}

TLocateDlg::~TLocateDlg() { delete entry; }

// A step that fails returns FALSE, and the caller then closes the dialog with -1. The entry object
// may already exist at that point; the destructor deletes it.
BOOL TLocateDlg::Open() {
  if (!themes.Fill(handle, 1, 0, short(GetGeoContext()->GetDatum()))) return FALSE;
  themeCount = themes.Count();
  entry = new TCoordEntry(handle);
  if (!entry->Init()) return FALSE;
  HookPaint();
  if (StatWnd) StatWnd->ResetPanes(-2);
  SendToolCommand(kRibbonLocate);
  if (GetMainWnd()) {
    if (!GetMainWnd()->AddNotifyWindow(handle)) return FALSE;
    // Remembered so that End takes the window off the list only if it was put there.
    listed = TRUE;
  }
  EnableWindow(GetDlgItem(handle, IDC_THEMES), themeCount > 1);
  CenterOnScreen();
  return TRUE;
}

// The theme list shows the theme's name in the status window; a new theme brings its scales and
// formats (those of the current position when the program made the choice).
void TLocateDlg::OnThemeNotify(short code) {
  themes.OnNotify(code);
  if (code != -1 && code != CBN_SELCHANGE) return;
  short mode = code == -1 ? 1 : 0;
  if (scales.SelectTheme(themes.CurrentTheme()) &&
      scales.Load(0, short(GetGeoContext()->GetDatum()), TRUE, FALSE, 0)) {
    scales.FillScales(handle, mode);
    scales.FillFormats(handle, mode);
  } else {
    // Empties both lists when the theme has nothing to load, so that no scale of the previous
    // theme can be chosen.
    scales.Clear();
    SendDlgItemMessage(handle, IDC_SCALES, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(handle, IDC_FORMATS, CB_RESETCONTENT, 0, 0);
  }
}

void TLocateDlg::End(short result) {
  // The theme list gives up the focus before the panes are reset, so its focus change cannot come
  // after the reset.
  if (GetFocus() == GetDlgItem(handle, IDC_THEMES)) SetFocus(GetDlgItem(handle, IDCANCEL));
  if (StatWnd) StatWnd->ResetPanes(0);
  if (listed && GetMainWnd()) GetMainWnd()->RemoveNotifyWindow(handle);
  listed = FALSE;
  EndDialog(handle, result);
}

// Every early return leaves the dialog open for correction, except when no map position fits the
// selection: then it closes without moving the map.
void TLocateDlg::OnOk() {
  double point[2];
  short system = entry->SystemId();
  if (system == azulon::kSystemUtm || system == azulon::kSystemMtm) {
    double xyz[3];
    if (!entry->ReadRectangular(xyz)) return;
    TProjectionRecord projection;
    if (!MakeProjection(system == azulon::kSystemUtm ? TProjectionRecord::kUtm
                                                     : TProjectionRecord::kMtm,
                        entry->Datum(), azulon::kChooseZone, &projection) ||
        !ProjectedToGeographic(xyz, &projection)) {
      // A failed conversion sends the user back to the X field.
      SetFocus(GetDlgItem(handle, IDC_XINT));
      return;
    }
    point[0] = projection.lat_deg;
    point[1] = projection.lon_deg;
  } else if (!entry->ReadGeographic(point)) {
    return;
  }
  // Stored from the lists first, because the test and the search below use the stored selection.
  scales.StoreSelection(handle);
  TNavPosition position;
  BYTE record[323];
  if (!scales.Selection() ||
      !NavigIndexDb.GetPosition(record, BYTE(themes.CurrentTheme()), scales.Selection(), position)) {
    End(1);
    return;
  }
  TNavPosition before;
  // Taken before GoTo changes the context, for the comparison of themes further down.
  GetGeoContext()->GetPosition(&before);
  // GoTo gets a copy of its own, so the point is unchanged for the pixel conversion.
  double latLong[2] = {point[0], point[1]};
  if (NavigIndexDb.GoTo(latLong, entry->Datum(), position, InternalDb, 12) < 0) return;
  double pixel[2] = {point[0], point[1]};
  // Has to follow GoTo, as the pixel is wanted in the newly loaded frame. If the point does not
  // convert, target stays unset and nothing is shown.
  if (GroundToPixel(pixel, entry->Datum(), azulon::kSystemGeographic, 0, 0) == azulon::kConverted) {
    target.x = LONG(pixel[0]);
    target.y = LONG(pixel[1]);
  }
  if (before.theme != position.theme && StatWnd && StatWnd->GetPaneId(2) == SP_SCALE)
    StatWnd->ResetPanes(0);
  End(1);
}

LRESULT TLocateDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!Open()) End(-1);
      return 1;
    case WM_COMMAND: {
      // In the 16-bit form of the message the control id is wParam and the notification code the
      // high word of lParam.
      WORD id = wParam, code = HIWORD(lParam);
      if (id == IDOK) OnOk();
      else if (id == IDCANCEL) End(0);
      else if (id == IDC_THEMES) OnThemeNotify(short(code));
      else if (id == IDC_SCALES && code == CBN_SELCHANGE) scales.FillFormats(handle, 0);
      else if (entry) entry->OnCommand(id, code);
      return 1;
    }
    case WM_CTLCOLOR: {
      WORD id = WORD(GetDlgCtrlID((HWND)(UINT_PTR)LOWORD(lParam)));
      // The edit control is about to paint itself, so its sign is drawn from a posted message;
      // drawn here it would be painted over. Returning 0 keeps the default colours.
      if (entry && entry->WantsSign(id)) PostMessage(handle, UM_LOCATEPRIVATE, id, 0);
      return 0;
    }
    case UM_LOCATEPRIVATE:
      if (entry) entry->PaintSign(WORD(wParam));
      return 1;
    case UM_AFTERPAINT:
      if (entry) entry->PaintLabels();
      return 1;
    case UM_INTLCHANGED:
      // This message can arrive before Open has made the entry object, hence the test.
      if (entry) entry->OnIntlChanged();
      scales.FillScales(handle, 2);
      scales.FillFormats(handle, 2);
      return 1;
  }
  return 0;
}
