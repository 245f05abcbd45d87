#include "database.h"

#include <cstring>

#include "dbui.h"
#include "framewk.h"
#include "vokres.h"

#include <dosrt.h>

// Tasks before documents: the documents close before their tasks at exit.
TDbTask BaseTask(3, 0);
TDbTask UserTask(6, 3);
TInternalDb InternalDb;
TNavigIndexDb NavigIndexDb;
TUserDb UserDb;

namespace {

TDatabase* firstOpen = nullptr;

void Unlink(TDatabase* db, TDatabase*& head, TDatabase* (*next)(TDatabase*),
            void (*setNext)(TDatabase*, TDatabase*)) {
  if (head == db) {
    head = next(db);
    return;
  }
  for (TDatabase* p = head; p; p = next(p))
    if (next(p) == db) {
      setNext(p, next(db));
      return;
    }
}

}  // namespace

TDatabase* FirstOpenDatabase() { return firstOpen; }

TDatabase::TDatabase(TDbTask& task, WORD fileCount)
    : fileCount(fileCount), task(task), number(-1), nextOpen(nullptr) {
  name[0] = 0;
  directory[0] = 0;
}

TDatabase::~TDatabase() {
  if (IsOpen()) TDatabase::Close();
}

void TDatabase::SetName(LPCSTR text) { lstrcpyn(name, text ? text : "", sizeof name); }

BOOL TDatabase::SetDirectory(LPCSTR text) {
  if (!text) text = "";
  if (lstrlen(text) >= int(sizeof directory)) return FALSE;
  lstrcpy(directory, text);
  return TRUE;
}

void TDatabase::DirectoryForIni(LPSTR buffer, int size) const {
  lstrcpyn(buffer, directory, size);
  int n = lstrlen(buffer);
  if (n > 0 && buffer[n - 1] == '\\' && !(n == 3 && buffer[1] == ':')) buffer[n - 1] = 0;
}

void TDatabase::DirectoryPath(LPSTR buffer, int size) const {
  lstrcpyn(buffer, directory, size);
  int n = lstrlen(buffer);
  if (n > 0 && buffer[n - 1] != '\\' && n + 1 < size) lstrcat(buffer, "\\");
}

BOOL TDatabase::SetUserId(LPCSTR id) {
  if (task.OpenMode() != 0) return FALSE;
  task.SetNames(nullptr, id);
  return TRUE;
}

void TDatabase::RenumberAfterClose(TDbTask& task, short closed) {
  for (TDatabase* db = firstOpen; db; db = db->nextOpen)
    if (&db->task == &task && db->number > closed) --db->number;
}

int TDatabase::Open(LPCSTR mode) {
  char saved[sizeof name];
  lstrcpy(saved, name);
  int r;
  if (!task.IsOpen()) {
    r = DB_TASKCLOSED;
  } else if (IsOpen()) {
    return DB_ALREADYOPEN;
  } else if (!CheckFiles(TRUE)) {
    return DB_FILESMISSING;
  } else {
    char path[80];
    DirectoryPath(path, sizeof path);
    if (!directory[0]) {
      // The engine takes a relative path from the process's directory, not the program's current
      // DOS directory: name that directory.
      // TODO: drop once the engine resolves relative paths in the task's current directory.
      if (getcwd(path, sizeof path - 10)) {
        int n = lstrlen(path);
        if (n && path[n - 1] != '\\') lstrcat(path, "\\");
      } else {
        path[0] = 0;
      }
    }
    char dir[80];
    lstrcpy(dir, path);
    lstrcat(path, name);
    VS_TASK* t = task.Area();
    if (task.openMode != 0) {
      r = VsOpenMore(path, t);
    } else {
      r = 0;
      if (task.taskName[0]) r = VsTaskName(task.taskName, t);
      if (!r && lstrcmp(mode, "o") != 0 && task.options != 0) r = VsTaskOptions(task.options, t);
      if (!r && task.userId[0]) {
        if (task.options != 0) {
          r = VsRegisterUser(task.userId, t);
          if (r == VS_INUSE) r = DB_USERINUSE;
        }
        if (r != DB_USERINUSE && !r) r = VsUserId(task.userId, t);
      }
      if (!r) r = VsPageBuffers(128, 16, t);
      if (!r) r = VsFileLimit(short(task.files), t);
      if (!r && dir[0]) {
        int n = lstrlen(dir);
        if (n > 3 && dir[n - 1] == '\\') dir[n - 1] = 0;
        r = VsDictDir(dir, t);
        if (!r) r = VsDataDir(dir, t);
        if (!r) r = VsLogDir(dir, t);
        if (!r) r = VsLockDir(dir, t);
      }
      if (!r) r = VsOpen(path, mode, t);
      if (!r) task.openMode = mode[0];
    }
    if (r == 0) {
      number = task.openCount++;
      nextOpen = firstOpen;
      firstOpen = this;
    } else if (r != DB_USERINUSE) {
      DbErrorMessage(IDS_DBDENIED, name);
    }
  }
  lstrcpy(name, saved);
  (void)VsAfterOpen(task.Area());
  return r;
}

int TDatabase::Close() {
  if (!IsOpen()) return DB_TASKCLOSED;
  int r = VsCloseDb(task.Area(), number);
  if (r != 0) return r;
  RenumberAfterClose(task, number);
  number = -1;
  if (--task.openCount == 0) task.openMode = 0;
  Unlink(
      this, firstOpen, [](TDatabase* d) { return d->nextOpen; },
      [](TDatabase* d, TDatabase* n) { d->nextOpen = n; });
  nextOpen = nullptr;
  return 0;
}

void DbErrorMessage(UINT id, LPCSTR text) {
  char format[256], message[512], caption[32];
  LoadString(hInst, id, format, sizeof format);
  LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
  wsprintf(message, format, text);
  DbMessageBox(0, message, caption, MB_ICONSTOP);
}
