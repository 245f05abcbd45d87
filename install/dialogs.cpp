/*
 * Asks the user what to install and where, and leaves the answers in globals that CopyAll later
 * reads. The install directory must be known before the database dialog opens, because that dialog
 * proposes a folder below it. The options dialog keeps a running total of the bytes needed and
 * opens the family list, which shares FamilyFlags with it. Directories, options and datum are
 * stored on OK only, and Cancel ends those dialogs with 0. The results dialog just reports how the
 * copy ended.
 */
#include "dialogs.h"

#include <cstring>
#include <initializer_list>

#include "copy.h"
#include "install.h"
#include "instres.h"

namespace {

// These must be the same sections that CopyAll copies for OptProgram, or the space check and the
// gauge would be wrong.
long ProgramSize() {
  return SectionSize(IDS_SEC_APPLICATION, 0) + SectionSize(IDS_SEC_NAVIGATION, 0) +
         SectionSize(IDS_SEC_PILOTE, 0);
}

// Depends on the current FamilyFlags, so the value changes once the family list has been
// confirmed.
long ToponymSize() { return SectionSize(IDS_SEC_TOPONYME, FamilyFlags); }

long SizeOf(int id) {
  switch (id) {
    case IDC_OPT_PROGRAM: return ProgramSize();
    case IDC_OPT_DATABASE: return SectionSize(IDS_SEC_DATABASE, 0);
    case IDC_OPT_TOPONYMS: return ToponymSize();
  }
  return 0;
}

}  // namespace

// Dialog 1100: the install directory.

TWelcomeDlg::~TWelcomeDlg() {
  if (picture) DeleteObject(picture);
}

short TWelcomeDlg::InitDialog() {
  char text[64];
  wsprintf(text, "Installation of %s %s", (LPCSTR)PRODUCT_NAME, (LPCSTR)PRODUCT_VERSION);
  SetWindowText(handle, text);
  wsprintf(text, "C:\\%s", (LPCSTR)PRODUCT_NAME);
  SetDlgItemText(handle, IDC_WELCOME_DIR, text);
  picture = LoadBitmap(hInst, MAKEINTRESOURCE(IDB_WELCOME));
  return 1;
}

LRESULT TWelcomeDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      if (wParam == IDC_WELCOME_PICTURE) {
        DrawStretched(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), picture);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (wParam == IDOK) {
        char typed[128], dir[128];
        GetDlgItemText(handle, IDC_WELCOME_DIR, typed, sizeof typed);
        // PathCheck makes the directory and WriteTest then proves that a file can be created in
        // it. Both show their own message, so a failure simply leaves the dialog open for another
        // try.
        if (!PathCheck(handle, typed, dir) || !WriteTest(handle, dir)) return TRUE;
        lstrcpy(InstallDir, AnsiUpper(dir));
        EndDialog(handle, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(handle, 0);
        return TRUE;
      }
      break;
  }
  return TModalDlg::wndProc(message, wParam, lParam);
}

// Dialog 1200: the options.

void FormatBytes(long value, char thousands, char* out) {
  // Puts a separator wherever the number of digits still to come is a multiple of three: 1234567
  // with a comma becomes "1,234,567". The test on i prevents a leading separator for 123456.
  // Negative values print as 0. A 32-bit value needs at most 14 bytes in out, terminator included.
  char digits[16];
  wsprintf(digits, "%ld", value < 0 ? 0L : value);
  int n = lstrlen(digits), k = 0;
  for (int i = 0; i < n; ++i) {
    // A blank separator in WIN.INI reads back empty: the digits then stand together.
    if (i && (n - i) % 3 == 0 && thousands) out[k++] = thousands;
    out[k++] = digits[i];
  }
  out[k] = 0;
}

