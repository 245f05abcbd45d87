/*
 * Lets the user open the user base from a chosen directory under a typed identifier. Init and the
 * two change handlers keep two bits in enable; OnOk stores directory and identifier in db, opens
 * it, and puts both back when the open fails.
 */
#include "opendb.h"

#include "database.h"
#include "dbui.h"
#include "framewk.h"
#include "vokres.h"

int TOpenDbDlg::Init(LPCSTR currentDir) {
  if (db.IsOpen()) return 0x7FFF;
  OnIdChange(db.UserId());
  OnDirChange(currentDir);
  return 0;
}

void TOpenDbDlg::OnDirChange(LPCSTR dir) {
  char saved[69];
  lstrcpy(saved, db.Directory());
  BOOL ok = db.SetDirectory(dir) && db.CheckFiles(FALSE);
  // The directory was changed only for the check, so it goes back whatever the result.
  db.SetDirectory(saved);
  enable = ok ? WORD(enable | FilesPresent) : WORD(enable & ~FilesPresent);
}

void TOpenDbDlg::OnIdChange(LPCSTR text) {
  lstrcpyn(id, text ? text : "", sizeof id);
  enable = id[0] ? WORD(enable | IdNotEmpty) : WORD(enable & ~IdNotEmpty);
}

int TOpenDbDlg::OnOk(LPCSTR dir) {
  char savedDir[69], savedId[10];
  lstrcpy(savedDir, db.Directory());
  lstrcpy(savedId, db.UserId());
  if (!db.SetDirectory(dir)) return -1;
  if (!db.SetUserId(id)) {
    // The identifier was not stored, so only the directory has to be put back.
    db.SetDirectory(savedDir);
    return 0x7FFE;
  }
  int r = db.Open("x");
  idInUse = r == DB_USERINUSE;
  if (r == 0) return 0;
  if (idInUse) {
    char format[96], text[128], caption[32];
    LoadString(hInst, IDS_IDINUSE, format, sizeof format);
    wsprintf(text, format, (LPCSTR)db.UserId());
    LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
    DbMessageBox(0, text, caption, MB_ICONINFORMATION);
  }
  db.SetDirectory(savedDir);
  db.SetUserId(savedId);
  return -1;
}
