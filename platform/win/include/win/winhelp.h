// WinHelp: the program's help is an HTML file beside it, "<name>.htm" for "<name>.hlp", opened in
// the desktop's browser through SHELL (HELP_CONTEXT at the anchor "#context-<n>"). Every call is
// recorded (winplat/shell.h's help log); with the headless presenter nothing is opened.
#pragma once

#include "win/types.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105
#define HELP_MULTIKEY 0x0201
#define HELP_SETWINPOS 0x0203

// Headless: TRUE after recording. Otherwise HELP_QUIT is TRUE; the other commands look for the
// help file (lpszHelp as given, then in the program's directory, then in the Windows directory,
// without regard to case, ".htm" in place of ".hlp") and open it: TRUE, or FALSE when it is not
// found or cannot be opened.
WINAPI_DECL BOOL WinHelp(HWND hwnd, LPCSTR lpszHelp, UINT fuCommand, DWORD dwData);
