// The three documents: internal base, navigation index and user base.
#include <cstring>

#include "database.h"
#include "dbsvc.h"
#include "dbconst.h"
#include "dbui.h"
#include "framewk.h"
#include "scandir.h"
#include "vokres.h"

#include <dosrt.h>

namespace {

// Field k of an RCDATA table of fields of the given width, into out ("" when absent).
BOOL TableField(UINT id, int width, int k, LPSTR out, int size) {
  out[0] = 0;
  HRSRC r = FindResource(hInst, MAKEINTRESOURCE(id), RT_RCDATA);
  if (!r) return FALSE;
  DWORD bytes = SizeofResource(hInst, r);
  HGLOBAL h = LoadResource(hInst, r);
  if (!h) return FALSE;
  const char* p = static_cast<const char*>(LockResource(h));
  BOOL ok = p && DWORD((k + 1) * width) <= bytes;
  if (ok) {
    int n = 0;
    while (n < width && p[k * width + n]) ++n;
    if (n >= size) n = size - 1;
    std::memcpy(out, p + k * width, size_t(n));
    out[n] = 0;
  }
  if (p) UnlockResource(h);
  FreeResource(h);
  return ok;
}

BOOL FileExists(LPCSTR path) {
  OFSTRUCT of;
  return OpenFile(path, &of, OF_EXIST | OF_SHARE_DENY_NONE) != HFILE_ERROR;
}

// Caption 64, stop icon: first + second formatted with arg (second may be 0).
void ShowStop(LPCSTR first, UINT second, LPCSTR arg) {
  char format[256], text[600], caption[32];
  lstrcpy(text, first);
  if (second) {
    LoadString(hInst, second, format, sizeof format);
    wsprintf(text + lstrlen(text), format, arg);
  }
  LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
  DbMessageBox(0, text, caption, MB_ICONSTOP);
}

}  // namespace

// --- internal base ---

TInternalDb::TInternalDb() : TDatabase(BaseTask, 6) {}

BOOL TInternalDb::CheckFiles(BOOL) {
  char dir[80], path[96], file[16];
  int missing = -1;
  for (int i = 0; i < 6; ++i) {
    if (!TableField(IDR_INTERNALFILES, 14, i, file, sizeof file)) {
      missing = i;
      break;
    }
    DirectoryPath(dir, sizeof dir);
    wsprintf(path, "%s%s", dir, file);
    if (FileExists(path)) continue;
    if (i == 0 && !searched) {
      // The dictionary is looked for once, in the program's installation tree only.
      searched = TRUE;
      char program[80];
      int n = GetModuleFileName(hInst, program, sizeof program);
      while (n > 0 && program[n - 1] != '\\') --n;
      if (n > 0) {
        program[n > 3 ? n - 1 : n] = 0;
        TScanDir scan;
        if (scan.Scan(program, file, TScanDir::FirstOnly) > 0 && scan.GetNextPath(dir, TRUE) &&
            SetDirectory(dir)) {
          --i;
          continue;
        }
      }
    }
    missing = i;
    break;
  }
  if (missing < 0) {
    LoadString(hInst, IDS_COLLATION, file, sizeof file);
    DirectoryPath(dir, sizeof dir);
    wsprintf(path, "%s%s", dir, file);
    if (FileExists(path)) return TRUE;
  }
  char first[300];
  LoadString(hInst, IDS_CANNOTRUN, first, sizeof first);
  if (missing == 0) {
    lstrcat(first, "  ");
    int n = lstrlen(first);
    LoadString(hInst, IDS_INIDATABASE, first + n, int(sizeof first) - n);
    ShowStop(first, 0, nullptr);
  } else {
    AnsiUpper(path);
    ShowStop(first, IDS_NAVIGFILEMISSING, path);
  }
  return FALSE;
}

// --- navigation index ---

TNavigIndexDb::TNavigIndexDb() : TDatabase(BaseTask, 9) {}

int TNavigIndexDb::Close() {
  FreeCellLibrary();
  return TDatabase::Close();
}

void TNavigIndexDb::FreeCellLibrary() {
  if (library) FreeLibrary(library);
  library = 0;
  entry = nullptr;
}

