/*
 * Keeps records back to back in characters, with the start of each in offsets, in storage order.
 * The ordered class adds a permutation, order, that maps a display position to a storage index, so
 * moving an item never touches the text. Adding pushes to the blocks in turn and undoes the
 * earlier pushes when a later one fails; deleting closes the gap and then renumbers what pointed
 * beyond it.
 */
#include "strarray.h"

// The prefix may hold zero bytes, so the text is measured from behind it: prefix 4 and "Go" give 4
// + 2 + 1 = 7.
unsigned short TStringArray::RecordLength(unsigned short index) const {
  const char* rec = characters.data + offsets.data[index];
  return (unsigned short)(prefixLength + lstrlen(rec + prefixLength) + 1);
}

int TStringArray::DropLast(TStack<unsigned short, unsigned short>& stack) {
  unsigned short n = (unsigned short)(stack.count - 1);
  // With a granularity of 64, going down to 32 entries (64 bytes) uses Pop, while going down to 31
  // (62 bytes) just sets the count. The stack must not be empty.
  if (stack.granularity && (DWORD(n) * 2) % stack.granularity == 0) return stack.Pop(nullptr, 1);
  stack.SetCount(n);
  return 1;
}

int TStringArray::Add(const char* record) {
  unsigned short length = (unsigned short)(prefixLength + lstrlen(record + prefixLength) + 1);
  unsigned short offset = characters.count;
  if (!characters.Push(record, length)) return 0;
  if (!offsets.Push(&offset, 1)) {
    characters.Pop(nullptr, length);
    return 0;
  }
  // Deleting does not lower this, so it is an upper bound for buffers until FreeAll resets it.
  if (length > longest) longest = length;
  return 1;
}

int TStringArray::Delete(unsigned short index) {
  unsigned short n = offsets.count;
  if (index >= n) return 0;
  unsigned short length = RecordLength(index);
  unsigned short start = offsets.data[index];
  unsigned short tail = (unsigned short)(characters.count - start - length);
  if (tail) hmemcpy(characters.data + start, characters.data + start + length, tail);
  if (!characters.Pop(nullptr, length)) return 0;
  // Records of 5, 7 and 4 bytes start at 0, 5 and 12; without the second, the third starts at 12 -
  // 7 = 5.
  for (unsigned short i = index; i + 1 < n; ++i)
    offsets.data[i] = (unsigned short)(offsets.data[i + 1] - length);
  return DropLast(offsets);
}

int TStringArray::Delete(const char* text) {
  for (unsigned short i = 0; i < offsets.count; ++i)
    if (lstrcmp(characters.data + offsets.data[i] + prefixLength, text) == 0) return Delete(i);
  return 0;
}

int TStringArray::Get(char* buffer, unsigned short index, int prefixOnly) {
  if (index >= offsets.count) return 0;
  unsigned short start = offsets.data[index];
  unsigned short end = index + 1 < offsets.count ? offsets.data[index + 1] : characters.count;
  unsigned short length = prefixOnly ? prefixLength : (unsigned short)(end - start);
  if (length) hmemcpy(buffer, characters.data + start, length);
  return 1;
}

int TStringArray::EnumString(char* buffer, int (*callback)(char*, unsigned short),
                             unsigned short start, int prefixOnly) {
  if (start >= Count()) return 0;
  int result = 1;
  for (unsigned short i = start; i < Count(); ++i) {
    // Get is virtual: in an ordered array, i is a display position.
    result = Get(buffer, i, prefixOnly);
    if (!result || !callback(buffer, i)) break;
  }
  return result;
}

int TOrderedStrArray::Add(const char* record) {
  unsigned short storage = Count();
  if (!TStringArray::Add(record)) return 0;
  if (!order.Push(&storage, 1)) {
    // The base Delete is named because ours takes a display position, and this record has none
    // yet.
    TStringArray::Delete(storage);
    return 0;
  }
  return 1;
}

int TOrderedStrArray::Insert(const char* record, unsigned short position) {
  if (!Add(record)) return 0;
  unsigned short last = (unsigned short)(Count() - 1);
  if (position < last) Move(last, position);
  return 1;
}

int TOrderedStrArray::Move(unsigned short from, unsigned short to) {
  if (Count() == 0) return 0;
  unsigned short last = (unsigned short)(Count() - 1);
  if (from > last) from = last;
  if (to > last) to = last;
  if (from == to) return 0;
  // Moving from 3 to 1 in {3, 0, 2, 1} gives {3, 1, 0, 2}.
  unsigned short kept = order.data[from];
  if (to < from)
    hmemcpy(order.data + to + 1, order.data + to, (from - to) * sizeof(unsigned short));
  else
    hmemcpy(order.data + from, order.data + from + 1, (to - from) * sizeof(unsigned short));
  order.data[to] = kept;
  return 1;
}

int TOrderedStrArray::Delete(unsigned short position) {
  if (position >= Count()) return 0;
  unsigned short s = order.data[position];
  if (!TStringArray::Delete(s)) return 0;
  // Count() has already dropped by one here, so the old length comes from order.
  unsigned short n = order.count;
  hmemcpy(order.data + position, order.data + position + 1,
             (n - position - 1) * sizeof(unsigned short));
  DropLast(order);
  // Storage indexes above the removed one moved down: {2, 0, 1} without position 1 becomes {2, 1},
  // then {1, 0}.
  for (unsigned short i = 0; i < order.count; ++i)
    if (order.data[i] > s) --order.data[i];
  return 1;
}

int TOrderedStrArray::Get(char* buffer, unsigned short position, int prefixOnly) {
  if (position >= Count()) return 0;
  return TStringArray::Get(buffer, order.data[position], prefixOnly);
}
