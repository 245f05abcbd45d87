// The SZDD encoder of the diskette generator: LZSS over the 4096-byte ring that the expander keeps
// (winplat/lzexpand.h gives the form). Matches are found through hash chains of 3-byte prefixes, at
// most 4095 bytes back and 3-18 bytes long, so that large program files compress in a fraction of
// a second; the output expands with any SZDD reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdisks {

// The whole SZDD file of `data`: header (signature, mode 'A', last_char, expanded length) and body.
std::vector<uint8_t> szdd_encode(const uint8_t* data, size_t n, uint8_t last_char);

}  // namespace mkdisks
