// Growable huge arrays: one family of arrays over a single moveable global block, with 16-bit
// indexes and counts in which 0xFFFF means "none", a sorted variant that sorts only when an ordered
// operation needs it, and a sorted variant with 32-bit counts. Also the memory-move routines.
//
// An element type T is described by THugeTraits<T>, which a user specialises when the defaults do not
// fit:
//   Copy(T* slot, const T& src)        the element copy (default: byte copy)
//   Equal(const T& elem, const T& item) 0 when equal (plain arrays with an equality search)
//   Compare(const T& item, int mode, const T& elem)
//                                      -1 when elem sorts before item, 0 equal for the mode, 1 after
//   Blank()                            a blank element
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

// Compare modes passed by the operations.
enum {
  HA_SORT = 1,
  HA_REMOVE_RUN = 2,
  HA_SEARCH = 6,
  HA_NEXT_EQUAL = 10,
  HA_PREV_EQUAL = 18,
  HA_REPLACE_SAME = 32,
  HA_REMOVE_SAME = 64,
};

template <class T>
struct THugeTraits {
  static void Copy(T* slot, const T& src) { std::memcpy((void*)slot, (const void*)&src, sizeof(T)); }
  static int Equal(const T& elem, const T& item) { return std::memcmp(&elem, &item, sizeof(T)) != 0; }
  static int Compare(const T& item, int, const T& elem) {
    return elem < item ? -1 : (item < elem ? 1 : 0);
  }
  static T Blank() { return T{}; }
};

// Memory moves. MoveInSegment copies inside one block of at most 64 KB and returns 3 when it copied
// backwards (destination not below source), 0 when forwards or when count is 0. HugeMove copies
// count bytes between blocks that may exceed 64 KB; both are safe for overlap.
WORD MoveInSegment(void* dest, const void* src, WORD count);
void HugeMove(void* dest, const void* src, DWORD count);
void* HugePtrAdd(void* p, DWORD count);
void FillWords(void* p, WORD value, WORD count);
// Adds value to each of count 16-bit words; returns value.
int AddToWords(void* p, int value, WORD count);

// The common part, with the index type I (WORD, or LONG for TLongSortedArray) and its capacity
// type C.
template <class T, class I = WORD, class C = WORD>
class THugeArrayBase {
 public:
  static constexpr I None = I(-1);
  static constexpr C MaxCapacity = C(C(-1) - 1);

  explicit THugeArrayBase(C delta = 10) : delta(delta) {}
  THugeArrayBase(const THugeArrayBase&) = delete;
  THugeArrayBase& operator=(const THugeArrayBase&) = delete;
  ~THugeArrayBase() { FreeBlock(); }

  // The address of the current element, or nullptr when none is current.
  virtual T* Current() = 0;

  // Inserts a copy of elem at index (0..last + 1). 1, or 0 when the array cannot grow.
  int InsertAt(const T& elem, I index) {
    if (Count_t(index) > LastPlusOne()) return 0;
    if (!MakeRoom()) return 0;
    I newLast = I(LastPlusOne());
    DWORD tail = DWORD(Count_t(newLast) - Count_t(index)) * sizeof(T);
    if (tail) HugeMove(Slot(Count_t(index) + 1), Slot(Count_t(index)), tail);
    THugeTraits<T>::Copy(Slot(Count_t(index)), elem);
    last = newLast;
    return 1;
  }

  // Grows the block by delta elements (the first block holds delta + 1). 1 when a block exists
  // afterwards; a failed growth leaves the elements, block and capacity as they were.
  int Grow() {
    if (capacity == MaxCapacity) return 0;
    if (!block) {
      HGLOBAL h = GlobalAlloc(GHND, DWORD(Count_t(delta) + 1) * sizeof(T));
      if (!h) return 0;
      T* p = static_cast<T*>(GlobalLock(h));
      if (!p) {
        GlobalFree(h);
        return 0;
      }
      block = h;
      data = p;
      slots = Count_t(delta) + 1;
      return 1;
    }
    return GrowTo(Count_t(capacity) + Count_t(delta));
  }

  // Sets the header to empty without freeing anything.
  void Reset() {
    state = 0;
    current = None;
    last = None;
    capacity = 0;
    block = 0;
    data = nullptr;
    slots = 0;
  }

