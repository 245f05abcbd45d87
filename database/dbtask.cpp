/*
 * Keeps one engine task's state, with openCount at -1 marking it closed: Reset sets that state,
 * and Open leaves it only when the engine accepts the task.
 */
#include "dbtask.h"

#include <cstring>

#include "database.h"

TDbTask::TDbTask(WORD files, WORD options) : options(options), files(files > 64 ? 64 : files) {
  taskName[0] = 0;
  userId[0] = 0;
  Reset();
}

TDbTask::~TDbTask() {
  if (IsOpen()) Close();
}

void TDbTask::SetNames(LPCSTR task, LPCSTR user) {
  if (task) lstrcpyn(taskName, task, 9);
  if (user) lstrcpyn(userId, user, 9);
}

int TDbTask::Open() {
  if (IsOpen()) return DB_TASKCLOSED;
  int r = VsTaskOpen(&area);
  if (r == 0) openCount = 0;
  return r;
}

int TDbTask::Close() {
  if (!IsOpen()) return DB_TASKCLOSED;
  // Each close changes the list: look again from its head.
  for (;;) {
    TDatabase* db = FirstOpenDatabase();
    while (db && &db->Task() != this) db = db->NextOpen();
    // A database that refuses to close ends the loop, which would otherwise find it again without
    // end.
    if (!db || db->Close() != 0) break;
  }
  int r = VsTaskClose(&area);
  if (r == 0) Reset();
  return r;
}

void TDbTask::Reset() {
  std::memset(&area, 0, sizeof area);
  openMode = 0;
  openCount = -1;
}
