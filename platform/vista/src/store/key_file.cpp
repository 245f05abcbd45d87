/*
 * Defines the order of key values and converts key trees to and from the image of a key file.
 * compare_values drives KeyLess, so it decides where each loaded entry lands in its tree. The
 * trees vector runs parallel to dict.keys: index k means the same key in both, and the caller must
 * supply a tree for each key before either conversion.
 */
#include "store/key_file.h"

#include <cmath>
#include <cstring>

#include "util/bytes.h"

namespace vista {

namespace {

constexpr char kMagic[8] = {'V', 'S', 'T', 'C', 'L', 'F', 1, 0};

// Copies both values out first, since a number inside a packed key value may be unaligned.
template <class T>
int cmp_num(const uint8_t* a, const uint8_t* b) {
  T x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  if constexpr (std::is_floating_point_v<T>) {
    // NaN sorts above every number, so the order stays total.
    bool nx = std::isnan(x), ny = std::isnan(y);
    // Two NaNs compare equal; a single one sorts last. Without this, NaN would seem equal to every
    // number and break the ordering std::set relies on.
    if (nx || ny) return nx == ny ? 0 : (nx ? 1 : -1);
  }
  return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

int compare_values(const Key& key, const Collation& coll, const uint8_t* a, const uint8_t* b) {
  size_t off = 0;
  for (const KeyPart& p : key.parts) {
    const uint8_t* x = a + off;
    const uint8_t* y = b + off;
    int c = 0;
    switch (p.type) {
      case FieldType::Char:
        // The first differing weight decides, and the loop does not stop at a zero byte, so bytes
        // after a terminator count too.
        for (size_t i = 0; i < p.length && c == 0; ++i)
          c = int(coll.weight[x[i]]) - int(coll.weight[y[i]]);
        break;
      case FieldType::Byte:
        c = std::memcmp(x, y, p.length);
        break;
      default: {
        // An array part compares element by element: 8 bytes with a count of 4 gives w = 2, and
        // the first unequal element settles it.
        size_t w = p.length / p.count;
        for (size_t i = 0; i < p.count && c == 0; ++i) {
          const uint8_t* xi = x + i * w;
          const uint8_t* yi = y + i * w;
          switch (p.type) {
            case FieldType::I16: c = cmp_num<int16_t>(xi, yi); break;
            case FieldType::U16: c = cmp_num<uint16_t>(xi, yi); break;
            case FieldType::I32: c = cmp_num<int32_t>(xi, yi); break;
            case FieldType::U32: c = cmp_num<uint32_t>(xi, yi); break;
            case FieldType::F32: c = cmp_num<float>(xi, yi); break;
            case FieldType::F64: c = cmp_num<double>(xi, yi); break;
            default: break;
          }
        }
      }
    }
    if (c != 0) return c;
    // Parts are packed without gaps, so the next one starts right after this length.
    off += p.length;
  }
  return 0;
}

std::string serialise_key_file(const Dictionary& dict, uint8_t file, const std::vector<KeyTree>& trees) {
  Writer body;
  uint32_t count = 0;
  for (size_t k = 0; k < dict.keys.size(); ++k) {
    const Key& key = dict.keys[k];
    if (key.file != file) continue;
    for (const KeyEntry& e : trees[k]) {
      body.u16(key.number);
      // The loader reads this many value bytes, so e.value must be exactly key.width long.
      body.u16(key.width);
      body.u32(e.addr);
      body.bytes(e.value.data(), e.value.size());
      ++count;
    }
  }
  Writer out;
  out.bytes(kMagic, 8);
  out.u32(count);
  out.u32(crc32(body.out().data(), body.out().size()));
  out.bytes(body.out().data(), body.out().size());
  return out.out();
}

win::Status load_key_file(const Dictionary& dict, uint8_t file, const std::string& image,
                          std::vector<KeyTree>& trees) {
  auto corrupt = [&](const std::string& what) {
    return win::Status(win::Error::Corrupt, "key file " + dict.files[file].name + ": " + what);
  };
  if (image.size() < 16 || std::memcmp(image.data(), kMagic, 8) != 0) return corrupt("bad header");
  auto* p = reinterpret_cast<const uint8_t*>(image.data());
  uint32_t count = get_u32(p + 8);
  // The checksum covers the entries but not the count. A count that is too low leaves bytes over
  // and ends as "overlong"; one that is too high runs the reader dry and ends as "bad entry".
  if (crc32(p + 16, image.size() - 16) != get_u32(p + 12)) return corrupt("bad checksum");
  Reader r(p + 16, image.size() - 16);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t number = r.u16(), width = r.u16();
    uint32_t addr = r.u32();
    int k = dict.key_index(number);
    // The width must match before the entry reaches a tree, because compare_values takes no length
    // and reads by the key's parts.
    if (!r.ok() || k < 0 || dict.keys[size_t(k)].file != file || dict.keys[size_t(k)].width != width ||
        addr == 0)
      return corrupt("bad entry");
    KeyEntry e;
    e.value.resize(width);
    e.addr = addr;
    if (!r.bytes(e.value.data(), width)) return corrupt("truncated");
    // Entries inserted before a later fault stay in the trees, so a Corrupt result can leave them
    // partly filled.
    trees[size_t(k)].insert(std::move(e));
  }
  if (r.left() != 0) return corrupt("overlong");
  return {};
}

}  // namespace vista
