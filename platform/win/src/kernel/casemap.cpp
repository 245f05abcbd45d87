/*
 * Changes and compares the case of single-byte text by fixed byte ranges, independent of the C
 * locale. The string functions all work through to_upper, so two names have the same upper key
 * exactly when equal_nocase says they match.
 */
#include "winplat/casemap.h"

namespace win::casemap {

uint8_t to_upper(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 0x20);
  // 0xF7 is left out because it is the division sign in CP1252, and 0xFF because its capital is
  // not 0x20 below it; 0xE9 becomes 0xC9.
  if ((c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE)) return uint8_t(c - 0x20);
  return c;
}

uint8_t to_lower(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return uint8_t(c + 0x20);
  if ((c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return uint8_t(c + 0x20);
  return c;
}

bool is_alpha(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
}

// 0xDF is a letter that to_lower leaves unchanged, so it counts as lower case.
bool is_upper(uint8_t c) { return is_alpha(c) && to_lower(c) != c; }

bool is_lower(uint8_t c) { return is_alpha(c) && !is_upper(c); }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = char(to_upper(uint8_t(ch)));
  return out;
}

int compare_nocase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = to_upper(uint8_t(a[i])), cb = to_upper(uint8_t(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_nocase(a, b) == 0;
}

}  // namespace win::casemap
