// Heap: the blocks of one handle table (global or local) and the rules both share. The API layer
// turns GMEM_/LMEM_ flags into these calls and builds the flag words from Block.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "winplat/handle_table.h"
#include "winplat/memory.h"

namespace win {

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

struct Block {
  std::unique_ptr<uint8_t, FreeDeleter> data;  // null while discarded
  uint32_t size = 0;                           // usable bytes (the request rounded up)
  uint32_t locks = 0;
  bool moveable = false;
  bool discardable = false;  // only ever set on moveable blocks
  bool share = false;
  bool discarded() const { return data == nullptr; }
};

struct BlockFlags {
  bool moveable = false;
  bool discardable = false;
  bool share = false;
};

class Heap {
 public:
  // Handle values in [first, last]; sizes rounded up to granule; requests above max_bytes fail.
  Heap(MemoryHeap kind, const char* name, uint16_t first, uint16_t last, uint32_t granule,
       uint32_t max_bytes);

  // A new block (discarded when size is 0 and it is moveable); 0 on failure.
  uint16_t allocate(uint32_t size, BlockFlags flags, bool zero);
  // Resizes a block (size > 0), keeping its head; false with the block untouched on failure.
  bool resize(uint16_t h, uint32_t size, bool zero);
  // Drops the storage of a moveable, unlocked block; false otherwise.
  bool discard(uint16_t h);
  // The live block of h, or nullptr (logged) for a bad handle.
  Block* find(uint16_t h, const char* call) const;
  bool release(uint16_t h);
  // The handle of the block whose storage holds p, or 0.
  uint16_t handle_of(const void* p) const;
  void clear() { m_blocks.clear(); }

  const char* name() const { return m_name; }

 private:
  // Rounded size, or 0 when the request is too large.
  uint32_t rounded(uint32_t size) const;
  // True when the injected faults fail this call (which is then logged).
  bool injected_failure(uint32_t size, const char* call) const;

  MemoryHeap m_kind;
  const char* m_name;
  uint32_t m_granule;
  uint32_t m_max_bytes;
  HandleTable<Block> m_blocks;
};

Heap& global_heap();
Heap& local_heap();

}  // namespace win
