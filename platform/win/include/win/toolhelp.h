// TOOLHELP: the walk over the machine's tasks in this process (the program's own task, the
// platform's service tasks and the applications ShellExecute started), in creation order.
// Stack and queue fields are 0. TASKENTRY keeps the Windows 3.1 fields in order with our handle
// types (no stored layout: nothing keeps it).
#pragma once

#include "win/types.h"

#define MAX_MODULE_NAME 9

typedef struct tagTASKENTRY {
  DWORD dwSize;  // sizeof(TASKENTRY), set by the caller
  HTASK hTask;
  HTASK hTaskParent;  // the task that started it; 0 for the program and service tasks
  HINSTANCE hInst;
  HMODULE hModule;
  WORD wSS;
  WORD wSP;
  WORD wStackTop;
  WORD wStackMinimum;
  WORD wStackBottom;
  WORD wcEvents;
  HGLOBAL hQueue;
  char szModule[MAX_MODULE_NAME + 1];  // module name in capitals
  WORD wPSPOffset;
  HANDLE hNext;  // where TaskNext goes on
} TASKENTRY, *LPTASKENTRY;

// The first task: TRUE and lpTask filled; FALSE when dwSize is not sizeof(TASKENTRY).
WINAPI_DECL BOOL TaskFirst(LPTASKENTRY lpTask);
// The task after the one lpTask holds (tasks ended since are skipped): TRUE, or FALSE after the
// last and for a bad dwSize.
WINAPI_DECL BOOL TaskNext(LPTASKENTRY lpTask);
