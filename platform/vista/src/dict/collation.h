// The collation table of text keys (vista.ctb): a weight per CP1252 byte. Text key fields compare
// weight by weight over their full declared width, NUL included. The engine's table weighs each
// byte by its upper-case form under the platform's ANSI case map, so letters compare without
// regard to case and every other byte by its value.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "winplat/status.h"

namespace vista {

struct Collation {
  std::array<uint8_t, 256> weight{};
  uint32_t crc() const;
  static Collation standard();
  std::string serialise() const;
  // Corrupt for a bad magic, size or checksum.
  static win::Result<Collation> parse(const std::string& image);
};

}  // namespace vista
