// An open database: its dictionary, the in-memory images of its data files, its key trees, its
// journal and its lock table, shared by every task of the process that has it open. Each opening
// task holds an Opener with its own currency.
//
// Lifetime: a Database lives while an Opener holds it; the last close checkpoints it. Openers are
// owned by their task and unregister themselves from the database when closed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dict/collation.h"
#include "dict/dictionary.h"
#include "journal/journal.h"
#include "store/data_file.h"
#include "store/key_file.h"
#include "winplat/env.h"

namespace vista {

struct Task;

constexpr uint32_t kSystemAddr = 0xFFFFFFFFu;  // the owner of system-owned sets

inline uint8_t addr_file(uint32_t a) { return uint8_t(a >> 24); }
inline uint32_t addr_slot(uint32_t a) { return a & 0xFFFFFFu; }
inline uint32_t make_addr(uint8_t file, uint32_t slot) { return uint32_t(file) << 24 | slot; }

struct SetCur {
  uint32_t owner = 0;
  uint32_t member = 0;
  // After the current member left the set: its neighbours, so next and previous go on from there.
  bool gap = false;
  uint32_t gap_prev = 0, gap_next = 0;
};

struct KeyPos {
  enum State : uint8_t { None, Entry, Between } state = None;
  KeyEntry at;  // the entry reached, or the value searched (address 0)
  // The entry's place in the tree, good while the tree's generation is unchanged.
  KeyTree::const_iterator it{};
  uint64_t gen = 0;
};

struct Currency {
  uint32_t cur = 0;
  std::vector<SetCur> sets;
  std::vector<KeyPos> keys;
  std::vector<uint32_t> scan;  // per record type: slot of the last record reached, 0 none
  int last_key = -1;
  void reset(const Dictionary& d);
};

struct Undo {
  enum Kind : uint8_t { Slot, Header, KeyAdded, KeyDeleted } kind = Slot;
  uint8_t file = 0;
  uint32_t slot = 0;
  std::string bytes;  // the before-image
  int key = -1;
  KeyEntry entry;
};

class Database;

struct Opener {
  Task* task = nullptr;
  std::shared_ptr<Database> db;
  Currency cur;
  uint32_t txn = 0;            // journal transaction of the task's open transaction, 0 none
  std::vector<Undo> txn_undo;  // undo of everything since the begin, oldest first
};

enum class LockSpace : uint8_t { Type = 0, Set = 1, Key = 2 };

struct HeldLock {
  char kind = 0;
  bool in_txn = false;  // taken after the begin: released by end and abort
  // Shared mode: the lock file of the item, locked while held (other processes see it).
  std::shared_ptr<win::EnvFile> file;
};

struct OpenPaths {
  std::string dictionary;          // Linux path of the .dbd
  std::string data_dir, log_dir, lock_dir;
  std::map<int, std::string> mapped;  // file number -> Linux path
};

class Database {
 public:
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Loads every file, replays the journal, validates, checkpoints. Status maps to VS_* by caller.
  static win::Result<std::shared_ptr<Database>> open(const OpenPaths& paths, char mode);
  // Writes the changed files and empties the journal; only when no transaction is open.
  win::Status checkpoint();

  // Shared mode ("s"): processes take turns to write under the writer lock (<name>.vlw), and a
  // change counter (<name>.vlc) tells the others to reload. In the other modes these do nothing.
  // Takes the writer lock (waiting for another process's write to end) and reloads when another
  // process changed the database since.
  win::Status begin_write();
  // Releases the writer lock unless an opener of this process has a transaction with writes.
  void end_write();
  // Reloads when another process changed the database since (at the start of each call).
  win::Status refresh();
  void note_change() { m_changed = true; }
  bool in_transaction() const;

  // The slot of a live record, or nullptr.
  uint8_t* record(uint32_t addr);
  const RecordType* type_of(const uint8_t* slot) const;
  uint8_t* data_of(uint8_t* slot) { return slot + type_of(slot)->data_offset; }
  // The three set-pointer words of owner (a record or kSystemAddr) in set s, or nullptr.
  uint8_t* owner_ptrs(uint32_t owner, size_t s);
  uint8_t* member_ptrs(uint32_t addr, size_t s);
  // The value of key k in a record's data.
  std::string key_value(const Key& k, const uint8_t* data) const;

  // Currency fix-ups for every opener.
  void record_deleted(uint32_t addr);
  void member_left(size_t s, uint32_t addr, uint32_t prev, uint32_t next);

  std::string id;  // real path of the dictionary
  char mode = 'x';
  Dictionary dict;
  Collation coll;
  std::vector<DataFile> data;  // by file number; key files have an empty entry
  std::vector<std::string> file_paths;
  std::vector<KeyTree> keys;   // by key index
  std::vector<uint64_t> key_gen;  // by key index: counts the changes of each tree
  std::vector<bool> key_dirty;  // by file number
  Journal journal;
  std::unique_ptr<win::EnvFile> lock_file;
  uint32_t next_stamp = 1;
  uint32_t next_txn = 1;
  std::vector<Opener*> openers;
  OpenPaths paths;
  std::unique_ptr<win::EnvFile> writer_file, counter_file;  // shared mode
  std::map<std::pair<LockSpace, uint16_t>, std::map<uint32_t, HeldLock>> locks;  // item -> task id

 private:
  // Reads every file and replays the journal into memory, validating all of it.
  win::Status load();
  uint64_t read_counter();
  bool m_writer_held = false;
  bool m_changed = false;
  bool m_loaded = false;
  uint64_t m_seen = 0;
};

// The changes of one call: applied to memory at once with their before-images kept, then journaled
// by finish(); a failing finish undoes them.
class Mutation {
 public:
  explicit Mutation(Opener& op) : m_op(op), m_db(*op.db) {}
  ~Mutation();
  Mutation(const Mutation&) = delete;
  Mutation& operator=(const Mutation&) = delete;

  // The slot of a record (live or not) to change; nullptr for a bad address.
  uint8_t* touch(uint32_t addr);
  uint8_t* touch_owner(uint32_t owner, size_t s);  // owner pointers, record or system
  uint8_t* touch_member(uint32_t addr, size_t s);
  // A free slot of the file (the lowest, or a new one), already touched.
  uint32_t new_slot(uint8_t file);
  void key_add(int k, KeyEntry e);
  void key_del(int k, const KeyEntry& e);
  // Journals the changes (and commits them outside a transaction): VS_OK, or the failure's status
  // with every change undone.
  int16_t finish();

 private:
  void rollback();
  Opener& m_op;
  Database& m_db;
  std::vector<Undo> m_undo;
  std::vector<std::pair<uint8_t, uint32_t>> m_touched;  // (file, slot); slot 0 = header
  bool m_done = false;
};

// Applies undo steps, newest first.
void apply_undo(Database& db, std::vector<Undo>& undo);
// VS_* status of a platform error.
int16_t status_of(const win::Status& s);

}  // namespace vista