  // Makes this a copy of source (its elements, current, last and capacity; not its delta).
  THugeArrayBase& Assign(const THugeArrayBase& source) {
    Free();
    if (!source.block) return *this;
    Count_t n = Count_t(source.capacity) + 1;
    HGLOBAL h = GlobalAlloc(GHND, DWORD(n * sizeof(T)));
    if (!h) return *this;
    T* p = static_cast<T*>(GlobalLock(h));
    if (!p) {
      GlobalFree(h);
      return *this;
    }
    block = h;
    data = p;
    slots = n;
    current = source.current;
    last = source.last;
    capacity = source.capacity;
    for (Count_t i = 0; source.last != None && i <= Count_t(source.last); ++i)
      THugeTraits<T>::Copy(Slot(i), source.data[i]);
    return *this;
  }

  // The address of slot index. Beyond the last index and the capacity, the capacity becomes index
  // and the array grows (the block then holds index + delta + 1 slots). nullptr when there is no
  // block or the slot cannot be had: never an address outside the block.
  T* At(I index) {
    if (!block) return nullptr;
    if ((last == None || Count_t(index) > Count_t(last)) && Count_t(index) > Count_t(capacity)) {
      C old = capacity;
      capacity = Count_t(index) > Count_t(MaxCapacity) ? MaxCapacity : C(index);
      if (!Grow()) {
        capacity = old;
        return nullptr;
      }
    }
    if (Count_t(index) >= Slots()) return nullptr;
    return Slot(Count_t(index));
  }

  // Makes index current; index, or -1 when the array is empty or index is beyond the last.
  I Seek(I index) {
    if (IsEmpty() || Count_t(index) > Count_t(last)) return None;
    current = index;
    return index;
  }

  void Free() {
    FreeBlock();
    Reset();
  }
  void Clear() { Free(); }

  // Removes the element at index; 1, or 0 when the array is empty or index is beyond the last. The
  // block is freed when the array becomes empty; current is not adjusted.
  int RemoveAt(I index) {
    if (IsEmpty() || Count_t(index) > Count_t(last)) return 0;
    DWORD tail = DWORD(Count_t(last) - Count_t(index)) * sizeof(T);
    if (tail) HugeMove(Slot(Count_t(index)), Slot(Count_t(index) + 1), tail);
    last = I(last - 1);
    if (last == None) {
      I keep = current;
      Free();
      current = keep;
    }
    return 1;
  }

  // Appends a copy of elem; the last index afterwards (unchanged when the array cannot grow).
  I Append(const T& elem) {
    if (!MakeRoom()) return last;
    THugeTraits<T>::Copy(Slot(LastPlusOne()), elem);
    last = I(LastPlusOne());
    return last;
  }

  int IsEmpty() const { return last == None; }
  I LastIndex() const { return last; }
  HGLOBAL Handle() const { return block; }
  T* Lock() {
    data = block ? static_cast<T*>(GlobalLock(block)) : nullptr;
    return data;
  }
  void Unlock() {
    if (block) GlobalUnlock(block);
  }

  // Equality search (element types with THugeTraits<T>::Equal).
  I Find(const T& item) {
    for (Count_t i = 0; !IsEmpty() && i <= Count_t(last); ++i)
      if (THugeTraits<T>::Equal(data[i], item) == 0) return current = I(i);
    return None;
  }
  I FindNext(const T& item) {
    if (IsEmpty()) return None;
    Count_t start = current == None ? 0 : Count_t(current) + 1;
    for (Count_t i = start; i <= Count_t(last); ++i)
      if (THugeTraits<T>::Equal(data[i], item) == 0) return current = I(i);
    return None;
  }
  I FindPrev(const T& item) {
    if (IsEmpty()) return None;
    if (current == None) {
      current = last;
      return THugeTraits<T>::Equal(data[Count_t(last)], item) == 0 ? last : None;
    }
    for (Count_t i = Count_t(current); i-- > 0;)
      if (THugeTraits<T>::Equal(data[i], item) == 0) return current = I(i);
    return None;
  }

  I CurrentIndex() const { return current; }
  C Capacity() const { return capacity; }
  C Delta() const { return delta; }

 protected:
  using Count_t = std::conditional_t<sizeof(I) <= 2, DWORD, uint64_t>;

