// Framework state shared by the program's modules.
#pragma once

#include <windows.h>

// The program's instance handle, used for every resource load, and the previous instance's (non-zero
// when another instance runs). Set by WinMain before anything loads a resource.
extern HINSTANCE hInst;
extern HINSTANCE hPrevInst;
