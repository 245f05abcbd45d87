// The shell module's start-up and exit routines (its static objects) and the program's WinMain.
#pragma once

#include <windows.h>

// Makes the map window, main window, status window, board and player table objects, in that
// order (the database tasks and documents and the preferences are static objects of their own
// modules). Always TRUE.
BOOL ShellStartup();
// Destroys them: player table, board, status and main window objects, the coordinate-system table,
// the documents and tasks (user base, navigation index, internal base; user task, base task), the
// geodesy library's hook and the map window object.
void ShellExit();

// The program's start-up table entries, in module order.
#define VOK_PROGRAM_MODULES {"shell", ShellStartup, ShellExit}

extern "C" int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
