/*
 * Keeps the blocks of both heaps in handle tables and applies the same size, failure and storage
 * rules to each. Allocation and resizing round the request, consult the injected faults, and only
 * then touch the C allocator, so a refused call leaves the tables as they were. A block without
 * storage is discarded but keeps its handle, and a later resize can give it storage again. The two
 * heaps are built on first use and share one fault setting.
 */
#include "kernel/memory/heap.h"

#include <cstring>

#include "winplat/log.h"

namespace win {

namespace {

// Shared by both heaps; injected_failure counts fail_nth down in place.
MemoryFaults g_faults;

}  // namespace

MemoryFaults& memory_faults() { return g_faults; }

Heap::Heap(MemoryHeap kind, const char* name, uint16_t first, uint16_t last, uint32_t granule,
           uint32_t max_bytes)
    : m_kind(kind), m_name(name), m_granule(granule), m_max_bytes(max_bytes), m_blocks(first, last) {}

// With granule 16, 17 bytes become (17 + 15) / 16 * 16 = 32. The sum is 64-bit so that a size near
// the 32-bit limit cannot wrap to a small one. A size of 0 also gives 0, so callers that accept it
// must test for it first.
uint32_t Heap::rounded(uint32_t size) const {
  uint64_t r = (uint64_t(size) + m_granule - 1) / m_granule * m_granule;
  return r > m_max_bytes ? 0 : uint32_t(r);
}

bool Heap::injected_failure(uint32_t size, const char* call) const {
  MemoryFaults& f = g_faults;
  // Calls on the other heap return here before the countdown, so they do not use up fail_nth.
  if (f.heap != MemoryHeap::Any && f.heap != m_kind) return false;
  bool fail = false;
  // With fail_nth at 3, two calls pass and the third fails; the count then rests at 0 and stops
  // counting.
  if (f.fail_nth > 0 && --f.fail_nth == 0) fail = true;
  if (f.fail_above_bytes != 0 && size > f.fail_above_bytes) fail = true;
  if (fail) WIN_LOG("memory", "%s%s(%u bytes): injected failure", m_name, call, unsigned(size));
  return fail;
}

uint16_t Heap::allocate(uint32_t size, BlockFlags flags, bool zero) {
  uint32_t want = 0;
  // A moveable block of 0 bytes goes on with want at 0, so it gets a handle and no storage.
  if (size == 0) {
    if (!flags.moveable) {
      WIN_LOG("memory", "%sAlloc: fixed block of 0 bytes refused", m_name);
      return 0;
    }
  } else if ((want = rounded(size)) == 0) {
    WIN_LOG("memory", "%sAlloc(%u bytes): too large", m_name, unsigned(size));
    return 0;
  }
  if (injected_failure(size, "Alloc")) return 0;

  auto block = std::make_unique<Block>();
  if (want != 0) {
    void* p = zero ? std::calloc(want, 1) : std::malloc(want);
    if (!p) {
      WIN_LOG("memory", "%sAlloc(%u bytes): out of memory", m_name, unsigned(size));
      return 0;
    }
    block->data.reset(static_cast<uint8_t*>(p));
  }
  block->size = want;
  block->moveable = flags.moveable;
  // A fixed block silently loses the discardable flag, which keeps the rule stated in Block.
  block->discardable = flags.moveable && flags.discardable;
  block->share = flags.share;
  uint16_t h = m_blocks.add(std::move(block));
  if (h == 0) WIN_LOG("memory", "%sAlloc: no handle left", m_name);
  return h;
}

bool Heap::resize(uint16_t h, uint32_t size, bool zero) {
  Block* b = find(h, "ReAlloc");
  if (!b) return false;
  uint32_t want = rounded(size);
  if (want == 0) {
    WIN_LOG("memory", "%sReAlloc(0x%04X, %u bytes): too large", m_name, h, unsigned(size));
    return false;
  }
  if (injected_failure(size, "ReAlloc")) return false;

  uint32_t old_size = b->size;
#ifdef NDEBUG
  // For a discarded block the pointer is null and realloc acts as malloc. When it fails, the old
  // storage is still valid and still owned by the block.
  auto* fresh = static_cast<uint8_t*>(std::realloc(b->data.get(), want));
  if (!fresh) {
    WIN_LOG("memory", "%sReAlloc(0x%04X, %u bytes): out of memory", m_name, h, unsigned(size));
    return false;
  }
  (void)b->data.release();  // realloc has taken it over
  b->data.reset(fresh);
#else
  // Always move, so that a pointer kept across the call shows up under the sanitizer.
  auto* fresh = static_cast<uint8_t*>(std::malloc(want));
  if (!fresh) {
    WIN_LOG("memory", "%sReAlloc(0x%04X, %u bytes): out of memory", m_name, h, unsigned(size));
    return false;
  }
  // A discarded block has nothing to copy; a shrinking one keeps only its first want bytes.
  if (b->data) std::memcpy(fresh, b->data.get(), old_size < want ? old_size : want);
  b->data.reset(fresh);
#endif
  // Clearing starts at the old rounded size. A global block asked for with 10 bytes has 16;
  // growing it to 40 gives 48 and clears bytes 16 to 47.
  if (zero && want > old_size) std::memset(fresh + old_size, 0, want - old_size);
  b->size = want;
  return true;
}

bool Heap::discard(uint16_t h) {
  Block* b = find(h, "ReAlloc");
  if (!b) return false;
  if (!b->moveable || b->locks != 0) {
    WIN_LOG("memory", "%sReAlloc(0x%04X, 0): cannot discard a %s block", m_name, h,
            b->moveable ? "locked" : "fixed");
    return false;
  }
  b->data.reset();
  // Size and storage go together: resize relies on 0 here to clear a revived block from its first
  // byte.
  b->size = 0;
  return true;
}

Block* Heap::find(uint16_t h, const char* call) const {
  Block* b = m_blocks.get(h);
  if (!b) WIN_LOG("memory", "%s%s: bad handle 0x%04X", m_name, call, h);
  return b;
}

bool Heap::release(uint16_t h) {
  if (m_blocks.remove(h)) return true;
  WIN_LOG("memory", "%sFree: bad handle 0x%04X", m_name, h);
  return false;
}

uint16_t Heap::handle_of(const void* p) const {
  uint16_t found = 0;
  auto at = reinterpret_cast<uintptr_t>(p);
  m_blocks.for_each([&](uint16_t h, const Block& b) {
    auto start = reinterpret_cast<uintptr_t>(b.data.get());
    // Pointers into the middle of a block match, the one just past its end does not. Subtracting
    // first avoids an overflow in start + size.
    if (start != 0 && at >= start && at - start < b.size) found = h;
  });
  return found;
}

// Global handles lie above the local ones, so that a handle passed to the wrong heap fails.
Heap& global_heap() {
  static Heap heap(MemoryHeap::Global, "Global", 0x2000, 0xFFFF, 16, 0xFF0000);
  return heap;
}

Heap& local_heap() {
  // The limit 0xFFFE is the largest multiple of 2 below 64 KB, so a request for 0xFFFF bytes
  // rounds to 0x10000 and is refused.
  static Heap heap(MemoryHeap::Local, "Local", 0x0100, 0x1FFF, 2, 0xFFFE);
  return heap;
}

// Puts both heaps and the faults back to their starting state; handles given out before no longer
// name a block.
void reset_memory() {
  global_heap().clear();
  local_heap().clear();
  g_faults = MemoryFaults{};
}

}  // namespace win
