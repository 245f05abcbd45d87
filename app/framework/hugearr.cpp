// Memory-move routines of the growable arrays.
#include "hugearr.h"

#include <cstring>

// The result depends only on the two addresses; memmove itself handles overlap in either
// direction.
WORD MoveInSegment(void* dest, const void* src, WORD count) {
  if (count == 0) return 0;
  std::memmove(dest, src, count);
  return dest >= src ? 3 : 0;
}

void HugeMove(void* dest, const void* src, DWORD count) {
  // Flat addressing: one overlap-safe move serves every size.
  if (count) std::memmove(dest, src, count);
}

void* HugePtrAdd(void* p, DWORD count) { return static_cast<char*>(p) + count; }

void FillWords(void* p, WORD value, WORD count) {
  auto* w = static_cast<unsigned char*>(p);
  // Copies bytewise, so p need not be aligned for 16-bit access.
  for (WORD i = 0; i < count; ++i) std::memcpy(w + 2 * i, &value, 2);
}

int AddToWords(void* p, int value, WORD count) {
  auto* w = static_cast<unsigned char*>(p);
  for (WORD i = 0; i < count; ++i) {
    WORD v;
    std::memcpy(&v, w + 2 * i, 2);
    // Wraps modulo 65536: 5 plus -6 gives 0xFFFF.
    v = WORD(v + value);
    std::memcpy(w + 2 * i, &v, 2);
  }
  return value;
}
