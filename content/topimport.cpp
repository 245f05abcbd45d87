/*
 * Reads a text file of places twice: once to check each line and the disk space, then again to
 * insert the lines into the user base. The dialog at the end collects a family, a datum and a file
 * name and hands them to ImportToponymFile, which does the work. Both passes use the same line
 * reader and parser, so they judge a line alike. No record is written until the first pass has
 * succeeded. After the transaction ends, the menus, the windows and the family's index are brought
 * up to date, but only if something was inserted.
 */
#include "topimport.h"

#include <cmath>
#include <cstring>

#include "appwnd.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "framewk.h"
#include "locate.h"
#include "statwnd.h"
#include "toponym.h"
#include "toponymsres.h"
#include "vokmsg.h"
#include "vokres.h"
#include "dosrt.h"

namespace {

enum {
  IDC_FAMILYLIST = 431, IDC_DATUMS = 285, IDC_PATH = 241, IDC_DIRS = 242, IDC_FILEFRAME = 243,
  IDC_FILES = 460,
};
// LineBytes includes the terminating zero, so at most 511 characters are read at a time. The other
// two say after how many lines the progress bar moves.
enum { LineBytes = 512, VerifyEvery = 30, ImportEvery = 50 };
const char kPattern[] = "*.top";

BOOL IsBlank(char c) { return c == ' ' || c == '\t'; }

// A real number at p: its end, or 0 when there is none.
const char* Real(const char* p, double* value) {
  while (IsBlank(*p)) ++p;
  char* end = nullptr;
  *value = std::strtod(p, &end);
  // strtod leaves end at p when it converts nothing. It also accepts "nan" and "inf", so the
  // caller has to test for finite values.
  return end == p ? nullptr : end;
}

// The error's message: caption 64, stop icon, formatted with the file name.
void ShowError(short error, LPCSTR name) {
  char format[160], text[400], caption[32];
  LoadString(hInst, UINT(error), format, sizeof format);
  LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
  wsprintf(text, format, name);
  DbMessageBox(GetActiveWindow(), text, caption, MB_ICONSTOP);
}

// The next line of the file into line: FALSE at the end. A line too long for the buffer is cut
// there (its rest is left unread) and reported as not ending in a newline.
BOOL ReadLine(FILE* file, char* line) {
  if (!fgets(line, LineBytes, file)) return FALSE;
  return TRUE;
}

// A line that filled the buffer without its newline is longer than any toponym line may be.
BOOL LineCut(FILE* file, const char* line) {
  size_t n = std::strlen(line);
  // A 600 character line gives n = 511 with no newline at the end, so it is reported as cut.
  return n == LineBytes - 1 && line[n - 1] != '\n' && !feof(file);
}

// The position is in bytes, matching the range from 0 to the file size that Title sets.
void Position(TProgressDlg& progress, FILE* file) { progress.SetPos(ftell(file)); }

void Title(TProgressDlg& progress, UINT id, LONG size) {
  char text[64];
  LoadString(hInst, id, text, sizeof text);
  progress.Begin(text, 0, size);
}

}  // namespace

// The name is emptied first and filled only on success. The numbers may hold partly parsed values
// after an error, so callers use the outputs only when the result is 1.
short ParseToponymLine(LPCSTR line, double* latitude, double* longitude, LPSTR name) {
  name[0] = 0;
  *latitude = *longitude = 0;
  const char* p = line;
  while (IsBlank(*p) || *p == '\r') ++p;
  if (*p == '\n' || *p == 0) return 0;
  p = Real(p, latitude);
  if (p) p = Real(p, longitude);
  // The finite test is needed because a comparison with NaN is false and would let it through.
  // Exactly 90 and 180 degrees are accepted.
  if (!p || !std::isfinite(*latitude) || !std::isfinite(*longitude) || std::fabs(*latitude) > 90 ||
      std::fabs(*longitude) > 180)
    return IDS_TOPOCOORDS;
  while (IsBlank(*p)) ++p;
  // Stops at the newline or at the terminator, so a last line without a newline works. For "Lac
  // Baron\r\n" n is 10, then 9 once the carriage return is dropped. Blanks after the name count as
  // part of it.
  size_t n = std::strcspn(p, "\n");
  while (n > 0 && p[n - 1] == '\r') --n;
  // Checked before the copy, since name has room for 46 characters and the terminator.
  if (n == 0 || n > TOPONYM_NAME_MAX) return IDS_TOPOFORMAT;
  std::memcpy(name, p, n);
  name[n] = 0;
  return 1;
}

DWORD ToponymImportSpace(DWORD attempts) {
  // The division rounds up: 2800 attempts give 1 and 2801 give 2, each unit adding 146 bytes.
  return attempts * 246 + 11264 + (attempts + 2799) / 2800 * 146;
}

