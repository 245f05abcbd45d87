// INSTALL.EXE's start-up table. Its one entry stands for what the Windows shell gives a program it
// starts: the current directory is the program's own, so that an installer started from the first
// diskette reads that diskette. Program Manager (the installer's DDE peer) is started by the
// machine file ([Shell] ProgramManager=1).
#include <windows.h>

#include <string>

#include "winplat/dos_path.h"
#include "winplat/program.h"

namespace {

BOOL ShellStart() {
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
