// The lstr family over NUL-terminated CP1252 bytes.
#include <cstring>
#include <string_view>

#include "win/kernel_string.h"
#include "winplat/casemap.h"
#include "winplat/log.h"

namespace {

// Length, copy and comparison functions that tolerate NULL. The copying functions log it and
// return NULL, while lstrlen and the comparisons treat it as an empty string.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

std::string_view view(LPCSTR s) { return s ? std::string_view(s) : std::string_view(); }

}  // namespace

int lstrlen(LPCSTR s) { return s ? int(std::strlen(s)) : 0; }

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst || !src) {
    WIN_LOG("string", "lstrcpy: NULL argument");
    return nullptr;
  }
  std::memmove(dst, src, std::strlen(src) + 1);
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst || !src) {
    WIN_LOG("string", "lstrcat: NULL argument");
    return nullptr;
  }
  // Both lengths are taken before bytes move, and memmove allows overlap, so appending a string to
  // itself doubles it.
  std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
  return dst;
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int n) {
  if (!dst || !src) {
    WIN_LOG("string", "lstrcpyn: NULL argument");
    return nullptr;
  }
  if (n <= 0) return dst;
  // Looks at no more than n - 1 source bytes and keeps room for the NUL: n = 4 turns "window" into
  // "win".
  size_t len = strnlen(src, size_t(n) - 1);
  std::memmove(dst, src, len);
  dst[len] = '\0';
  return dst;
}

// Orders by unsigned byte value, so "a" comes after "B". sign reduces the result to -1, 0 or 1.
int lstrcmp(LPCSTR a, LPCSTR b) { return sign(view(a).compare(view(b))); }

int lstrcmpi(LPCSTR a, LPCSTR b) { return sign(win::casemap::compare_nocase(view(a), view(b))); }
