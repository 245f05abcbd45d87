/*
 * Holds a data file as one in-memory string and does the slot arithmetic, sealing and free-list
 * upkeep on it. An image comes in through load, which sets the slot size that the other members
 * divide by; apply then replays journal writes over it, and validate checks the result. Code that
 * edits a slot must call seal_slot afterwards, or slot_ok rejects it at the next validation, and
 * note_slot when its used flag changes.
 */
#include "store/data_file.h"

#include <cstring>

namespace vista {

namespace {
constexpr char kMagic[8] = {'V', 'S', 'T', 'D', 'A', 'T', 1, 0};
// The crc sits in the header's last four bytes: 512 - 4 = 508, so it covers bytes 0 to 507.
constexpr size_t kHeaderCrc = kFileHeader - 4;
}  // namespace

std::string DataFile::empty_image(uint8_t number, uint32_t slot_size) {
  std::string img(kFileHeader, '\0');
  auto* h = reinterpret_cast<uint8_t*>(img.data());
  std::memcpy(h, kMagic, 8);
  h[8] = number;
  put_u32(h + 12, slot_size);
  put_u32(h + kHeaderCrc, crc32(h, kHeaderCrc));
  return img;
}

win::Status DataFile::load(std::string image, uint8_t number, uint32_t slot_size) {
  auto corrupt = [](const char* what) { return win::Status(win::Error::Corrupt, what); };
  if (image.size() < kFileHeader) return corrupt("data file: truncated header");
  auto* h = reinterpret_cast<const uint8_t*>(image.data());
  if (std::memcmp(h, kMagic, 8) != 0) return corrupt("data file: bad magic");
  if (get_u32(h + kHeaderCrc) != crc32(h, kHeaderCrc)) return corrupt("data file: bad header");
  if (h[8] != number || get_u32(h + 12) != slot_size)
    return corrupt("data file: does not match the dictionary");
  if ((image.size() - kFileHeader) % slot_size != 0) return corrupt("data file: truncated slot");
  m_image = std::move(image);
  m_number = number;
  m_slot_size = slot_size;
  // The free list stays empty here because validate rebuilds it after replay.
  m_free.clear();
  m_dirty.clear();
  return {};
}

win::Status DataFile::apply(uint64_t offset, const uint8_t* data, size_t n) {
  // A write must lie wholly on one side of byte 512: offset 500 with n = 20 would end at 520 and
  // is refused.
  if (offset + n > kFileHeader && offset < kFileHeader)
    return win::Status(win::Error::Corrupt, "journal: write across the header");
  // With 64-byte slots, only offsets 512, 576, 640 and so on pass, each with exactly 64 bytes.
  if (offset >= kFileHeader && ((offset - kFileHeader) % m_slot_size != 0 || n != m_slot_size))
    return win::Status(win::Error::Corrupt, "journal: not a whole slot");
  if (offset + n > (uint64_t(1) << 31)) return win::Status(win::Error::Corrupt, "journal: offset");
  while (m_image.size() < offset + n) grow();
  // Slots added by grow are listed as free even if these bytes mark one used; validate corrects
  // that.
  std::memcpy(m_image.data() + offset, data, n);
  return {};
}

uint8_t* DataFile::slot(uint32_t n) {
  if (n == 0 || n > slots()) return nullptr;
  return reinterpret_cast<uint8_t*>(m_image.data()) + slot_offset(n);
}

bool DataFile::used(uint32_t n) const {
  const uint8_t* s = slot(n);
  return s && (s[0] & kSlotUsed);
}

// The append may reallocate m_image, so pointers taken earlier from slot() or header() must be
// fetched again.
uint32_t DataFile::grow() {
  m_image.append(m_slot_size, '\0');
  uint32_t n = slots();
  seal_slot(n);
  m_free.insert(n);
  return n;
}

void DataFile::seal_slot(uint32_t n) {
  uint8_t* s = slot(n);
  // The crc field is zeroed before summing because it lies inside the summed range; slot_ok does
  // the same on a copy.
  put_u32(s + 12, 0);
  put_u32(s + 12, crc32(s, m_slot_size));
}

void DataFile::seal_header() {
  uint8_t* h = header();
  put_u32(h + kHeaderCrc, crc32(h, kHeaderCrc));
}

bool DataFile::slot_ok(uint32_t n) const {
  const uint8_t* s = slot(n);
  std::string copy(reinterpret_cast<const char*>(s), m_slot_size);
  uint32_t stored = get_u32(s + 12);
  std::memset(copy.data() + 12, 0, 4);
  return crc32(copy.data(), copy.size()) == stored;
}

// Needs n in 1..slots(): used() answers false outside that range, which would list a slot that
// does not exist as free.
void DataFile::note_slot(uint32_t n) {
  if (used(n))
    m_free.erase(n);
  else
    m_free.insert(n);
}

uint32_t DataFile::max_stamp() const {
  uint32_t m = 0;
  for (uint32_t n = 1; n <= slots(); ++n) m = std::max(m, get_u32(slot(n) + 4));
  return m;
}

}  // namespace vista
