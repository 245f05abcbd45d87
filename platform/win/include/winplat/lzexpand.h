// The SZDD compressed-file form, for LZEXPAND, the compressor tool and tests.
//
// Header (14 bytes): "SZDD" 88 F0 27 33, mode 'A', the original name's last character (or 0), u32
// LE expanded length. Body: a control byte, then 8 items, each a literal (bit 1, lowest bit first)
// or a match (bit 0) of two bytes lo, hi: ring position lo | (hi & 0xF0) << 4, length (hi & 0x0F)
// + 3. The ring holds 4096 bytes, starts filled with blanks, and is written from 0xFF0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win::szdd {

constexpr size_t header_size = 14;
constexpr size_t ring_size = 4096;

// The signature's 8 bytes are present.
bool has_signature(const uint8_t* data, size_t n);

// Expands a whole SZDD file: 0 and the bytes, or LZERROR_BADVALUE (header cut short),
// LZERROR_UNKNOWNALG (mode not 'A') or LZERROR_READ (body ends before the header's length; `out`
// then holds what was expanded). Never writes past the header's length.
int expand(const uint8_t* data, size_t n, std::vector<uint8_t>* out);

// Compresses: greedy longest match (3-18 bytes) in the ring, a literal otherwise. last_char is
// kept in byte 9 of the header.
std::vector<uint8_t> compress(const uint8_t* data, size_t n, uint8_t last_char = 0);

}  // namespace win::szdd

namespace win {
// Closes every LZ handle (test isolation).
void reset_lzexpand();
}  // namespace win
