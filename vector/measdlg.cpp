/*
 * Shows measured azimuths, distances, perimeters and areas in a choice of four units. TUnitSystem
 * keeps that choice as one index, 0 metres, 1 kilometres, 2 feet, 3 miles, which selects both the
 * factor and the abbreviation. The azimuth bar and the Computations dialog pass their radio
 * buttons to OnButton and then write their figures again; the figures themselves stay in metres.
 * Just the choice between international and imperial is kept in Preferences, not the size of the
 * unit.
 */
#include "measdlg.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "appwnd.h"
#include "framewk.h"
#include "numtext.h"
#include "prefs.h"
#include "toolbox.h"
#include "vectorres.h"
#include "vokmsg.h"
#include "vokres.h"

namespace {

// Metres per unit in index order, so values are divided by them: 5000 m / 1000 gives 5.000 km.
const double kFactors[4] = {1.0, 1000.0, 0.3048, 1609.344};
BOOL Checked(HWND w, WORD id) { return IsDlgButtonChecked(w, id) == BST_CHECKED; }

}  // namespace

// The size of out is not passed; the callers here provide 64 bytes.
void FormatMeasure(double value, LPCSTR unit, LPSTR out) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.3lf %s", value, unit);
  FormatNumberIntl(text, out);
}

TUnitSystem::TUnitSystem() {
  // Fields 0 ("km"), 1 ("m"), 3 ("mi") and 4 ("pi") of the units resource.
  HRSRC found = hInst ? FindResource(hInst, MAKEINTRESOURCE(IDR_UNITS), RT_RCDATA) : 0;
  HGLOBAL res = found ? LoadResource(hInst, found) : 0;
  const char* fields = res ? static_cast<const char*>(LockResource(res)) : nullptr;
  // Five fields of 3 bytes make 15, and field 4 occupies bytes 12 to 14.
  if (fields && SizeofResource(hInst, found) >= 15) {
    const int take[4] = {1, 0, 4, 3};  // m, km, pi, mi
    for (int i = 0; i < 4; ++i) {
      std::memcpy(abbrevs[i], fields + 3 * take[i], 3);
      // Ends the text after at most two characters, whatever the resource holds in the third byte.
      abbrevs[i][2] = 0;
    }
  }
  if (res) FreeResource(res);
}

TUnitSystem::~TUnitSystem() { StoreChoice(); }

void TUnitSystem::StoreChoice() const {
  // Without a window Init has not run, so the index is no choice of the user's and the preference
  // is left alone.
  if (!window) return;
  if (index > 1) Preferences.flags |= PF_IMPERIAL;
  else Preferences.flags &= WORD(~PF_IMPERIAL);
}

void TUnitSystem::Init(HWND w, short first) {
  window = w;
  // first is 0 for the smaller unit or 1 for the larger, and imperial adds 2: first 1 with the
  // imperial preference gives 3, miles.
  index = short(first + ((Preferences.flags & PF_IMPERIAL) ? 2 : 0));
  CheckRadioButton(w, IDC_INTERNATIONAL, IDC_IMPERIAL, index < 2 ? IDC_INTERNATIONAL : IDC_IMPERIAL);
  CheckRadioButton(w, IDC_UNIT1, IDC_UNIT2, index % 2 ? IDC_UNIT2 : IDC_UNIT1);
  // Comes after the radio buttons are set, because OnButton works the index out again from the
  // state of IDC_UNIT1.
  OnButton(index < 2 ? IDC_INTERNATIONAL : IDC_IMPERIAL);
}

void TUnitSystem::OnButton(WORD id) {
  char label[32];
  switch (id) {
    case IDC_INTERNATIONAL:
    case IDC_IMPERIAL: {
      BOOL imperial = id == IDC_IMPERIAL;
      LoadString(hInst, imperial ? IDS_FEET : IDS_METRES, label, sizeof label);
      SetDlgItemText(window, IDC_UNIT1, label);
      LoadString(hInst, imperial ? IDS_MILES : IDS_KILOMETRES, label, sizeof label);
      SetDlgItemText(window, IDC_UNIT2, label);
      // Changing the system keeps the smaller or larger unit: kilometres (1) become miles (3).
      index = short((imperial ? 2 : 0) + (Checked(window, IDC_UNIT1) ? 0 : 1));
      break;
    }
    case IDC_UNIT1:
      index = Checked(window, IDC_INTERNATIONAL) ? 0 : 2;
      break;
    case IDC_UNIT2:
      index = Checked(window, IDC_INTERNATIONAL) ? 1 : 3;
      break;
  }
}

double TUnitSystem::Factor() const { return kFactors[index & 3]; }

LPSTR TUnitSystem::Abbrev(LPSTR buffer) const {
  // The buffer needs 3 bytes, two characters and the terminator.
  lstrcpy(buffer, abbrevs[index & 3]);
  return buffer;
}

// --- the azimuth bar ---

void TAzimuthBar::Create(LPCSTR templateName, LONG parameter) {
  BwccCreateDialogParam(hInst, templateName, GetMainWnd() ? GetMainWnd()->GetHandle() : 0,
                        ModelessDlgProc, parameter);
}

