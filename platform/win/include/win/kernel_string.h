// String functions: the lstr family, wsprintf, and the ANSI (code page 1252) case functions.
//
// Text is CP1252 bytes throughout. Case mapping and letter tests follow the Windows 3.1 ANSI map of
// winplat/casemap.h (so "é" and "É" match). lstrcmp and lstrcmpi order unequal strings by byte value
// (of the upper-cased bytes for lstrcmpi), not by a language collation; a NULL string compares as "".
// AnsiToOem and OemToAnsi copy unchanged: the OEM set is not emulated.
#pragma once

#include <cstdarg>

#include "win/types.h"

// The length in bytes without the NUL; 0 for NULL.
WINAPI_DECL int lstrlen(LPCSTR s);
// Copies src with its NUL and returns dst; NULL (nothing copied) when either is NULL.
WINAPI_DECL LPSTR lstrcpy(LPSTR dst, LPCSTR src);
// Appends src to dst and returns dst; NULL (nothing changed) when either is NULL.
WINAPI_DECL LPSTR lstrcat(LPSTR dst, LPCSTR src);
// Copies at most n - 1 bytes of src and a NUL (n counts the NUL) and returns dst; n <= 0 copies
// nothing. NULL when either is NULL.
WINAPI_DECL LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int n);
// -1, 0 or 1: byte order, case-sensitive.
WINAPI_DECL int lstrcmp(LPCSTR a, LPCSTR b);
// -1, 0 or 1: byte order of the upper-cased bytes.
WINAPI_DECL int lstrcmpi(LPCSTR a, LPCSTR b);

// Formats into buf, which receives at most 1024 bytes with the NUL; returns the length written
// without the NUL (at most 1023), or 0 with nothing written when buf or format is NULL.
// Conversions: %[-][#][0][width][.precision][l]type, type one of c d i u x X s (or %%).
//   '-' left-justifies, '0' pads with zeros (after the sign and the 0x prefix), '#' prefixes 0x or 0X
//   to x and X; width and precision are decimal ('*' is not supported). Precision is the maximum
//   length of a string and the minimum number of digits of an integer.
//   Every integer argument is read as a 32-bit int. Without 'l' only its low 16 bits are formatted
//   (signed for d and i: 40000 prints -25536); with 'l' all 32. c prints the low byte of its int.
//   s copies bytes; NULL prints "(null)". There is no floating point.
//   Any other type character is copied as it stands ("%%" gives "%", "%y" gives "y"); a
//   conversion cut off by the end of the format ends the output.
//   Guesses: flags may come in any order; '#' prefixes 0x to 0 too; "%.0d" of 0 prints "0"; '0'
//   also pads strings and characters; %c of 0 writes a NUL and counts it.
WINAPI_DECL int wsprintf(LPSTR buf, LPCSTR format, ...);
// wsprintf over a va_list (the arguments are not passed as an array of words).
WINAPI_DECL int wvsprintf(LPSTR buf, LPCSTR format, va_list args);

// Upper-/lower-cases s in place and returns s. A pointer value below 0x10000 is not a string but a
// character in its low byte: the converted character comes back as the pointer value.
WINAPI_DECL LPSTR AnsiUpper(LPSTR s);
WINAPI_DECL LPSTR AnsiLower(LPSTR s);
// Convert n bytes in place (NULs included); return n, or 0 for NULL.
WINAPI_DECL UINT AnsiUpperBuff(LPSTR s, UINT n);
WINAPI_DECL UINT AnsiLowerBuff(LPSTR s, UINT n);
// The next character: p + 1, or p itself at the NUL; NULL for NULL.
WINAPI_DECL LPSTR AnsiNext(LPCSTR p);
// The previous character: p - 1, never before start; NULL when either is NULL.
WINAPI_DECL LPSTR AnsiPrev(LPCSTR start, LPCSTR p);

// Letters are A-Z, a-z, 0xC0-0xD6, 0xD8-0xF6 and 0xF8-0xFF; 0xDF and 0xFF are lower case. Digits are
// 0-9 only.
WINAPI_DECL BOOL IsCharAlpha(char c);
WINAPI_DECL BOOL IsCharAlphaNumeric(char c);
WINAPI_DECL BOOL IsCharUpper(char c);
WINAPI_DECL BOOL IsCharLower(char c);

// Copy src to dst unchanged (the same buffer is allowed); nothing happens when either is NULL.
WINAPI_DECL void AnsiToOem(LPCSTR src, LPSTR dst);
WINAPI_DECL void OemToAnsi(LPCSTR src, LPSTR dst);