  Count_t LastPlusOne() const { return last == None ? 0 : Count_t(last) + 1; }
  Count_t Count() const { return LastPlusOne(); }
  // Slots the block holds.
  Count_t Slots() const { return block ? slots : 0; }
  T* Slot(Count_t i) const { return data + i; }

  // Grows when last + 1 is not below the capacity; true when slot last + 1 exists afterwards.
  bool MakeRoom() {
    if (!block || LastPlusOne() >= Count_t(capacity)) {
      if (!Grow()) return false;
    }
    return LastPlusOne() < Slots();
  }

  // Reallocates to newCapacity + 1 slots, zero-filled; on failure the old block is locked again
  // and the old capacity kept. 1 when done.
  int GrowTo(Count_t newCapacity) {
    if (newCapacity > Count_t(MaxCapacity)) newCapacity = Count_t(MaxCapacity);
    GlobalUnlock(block);
    HGLOBAL h = GlobalReAlloc(block, DWORD((newCapacity + 1) * sizeof(T)), GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (h) block = h;
    T* p = static_cast<T*>(GlobalLock(block));
    if (p) data = p;
    if (!h || !p) return 0;
    capacity = C(newCapacity);
    slots = newCapacity + 1;
    return 1;
  }

  void FreeBlock() {
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
  }

  I current = None;
  I last = None;
  C capacity = 0;
  C delta = 10;
  HGLOBAL block = 0;
  T* data = nullptr;
  WORD state = 0;
  Count_t slots = 0;  // elements the block holds
};

template <class T>
class THugeArray : public THugeArrayBase<T> {
 public:
  using THugeArrayBase<T>::THugeArrayBase;
  T* Current() override {
    if (this->current == this->None || this->IsEmpty() || this->current > this->last)
      return nullptr;
    return this->data + this->current;
  }
};

// The sorted array. State bits: 1 sorted; 2 the last failed Search left current on an element that
// sorts before the item; 4 one that sorts after it.
template <class T, class I = WORD, class C = WORD>
class TSortedHugeArrayT : public THugeArrayBase<T, I, C> {
  using Base = THugeArrayBase<T, I, C>;
  using Count_t = typename Base::Count_t;
  static_assert(std::is_trivially_copyable_v<T>, "sorted elements are moved as bytes");

 public:
  using Base::Base;
  using Base::None;

  T* Current() override {
    Sort();
    if (this->current == None || this->IsEmpty() || Count_t(this->current) > Count_t(this->last))
      return nullptr;
    return this->data + Count_t(this->current);
  }

  // Sorts; the last element becomes current (element 0 of an empty array: nullptr).
  T* Last() {
    Sort();
    if (this->IsEmpty()) {
      this->current = 0;
      return nullptr;
    }
    this->current = this->last;
    return this->data + Count_t(this->last);
  }

  T* First() {
    Sort();
    this->current = 0;
    return this->IsEmpty() ? nullptr : this->data;
  }

  // Sorts when unsorted and holding at least two elements, then marks the array sorted.
  void Sort() {
    if ((this->state & 1) || this->IsEmpty() || this->last == 0) return;
    std::sort(this->data, this->data + Count_t(this->last) + 1, [](const T& a, const T& b) {
      return THugeTraits<T>::Compare(b, HA_SORT, a) < 0;
    });
    this->state |= 1;
  }

  void Free() {
    this->state = 0;
    Base::Free();
  }
  void Clear() { Free(); }

  // From the element after current (from element 0 when none is current), the first element equal
  // to item in its key (mode 10) becomes current; its index or -1. After a failed Search that set
  // bit 4 the element left current is examined first.
  I FindNextEqual(const T& item) {
    if (this->IsEmpty()) return None;
    int64_t i = this->current == None ? -1 : int64_t(Count_t(this->current));
    if (this->state & 4) {
      this->state &= ~4;
      if (this->current != None) --i;
    }
    for (;;) {
      ++i;
      if (i > int64_t(Count_t(this->last))) return None;
      if (THugeTraits<T>::Compare(item, HA_NEXT_EQUAL, this->data[i]) == 0) return this->current = I(i);
    }
  }