LRESULT TAzimuthBar::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowPos(handle, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      units.Init(handle, 0);
      if (TToolBox* ribbon = GetRibbon())
        for (WORD id : {WORD(IDC_BARSHEETS), WORD(IDC_BARNAVIGATION)})
          CheckDlgButton(handle, id, IsDlgButtonChecked(ribbon->GetHandle(), id));
      if (TAppWindow* app = GetMainWnd()) app->AddNotifyWindow(handle);
      return TRUE;
    }
    case WM_ACTIVATE:
      if (wParam != WA_INACTIVE) StartAutoActivate();
      break;
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDCANCEL:
          // Hands the main window an Escape key and leaves the bar itself open here.
          if (TAppWindow* app = GetMainWnd()) PostMessage(app->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
          return TRUE;
        case IDC_INTERNATIONAL:
        case IDC_IMPERIAL:
        case IDC_UNIT1:
        case IDC_UNIT2:
          units.OnButton(WORD(wParam));
          ShowDistances();
          return TRUE;
        case IDC_BARSHEETS:
        case IDC_BARNAVIGATION:
          if (TToolBox* ribbon = GetRibbon()) {
            HWND box = GetDlgItem(ribbon->GetHandle(), WORD(wParam));
            // The click is passed on to the ribbon in the 16-bit layout of WM_COMMAND: control
            // handle in the low word, notification code in the high word.
            SendMessage(ribbon->GetHandle(), WM_COMMAND, WORD(wParam), MAKELONG((WORD)(UINT_PTR)box, BN_CLICKED));
          }
          return TRUE;
      }
      break;
    case UM_SHEETSCLOSED:
      CheckDlgButton(handle, IDC_BARSHEETS, 0);
      return TRUE;
  }
  return TModelessDlg::wndProc(message, wParam, lParam);
}

void TAzimuthBar::Destroy() {
  HWND was = handle;
  // The unit choice is stored and the notification removed while the window still exists. The
  // handle is cleared last, which makes ShowDistances and Reset leave the controls alone.
  units.StoreChoice();
  if (TAppWindow* app = GetMainWnd()) app->RemoveNotifyWindow(was);
  last = cumulative = 0;
  TModelessDlg::Destroy();
  handle = 0;
}

void TAzimuthBar::ShowSegment(double direct, double inverse, double distance) {
  last = distance;
  // The totals grow even when no window is open. Segments of 1200 and 800 leave last at 800 and
  // cumulative at 2000.
  cumulative += distance;
  for (int i = 0; i < 2; ++i) {
    // DegreesToDms is given a pair of values; the second is a plain 0 and the first is the azimuth
    // for this pass.
    double values[2] = {i ? inverse : direct, 0.0};
    short fields[8];
    char text[48];
    DegreesToDms(values, fields, text, 50000, 0);
    if (handle) SetDlgItemText(handle, i ? IDC_INVERSE : IDC_DIRECT, text);
  }
  ShowDistances();
}

void TAzimuthBar::Reset() {
  last = cumulative = 0;
  if (!handle) return;
  for (WORD id : {WORD(IDC_DIRECT), WORD(IDC_INVERSE), WORD(IDC_LASTDIST), WORD(IDC_CUMULDIST)})
    SetDlgItemText(handle, id, " ");
}

void TAzimuthBar::ShowDistances() {
  // Before the first segment there is nothing to convert, so a change of units leaves the fields
  // blank.
  if (cumulative == 0 || !handle) return;
  char unit[4], text[64];
  units.Abbrev(unit);
  FormatMeasure(last / units.Factor(), unit, text);
  SetDlgItemText(handle, IDC_LASTDIST, text);
  FormatMeasure(cumulative / units.Factor(), unit, text);
  SetDlgItemText(handle, IDC_CUMULDIST, text);
}

// --- the Computations dialog ---

TComputationsDlg::TComputationsDlg(HWND parent, double perimeter, double area)
    : perimeter(perimeter), area(area) {
  // Runs the dialog from the constructor. Perimeter and area are already set by then, as
  // WM_INITDIALOG shows them.
  Execute(parent, MAKEINTRESOURCE(IDD_COMPUTATIONS), 0);
}

void TComputationsDlg::ShowResults() {
  char unit[4], text[64];
  units.Abbrev(unit);
  double f = units.Factor();
  FormatMeasure(perimeter / f, unit, text);
  SetDlgItemText(handle, IDC_PERIMETER, text);
  // An area takes the factor squared: 5000000 square metres in kilometres is divided by 1000000
  // and gives 5.000.
  FormatMeasure(area / (f * f), unit, text);
  lstrcat(text, "\xB2");
  SetDlgItemText(handle, IDC_AREA, text);
}

LRESULT TComputationsDlg::wndProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CenterOnScreen();
      // The class style is shared by all windows of the class, so the old value is kept and put
      // back before EndDialog.
      savedStyle = GetClassWord(handle, GCW_STYLE);
      SetClassWord(handle, GCW_STYLE, WORD(savedStyle | CS_SAVEBITS));
      // Opens with the larger unit, kilometres or miles, while the azimuth bar opens with the
      // smaller.
      units.Init(handle, 1);
      ShowResults();
      return TRUE;
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDC_INTERNATIONAL:
        case IDC_IMPERIAL:
        case IDC_UNIT1:
        case IDC_UNIT2:
          units.OnButton(WORD(wParam));
          ShowResults();
          return TRUE;
        case IDC_COMPCLOSE:
        case IDCANCEL:
          SetClassWord(handle, GCW_STYLE, WORD(savedStyle));
          EndDialog(handle, 0);
          return TRUE;
      }
      break;
  }
  return 0;
}
