// The engine's operations on one (task, database), one per call; each answers a VS_* status.
#pragma once

#include <cstdint>

#include "db/database.h"

namespace vista {

// Records.
int16_t rec_scan(Opener& op, uint16_t type, int dir);  // dir 0 first, 1 next, -1 last
int16_t rec_create(Opener& op, uint16_t type, const void* rec, uint16_t size);
int16_t rec_read(Opener& op, void* buf, uint16_t size);
int16_t rec_write(Opener& op, const void* rec, uint16_t size);
int16_t field_read(Opener& op, uint16_t field, void* buf, uint16_t size);
int16_t field_write(Opener& op, uint16_t field, const void* val, uint16_t size);
int16_t rec_delete(Opener& op, bool disconnect);
int16_t set_cur(Opener& op, uint32_t addr);
int16_t cur_addr(Opener& op, uint32_t* addr);
int16_t cur_type(Opener& op, uint16_t* type);
int16_t rec_stamp(Opener& op, uint32_t* stamp);
int16_t check_stamp(Opener& op, uint32_t addr, uint32_t stamp);
int16_t lock_bit(Opener& op, bool clear);

// Keys.
int16_t key_find(Opener& op, uint16_t key, const void* value, uint16_t size);
int16_t key_move(Opener& op, uint16_t key, int how);  // 0 first, 1 next, -1 prev, 2 last
int16_t key_value(Opener& op, void* buf, uint16_t size);
int16_t key_store(Opener& op, uint16_t key, bool store);

// Sets.
int16_t set_connect(Opener& op, uint16_t set);
int16_t set_disconnect(Opener& op, uint16_t set);
int16_t set_owner(Opener& op, uint16_t set, const uint32_t* addr);  // nullptr: cur
int16_t set_owner_to_cur(Opener& op, uint16_t set);
int16_t set_member(Opener& op, uint16_t set, bool from_cur, const uint32_t* addr);
int16_t set_member_addr(Opener& op, uint16_t set, uint32_t* addr);
int16_t set_move(Opener& op, uint16_t set, int how);  // 0 first, 1 next, -1 prev, 2 last
int16_t set_find_owner(Opener& op, uint16_t set);
int16_t set_count(Opener& op, uint16_t set, uint32_t* count);
int16_t set_is_member(Opener& op, uint16_t set);
int16_t set_is_owner(Opener& op, uint16_t set);

// Locks.
int16_t lock_item(Opener& op, LockSpace space, uint16_t item, char kind);
int16_t lock_status(Opener& op, LockSpace space, uint16_t item, char* kind);
int16_t lock_free(Opener& op, LockSpace space, uint16_t item);
int16_t lock_group(Opener& op, int16_t count, const void* reqs);
// Releases the task's locks on the database: all, or those taken inside the transaction.
void release_locks(Opener& op, bool txn_only);

}  // namespace vista
