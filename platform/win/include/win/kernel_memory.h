// Global and local memory: KERNEL's block allocator as Windows 3.1 programs see it.
//
// Blocks are flat C++ heap blocks behind 16-bit handles (one table for global handles, one for
// local ones); a huge pointer is a plain pointer and a block may exceed 64 KB. Reproduced: flag
// values, results and failure values, zero fill, lock counts, GlobalFlags/LocalFlags bits, explicit
// discarding, size rounding (global sizes to 16 bytes, local sizes to 2). Not reproduced: selectors,
// compaction, discarding under memory pressure (a discardable block is discarded only when the
// caller asks), the 64 KB local-heap limit. Any reallocation may move a block, fixed ones included,
// so callers lock again afterwards; debug builds (NDEBUG undefined) always move it, so that a stale
// pointer is caught by the address sanitizer.
//
// Guesses: the largest global block (0xFF0000 bytes, as in 386 enhanced mode); a fixed block of 0
// bytes is refused; global blocks are discarded under the same rule as local ones (moveable and
// unlocked, discardable or not). The handle of a fixed local block is not its address.
//
// A bad handle (0, freed, of the other heap) gets the failure value and a line on the "memory" log
// channel. Tests inject failures and reset both heaps through winplat/memory.h.
#pragma once

#include "win/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// GlobalFlags result bits besides the lock count in the low byte.
#define GMEM_DISCARDED 0x4000

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
// LocalFlags result bits besides the lock count in the low byte.
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF

// Allocates a block of size bytes (at most 0xFF0000, the largest Windows 3.1 block). GMEM_ZEROINIT
// fills it with zeros, otherwise its contents are undefined. Size 0 with GMEM_MOVEABLE gives the
// handle of a discarded block (GlobalReAlloc gives it storage later); size 0 for a fixed block fails.
// GMEM_DISCARDABLE counts only with GMEM_MOVEABLE. Returns the handle, or 0 when the size is too
// large, the heap is out of memory or handles, or a failure is injected.
WINAPI_DECL HGLOBAL GlobalAlloc(UINT flags, DWORD size);

// Changes a block and returns the same handle, or 0 with the block, its contents, size, flags and
// lock count untouched.
// - GMEM_MODIFY: only the flags change (GMEM_MOVEABLE makes a fixed block moveable, GMEM_DISCARDABLE
//   sets or clears discardability of a moveable block); size is ignored.
// - size 0 with GMEM_MOVEABLE: discards a moveable, unlocked block (the handle stays; GlobalLock then
//   gives NULL); fails for a fixed or locked block. Size 0 without GMEM_MOVEABLE fails.
// - otherwise: resizes, keeping the head of the contents; GMEM_ZEROINIT zero-fills what grows. A
//   discarded block gets fresh storage. The block may move: lock it again for its address.
WINAPI_DECL HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD size, UINT flags);

// The block's address and one more lock; NULL for a bad handle or a discarded block (count kept).
// The address stays valid until the block is reallocated, discarded or freed, locked or not.
WINAPI_DECL void* GlobalLock(HGLOBAL h);
// One lock less. Non-zero while the block stays locked; 0 once the count is 0, when it already was
// 0, and for a bad handle.
WINAPI_DECL BOOL GlobalUnlock(HGLOBAL h);
// Frees the block, locked or not; the handle is dead afterwards. 0 on success, h on failure.
WINAPI_DECL HGLOBAL GlobalFree(HGLOBAL h);
// The usable size in bytes (the request rounded up to 16); 0 for a discarded block or a bad handle.
WINAPI_DECL DWORD GlobalSize(HGLOBAL h);
// The lock count (low byte, at most 0xFF) | GMEM_DISCARDABLE | GMEM_DDESHARE | GMEM_DISCARDED;
// 0 for a bad handle.
WINAPI_DECL UINT GlobalFlags(HGLOBAL h);
// The handle of the block whose current storage holds p, in the low word (there are no selectors:
// the high word is 0); 0 when p lies in no global block.
WINAPI_DECL DWORD GlobalHandle(LPCVOID p);

#define GlobalDiscard(h) GlobalReAlloc((h), 0L, GMEM_MOVEABLE)

// The local forms: the same rules over their own handle table, with sizes up to 0xFFFE bytes
// rounded up to 2, and LMEM_DISCARDABLE as the discardable bit in LocalFlags. Any non-zero bit of
// LMEM_DISCARDABLE makes a moveable block discardable.
WINAPI_DECL HLOCAL LocalAlloc(UINT flags, UINT size);
WINAPI_DECL HLOCAL LocalReAlloc(HLOCAL h, UINT size, UINT flags);
WINAPI_DECL void* LocalLock(HLOCAL h);
WINAPI_DECL BOOL LocalUnlock(HLOCAL h);
// 0 on success, h on failure.
WINAPI_DECL HLOCAL LocalFree(HLOCAL h);
WINAPI_DECL UINT LocalSize(HLOCAL h);
// The lock count (low byte) | LMEM_DISCARDABLE | LMEM_DISCARDED; 0 for a bad handle.
WINAPI_DECL UINT LocalFlags(HLOCAL h);

#define LocalDiscard(h) LocalReAlloc((h), 0, LMEM_MOVEABLE)

// Copies n bytes; the ranges may overlap. Nothing happens for n <= 0 or a NULL pointer.
WINAPI_DECL void hmemcpy(void* dst, const void* src, LONG n);
