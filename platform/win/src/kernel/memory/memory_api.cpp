// The GlobalXxx and LocalXxx entry points over the two heaps.
#include <cstring>

#include "kernel/memory/heap.h"
#include "win/kernel_memory.h"
#include "winplat/log.h"

namespace {

using win::Block;
using win::BlockFlags;
using win::Heap;

// A handle's 16-bit value; 0 (no block) for anything wider, so that a stray pointer never aliases a
// handle through its low bits.
uint16_t value_of(const void* h) {
  // The whole pointer is compared before narrowing: 0x12345678 gives 0, not handle 0x5678.
  auto v = reinterpret_cast<UINT_PTR>(h);
  return v > 0xFFFF ? 0 : uint16_t(v);
}

HANDLE handle_of(uint16_t v) { return vok_make_handle<HANDLE>(v); }

// The parts both heaps share once the flag words are decoded.
HANDLE realloc_block(Heap& heap, HANDLE h, uint32_t size, bool modify, bool moveable,
                     bool discardable, bool zero) {
  uint16_t v = value_of(h);
  Block* b = heap.find(v, "ReAlloc");
  if (!b) return nullptr;
  // Modify changes attributes only and ignores the size. Moveable can be switched on but not off,
  // while discardable is set anew each time, so leaving the flag out clears it.
  if (modify) {
    if (moveable) b->moveable = true;
    b->discardable = b->moveable && discardable;
    return h;
  }
  // Size 0 means discard. It is settled here because Heap::resize would take the rounded 0 for a
  // request that is too large.
  if (size == 0) {
    if (!moveable) {
      WIN_LOG("memory", "%sReAlloc(0x%04X, 0): size 0 needs the moveable flag", heap.name(), v);
      return nullptr;
    }
    return heap.discard(v) ? h : nullptr;
  }
  return heap.resize(v, size, zero) ? h : nullptr;
}

// Fixed blocks are counted like moveable ones. A discarded block gives null and its count stays as
// it was, so such a call needs no matching unlock. The pointer stays owned by the block and ends
// with its storage.
void* lock_block(Heap& heap, HANDLE h) {
  Block* b = heap.find(value_of(h), "Lock");
  if (!b || b->discarded()) return nullptr;
  ++b->locks;
  return b->data.get();
}

BOOL unlock_block(Heap& heap, HANDLE h) {
  uint16_t v = value_of(h);
  Block* b = heap.find(v, "Unlock");
  if (!b) return FALSE;
  if (b->locks == 0) {
    WIN_LOG("memory", "%sUnlock(0x%04X): not locked", heap.name(), v);
    return FALSE;
  }
  --b->locks;
  // Nonzero means still locked: after two locks the first unlock returns TRUE and the second
  // FALSE. FALSE therefore also covers the errors above.
  return b->locks != 0;
}

UINT flags_of(const Block& b, UINT discardable_bit) {
  // The lock count fills the low byte and stops at 255, so 300 locks read as 0xFF while the block
  // still counts 300.
  UINT f = b.locks > 0xFF ? 0xFF : UINT(b.locks);
  if (b.discardable) f |= discardable_bit;
  if (b.share) f |= GMEM_DDESHARE;
  // The GMEM_ bit serves both heaps; only the discardable bit differs by caller.
  if (b.discarded()) f |= GMEM_DISCARDED;
  return f;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD size) {
  BlockFlags f;
  f.moveable = (flags & GMEM_MOVEABLE) != 0;
  f.discardable = (flags & GMEM_DISCARDABLE) != 0;
  f.share = (flags & GMEM_DDESHARE) != 0;
  // A failed allocation arrives as 0 and goes through the same conversion as a real handle.
  return handle_of(win::global_heap().allocate(size, f, (flags & GMEM_ZEROINIT) != 0));
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD size, UINT flags) {
  return realloc_block(win::global_heap(), h, size, (flags & GMEM_MODIFY) != 0,
                       (flags & GMEM_MOVEABLE) != 0, (flags & GMEM_DISCARDABLE) != 0,
                       (flags & GMEM_ZEROINIT) != 0);
}

void* GlobalLock(HGLOBAL h) { return lock_block(win::global_heap(), h); }

BOOL GlobalUnlock(HGLOBAL h) { return unlock_block(win::global_heap(), h); }

// Success is null; on failure the caller gets its own handle back.
HGLOBAL GlobalFree(HGLOBAL h) { return win::global_heap().release(value_of(h)) ? nullptr : h; }

DWORD GlobalSize(HGLOBAL h) {
  Block* b = win::global_heap().find(value_of(h), "Size");
  return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL h) {
  Block* b = win::global_heap().find(value_of(h), "Flags");
  return b ? flags_of(*b, GMEM_DISCARDABLE) : 0;
}

DWORD GlobalHandle(LPCVOID p) {
  if (!p) return 0;
  // The pointer may lie anywhere inside the block. The 16-bit handle ends up in the low word, with
  // the high word 0.
  return win::global_heap().handle_of(p);
}

// The share flag is not decoded here, so it stays false for local blocks and flags_of does not
// report it.
HLOCAL LocalAlloc(UINT flags, UINT size) {
  BlockFlags f;
  f.moveable = (flags & LMEM_MOVEABLE) != 0;
  f.discardable = (flags & LMEM_DISCARDABLE) != 0;
  return handle_of(win::local_heap().allocate(size, f, (flags & LMEM_ZEROINIT) != 0));
}

HLOCAL LocalReAlloc(HLOCAL h, UINT size, UINT flags) {
  return realloc_block(win::local_heap(), h, size, (flags & LMEM_MODIFY) != 0,
                       (flags & LMEM_MOVEABLE) != 0, (flags & LMEM_DISCARDABLE) != 0,
                       (flags & LMEM_ZEROINIT) != 0);
}

void* LocalLock(HLOCAL h) { return lock_block(win::local_heap(), h); }

BOOL LocalUnlock(HLOCAL h) { return unlock_block(win::local_heap(), h); }

HLOCAL LocalFree(HLOCAL h) { return win::local_heap().release(value_of(h)) ? nullptr : h; }

UINT LocalSize(HLOCAL h) {
  Block* b = win::local_heap().find(value_of(h), "Size");
  return b ? UINT(b->size) : 0;
}

UINT LocalFlags(HLOCAL h) {
  Block* b = win::local_heap().find(value_of(h), "Flags");
  return b ? flags_of(*b, LMEM_DISCARDABLE) : 0;
}

void hmemcpy(void* dst, const void* src, LONG n) {
  // The count is signed, and a negative one would become a huge size_t, so it is stopped here.
  // memmove lets the two ranges overlap.
  if (n <= 0 || !dst || !src) return;
  std::memmove(dst, src, size_t(n));
}
