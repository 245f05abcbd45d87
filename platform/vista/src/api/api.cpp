// The engine's calls: argument checks, task and database lookup, then the operation.
#include <algorithm>
#include <cstring>
#include <map>

#include "api/paths.h"
#include "api/task.h"
#include "db/ops.h"
#include "vista/control.h"
#include "vista/vista.h"
#include "winplat/casemap.h"
#include "winplat/log.h"

using namespace vista;

namespace {

// Turns the engine's C calls into operations on tasks and open databases. A typical call passes
// through with_task or with_db, which let a waiting injection answer first, look up the task (and
// the database by number), run a small lambda and log the status; task open, task close and
// address building bypass both. Record, key, set and lock lambdas only forward to the operations
// on an Opener, the link between one task and one database. Opening, closing, commit and abort are
// written out here, and share a process-wide registry that lets tasks in mode "s" work on the same
// Database object.
constexpr const char* kLog = "vista";

// Keyed by the real path of the dictionary. The pointers are weak, so the registry keeps no
// database alive: the openers own it, and an entry whose last opener has gone yields null from
// lock().
std::map<std::string, std::weak_ptr<Database>>& open_dbs() {
  static std::map<std::string, std::weak_ptr<Database>> m;
  return m;
}

// countdown is the number of calls still to come, including the one that gets the status. With 3,
// two calls run normally (3 to 2, 2 to 1) and the third reaches 0 and is answered with status.
struct Injection {
  int countdown;
  int16_t status;
};
std::map<int, Injection>& injections() {
  static std::map<int, Injection> m;
  return m;
}

// Must agree with whether the injections map is non-empty; it spares normal calls the map lookup.
// Each place that changes the map updates it.
bool g_injecting = false;  // any injection waiting

// True (with the status) when an injection for this call is due.
bool injected(int ord, int16_t* status) {
  if (!g_injecting) return false;
  auto it = injections().find(ord);
  // The decrement happens only for a matching ordinal, so calls of other ordinals do not use up
  // the count.
  if (it == injections().end() || --it->second.countdown > 0) return false;
  *status = it->second.status;
  injections().erase(it);
  g_injecting = !injections().empty();
  return true;
}

// The calls that change a database.
bool writes(int ord) {
  // A call whose operation changes records, keys or sets has to be listed here, or with_db runs it
  // after a mere refresh and without begin_write. 88 is listed because it clears a bit in the
  // record. 127 must stay out: its operation may destroy the database, and with_db would then call
  // end_write on it.
  switch (ord) {
    case 6: case 14: case 33: case 34: case 38: case 39: case 54: case 65: case 67: case 85: case 88:
      return true;
    default:
      return false;
  }
}

// Runs op on the task's database number db. In shared mode the database is brought up to date
// first, and a write runs under the writer lock.
template <class F>
int16_t with_db(int ord, VS_TASK* area, int16_t db, F op, int arg = -1) {
  // The injection is tested before the task and the database number, so an injected status is
  // answered even for a closed task or a bad number, and nothing is refreshed or locked.
  Task* t = find_task(area);
  int16_t s;
  if (injected(ord, &s))
    ;
  else if (!t)
    s = VS_BADTASK;
  else if (Opener* o = t->db(db)) {
    Database& d = *o->db;
    // op runs only if the preparation succeeded; otherwise its failure becomes the status.
    // end_write follows on both paths, so begin_write always has its counterpart. Within a
    // transaction the lock has to last longer, which is why VsTxEnd and abort_tx call end_write
    // again once the transaction is over.
    win::Status ready = writes(ord) ? d.begin_write() : d.refresh();
    s = ready ? op(*o) : status_of(ready);
    if (writes(ord)) d.end_write();
  } else {
    s = VS_BADDB;
  }
  // arg is the record type, set, key or field number for the log; the default -1 leaves the item
  // part out. From here on only t is used, since 127 has destroyed the opener by now.
  if (arg >= 0)
    WIN_LOG(kLog, "%d task=%u db=%d item=%d -> %d", ord, t ? t->id : 0, db, arg, s);
  else
    WIN_LOG(kLog, "%d task=%u db=%d -> %d", ord, t ? t->id : 0, db, s);
  return s;
}

// The counterpart of with_db for calls on the whole task. It neither refreshes a database nor
// takes a writer lock, so an op that touches databases must see to that itself, as close_one does.
template <class F>
int16_t with_task(int ord, VS_TASK* area, F op) {
  Task* t = find_task(area);
  int16_t s;
  if (!injected(ord, &s)) s = t ? op(*t) : VS_BADTASK;
  WIN_LOG(kLog, "%d task=%u -> %d", ord, t ? t->id : 0, s);
  return s;
}

// s must not be null, so callers check it first. Shorter texts are kept whole; the limit counts
// bytes.
std::string cut(const char* s, size_t n) {
  std::string v(s);
  return v.substr(0, std::min(v.size(), n));
}

// Detaches database n from the task. Later databases move down: with 0, 1 and 2 open, closing 1
// turns 2 into 1. A failed checkpoint is reported, but the database is closed all the same.
int16_t close_one(Task& t, size_t n) {
  Opener* o = t.dbs[n].get();
  release_locks(*o, false);
  Database& db = *o->db;
  // The database holds plain pointers to openers that the tasks own, so this one must be taken out
  // before the erase below destroys it.
  db.openers.erase(std::find(db.openers.begin(), db.openers.end(), o));
  int16_t status = VS_OK;
  // Only the last opener checkpoints and drops the registry entry; until then other tasks still
  // work on the same object.
  if (db.openers.empty()) {
    win::Status s = db.begin_write();
    if (s) s = db.checkpoint();
    db.end_write();
    if (!s) status = status_of(s);
    open_dbs().erase(db.id);
  }
  // This may free the Database as well, so neither o nor db may be used afterwards.
  t.dbs.erase(t.dbs.begin() + long(n));
  // Mode 0 means no database is open; the next VsOpen is then free to choose another mode.
  if (t.dbs.empty()) t.mode = 0;
  return status;
}

// Undoes the task's writes in each of its databases, and is also how VsTaskClose ends an open
// transaction. The undo comes first, while the transaction's locks are still held, and end_write
// last. Databases that VsTxEnd has already committed have an empty undo list, so their changes
// stay.
int16_t abort_tx(Task& t) {
  for (auto& o : t.dbs) {
    apply_undo(*o->db, o->txn_undo);
    o->txn = 0;
    release_locks(*o, true);
    // The undo may have removed records that the currency points to, such as ones created in this
    // transaction.
    o->cur.reset(o->db->dict);
    o->db->end_write();
  }
  t.in_txn = false;
  return VS_OK;
}

// Shared by VsOpen and VsOpenMore. The task and the registry change only after the database has
// been found or opened, so a failure leaves both as they were.
int16_t open_db(Task& t, const char* path, char mode) {
  if (!path || !*path) return VS_BADARG;
  if (t.dbs.size() >= 64) return VS_TOOMANY;
  std::string p = path;
  // A directory in path counts for this open only; dict_dir is not changed. "C:\data\app.dbd"
  // gives the directory "C:\data" and the name "app"; a path that ends in a separator leaves no
  // name and is refused.
  size_t cut_at = p.find_last_of("\\/");
  std::string dir = cut_at == std::string::npos ? t.dict_dir : p.substr(0, cut_at);
  std::string name = cut_at == std::string::npos ? p : p.substr(cut_at + 1);
  if (name.size() > 4 && win::casemap::equal_nocase(name.substr(name.size() - 4), ".dbd"))
    name.resize(name.size() - 4);
  if (name.empty()) return VS_BADARG;
  // A data, log or lock directory that was not set falls back to the dictionary's directory.
  auto pick = [&](const std::string& d) { return to_linux_path(d.empty() ? dir : d); };
  OpenPaths paths;
  std::string ddir = to_linux_path(dir);
  paths.dictionary = find_in_dir(ddir, name + ".dbd");
  paths.data_dir = pick(t.data_dir);
  paths.log_dir = pick(t.log_dir);
  paths.lock_dir = pick(t.lock_dir);
  std::string uname = win::casemap::upper(name);
  // Only mappings made for this dictionary name are taken over, by file number. They are copied
  // now, so a later VsMapFile does not affect a database that is already open.
  for (auto& [k, v] : t.mapped)
    if (k.first == uname) paths.mapped[k.second] = v;
  // Data files are looked up without regard to case as well.
  std::shared_ptr<Database> db;
  // The real path makes different spellings of one dictionary meet in the same registry entry. It
  // also requires the dictionary to exist.
  auto real = win::env().real_path(paths.dictionary);
  if (!real) return VS_NOFILE;
  // Within the process a database is shared only if it was opened in "s" and is asked for in "s".
  // Any other pair is refused, even when the same task asks twice. An expired entry gives null and
  // the database is opened afresh.
  if (auto it = open_dbs().find(*real); it != open_dbs().end()) {
    db = it->second.lock();
    if (db && (db->mode != 's' || mode != 's')) return VS_DBLOCKED;
  }
  if (!db) {
    auto r = Database::open(paths, mode);
    if (!r) {
      WIN_LOG(kLog, "open %s: %s", paths.dictionary.c_str(), r.status().to_string().c_str());
      if (r.error() == win::Error::InvalidArgument) return VS_MISMATCH;
      return status_of(r.status());
    }
    db = *r;
    db->id = *real;
    open_dbs()[*real] = db;
  }
  // Each open gets its own Opener, and with it its own currency and locks, even on a shared
  // Database. It lives on the heap because db->openers keeps its address while t.dbs may move its
  // elements as it grows.
  auto o = std::make_unique<Opener>();
  o->task = &t;
  o->db = db;
  o->cur.reset(db->dict);
  db->openers.push_back(o.get());
  t.dbs.push_back(std::move(o));
  if (t.mode == 0) t.mode = mode;
  return VS_OK;
}

}  // namespace

