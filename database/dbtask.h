// Engine tasks: the engine's unit of user identity and locking. The internal base and the
// navigation index share the base task; the user base has a task of its own.
#pragma once

#include <windows.h>

#include "vista/vista.h"

class TDbTask {
 public:
  // files: how many files the engine may keep open (at most 64); options: 0 for the base task, 3
  // for the user task (given to the engine at the first open in a mode other than "o").
  TDbTask(WORD files, WORD options);
  ~TDbTask();
  TDbTask(const TDbTask&) = delete;
  TDbTask& operator=(const TDbTask&) = delete;

  // Copies each name given, cut to 8 characters; a null leaves that name unchanged.
  void SetNames(LPCSTR task, LPCSTR user);
  // Opens the engine task: the engine status, -1000 when it is open already.
  int Open();
  // Closes every open database of the task (their virtual Close), then the engine task: the
  // engine status, -1000 when the task is closed.
  int Close();
  BOOL IsOpen() const { return openCount != -1; }
  // Engine area zeroed, open mode 0, count -1.
  void Reset();

  VS_TASK* Area() { return &area; }
  LPCSTR TaskName() const { return taskName; }
  LPCSTR UserId() const { return userId; }
  WORD Options() const { return options; }
  WORD Files() const { return files; }
  char OpenMode() const { return openMode; }
  short OpenCount() const { return openCount; }

 private:
  friend class TDatabase;
  VS_TASK area;
  char taskName[10];
  char userId[10];
  WORD options;
  WORD files;
  char openMode;     // first character of the mode of the first open database; 0 while none
  short openCount;   // -1 closed; else the number of open databases
};

// The base task (internal base and navigation index: 3 files, options 0) and the user task (user
// base: 6 files, options 3).
extern TDbTask BaseTask;
extern TDbTask UserTask;
