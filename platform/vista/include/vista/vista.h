// VISTA: the network-model database engine of the platform, over plain files.
//
// Every call answers a status (VS_* below). Calls that work on one database end with the caller's
// task area and the database's number, its position 0..n-1 in the task's list. "cur" is the
// current record of that (task, database). Addresses are u32: file number << 24 | slot, slot from 1.
// Every buffer comes with its size in bytes; a call never writes past it and refuses one that is
// too small for what it must read (VS_BADSIZE).
//
// Files: the dictionary <name>.dbd, the data and key files it names, vista.ctb (the collation of
// text keys), and the engine's own <name>.vlg (journal) and <name>.vlk (held locked while open).
// Every write is journaled and made durable at the end of its transaction (a write outside one is
// its own transaction); a crash leaves each transaction whole or absent.
//
// Modes: "x" and "o" keep every other process and task out, and grant every lock (one user).
// "s" shares the database between tasks and processes: locks conflict between tasks, whichever
// process they are in; writers take turns under a writer lock held from a transaction's first write
// to its end; a process reloads what another changed at its next call (a reload costs a read of the
// whole database: shared mode is for tests, no caller opens it).
//
// Known gaps: calls 121, 122, 131, 132 and 135 are accepted and otherwise ignored; a transaction
// over several databases commits each of them in turn, not all at once; two tasks that write the
// same record in overlapping transactions without locking it can undo each other's change by an
// abort; in shared mode a failed upgrade of a read lock may lose the read lock to a racing process.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define VISTA_API extern "C" __attribute__((visibility("default")))
#else
#define VISTA_API __attribute__((visibility("default")))
#endif

// The caller's task area: 18 bytes owned by the engine; zeroed by the caller before 1 (open task),
// zeroed again by 2 (close task).
typedef struct VS_TASK {
  uint8_t area[18];
} VS_TASK;

// One entry of a group lock request (66): a record type or set number and a lock kind.
#pragma pack(push, 1)
typedef struct VS_LOCKREQ {
  uint16_t item;
  char kind;
} VS_LOCKREQ;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(VS_LOCKREQ) == 3 && sizeof(VS_TASK) == 18, "stored layouts");
#endif

// Statuses of the callers' contract.
#define VS_OK 0
#define VS_END 1          // end of set, or not a member
#define VS_NOTFOUND 2     // not found, or no further entry
#define VS_INUSE 3        // user identifier in use
#define VS_LOCKED 5       // lock refused
#define VS_DELETED 6      // the record at that address is gone (stamp mismatch)
#define VS_LOCKBIT 8      // record-lock bit set
#define VS_NOMEMBER (-9)  // no current member
#define VS_DISKFULL (-900)
// The engine's own errors.
#define VS_NOCUR (-101)        // no current record
#define VS_NOOWNER (-102)      // no current owner
#define VS_BADTYPE (-103)      // no such record type
#define VS_BADSET (-104)       // no such set, or the record's type takes no part in it
#define VS_BADFIELD (-105)     // no such field in cur's type
#define VS_BADKEY (-106)       // no such key, or not an optional key where one is needed
#define VS_CONNECTED (-107)    // the record is still a member or an owner (33)
#define VS_ISMEMBER (-108)     // already a member of the set (6)
#define VS_TXOPEN (-109)       // a transaction is already open
#define VS_NOTX (-110)         // no transaction is open
#define VS_DBLOCKED (-111)     // the database is held by another process or task
#define VS_IOERROR (-112)
#define VS_CORRUPT (-113)      // a file of the database is damaged
#define VS_MISMATCH (-114)     // dictionary and collation table do not agree
#define VS_BADTASK (-115)      // the task area is not an open task
#define VS_BADDB (-116)        // no open database with that number
#define VS_BADARG (-117)       // a null pointer, bad mode, bad kind or out-of-range value
#define VS_BADSIZE (-118)      // a buffer too small or a contents size that does not match
#define VS_NOFILE (-119)       // a file of the database is missing
#define VS_BADADDR (-120)      // no record at that address
#define VS_KEYABSENT (-121)    // the optional key is not stored (54) or is stored already (65)
#define VS_SYSOWNER (-122)     // the set's owner is the system, not a record
#define VS_NOENTRY (-123)      // the key position is on no entry (64)
#define VS_TASKBUSY (-124)     // close refused: databases open or a transaction pending
#define VS_TOOMANY (-125)      // too many tasks or databases

