/*
 * Computes CRC-32 one byte at a time from a table of precomputed remainders.
 */
#include "util/bytes.h"

namespace vista {

namespace {
struct Table {
  uint32_t v[256];
  Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[i] = c;
    }
  }
};
const Table g_table;
}  // namespace

// CRC-32 (IEEE 802.3 polynomial, reflected).
uint32_t crc32(const void* data, size_t n, uint32_t seed) {
  // Passing an earlier result as seed continues that sum: this complement undoes the final one.
  uint32_t c = ~seed;
  auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) c = g_table.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace vista
