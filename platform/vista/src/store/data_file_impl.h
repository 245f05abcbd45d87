// Template members of DataFile.
#pragma once

#include "util/bytes.h"

namespace vista {

template <class F>
win::Status DataFile::validate(F type_ok) {
  // Starting from nothing drops entries left by apply, so the list matches the flags after replay.
  m_free.clear();
  for (uint32_t n = 1; n <= slots(); ++n) {
    if (!slot_ok(n)) return win::Status(win::Error::Corrupt, "data file: bad slot " + std::to_string(n));
    const uint8_t* s = slot(n);
    // Only bits 0x01 and 0x02 may be set; a flag byte of 0x04 fails even when the crc matches.
    if ((s[0] & ~(kSlotUsed | kSlotLockBit)) != 0 || s[1] != 0)
      return win::Status(win::Error::Corrupt, "data file: bad slot flags");
    if (s[0] & kSlotUsed) {
      if (!type_ok(get_u16(s + 2)))
        return win::Status(win::Error::Corrupt, "data file: bad record type");
    } else {
      m_free.insert(n);
    }
  }
  return {};
}

template <class File>
win::Status DataFile::flush(File& f) {
  if (m_dirty.empty()) return {};
  auto* base = reinterpret_cast<const uint8_t*>(m_image.data());
  // Coalesces runs of neighbouring slots into one write.
  auto it = m_dirty.begin();
  while (it != m_dirty.end()) {
    // With 100-byte slots, dirty {0, 1, 2, 5} gives two writes: bytes 0 to 712, then 912 to 1012.
    // The header can join a run because slot 1 follows it directly.
    uint32_t first = *it, last = first;
    ++it;
    while (it != m_dirty.end() && *it == last + 1) last = *it++;
    uint64_t from = first == 0 ? 0 : slot_offset(first);
    uint64_t to = slot_offset(last) + m_slot_size;
    // slot_offset has no meaning for number 0, so a run of the header alone gets its end here.
    if (last == 0) to = kFileHeader;
    if (win::Status s = f.write_at(from, base + from, size_t(to - from)); !s) return s;
  }
  if (auto sz = f.size(); sz && *sz > m_image.size()) {
    if (win::Status s = f.truncate(m_image.size()); !s) return s;
  }
  if (win::Status s = f.sync(); !s) return s;
  // Cleared only after the sync succeeds, so a failed flush can be repeated in full.
  m_dirty.clear();
  return {};
}

}  // namespace vista
