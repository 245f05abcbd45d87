// The navigation index: loading an index for the disc of the navigation player, its navigation
// library, the start-up choice of the index and the positions read from its records.
#include <cstring>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "navengine.h"
#include "navrec.h"
#include "players.h"
#include "prefs.h"
#include "vista/vista.h"
#include "../resources/navindexres.h"
#include "../resources/vokres.h"

namespace {

int Box(LPCSTR text, UINT caption, UINT style) {
  LoadString(hInst, caption, CaptionBuffer, sizeof CaptionBuffer);
  return ShellMessageBox(GetMainWnd() ? GetMainWnd()->GetHandle() : 0, text, CaptionBuffer, style);
}

// Names of navigation libraries: 1 to 8 letters, digits or underscores.
BOOL ValidIndexName(LPCSTR name) {
  int n = 0;
  for (; name[n]; ++n) {
    char c = name[n];
    // The ninth character is refused before its class matters: TERRAIN1 passes, TERRAIN_1 fails.
    // Dots and backslashes are refused as well, which keeps a directory out of the path
    // BindLibrary builds.
    if (n >= 8 || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return FALSE;
  }
  return n > 0;
}

BOOL FileExists(LPCSTR path) {
  OFSTRUCT of;
  return OpenFile(path, &of, OF_EXIST | OF_SHARE_DENY_NONE) != HFILE_ERROR;
}

// Field k of RCDATA 80, the index name prefixes (6-byte fields).
BOOL IndexPrefix(int k, LPSTR out) {
  out[0] = 0;
  HRSRC r = FindResource(hInst, MAKEINTRESOURCE(IDR_INDEXPREFIXES), RT_RCDATA);
  // Field k ends at byte (k + 1) * 6, so k = 3 needs at least 24 bytes; a shorter resource leaves
  // out empty.
  if (!r || SizeofResource(hInst, r) < DWORD((k + 1) * 6)) return FALSE;
  HGLOBAL h = LoadResource(hInst, r);
  const char* p = h ? static_cast<const char*>(LockResource(h)) : nullptr;
  if (p) {
    lstrcpyn(out, p + 6 * k, 6);
    UnlockResource(h);
  }
  if (h) FreeResource(h);
  return out[0] != 0;
}

// The notice of RCDATA 83 in an information box.
void ShowNotice() {
  HRSRC r = FindResource(hInst, MAKEINTRESOURCE(IDR_INDEXNOTICE), RT_RCDATA);
  HGLOBAL h = r ? LoadResource(hInst, r) : 0;
  const char* p = h ? static_cast<const char*>(LockResource(h)) : nullptr;
  if (p) {
    // The count includes the NUL: a 100-byte notice is copied with 101, so its last character
    // survives when the text has no NUL of its own.
    lstrcpyn(TextPart3(), p, int(SizeofResource(hInst, r) < 256 ? SizeofResource(hInst, r) + 1 : 256));
    UnlockResource(h);
    Box(TextPart3(), IDS_APPNAME, MB_ICONINFORMATION);
  }
  if (h) FreeResource(h);
}

}  // namespace

int TNavigIndexDb::OpenIndex() {
  if (IsOpen()) return 0;
  opening = TRUE;
  int r = Open("o");
  opening = FALSE;
  return r;
}

// Library handle and entry point are held both or not at all: a half-bound pair is freed first,
// and a library without ordinal 2 goes back through FreeCellLibrary.
BOOL TNavigIndexDb::BindLibrary() {
  if (library && entry) return TRUE;
  FreeCellLibrary();
  if (!ValidIndexName(Name())) return FALSE;
  char path[96];
  // Fourteen bytes stay free for what is appended: 8 name characters, 4 for .DLL and the NUL make
  // 13. The name follows directly, so the directory text has to end with its separator.
  DirectoryPath(path, sizeof path - 14);
  lstrcat(path, Name());
  lstrcat(path, ".DLL");
  HINSTANCE h = LoadLibrary(path);
  if ((UINT_PTR)h < 32) return FALSE;
  library = h;
  entry = GetProcAddress(h, MAKEINTRESOURCE(2));
  if (!entry) FreeCellLibrary();
  return entry != nullptr;
}

void TNavigIndexDb::MatchPlayerDisc(const TPlayer& p) {
  SetFlags(IndexIsMainDisc, lstrcmpi(Name(), p.DiscId()) == 0);
}

// With show set, the player changes only if SelectVideo succeeds; otherwise -1 comes back and the
// old player stays. Without show the number is stored unchecked.
short TNavigIndexDb::SetPlayer(short newPlayer, BOOL show) {
  if (show && (!PlayerTable || !PlayerTable->SelectVideo(newPlayer))) return -1;
  short previous = player;
  player = newPlayer;
  return previous;
}

// The record type at address decides what is read, so buffer must hold a TIndexInfo, the larger of
// the two records, unless the address is known to be a SCALE_FORMAT. The key set here is a bare
// scale code, as before a move. Address 0 and other record types give FALSE.
BOOL TNavigIndexDb::GetPosition(void* buffer, BYTE theme, DWORD address, TNavPosition& position) {
  if (!IsOpen() || !address) return FALSE;
  VS_TASK* t = Area();
  short db = DbNumber();
  WORD type = 0;
  if (VsSetCur(address, t, db) != VS_OK || VsCurType(&type, t, db) != VS_OK) return FALSE;
  DWORD current = 0;
  if (type == INDEX_INFO) {
    TIndexInfo* info = static_cast<TIndexInfo*>(buffer);
    if (VsRecRead(info, sizeof *info, t, db) != VS_OK) return FALSE;
    position.key = info->code;
    position.format = info->format;
    position.theme = info->theme;
    current = info->scaleFormat;
  } else if (type == SCALE_FORMAT) {
    TScaleFormat* sf = static_cast<TScaleFormat*>(buffer);
    if (VsRecRead(sf, sizeof *sf, t, db) != VS_OK) return FALSE;
    position.key = sf->code;
    position.format = sf->format;
    // Theme 0xFF means no choice: the theme of the position now shown is taken.
    if (theme == 0xFF) {
      TNavPosition shown;
      GetGeoContext()->GetPosition(&shown);
      theme = shown.theme;
    }
    position.theme = theme;
    current = address;
  } else {
    return FALSE;
  }
  // Makes the scale format the current member of the set, from which a calibration request takes
  // its address. The position is already complete, so a failure here is ignored.
  if (current) (void)VsMemberFromAddr(INDEX_SCALE_FORMATS, &current, t, db);
  return TRUE;
}

// Tries the cell's own disc first, then its CELL_DISC records. With playerOut null a disc fits
// only if it is the one in the index's current player; otherwise it fits when EnsureDisc finds a
// player for it.
BOOL TNavigIndexDb::ResolveOtherDisc(DWORD cellAddress, TNavigCell& cell, short* playerOut) {
  if (!(cell.discFlags & TNavigCell::OtherDiscs) || !PlayerTable) return FALSE;
  LPCSTR shown = PlayerTable->Player(player).DiscId();
  auto fits = [&](const char* disc) {
    char id[11];
    lstrcpyn(id, disc, sizeof id);
    if (!playerOut) return id[0] && lstrcmpi(id, shown) == 0;
    short found = PlayerTable->EnsureDisc(id, FALSE, FALSE);
    if (found < 0) return false;
    *playerOut = found;
    return true;
  };
  if (fits(cell.disc)) return TRUE;
  VS_TASK* t = Area();
  short db = DbNumber();
  DWORD key = cellAddress;
  for (int s = VsKeyFind(CELL_DISC_CELL, &key, sizeof key, t, db); s == VS_OK;
       s = VsKeyNext(CELL_DISC_CELL, t, db)) {
    TCellDisc other;
    if (VsRecRead(&other, sizeof other, t, db) != VS_OK || other.cell != cellAddress) break;
    if (fits(other.disc)) {
      // Disc id and base frame lie side by side in both records, 10 + 4 bytes, so one copy
      // replaces both. The id alone would leave frames counted from the old disc's base.
      std::memcpy(cell.disc, other.disc, 14);
      return TRUE;
    }
  }
  return FALSE;
}

// Each step runs only while code is 0, so the first failure decides the result. Flag 1 asks for
// the full load, 2 for the file check, start position and first move, and 4 is handed to GoTo;
// without flag 1 the index is merely opened.
int TNavigIndexDb::Load(TInternalDb& internalBase, WORD loadFlags, const void* startBlock) {
  SetFlags(RenameFiles, TRUE);
  int code = OpenIndex() == 0 ? 0 : int(LoadUnreadable);
  if (!(loadFlags & 1)) return code;
  TPlayer* nav = PlayerTable ? &PlayerTable->Player(player) : nullptr;
  VS_TASK* t = Area();
  short db = DbNumber();

  if (!code) {
    discRecord = 0;
    // Without a player the loop does not run, discRecord stays 0 and the load ends as
    // LoadOtherDisc.
    for (int s = VsRecFirst(VIDEODISC, t, db); s == VS_OK && nav; s = VsRecNext(VIDEODISC, t, db)) {
      char id[11] = {};
      if (VsRecRead(id, 10, t, db) == VS_OK && lstrcmpi(id, nav->DiscId()) == 0) {
        (void)VsCurAddr(&discRecord, t, db);
        break;
      }
    }
    if (!discRecord) {
      char format[160];
      LoadString(hInst, IDS_NOTTHISDISC, format, sizeof format);
      wsprintf(TextPart3(), format, Name(), nav ? nav->DiscId() : "");
      Box(TextPart3(), IDS_DATABASE, MB_ICONINFORMATION);
      code = LoadOtherDisc;
    }
  }
  if (!code && !BindLibrary()) code = LoadNoLibrary;
  if (!code) {
    TCalibration calibration;
    if (internalBase.LoadCalibrations(&calibration)) {
      if (CartoWnd) CartoWnd->SetFrameRect(&calibration);
    } else {
      code = LoadNoCalibration;
    }
  }

  TIndexInfo info;
  std::memset(&info, 0, sizeof info);
  TNavPosition position = {0, 0.0f, 0};
  if (!code && (loadFlags & 2)) {
    DWORD address = 0;
    if (VsRecFirst(INDEX_INFO, t, db) != VS_OK || VsCurAddr(&address, t, db) != VS_OK ||
        !GetPosition(&info, 0, address, position)) {
      code = LoadUnreadable;
    } else {
      char dir[80], path[96];
      DirectoryPath(dir, sizeof dir);
      for (int i = 0; i < 5 && !code; ++i) {
        char file[15];
        lstrcpyn(file, info.files[i], sizeof file);
        if (!file[0]) break;
        wsprintf(path, "%s%s", (LPCSTR)dir, (LPCSTR)file);
        if (FileExists(path)) continue;
        char format[128], upper[12], second[128];
        LoadString(hInst, IDS_DBDENIED, format, sizeof format);
        lstrcpy(upper, Name());
        AnsiUpper(upper);
        wsprintf(TextPart3(), format, (LPCSTR)upper);
        LoadString(hInst, IDS_FILEMISSING, format, sizeof format);
        AnsiUpper(path);
        wsprintf(second, format, (LPCSTR)path);
        lstrcat(TextPart3(), second);
        Box(TextPart3(), IDS_DATABASE, MB_ICONSTOP);
        code = LoadFileMissing;
      }
    }
  }

  if (!code) {
    char dir[80];
    DirectoryForIni(dir, sizeof dir);
    SetNavigationDirectory(dir);
    if (loadFlags & 2) {
      double latLong[2] = {info.latLong[0], info.latLong[1]};
      short datum = info.datum;
      // A calibration request replaces the index's own start point and datum. Its position counts
      // only if its scale format can be read: with address 0 GetPosition returns FALSE and the
      // start position of INDEX_INFO remains.
      if (startBlock) {
        TCalibRequest block;
        std::memcpy(&block, startBlock, sizeof block);
        BYTE record[sizeof(TIndexInfo)];
        TNavPosition requested;
        if (GetPosition(record, block.theme, block.scaleFormat, requested)) position = requested;
        datum = block.datum;
        latLong[0] = block.latLong[0];
        latLong[1] = block.latLong[1];
      }
      LONG r = GoTo(latLong, datum, position, internalBase, WORD((loadFlags & 4) | 8));
      if (r == -5) code = LoadNoCalibration;
      else if (r < 0) code = LoadFirstMove;
    }
  }

  if (code) {
    SetNavigationState(6);
    if (CartoWnd) CartoWnd->ResetFrame();
    // A missing calibration leaves the index open, because the calibration request needs the
    // current member of one of its sets. Other errors close it.
    if (code != LoadNoCalibration) Close();
  } else {
    TIniNameTable names(hInst);
    char dir[80];
    DirectoryForIni(dir, sizeof dir);
    WritePrivateProfileString(names[TIniNameTable::SecDatabases], names[TIniNameTable::KeyNavigDir], dir,
                              names[TIniNameTable::IniFile]);
    WritePrivateProfileString(names[TIniNameTable::SecDatabases], names[TIniNameTable::KeyNavigDb], Name(),
                              names[TIniNameTable::IniFile]);
    if (Name()[0] == 'E' && Name()[1] == '_') ShowNotice();
  }
  if (TAppWindow* main = GetMainWnd()) main->EnableMenus(-1);
  return code;
}

// The name comes from the disc id when that begins with the product name, otherwise from the ini
// file after a question. An empty indexName afterwards means no usable index and leads to the
// CM_NAVINDEX question. TRUE comes back only when Load returned 0.
BOOL TNavigIndexDb::ChooseAtStartup(TInternalDb& internalBase, BOOL askIni) {
  if (CartoWnd) CartoWnd->ResetFrame();
  SetNavigationState(6);
  LPCSTR id = PlayerTable ? PlayerTable->Player(0).DiscId() : "";
  char product[8], indexName[16];
  LoadString(hInst, IDS_APPNAME, product, sizeof product);
  indexName[0] = 0;
  char head[4];
  lstrcpyn(head, id, sizeof head);
  if (lstrlen(product) == 3 && lstrcmpi(head, product) == 0) {
    auto digit = [](char ch) { return ch <= '9' ? ch - '0' : ch - 55; };
    // The fourth and fifth characters are a base-36 row number of the prefix table, with A as 65 -
    // 55 = 10. Id XYZ02ABC gives 36 * 0 + 2 = 2, so the name is prefix 2 followed by ABC; XYZ10
    // gives 36 and is refused.
    int k = lstrlen(id) >= 5 ? 36 * digit(id[3]) + digit(id[4]) : -1;
    if (k >= 0 && k < 4 && IndexPrefix(k, indexName)) {
      lstrcat(indexName, id + 5);
      // Prefix and rest of the id can reach ten characters; the cut keeps the name within the 8
      // that ValidIndexName accepts.
      indexName[8] = 0;
      SetIndexName(indexName);
      SetFlags(NoMissingMessage, TRUE);
      BOOL present = CheckFiles(FALSE);
      SetFlags(NoMissingMessage, FALSE);
      if (!present) indexName[0] = 0;
    } else {
      indexName[0] = 0;
    }
  } else if (askIni) {
    TIniNameTable names(hInst);
    GetPrivateProfileString(names[TIniNameTable::SecDatabases], names[TIniNameTable::KeyNavigDb], "",
                            indexName, 9, names[TIniNameTable::IniFile]);
    if (indexName[0]) {
      char format[128];
      LoadString(hInst, IDS_LOADINDEX, format, sizeof format);
      wsprintf(TextPart3(), format, (LPCSTR)indexName);
      if (Box(TextPart3(), IDS_DATABASE, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        SetIndexName(indexName);
        if (!CheckFiles(TRUE)) indexName[0] = 0;
      } else {
        indexName[0] = 0;
      }
    }
  }
  if (!indexName[0]) {
    SetName("");
    LoadString(hInst, IDS_LOADINDEXFIRST, TextPart3(), 256);
    if (Box(TextPart3(), IDS_APPNAME, MB_YESNO | MB_ICONQUESTION) == IDYES)
      if (TAppWindow* main = GetMainWnd()) PostMessage(main->GetHandle(), WM_COMMAND, CM_NAVINDEX, 0);
    return FALSE;
  }
  int r = Load(internalBase, 7);
  // The command is posted, so it runs from the message loop after this method has returned.
  if (r == LoadNoCalibration && AskCalibration(internalBase))
    if (TAppWindow* main = GetMainWnd()) PostMessage(main->GetHandle(), WM_COMMAND, CM_CALIBRATE, 0);
  return r == 0;
}