short TOptionsDlg::InitDialog() {
  char text[64];
  wsprintf(text, "Installation options, %s %s", (LPCSTR)PRODUCT_NAME, (LPCSTR)PRODUCT_VERSION);
  SetWindowText(handle, text);
  wsprintf(text, "%s %s", (LPCSTR)PRODUCT_NAME, (LPCSTR)PRODUCT_VERSION);
  SetDlgItemText(handle, IDC_OPT_PROGRAM, text);
  for (int id : {IDC_OPT_PROGRAM, IDC_OPT_DATABASE, IDC_OPT_TOPONYMS})
    CheckDlgButton(handle, id, 1);
  // All families start selected. This must precede the call to ToponymSize below, which reads the
  // flags.
  for (WORD& f : FamilyFlags) f = 1;
  char keys[KEY_BUFFER];
  short count = ReadKeys(IDS_SEC_TOPONYME, keys);
  // A negative count, which CopySection treats as a failure, is stored here as no families.
  FamilyCount = count < 0 ? 0 : count;
  // The total starts with all three parts because their boxes have just been checked; from here on
  // it is only adjusted by differences.
  needed = ProgramSize() + SectionSize(IDS_SEC_DATABASE, 0) + ToponymSize();
  ShowSizes();
  return 1;
}

void TOptionsDlg::ShowSizes() {
  char text[32];
  FormatBytes(needed, thousands, text);
  SetDlgItemText(handle, IDC_OPT_NEEDED, text);
  FormatBytes(available, thousands, text);
  SetDlgItemText(handle, IDC_OPT_AVAILABLE, text);
  // OK needs at least one byte to copy and enough room; a total exactly equal to the available
  // space is accepted.
  EnableWindow(GetDlgItem(handle, IDOK), needed > 0 && needed <= available);
  EnableWindow(GetDlgItem(handle, IDC_OPT_CHOOSE), IsDlgButtonChecked(handle, IDC_OPT_TOPONYMS));
}

// Reads the box as it stands after the click: a box now checked adds its size, a cleared one takes
// it away. With 5000000 needed, clearing a part of 3000000 leaves 2000000.
void TOptionsDlg::Toggle(int id) {
  long size = SizeOf(id);
  needed += IsDlgButtonChecked(handle, id) ? size : -size;
  ShowSizes();
}

LRESULT TOptionsDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    switch (wParam) {
      case IDC_OPT_PROGRAM:
      case IDC_OPT_DATABASE:
      case IDC_OPT_TOPONYMS:
        if (HIWORD(lParam) == BN_CLICKED) Toggle(wParam);
        return TRUE;
      case IDC_OPT_CHOOSE:
        // The toponym share is taken out under the old flags and put back under the new ones,
        // since the list dialog may change FamilyFlags in between. After a Cancel the flags are
        // the same and so is the total. This holds only while the toponyms are part of the total,
        // which is why ShowSizes disables the button when their box is cleared.
        needed -= ToponymSize();
        list.Execute(handle, MAKEINTRESOURCE(IDD_LISTOPTIONS), 0);
        needed += ToponymSize();
        ShowSizes();
        return TRUE;
      case IDOK:
        // Repeats the condition that enables the button, as an IDOK command need not come from the
        // button itself.
        if (!(needed > 0 && needed <= available)) return TRUE;
        OptProgram = IsDlgButtonChecked(handle, IDC_OPT_PROGRAM) ? 1 : 0;
        OptDatabase = IsDlgButtonChecked(handle, IDC_OPT_DATABASE) ? 1 : 0;
        OptToponyms = IsDlgButtonChecked(handle, IDC_OPT_TOPONYMS) ? 1 : 0;
        // Becomes the maximum of the gauge in CopyAll.
        TotalBytes = needed;
        EndDialog(handle, 1);
        return TRUE;
      case IDCANCEL:
        EndDialog(handle, 0);
        return TRUE;
    }
  }
  return TModalDlg::wndProc(message, wParam, lParam);
}

// Dialog 1300: the toponym families.

