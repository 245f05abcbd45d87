#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "hugearr.h"
#include "winplat/memory.h"

namespace {

// A pick-list-like element: ordered by kind, then index; equal keys in mode 10/18/2 compare kind only.
struct TItem {
  WORD kind;
  WORD index;
};

}  // namespace

template <>
struct THugeTraits<TItem> {
  static void Copy(TItem* slot, const TItem& src) { *slot = src; }
  static int Equal(const TItem& e, const TItem& i) { return !(e.kind == i.kind && e.index == i.index); }
  static int Compare(const TItem& item, int mode, const TItem& elem) {
    if (elem.kind != item.kind) return elem.kind < item.kind ? -1 : 1;
    if (mode == HA_NEXT_EQUAL || mode == HA_PREV_EQUAL || mode == HA_REMOVE_RUN) return 0;
    if (elem.index != item.index) return elem.index < item.index ? -1 : 1;
    return 0;
  }
  static TItem Blank() { return {0, 0}; }
};

namespace {

TEST(HugeArray, NewArrayIsEmptyAndHarmless) {
  THugeArray<WORD> a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.LastIndex(), 0xFFFF);
  EXPECT_EQ(a.CurrentIndex(), 0xFFFF);
  EXPECT_EQ(a.Seek(0), 0xFFFF);
  EXPECT_EQ(a.Current(), nullptr);
  EXPECT_EQ(a.At(0), nullptr);
  EXPECT_EQ(a.Handle(), nullptr);
  a.Free();
  EXPECT_TRUE(a.IsEmpty());
}

TEST(HugeArray, GrowsByDeltaAfterAFirstBlockOfDeltaPlusOne) {
  THugeArray<DWORD> a;
  // (append number, capacity after it)
  const std::pair<int, int> steps[] = {{1, 0}, {2, 10}, {10, 10}, {11, 20}, {21, 30}};
  int appended = 0;
  for (auto [n, cap] : steps) {
    while (appended < n) {
      EXPECT_EQ(a.Append(DWORD(appended)), appended);
      ++appended;
    }
    EXPECT_EQ(a.Capacity(), cap) << "after append " << n;
    EXPECT_GE(GlobalSize(a.Handle()), DWORD(cap == 0 ? 11 : cap + 1) * 4);
  }
  for (int i = 0; i < appended; ++i) EXPECT_EQ(*a.At(WORD(i)), DWORD(i));
}

TEST(HugeArray, InsertAndRemoveMoveTheTail) {
  THugeArray<WORD> a;
  for (WORD v : {1, 2, 3}) a.Append(v);
  EXPECT_EQ(a.InsertAt(9, 0), 1);
  EXPECT_EQ(a.InsertAt(8, 4), 1);  // at last + 1: nothing moves
  EXPECT_EQ(a.InsertAt(7, 9), 0);  // beyond last + 1
  std::vector<WORD> got;
  for (WORD i = 0; i <= a.LastIndex(); ++i) got.push_back(*a.At(i));
  EXPECT_EQ(got, (std::vector<WORD>{9, 1, 2, 3, 8}));

  EXPECT_EQ(a.RemoveAt(1), 1);
  EXPECT_EQ(a.RemoveAt(7), 0);
  EXPECT_EQ(*a.At(1), 2);
  EXPECT_EQ(a.LastIndex(), 3);

  THugeArray<WORD> one;
  one.Append(5);
  EXPECT_EQ(one.Seek(0), 0);
  EXPECT_EQ(one.RemoveAt(0), 1);
  EXPECT_EQ(one.Handle(), nullptr);  // the last removal frees the block
  EXPECT_EQ(one.CurrentIndex(), 0);  // current keeps its value
  EXPECT_EQ(one.RemoveAt(0), 0);
}

TEST(HugeArray, EqualitySearchForwardAndBackward) {
  THugeArray<TItem> a;
  for (TItem t : {TItem{1, 1}, TItem{2, 2}, TItem{1, 1}, TItem{3, 3}}) a.Append(t);
  EXPECT_EQ(a.Find({1, 1}), 0);
  EXPECT_EQ(a.FindNext({1, 1}), 2);
  EXPECT_EQ(a.FindNext({1, 1}), 0xFFFF);
  EXPECT_EQ(a.CurrentIndex(), 2);
  EXPECT_EQ(a.FindPrev({1, 1}), 0);
  EXPECT_EQ(a.Find({4, 4}), 0xFFFF);

  THugeArray<TItem> b;
  for (TItem t : {TItem{1, 1}, TItem{3, 3}}) b.Append(t);
  EXPECT_EQ(b.FindPrev({3, 3}), 1);  // none current: the last is examined first
}