VISTA_API int16_t VsTaskOpen(VS_TASK* task) {
  if (!task) return VS_BADARG;
  // An area that already names an open task is refused, since a second create_task would overwrite
  // the handle and leave the first task out of reach.
  if (find_task(task)) return VS_TASKBUSY;
  Task* t = create_task(task);
  WIN_LOG(kLog, "1 task=%u -> 0", t->id);
  return VS_OK;
}

VISTA_API int16_t VsTaskClose(VS_TASK* task) {
  Task* t = find_task(task);
  if (!t) return VS_BADTASK;
  // The abort must precede the closing loop, because it needs the openers and their undo lists.
  if (t->in_txn) (void)abort_tx(*t);
  int16_t s = VS_OK;
  // Closing from the back avoids renumbering. A failure does not stop the loop, so the task is
  // always destroyed; the status is that of the last failure.
  while (!t->dbs.empty())
    if (int16_t r = close_one(*t, t->dbs.size() - 1); r != VS_OK) s = r;
  // Logged before destroy_task, as t is not valid after it.
  WIN_LOG(kLog, "2 task=%u -> %d", t->id, s);
  destroy_task(task);
  return s;
}

VISTA_API int16_t VsTaskName(const char* name, VS_TASK* task) {
  return with_task(131, task, [&](Task& t) -> int16_t {
    if (!name) return VS_BADARG;
    t.name = cut(name, 8);
    return VS_OK;
  });
}

