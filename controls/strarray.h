// TStringArray: variable-length strings, each headed by a data prefix of fixed length, stored back to
// back in one block with a second block of offsets. TOrderedStrArray adds a display order over the
// same strings (the item store of the order box).
#pragma once

#include "tstack.h"

class TStringArray {
 public:
  TStringArray() : characters(512), offsets(64) {}
  virtual ~TStringArray() = default;

  // Appends a record (prefix bytes, then zero-terminated text): 1, or 0 on lack of memory.
  int Add(const char* record);
  // Removes the string at a storage index: 1, or 0 beyond the count or when shrinking failed.
  int Delete(unsigned short index);
  // Removes the first string whose text after the prefix equals text (case-sensitive).
  int Delete(const char* text);
  // Copies the whole record, or only its prefix bytes: 1, or 0 beyond the count. The buffer holds
  // at least Longest() bytes.
  virtual int Get(char* buffer, unsigned short index, int prefixOnly);
  // Calls Get, then callback(buffer, index), from start on, while both answer non-zero and indexes
  // remain: 0 when start is at or beyond the count, else the last Get's result.
  int EnumString(char* buffer, int (*callback)(char*, unsigned short), unsigned short start,
                 int prefixOnly);

  unsigned short Count() const { return offsets.count; }
  unsigned short Longest() const { return longest; }
  void SetPrefixLength(unsigned short n) { prefixLength = n; }

 protected:
  // The record length of the string at a storage index.
  unsigned short RecordLength(unsigned short index) const;
  // Drops the last entry of a word stack, through Pop when the new size is a granule boundary.
  static int DropLast(TStack<unsigned short, unsigned short>& stack);
  void FreeAll() {
    characters.Free();
    offsets.Free();
    longest = 0;
  }

  TStack<char, unsigned short> characters;
  TStack<unsigned short, unsigned short> offsets;
  unsigned short prefixLength = 0;
  unsigned short longest = 0;
};

class TOrderedStrArray : public TStringArray {
 public:
  TOrderedStrArray() : order(64) {}

  // Appends the string and shows it last: 1/0.
  int Add(const char* record);
  // Add, then moves it to the display position.
  int Insert(const char* record, unsigned short position);
  // Moves the string shown at from to to (both clamped to the last position): 1, or 0 when equal.
  int Move(unsigned short from, unsigned short to);
  // Removes the string shown at a display position: 1/0.
  int Delete(unsigned short position);
  // Get of the string shown at a display position.
  int Get(char* buffer, unsigned short position, int prefixOnly) override;

  // The storage index shown at a display position.
  unsigned short StorageIndex(unsigned short position) const { return order.data[position]; }
  // The stored record shown at a display position (null beyond the count); valid until the next
  // change of the array. Its prefix may be written in place.
  char* Record(unsigned short position) {
    return position < Count() ? characters.data + offsets.data[order.data[position]] : nullptr;
  }
  // The record length (prefix, text and NUL) at a display position; 0 beyond the count.
  unsigned short Length(unsigned short position) const {
    return position < Count() ? RecordLength(order.data[position]) : 0;
  }
  // Frees every string.
  void Clear() {
    FreeAll();
    order.Free();
  }

 protected:
  TStack<unsigned short, unsigned short> order;
};
