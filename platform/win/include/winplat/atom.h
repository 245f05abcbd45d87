// Atom tables: names matched without regard to case (the ANSI case map), reference-counted, under
// 16-bit values. The global table serves GlobalAddAtom and its family and is shared with USER's
// RegisterWindowMessage; the local one serves AddAtom and its family. Registered clipboard formats
// have a machine-wide table of their own (winplat/clipboard_formats.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "winplat/handle_table.h"

namespace win {

class AtomTable {
 public:
  // Longest name of a string atom, in bytes.
  static constexpr size_t max_name = 255;

  AtomTable();

  // "#n" (decimal, 1 <= n <= 0xBFFF) is the integer atom n, with no entry. Any other name is a string
  // atom in 0xC000-0xFFFF: an existing one gets one more reference, a new one keeps the spelling
  // given. 0 for "", "#0", "#n" above 0xBFFF, a name longer than max_name, or a full table.
  uint16_t add(std::string_view name);
  // The atom of a name as add would give it, without adding a reference; 0 when there is none.
  uint16_t find(std::string_view name) const;
  // One reference less; the entry goes with the last. True for an integer atom (nothing to do) and a
  // live string atom; false for 0 and unknown atoms.
  bool remove(uint16_t atom);
  // The name ("#n" for an integer atom); nullopt for 0 and unknown atoms.
  std::optional<std::string> name(uint16_t atom) const;
  // Forgets every atom; values start again at 0xC000.
  void clear();

 private:
  struct Entry {
    std::string name;
    uint32_t references = 0;
  };
  HandleTable<Entry> m_entries;
  std::map<std::string, uint16_t> m_by_key;  // upper-cased name -> atom
};

// The process's global atom table.
AtomTable& global_atoms();

// Empties the global and local atom tables (test isolation).
void reset_atoms();

}  // namespace win