short ImportToponymFile(LPCSTR path, LPCSTR shownName, LPCSTR familyName, short datum,
                        TProgressDlg& progress, LONG* insertedOut) {
  // Set at once, so a caller sees 0 after any early return.
  if (insertedOut) *insertedOut = 0;
  TToponymBase& store = UserDb.Toponyms();
  FILE* file = fopen(path, "r");
  if (!file) {
    DbErrorMessage(IDS_OPENFILEFAILED, shownName);
    return IDS_OPENFILEFAILED;
  }
  fseek(file, 0, SEEK_END);
  LONG size = ftell(file);
  rewind(file);
  // From here on each way out must both close the file and destroy the progress window.
  progress.Open();

  // Verify pass: every line, before anything is written.
  Title(progress, IDS_FILEVERIFY, size);
  short error = 0;
  DWORD attempts = 0;
  char line[LineBytes], name[47];
  double latitude, longitude;
  for (;;) {
    // Counted before the read, so the final read that finds the end of the file is included: two
    // toponym lines give 3. Blank lines are taken off again below.
    if (attempts++ % VerifyEvery == 0) Position(progress, file);
    if (!ReadLine(file, line)) break;
    short r = LineCut(file, line) ? short(IDS_TOPOFORMAT)
                                  : ParseToponymLine(line, &latitude, &longitude, name);
    if (r == 0) {
      --attempts;
    } else if (r != 1) {
      error = r;
      break;
    }
  }
  // Also clears the end of file mark, which LineCut tests in the second pass.
  rewind(file);
  if (!error) {
    diskfree_t free;
    // Drive 0 is the current drive. If the call fails, the space check is skipped and the import
    // goes on.
    if (_dos_getdiskfree(0, &free) == 0) {
      // Widened before multiplying, so a large disk does not overflow 32 bits.
      unsigned long long bytes = (unsigned long long)free.avail_clusters *
                                 free.sectors_per_cluster * free.bytes_per_sector;
      if (bytes < ToponymImportSpace(attempts)) error = IDS_NODISKSPACE;
    }
  }
  if (error) {
    fclose(file);
    progress.Destroy();
    ShowError(error, shownName);
    return error;
  }

  // Import pass: one transaction for the whole file.
  Title(progress, IDS_IMPORTTOPONYMS, size);
  short id = 0;
  // A result of 0 means no such family; it is then added and its id taken from the store's current
  // family. A negative result from either call ends the import below.
  short found = store.FindFamily(familyName, &id);
  if (found == 0) {
    TFamilyRecord rec = {};
    lstrcpyn(rec.name, familyName, sizeof rec.name);
    found = store.AddFamily(rec);
    id = store.CurrentFamily();
  }
  if (found <= 0) {
    // The store showed why the family could not be made.
    fclose(file);
    progress.Destroy();
    return IDS_LOCKWRITE;
  }
  store.SetCurrentFamily(id);
  if (store.BeginImport() != 0) {
    fclose(file);
    progress.Destroy();
    LockFailedMessage(IDS_DATABASE, 'w');
    return IDS_LOCKWRITE;
  }
  LONG lines = 0, inserted = 0;
  int status = 0;
  while (ReadLine(file, line)) {
    TToponymRecord rec = {};
    short r = LineCut(file, line) ? short(IDS_TOPOFORMAT)
                                  : ParseToponymLine(line, &rec.latitude, &rec.longitude, rec.name);
    if (r == 0) continue;
    if (r != 1) {
      // The file changed since it was verified.
      error = r;
      break;
    }
    rec.family = id;
    rec.datum = datum;
    if (lines++ % ImportEvery == 0) Position(progress, file);
    // A line can be refused with status 0, as a duplicate is; it is not counted and the loop goes
    // on. Only a nonzero status stops the import.
    if (store.InsertToponym(rec, &status)) ++inserted;
    if (status != 0) {
      error = status == VS_DISKFULL ? IDS_NODISKSPACE : IDS_LOCKWRITE;
      break;
    }
  }
  // Called after a failed insert too, so the toponyms already inserted are kept. If ending fails,
  // the count drops to 0, which skips the index and the notices, and an earlier error is not
  // overwritten.
  if (store.EndImport() != 0) {
    inserted = 0;
    if (!error) error = IDS_LOCKWRITE;
  }
  if (inserted) {
    UserDb.SetKindEmpty(TOPONYM, FALSE);
    // The main window may be missing; the index is built all the same.
    if (TAppWindow* app = GetMainWnd()) {
      app->EnableMenus(2);
      app->NotifyWindows(UM_TOPONYMSADDED, 0, 0);
    }
    // Reports to the progress window, which therefore must not be destroyed before this call.
    store.BuildIndex(id, inserted, &progress);
  }
  progress.Destroy();
  fclose(file);
  if (error == IDS_LOCKWRITE) LockFailedMessage(IDS_DATABASE, 'w');
  else if (error) ShowError(error, shownName);
  if (insertedOut) *insertedOut = inserted;
  return error;
}

// ---- dialog 114 -------------------------------------------------------------------------------

