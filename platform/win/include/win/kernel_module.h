// KERNEL modules, programs and tasks: LoadLibrary, FreeLibrary, GetProcAddress, the module queries,
// SetErrorMode and GetCurrentTask; and the program's start-up table, which the platform's process
// entry runs around WinMain.
//
// A module is a file with its system name (an ELF shared object carrying a VokModuleImage); the
// program itself is the task's module. USER, KERNEL and GDI are built-in modules without a file.
#pragma once

#include "win/types.h"

// LoadLibrary results below 32.
#define VOK_LOAD_FILE_NOT_FOUND 2
#define VOK_LOAD_PATH_NOT_FOUND 3
#define VOK_LOAD_OUT_OF_MEMORY 8
#define VOK_LOAD_NOT_A_MODULE 11
#define VOK_LOAD_INIT_FAILED 20

// WEP exit types.
#define WEP_FREE_DLL 0
#define WEP_SYSTEM_EXIT 1

// SetErrorMode flags.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000

// Loads a module by file name: a name with a drive or directory is taken as it stands; a bare name
// is looked for in the program's directory, the system directory and then the Windows directory
// (never the current directory), without regard to case; ".DLL" is added to a name without an
// extension. A module of the same module name (the upper-cased base name) that is already loaded is
// returned with its usage count raised. Returns a handle of at least 32, or 2 (file not found), 3 (path
// not found), 8 (no handle left), 11 (not one of our modules), 20 (an import or LibMain failed).
WINAPI_DECL HINSTANCE LoadLibrary(LPCSTR lpLibFileName);
// Lowers the usage count; at 0 the module's WEP(WEP_FREE_DLL) runs, the file is unloaded and the
// handle becomes invalid. Built-in modules, modules bound at link time and the program's own module
// never drop below 1. An invalid handle is ignored.
WINAPI_DECL void FreeLibrary(HINSTANCE hLibModule);
// The export of an ordinal (MAKEINTRESOURCE(n)) or a name (an exact match, else one without regard
// to case); for a data export, the variable's address. NULL when absent or hModule < 32.
WINAPI_DECL FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR lpProcName);
// The handle of a loaded module by module or file name (path and extension ignored, no case); 0 when
// none is loaded.
WINAPI_DECL HMODULE GetModuleHandle(LPCSTR lpModuleName);
// Copies the module's full DOS path in capitals ("C:\VOK\VOK.EXE"), cut to nSize - 1 characters and a
// NUL; returns the count copied, 0 for an invalid handle or nSize < 1.
WINAPI_DECL int GetModuleFileName(HINSTANCE hModule, LPSTR lpFilename, int nSize);
// The usage count, 0 for an invalid handle.
WINAPI_DECL int GetModuleUsage(HINSTANCE hModule);
// Returns the previous mode. The mode is only recorded: no error box is ever shown.
WINAPI_DECL UINT SetErrorMode(UINT fuErrorMode);
// The task of this process (one task per program; its value is not the instance handle).
WINAPI_DECL HTASK GetCurrentTask(void);

// The program's entry, called by the platform's process entry.
VOK_EXTERN_C int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// The program's start-up table: the start-up and exit routines of its modules (their static objects),
// in the order they must be made. Before WinMain the start-ups run in table order; a start-up
// returning FALSE stops the sequence and the program ends without WinMain. After WinMain (or such a
// stop) the exits run in reverse order, each only when its own start-up ran. Either routine may be
// NULL. The table ends with an entry whose name is NULL.
typedef struct tagVOKSTARTUP {
  LPCSTR name;            // for logs: "framework", "shell"
  BOOL (*start)(void);
  void (*exit)(void);
} VOKSTARTUP;

// A program defines its table with
//   VOK_STARTUP_TABLE = { {"framework", FrameworkStart, FrameworkExit}, ..., {NULL, NULL, NULL} };
// A program without one has no start-up routines.
#ifdef __cplusplus
extern "C" const VOKSTARTUP vok_startup_table[] __attribute__((weak));
#define VOK_STARTUP_TABLE extern "C" const VOKSTARTUP vok_startup_table[]
#else
extern const VOKSTARTUP vok_startup_table[] __attribute__((weak));
#define VOK_STARTUP_TABLE const VOKSTARTUP vok_startup_table[]
#endif