VISTA_API int16_t VsTaskOptions(uint16_t options, VS_TASK* task) {
  return with_task(132, task, [&](Task& t) -> int16_t {
    t.options = options;
    return VS_OK;
  });
}

// An identifier is claimed in two steps: the tasks of this process are compared directly, then a
// locked file named after the identifier keeps other processes out. Comparison is in upper case
// over the first 8 bytes, so "anna" and "ANNA" collide.
VISTA_API int16_t VsRegisterUser(const char* id, VS_TASK* task) {
  return with_task(128, task, [&](Task& t) -> int16_t {
    if (!id || !*id) return VS_BADARG;
    std::string uid = win::casemap::upper(cut(id, 8));
    if (uid == t.registered) return VS_OK;
    for (Task* other : all_tasks())
      if (other != &t && other->registered == uid) return VS_INUSE;
    // A failure to make the directory is not answered here; it shows up when the file cannot be
    // opened.
    std::string dir = registry_dir();
    (void)win::env().make_dir(dir);
    std::string safe;
    // The cast matters: isalnum is undefined for negative char values, which bytes above 127 can
    // be.
    for (char c : uid) safe += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    char hex[8];
    // Appending the bytes in hex keeps names distinct after the replacement above: "A-B" becomes
    // "A_B412D42" and "A_B" becomes "A_B415F42".
    for (unsigned char c : uid) std::snprintf(hex, sizeof hex, "%02X", c), safe += hex;
    auto f = win::env().open(dir + "/" + safe + ".uid",
                             win::EnvOpen::Read | win::EnvOpen::Write | win::EnvOpen::Create);
    if (!f) return VS_IOERROR;
    if (win::Status s = (*f)->lock(true, false); !s) return s.error() == win::Error::Busy ? VS_INUSE : VS_IOERROR;
    // The task keeps the file open, since the lock lives as long as the handle. Both fields change
    // only after the lock is won, so a refused request leaves an earlier identifier in force.
    t.user_lock = std::move(*f);
    t.registered = uid;
    return VS_OK;
  });
}

