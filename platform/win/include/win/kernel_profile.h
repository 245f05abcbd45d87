// The profile functions: private INI files and WIN.INI (<WindowsDir>\WIN.INI), with the Windows 3.1
// rules (winplat/profile.h gives them in full). A file name without a directory is in the Windows
// directory; any other is a DOS path. Names are found without regard to case; a new file takes the
// name as given.
#pragma once

#include "win/types.h"

// Copies the value of key in section, cut to n - 1 characters and a NUL, and returns the count.
// When the file, section or key is missing: the default (NULL = ""), without its trailing blanks,
// copied the same way. key NULL: every key name of the section in file order, each NUL-terminated,
// then a second NUL; when it does not fit, the list is cut to n - 2 characters followed by two NULs
// and n - 2 returned. section NULL, buf NULL or n 0: 0.
WINAPI_DECL int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int n,
                                        LPCSTR file);
WINAPI_DECL int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int n);

// The value's leading decimal digits, to 16 bits ("102abc" 102; "abc" and "-5" 0); def (to 16 bits)
// when the key is missing.
WINAPI_DECL UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);
WINAPI_DECL UINT GetProfileInt(LPCSTR section, LPCSTR key, int def);

// Writes "key=value": an existing key keeps its line and spelling, a new key follows the section's
// last key, a new section goes at the end after a blank line, a missing file is created. value NULL
// deletes the key, key NULL the whole section; all NULL is a flush (nothing to do). Returns 1, or 0
// when the file cannot be written (nothing is changed then) or a name holds a line end, a key '='
// or a section ']'.
WINAPI_DECL BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
WINAPI_DECL BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
