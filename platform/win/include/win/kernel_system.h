// KERNEL's time and machine facts, and the beep and yield calls: GetCurrentTime, GetTickCount,
// GetWinFlags, GetVersion, GetFreeSpace, GetWindowsDirectory, GetSystemDirectory, MessageBeep, Yield.
// Facts come from the machine file (winplat/machine.h); time from the platform clock
// (winplat/clock.h).
#pragma once

#include "win/types.h"

// GetWinFlags bits.
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_WIN286 0x0010
#define WF_ENHANCED 0x0020
#define WF_WIN386 0x0020
#define WF_CPU086 0x0040
#define WF_CPU186 0x0080
#define WF_LARGEFRAME 0x0100
#define WF_SMALLFRAME 0x0200
#define WF_80x87 0x0400
#define WF_PAGING 0x0800

// Milliseconds since the emulated Windows start, wrapping at 2^32 (the two are the same call). On
// the virtual clock in auto mode each call moves the clock 1 ms after reading it.
WINAPI_DECL DWORD GetCurrentTime(void);
WINAPI_DECL DWORD GetTickCount(void);

// The WF_ flags of the machine (default 0x0C29: a 486 with coprocessor in enhanced mode).
WINAPI_DECL DWORD GetWinFlags(void);
// Low word: Windows version, major in the low byte (3.10 = 0x0A03); high word: DOS version, major
// in the high byte (6.20 = 0x0614).
WINAPI_DECL DWORD GetVersion(void);
// Free global memory in bytes, as the machine file says (default 16 MB); the flags are ignored.
WINAPI_DECL DWORD GetFreeSpace(UINT fuFlags);

// The Windows (system) directory as a DOS path in capitals, without a trailing backslash unless it is
// a root ("C:\WINDOWS"). Returns its length; when buf is NULL or n is too small, the size needed
// (length + 1), with buf[0] = 0 when n > 0.
WINAPI_DECL UINT GetWindowsDirectory(LPSTR buf, UINT n);
WINAPI_DECL UINT GetSystemDirectory(LPSTR buf, UINT n);

// Records the beep (type and clock time) in the beep log; no sound. Types 0, 0xFFFF and the
// MB_ICON values are the ones Windows defines; any value is recorded.
WINAPI_DECL void MessageBeep(UINT uType);
// Returns at once: one task per process.
WINAPI_DECL void Yield(void);
