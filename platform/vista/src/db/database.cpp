/*
 * Holds a whole database in memory, changes it there, and writes each change to a journal first
 * and to the data and key files at a checkpoint. Opening takes the lock file, reads the files,
 * replays committed journal records and checks records, keys and set links against each other. A
 * Mutation saves before-images as it touches slots; finish journals the new state, and a failure
 * puts the old one back. In shared mode ('s') begin_write and end_write bracket the work, and a
 * counter file tells other processes to reload. When records go or leave a set, the currency of
 * every opener is mended.
 */
#include "db/database.h"

#include <algorithm>
#include <cstring>

#include "api/paths.h"
#include "api/task.h"
#include "util/bytes.h"
#include "vista/vista.h"
#include "winplat/log.h"

namespace vista {

void Currency::reset(const Dictionary& d) {
  cur = 0;
  sets.assign(d.sets.size(), SetCur{});
  // A negative owner marks a set owned by the system, whose owner is therefore known before any
  // record has been found.
  for (size_t s = 0; s < d.sets.size(); ++s)
    if (d.sets[s].owner < 0) sets[s].owner = kSystemAddr;
  keys.assign(d.keys.size(), KeyPos{});
  scan.assign(d.types.size(), 0);
  last_key = -1;
}

// Errors without a case here end as VS_IOERROR, among them the InvalidArgument that open returns
// for a collation mismatch.
int16_t status_of(const win::Status& s) {
  switch (s.error()) {
    case win::Error::None: return VS_OK;
    case win::Error::NoSpace: return VS_DISKFULL;
    case win::Error::Corrupt: return VS_CORRUPT;
    case win::Error::NotFound: return VS_NOFILE;
    case win::Error::Busy: return VS_DBLOCKED;
    default: return VS_IOERROR;
  }
}

namespace {

win::Result<std::string> read_whole(const std::string& path) {
  auto f = win::env().open(path, win::EnvOpen::Read);
  // A missing file is reported with its path as the message; other errors pass through unchanged.
  if (!f) return f.status().error() == win::Error::NotFound ? win::Status(win::Error::NotFound, path)
                                                             : f.status();
  auto sz = (*f)->size();
  if (!sz) return sz.status();
  std::string img(size_t(*sz), '\0');
  auto n = (*f)->read_at(0, img.data(), img.size());
  if (!n) return n.status();
  // A short read leaves just the bytes that arrived, so the loaders see the real length and not
  // zero padding.
  img.resize(*n);
  return img;
}

}  // namespace

win::Result<std::shared_ptr<Database>> Database::open(const OpenPaths& paths, char mode) {
  auto db = std::make_shared<Database>();
  db->mode = mode;
  auto dimg = read_whole(paths.dictionary);
  if (!dimg) return dimg.status();
  auto dict = Dictionary::parse(*dimg);
  if (!dict) return dict.status();
  db->dict = std::move(*dict);
  const Dictionary& d = db->dict;
  auto ctb = read_whole(find_in_dir(paths.data_dir, "vista.ctb"));
  if (!ctb) return ctb.status();
  auto coll = Collation::parse(*ctb);
  if (!coll) return coll.status();
  // The key trees are ordered by this table, so a table other than the dictionary's would sort and
  // find keys differently.
  if (coll->crc() != d.collation_crc)
    return win::Status(win::Error::InvalidArgument, "collation table does not match the dictionary");
  db->coll = *coll;

  // The database's own lock file keeps other processes out.
  auto lk = win::env().open(find_in_dir(paths.lock_dir, d.name + ".vlk"),
                            win::EnvOpen::Read | win::EnvOpen::Write | win::EnvOpen::Create);
  if (!lk) return lk.status();
  // Shared mode asks for a shared lock and other modes for an exclusive one. Whatever the reason
  // for a failure, the caller sees Busy.
  if (win::Status s = (*lk)->lock(mode != 's', false); !s) return win::Status(win::Error::Busy, "in use");
  db->lock_file = std::move(*lk);

  // load takes its directories and mapped files from this member, so it must be set before either
  // way of loading below.
  db->paths = paths;
  if (mode == 's') {
    // Shared: other processes may hold it too; loading waits for any writer among them.
    for (const char* ext : {".vlw", ".vlc"}) {
      auto f = win::env().open(find_in_dir(paths.lock_dir, d.name + ext),
                               win::EnvOpen::Read | win::EnvOpen::Write | win::EnvOpen::Create);
      // The last letter of the extension picks the member: 'w' is the writer lock, 'c' the change
      // counter.
      if (!f) return f.status();
      (ext[3] == 'w' ? db->writer_file : db->counter_file) = std::move(*f);
    }
    // Nothing is loaded yet, so begin_write calls load while it holds the writer lock. If that
    // fails it has already let the lock go.
    if (win::Status s = db->begin_write(); !s) return s;
    db->end_write();
    return db;
  }
  if (win::Status s = db->load(); !s) return s;
  return db;
}

// Rebuilds the whole memory image from disk, at open and again when another process has changed a
// shared database. The order matters: files first, then the journal over them, then the checks on
// the combined result. An error can leave the image half built, so the caller must not use it.
win::Status Database::load() {
  const Dictionary& d = dict;
  const OpenPaths& paths = this->paths;
  file_paths.clear();
  this->data.resize(d.files.size());
  this->keys.clear();
  // Each tree's comparison keeps pointers to its key and to the collation, so neither may move or
  // go while the trees live.
  for (const Key& k : d.keys) this->keys.emplace_back(KeyLess{&k, &this->coll});
  this->key_dirty.assign(d.files.size(), false);
  // A reload keeps counting, so that no key position keeps a place in a tree gone.
  if (key_gen.size() != d.keys.size()) key_gen.assign(d.keys.size(), 1);
  for (uint64_t& g : key_gen) ++g;
  for (size_t f = 0; f < d.files.size(); ++f) {
    std::string path = find_in_dir(paths.data_dir, d.files[f].name);
    if (auto it = paths.mapped.find(int(f)); it != paths.mapped.end()) path = it->second;
    this->file_paths.push_back(path);
    auto img = read_whole(path);
    if (!img) return img.status();
    if (d.files[f].kind == FileKind::Data) {
      if (win::Status s = this->data[f].load(std::move(*img), uint8_t(f), d.files[f].slot_size); !s)
        return win::Status(s.error(), d.files[f].name + ": " + s.message());
    } else if (win::Status s = load_key_file(d, uint8_t(f), *img, this->keys); !s) {
      return s;
    }
  }

  // Replay what the journal holds of committed transactions.
  if (win::Status s = this->journal.open(find_in_dir(paths.log_dir, d.name + ".vlg")); !s) return s;
  uint32_t max_txn = 0;
  auto recs = this->journal.committed(&max_txn);
  if (!recs) return recs.status();
  // New transactions are numbered past the highest one in the journal, so their records cannot be
  // mixed up with those already there.
  this->next_txn = max_txn + 1;
  for (const JournalRecord& r : *recs) {
    if (r.kind == JournalKind::Data) {
      if (r.file >= d.files.size() || d.files[r.file].kind != FileKind::Data)
        return win::Status(win::Error::Corrupt, "journal: bad file");
      DataFile& df = this->data[r.file];
      if (win::Status s = df.apply(r.offset, reinterpret_cast<const uint8_t*>(r.bytes.data()),
                                   r.bytes.size());
          !s)
        return s;
      // Number 0 means the file header and slots count from 1. With 64-byte slots, an offset 130
      // bytes past the header gives 130 / 64 + 1 = slot 3.
      df.mark_dirty(r.offset < kFileHeader ? 0 : uint32_t((r.offset - kFileHeader) / df.slot_size() + 1));
    } else {
      int k = d.key_index(r.key);
      // An entry of the wrong width cannot equal a value built by key_value, so it is refused
      // before it reaches the tree.
      if (k < 0 || r.bytes.size() != d.keys[size_t(k)].width)
        return win::Status(win::Error::Corrupt, "journal: bad key");
      KeyEntry e{r.bytes, r.addr};
      if (r.kind == JournalKind::KeyAdd)
        this->keys[size_t(k)].insert(std::move(e));
      else
        this->keys[size_t(k)].erase(e);
      this->key_dirty[d.keys[size_t(k)].file] = true;
    }
  }

  // Every slot, then every key entry against its record.
  uint32_t max_stamp = 0;
  for (size_t f = 0; f < d.files.size(); ++f) {
    if (d.files[f].kind != FileKind::Data) continue;
    DataFile& df = this->data[f];
    // A type number passes only if the dictionary knows it and places it in this file. The passes
    // below use the result of type_of without a null check and depend on this.
    win::Status s = df.validate([&](uint16_t t) {
      const RecordType* rt = d.type(t);
      return rt && rt->file == f;
    });
    if (!s) return win::Status(s.error(), d.files[f].name + ": " + s.message());
    max_stamp = std::max(max_stamp, df.max_stamp());
  }
  this->next_stamp = max_stamp + 1;
  for (size_t k = 0; k < d.keys.size(); ++k) {
    const Key& key = d.keys[k];
    for (const KeyEntry& e : this->keys[k]) {
      // First direction: an entry must lead to a used slot of the key's type, and the value built
      // again from the record must match. For an optional key the record's bit must be set too;
      // opt_bit 3 tests mask 8 in the word at offset 8.
      uint8_t* slot = this->record(e.addr);
      if (!slot || get_u16(slot + 2) != d.types[key.type].number ||
          (key.optional && !(get_u32(slot + 8) & (1u << key.opt_bit))) ||
          this->key_value(key, this->data_of(slot)) != e.value)
        return win::Status(win::Error::Corrupt, "key entry without its record");
    }
  }
  for (size_t f = 0; f < d.files.size(); ++f) {
    if (d.files[f].kind != FileKind::Data) continue;
    for (uint32_t n = 1; n <= this->data[f].slots(); ++n) {
      uint8_t* slot = this->data[f].slot(n);
      if (!(slot[0] & kSlotUsed)) continue;
      const RecordType* rt = this->type_of(slot);
      size_t stored = 0;
      // Second direction: a used record must be found in each key of its type, except an optional
      // key whose bit is clear.
      for (int ki : rt->keys) {
        const Key& key = d.keys[size_t(ki)];
        if (!key.optional || (get_u32(slot + 8) & (1u << key.opt_bit))) {
          ++stored;
          if (!this->keys[size_t(ki)].count(KeyEntry{this->key_value(key, this->data_of(slot)), make_addr(uint8_t(f), n)}))
            return win::Status(win::Error::Corrupt, "record without its key entry");
        }
      }
      (void)stored;
      for (size_t s = 0; s < d.sets.size(); ++s) {
        if (rt->owner_ptr[s] >= 0) {
          const uint8_t* o = slot + rt->owner_ptr[s];
          uint32_t first = get_u32(o), last = get_u32(o + 4);
          // First and last must both be zero (an empty set) or both be set. With first 0 and last
          // 5 the final test compares true with false and reports damage.
          if ((first && !this->record(first)) || (last && !this->record(last)) || (!first != !last))
            return win::Status(win::Error::Corrupt, "broken set head");
        }
        if (rt->member_ptr[s] < 0) continue;
        const uint8_t* m = slot + rt->member_ptr[s];
        uint32_t owner = get_u32(m), prev = get_u32(m + 4), next = get_u32(m + 8);
        // Owner 0 means the record is not connected. In a system set the one other value allowed
        // is kSystemAddr; elsewhere the owner must be a live record.
        bool owner_ok = owner == 0 || (d.sets[s].owner < 0 ? owner == kSystemAddr : this->record(owner) != nullptr);
        if (!owner_ok || (prev && !this->record(prev)) || (next && !this->record(next)))
          return win::Status(win::Error::Corrupt, "broken set link");
      }
    }
  }
  for (size_t s = 0; s < d.sets.size(); ++s) {
    if (d.sets[s].system_slot < 0) continue;
    // The heads of system sets lie in a file header and not in a record, so the loop over the
    // slots does not reach them.
    const uint8_t* h = this->owner_ptrs(kSystemAddr, s);
    uint32_t first = get_u32(h), last = get_u32(h + 4);
    if ((first && !this->record(first)) || (last && !this->record(last)) || (!first != !last))
      return win::Status(win::Error::Corrupt, "broken system set");
  }
  // A checkpoint that fails (a full disk) leaves the journal to a later one: the database is
  // whole in memory and on disk either way.
  if (!recs->empty()) {
    if (win::Status s = this->checkpoint(); !s) WIN_LOG("vista", "checkpoint at open: %s", s.to_string().c_str());
  } else if (this->journal.size() != 0) {
    // The journal has bytes but no committed record, so nothing in it has to be kept.
    if (win::Status s = this->journal.reset(); !s) WIN_LOG("vista", "journal reset: %s", s.to_string().c_str());
  }
  return {};
}

// The count is stored low byte first: bytes 2, 1 and then zeros read as 1 * 256 + 2 = 258. A
// failed or short read, as from a newly created file, counts as 0.
uint64_t Database::read_counter() {
  uint8_t b[8] = {};
  auto n = counter_file->read_at(0, b, sizeof b);
  uint64_t v = 0;
  if (n && *n == sizeof b)
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

// Does nothing outside shared mode or when the lock is already held. Calls are not counted: after
// several of them, one end_write releases the lock unless a transaction is open.
win::Status Database::begin_write() {
  if (mode != 's' || m_writer_held) return {};
  if (win::Status s = writer_file->lock(true, true); !s) return s;
  m_writer_held = true;
  m_changed = false;
  uint64_t c = read_counter();
  // A writer that died leaves no new count, only a longer journal.
  if (m_loaded && c == m_seen) {
    // Equal lengths mean that nobody has appended since, so the image in memory is kept and the
    // costly reload avoided.
    auto js = journal.file_size();
    if (js && *js == journal.size()) return {};
  }
  win::Status s = load();
  // After a failed load the next call loads again even if the count has not moved.
  m_loaded = s.is_ok();
  m_seen = c;
  if (!s) end_write();
  return s;
}

void Database::end_write() {
  if (mode != 's' || !m_writer_held) return;
  // An open transaction of any opener keeps the writer lock, so no other process can load or write
  // between its steps.
  for (const Opener* o : openers)
    if (o->txn != 0) return;
  if (m_changed) {
    // The new count is written before the unlock; otherwise another process could take the lock,
    // see the old count and go on with its old image.
    uint64_t c = read_counter() + 1;
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(c >> (8 * i));
    // Without the bump the others would miss this change: stay safe by keeping no hint.
    if (counter_file->write_at(0, b, sizeof b)) m_seen = c;
    m_changed = false;
  }
  (void)writer_file->unlock();
  m_writer_held = false;
}

// The count is read here without the lock, which makes the usual case of no change cheap. If it
// differs, begin_write reads it again under the lock and reloads.
win::Status Database::refresh() {
  if (mode != 's' || m_writer_held || read_counter() == m_seen) return {};
  win::Status s = begin_write();
  end_write();
  return s;
}

bool Database::in_transaction() const {
  for (const Opener* o : openers)
    if (o->txn != 0) return true;
  return false;
}

// Writes data files, then key files, and empties the journal last. Stopping or failing anywhere
// before that leaves the journal in place, and the next load replays it over what was written. No
// transaction may be open, because its unfinished changes are already in memory and would reach
// the files.
win::Status Database::checkpoint() {
  WIN_INVARIANT(!in_transaction());
  if (mode == 's' && !m_writer_held) return {};  // another process may be writing
  note_change();
  if (mode == 's') {
    // A process that died in its checkpoint may have left torn slots: write every one.
    for (size_t f = 0; f < data.size(); ++f) {
      if (dict.files[f].kind == FileKind::Data) data[f].mark_all_dirty();
      else key_dirty[f] = true;
    }
  }
  for (size_t f = 0; f < data.size(); ++f) {
    if (dict.files[f].kind != FileKind::Data || !data[f].dirty()) continue;
    auto file = win::env().open(file_paths[f], win::EnvOpen::Read | win::EnvOpen::Write);
    if (!file) return file.status();
    if (win::Status s = data[f].flush(**file); !s) return s;
  }
  for (size_t f = 0; f < data.size(); ++f) {
    if (dict.files[f].kind != FileKind::Key || !key_dirty[f]) continue;
    // A key file is written whole from its trees and replaced in one step, while data files are
    // updated in place.
    if (win::Status s = win::env().write_file_atomic(file_paths[f], serialise_key_file(dict, uint8_t(f), keys)); !s)
      return s;
    key_dirty[f] = false;
  }
  return journal.reset();
}

// Gives the slot only if the address names a used slot in a data file, and nullptr otherwise. The
// link checks in load and the pointer lookups below use it as their test for a live record.
uint8_t* Database::record(uint32_t addr) {
  uint8_t f = addr_file(addr);
  if (addr == kSystemAddr || f >= data.size() || dict.files[f].kind != FileKind::Data) return nullptr;
  uint8_t* s = data[f].slot(addr_slot(addr));
  return s && (s[0] & kSlotUsed) ? s : nullptr;
}

const RecordType* Database::type_of(const uint8_t* slot) const { return dict.type(get_u16(slot + 2)); }

// Finds where an owner keeps the first (+0) and last (+4) member of set s. For the system this is
// in the header of the system file, 12 bytes per set, so system_slot 2 starts 24 bytes after
// kSystemHeads. Gives nullptr if the record is not live or its type does not own the set.
uint8_t* Database::owner_ptrs(uint32_t owner, size_t s) {
  if (owner == kSystemAddr) {
    int ss = dict.sets[s].system_slot;
    if (ss < 0) return nullptr;
    return data[size_t(dict.system_file)].header() + kSystemHeads + 12 * size_t(ss);
  }
  uint8_t* slot = record(owner);
  if (!slot) return nullptr;
  int off = type_of(slot)->owner_ptr[s];
  return off < 0 ? nullptr : slot + off;
}

// The member's links are owner (+0), previous (+4) and next (+8); nullptr means no live record or
// a type that is not a member of the set.
uint8_t* Database::member_ptrs(uint32_t addr, size_t s) {
  uint8_t* slot = record(addr);
  if (!slot) return nullptr;
  int off = type_of(slot)->member_ptr[s];
  return off < 0 ? nullptr : slot + off;
}

// Joins the raw bytes of the parts in dictionary order: 3 bytes at offset 0 and 2 at offset 10
// make a 5-byte value. Offsets count from the record's data, so pass data_of(slot) and not the
// slot.
std::string Database::key_value(const Key& k, const uint8_t* d) const {
  std::string v;
  v.reserve(k.width);
  for (const KeyPart& p : k.parts) v.append(reinterpret_cast<const char*>(d + p.offset), p.length);
  return v;
}

// Clears the address from every opener's currency, since new_slot may give the slot to another
// record. A lost owner resets the whole set currency, a lost member just the member.
void Database::record_deleted(uint32_t addr) {
  for (Opener* o : openers) {
    Currency& c = o->cur;
    if (c.cur == addr) c.cur = 0;
    for (SetCur& sc : c.sets) {
      if (sc.owner == addr) sc = SetCur{};
      if (sc.member == addr) sc.member = 0;
    }
  }
}

// Remembers the neighbours of a current member that leaves, so the place in the set is not lost.
// In A B C D with B current, B leaving gives the gap A to C; if C then leaves, gap_next moves on
// to D.
void Database::member_left(size_t s, uint32_t addr, uint32_t prev, uint32_t next) {
  for (Opener* o : openers) {
    SetCur& sc = o->cur.sets[s];
    if (sc.member == addr) sc.member = 0, sc.gap = true, sc.gap_prev = prev, sc.gap_next = next;
    if (sc.gap && sc.gap_prev == addr) sc.gap_prev = prev;
    if (sc.gap && sc.gap_next == addr) sc.gap_next = next;
  }
}

// --- Mutation ---

Mutation::~Mutation() {
  // A mutation dropped before finish, for example by an early return, undoes itself.
  if (!m_done) rollback();
}

// Must be called before a slot is changed, as it saves the before-image. It accepts unused slots,
// unlike record, because new_slot needs that.
uint8_t* Mutation::touch(uint32_t addr) {
  uint8_t f = addr_file(addr);
  if (addr == kSystemAddr || f >= m_db.data.size() || m_db.dict.files[f].kind != FileKind::Data) return nullptr;
  DataFile& df = m_db.data[f];
  uint8_t* s = df.slot(addr_slot(addr));
  if (!s) return nullptr;
  auto key = std::make_pair(f, addr_slot(addr));
  // Just the first touch saves an image; a later one would catch bytes this mutation has already
  // changed.
  if (std::find(m_touched.begin(), m_touched.end(), key) == m_touched.end()) {
    m_touched.push_back(key);
    m_undo.push_back(Undo{Undo::Slot, f, addr_slot(addr), std::string(reinterpret_cast<char*>(s), df.slot_size()), -1, {}});
  }
  return s;
}

uint8_t* Mutation::touch_owner(uint32_t owner, size_t s) {
  if (owner == kSystemAddr) {
    uint8_t f = uint8_t(m_db.dict.system_file);
    // Slot number 0 stands for the file header here, and finish tells the two apart by it.
    auto key = std::make_pair(f, uint32_t(0));
    if (std::find(m_touched.begin(), m_touched.end(), key) == m_touched.end()) {
      m_touched.push_back(key);
      m_undo.push_back(Undo{Undo::Header, f, 0, std::string(reinterpret_cast<char*>(m_db.data[f].header()), kFileHeader), -1, {}});
    }
    return m_db.owner_ptrs(owner, s);
  }
  // Checked before touching, so that a record which does not own the set is neither saved nor
  // journalled.
  if (!m_db.owner_ptrs(owner, s)) return nullptr;
  touch(owner);
  return m_db.owner_ptrs(owner, s);
}

uint8_t* Mutation::touch_member(uint32_t addr, size_t s) {
  if (!m_db.member_ptrs(addr, s)) return nullptr;
  touch(addr);
  return m_db.member_ptrs(addr, s);
}

uint32_t Mutation::new_slot(uint8_t file) {
  DataFile& df = m_db.data[file];
  uint32_t n = df.first_free();
  // Slots count from 1, so 0 can mean that none is free.
  if (n == 0) {
    n = df.grow();
    // Undo of a new slot leaves it empty: its before-image is the sealed empty slot.
  }
  touch(make_addr(file, n));
  return n;
}

void Mutation::key_add(int k, KeyEntry e) {
  // The undo entry copies e before the next line moves it into the tree.
  m_undo.push_back(Undo{Undo::KeyAdded, 0, 0, {}, k, e});
  m_db.keys[size_t(k)].insert(std::move(e));
  ++m_db.key_gen[size_t(k)];
}

void Mutation::key_del(int k, const KeyEntry& e) {
  // An entry that was not there leaves no undo, which would otherwise insert it on rollback. As e
  // is read again after the erase, it must not refer to the entry inside the tree.
  if (m_db.keys[size_t(k)].erase(e) == 0) return;
  ++m_db.key_gen[size_t(k)];
  m_undo.push_back(Undo{Undo::KeyDeleted, 0, 0, {}, k, e});
}

// Runs from the newest change to the oldest, so that repeated changes to one entry unwind: for a
// delete followed by an add, the added entry is erased first and the deleted one then put back.
// The list ends empty, so a second run does nothing.
void apply_undo(Database& db, std::vector<Undo>& undo) {
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    switch (it->kind) {
      case Undo::Slot: {
        DataFile& df = db.data[it->file];
        std::memcpy(df.slot(it->slot), it->bytes.data(), it->bytes.size());
        df.note_slot(it->slot);
        df.mark_dirty(it->slot);
        break;
      }
      case Undo::Header:
        std::memcpy(db.data[it->file].header(), it->bytes.data(), kFileHeader);
        db.data[it->file].mark_dirty(0);
        break;
      case Undo::KeyAdded:
        // Every change of a tree moves its generation on, undo included, so a key position saved
        // earlier can be told to be stale.
        ++db.key_gen[size_t(it->key)];
        db.keys[size_t(it->key)].erase(it->entry);
        db.key_dirty[db.dict.keys[size_t(it->key)].file] = true;
        break;
      case Undo::KeyDeleted:
        ++db.key_gen[size_t(it->key)];
        db.keys[size_t(it->key)].insert(it->entry);
        db.key_dirty[db.dict.keys[size_t(it->key)].file] = true;
        break;
    }
  }
  undo.clear();
}

void Mutation::rollback() {
  apply_undo(m_db, m_undo);
  m_done = true;
}

// Seals and journals all that was touched. Outside a transaction of the task it commits at once
// under its own number; inside one it only appends, and the undo goes to the opener so that the
// whole transaction can still be taken back.
int16_t Mutation::finish() {
  m_done = true;
  bool own_txn = !m_op.task->in_txn;
  // The number is taken at the opener's first change in the transaction. Until then txn stays 0,
  // and in_transaction does not count the opener.
  if (!own_txn && m_op.txn == 0) m_op.txn = m_db.next_txn++;
  uint32_t txn = own_txn ? m_db.next_txn++ : m_op.txn;
  std::string buf;
  for (auto [f, n] : m_touched) {
    DataFile& df = m_db.data[f];
    if (n == 0) {
      df.seal_header();
      Journal::add_data(buf, txn, f, 0, df.header(), kFileHeader);
    } else {
      // Sealing comes before the copy into the buffer, so that replay restores a sealed slot.
      df.seal_slot(n);
      df.note_slot(n);
      Journal::add_data(buf, txn, f, uint32_t(df.slot_offset(n)), df.slot(n), df.slot_size());
    }
    df.mark_dirty(n);
  }
  // The undo list is also the log of key changes, in the order they were made, and replay follows
  // the same order.
  for (const Undo& u : m_undo) {
    if (u.kind == Undo::KeyAdded || u.kind == Undo::KeyDeleted) {
      const Key& k = m_db.dict.keys[size_t(u.key)];
      Journal::add_key(buf, u.kind == Undo::KeyAdded ? JournalKind::KeyAdd : JournalKind::KeyDel, txn,
                       k.number, u.entry.addr, u.entry.value);
      m_db.key_dirty[k.file] = true;
    }
  }
  m_db.note_change();
  win::Status s = own_txn ? m_db.journal.commit(txn, buf) : m_db.journal.append(buf);
  if (!s) {
    WIN_LOG("vista", "write failed: %s", s.to_string().c_str());
    // Nothing may stay in memory that the journal did not take. As m_done is already set, the
    // destructor does not undo a second time.
    apply_undo(m_db, m_undo);
    for (auto [f, n] : m_touched) {
      if (n) m_db.data[f].note_slot(n);
    }
    return status_of(s);
  }
  if (own_txn) {
    m_undo.clear();
    // Past 8 MiB (8 * 1,048,576 bytes) the journal is folded into the files, unless some opener is
    // in a transaction. The result is ignored because the commit already stands and a later
    // checkpoint can try again.
    if (m_db.journal.size() > (8u << 20) && !m_db.in_transaction()) (void)m_db.checkpoint();
  } else {
    // Appended in order, so undoing the transaction backwards takes its newest mutation first.
    for (Undo& u : m_undo) m_op.txn_undo.push_back(std::move(u));
    m_undo.clear();
  }
  return VS_OK;
}

}  // namespace vista
