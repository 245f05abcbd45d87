// ANSI case conversion, character classes and the identity OEM conversion.
#include <cstring>

#include "win/kernel_string.h"
#include "winplat/casemap.h"

namespace {

using Map = uint8_t (*)(uint8_t);

// Converts case, classifies characters and steps through strings one byte at a time. The case
// functions pass a casemap function to a shared loop, and both OEM conversions are a plain copy.
LPSTR convert(LPSTR s, Map map) {
  auto value = reinterpret_cast<UINT_PTR>(s);
  // A value below 0x10000 is a character, not an address: its low byte is mapped and returned in
  // the pointer, so 'a' comes back as 'A' from AnsiUpper.
  if (value < 0x10000) return reinterpret_cast<LPSTR>(UINT_PTR(map(uint8_t(value))));
  for (char* p = s; *p; ++p) *p = char(map(uint8_t(*p)));
  return s;
}

// Works by count, so NUL bytes do not stop it.
UINT convert_buffer(LPSTR s, UINT n, Map map) {
  if (!s) return 0;
  for (UINT i = 0; i < n; ++i) s[i] = char(map(uint8_t(s[i])));
  return n;
}

void copy(LPCSTR src, LPSTR dst) {
  if (src && dst && src != dst) std::memmove(dst, src, std::strlen(src) + 1);
}

}  // namespace

LPSTR AnsiUpper(LPSTR s) { return convert(s, win::casemap::to_upper); }
LPSTR AnsiLower(LPSTR s) { return convert(s, win::casemap::to_lower); }

UINT AnsiUpperBuff(LPSTR s, UINT n) { return convert_buffer(s, n, win::casemap::to_upper); }
UINT AnsiLowerBuff(LPSTR s, UINT n) { return convert_buffer(s, n, win::casemap::to_lower); }

// Stays on the terminating NUL instead of stepping past it.
LPSTR AnsiNext(LPCSTR p) {
  if (!p) return nullptr;
  return const_cast<LPSTR>(*p ? p + 1 : p);
}

// Does not go before start; a p at or below start gives start.
LPSTR AnsiPrev(LPCSTR start, LPCSTR p) {
  if (!start || !p) return nullptr;
  return const_cast<LPSTR>(p > start ? p - 1 : start);
}

BOOL IsCharAlpha(char c) { return win::casemap::is_alpha(uint8_t(c)); }
BOOL IsCharAlphaNumeric(char c) { return IsCharAlpha(c) || (c >= '0' && c <= '9'); }
BOOL IsCharUpper(char c) { return win::casemap::is_upper(uint8_t(c)); }
BOOL IsCharLower(char c) { return win::casemap::is_lower(uint8_t(c)); }

void AnsiToOem(LPCSTR src, LPSTR dst) { copy(src, dst); }
void OemToAnsi(LPCSTR src, LPSTR dst) { copy(src, dst); }
