// The program and its task: what the process entry does before and after WinMain, and the fixtures
// tests use to run a program in-process.
//
// Second instances: the first instance of a program on an emulated machine holds an exclusive lock
// on "<run dir>/<MODULE>.lck", which holds its instance handle in decimal. A later instance finds the
// lock taken and receives that value as its hPrevInstance.
// TODO: the first instance's listening socket, through which USER forwards a second instance's
// activation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/kernel_module.h"
#include "winplat/env.h"
#include "winplat/status.h"

namespace win {

using WinMainProc = int (*)(HINSTANCE, HINSTANCE, LPSTR, int);

struct ProgramLaunch {
  std::string linux_path;               // the program's file; "" = this process's executable
  const VOKSTARTUP* startup = nullptr;  // the start-up table, or nullptr for none
  WinMainProc win_main = nullptr;
  std::string command_line;             // what follows the program name
};

// Runs a program in this process: makes the task and the program module (from the registered
// program image, or an image-less module named after the file), runs the pending LibMain of the
// modules bound at link time, starts the Program Manager peer when the machine file says
// [Shell] ProgramManager=1 (winplat/dde.h), then the start-up routines, WinMain(hInstance, hPrevInstance, command line,
// SW_SHOWNORMAL), the exit routines that are due in reverse, then the modules' WEP. Returns WinMain's
// result, or 1 when a bound module's LibMain or a start-up routine failed (WinMain not called) or
// WinMain ended by an exception. The program module and the task stay until reset_modules(); the
// instance lock is released on return.
int run_program(const ProgramLaunch& launch);

// The process entry's body: the machine, argv[1..] joined by blanks as the command line, then
// run_program; the result as the process exit code (a byte).
int program_main(int argc, char** argv, const VOKSTARTUP* startup, WinMainProc win_main);

// The instance handle of the current program module, 0 before run_program made one.
HINSTANCE program_instance();

// Plants a previous instance of a program on the current machine, as a running first instance
// would: takes its lock file and writes the handle. The instance lasts while the returned file is
// kept; fails when the run directory cannot be used or another instance holds the lock.
Result<std::unique_ptr<EnvFile>> plant_previous_instance(const std::string& module_name,
                                                          HINSTANCE h);

}  // namespace win