VISTA_API int16_t VsUserId(const char* id, VS_TASK* task) {
  return with_task(32, task, [&](Task& t) -> int16_t {
    if (!id) return VS_BADARG;
    t.user = cut(id, 8);
    return VS_OK;
  });
}

VISTA_API int16_t VsPageBuffers(int16_t pages, int16_t size, VS_TASK* task) {
  return with_task(121, task, [&](Task&) -> int16_t { return pages < 0 || size < 0 ? VS_BADARG : VS_OK; });
}

VISTA_API int16_t VsFileLimit(int16_t files, VS_TASK* task) {
  return with_task(122, task, [&](Task&) -> int16_t { return files < 1 || files > 64 ? VS_BADARG : VS_OK; });
}

// One body for four calls; field selects the Task member to set. Databases already open keep the
// paths they were opened with.
static int16_t set_dir(int ord, const char* dir, VS_TASK* task, std::string Task::*field) {
  return with_task(ord, task, [&](Task& t) -> int16_t {
    if (!dir) return VS_BADARG;
    // Trailing separators are removed, but a root keeps its own: "C:\data\" becomes "C:\data",
    // while "C:\" and "/" stay as they are. An empty text is accepted and makes open_db use its
    // fallback.
    std::string d = dir;
    while (d.size() > 1 && (d.back() == '\\' || d.back() == '/') && d[d.size() - 2] != ':') d.pop_back();
    t.*field = d;
    return VS_OK;
  });
}

VISTA_API int16_t VsDictDir(const char* dir, VS_TASK* task) { return set_dir(31, dir, task, &Task::dict_dir); }
VISTA_API int16_t VsDataDir(const char* dir, VS_TASK* task) { return set_dir(28, dir, task, &Task::data_dir); }
VISTA_API int16_t VsLogDir(const char* dir, VS_TASK* task) { return set_dir(29, dir, task, &Task::log_dir); }
VISTA_API int16_t VsLockDir(const char* dir, VS_TASK* task) { return set_dir(30, dir, task, &Task::lock_dir); }

VISTA_API int16_t VsOpen(const char* path, const char* mode, VS_TASK* task) {
  return with_task(72, task, [&](Task& t) -> int16_t {
    if (!mode || (std::strcmp(mode, "o") && std::strcmp(mode, "x") && std::strcmp(mode, "s"))) return VS_BADARG;
    // Only for the first database, which fixes the task's mode; further ones come through
    // VsOpenMore, which reuses that mode.
    if (!t.dbs.empty()) return VS_BADARG;
    return open_db(t, path, mode[0]);
  });
}

