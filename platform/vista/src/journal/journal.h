// The journal of a database (<name>.vlg): a write-ahead redo log. Every change is appended as a
// record tagged with its transaction, and a transaction counts once its commit record is durable
// (one sync per commit). At open the records of committed transactions are replayed in log order
// over the data and key files; the records of others are dropped. A checkpoint writes the files
// and empties the journal.
//
// Record: {u32 magic, u32 payload length, u32 crc of the payload} then the payload {u8 kind,
// u32 transaction, ...}: data {u8 file, u32 offset, bytes}; key add/delete {u16 key, u32 address,
// value}; commit {}. Reading stops at the first record that is torn or fails its crc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "winplat/env.h"

namespace vista {

enum class JournalKind : uint8_t { Data = 1, KeyAdd = 2, KeyDel = 3, Commit = 4 };

struct JournalRecord {
  JournalKind kind = JournalKind::Data;
  uint32_t txn = 0;
  uint8_t file = 0;
  uint32_t offset = 0;
  uint16_t key = 0;
  uint32_t addr = 0;
  std::string bytes;
};

class Journal {
 public:
  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  win::Status open(const std::string& path);
  // The records of committed transactions, in log order; *max_txn = the highest transaction
  // number the journal holds (0 when empty), so that new transactions never reuse one.
  win::Result<std::vector<JournalRecord>> committed(uint32_t* max_txn);
  uint64_t size() const { return m_end; }
  // The size of the file itself, which another process may have grown.
  win::Result<uint64_t> file_size() { return m_file->size(); }

  static void add_data(std::string& buf, uint32_t txn, uint8_t file, uint32_t offset,
                       const void* data, size_t n);
  static void add_key(std::string& buf, JournalKind kind, uint32_t txn, uint16_t key, uint32_t addr,
                      const std::string& value);
  // Appends records in one write; on failure the journal is cut back to where it was.
  win::Status append(const std::string& records);
  // Appends the records given (if any) and the commit record of txn in one write, and makes the
  // journal durable; on failure the journal is cut back to where it was.
  win::Status commit(uint32_t txn, const std::string& records = {});
  // Empties the journal (after a checkpoint).
  win::Status reset();

 private:
  std::unique_ptr<win::EnvFile> m_file;
  uint64_t m_end = 0;
};

}  // namespace vista
