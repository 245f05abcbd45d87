// The two shared text buffers in which messages are composed, and the message box they are shown in.
#pragma once

#include <windows.h>

#ifndef MB_ICONHAND
#define MB_OK 0x0000
#define MB_YESNO 0x0004
#define MB_ICONHAND 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONINFORMATION 0x0040
#endif

// The text buffer: bytes 0-127 a loaded string (a format, a reason, a second text), 128-255 a second
// string or wsprintf output, 256-511 the composed text or a path.
extern char TextBuffer[512];
inline char* TextPart1() { return TextBuffer; }
inline char* TextPart2() { return TextBuffer + 128; }
inline char* TextPart3() { return TextBuffer + 256; }
// The caption buffer (up to 63 characters).
extern char CaptionBuffer[64];

// Shows a message in the control library's message box (SLPMESSAGEBOX, ordinal 37 of QUORLIB.DLL;
// owner 0 for none, caption 0 for the default) and returns the button pressed. While MessageBoxHook
// is set (tests) the message goes there instead. Without the library the message is written to the
// log and the answer is IDOK (IDYES to a question).
int ShellMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
using MessageBoxProc = int (*)(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
extern MessageBoxProc MessageBoxHook;
// SETMSGBOXPARAM (ordinal 38): the task and the word in which the box keeps its window handle.
void SetMsgBoxParam(HTASK task, HWND* box);
// GETBTNLIBNAME (ordinal 28): the button-face library's file name; "" without the control library.
char* GetBtnLibName(char* buffer);
// PAINTCONTOUR (ordinal 30): a one-pixel 3-D contour of the given kind; nothing without the library.
void PaintContour(HDC hdc, const RECT& rc, WORD kind, COLORREF colour, short inset);
// Frees the control library when this module loaded it (at the shell's exit).
void FreeControlLibrary();
