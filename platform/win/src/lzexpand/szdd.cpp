// The SZDD coder: LZSS, 4096-byte ring, 3-18 byte matches.
#include <algorithm>
#include <cstring>

#include "win/lzexpand.h"
#include "winplat/lzexpand.h"

namespace win::szdd {
namespace {

constexpr uint8_t signature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t ring_mask = ring_size - 1;
constexpr size_t ring_start = ring_size - 16;
constexpr size_t min_match = 3;
constexpr size_t max_match = 18;

}  // namespace

bool has_signature(const uint8_t* data, size_t n) {
  return n >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

int expand(const uint8_t* data, size_t n, std::vector<uint8_t>* out) {
  out->clear();
  if (!has_signature(data, n) || n < header_size) return LZERROR_BADVALUE;
  if (data[8] != 'A') return LZERROR_UNKNOWNALG;
  uint32_t length = uint32_t(data[10]) | uint32_t(data[11]) << 8 | uint32_t(data[12]) << 16 |
                    uint32_t(data[13]) << 24;
  // A body of n bytes expands to at most 18 / 2 * n bytes: reserve no more than that.
  out->reserve(std::min<uint64_t>(length, uint64_t(n) * 9));
  uint8_t ring[ring_size];
  std::memset(ring, ' ', sizeof ring);
  size_t pos = ring_start;
  size_t in = header_size;
  while (out->size() < length && in < n) {
    uint8_t control = data[in++];
    for (int bit = 0; bit < 8 && out->size() < length && in < n; ++bit) {
      if (control & (1 << bit)) {
        uint8_t c = data[in++];
        out->push_back(c);
        ring[pos] = c;
        pos = (pos + 1) & ring_mask;
      } else {
        if (in + 1 >= n) {
          in = n;
          break;
        }
        uint8_t lo = data[in], hi = data[in + 1];
        in += 2;
        size_t src = (lo | size_t(hi & 0xF0) << 4) & ring_mask;
        size_t count = (hi & 0x0F) + min_match;
        for (size_t k = 0; k < count && out->size() < length; ++k) {
          uint8_t c = ring[src];
          src = (src + 1) & ring_mask;
          out->push_back(c);
          ring[pos] = c;
          pos = (pos + 1) & ring_mask;
        }
      }
    }
  }
  return out->size() < length ? LZERROR_READ : 0;
}

std::vector<uint8_t> compress(const uint8_t* data, size_t n, uint8_t last_char) {
  std::vector<uint8_t> out(signature, signature + sizeof signature);
  out.push_back('A');
  out.push_back(last_char);
  uint32_t length = uint32_t(n);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(length >> (8 * i)));

  // The ring as the decoder will hold it; a match may not reach the bytes it is about to write
  // (its source must lie wholly before the write position, or overlap it as a run, which the
  // decoder reproduces byte by byte), so candidates are checked by simulating the copy.
  uint8_t ring[ring_size];
  std::memset(ring, ' ', sizeof ring);
  size_t pos = ring_start;
  size_t i = 0;
  while (i < n) {
    size_t control_at = out.size();
    out.push_back(0);
    uint8_t control = 0;
    for (int bit = 0; bit < 8 && i < n; ++bit) {
      size_t limit = std::min(max_match, n - i);
      size_t best_len = 0, best_src = 0;
      if (limit >= min_match) {
        for (size_t src = 0; src < ring_size; ++src) {
          if (ring[src] != data[i]) continue;
          // Simulated copy: bytes written during the match feed later reads.
          size_t len = 0;
          while (len < limit) {
            size_t from = (src + len) & ring_mask;
            // Distance from the write position to the read position in the running copy.
            size_t ahead = (from - pos) & ring_mask;
            uint8_t c = ahead < len ? data[i + ahead] : ring[from];
            if (c != data[i + len]) break;
            ++len;
          }
          if (len > best_len) {
            best_len = len;
            best_src = src;
            if (len == limit) break;
          }
        }
      }
      if (best_len >= min_match) {
        out.push_back(uint8_t(best_src & 0xFF));
        out.push_back(uint8_t(((best_src >> 4) & 0xF0) | (best_len - min_match)));
        for (size_t k = 0; k < best_len; ++k) {
          ring[pos] = data[i + k];
          pos = (pos + 1) & ring_mask;
        }
        i += best_len;
      } else {
        control |= uint8_t(1 << bit);
        out.push_back(data[i]);
        ring[pos] = data[i];
        pos = (pos + 1) & ring_mask;
        ++i;
      }
    }
    out[control_at] = control;
  }
  return out;
}

}  // namespace win::szdd