// Task and database. Every call answers VS_BADTASK for an area that holds no open task, and
// VS_BADARG for a null text; texts (names, identifiers) are cut to 8 characters.
VISTA_API int16_t VsTaskOpen(VS_TASK* task);                                  // 1
// 2: aborts an open transaction and closes the task's databases first; frees its identifier.
VISTA_API int16_t VsTaskClose(VS_TASK* task);                                 // 2
VISTA_API int16_t VsTaskName(const char* name, VS_TASK* task);                // 131
VISTA_API int16_t VsTaskOptions(uint16_t options, VS_TASK* task);             // 132
// 128: VS_INUSE when another live task, of this or another process, holds the identifier.
VISTA_API int16_t VsRegisterUser(const char* id, VS_TASK* task);              // 128
VISTA_API int16_t VsUserId(const char* id, VS_TASK* task);                    // 32
VISTA_API int16_t VsPageBuffers(int16_t pages, int16_t size, VS_TASK* task);  // 121
VISTA_API int16_t VsFileLimit(int16_t files, VS_TASK* task);                  // 122: 1..64
VISTA_API int16_t VsDictDir(const char* dir, VS_TASK* task);                  // 31
VISTA_API int16_t VsDataDir(const char* dir, VS_TASK* task);                  // 28
VISTA_API int16_t VsLogDir(const char* dir, VS_TASK* task);                   // 29
VISTA_API int16_t VsLockDir(const char* dir, VS_TASK* task);                  // 30
// 72: opens the task's first database. path = the dictionary's name, optionally with a directory
// (then it replaces 31); mode "o", "x" or "s". The database becomes number 0 and its mode the
// task's. VS_DBLOCKED when another process or task has it open in another mode, or in "o"/"x".
VISTA_API int16_t VsOpen(const char* path, const char* mode, VS_TASK* task);  // 72
VISTA_API int16_t VsOpenMore(const char* path, VS_TASK* task);                // 126: number = count
// 127: closes one database; later numbers drop by one. VS_TASKBUSY inside a transaction.
VISTA_API int16_t VsCloseDb(VS_TASK* task, int16_t db);                       // 127
VISTA_API int16_t VsAfterOpen(VS_TASK* task);                                 // 135
// 86: file number n of the database named name opens at path (no rename on disk); last one wins.
VISTA_API int16_t VsMapFile(const char* name, int16_t n, const char* path, VS_TASK* task);  // 86
VISTA_API int16_t VsFreeAllLocks(VS_TASK* task);                              // 45

// Addresses. A call that needs cur answers VS_NOCUR when there is none or it was deleted.
VISTA_API int16_t VsCurAddr(uint32_t* addr, VS_TASK* task, int16_t db);       // 9
VISTA_API int16_t VsSetCur(uint32_t addr, VS_TASK* task, int16_t db);         // 11: VS_BADADDR on an empty slot
VISTA_API int16_t VsCurType(uint16_t* type, VS_TASK* task, int16_t db);       // 13
VISTA_API int16_t VsMakeAddr(int16_t file, uint32_t slot, uint32_t* addr);    // 124