VISTA_API int16_t VsOpenMore(const char* path, VS_TASK* task) {
  return with_task(126, task, [&](Task& t) -> int16_t {
    if (t.dbs.empty()) return VS_BADDB;
    return open_db(t, path, t.mode);
  });
}

VISTA_API int16_t VsCloseDb(VS_TASK* task, int16_t db) {
  return with_db(127, task, db, [&](Opener& o) -> int16_t {
    // Closing would discard the opener's undo list, and a later abort could no longer undo its
    // writes.
    if (o.task->in_txn) return VS_TASKBUSY;
    return close_one(*o.task, size_t(db));
  });
}

VISTA_API int16_t VsAfterOpen(VS_TASK* task) {
  return with_task(135, task, [](Task&) -> int16_t { return VS_OK; });
}

VISTA_API int16_t VsMapFile(const char* name, int16_t n, const char* path, VS_TASK* task) {
  return with_task(86, task, [&](Task& t) -> int16_t {
    if (!name || !path || !*name || !*path || n < 0 || n > 254) return VS_BADARG;
    std::string nm = name;
    if (nm.size() > 4 && win::casemap::equal_nocase(nm.substr(nm.size() - 4), ".dbd")) nm.resize(nm.size() - 4);
    // The name is stripped and put in upper case just as open_db does for its lookup; the two must
    // stay alike or mappings are not found.
    t.mapped[{win::casemap::upper(nm), n}] = to_linux_path(path);
    return VS_OK;
  });
}

// Unlike the end of a transaction, which passes true and frees only the locks taken in it, this
// frees the others too.
VISTA_API int16_t VsFreeAllLocks(VS_TASK* task) {
  return with_task(45, task, [](Task& t) -> int16_t {
    for (auto& o : t.dbs) release_locks(*o, false);
    return VS_OK;
  });
}

VISTA_API int16_t VsCurAddr(uint32_t* addr, VS_TASK* task, int16_t db) {
  return with_db(9, task, db, [&](Opener& o) { return cur_addr(o, addr); });
}
VISTA_API int16_t VsSetCur(uint32_t addr, VS_TASK* task, int16_t db) {
  return with_db(11, task, db, [&](Opener& o) { return set_cur(o, addr); });
}
VISTA_API int16_t VsCurType(uint16_t* type, VS_TASK* task, int16_t db) {
  return with_db(13, task, db, [&](Opener& o) { return cur_type(o, type); });
}
VISTA_API int16_t VsMakeAddr(int16_t file, uint32_t slot, uint32_t* addr) {
  // The slot has 24 bits, so its limit is 0xFFFFFF = 16,777,215, and slot 0 is not valid. File 2,
  // slot 5 gives 0x02000005.
  if (!addr || file < 0 || file > 254 || slot == 0 || slot > 0xFFFFFFu) return VS_BADARG;
  *addr = make_addr(uint8_t(file), slot);
  return VS_OK;
}