short TListOptionsDlg::InitDialog() {
  SetWindowText(handle, Text(IDS_CHOICE));
  SetDlgItemText(handle, IDC_LIST_TITLE, "Toponyms");
  char keys[KEY_BUFFER];
  if (ReadKeys(IDS_SEC_TOPONYME, keys) < 0) return 0;
  short i = 0;
  // Walks the keys in the same order as CopySection, so that i means the same family in both
  // places. Entries beyond MAX_FAMILIES have no flag and are not listed.
  for (char* key = keys; *key && i < MAX_FAMILIES; key += lstrlen(key) + 1, ++i) {
    char source[128], family[64];
    short disk;
    long size;
    if (!ReadEntry(IDS_SEC_TOPONYME, key, source, sizeof source, &disk, &size, family, sizeof family))
      family[0] = 0;
    // An entry that cannot be read is still added, with an empty name, to keep the positions in
    // step. OK uses list positions as indexes into FamilyFlags, so the list box must keep the
    // order of insertion and not sort.
    int at = (int)SendDlgItemMessage(handle, IDC_LIST_ITEMS, LB_ADDSTRING, 0, (LPARAM)family);
    SendDlgItemMessage(handle, IDC_LIST_ITEMS, LB_SETSEL, FamilyFlags[i] ? 1 : 0, MAKELPARAM(at, 0));
  }
  return 1;
}

LRESULT TListOptionsDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == IDOK) {
    short chosen[MAX_FAMILIES];
    int n = (int)SendDlgItemMessage(handle, IDC_LIST_ITEMS, LB_GETSELITEMS, MAX_FAMILIES,
                                    (LPARAM)chosen);
    // The list returns only the selected positions, so all flags are cleared first: selecting
    // items 0 and 2 of four gives 1, 0, 1, 0. If the call fails, n is negative and no flag is set.
    std::memset(FamilyFlags, 0, sizeof FamilyFlags);
    for (int k = 0; k < n && k < MAX_FAMILIES; ++k)
      if (chosen[k] >= 0 && chosen[k] < MAX_FAMILIES) FamilyFlags[chosen[k]] = 1;
    EndDialog(handle, 1);
    return TRUE;
  }
  if (message == WM_COMMAND && wParam == IDCANCEL) {
    EndDialog(handle, 0);
    return TRUE;
  }
  return TModalDlg::wndProc(message, wParam, lParam);
}

// Dialog 1400: the database directory and the datum.

const char* const TDbDlg::datums[4] = {"NAD27 (Clarke 1866)", "NAD83 (GRS  80)", "(Clarke 1880)",
                                       "(Hayford)"};

short TDbDlg::InitDialog() {
  SetWindowText(handle, "Database");
  char text[160];
  // InstallDir already ends in a backslash: "C:\VOK\" gives "C:\VOK\DB".
  wsprintf(text, "%sDB", (LPCSTR)InstallDir);
  SetDlgItemText(handle, IDC_DB_DIR, text);
  HRSRC res = FindResource(hInst, MAKEINTRESOURCE(IDR_COUNTRIES), RT_RCDATA);
  HGLOBAL data = res ? LoadResource(hInst, res) : 0;
  const char* names = data ? (const char*)LockResource(data) : 0;
  if (!names) return 0;
  for (short i = 0; i < countries; ++i) {
    char name[17];
    // The resource holds names in fixed fields of 16 bytes, so entry 2 starts at byte 32. A limit
    // of 17 copies up to 16 characters and adds the terminator, which a full field lacks.
    lstrcpyn(name, names + 16 * i, sizeof name);
    SendDlgItemMessage(handle, IDC_DB_COUNTRY, CB_ADDSTRING, 0, (LPARAM)name);
  }
  UnlockResource(data);
  FreeResource(data);
  // Starting from -1 searches the whole list. The selection has to be made before FillDatums,
  // which reads it; if the name is not found, nothing is selected and the datum list stays empty.
  LRESULT canada = SendDlgItemMessage(handle, IDC_DB_COUNTRY, CB_FINDSTRINGEXACT, WPARAM(-1),
                                      (LPARAM) "Canada");
  SendDlgItemMessage(handle, IDC_DB_COUNTRY, CB_SETCURSEL, WPARAM(canada), 0);
  FillDatums();
  return 1;
}

