// The command table of the main window: every command of menu 50 and accelerator table 60, with
// the routine that carries it out. A null routine is a command whose module is not built yet: it
// does nothing until its module fills the entry in.
#pragma once

#include <windows.h>

class TAppWindow;

struct TCommandEntry {
  WORD id;
  void (*run)(TAppWindow& app, LPARAM lParam);
};

extern const TCommandEntry CommandTable[];
extern const int CommandCount;
// The entry of an id, or null for an id that is not a command.
const TCommandEntry* FindCommand(WORD id);
