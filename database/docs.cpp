// The three documents: internal base, navigation index and user base.
#include <cstring>

#include "database.h"

#include "toolbox.h"
#include "bitmaps.h"
#include "vecstore.h"
#include "vectoctl.h"
#include "dbsvc.h"
#include "dbconst.h"
#include "dbui.h"
#include "framewk.h"
#include "scandir.h"
#include "vokres.h"
#include "navindexres.h"
#include "vista/vista.h"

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
  // The whole field must lie inside the resource: field 2 of width 14 needs 42 bytes. A field that
  // fills its width has no null, so the copy below stops at the width and adds its own.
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
    // Asked again on each pass because a successful search below changes the directory, and the
    // remaining files must then be looked for in the new one.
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
          // Together with the loop's ++i this tests file 0 again, now in the directory found;
          // searched is already set, so a second failure there ends the loop instead of searching
          // again.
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
    // A missing collation file also comes here, with missing still -1 and path naming that file.
    AnsiUpper(path);
    ShowStop(first, IDS_NAVIGFILEMISSING, path);
  }
  return FALSE;
}

// --- navigation index ---

TNavigIndexDb::TNavigIndexDb() : TDatabase(BaseTask, 9) {}

// The cell library goes before the engine files are closed, and stays unloaded even when that
// close fails.
int TNavigIndexDb::Close() {
  FreeCellLibrary();
  return TDatabase::Close();
}

short TNavigIndexDb::FreeCellLibrary() {
  entry = nullptr;
  if (!library) return 0;
  FreeLibrary(library);
  library = 0;
  return 1;
}

// The flag makes the next CheckFiles map the engine's file numbers to files of the new name;
// without it the engine would not be told of the change.
void TNavigIndexDb::SetIndexName(LPCSTR text) {
  SetName(text);
  SetFlags(RenameFiles, TRUE);
}

BOOL TNavigIndexDb::CheckFiles(BOOL) {
  // The engine's numbers of the files inf, hdr, clf, nx1..nx5.
  static const short fileNumbers[8] = {0, 1, 7, 2, 3, 4, 5, 6};
  char dictionary[12], ext[12], dir[80], path[96], file[24];
  TableField(IDR_NAVIGFILES, 10, 0, dictionary, sizeof dictionary);
  DirectoryPath(dir, sizeof dir);
  int missing = -1;
  for (int i = 0; i < 10 && missing < 0; ++i) {
    if (i == 0) {
      TableField(IDR_NAVIGFILES, 10, 1, ext, sizeof ext);
      wsprintf(file, "%s.%s", (LPCSTR)dictionary, (LPCSTR)ext);
    } else {
      // Passes 1 to 5 take table fields 2 to 6, and passes 5 to 9 share field 6, whose ? becomes
      // the digits 1 to 5. Pass 7, for example, puts 3 there.
      TableField(IDR_NAVIGFILES, 10, i < 6 ? i + 1 : 6, ext, sizeof ext);
      if (i >= 5) {
        for (char* p = ext; *p; ++p)
          if (*p == '?') *p = char('1' + i - 5);
      }
      wsprintf(file, "%s.%s", (LPCSTR)name, (LPCSTR)ext);
    }
    wsprintf(path, "%s%s", (LPCSTR)dir, (LPCSTR)file);
    // The files from pass 2 on are the ones mapped, so pass 2 uses fileNumbers[0] and pass 9 uses
    // fileNumbers[7]; the dictionary and the file of pass 1 are left out.
    if (TestFlags(RenameFiles) && i > 1)
      (void)VsMapFile(dictionary, fileNumbers[i - 2], path, Area());
    if (!ext[0] || !FileExists(path)) missing = i;
  }
  if (missing < 0) {
    LoadString(hInst, IDS_COLLATION, file, sizeof file);
    wsprintf(path, "%s%s", (LPCSTR)dir, (LPCSTR)file);
    if (FileExists(path)) {
      // Cleared only once the collation file is found too, so a failed check leaves the flag set
      // and the next one maps the files again.
      SetFlags(RenameFiles, FALSE);
      // The engine opens the index by its dictionary's name; Open puts the index name back.
      if (opening) SetName(dictionary);
      return TRUE;
    }
  }
  if (!TestFlags(NoMissingMessage)) {
    char first[300];
    LoadString(hInst, IDS_NONAVIGATION, first, sizeof first);
    AnsiUpper(path);
    ShowStop(first, missing == 1 ? IDS_NOPROGRAMDIR : IDS_NAVIGFILEMISSING, path);
  }
  return FALSE;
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
      // Numbers 1 to 27 use the first extension and 28 to 41 restart at 01 with the second: i = 30
      // gives n = 3, so 0 and 3 overwrite characters 6 and 7 of the pattern. The pattern must
      // therefore be at least eight characters long.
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
  // Zeroed because the statuses of the two engine calls are ignored: if they fill nothing, the
  // name test below still reads defined bytes.
  uint8_t root[16] = {};
  (void)VsRecFirst(SAVED_LIST, Area(), DbNumber());
  (void)VsRecRead(root, sizeof root, Area(), DbNumber());
  char rootName[16];
  LoadString(hInst, IDS_ROOT, rootName, sizeof rootName);
  char name[11];
  std::memcpy(name, root + 2, 10);
  // The name takes the ten bytes after the two of datum and may fill them without a null, hence
  // the eleventh byte.
  name[10] = 0;
  if (lstrcmp(name, rootName) != 0) {
    Close();
    char format[128], first[300];
    LoadString(hInst, IDS_DBDENIED, format, sizeof format);
    wsprintf(first, format, Name());
    int n = lstrlen(first);
    // The reason is appended to this sentence, so its closing exclamation mark gives way to a full
    // stop.
    if (n > 0 && first[n - 1] == '!') first[n - 1] = '.';
    char second[128];
    LoadString(hInst, IDS_NOROOT, second, sizeof second);
    lstrcat(first, second);
    ShowStop(first, 0, nullptr);
    return 0x7FFD;
  }
  std::memcpy(&datum, root, 2);
  // The icon list and layers are ready before the title, the menus and the broadcast announce the
  // base, so a window that reacts to the message finds them in place.
  LoadIconList();
  LayersOpened(*this);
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
  // An editing tool box (not the navigation ribbon) closes first, through its close button.
  if (TToolBox* ribbon = GetRibbon())
    if (ribbon->GetTemplateId() != 6050 && IsWindow(ribbon->GetHandle()))
      SendMessage(ribbon->GetHandle(), WM_COMMAND, 332, 0);
  // The layers are told and the icon list is saved while the base is still open; the bitmaps and
  // vector data are dropped after that, and the engine files close last.
  LayersClosing(*this);
  if (HasIconList()) SaveIconList(TRUE);
  ResetBitmapLibrary();
  FreeVectorLayers();
  FreeVectorRecords();
  char product[40];
  LoadString(hInst, IDS_PRODUCT, product, sizeof product);
  DbUi.setTitle(product);
  int r = TDatabase::Close();
  // When the engine refuses to close, datum stays and nothing is announced, although the title and
  // the cached data above are already gone.
  if (r == 0) {
    DbUi.menusChanged();
    DbUi.broadcast(UM_USERBASECLOSED);
    datum = -1;
  }
  return r;
}
