// Tessary: frame numbers and time codes (30 frames a second) for the drivers of time-code players,
// and a busy wait in clock ticks. Keeps no state. Exported by name and by ordinal: 2 FRTOTM,
// 3 TMTOFR, 4 WAIT (1 is the exit routine).
#pragma once

#include <windows.h>

// The time code H MM SS FF of a frame count, as the decimal number h*1000000 + m*10000 + s*100 + f.
VOK_EXTERN_C DWORD WINAPI FRTOTM(DWORD frames);
// Reads text as a decimal time code and rewrites it in place as the frame count ("%lu"; the buffer
// holds at least 11 bytes); returns the length written.
VOK_EXTERN_C WORD WINAPI TMTOFR(LPSTR text);
// Returns after n clock ticks of 55 ms, without processing messages.
VOK_EXTERN_C void WINAPI WAIT(WORD n);
