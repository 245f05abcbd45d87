/*
 * Keeps an append-only log of changes and hands back those of committed transactions. Changes are
 * framed into a caller's buffer, and commit writes that buffer with a commit record behind it and
 * then syncs. m_end is where the next record goes. After open, committed should run before
 * anything is appended, since it cuts off a torn tail that would otherwise stop reading short of
 * the new records.
 */
#include "journal/journal.h"

#include <algorithm>

#include "util/bytes.h"

namespace vista {

namespace {
constexpr uint32_t kMagic = 0x52474C56;  // "VLGR"

// The 12-byte header holds magic, payload length and checksum; the checksum covers the payload
// only.
void frame(std::string& buf, Writer& payload) {
  Writer h;
  h.u32(kMagic);
  h.u32(uint32_t(payload.out().size()));
  h.u32(crc32(payload.out().data(), payload.out().size()));
  buf += h.out();
  buf += payload.out();
}
}  // namespace

win::Status Journal::open(const std::string& path) {
  auto f = win::env().open(path, win::EnvOpen::Read | win::EnvOpen::Write | win::EnvOpen::Create);
  if (!f) return f.status();
  m_file = std::move(*f);
  auto sz = m_file->size();
  if (!sz) return sz.status();
  m_end = *sz;
  return {};
}

win::Result<std::vector<JournalRecord>> Journal::committed(uint32_t* max_txn) {
  *max_txn = 0;
  std::string img(size_t(m_end), '\0');
  if (m_end > 0) {
    auto n = m_file->read_at(0, img.data(), img.size());
    if (!n) return n.status();
    img.resize(*n);
  }
  std::vector<JournalRecord> all;
  std::vector<uint32_t> done;
  auto* p = reinterpret_cast<const uint8_t*>(img.data());
  size_t pos = 0;
  // pos never passes the image size, so the unsigned subtraction cannot wrap.
  while (img.size() - pos >= 12) {
    uint32_t len = get_u32(p + pos + 4);
    // The shortest payload is 5 bytes, the kind and the transaction number. The length is compared
    // with what is left before the checksum reads that far.
    if (get_u32(p + pos) != kMagic || len < 5 || len > img.size() - pos - 12) break;
    if (crc32(p + pos + 12, len) != get_u32(p + pos + 8)) break;
    Reader r(p + pos + 12, len);
    JournalRecord rec;
    rec.kind = JournalKind(r.u8());
    rec.txn = r.u32();
    switch (rec.kind) {
      case JournalKind::Data:
        rec.file = r.u8();
        rec.offset = r.u32();
        break;
      case JournalKind::KeyAdd:
      case JournalKind::KeyDel:
        rec.key = r.u16();
        rec.addr = r.u32();
        break;
      case JournalKind::Commit:
        done.push_back(rec.txn);
        break;
      default:
        r.fail();  // unknown kind: stop reading
        break;
    }
    if (!r.ok()) break;
    *max_txn = std::max(*max_txn, rec.txn);
    // Data and key values have no length of their own: they are whatever remains of the payload.
    rec.bytes.resize(r.left());
    r.bytes(rec.bytes.data(), rec.bytes.size());
    if (rec.kind != JournalKind::Commit) all.push_back(std::move(rec));
    pos += 12 + len;
  }
  // What follows the last whole record is a torn write: new records go in its place.
  if (pos < m_end) {
    (void)m_file->truncate(pos);
    m_end = pos;
  }
  std::vector<JournalRecord> out;
  // A commit record follows its changes, so the choice is made after the whole scan. The log order
  // is kept.
  for (JournalRecord& r : all)
    for (uint32_t t : done)
      if (t == r.txn) {
        out.push_back(std::move(r));
        // Without the break, a number committed twice would add the same, already moved record
        // again.
        break;
      }
  return out;
}

void Journal::add_data(std::string& buf, uint32_t txn, uint8_t file, uint32_t offset, const void* data,
                       size_t n) {
  Writer w;
  w.u8(uint8_t(JournalKind::Data));
  w.u32(txn);
  w.u8(file);
  w.u32(offset);
  w.bytes(data, n);
  frame(buf, w);
}

void Journal::add_key(std::string& buf, JournalKind kind, uint32_t txn, uint16_t key, uint32_t addr,
                      const std::string& value) {
  Writer w;
  w.u8(uint8_t(kind));
  w.u32(txn);
  w.u16(key);
  w.u32(addr);
  w.bytes(value.data(), value.size());
  frame(buf, w);
}

win::Status Journal::append(const std::string& records) {
  if (records.empty()) return {};
  // A failed write may leave part of the data behind; cutting back to m_end removes it.
  if (win::Status s = m_file->write_at(m_end, records.data(), records.size()); !s) {
    (void)m_file->truncate(m_end);
    return s;
  }
  m_end += records.size();
  return {};
}

win::Status Journal::commit(uint32_t txn, const std::string& records) {
  Writer w;
  w.u8(uint8_t(JournalKind::Commit));
  w.u32(txn);
  std::string buf = records;
  frame(buf, w);
  uint64_t before = m_end;
  if (win::Status s = append(buf); !s) return s;
  // The transaction counts as committed only after the sync. If that fails, its records are cut
  // off again, so a later read should not find them.
  if (win::Status s = m_file->sync(); !s) {
    (void)m_file->truncate(before);
    m_end = before;
    return s;
  }
  return {};
}

win::Status Journal::reset() {
  if (win::Status s = m_file->truncate(0); !s) return s;
  m_end = 0;
  return m_file->sync();
}

}  // namespace vista