BOOL TNavigIndexDb::CheckFiles(BOOL) {
  // TODO: the index's own check (renaming of the engine's files, the per-index library) comes
  // with the navigation; here the dictionary and the collation table.
  char dir[80], path[96], ctb[16];
  DirectoryPath(dir, sizeof dir);
  wsprintf(path, "%s%s.dbd", dir, "NavigNDX");
  if (!FileExists(path)) return FALSE;
  LoadString(hInst, IDS_COLLATION, ctb, sizeof ctb);
  wsprintf(path, "%s%s", dir, ctb);
  return FileExists(path);
}

// --- user base ---

TUserDb::TUserDb() : TDatabase(UserTask, 43) {}

BOOL TUserDb::CheckFiles(BOOL showMessages) {
  char ext[2][16], dbd[16], pattern[16], dir[80], path[96], file[16];
  TableField(IDR_USERFILES, 14, 0, ext[0], sizeof ext[0]);
  TableField(IDR_USERFILES, 14, 1, ext[1], sizeof ext[1]);
  TableField(IDR_USERFILES, 14, 2, dbd, sizeof dbd);
  TableField(IDR_USERFILES, 14, 3, pattern, sizeof pattern);
  DirectoryPath(dir, sizeof dir);
  for (int i = 0; i < 43; ++i) {
    if (i == 0) {
      lstrcpy(file, dbd);
    } else if (i == 42) {
      LoadString(hInst, IDS_COLLATION, file, sizeof file);
    } else {
      int kind = i <= 27 ? 0 : 1;
      int n = i <= 27 ? i : i - 27;
      lstrcpy(file, pattern);
      file[6] = char('0' + n / 10);
      file[7] = char('0' + n % 10);
      lstrcat(file, ext[kind]);
    }
    wsprintf(path, "%s%s", dir, file);
    if (FileExists(path)) continue;
    if (showMessages) {
      char format[128], first[300], upper[16];
      lstrcpy(upper, dbd);
      for (char* p = upper; *p; ++p)
        if (*p == '.') *p = 0;
      AnsiUpper(upper);
      LoadString(hInst, IDS_DBDENIED, format, sizeof format);
      wsprintf(first, format, (LPCSTR)upper);
      AnsiUpper(path);
      ShowStop(first, IDS_FILEMISSING, path);
    }
    return FALSE;
  }
  return TRUE;
}

int TUserDb::OpenFromMenu() {
  int r = DbUi.openDialog(*this);
  if (r != 0) return r;
  uint8_t root[16] = {};
  (void)VsRecFirst(SAVED_LIST, Area(), DbNumber());
  (void)VsRecRead(root, sizeof root, Area(), DbNumber());
  char rootName[16];
  LoadString(hInst, IDS_ROOT, rootName, sizeof rootName);
  char name[11];
  std::memcpy(name, root + 2, 10);
  name[10] = 0;
  if (lstrcmp(name, rootName) != 0) {
    Close();
    char format[128], first[300];
    LoadString(hInst, IDS_DBDENIED, format, sizeof format);
    wsprintf(first, format, Name());
    int n = lstrlen(first);
    if (n > 0 && first[n - 1] == '!') first[n - 1] = '.';
    char second[128];
    LoadString(hInst, IDS_NOROOT, second, sizeof second);
    lstrcat(first, second);
    ShowStop(first, 0, nullptr);
    return 0x7FFD;
  }
  std::memcpy(&datum, root, 2);
  // TODO: load the selected-layer list, the icon display list and the graphic types of the loaded
  // layers when their modules are there.
  char title[120], product[40];
  LoadString(hInst, IDS_PRODUCT, product, sizeof product);
  char dir[80];
  DirectoryForIni(dir, sizeof dir);
  wsprintf(title, "%s - %s", (LPCSTR)product, (LPCSTR)dir);
  DbUi.setTitle(title);
  DbUi.menusChanged();
  DbUi.broadcast(UM_USERBASEOPENED);
  return 0;
}

int TUserDb::Close() {
  if (!IsOpen()) return DB_TASKCLOSED;
  // TODO: close the active tool box, save the graphic types, the selected-layer list and the icon
  // display list, free the layer table and the vector data, when their modules are there.
  char product[40];
  LoadString(hInst, IDS_PRODUCT, product, sizeof product);
  DbUi.setTitle(product);
  int r = TDatabase::Close();
  if (r == 0) {
    DbUi.menusChanged();
    DbUi.broadcast(UM_USERBASECLOSED);
    datum = -1;
  }
  return r;
}
