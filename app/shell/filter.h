// The input filter: a message-filter hook of the program's task that refuses, key by key, the
// characters the focused edit field of a dialog cannot take.
#pragma once

#include <windows.h>

// What the focused edit field takes; dialogs set it on EN_SETFOCUS and clear it on EN_KILLFOCUS.
enum {
  IT_NONE = 0, IT_DIGITS = 2, IT_LATITUDE = 3, IT_LONGITUDE = 4, IT_ALNUM = 5, IT_LETTERS = 6,
  IT_NAME = 8
};
extern WORD InputType;

// Installs the hook (WH_MSGFILTER, this task): 1, or 0 when it is installed already or refused.
short InstallInputFilter();
// Removes the hook when installed.
void RemoveInputFilter();
// Only WM_CHAR of dialog boxes while InputType is not IT_NONE: a refused character beeps and the
// hook returns 1 (eaten); everything else goes down the chain.
LRESULT CALLBACK InputFilterProc(int code, WPARAM wParam, LPARAM lParam);
// The decision alone: 1 when the character may go into an edit holding text with the selection
// [selStart, selEnd).
short AcceptInputChar(WORD type, char c, const char* text, short selStart, short selEnd);