TEST(HugeArray, AtGrowsBeyondTheCapacityAndAssignCopies) {
  THugeArray<DWORD> a;
  a.Append(1);
  DWORD* p = a.At(40);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, 0u);  // zero-filled
  EXPECT_EQ(a.Capacity(), 50);
  EXPECT_EQ(a.LastIndex(), 0);  // At does not change the last index

  THugeArray<DWORD> b(3);
  b.Append(7);
  b.Assign(a);
  EXPECT_EQ(b.LastIndex(), 0);
  EXPECT_EQ(*b.At(0), 1u);
  EXPECT_EQ(b.Capacity(), 50);
  EXPECT_EQ(b.Delta(), 3);

  THugeArray<DWORD> empty;
  b.Assign(empty);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.Handle(), nullptr);
}

TEST(HugeArray, RefusesGrowthPastTheLastCapacity) {
  THugeArray<WORD> a(0x7000);
  for (DWORD i = 0; i < 0xFFFE; ++i) ASSERT_EQ(a.Append(WORD(i)), WORD(i));
  EXPECT_EQ(a.Capacity(), 0xFFFE);
  EXPECT_EQ(a.Append(1), 0xFFFD);  // growth refused: the unchanged last index
  EXPECT_EQ(a.Grow(), 0);
  EXPECT_EQ(a.LastIndex(), 0xFFFD);
  EXPECT_EQ(a.At(0xFFFF), nullptr);  // never beyond the block
  EXPECT_NE(a.At(0xFFFE), nullptr);  // the block's last slot
}

TEST(HugeArray, FailedAllocationsLoseNothing) {
  THugeArray<DWORD> a;
  win::memory_faults().fail_nth = 1;
  EXPECT_EQ(a.Append(1), 0xFFFF);  // the first block cannot be had: still empty
  EXPECT_EQ(a.Handle(), nullptr);
  win::memory_faults().fail_nth = 1;
  EXPECT_EQ(a.InsertAt(1, 0), 0);

  for (DWORD i = 0; i < 11; ++i) a.Append(i);  // capacity 20
  win::memory_faults().fail_nth = 1;
  EXPECT_EQ(a.At(500), nullptr);  // growth refused: no address outside the block
  for (DWORD i = 11; i < 20; ++i) a.Append(i);  // up to the capacity without growing
  win::memory_faults().fail_nth = 1;
  EXPECT_EQ(a.Append(99), 19);  // the reallocation fails: unchanged
  EXPECT_EQ(a.Capacity(), 20);
  for (WORD i = 0; i <= a.LastIndex(); ++i) EXPECT_EQ(*a.At(i), DWORD(i));
  win::memory_faults() = {};
}

TEST(SortedHugeArray, SortsLazilyAndInsertsBeforeEqualRuns) {
  TSortedHugeArray<TItem> a;
  for (TItem t : {TItem{3, 0}, TItem{1, 0}, TItem{2, 0}, TItem{2, 0}}) a.Add(t);
  EXPECT_EQ(a.TestState(1), 0);  // appends stay unsorted
  a.Seek(0);
  EXPECT_EQ(a.Current()->kind, 1);  // Current sorts first
  EXPECT_EQ(a.TestState(1), 1);

  EXPECT_EQ(a.Add({2, 0}), 1);  // inserted before the run of equal elements
  EXPECT_EQ(a.LastIndex(), 4);
  EXPECT_EQ(a.Search({2, 0}), 1);  // the first of the run

  // Smaller than every element: -1, bit 4, current 0; insertion at 0.
  EXPECT_EQ(a.Search({0, 0}), 0xFFFF);
  EXPECT_EQ(a.TestState(4), 4);
  EXPECT_EQ(a.CurrentIndex(), 0);
  EXPECT_EQ(a.InsertSorted({0, 0}), 1);
  EXPECT_EQ(a.At(0)->kind, 0);

  // Larger than every element: -1, bit 2, current last; insertion after the last.
  EXPECT_EQ(a.Search({9, 0}), 0xFFFF);
  EXPECT_EQ(a.TestState(2), 2);
  EXPECT_EQ(a.CurrentIndex(), a.LastIndex());
  EXPECT_EQ(a.InsertSorted({9, 0}), 1);
  EXPECT_EQ(a.At(a.LastIndex())->kind, 9);
}

