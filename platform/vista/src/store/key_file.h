// Keys: the ordered entries of each key, and the key files (.clf) they are kept in.
//
// An entry is (value, address). Values compare component by component by type (integers and
// reals numerically, text weight by weight through the collation table over the full width);
// equal values order by address, so duplicates are allowed and ordered.
//
// A key file image: magic, u32 entry count, u32 crc of the entries, then per entry {u16 key number,
// u16 width, u32 address, value}. It is written whole, through a temporary file and a rename, at a
// checkpoint; between checkpoints the journal holds the changes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dict/collation.h"
#include "dict/dictionary.h"
#include "winplat/status.h"

namespace vista {

struct KeyEntry {
  std::string value;
  uint32_t addr = 0;
};

// Compares two values of one key; < 0, 0, > 0.
int compare_values(const Key& key, const Collation& coll, const uint8_t* a, const uint8_t* b);

struct KeyLess {
  const Key* key;
  const Collation* coll;
  bool operator()(const KeyEntry& a, const KeyEntry& b) const {
    int c = compare_values(*key, *coll, reinterpret_cast<const uint8_t*>(a.value.data()),
                           reinterpret_cast<const uint8_t*>(b.value.data()));
    return c != 0 ? c < 0 : a.addr < b.addr;
  }
};

using KeyTree = std::set<KeyEntry, KeyLess>;

// The image of key file `file` from the trees of every key kept in it.
std::string serialise_key_file(const Dictionary& dict, uint8_t file, const std::vector<KeyTree>& trees);
// Fills the trees of the keys of `file` from its image; Corrupt on any fault.
win::Status load_key_file(const Dictionary& dict, uint8_t file, const std::string& image,
                          std::vector<KeyTree>& trees);

}  // namespace vista