namespace {

// OWNERDLGDIRLST of the control library, when it is loaded.
void OwnerDrawDirList(HWND dialog, UINT message, LPARAM lParam) {
  // GetModuleHandle neither loads the library nor adds a reference, so there is nothing to free
  // afterwards.
  HINSTANCE lib = GetModuleHandle("QUORLIB");
  if (!lib) return;
  using Proc = void (*)(HWND, unsigned, const long&);
  if (auto draw = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCE(29))))) {
    // The exported function takes a reference to long, so the value needs a variable of that type.
    long value = long(lParam);
    draw(dialog, message, value);
  }
}

}  // namespace

TImportToponymsDlg::TImportToponymsDlg(HWND owner) {
  // Runs within the constructor, after the member initialisers have set the progress window, the
  // family and both flags that the handlers use.
  Execute(owner, MAKEINTRESOURCE(IDD_TOPOIMPORT), 0);
}

void TImportToponymsDlg::Open() {
  familyChosen = fileChosen = FALSE;
  FillDatumList(handle, 0);
  TToponymBase& store = UserDb.Toponyms();
  for (DWORD a = store.FirstFamily(); a; a = store.NextFamily()) {
    char name[40];
    store.ReadFamilyName(name);
    SendDlgItemMessage(handle, IDC_FAMILYLIST, LB_ADDSTRING, 0, (LPARAM)name);
  }
  if (StatWnd) StatWnd->ResetPanes(-2);
  CenterOnScreen();
  char dir[81] = "";
  if (!getcwd(dir, sizeof dir)) dir[0] = 0;
  char pattern[96];
  wsprintf(pattern, "%s%s*.*", (LPSTR)dir, (LPSTR)(dir[0] && dir[lstrlen(dir) - 1] != '\\' ? "\\" : ""));
  ListDirs(pattern, IDC_PATH);
  SetDlgItemText(handle, IDC_FILEFRAME, kPattern);
  EnableWindow(GetDlgItem(handle, IDOK), FALSE);
  ListTopFiles();
}

// Refills the file list when the dialog opens and after a directory is double clicked. The old
// selection is gone by then, so OK is disabled until a file is chosen again.
void TImportToponymsDlg::ListTopFiles() {
  char pattern[16];
  lstrcpy(pattern, kPattern);
  ListFiles(pattern, IDC_PATH);
  // The list starts again without a chosen file.
  fileChosen = FALSE;
  UpdateOk();
}

void TImportToponymsDlg::UpdateOk() {
  EnableWindow(GetDlgItem(handle, IDOK), familyChosen && fileChosen);
}

void TImportToponymsDlg::OnOk() {
  if (!familyChosen || !fileChosen) return;
  char name[128];
  name[0] = 0;
  // DlgDirSelect returns nonzero when the selection is a directory, which cannot be imported.
  if (DlgDirSelect(handle, name, IDC_FILES) || !name[0]) return;
  short datum = short(SendDlgItemMessage(handle, IDC_DATUMS, LB_GETCURSEL, 0, 0));
  // Without a selection the list returns -1, and datum 0 is used.
  if (datum < 0) datum = 0;
  short error = ImportToponymFile(name, name, family, datum, progress);
  // Other errors leave the dialog open, so another file can be chosen.
  if (error == 0 || error == IDS_NODISKSPACE) End(1);
}

void TImportToponymsDlg::End(short result) {
  if (StatWnd) StatWnd->ResetPanes(0);
  EndDialog(handle, result);
}

LRESULT TImportToponymsDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Open();
      return 1;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      OwnerDrawDirList(handle, message, lParam);
      return 1;
    case WM_COMMAND: {
      short id = short(wParam), code = short(HIWORD(lParam));
      if (id == -1 || id == IDC_DIRS || id == IDC_FILES) {
        // The id and code are passed by address, so the tests below use whatever values the call
        // leaves in them.
        OnListNotify(&id, &code);
        if (id == IDC_DIRS && code == LBN_DBLCLK) ListTopFiles();
        else if (id == IDC_FILES && code == LBN_SELCHANGE && !fileChosen) {
          fileChosen = TRUE;
          UpdateOk();
        }
        return 1;
      }
      switch (id) {
        case IDC_FAMILYLIST:
          if (code == LBN_SELCHANGE) {
            short sel = short(SendDlgItemMessage(handle, IDC_FAMILYLIST, LB_GETCURSEL, 0, 0));
            // LB_GETTEXT returns the text length, so an empty name or an error does not count as a
            // choice. The text stays in family for OnOk.
            familyChosen = sel >= 0 && SendDlgItemMessage(handle, IDC_FAMILYLIST, LB_GETTEXT,
                                                          WPARAM(sel), (LPARAM)family) > 0;
            UpdateOk();
          }
          return 1;
        case IDOK:
          OnOk();
          return 1;
        case IDCANCEL:
          End(0);
          return 1;
      }
      return 0;
    }
  }
  return 0;
}