// Offers the datums of the selected country as a run of count entries in datums from first on.
// Canada gets entries 0 and 1, France only entry 2. A country not named here, or no selection,
// leaves the list empty.
void TDbDlg::FillDatums() {
  char country[32] = "";
  LRESULT sel = SendDlgItemMessage(handle, IDC_DB_COUNTRY, CB_GETCURSEL, 0, 0);
  if (sel != CB_ERR)
    SendDlgItemMessage(handle, IDC_DB_COUNTRY, CB_GETLBTEXT, WPARAM(sel), (LPARAM)country);
  SendDlgItemMessage(handle, IDC_DB_DATUM, CB_RESETCONTENT, 0, 0);
  int first = -1, count = 0;
  if (!lstrcmp(country, "Canada") || !lstrcmp(country, "United States")) first = 0, count = 2;
  else if (!lstrcmp(country, "Cameroun") || !lstrcmp(country, "France")) first = 2, count = 1;
  else if (!lstrcmp(country, "Spain") || !lstrcmp(country, "Venezuela")) first = 3, count = 1;
  for (int i = 0; i < count; ++i)
    SendDlgItemMessage(handle, IDC_DB_DATUM, CB_ADDSTRING, 0, (LPARAM)datums[first + i]);
  SendDlgItemMessage(handle, IDC_DB_DATUM, CB_SETCURSEL, 0, 0);
}

LRESULT TDbDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    switch (wParam) {
      case IDC_DB_COUNTRY:
        if (HIWORD(lParam) == CBN_SELCHANGE) FillDatums();
        return TRUE;
      case IDOK: {
        char typed[128], dir[128], datum[32] = "";
        GetDlgItemText(handle, IDC_DB_DIR, typed, sizeof typed);
        if (!PathCheck(handle, typed, dir) || !WriteTest(handle, dir)) return TRUE;
        lstrcpy(DbDir, AnsiUpper(dir));
        LRESULT sel = SendDlgItemMessage(handle, IDC_DB_DATUM, CB_GETCURSEL, 0, 0);
        if (sel != CB_ERR)
          SendDlgItemMessage(handle, IDC_DB_DATUM, CB_GETLBTEXT, WPARAM(sel), (LPARAM)datum);
        // The datum is found by its text, because its position in the list is not its index: for
        // France the only item is at position 0 but is datums[2], so DatumIndex becomes 2. Without
        // a selection the text is empty, matches nothing, and DatumIndex keeps its value.
        for (short i = 0; i < 4; ++i)
          if (!lstrcmp(datum, datums[i])) DatumIndex = i;
        EndDialog(handle, 1);
        return TRUE;
      }
      case IDCANCEL:
        EndDialog(handle, 0);
        return TRUE;
    }
  }
  return TModalDlg::wndProc(message, wParam, lParam);
}

// Dialog 1700: the results.

short TResultsDlg::InitDialog() {
  SetWindowText(handle, Text(success ? IDS_CONGRATULATIONS : IDS_WARNING));
  SetDlgItemText(handle, IDC_RESULTS_TEXT, Text(success ? IDS_SUCCESS : IDS_FAILURE));
  return 1;
}

LRESULT TResultsDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      if (wParam == IDC_RESULTS_PICTURE) {
        DrawStretched(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam),
                      Bitmaps[success ? BMP_SUCCESS : BMP_FAILURE]);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      // Both buttons only close the report, so both return 1.
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(handle, 1);
        return TRUE;
      }
      break;
  }
  return TModalDlg::wndProc(message, wParam, lParam);
}
