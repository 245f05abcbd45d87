// The engine's controls for tests of its callers: injected statuses and the return to power-on.
// The engine's call log is the log channel "vista": one line per call, "<ordinal> task=<id> db=<n>
// [item=<record type, set, key or field number>] -> <status>" (task-level calls without db).
#pragma once

#include <cstdint>

namespace vista {

// Makes the nth next call of an ordinal (1 = the very next) answer `status` without doing
// anything, once. Several injections may wait at a time, one per ordinal.
void inject_status(int ordinal, int nth, int16_t status);
void clear_injections();

// Power-on state: every task is closed (an open transaction aborted, its databases checkpointed
// and closed), every injection cleared.
void reset_vista();

}  // namespace vista
