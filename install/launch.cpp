// INSTALL.EXE's start-up table. Its one entry stands for what the Windows shell gives a program it
// starts: Program Manager is running (the installer's DDE peer), and the current directory is the
// program's own, so that an installer started from the first diskette reads that diskette.
#include <windows.h>

#include <string>

#include "winplat/dde.h"
#include "winplat/dos_path.h"
#include "winplat/program.h"

namespace {

BOOL ShellStart() {
  win::progman::start();
  char path[260] = "";
  if (GetModuleFileName(win::program_instance(), path, sizeof path)) {
    std::string dir = path;
    size_t slash = dir.find_last_of('\\');
    if (slash != std::string::npos && dir.size() > 1 && dir[1] == ':') {
      dir.resize(slash == 2 ? 3 : slash);
      if (win::dos::change_directory(dir) == 0)
        (void)win::dos::set_current_drive((dir[0] & ~0x20) - 'A');
    }
  }
  return TRUE;
}

}  // namespace

VOK_STARTUP_TABLE = {{"shell", ShellStart, nullptr}, {NULL, NULL, NULL}};