TEST(SortedHugeArray, EqualKeyStepping) {
  TSortedHugeArray<TItem> a;
  for (TItem t : {TItem{1, 5}, TItem{2, 1}, TItem{2, 7}, TItem{4, 0}, TItem{5, 0}}) a.Add(t);
  // A full-order miss in the run of kind 2 that sorts before {2,1}: bit 4, and FindNextEqual
  // examines the element left current itself.
  EXPECT_EQ(a.Search({2, 0}), 0xFFFF);
  ASSERT_EQ(a.TestState(4), 4);
  WORD left = a.CurrentIndex();
  EXPECT_EQ(a.FindNextEqual({2, 0}), left);
  EXPECT_EQ(a.FindNextEqual({2, 0}), 2);
  EXPECT_EQ(a.FindNextEqual({2, 0}), 0xFFFF);
  EXPECT_EQ(a.FindPrevEqual({2, 0}), 1);
  EXPECT_EQ(a.FindPrevEqual({2, 0}), 0xFFFF);

  EXPECT_EQ(a.RemoveItem({2, 7}), 1);
  EXPECT_EQ(a.RemoveItem({2, 7}), 0);
  EXPECT_EQ(a.Replace({4, 0}, {0, 3}), 1);
  EXPECT_EQ(a.First()->kind, 0);
  EXPECT_EQ(a.Last()->kind, 5);
}

TEST(SortedHugeArray, SortedAndEqualInputsSortQuickly) {
  // Sorted, reversed and all-equal inputs of 60,000 elements (a naive quicksort goes quadratic and
  // recurses 60,000 deep on them).
  for (int pattern = 0; pattern < 3; ++pattern) {
    TSortedHugeArray<TItem> a(1000);
    for (WORD i = 0; i < 60000; ++i) {
      WORD k = pattern == 0 ? i : pattern == 1 ? WORD(60000 - i) : 7;
      a.Add({k, 0});
    }
    a.Sort();
    for (WORD i = 1; i <= a.LastIndex(); ++i) ASSERT_LE(a.At(WORD(i - 1))->kind, a.At(i)->kind);
  }
}

TEST(SortedHugeArray, RemovingTheLastElementMakesItUnsorted) {
  TSortedHugeArray<TItem> a;
  a.Add({1, 1});
  a.Add({0, 1});
  a.Sort();
  a.RemoveAt(0);
  EXPECT_EQ(a.TestState(1), 1);
  a.RemoveAt(0);
  EXPECT_EQ(a.TestState(1), 0);
  EXPECT_EQ(a.SetState(1, 1), 0);
  EXPECT_EQ(a.SetState(1, 0), 1);
}

TEST(LongSortedArray, CountsInThirtyTwoBits) {
  TLongSortedArray<TItem> a(100000);
  for (DWORD i = 0; i < 70000; ++i) a.Add({WORD(i % 3), WORD(i / 3)});
  EXPECT_EQ(a.LastIndex(), 69999);
  // 23,334 elements of kind 0, then {1,0}, {1,1}, ...
  EXPECT_EQ(a.Search({1, 1}), 23335);
  EXPECT_EQ(a.Search({5, 0}), -1);
}

TEST(MemoryMoves, OverlapDirectionAndWords) {
  std::vector<unsigned char> block(140000);
  std::iota(block.begin(), block.end(), 0);
  std::vector<unsigned char> expect(block);
  std::copy(expect.begin(), expect.begin() + 70000, expect.begin() + 1000);
  HugeMove(block.data() + 1000, block.data(), 70000);
  EXPECT_EQ(block, expect);

  char buf[8] = "abcdefg";
  EXPECT_EQ(MoveInSegment(buf, buf, 4), 3);
  EXPECT_EQ(MoveInSegment(buf, buf + 1, 3), 0);
  EXPECT_STREQ(buf, "bcddefg");
  EXPECT_EQ(MoveInSegment(buf + 1, buf, 0), 0);

  WORD w[4] = {0, 0, 0, 0};
  FillWords(w, 5, 3);
  EXPECT_EQ(AddToWords(w, -1, 3), -1);
  EXPECT_EQ(AddToWords(w, 9, 0), 9);
  EXPECT_EQ(w[0], 4);
  EXPECT_EQ(w[2], 4);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(HugePtrAdd(block.data(), 70000), block.data() + 70000);
}

}  // namespace
