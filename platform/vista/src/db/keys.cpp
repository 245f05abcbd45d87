// Keys: finds and walks. A key position is the entry reached (value, address) or, after a failed
// find, the value searched; next and previous go on from it by value, so they still work after
// the entry there was deleted.
#include <cstring>

#include "db/ops.h"
#include "util/bytes.h"
#include "vista/vista.h"

namespace vista {

namespace {

// Landing on an entry moves two currencies at once: this key's position and the task's current
// record. Saving the tree's generation with the iterator lets key_move trust that iterator only
// while the tree is unchanged; the copy in `at` serves afterwards.
int16_t reach(Opener& op, int k, KeyTree::const_iterator it) {
  KeyPos& p = op.cur.keys[size_t(k)];
  p.state = KeyPos::Entry;
  p.at = *it;
  p.it = it;
  p.gen = op.db->key_gen[size_t(k)];
  op.cur.cur = it->addr;
  op.cur.last_key = k;
  return VS_OK;
}

}  // namespace

int16_t key_find(Opener& op, uint16_t key, const void* value, uint16_t size) {
  Database& db = *op.db;
  int k = db.dict.key_index(key);
  if (k < 0) return VS_BADKEY;
  if (!value) return VS_BADARG;
  const Key& kd = db.dict.keys[size_t(k)];
  // A longer buffer is accepted, but only the first kd.width bytes are searched.
  if (size < kd.width) return VS_BADSIZE;
  KeyEntry probe{std::string(static_cast<const char*>(value), kd.width), 0};
  const KeyTree& t = db.keys[size_t(k)];
  auto it = t.lower_bound(probe);
  // lower_bound gives the first entry not below the probe, which may hold a larger value, so
  // equality is tested separately under the key's collation.
  if (it != t.end() &&
      compare_values(kd, db.coll, reinterpret_cast<const uint8_t*>(it->value.data()),
                     reinterpret_cast<const uint8_t*>(probe.value.data())) == 0)
    return reach(op, k, it);
  // A miss leaves the current record alone but still makes this the last key used, so key_value
  // answers VS_NOENTRY until an entry is reached.
  KeyPos& p = op.cur.keys[size_t(k)];
  p.state = KeyPos::Between;
  p.at = std::move(probe);
  op.cur.last_key = k;
  return VS_NOTFOUND;
}

int16_t key_move(Opener& op, uint16_t key, int how) {
  Database& db = *op.db;
  int k = db.dict.key_index(key);
  if (k < 0) return VS_BADKEY;
  const KeyTree& t = db.keys[size_t(k)];
  const KeyPos& p = op.cur.keys[size_t(k)];
  // With no position yet, next starts at the first entry and previous at the last.
  if (p.state == KeyPos::None && how == 1) how = 0;
  if (p.state == KeyPos::None && how == -1) how = 2;
  // An entry reached since the tree last changed is stepped from in place.
  const bool fresh = p.state == KeyPos::Entry && p.gen == db.key_gen[size_t(k)];
  KeyTree::const_iterator it;
  switch (how) {
    case 0:
      it = t.begin();
      break;
    case 2:
      if (t.empty()) return VS_NOTFOUND;
      it = std::prev(t.end());
      break;
    case 1:
      // With entries 10, 20, 30 and a failed find of 25, upper_bound gives 30 for next; for
      // previous, lower_bound also gives 30 and the step back reaches 20.
      it = fresh ? std::next(p.it) : t.upper_bound(p.at);
      break;
    default:
      it = fresh ? p.it : t.lower_bound(p.at);
      if (it == t.begin()) return VS_NOTFOUND;
      --it;
      break;
  }
  // Running off the end, or asking for the first entry of an empty tree, changes no position, so a
  // later move starts from the same place.
  if (it == t.end()) return VS_NOTFOUND;
  return reach(op, k, it);
}

int16_t key_value(Opener& op, void* buf, uint16_t size) {
  if (!buf) return VS_BADARG;
  if (op.cur.last_key < 0) return VS_NOENTRY;
  const KeyPos& p = op.cur.keys[size_t(op.cur.last_key)];
  if (p.state != KeyPos::Entry) return VS_NOENTRY;
  if (size < p.at.value.size()) return VS_BADSIZE;
  std::memcpy(buf, p.at.value.data(), p.at.value.size());
  return VS_OK;
}

int16_t key_store(Opener& op, uint16_t key, bool store) {
  Database& db = *op.db;
  uint8_t* s = db.record(op.cur.cur);
  if (!s) return VS_NOCUR;
  int k = db.dict.key_index(key);
  if (k < 0) return VS_BADKEY;
  const Key& kd = db.dict.keys[size_t(k)];
  const RecordType* rt = db.type_of(s);
  // Only an optional key belonging to the current record's type can be switched; kd.type counts
  // types from zero, hence the subtraction.
  if (!kd.optional || kd.type != rt->number - kFirstType) return VS_BADKEY;
  uint32_t bit = 1u << kd.opt_bit;
  bool stored = get_u32(s + 8) & bit;
  if (stored == store) return VS_KEYABSENT;
  Mutation m(op);
  s = m.touch(op.cur.cur);
  KeyEntry e{db.key_value(kd, s + rt->data_offset), op.cur.cur};
  // The mask bit and the tree entry change in one Mutation, because update_keys and drop_keys rely
  // on the bit to know whether an entry exists. With opt_bit 2, removing turns mask 5 into 1.
  put_u32(s + 8, store ? get_u32(s + 8) | bit : get_u32(s + 8) & ~bit);
  if (store)
    m.key_add(k, std::move(e));
  else
    m.key_del(k, e);
  return m.finish();
}

}  // namespace vista
