// TStack: a growable stack of bytes or words in one global memory block of less than 64 KB, grown and
// shrunk in steps of its granularity (bytes).
#pragma once

#include <windows.h>

#include <cstring>

template <class T, class N = unsigned short>
class TStack {
 public:
  explicit TStack(N granularity = 64) : granularity(granularity) {}
  TStack(const TStack&) = delete;
  TStack& operator=(const TStack&) = delete;
  ~TStack() { Free(); }

  // Appends n elements: 1, or 0 when the block cannot be created or grown (nothing changes).
  int Push(const T* items, N n) {
    DWORD b = DWORD(n) * sizeof(T);
    DWORD held = DWORD(count) * sizeof(T);
    if (!data) {
      DWORD size = b > granularity ? b : granularity;
      if (size == 0 || size > 0xFFFF) return 0;
      HGLOBAL h = GlobalAlloc(GMEM_FIXED, size);
      if (!h) return 0;
      void* p = GlobalLock(h);
      if (!p) {
        GlobalFree(h);
        return 0;
      }
      data = static_cast<T*>(p);
      allocated = Capped(GlobalSize(h));
    } else if (allocated < held + b) {
      DWORD step = b > granularity ? b : granularity;
      DWORD size = DWORD(allocated) + step;
      if (size > 0xFFFF) size = DWORD(allocated) + b;
      if (size >= 0x10000 || size < held + b) return 0;
      if (!Resize(size)) return 0;
    }
    if (b) std::memcpy(reinterpret_cast<char*>(data) + held, items, b);
    count = N(count + n);
    return 1;
  }

  // Removes the top n elements (copied to buffer first, in stored order, when one is given): 1, or 0
  // when fewer than n are held (nothing changes). Emptying frees the block; falling into a lower
  // granule shrinks it (a failed shrink keeps it).
  int Pop(T* buffer, N n) {
    if (count < n) return 0;
    DWORD oldBytes = DWORD(count) * sizeof(T);
    if (buffer && n) std::memcpy(buffer, data + (count - n), DWORD(n) * sizeof(T));
    count = N(count - n);
    DWORD newBytes = DWORD(count) * sizeof(T);
    if (count == 0) {
      Free();
    } else if (granularity && newBytes / granularity < oldBytes / granularity) {
      (void)Resize((newBytes / granularity + 1) * granularity);
    }
    return 1;
  }

  T* Data() const { return data; }
  N Count() const { return count; }
  WORD Allocated() const { return allocated; }
  // Lowers the count without touching the block (the caller keeps count x sizeof(T) <= allocated).
  void SetCount(N n) { count = n; }
  // Frees the block and empties the stack.
  void Free() {
    if (data) {
      HGLOBAL h = Handle();
      GlobalUnlock(h);
      GlobalFree(h);
    }
    data = nullptr;
    allocated = 0;
    count = 0;
  }

  T* data = nullptr;
  WORD allocated = 0;
  N count = 0;
  WORD granularity;

 private:
  static WORD Capped(DWORD size) { return WORD(size > 0xFFFF ? 0xFFFF : size); }
  HGLOBAL Handle() const { return (HGLOBAL)(UINT_PTR)LOWORD(GlobalHandle(data)); }
  // Reallocates the block (moveable) to size bytes and records its actual size: 1, or 0 keeping it.
  int Resize(DWORD size) {
    HGLOBAL h = Handle();
    GlobalUnlock(h);
    HGLOBAL n = GlobalReAlloc(h, size, GMEM_MOVEABLE);
    if (n) h = n;
    void* p = GlobalLock(h);
    if (p) data = static_cast<T*>(p);
    if (!n || !p) return 0;
    allocated = Capped(GlobalSize(h));
    return 1;
  }
};