// Records. First/next/last walk the slots of the type's file in slot order, each type with its
// own position, which survives the deletion of the record there; 2 at the end. Creation, writes
// and deletion keep every stored key; a write outside a transaction is durable on return. A write
// that fails (VS_DISKFULL, VS_IOERROR) changes nothing.
VISTA_API int16_t VsRecFirst(uint16_t type, VS_TASK* task, int16_t db);       // 77
VISTA_API int16_t VsRecNext(uint16_t type, VS_TASK* task, int16_t db);        // 35
VISTA_API int16_t VsRecLast(uint16_t type, VS_TASK* task, int16_t db);        // 78
// 39: size must be the record type's size. Stores every non-optional key; becomes cur.
VISTA_API int16_t VsRecCreate(uint16_t type, const void* rec, uint16_t size, VS_TASK* task, int16_t db);  // 39
VISTA_API int16_t VsRecCreateEmpty(uint16_t type, VS_TASK* task, int16_t db);  // 67
VISTA_API int16_t VsRecRead(void* buf, uint16_t size, VS_TASK* task, int16_t db);        // 82
VISTA_API int16_t VsRecWrite(const void* rec, uint16_t size, VS_TASK* task, int16_t db);  // 85
VISTA_API int16_t VsFieldRead(uint16_t field, void* buf, uint16_t size, VS_TASK* task, int16_t db);        // 10
VISTA_API int16_t VsFieldWrite(uint16_t field, const void* val, uint16_t size, VS_TASK* task, int16_t db);  // 14
VISTA_API int16_t VsRecDelete(VS_TASK* task, int16_t db);                     // 33: VS_CONNECTED when in a set
VISTA_API int16_t VsRecDisDelete(VS_TASK* task, int16_t db);                  // 34
VISTA_API int16_t VsRecStamp(uint32_t* stamp, VS_TASK* task, int16_t db);     // 48
VISTA_API int16_t VsCheckStamp(uint32_t addr, uint32_t stamp, VS_TASK* task, int16_t db);  // 84: 0 or VS_DELETED
VISTA_API int16_t VsLockBitTest(VS_TASK* task, int16_t db);                   // 90: 0 or VS_LOCKBIT
VISTA_API int16_t VsLockBitClear(VS_TASK* task, int16_t db);                  // 88

// Keys: each key of each (task, database) has its own position. Values are the key's fields in
// key order at their stored widths; they compare field by field by type, text through vista.ctb
// over the full width; equal values order by address. A call that reaches an entry makes its
// record cur and answers 0; 2 when there is none (find: none equal, and the position is then
// between the entries below and above the value). VS_BADKEY for a number that names no key.
VISTA_API int16_t VsKeyFind(uint16_t key, const void* value, uint16_t size, VS_TASK* task, int16_t db);  // 56
VISTA_API int16_t VsKeyFirst(uint16_t key, VS_TASK* task, int16_t db);        // 58
VISTA_API int16_t VsKeyNext(uint16_t key, VS_TASK* task, int16_t db);         // 62
VISTA_API int16_t VsKeyPrev(uint16_t key, VS_TASK* task, int16_t db);         // 63
VISTA_API int16_t VsKeyLast(uint16_t key, VS_TASK* task, int16_t db);         // 59
// 64: the value of the entry the last key call reached.
VISTA_API int16_t VsKeyValue(void* buf, uint16_t size, VS_TASK* task, int16_t db);  // 64
VISTA_API int16_t VsKeyStore(uint16_t key, VS_TASK* task, int16_t db);        // 65
VISTA_API int16_t VsKeyDelete(uint16_t key, VS_TASK* task, int16_t db);       // 54

