// Sets: owners and members, connection order, walks. Owner pointers of a record are {first, last,
// count}, member pointers {owner, prev, next}; a system-owned set keeps its heads in the header
// of the database's first data file.
#include <algorithm>
#include <cstring>

#include "db/ops.h"
#include "util/bytes.h"
#include "vista/vista.h"

namespace vista {

void unlink_member(Mutation& m, Database& db, size_t s, uint32_t addr);

namespace {

// The index is written only when the set exists, so callers test the returned pointer before they
// use it. Set number 20003 gives index 3.
const Set* set_of(Database& db, uint16_t set, size_t* index) {
  const Set* st = db.dict.set(set);
  if (st) *index = set - kFirstSet;
  return st;
}

bool is_member_type(const Set& st, uint16_t type) {
  // Member lists hold record type positions, not type numbers: type 10002 is looked up as 2.
  return std::find(st.members.begin(), st.members.end(), uint16_t(type - kFirstType)) != st.members.end();
}

// The current owner's pointers, or nullptr when there is no live owner.
uint8_t* owner_of(Opener& op, size_t s) { return op.db->owner_ptrs(op.cur.sets[s].owner, s); }

// A successful step moves two currencies together, the set's member and the current record. The
// set's owner stays as it was.
int16_t reach_member(Opener& op, size_t s, uint32_t addr) {
  SetCur& sc = op.cur.sets[s];
  sc.member = addr;
  sc.gap = false;
  op.cur.cur = addr;
  return VS_OK;
}

// Clearing both the member and the gap means the next step starts afresh from an end of the set.
// The current record is left alone.
int16_t at_end(Opener& op, size_t s) {
  SetCur& sc = op.cur.sets[s];
  sc.member = 0;
  sc.gap = false;
  return VS_END;
}

}  // namespace

int16_t set_owner(Opener& op, uint16_t set, const uint32_t* addr) {
  size_t s;
  const Set* st = set_of(*op.db, set, &s);
  if (!st) return VS_BADSET;
  uint32_t a = addr ? *addr : op.cur.cur;
  uint8_t* slot = op.db->record(a);
  // A null address means the current record, so the same failed lookup is reported differently for
  // each source.
  if (!slot) return addr ? VS_BADADDR : VS_NOCUR;
  // A system-owned set has owner -1 and no record can be made its owner. For other sets the record
  // must be of the one owner type.
  if (st->owner < 0 || op.db->type_of(slot)->number != kFirstType + st->owner) return VS_BADSET;
  // Changing owner drops the old member and gap, which belonged to another chain; the next move
  // then begins at an end of the new one.
  op.cur.sets[s] = SetCur{a, 0, false, 0, 0};
  return VS_OK;
}

int16_t set_owner_to_cur(Opener& op, uint16_t set) {
  size_t s;
  const Set* st = set_of(*op.db, set, &s);
  if (!st) return VS_BADSET;
  if (st->owner < 0) return VS_SYSOWNER;
  uint32_t o = op.cur.sets[s].owner;
  // The remembered owner may be unset or deleted by now, so it is looked up again before it
  // becomes the current record.
  if (!op.db->record(o)) return VS_NOOWNER;
  op.cur.cur = o;
  return VS_OK;
}

int16_t set_member(Opener& op, uint16_t set, bool from_cur, const uint32_t* addr) {
  size_t s;
  const Set* st = set_of(*op.db, set, &s);
  if (!st) return VS_BADSET;
  // With neither source given the call only clears the position and keeps the owner. When from_cur
  // is set, addr is ignored.
  if (!from_cur && !addr) {
    op.cur.sets[s].member = 0;
    op.cur.sets[s].gap = false;
    return VS_OK;
  }
  uint32_t a = from_cur ? op.cur.cur : *addr;
  uint8_t* slot = op.db->record(a);
  if (!slot) return from_cur ? VS_NOCUR : VS_BADADDR;
  if (!is_member_type(*st, op.db->type_of(slot)->number)) return VS_BADSET;
  uint8_t* mp = op.db->member_ptrs(a, s);
  // Owner 0 marks a record that is not connected; the set's currency is left unchanged then.
  if (get_u32(mp) == 0) return VS_END;
  SetCur& sc = op.cur.sets[s];
  // The owner comes from the record itself, so this can also switch the set to another owner.
  sc.owner = get_u32(mp);
  sc.member = a;
  sc.gap = false;
  return VS_OK;
}

int16_t set_member_addr(Opener& op, uint16_t set, uint32_t* addr) {
  size_t s;
  if (!set_of(*op.db, set, &s)) return VS_BADSET;
  if (!addr) return VS_BADARG;
  uint32_t m = op.cur.sets[s].member;
  if (!op.db->record(m)) return VS_NOMEMBER;
  *addr = m;
  return VS_OK;
}

// The direction is 0 for first, 2 for last, 1 for next and -1 for previous. Links are read from
// the records at each call, so changes made between calls are seen.
int16_t set_move(Opener& op, uint16_t set, int how) {
  Database& db = *op.db;
  size_t s;
  if (!set_of(db, set, &s)) return VS_BADSET;
  uint8_t* o = owner_of(op, s);
  if (!o) return VS_NOOWNER;
  SetCur& sc = op.cur.sets[s];
  uint32_t owner = sc.owner;
  auto in_set = [&](uint32_t a) {
    uint8_t* mp = db.member_ptrs(a, s);
    return mp && get_u32(mp) == owner;
  };
  if (sc.member && !in_set(sc.member)) sc.member = 0;  // left the set under another task
  uint32_t target = 0;
  // Without a member or a gap, next means first and previous means last. After the last member of
  // A, B a further next gives VS_END, and the one after that gives A again.
  if (how == 0 || (how == 1 && !sc.member && !sc.gap)) {
    target = get_u32(o);
  } else if (how == 2 || (how == -1 && !sc.member && !sc.gap)) {
    target = get_u32(o + 4);
  } else if (sc.member) {
    target = get_u32(db.member_ptrs(sc.member, s) + (how == 1 ? 8 : 4));
  } else {
    // In a gap the walk goes on from the remembered neighbours. They may have left this owner
    // since, so a neighbour no longer in the set counts as the end.
    target = how == 1 ? sc.gap_next : sc.gap_prev;
    if (target && !in_set(target)) target = 0;
  }
  if (!target) return at_end(op, s);
  return reach_member(op, s, target);
}

int16_t set_connect(Opener& op, uint16_t set) {
  Database& db = *op.db;
  size_t s;
  const Set* st = set_of(db, set, &s);
  if (!st) return VS_BADSET;
  uint32_t addr = op.cur.cur;
  uint8_t* slot = db.record(addr);
  if (!slot) return VS_NOCUR;
  uint16_t type = db.type_of(slot)->number;
  if (!is_member_type(*st, type)) return VS_BADSET;
  uint32_t owner = op.cur.sets[s].owner;
  if (!owner_of(op, s)) return VS_NOOWNER;
  // A record has one set of member pointers per set, so it can have only one owner there at a
  // time. Connecting it twice would overwrite live links.
  if (get_u32(db.member_ptrs(addr, s)) != 0) return VS_ISMEMBER;
  // The member after which it goes (0: at the front).
  uint32_t after = get_u32(owner_of(op, s) + 4);
  auto type_at = [&](uint32_t m) { return db.type_of(db.record(m))->number; };
  // Types numbered below the threshold stay together at the front, in the order they were
  // connected. With threshold 10002 and members of types 10000, 10000, 10003, a new 10001 goes
  // after the second 10000.
  if (st->order == SetOrder::Typed && type < st->typed_threshold) {
    after = 0;
    for (uint32_t m = get_u32(owner_of(op, s)); m && type_at(m) < st->typed_threshold;
         m = get_u32(db.member_ptrs(m, s) + 8))
      after = m;
  } else if (st->order == SetOrder::Typed) {
    // Other types go right after the current member, provided it belongs to this owner and is not
    // one of the front types. Otherwise the last member, chosen above, stands.
    uint32_t c = op.cur.sets[s].member;
    uint8_t* cp = db.member_ptrs(c, s);
    if (cp && get_u32(cp) == owner && type_at(c) >= st->typed_threshold) after = c;
  }
  Mutation m(op);
  uint8_t* op_ = m.touch_owner(owner, s);
  // The successor is read before any link changes, while the chain is still the old one.
  uint32_t next = after ? get_u32(db.member_ptrs(after, s) + 8) : get_u32(op_);
  uint8_t* mp = m.touch_member(addr, s);
  put_u32(mp, owner);
  put_u32(mp + 4, after);
  put_u32(mp + 8, next);
  // Each neighbour that exists gets its link changed; where there is none, the owner's first or
  // last pointer takes its place. In an empty set after and next are both 0, so the new member
  // becomes first and last.
  if (after)
    put_u32(m.touch_member(after, s) + 8, addr);
  else
    put_u32(op_, addr);
  if (next)
    put_u32(m.touch_member(next, s) + 4, addr);
  else
    put_u32(op_ + 4, addr);
  put_u32(op_ + 8, get_u32(op_ + 8) + 1);
  // The currency moves only once the change has gone through, so a failed finish leaves the
  // position where it was.
  if (int16_t r = m.finish(); r != VS_OK) return r;
  op.cur.sets[s].member = addr;
  op.cur.sets[s].gap = false;
  return VS_OK;
}

// This detaches the set's current member, not the current record, which may be a different one. On
// success the detached record becomes current.
int16_t set_disconnect(Opener& op, uint16_t set) {
  Database& db = *op.db;
  size_t s;
  if (!set_of(db, set, &s)) return VS_BADSET;
  uint32_t addr = op.cur.sets[s].member;
  uint8_t* mp = db.member_ptrs(addr, s);
  if (!mp || get_u32(mp) == 0) return VS_END;
  Mutation m(op);
  unlink_member(m, db, s, addr);
  if (int16_t r = m.finish(); r != VS_OK) return r;
  op.cur.cur = addr;
  return VS_OK;
}

int16_t set_find_owner(Opener& op, uint16_t set) {
  Database& db = *op.db;
  size_t s;
  const Set* st = set_of(db, set, &s);
  if (!st) return VS_BADSET;
  uint8_t* slot = db.record(op.cur.cur);
  if (!slot) return VS_NOCUR;
  if (!is_member_type(*st, db.type_of(slot)->number)) return VS_BADSET;
  uint32_t owner = get_u32(db.member_ptrs(op.cur.cur, s));
  if (owner == 0) return VS_END;
  SetCur& sc = op.cur.sets[s];
  sc.owner = owner;
  sc.member = op.cur.cur;
  sc.gap = false;
  // The system has no record to make current, so the current record stays. The set's owner and
  // member have been updated even though the result is not VS_OK.
  if (owner == kSystemAddr) return VS_SYSOWNER;
  op.cur.cur = owner;
  return VS_OK;
}

int16_t set_count(Opener& op, uint16_t set, uint32_t* count) {
  size_t s;
  if (!set_of(*op.db, set, &s)) return VS_BADSET;
  if (!count) return VS_BADARG;
  uint8_t* o = owner_of(op, s);
  if (!o) return VS_NOOWNER;
  *count = get_u32(o + 8);
  return VS_OK;
}

int16_t set_is_member(Opener& op, uint16_t set) {
  size_t s;
  if (!set_of(*op.db, set, &s)) return VS_BADSET;
  if (!op.db->record(op.cur.cur)) return VS_NOCUR;
  uint8_t* mp = op.db->member_ptrs(op.cur.cur, s);
  // A record whose type cannot be a member has no pointers here and answers VS_END, not VS_BADSET.
  return mp && get_u32(mp) != 0 ? VS_OK : VS_END;
}

int16_t set_is_owner(Opener& op, uint16_t set) {
  size_t s;
  if (!set_of(*op.db, set, &s)) return VS_BADSET;
  if (!op.db->record(op.cur.cur)) return VS_NOCUR;
  uint8_t* o = op.db->owner_ptrs(op.cur.cur, s);
  // An owner counts as one only while it has members: a count of 0 gives VS_END.
  return o && get_u32(o + 8) != 0 ? VS_OK : VS_END;
}

}  // namespace vista
