// Test hooks of the global and local heaps: injected allocation failures and a reset to power-on.
#pragma once

#include <cstdint>

namespace win {

// Which calls an injected failure counts.
enum class MemoryHeap {
  Any,     // GlobalAlloc, GlobalReAlloc, LocalAlloc and LocalReAlloc
  Global,  // GlobalAlloc and GlobalReAlloc only
  Local,   // LocalAlloc and LocalReAlloc only
};

// Counted calls are the allocations and the resizing reallocations that would otherwise go ahead
// (not GMEM_MODIFY/LMEM_MODIFY, not a discard, not a call with a bad handle or size). An injected
// failure gives the call's failure value and leaves every block as it was.
struct MemoryFaults {
  MemoryHeap heap = MemoryHeap::Any;
  // The Nth next counted call fails, once (0: none; 1 = the next one).
  int fail_nth = 0;
  // Every counted call asking for more than this many bytes fails (0: none).
  uint32_t fail_above_bytes = 0;
};

// The current faults; tests set the fields directly.
MemoryFaults& memory_faults();

// Frees every global and local block, starts both handle tables again from their first values and
// clears the injected faults (test isolation). Pointers into freed blocks die with them.
void reset_memory();

}  // namespace win
