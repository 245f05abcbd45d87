// Locks on record types, sets and keys, kept per database and shared by the tasks of the process.
// One lock per (task, item); a stronger request upgrades it. Between tasks only 'r' shares with
// 'r'. A refusal answers at once. In modes "o" and "x" (one user) every request is granted and
// recorded, so that the status calls still answer it.
#include <vector>

#include "api/task.h"
#include "db/ops.h"
#include "util/bytes.h"
#include "vista/vista.h"
#include "winplat/env.h"

namespace vista {

namespace {

int strength(char k) {
  switch (k) {
    case 'r': return 1;
    case 'w':
    case 'k': return 2;
    case 'x': return 3;
    default: return 0;
  }
}

int16_t check_item(Database& db, LockSpace space, uint16_t item) {
  switch (space) {
    case LockSpace::Type: return db.dict.type(item) ? VS_OK : VS_BADTYPE;
    case LockSpace::Set: return db.dict.set(item) ? VS_OK : VS_BADSET;
    case LockSpace::Key: return db.dict.key(item) ? VS_OK : VS_BADKEY;
  }
  return VS_BADARG;
}

// Shared mode: takes the item's lock file for the task, shared for 'r', else exclusive, without
// waiting. Another process's lock answers false. An upgrade that fails keeps the read lock.
bool lock_file(Database& db, HeldLock& held, LockSpace space, uint16_t item, char kind) {
  if (db.mode != 's') return true;
  bool exclusive = kind != 'r';
  if (held.file) {
    if (!exclusive || held.kind != 'r') return true;
    if (held.file->lock(true, false)) return true;
    (void)held.file->lock(false, false);
    return false;
  }
  static const char kSpace[] = {'t', 's', 'k'};
  std::string path = db.paths.lock_dir + "/" + db.dict.name + ".vlk." + kSpace[int(space)] + std::to_string(item);
  auto f = win::env().open(path, win::EnvOpen::Read | win::EnvOpen::Write | win::EnvOpen::Create);
  if (!f || !(*f)->lock(exclusive, false)) return false;
  held.file = std::move(*f);
  return true;
}

// Whether the task may hold `kind` on the item, given the others' locks.
bool grantable(Database& db, uint32_t task, LockSpace space, uint16_t item, char kind) {
  if (db.mode != 's') return true;
  auto it = db.locks.find({space, item});
  if (it == db.locks.end()) return true;
  for (auto& [t, held] : it->second)
    if (t != task && !(held.kind == 'r' && kind == 'r')) return false;
  return true;
}

// Grants the lock (grantable() said yes within the process); false when another process holds
// the item, with nothing changed.
bool grant(Opener& op, LockSpace space, uint16_t item, char kind) {
  auto& holders = op.db->locks[{space, item}];
  auto it = holders.find(op.task->id);
  if (it == holders.end()) {
    HeldLock h{kind, op.task->in_txn, nullptr};
    if (!lock_file(*op.db, h, space, item, kind)) {
      if (holders.empty()) op.db->locks.erase({space, item});
      return false;
    }
    holders[op.task->id] = std::move(h);
  } else if (strength(kind) > strength(it->second.kind)) {
    if (!lock_file(*op.db, it->second, space, item, kind)) return false;
    it->second.kind = kind;
  }
  return true;
}

}  // namespace

int16_t lock_item(Opener& op, LockSpace space, uint16_t item, char kind) {
  if (int16_t s = check_item(*op.db, space, item); s != VS_OK) return s;
  if (!strength(kind)) return VS_BADARG;
  if (!grantable(*op.db, op.task->id, space, item, kind)) return VS_LOCKED;
  return grant(op, space, item, kind) ? VS_OK : VS_LOCKED;
}

int16_t lock_status(Opener& op, LockSpace space, uint16_t item, char* kind) {
  if (int16_t s = check_item(*op.db, space, item); s != VS_OK) return s;
  if (!kind) return VS_BADARG;
  *kind = 'f';
  auto it = op.db->locks.find({space, item});
  if (it != op.db->locks.end())
    if (auto h = it->second.find(op.task->id); h != it->second.end()) *kind = h->second.kind;
  return VS_OK;
}

int16_t lock_free(Opener& op, LockSpace space, uint16_t item) {
  if (int16_t s = check_item(*op.db, space, item); s != VS_OK) return s;
  auto it = op.db->locks.find({space, item});
  if (it != op.db->locks.end()) {
    it->second.erase(op.task->id);
    if (it->second.empty()) op.db->locks.erase(it);
  }
  return VS_OK;
}

int16_t lock_group(Opener& op, int16_t count, const void* reqs) {
  if (count < 0 || (count > 0 && !reqs)) return VS_BADARG;
  auto* p = static_cast<const uint8_t*>(reqs);
  struct Req {
    LockSpace space;
    uint16_t item;
    char kind;
  };
  std::vector<Req> list;
  for (int i = 0; i < count; ++i) {
    uint16_t item = get_u16(p + 3 * i);
    char kind = char(p[3 * i + 2]);
    LockSpace space = item >= kFirstSet ? LockSpace::Set : LockSpace::Type;
    if (int16_t s = check_item(*op.db, space, item); s != VS_OK) return s;
    if (!strength(kind)) return VS_BADARG;
    list.push_back({space, item, kind});
  }
  for (const Req& r : list)
    if (!grantable(*op.db, op.task->id, r.space, r.item, r.kind)) return VS_LOCKED;
  // Another process may still refuse one: then what this request took is given back.
  std::vector<std::pair<const Req*, char>> done;  // request, kind held before (0: none)
  for (const Req& r : list) {
    auto& holders = op.db->locks[{r.space, r.item}];
    auto it = holders.find(op.task->id);
    char before = it == holders.end() ? 0 : it->second.kind;
    if (holders.empty()) op.db->locks.erase({r.space, r.item});
    if (grant(op, r.space, r.item, r.kind)) {
      done.push_back({&r, before});
      continue;
    }
    for (auto d = done.rbegin(); d != done.rend(); ++d) {
      auto& h = op.db->locks[{d->first->space, d->first->item}];
      if (d->second == 0) {
        h.erase(op.task->id);
        if (h.empty()) op.db->locks.erase({d->first->space, d->first->item});
      } else {
        HeldLock& held = h[op.task->id];
        if (held.file && d->second == 'r' && held.kind != 'r') (void)held.file->lock(false, false);
        held.kind = d->second;
      }
    }
    return VS_LOCKED;
  }
  return VS_OK;
}

void release_locks(Opener& op, bool txn_only) {
  auto& locks = op.db->locks;
  for (auto it = locks.begin(); it != locks.end();) {
    auto h = it->second.find(op.task->id);
    if (h != it->second.end() && (!txn_only || h->second.in_txn)) it->second.erase(h);
    it = it->second.empty() ? locks.erase(it) : std::next(it);
  }
}

}  // namespace vista
