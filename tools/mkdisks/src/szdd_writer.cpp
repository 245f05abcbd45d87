#include "szdd_writer.h"

#include <algorithm>

namespace mkdisks {
namespace {

constexpr size_t ring_size = 4096;
constexpr size_t ring_start = ring_size - 16;
constexpr size_t min_match = 3;
constexpr size_t max_match = 18;
// A match may reach back this far: the slot it reads is not yet overwritten by the copy.
constexpr size_t max_distance = ring_size - 1;
constexpr size_t hash_bits = 14;
constexpr int chain_limit = 256;

uint32_t hash3(const uint8_t* p) {
  return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << hash_bits) - 1);
}

}  // namespace

std::vector<uint8_t> szdd_encode(const uint8_t* data, size_t n, uint8_t last_char) {
  std::vector<uint8_t> out = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', last_char};
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(n) >> (8 * i)));
  out.reserve(out.size() + n + n / 8 + 1);

  // head[h]: the latest position with that prefix hash; prev[p]: the one before p (or npos).
  constexpr size_t npos = SIZE_MAX;
  std::vector<size_t> head(size_t(1) << hash_bits, npos), prev(n, npos);
  size_t inserted = 0;  // positions [0, inserted) are in the chains
  auto insert_up_to = [&](size_t end) {
    for (; inserted < end && inserted + min_match <= n; ++inserted) {
      uint32_t h = hash3(data + inserted);
      prev[inserted] = head[h];
      head[h] = inserted;
    }
    inserted = std::max(inserted, end);
  };

  size_t i = 0;
  while (i < n) {
    size_t control_at = out.size();
    out.push_back(0);
    uint8_t control = 0;
    for (int bit = 0; bit < 8 && i < n; ++bit) {
      insert_up_to(i);
      size_t limit = std::min(max_match, n - i);
      size_t best_len = 0, best_from = 0;
      if (limit >= min_match) {
        int steps = 0;
        for (size_t c = head[hash3(data + i)]; c != npos && i - c <= max_distance &&
                                               steps < chain_limit;
             c = prev[c], ++steps) {
          // The copy may run into the bytes it writes (a run): the expander copies byte by byte.
          size_t len = 0;
          while (len < limit && data[c + len] == data[i + len]) ++len;
          if (len > best_len) {
            best_len = len;
            best_from = c;
            if (len == limit) break;
          }
        }
      }
      if (best_len >= min_match) {
        size_t ring_pos = (ring_start + best_from) & (ring_size - 1);
        out.push_back(uint8_t(ring_pos & 0xFF));
        out.push_back(uint8_t(((ring_pos >> 4) & 0xF0) | (best_len - min_match)));
        i += best_len;
      } else {
        control |= uint8_t(1 << bit);
        out.push_back(data[i]);
        ++i;
      }
    }
    out[control_at] = control;
  }
  return out;
}

}  // namespace mkdisks
