// Owner-drawn directory and file lists: list boxes filled with DlgDirList-style entries ("[-c-]"
// drives, "[dir]" directories, file names), drawn with a picture of their kind.
#pragma once

#include <windows.h>

// Handles WM_MEASUREITEM and WM_DRAWITEM of such a list for the dialog; other messages are ignored.
void OWNERDLGDIRLST(HWND dialog, unsigned message, const long& lParam);
