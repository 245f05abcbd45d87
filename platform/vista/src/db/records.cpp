// Records: creation, reading, writing, deletion, scans, addresses and stamps.
#include <cstring>

#include "api/task.h"
#include "db/ops.h"
#include "util/bytes.h"
#include "vista/vista.h"

namespace vista {

namespace {

// Rewrites every stored key of the record whose value changes from old data to new data.
void update_keys(Mutation& m, Database& db, uint32_t addr, const RecordType& rt, const uint8_t* slot,
                 const uint8_t* old_data, const uint8_t* new_data) {
  // The word at offset 8 of the slot holds one bit per optional key that is stored. Keys whose bit
  // is clear have no tree entry and must be skipped.
  uint32_t mask = get_u32(slot + 8);
  for (int ki : rt.keys) {
    const Key& k = db.dict.keys[size_t(ki)];
    if (k.optional && !(mask & (1u << k.opt_bit))) continue;
    std::string a = db.key_value(k, old_data), b = db.key_value(k, new_data);
    // An unchanged value leaves the tree alone, which also keeps its entry from being deleted and
    // added again.
    if (a == b) continue;
    m.key_del(ki, KeyEntry{a, addr});
    m.key_add(ki, KeyEntry{b, addr});
  }
}

// Removes every stored key of a record.
void drop_keys(Mutation& m, Database& db, uint32_t addr, const RecordType& rt, const uint8_t* slot) {
  // The mask and the key values are read from the slot itself, so this must run before the slot is
  // cleared.
  uint32_t mask = get_u32(slot + 8);
  const uint8_t* d = slot + rt.data_offset;
  for (int ki : rt.keys) {
    const Key& k = db.dict.keys[size_t(ki)];
    if (k.optional && !(mask & (1u << k.opt_bit))) continue;
    m.key_del(ki, KeyEntry{db.key_value(k, d), addr});
  }
}

// Takes a record out of set s (it must be connected) and fixes every currency.
void unlink(Mutation& m, Database& db, size_t s, uint32_t addr) {
  // Member pointers are owner, previous, next; owner pointers are first, last, count. Taking B out
  // of A, B, C sets A's next to C, C's previous to A and the count from 3 to 2. Taking A out
  // instead has no previous, so the owner's first becomes B.
  uint8_t* mp = m.touch_member(addr, s);
  uint32_t owner = get_u32(mp), prev = get_u32(mp + 4), next = get_u32(mp + 8);
  // The three words were copied out just above, since clearing them loses the only links to the
  // neighbours.
  std::memset(mp, 0, kSetPtr);
  uint8_t* op = m.touch_owner(owner, s);
  if (prev)
    put_u32(m.touch_member(prev, s) + 8, next);
  else if (op)
    put_u32(op, next);
  if (next)
    put_u32(m.touch_member(next, s) + 4, prev);
  else if (op)
    put_u32(op + 4, prev);
  if (op) put_u32(op + 8, get_u32(op + 8) - 1);
  // The neighbours are passed on because the record no longer knows them, and set currencies
  // standing on it need them to continue.
  db.member_left(s, addr, prev, next);
}

}  // namespace

int16_t cur_addr(Opener& op, uint32_t* addr) {
  if (!addr) return VS_BADARG;
  if (!op.db->record(op.cur.cur)) return VS_NOCUR;
  *addr = op.cur.cur;
  return VS_OK;
}

int16_t set_cur(Opener& op, uint32_t addr) {
  // Only a live record can become current. Key, set and scan positions stay where they were.
  if (!op.db->record(addr)) return VS_BADADDR;
  op.cur.cur = addr;
  return VS_OK;
}

int16_t cur_type(Opener& op, uint16_t* type) {
  if (!type) return VS_BADARG;
  uint8_t* s = op.db->record(op.cur.cur);
  if (!s) return VS_NOCUR;
  *type = get_u16(s + 2);
  return VS_OK;
}

int16_t rec_scan(Opener& op, uint16_t type, int dir) {
  Database& db = *op.db;
  const RecordType* rt = db.dict.type(type);
  if (!rt) return VS_BADTYPE;
  DataFile& df = db.data[rt->file];
  // Each record type has its own scan position, separate from the current record, so set_cur or a
  // key find does not disturb a scan.
  uint32_t& pos = op.cur.scan[type - kFirstType];
  uint32_t n = df.slots();
  auto match = [&](uint32_t i) {
    const uint8_t* s = df.slot(i);
    return (s[0] & kSlotUsed) && get_u16(s + 2) == type;
  };
  uint32_t found = 0;
  if (dir >= 0) {
    // Slots count from 1, and position 0 means the scan has not started. With position 4 and 9
    // slots, next tries 5 to 9, while first tries 1 to 9.
    for (uint32_t i = (dir == 0 || pos == 0) ? 1 : pos + 1; i <= n && !found; ++i)
      if (match(i)) found = i;
  } else {
    for (uint32_t i = n; i >= 1 && !found; --i)
      if (match(i)) found = i;
  }
  // A failed scan keeps both the position and the current record.
  if (!found) return VS_NOTFOUND;
  pos = found;
  op.cur.cur = make_addr(rt->file, found);
  return VS_OK;
}

int16_t rec_create(Opener& op, uint16_t type, const void* rec, uint16_t size) {
  Database& db = *op.db;
  const RecordType* rt = db.dict.type(type);
  if (!rt) return VS_BADTYPE;
  // A given record must match the type's size exactly; with a null one the size is ignored and the
  // data stays zero.
  if (rec && size != rt->data_size) return VS_BADSIZE;
  // An address has 24 bits for the slot, so creation is refused once the file has 16777215 slots.
  if (rt->file >= db.data.size() || addr_slot(0xFFFFFFu) <= db.data[rt->file].slots()) return VS_DISKFULL;
  Mutation m(op);
  uint32_t n = m.new_slot(rt->file);
  uint32_t addr = make_addr(rt->file, n);
  uint8_t* s = m.touch(addr);
  std::memset(s, 0, db.data[rt->file].slot_size());
  s[0] = kSlotUsed;
  put_u16(s + 2, type);
  put_u32(s + 4, db.next_stamp);
  uint8_t* d = s + rt->data_offset;
  if (rec) std::memcpy(d, rec, rt->data_size);
  for (int ki : rt->keys) {
    const Key& k = db.dict.keys[size_t(ki)];
    // Optional keys start out absent, matching the zeroed mask; key_store adds them later.
    if (!k.optional) m.key_add(ki, KeyEntry{db.key_value(k, d), addr});
  }
  if (int16_t st = m.finish(); st != VS_OK) return st;
  // The stamp is used up, and the new record made current, only after finish succeeds.
  ++db.next_stamp;
  op.cur.cur = addr;
  return VS_OK;
}

int16_t rec_read(Opener& op, void* buf, uint16_t size) {
  if (!buf) return VS_BADARG;
  uint8_t* s = op.db->record(op.cur.cur);
  if (!s) return VS_NOCUR;
  const RecordType* rt = op.db->type_of(s);
  if (size < rt->data_size) return VS_BADSIZE;
  std::memcpy(buf, s + rt->data_offset, rt->data_size);
  return VS_OK;
}

int16_t rec_write(Opener& op, const void* rec, uint16_t size) {
  if (!rec) return VS_BADARG;
  Database& db = *op.db;
  uint8_t* s = db.record(op.cur.cur);
  if (!s) return VS_NOCUR;
  const RecordType* rt = db.type_of(s);
  if (size < rt->data_size) return VS_BADSIZE;
  Mutation m(op);
  s = m.touch(op.cur.cur);
  // The old data must be copied before the overwrite, because touch returns the slot in place and
  // update_keys compares both versions. The same holds in field_write.
  std::string old(reinterpret_cast<char*>(s + rt->data_offset), rt->data_size);
  std::memcpy(s + rt->data_offset, rec, rt->data_size);
  update_keys(m, db, op.cur.cur, *rt, s, reinterpret_cast<const uint8_t*>(old.data()), s + rt->data_offset);
  return m.finish();
}

// The slot is handed back even on failure, so callers can tell no current record (null slot) from
// a field of another type (null result). Field 3012 belongs to the type with index 3, as 3012 /
// 1000 is 3.
static const Field* field_of_cur(Opener& op, uint16_t field, uint8_t** slot) {
  *slot = op.db->record(op.cur.cur);
  if (!*slot) return nullptr;
  const RecordType* rt = op.db->type_of(*slot);
  if (field / 1000 != rt->number - kFirstType) return nullptr;
  return op.db->dict.field(field);
}

int16_t field_read(Opener& op, uint16_t field, void* buf, uint16_t size) {
  if (!buf) return VS_BADARG;
  uint8_t* s;
  const Field* f = field_of_cur(op, field, &s);
  if (!s) return VS_NOCUR;
  if (!f) return VS_BADFIELD;
  if (size < f->length) return VS_BADSIZE;
  const RecordType* rt = op.db->type_of(s);
  if (f->compound) {
    // A compound field is built by key_value from the record's data instead of being copied from
    // one offset; field_write refuses such fields.
    std::string v = op.db->key_value(op.db->dict.keys[size_t(f->key)], s + rt->data_offset);
    std::memcpy(buf, v.data(), v.size());
  } else {
    std::memcpy(buf, s + rt->data_offset + f->offset, f->length);
  }
  return VS_OK;
}

int16_t field_write(Opener& op, uint16_t field, const void* val, uint16_t size) {
  if (!val) return VS_BADARG;
  Database& db = *op.db;
  uint8_t* s;
  const Field* f = field_of_cur(op, field, &s);
  if (!s) return VS_NOCUR;
  if (!f || f->compound) return VS_BADFIELD;
  if (size < f->length) return VS_BADSIZE;
  const RecordType* rt = db.type_of(s);
  Mutation m(op);
  s = m.touch(op.cur.cur);
  uint8_t* d = s + rt->data_offset;
  std::string old(reinterpret_cast<char*>(d), rt->data_size);
  std::memcpy(d + f->offset, val, f->length);
  // The whole record is compared, so every stored key that includes this field is rewritten,
  // compound ones too.
  update_keys(m, db, op.cur.cur, *rt, s, reinterpret_cast<const uint8_t*>(old.data()), d);
  return m.finish();
}

int16_t rec_delete(Opener& op, bool disconnect) {
  Database& db = *op.db;
  uint32_t addr = op.cur.cur;
  uint8_t* s = db.record(addr);
  if (!s) return VS_NOCUR;
  const RecordType* rt = db.type_of(s);
  const size_t nsets = db.dict.sets.size();
  // Without disconnect, a record that has an owner in some set, or still owns members, is refused
  // before anything changes. A negative pointer offset means the type has no such role in that
  // set.
  if (!disconnect) {
    for (size_t i = 0; i < nsets; ++i) {
      if (rt->member_ptr[i] >= 0 && get_u32(s + rt->member_ptr[i]) != 0) return VS_CONNECTED;
      if (rt->owner_ptr[i] >= 0 && get_u32(s + rt->owner_ptr[i] + 8) != 0) return VS_CONNECTED;
    }
  }
  Mutation m(op);
  for (size_t i = 0; i < nsets; ++i) {
    // The slot is looked up afresh on each pass, so the test sees what earlier unlinks wrote.
    if (rt->member_ptr[i] >= 0 && get_u32(db.record(addr) + rt->member_ptr[i]) != 0) unlink(m, db, i, addr);
    if (rt->owner_ptr[i] >= 0) {
      // Its members stay, without an owner.
      uint32_t mbr = get_u32(db.record(addr) + rt->owner_ptr[i]);
      while (mbr) {
        uint8_t* mp = m.touch_member(mbr, i);
        // The next link must be read before the member's pointers are cleared, or the walk would
        // stop after one member.
        uint32_t next = get_u32(mp + 8);
        std::memset(mp, 0, kSetPtr);
        mbr = next;
      }
      std::memset(m.touch_owner(addr, i), 0, kSetPtr);
    }
  }
  s = m.touch(addr);
  // Keys go first, since their values and the optional mask are about to be zeroed.
  drop_keys(m, db, addr, *rt, s);
  uint32_t stamp = get_u32(s + 4);
  std::memset(s, 0, db.data[rt->file].slot_size());
  put_u32(s + 4, stamp);  // kept so that stamps are never given twice
  if (int16_t st = m.finish(); st != VS_OK) return st;
  // Currencies are told of the deletion only once finish has succeeded, as a failure brings the
  // record back.
  db.record_deleted(addr);
  return VS_OK;
}

int16_t rec_stamp(Opener& op, uint32_t* stamp) {
  if (!stamp) return VS_BADARG;
  uint8_t* s = op.db->record(op.cur.cur);
  if (!s) return VS_NOCUR;
  *stamp = get_u32(s + 4);
  return VS_OK;
}

int16_t check_stamp(Opener& op, uint32_t addr, uint32_t stamp) {
  uint8_t* s = op.db->record(addr);
  // A stamp is set at creation and left alone by writes, so a match means the same record is still
  // there. If the slot had stamp 12 and was reused with 40, checking 12 answers VS_DELETED.
  return s && get_u32(s + 4) == stamp ? VS_OK : VS_DELETED;
}

int16_t lock_bit(Opener& op, bool clear) {
  uint8_t* s = op.db->record(op.cur.cur);
  if (!s) return VS_NOCUR;
  // Without clear this only reports the bit. Clearing a bit that is already clear returns early
  // and journals nothing.
  if (!clear) return (s[0] & kSlotLockBit) ? VS_LOCKBIT : VS_OK;
  if (!(s[0] & kSlotLockBit)) return VS_OK;
  Mutation m(op);
  m.touch(op.cur.cur)[0] &= uint8_t(~kSlotLockBit);
  return m.finish();
}

// --- unlink is shared with the set operations ---
void unlink_member(Mutation& m, Database& db, size_t s, uint32_t addr) { unlink(m, db, s, addr); }

}  // namespace vista
