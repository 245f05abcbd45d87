#include "tessary.h"

enum { FRAMES_PER_HOUR = 108000, FRAMES_PER_MINUTE = 1800, FRAMES_PER_SECOND = 30 };

DWORD WINAPI FRTOTM(DWORD frames) {
  DWORD h = frames / FRAMES_PER_HOUR;
  DWORD r = frames - h * FRAMES_PER_HOUR;
  DWORD m = r / FRAMES_PER_MINUTE;
  r -= m * FRAMES_PER_MINUTE;
  DWORD s = r / FRAMES_PER_SECOND;
  r -= s * FRAMES_PER_SECOND;
  return h * 1000000UL + m * 10000UL + s * 100UL + r;
}

// The text as a signed 32-bit decimal number: leading blanks and a sign, then digits up to the first
// non-digit; wraps as 32-bit arithmetic does.
static LONG ReadLong(LPCSTR p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  DWORD v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + DWORD(*p++ - '0');
  return negative ? LONG(0u - v) : LONG(v);
}

WORD WINAPI TMTOFR(LPSTR text) {
  LONG v = ReadLong(text);
  LONG ff = v % 100;
  LONG ss = (v % 10000) / 100;
  LONG mm = (v % 1000000) / 10000;
  LONG hh = v / 1000000;
  DWORD frames = DWORD(hh) * FRAMES_PER_HOUR + DWORD(mm) * FRAMES_PER_MINUTE +
                 DWORD(ss) * FRAMES_PER_SECOND + DWORD(ff);
  return WORD(wsprintf(text, "%lu", frames));
}

// The library's exit routine; there is nothing to release.
VOK_EXTERN_C int WINAPI TessaryExit(int) { return 1; }

void WINAPI WAIT(WORD n) {
  DWORD t = GetCurrentTime() + DWORD(WORD(n * 55));
  while (GetCurrentTime() <= t) {
  }
}