VISTA_API int16_t VsRecFirst(uint16_t type, VS_TASK* task, int16_t db) {
  return with_db(77, task, db, [&](Opener& o) { return rec_scan(o, type, 0); }, type);
}
VISTA_API int16_t VsRecNext(uint16_t type, VS_TASK* task, int16_t db) {
  return with_db(35, task, db, [&](Opener& o) { return rec_scan(o, type, 1); }, type);
}
// For rec_scan, -1 means last. key_move and set_move use -1 for previous and 2 for last, so the
// codes cannot be carried over from one to the other.
VISTA_API int16_t VsRecLast(uint16_t type, VS_TASK* task, int16_t db) {
  return with_db(78, task, db, [&](Opener& o) { return rec_scan(o, type, -1); }, type);
}
VISTA_API int16_t VsRecCreate(uint16_t type, const void* rec, uint16_t size, VS_TASK* task, int16_t db) {
  // A null rec is refused here because rec_create takes a null pointer as the request for an empty
  // record, which is how VsRecCreateEmpty calls it.
  return with_db(39, task, db, [&](Opener& o) -> int16_t { return rec ? rec_create(o, type, rec, size) : VS_BADARG; }, type);
}
VISTA_API int16_t VsRecCreateEmpty(uint16_t type, VS_TASK* task, int16_t db) {
  return with_db(67, task, db, [&](Opener& o) { return rec_create(o, type, nullptr, 0); }, type);
}
VISTA_API int16_t VsRecRead(void* buf, uint16_t size, VS_TASK* task, int16_t db) {
  return with_db(82, task, db, [&](Opener& o) { return rec_read(o, buf, size); });
}
VISTA_API int16_t VsRecWrite(const void* rec, uint16_t size, VS_TASK* task, int16_t db) {
  return with_db(85, task, db, [&](Opener& o) { return rec_write(o, rec, size); });
}
VISTA_API int16_t VsFieldRead(uint16_t field, void* buf, uint16_t size, VS_TASK* task, int16_t db) {
  return with_db(10, task, db, [&](Opener& o) { return field_read(o, field, buf, size); }, field);
}
VISTA_API int16_t VsFieldWrite(uint16_t field, const void* val, uint16_t size, VS_TASK* task, int16_t db) {
  return with_db(14, task, db, [&](Opener& o) { return field_write(o, field, val, size); }, field);
}
VISTA_API int16_t VsRecDelete(VS_TASK* task, int16_t db) {
  return with_db(33, task, db, [&](Opener& o) { return rec_delete(o, false); });
}
VISTA_API int16_t VsRecDisDelete(VS_TASK* task, int16_t db) {
  return with_db(34, task, db, [&](Opener& o) { return rec_delete(o, true); });
}
VISTA_API int16_t VsRecStamp(uint32_t* stamp, VS_TASK* task, int16_t db) {
  return with_db(48, task, db, [&](Opener& o) { return rec_stamp(o, stamp); });
}
VISTA_API int16_t VsCheckStamp(uint32_t addr, uint32_t stamp, VS_TASK* task, int16_t db) {
  return with_db(84, task, db, [&](Opener& o) { return check_stamp(o, addr, stamp); });
}
VISTA_API int16_t VsLockBitTest(VS_TASK* task, int16_t db) {
  return with_db(90, task, db, [&](Opener& o) { return lock_bit(o, false); });
}
VISTA_API int16_t VsLockBitClear(VS_TASK* task, int16_t db) {
  return with_db(88, task, db, [&](Opener& o) { return lock_bit(o, true); });
}

VISTA_API int16_t VsKeyFind(uint16_t key, const void* value, uint16_t size, VS_TASK* task, int16_t db) {
  return with_db(56, task, db, [&](Opener& o) { return key_find(o, key, value, size); }, key);
}
VISTA_API int16_t VsKeyFirst(uint16_t key, VS_TASK* task, int16_t db) {
  return with_db(58, task, db, [&](Opener& o) { return key_move(o, key, 0); }, key);
}
VISTA_API int16_t VsKeyNext(uint16_t key, VS_TASK* task, int16_t db) {
  return with_db(62, task, db, [&](Opener& o) { return key_move(o, key, 1); }, key);
}
VISTA_API int16_t VsKeyPrev(uint16_t key, VS_TASK* task, int16_t db) {
  return with_db(63, task, db, [&](Opener& o) { return key_move(o, key, -1); }, key);
}
VISTA_API int16_t VsKeyLast(uint16_t key, VS_TASK* task, int16_t db) {
  return with_db(59, task, db, [&](Opener& o) { return key_move(o, key, 2); }, key);
}
VISTA_API int16_t VsKeyValue(void* buf, uint16_t size, VS_TASK* task, int16_t db) {
  return with_db(64, task, db, [&](Opener& o) { return key_value(o, buf, size); });
}
VISTA_API int16_t VsKeyStore(uint16_t key, VS_TASK* task, int16_t db) {
  return with_db(65, task, db, [&](Opener& o) { return key_store(o, key, true); }, key);
}
VISTA_API int16_t VsKeyDelete(uint16_t key, VS_TASK* task, int16_t db) {
  return with_db(54, task, db, [&](Opener& o) { return key_store(o, key, false); }, key);
}

