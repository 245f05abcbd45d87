// SHELL: finding the application a document opens with, and starting it. Associations come from
// the Linux desktop's MIME database (the file's type, then its default application's desktop
// entry); the application is started with an argument vector, never through a command line a shell
// reads. A started application is a task (TOOLHELP lists it) with a hidden proxy window of class
// "ShellChild": WM_SYSCOMMAND SC_CLOSE to the proxy asks that one process to end.
#pragma once

#include "win/types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31

// The application for lpFile (a DOS path; a relative one resolves against lpDirectory, or the
// task's current directory when that is NULL or ""). Returns a value above 32 and the
// application's path in lpResult (at most 80 bytes with the NUL; lpResult must hold 80), or
// SE_ERR_FNF (no such file), SE_ERR_PNF (no such directory) or SE_ERR_NOASSOC (no association, a
// path too long for 80 bytes, or a file that is itself a program or a launcher); lpResult is then "".
WINAPI_DECL HINSTANCE FindExecutable(LPCSTR lpFile, LPCSTR lpDirectory, LPSTR lpResult);
// Opens lpFile with its application (lpOperation NULL or "open"; lpParameters must be NULL or "":
// a document takes none). Returns a new instance handle above 32, or FindExecutable's error,
// SE_ERR_FNF when the application cannot be started, SE_ERR_ACCESSDENIED when it may not be, or
// SE_ERR_NOASSOC for another operation or parameters.
WINAPI_DECL HINSTANCE ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile,
                                   LPCSTR lpParameters, LPCSTR lpDirectory, int nShowCmd);
