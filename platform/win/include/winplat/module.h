// The module table for the other platform areas and for tests: the image behind a handle, load
// failure injection, the log of load and free order, and reset to power-on state.
//
// Log channel "module": one line per event, in order: "load NAME HANDLE" (also for a usage raised),
// "bound NAME HANDLE" (a module bound at link time), "libmain NAME RESULT", "wep NAME TYPE",
// "free NAME", "gone NAME" (unloaded with the module that brought it), "fail NAME ERROR"; and for the
// program "program NAME HANDLE", "start ENTRY", "winmain RESULT", "exit ENTRY".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win/types.h"
#include "winplat/module_image.h"

namespace win {

// The image of a loaded module (program, library or built-in), nullptr for an invalid handle or a
// built-in without one. Valid while the module stays loaded.
const VokModuleImage* module_image(HINSTANCE h);

// The module name of a loaded module ("TESSARY"), "" for an invalid handle.
std::string module_name(HINSTANCE h);

// Makes LoadLibrary of a module name (upper-cased file base name, any case given) fail with the
// error (2, 3, 8, 11 or 20) before anything is searched, even when the module is loaded; 0 removes it.
void inject_load_error(std::string_view module_name, uint16_t error);
// Hides one export of a module (by ordinal, MAKEINTRESOURCE(n), or by name, matched as
// GetProcAddress matches): GetProcAddress then misses it by ordinal and by name.
void hide_export(std::string_view module_name, LPCSTR name_or_ordinal);

// Runs the pending LibMain of the modules bound at link time, in the order they registered (the
// process entry does this before the start-ups; LoadLibrary of such a module does it for that one).
// false when one returned 0: the later ones have not run.
bool run_pending_lib_mains();

// Runs the WEP(WEP_SYSTEM_EXIT) of every module still loaded, in reverse order of completed loads,
// each once. Called by the process entry after the exit routines, and at process exit.
void exit_modules();

// Power-on state: every module loaded by LoadLibrary is unloaded (WEP(WEP_SYSTEM_EXIT) in reverse
// load order, then unloaded), the task and the program module are dropped, injections and the error
// mode cleared, handle values start again. Built-ins and modules bound at link time stay, usage 1.
void reset_modules();

}  // namespace win