VISTA_API int16_t VsConnect(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(6, task, db, [&](Opener& o) { return set_connect(o, set); }, set);
}
VISTA_API int16_t VsDisconnect(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(38, task, db, [&](Opener& o) { return set_disconnect(o, set); }, set);
}
// A null address tells set_owner to take the current record; VsOwnerFromAddr passes the address of
// its own parameter, which is never null.
VISTA_API int16_t VsOwnerFromCur(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(102, task, db, [&](Opener& o) { return set_owner(o, set, nullptr); }, set);
}
VISTA_API int16_t VsOwnerFromAddr(uint16_t set, uint32_t addr, VS_TASK* task, int16_t db) {
  return with_db(21, task, db, [&](Opener& o) { return set_owner(o, set, &addr); }, set);
}
VISTA_API int16_t VsCurFromOwner(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(104, task, db, [&](Opener& o) { return set_owner_to_cur(o, set); }, set);
}
VISTA_API int16_t VsMemberFromCur(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(99, task, db, [&](Opener& o) { return set_member(o, set, true, nullptr); }, set);
}
// addr comes straight from the caller and may be null, so the separate flag, not the pointer,
// tells set_member whether the current record is meant.
VISTA_API int16_t VsMemberFromAddr(uint16_t set, const uint32_t* addr, VS_TASK* task, int16_t db) {
  return with_db(17, task, db, [&](Opener& o) { return set_member(o, set, false, addr); }, set);
}
VISTA_API int16_t VsMemberAddr(uint16_t set, uint32_t* addr, VS_TASK* task, int16_t db) {
  return with_db(15, task, db, [&](Opener& o) { return set_member_addr(o, set, addr); }, set);
}
VISTA_API int16_t VsMemberFirst(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(41, task, db, [&](Opener& o) { return set_move(o, set, 0); }, set);
}
VISTA_API int16_t VsMemberNext(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(43, task, db, [&](Opener& o) { return set_move(o, set, 1); }, set);
}
VISTA_API int16_t VsMemberPrev(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(44, task, db, [&](Opener& o) { return set_move(o, set, -1); }, set);
}
VISTA_API int16_t VsMemberLast(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(42, task, db, [&](Opener& o) { return set_move(o, set, 2); }, set);
}
VISTA_API int16_t VsFindOwner(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(40, task, db, [&](Opener& o) { return set_find_owner(o, set); }, set);
}
VISTA_API int16_t VsMemberCount(uint16_t set, uint32_t* count, VS_TASK* task, int16_t db) {
  return with_db(69, task, db, [&](Opener& o) { return set_count(o, set, count); }, set);
}
VISTA_API int16_t VsIsMember(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(52, task, db, [&](Opener& o) { return set_is_member(o, set); }, set);
}
VISTA_API int16_t VsIsOwner(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(53, task, db, [&](Opener& o) { return set_is_owner(o, set); }, set);
}

