// Numbers as scripts write them: decimal or 0x hexadecimal, with optional L (a 32-bit value in
// RCDATA) and U suffixes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rc {

struct Number {
  uint64_t value = 0;
  bool is_long = false;
};

inline std::optional<Number> parse_number(const std::string& text) {
  Number n;
  size_t i = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, i = 2;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    char c = text[i];
    int d = c >= '0' && c <= '9' ? c - '0'
          : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
          : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    n.value = n.value * base + d;
    if (n.value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == 'L' || c == 'l') n.is_long = true;
    else if (c != 'U' && c != 'u') return std::nullopt;
  }
  return n;
}

}  // namespace rc