  // From the element before current (from the last when none is current), backward, the first element
  // equal to item in its key (mode 18); after a failed Search that set bit 2 the element left current
  // is examined first.
  I FindPrevEqual(const T& item) {
    if (this->IsEmpty()) return None;
    int64_t i = this->current == None ? int64_t(Count_t(this->last)) + 1
                                      : int64_t(Count_t(this->current));
    if (this->state & 2) {
      this->state &= ~2;
      if (this->current != None) ++i;
    }
    for (;;) {
      --i;
      if (i < 0) return None;
      if (i > int64_t(Count_t(this->last))) continue;
      if (THugeTraits<T>::Compare(item, HA_PREV_EQUAL, this->data[i]) == 0) return this->current = I(i);
    }
  }

  // Binary search (mode 6): the index of the first equal element, or -1 with current left at the
  // insertion point and bit 2 (insert after it) or bit 4 (before it) set.
  I Search(const T& item) {
    this->state &= ~6;
    if (!this->block || this->IsEmpty()) return None;
    Sort();
    int64_t lo = 0, hi = int64_t(Count_t(this->last)), mid = 0;
    int cmp = 0;
    for (;;) {
      mid = (lo + hi) / 2;
      cmp = THugeTraits<T>::Compare(item, HA_SEARCH, this->data[mid]);
      if (cmp == 0) break;
      if (cmp < 0) lo = mid + 1;
      else hi = mid - 1;
      if (hi < lo || hi == -1) break;
    }
    this->current = I(mid);
    if (cmp == 0) {
      while (mid > 0 && THugeTraits<T>::Compare(item, HA_SEARCH, this->data[mid - 1]) == 0) --mid;
      return this->current = I(mid);
    }
    this->state |= cmp < 0 ? 2 : 4;
    return None;
  }

  // Replaces the element identical to oldItem (mode 32) by newItem; 1 when replaced.
  int Replace(const T& oldItem, const T& newItem) {
    I found = Search(oldItem);
    if (found == None) return 0;
    for (Count_t i = Count_t(found); i <= Count_t(this->last); ++i) {
      if (THugeTraits<T>::Compare(this->data[i], HA_REPLACE_SAME, oldItem) == 0) {
        RemoveAt(I(i));
        Add(newItem);
        return 1;
      }
    }
    return 0;
  }

  // Removes the element identical to item (mode 64) from the run of its key (mode 2); 1 when removed.
  int RemoveItem(const T& item) {
    I found = Search(item);
    if (found == None) return 0;
    for (Count_t i = Count_t(found); i <= Count_t(this->last); ++i) {
      if (THugeTraits<T>::Compare(item, HA_REMOVE_RUN, this->data[i]) != 0) return 0;
      if (THugeTraits<T>::Compare(item, HA_REMOVE_SAME, this->data[i]) == 0) {
        Base::RemoveAt(I(i));
        return 1;
      }
    }
    return 0;
  }

  WORD TestState(WORD bits) const { return this->state & bits; }
  WORD SetState(WORD bits, int on) {
    WORD previous = this->state & bits;
    if (on) this->state |= bits;
    else this->state &= ~bits;
    return previous;
  }

  int RemoveAt(I index) {
    int removed = Base::RemoveAt(index);
    if (this->IsEmpty()) this->state &= ~1;
    return removed;
  }

  // Unsorted: appends and returns the last index. Sorted: inserts in order and returns the index.
  I Add(const T& elem) {
    if (!(this->state & 1)) return this->Append(elem);
    if (!InsertSorted(elem)) return None;
    return this->current;
  }

  // Inserts before the run of equal elements, or at the insertion point a failed Search left.
  int InsertSorted(const T& elem) {
    I found = Search(elem);
    Count_t at;
    if (found != None) at = Count_t(found);
    else if (this->current == None) at = 0;
    else at = Count_t(this->current) + ((this->state & 2) ? 1 : 0);
    if (!this->InsertAt(elem, I(at))) return 0;
    this->current = I(at);
    return 1;
  }

  int IsEmpty() const { return Base::IsEmpty(); }
};

template <class T>
using TSortedHugeArray = TSortedHugeArrayT<T, WORD, WORD>;

// The sorted array with 32-bit indexes and counts (-1 = none).
template <class T>
using TLongSortedArray = TSortedHugeArrayT<T, LONG, DWORD>;
