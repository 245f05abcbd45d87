/*
 * Opens and closes the engine's databases inside a task and keeps the list of the open ones. The
 * first successful Open in a task sends the task set-up and fixes the mode; later ones just add a
 * database to it. An opened document takes the next number of its task and goes to the head of the
 * list. Close undoes both, and once the task's last database is gone, a new mode and user
 * identifier can be chosen.
 */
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
  // A drive root keeps its backslash, since "C:" alone means the drive's current directory:
  // "C:\MAPS\" becomes "C:\MAPS", but "C:\" stays.
  if (n > 0 && buffer[n - 1] == '\\' && !(n == 3 && buffer[1] == ':')) buffer[n - 1] = 0;
}

void TDatabase::DirectoryPath(LPSTR buffer, int size) const {
  lstrcpyn(buffer, directory, size);
  int n = lstrlen(buffer);
  if (n > 0 && buffer[n - 1] != '\\' && n + 1 < size) lstrcat(buffer, "\\");
}

BOOL TDatabase::SetUserId(LPCSTR id) {
  // Open hands the identifier to the engine with the task's first database, so a later change
  // would not reach it.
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
    // A directory of 68 characters, a backslash, a name of 8 and the terminator need 78 bytes. The
    // limit of 70 given to getcwd keeps the fallback within 79.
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
    // The task already has an open database: its set-up and mode stand, and the mode argument has
    // no effect.
    if (task.openMode != 0) {
      r = VsOpenMore(path, t);
    } else {
      // The set-up calls all run; the first failure among them keeps the open from running.
      r = 0;
      auto step = [&r](int s) {
        if (!r) r = s;
      };
      if (task.taskName[0]) step(VsTaskName(task.taskName, t));
      if (lstrcmp(mode, "o") != 0 && task.options != 0) step(VsTaskOptions(task.options, t));
      if (task.userId[0]) {
        int s = 0;
        if (task.options != 0) {
          s = VsRegisterUser(task.userId, t);
          // Unless an earlier step failed, DB_USERINUSE becomes the result: VsUserId and VsOpen
          // are not called, and the message below is left out so that the caller can react.
          if (s == VS_INUSE) s = DB_USERINUSE;
          step(s);
        }
        if (s != DB_USERINUSE) step(VsUserId(task.userId, t));
      }
      step(VsPageBuffers(128, 16, t));
      step(VsFileLimit(short(task.files), t));
      if (dir[0]) {
        int n = lstrlen(dir);
        // The length test leaves a root such as "C:\" whole.
        if (n > 3 && dir[n - 1] == '\\') dir[n - 1] = 0;
        step(VsDictDir(dir, t));
        step(VsDataDir(dir, t));
        step(VsLogDir(dir, t));
        step(VsLockDir(dir, t));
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
  // This must run before number is cleared. Closing 1 of 0, 1, 2 turns 2 into 1; with -1 passed
  // instead, the numbers of all open databases in the task would drop.
  RenumberAfterClose(task, number);
  number = -1;
  if (--task.openCount == 0) task.openMode = 0;
  for (TDatabase** p = &firstOpen; *p; p = &(*p)->nextOpen)
    if (*p == this) {
      *p = nextOpen;
      break;
    }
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
