/*
 * Makes, writes and reads the table of 256 byte weights. An image is 8 magic bytes, the weights
 * and their checksum, 268 bytes in all, and parse takes no other size.
 */
#include "dict/collation.h"

#include <cstring>

#include "util/bytes.h"
#include "winplat/casemap.h"

namespace vista {

namespace {
constexpr char kMagic[8] = {'V', 'S', 'T', 'C', 'T', 'B', 1, 0};
constexpr size_t kSize = 8 + 256 + 4;
}  // namespace

uint32_t Collation::crc() const { return crc32(weight.data(), weight.size()); }

Collation Collation::standard() {
  Collation c;
  // Byte 0x61 gets weight 0x41, the same as byte 0x41, so both letters compare equal.
  for (int i = 0; i < 256; ++i) c.weight[size_t(i)] = win::casemap::to_upper(uint8_t(i));
  return c;
}

std::string Collation::serialise() const {
  Writer w;
  w.bytes(kMagic, 8);
  w.bytes(weight.data(), weight.size());
  w.u32(crc());
  return w.out();
}

win::Result<Collation> Collation::parse(const std::string& image) {
  if (image.size() != kSize || std::memcmp(image.data(), kMagic, 8) != 0)
    return win::Status(win::Error::Corrupt, "collation table: bad header");
  Collation c;
  std::memcpy(c.weight.data(), image.data() + 8, 256);
  // The checksum is recomputed from the copied weights, so the table must be filled first.
  if (get_u32(reinterpret_cast<const uint8_t*>(image.data()) + 8 + 256) != c.crc())
    return win::Status(win::Error::Corrupt, "collation table: bad checksum");
  return c;
}

}  // namespace vista