// The lock space keeps equal numbers apart: field 1 of record type 10 is 1000 * 10 + 1 = 10001,
// which is also the number of the second record type.
VISTA_API int16_t VsRecLock(uint16_t type, char kind, VS_TASK* task, int16_t db) {
  return with_db(79, task, db, [&](Opener& o) { return lock_item(o, LockSpace::Type, type, kind); }, type);
}
VISTA_API int16_t VsRecLockStatus(uint16_t type, char* kind, VS_TASK* task, int16_t db) {
  return with_db(80, task, db, [&](Opener& o) { return lock_status(o, LockSpace::Type, type, kind); }, type);
}
VISTA_API int16_t VsRecFree(uint16_t type, VS_TASK* task, int16_t db) {
  return with_db(76, task, db, [&](Opener& o) { return lock_free(o, LockSpace::Type, type); }, type);
}
VISTA_API int16_t VsSetLock(uint16_t set, char kind, VS_TASK* task, int16_t db) {
  return with_db(95, task, db, [&](Opener& o) { return lock_item(o, LockSpace::Set, set, kind); }, set);
}
VISTA_API int16_t VsSetLockStatus(uint16_t set, char* kind, VS_TASK* task, int16_t db) {
  return with_db(96, task, db, [&](Opener& o) { return lock_status(o, LockSpace::Set, set, kind); }, set);
}
VISTA_API int16_t VsSetFree(uint16_t set, VS_TASK* task, int16_t db) {
  return with_db(93, task, db, [&](Opener& o) { return lock_free(o, LockSpace::Set, set); }, set);
}
VISTA_API int16_t VsKeyLock(uint16_t key, char kind, VS_TASK* task, int16_t db) {
  return with_db(60, task, db, [&](Opener& o) { return lock_item(o, LockSpace::Key, key, kind); }, key);
}
VISTA_API int16_t VsKeyLockStatus(uint16_t key, char* kind, VS_TASK* task, int16_t db) {
  return with_db(61, task, db, [&](Opener& o) { return lock_status(o, LockSpace::Key, key, kind); }, key);
}
VISTA_API int16_t VsKeyFree(uint16_t key, VS_TASK* task, int16_t db) {
  return with_db(57, task, db, [&](Opener& o) { return lock_free(o, LockSpace::Key, key); }, key);
}
VISTA_API int16_t VsLockGroup(int16_t count, const VS_LOCKREQ* reqs, VS_TASK* task, int16_t db) {
  return with_db(66, task, db, [&](Opener& o) { return lock_group(o, count, reqs); });
}

VISTA_API int16_t VsTxBegin(const char* id, VS_TASK* task) {
  return with_task(111, task, [&](Task& t) -> int16_t {
    if (!id) return VS_BADARG;
    if (t.in_txn) return VS_TXOPEN;
    // Only the task is marked; no database is touched. Each opener's txn tells later whether that
    // database took part.
    t.in_txn = true;
    t.txn_id = cut(id, 3);
    return VS_OK;
  });
}

VISTA_API int16_t VsTxEnd(VS_TASK* task) {
  return with_task(112, task, [&](Task& t) -> int16_t {
    if (!t.in_txn) return VS_NOTX;
    // With two databases, if the first commits and the second fails, the first has txn 0 and no
    // undo left. A repeated end skips it and an abort undoes only the second. The locks and in_txn
    // stay until all commits have succeeded.
    for (auto& o : t.dbs) {
      if (o->txn == 0) continue;
      // A failed commit leaves the transaction open for the caller to abort.
      if (win::Status s = o->db->journal.commit(o->txn); !s) return status_of(s);
      o->txn = 0;
      o->txn_undo.clear();
    }
    for (auto& o : t.dbs) release_locks(*o, true);
    t.in_txn = false;
    for (auto& o : t.dbs) {
      // Checkpoints here only once the journal has passed 8 << 20 = 8,388,608 and no transaction
      // is open on the database. The result is dropped because the commit has already made the
      // writes durable.
      if (o->db->journal.size() > (8u << 20) && !o->db->in_transaction()) (void)o->db->checkpoint();
      o->db->end_write();
    }
    return VS_OK;
  });
}

VISTA_API int16_t VsTxAbort(VS_TASK* task) {
  return with_task(110, task, [&](Task& t) -> int16_t {
    if (!t.in_txn) return VS_NOTX;
    return abort_tx(t);
  });
}

namespace vista {

void inject_status(int ordinal, int nth, int16_t status) {
  // A second injection for the same ordinal replaces the one waiting, and an nth below 1 counts as
  // 1.
  injections()[ordinal] = Injection{nth < 1 ? 1 : nth, status};
  g_injecting = true;
}

void clear_injections() {
  injections().clear();
  g_injecting = false;
}

void reset_vista() {
  clear_injections();
  for (Task* t : all_tasks()) {
    // VsTaskClose needs an area, but only the tasks are at hand, so one is rebuilt: the mark in
    // bytes 0 to 3, the task's id in bytes 4 to 7. This must match the layout find_task checks.
    // The callers' own areas are not zeroed.
    VS_TASK area{};
    std::memcpy(area.area, "VSTK", 4);
    std::memcpy(area.area + 4, &t->id, 4);
    (void)VsTaskClose(&area);
  }
}

}  // namespace vista