// Sets: per set a current owner and a current member. Walks answer 1 at the end and leave no
// current member; next from none gives the first member, previous from none the last; after the
// current member is disconnected or deleted, next and previous go on from its old place.
// Connect appends (information sets: see the schema's set order) and makes the record the
// current member. VS_BADSET for a set the record's type takes no part in, VS_NOOWNER when the
// set has no current owner.
VISTA_API int16_t VsConnect(uint16_t set, VS_TASK* task, int16_t db);         // 6
VISTA_API int16_t VsDisconnect(uint16_t set, VS_TASK* task, int16_t db);      // 38: 1 when no current member
VISTA_API int16_t VsOwnerFromCur(uint16_t set, VS_TASK* task, int16_t db);    // 102
VISTA_API int16_t VsOwnerFromAddr(uint16_t set, uint32_t addr, VS_TASK* task, int16_t db);  // 21
VISTA_API int16_t VsCurFromOwner(uint16_t set, VS_TASK* task, int16_t db);    // 104
VISTA_API int16_t VsMemberFromCur(uint16_t set, VS_TASK* task, int16_t db);   // 99: 1 when not a member
VISTA_API int16_t VsMemberFromAddr(uint16_t set, const uint32_t* addr, VS_TASK* task, int16_t db);  // 17
VISTA_API int16_t VsMemberAddr(uint16_t set, uint32_t* addr, VS_TASK* task, int16_t db);  // 15: -9 when none
VISTA_API int16_t VsMemberFirst(uint16_t set, VS_TASK* task, int16_t db);     // 41
VISTA_API int16_t VsMemberNext(uint16_t set, VS_TASK* task, int16_t db);      // 43
VISTA_API int16_t VsMemberPrev(uint16_t set, VS_TASK* task, int16_t db);      // 44
VISTA_API int16_t VsMemberLast(uint16_t set, VS_TASK* task, int16_t db);      // 42
VISTA_API int16_t VsFindOwner(uint16_t set, VS_TASK* task, int16_t db);       // 40: owner of cur
VISTA_API int16_t VsMemberCount(uint16_t set, uint32_t* count, VS_TASK* task, int16_t db);  // 69
VISTA_API int16_t VsIsMember(uint16_t set, VS_TASK* task, int16_t db);        // 52: 0 or 1
VISTA_API int16_t VsIsOwner(uint16_t set, VS_TASK* task, int16_t db);         // 53: 0 or 1

// Locks: kinds 'r', 'w', 'x', 'k' on record types, sets and keys (three separate name spaces);
// a status answers this task's kind or 'f'. One lock per (task, item): a stronger request
// upgrades it, a weaker one is granted unchanged; free removes it whatever its kind. Between tasks
// only 'r' shares with 'r'; a refusal answers VS_LOCKED at once. In modes "o" and "x" every
// request is granted and recorded. Locks taken inside a transaction end with it.
VISTA_API int16_t VsRecLock(uint16_t type, char kind, VS_TASK* task, int16_t db);    // 79
VISTA_API int16_t VsRecLockStatus(uint16_t type, char* kind, VS_TASK* task, int16_t db);  // 80
VISTA_API int16_t VsRecFree(uint16_t type, VS_TASK* task, int16_t db);               // 76
VISTA_API int16_t VsSetLock(uint16_t set, char kind, VS_TASK* task, int16_t db);     // 95
VISTA_API int16_t VsSetLockStatus(uint16_t set, char* kind, VS_TASK* task, int16_t db);  // 96
VISTA_API int16_t VsSetFree(uint16_t set, VS_TASK* task, int16_t db);                // 93
VISTA_API int16_t VsKeyLock(uint16_t key, char kind, VS_TASK* task, int16_t db);     // 60
VISTA_API int16_t VsKeyLockStatus(uint16_t key, char* kind, VS_TASK* task, int16_t db);  // 61
VISTA_API int16_t VsKeyFree(uint16_t key, VS_TASK* task, int16_t db);                // 57
// 66: all or nothing; items of 20000 and up are sets, the others record types.
VISTA_API int16_t VsLockGroup(int16_t count, const VS_LOCKREQ* reqs, VS_TASK* task, int16_t db);  // 66

// Transactions, one at a time per task, over all of its databases. Begin inside one answers
// VS_TXOPEN, end or abort outside one VS_NOTX. End makes every write since the begin durable; when
// it fails (VS_DISKFULL, VS_IOERROR) the transaction stays open for an abort. Abort undoes the
// writes and clears the currency of the task's databases.
VISTA_API int16_t VsTxBegin(const char* id, VS_TASK* task);   // 111
VISTA_API int16_t VsTxEnd(VS_TASK* task);                     // 112
VISTA_API int16_t VsTxAbort(VS_TASK* task);                   // 110
