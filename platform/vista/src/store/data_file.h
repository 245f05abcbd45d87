// A data file: a 512-byte header and fixed-size slots numbered from 1. Each slot starts with a
// 16-byte header {u8 flags, u8 reserved, u16 record type, u32 creation stamp, u32 stored optional
// keys, u32 crc} followed by the record's set pointers and its data; the crc covers the whole slot
// with the crc field zero. A free slot keeps the stamp of its last record, so the highest stamp ever
// given is always found again at open. The header of the database's first data file also holds the
// set heads of the system record (first, last, count per system-owned set).
//
// The whole file is kept in memory while the database is open; the journal makes changes durable
// and a checkpoint writes the changed slots back in place.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "winplat/status.h"

namespace vista {

constexpr size_t kFileHeader = 512;
constexpr size_t kSystemHeads = 64;  // offset of the system's set heads in the header
constexpr size_t kMaxSystemSets = (kFileHeader - kSystemHeads - 4) / 12;

enum SlotFlag : uint8_t { kSlotUsed = 0x01, kSlotLockBit = 0x02 };

class DataFile {
 public:
  // A fresh file image: the header alone.
  static std::string empty_image(uint8_t number, uint32_t slot_size);

  // Takes a file image read from disk; checks only its size and header (slots are checked by
  // validate, after the journal has been replayed). Corrupt on any fault.
  win::Status load(std::string image, uint8_t number, uint32_t slot_size);
  // Checks every slot's crc and flags; `type_ok` tells whether a used slot's type may lie here.
  template <class F>
  win::Status validate(F type_ok);
  // Applies a physical write (journal replay): grows the file with empty slots as needed.
  win::Status apply(uint64_t offset, const uint8_t* data, size_t n);

  uint32_t slot_size() const { return m_slot_size; }
  uint32_t slots() const { return uint32_t((m_image.size() - kFileHeader) / m_slot_size); }
  uint64_t slot_offset(uint32_t slot) const { return kFileHeader + uint64_t(slot - 1) * m_slot_size; }
  // Slot n (1..slots()), or nullptr.
  uint8_t* slot(uint32_t n);
  const uint8_t* slot(uint32_t n) const { return const_cast<DataFile*>(this)->slot(n); }
  bool used(uint32_t n) const;
  uint8_t* header() { return reinterpret_cast<uint8_t*>(m_image.data()); }
  // Appends an empty sealed slot and answers its number.
  uint32_t grow();
  void seal_slot(uint32_t n);
  void seal_header();
  // The lowest free slot, or 0.
  uint32_t first_free() const { return m_free.empty() ? 0 : *m_free.begin(); }
  void note_slot(uint32_t n);  // updates the free list after slot n changed
  uint32_t max_stamp() const;

  // Dirty ranges since the last checkpoint.
  void mark_dirty(uint32_t slot) { m_dirty.insert(slot); }  // 0 = the header
  void mark_all_dirty() {
    for (uint32_t n = 0; n <= slots(); ++n) m_dirty.insert(n);
  }
  bool dirty() const { return !m_dirty.empty(); }
  // Writes the dirty parts to f and syncs it.
  template <class File>
  win::Status flush(File& f);
  const std::string& image() const { return m_image; }

 private:
  bool slot_ok(uint32_t n) const;
  std::string m_image;
  uint8_t m_number = 0;
  uint32_t m_slot_size = 0;
  std::set<uint32_t> m_free;
  std::set<uint32_t> m_dirty;
};

}  // namespace vista

#include "store/data_file_impl.h"
