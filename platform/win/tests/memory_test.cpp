/*
 * Checks the emulated global and local heaps: how sizes are rounded, how locks are counted, what
 * reallocation and discarding keep, and how bad handles are refused. A handle stays the same for
 * the life of a block, while its address is obtained by locking and may change on reallocation.
 * The heaps, their handle tables and the failure settings are shared by the whole process. The
 * fixture resets them around each test, which is why many tests leave their blocks allocated.
 * Failures are provoked through memory_faults, which can refuse the nth request or those above a
 * size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/log.h"
#include "winplat/memory.h"

namespace {

class Memory : public ::testing::Test {
 protected:
  // Resetting before and after means that a test depends neither on earlier tests nor on handles
  // it leaves behind itself.
  void SetUp() override { win::reset_memory(); }
  void TearDown() override { win::reset_memory(); }
};

// An n of 0 gives true, so callers compare the size or the pointer separately where that matters.
bool all_bytes(const void* p, size_t n, uint8_t value) {
  auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != value) return false;
  return true;
}

// Global sizes are rounded up to a multiple of 16, so 17 becomes 32 and 0x20001 becomes 0x20010;
// the largest is 0xFF0000. Local sizes are rounded up to an even number. 0xFFFF would need
// 0x10000, which no longer fits in 16 bits, and is refused.
TEST_F(Memory, SizesAreRoundedAndLimited) {
  struct Case {
    DWORD request;
    DWORD global_size;  // 0: the allocation fails
  } cases[] = {
      {1, 16},        {16, 16},          {17, 32},      {65535, 65536},
      {0x20001, 0x20010}, {0xFF0000, 0xFF0000}, {0xFF0001, 0}, {0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.request);
    EXPECT_EQ(h != nullptr, c.global_size != 0);
    // The size of a null handle is 0, so the same check serves the rows that fail.
    EXPECT_EQ(GlobalSize(h), c.global_size);
    if (h) {
      EXPECT_EQ(GlobalFree(h), nullptr);
    }
  }
  struct LocalCase {
    UINT request;
    UINT local_size;
  } local_cases[] = {{1, 2}, {2, 2}, {7, 8}, {0xFFFE, 0xFFFE}, {0xFFFF, 0}};
  for (const LocalCase& c : local_cases) {
    SCOPED_TRACE(c.request);
    HLOCAL h = LocalAlloc(LMEM_FIXED, c.request);
    EXPECT_EQ(h != nullptr, c.local_size != 0);
    EXPECT_EQ(LocalSize(h), c.local_size);
    LocalFree(h);
  }
}

TEST_F(Memory, ZeroInitFillsTheWholeBlock) {
  HGLOBAL g = GlobalAlloc(GHND, 100000);
  auto* p = static_cast<uint8_t*>(GlobalLock(g));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(all_bytes(p, GlobalSize(g), 0));
  // The 33 bytes are rounded up to 34, and checking up to LocalSize includes the extra byte.
  HLOCAL l = LocalAlloc(LPTR, 33);
  auto* q = static_cast<uint8_t*>(LocalLock(l));
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(all_bytes(q, LocalSize(l), 0));
}

TEST_F(Memory, LockCountsShowInFlagsAndUnlockSaysWhetherStillLocked) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 10);
  void* first = GlobalLock(g);
  EXPECT_EQ(GlobalLock(g), first);
  // The low byte of the flags is the lock count, here 2, and the attribute bits stand above it.
  EXPECT_EQ(GlobalFlags(g), 2u | GMEM_DISCARDABLE);
  // The result says whether the block is still locked: true when the count falls from 2 to 1,
  // false when it reaches 0.
  EXPECT_TRUE(GlobalUnlock(g));
  EXPECT_FALSE(GlobalUnlock(g));
  EXPECT_FALSE(GlobalUnlock(g));  // already unlocked: the count stays 0
  EXPECT_EQ(GlobalFlags(g), UINT(GMEM_DISCARDABLE));

  // Fixed blocks count locks too; the DDE share bit shows in the flags.
  HGLOBAL s = GlobalAlloc(GMEM_FIXED | GMEM_DDESHARE, 8);
  GlobalLock(s);
  EXPECT_EQ(GlobalFlags(s), 1u | GMEM_DDESHARE);

  // Unlocking as often as LocalFlags says ends with the block unlocked.
  HLOCAL l = LocalAlloc(LHND | LMEM_DISCARDABLE, 4);
  for (int i = 0; i < 3; ++i) LocalLock(l);
  EXPECT_EQ(LocalFlags(l), 3u | LMEM_DISCARDABLE);
  int unlocks = 0;
  // The count is read again on each pass, so the loop ends only if each unlock really lowers it.
  while (LocalFlags(l) & LMEM_LOCKCOUNT) {
    LocalUnlock(l);
    ++unlocks;
  }
  EXPECT_EQ(unlocks, 3);

  // Freeing a locked block succeeds.
  EXPECT_EQ(GlobalFree(s), nullptr);
}

TEST_F(Memory, ReAllocKeepsTheHeadAndZeroFillsGrowth) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 20);  // 32 usable bytes
  auto* p = static_cast<uint8_t*>(GlobalLock(g));
  // Writes all 32 usable bytes, not just the 20 asked for, because the rounding belongs to the
  // block and must survive as well.
  std::memset(p, 0xAB, 32);
  GlobalUnlock(g);
  ASSERT_EQ(GlobalReAlloc(g, 70000, GMEM_MOVEABLE | GMEM_ZEROINIT), g);
  EXPECT_EQ(GlobalSize(g), 70000u);
  auto* q = static_cast<uint8_t*>(GlobalLock(g));
  EXPECT_TRUE(all_bytes(q, 32, 0xAB));
  // Zero filling starts after the old usable size of 32. Starting at the requested 20 would wipe
  // bytes the caller may have used.
  EXPECT_TRUE(all_bytes(q + 32, 70000 - 32, 0));
#ifndef NDEBUG
  EXPECT_NE(q, p);  // debug builds always move the block
#endif
  GlobalUnlock(g);
  ASSERT_EQ(GlobalReAlloc(g, 5, 0), g);  // shrinking keeps the head
  // Five bytes round up to 16, so the first 16 of the old bytes remain.
  EXPECT_EQ(GlobalSize(g), 16u);
  EXPECT_TRUE(all_bytes(GlobalLock(g), 16, 0xAB));

  // A locked local block grows too; its lock count survives the move.
  HLOCAL l = LocalAlloc(LMEM_FIXED, 8);
  auto* lp = static_cast<uint8_t*>(LocalLock(l));
  std::memcpy(lp, "12345678", 8);
  ASSERT_EQ(LocalReAlloc(l, 23, LMEM_MOVEABLE | LMEM_ZEROINIT), l);
  EXPECT_EQ(LocalSize(l), 24u);
  EXPECT_EQ(LocalFlags(l) & LMEM_LOCKCOUNT, 1u);
  // The block may have moved, so lp must not be used any more. Locking again gives the current
  // address, and 23 rounded up to 24 leaves 16 new bytes to check.
  auto* lq = static_cast<uint8_t*>(LocalLock(l));
  EXPECT_EQ(std::memcmp(lq, "12345678", 8), 0);
  EXPECT_TRUE(all_bytes(lq + 8, 16, 0));
}

TEST_F(Memory, FailedReAllocLeavesTheBlockIntact) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
  auto* p = static_cast<uint8_t*>(GlobalLock(g));
  for (int i = 0; i < 64; ++i) p[i] = uint8_t(i);
  UINT flags = GlobalFlags(g);

  // Makes the next counted request fail once and then clears itself. The two calls after the first
  // therefore fail for their own reasons, size and lock.
  win::memory_faults().fail_nth = 1;
  EXPECT_EQ(GlobalReAlloc(g, 128, GMEM_MOVEABLE | GMEM_ZEROINIT), nullptr);
  EXPECT_EQ(GlobalReAlloc(g, 0xFF0001, GMEM_MOVEABLE), nullptr);  // too large
  EXPECT_EQ(GlobalReAlloc(g, 0, GMEM_MOVEABLE), nullptr);         // locked: not discarded

  EXPECT_EQ(GlobalSize(g), 64u);
  // Compared before the next GlobalLock, which would raise the lock count held in these flags.
  EXPECT_EQ(GlobalFlags(g), flags);
  EXPECT_EQ(GlobalLock(g), p);  // not moved, contents kept
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], uint8_t(i));

  HLOCAL l = LocalAlloc(LHND, 10);
  std::memcpy(LocalLock(l), "abcdefghij", 10);
  LocalUnlock(l);
  win::memory_faults().fail_nth = 1;
  EXPECT_EQ(LocalReAlloc(l, 100, LMEM_MOVEABLE), nullptr);
  EXPECT_EQ(LocalSize(l), 10u);
  EXPECT_EQ(std::memcmp(LocalLock(l), "abcdefghij", 10), 0);
}

TEST_F(Memory, DiscardKeepsTheHandleAndReAllocGivesStorageBack) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 40);
  // Discarding frees the storage only. The handle stays valid, reports size 0 and cannot be locked
  // until a reallocation gives it memory again.
  ASSERT_EQ(GlobalDiscard(g), g);
  EXPECT_EQ(GlobalLock(g), nullptr);
  EXPECT_EQ(GlobalSize(g), 0u);
  EXPECT_EQ(GlobalFlags(g), UINT(GMEM_DISCARDABLE | GMEM_DISCARDED));
  ASSERT_EQ(GlobalReAlloc(g, 40, GMEM_MOVEABLE | GMEM_ZEROINIT), g);
  EXPECT_EQ(GlobalFlags(g), UINT(GMEM_DISCARDABLE));
  // The 40 bytes are rounded up to 48, and all of them must be zero, as the old contents are gone.
  EXPECT_TRUE(all_bytes(GlobalLock(g), 48, 0));

  // A moveable allocation of 0 bytes starts discarded; a fixed one is refused.
  HLOCAL l = LocalAlloc(LMEM_MOVEABLE, 0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(LocalLock(l), nullptr);
  EXPECT_EQ(LocalFlags(l), UINT(LMEM_DISCARDED));
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 0), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), nullptr);

  // Fixed and locked blocks are not discarded, nor is size 0 taken without the moveable flag.
  HLOCAL fixed = LocalAlloc(LMEM_FIXED, 8);
  EXPECT_EQ(LocalDiscard(fixed), nullptr);
  HLOCAL moveable = LocalAlloc(LMEM_MOVEABLE, 8);
  EXPECT_EQ(LocalReAlloc(moveable, 0, 0), nullptr);
  LocalLock(moveable);
  EXPECT_EQ(LocalDiscard(moveable), nullptr);
  // The refused discard must leave the block with its memory, so it can still be locked.
  EXPECT_NE(LocalLock(moveable), nullptr);
}

TEST_F(Memory, ModifyChangesOnlyTheFlags) {
  HGLOBAL g = GlobalAlloc(GMEM_FIXED, 30);
  std::memset(GlobalLock(g), 7, 32);
  GlobalUnlock(g);
  EXPECT_EQ(GlobalDiscard(g), nullptr);  // fixed
  // With GMEM_MODIFY the size is ignored. Without that flag, a size of 0 on a moveable block would
  // ask for a discard.
  ASSERT_EQ(GlobalReAlloc(g, 0, GMEM_MODIFY | GMEM_MOVEABLE | GMEM_DISCARDABLE), g);
  EXPECT_EQ(GlobalSize(g), 32u);
  EXPECT_EQ(GlobalFlags(g), UINT(GMEM_DISCARDABLE));
  EXPECT_TRUE(all_bytes(GlobalLock(g), 32, 7));
  GlobalUnlock(g);
  // The flags passed replace the old ones, so leaving out GMEM_DISCARDABLE removes it.
  ASSERT_EQ(GlobalReAlloc(g, 0, GMEM_MODIFY), g);  // no longer discardable
  EXPECT_EQ(GlobalFlags(g), 0u);
  EXPECT_EQ(GlobalDiscard(g), g);  // now moveable
}

TEST_F(Memory, StaleAndForeignHandlesFail) {
  HGLOBAL g = GlobalAlloc(GHND, 10);
  HLOCAL l = LocalAlloc(LHND, 10);
  ASSERT_EQ(GlobalFree(g), nullptr);
  HGLOBAL bad[] = {g, l, nullptr, (HGLOBAL)&g};  // freed, local, none, a real pointer
  for (HGLOBAL h : bad) {
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalReAlloc(h, 20, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_MOVEABLE), nullptr);
    // GlobalFree returns null on success and the handle itself on failure. For the null entry the
    // two look alike.
    EXPECT_EQ(GlobalFree(h), h);
  }
  EXPECT_EQ(LocalLock(l), LocalLock(l));  // the local block is untouched
  // The count of 2 comes from the two locks in the line above; the global calls made with this
  // handle have added nothing.
  EXPECT_EQ(LocalFlags(l), 2u);
  HGLOBAL other = GlobalAlloc(GHND, 10);
  EXPECT_EQ(LocalFree(other), other);
  // A freed value is not handed out again at once, so the stale handle keeps failing.
  EXPECT_NE(other, g);
  EXPECT_EQ(GlobalSize(g), 0u);
}

TEST_F(Memory, BadHandlesAreLogged) {
  // The channel has to be switched on before the failing call, or there would be no line to read
  // back.
  win::log::enable("memory");
  EXPECT_EQ(GlobalLock(vok_make_handle<HGLOBAL>(0x2345)), nullptr);
  std::vector<std::string> lines = win::log::lines("memory");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "GlobalLock: bad handle 0x2345");
  // The fixture resets only the memory state, so the log must be cleared here or the channel would
  // stay on for later tests.
  win::log::reset();
}

TEST_F(Memory, AFullHandleTableRefuses) {
  std::vector<HLOCAL> blocks;
  while (HLOCAL h = LocalAlloc(LMEM_FIXED, 2)) blocks.push_back(h);
  ASSERT_GT(blocks.size(), 10u);
  // With all values taken, freeing one leaves a single value to hand out, so the next allocation
  // must return exactly that one.
  ASSERT_EQ(LocalFree(blocks[10]), nullptr);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 2), blocks[10]);  // the freed value, once nothing else is left
  EXPECT_NE(GlobalAlloc(GMEM_FIXED, 2), nullptr);    // the global table is its own
}

TEST_F(Memory, HandleValuesAreDeterministic) {
  HGLOBAL a = GlobalAlloc(GHND, 1);
  HLOCAL b = LocalAlloc(LHND, 1);
  // A reset also restarts the handing out of handles, so the same calls in the same order give the
  // same values.
  win::reset_memory();
  EXPECT_EQ(GlobalAlloc(GHND, 1), a);
  EXPECT_EQ(LocalAlloc(LHND, 1), b);
  EXPECT_EQ((UINT_PTR)a >> 16, 0u);  // 16-bit values
}

TEST_F(Memory, InjectedFailures) {
  // A reference to the shared settings: assigning to f changes what the heaps do from the next
  // call on.
  win::MemoryFaults& f = win::memory_faults();

  // The count runs over both heaps: the global call is the first and the local call the second,
  // which fails. The field then returns to 0.
  f.fail_nth = 2;
  HGLOBAL g = GlobalAlloc(GHND, 8);
  EXPECT_NE(g, nullptr);
  EXPECT_EQ(LocalAlloc(LHND, 8), nullptr);  // the second counted call
  EXPECT_NE(LocalAlloc(LHND, 8), nullptr);  // once only
  EXPECT_EQ(f.fail_nth, 0);

  // Scoped to the local heap: global calls neither fail nor count.
  f.heap = win::MemoryHeap::Local;
  f.fail_nth = 1;
  EXPECT_NE(GlobalAlloc(GHND, 8), nullptr);
  // The failure is still pending here because global calls do not use it up. The new size of 64 is
  // checked again further down.
  EXPECT_EQ(GlobalReAlloc(g, 64, GMEM_MOVEABLE), g);
  HLOCAL l = LocalAlloc(LHND, 8);
  EXPECT_EQ(l, nullptr);

  // Every request above a size fails, allocations and reallocations alike; modifying does not count.
  f = {};
  f.fail_above_bytes = 100;
  // The limit is compared with the requested size and not the rounded one: 100 passes although it
  // takes 112 bytes, while 101 fails.
  EXPECT_NE(GlobalAlloc(GHND, 100), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 101), nullptr);
  EXPECT_EQ(GlobalReAlloc(g, 200, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(g), 64u);
  EXPECT_EQ(GlobalReAlloc(g, 0, GMEM_MODIFY | GMEM_DISCARDABLE), g);
  EXPECT_EQ(LocalAlloc(LHND, 1000), nullptr);

  // The reset also removes the limit, so the 1000 bytes below are granted.
  win::reset_memory();
  EXPECT_NE(GlobalAlloc(GHND, 1000), nullptr);
}

TEST_F(Memory, GlobalHandleFindsTheBlockOfAPointer) {
  // The 100 bytes are rounded up to 112, so offset 99 belongs to the block and offset 112 is the
  // first one past it.
  HGLOBAL g = GlobalAlloc(GMEM_FIXED, 100);
  auto* p = static_cast<char*>(GlobalLock(g));
  EXPECT_EQ(LOWORD(GlobalHandle(p)), vok_handle_value(g));
  EXPECT_EQ(LOWORD(GlobalHandle(p + 99)), vok_handle_value(g));
  EXPECT_EQ(GlobalHandle(p + 112), 0u);  // past the usable size
  GlobalFree(g);
  // The freed pointer is only looked up as an address and never read through.
  EXPECT_EQ(GlobalHandle(p), 0u);
  EXPECT_EQ(GlobalHandle(nullptr), 0u);
}

TEST_F(Memory, HmemcpyHandlesOverlap) {
  char buf[] = "0123456789";
  // The target starts inside the source. A plain forward copy would read bytes it had just written
  // and give 0101010189.
  hmemcpy(buf + 2, buf, 6);
  EXPECT_STREQ(buf, "0101234589");
  hmemcpy(buf, buf + 1, 3);
  EXPECT_STREQ(buf, "1011234589");
  // A count of zero or less, or a null target, must copy nothing, so the text stays as the second
  // copy left it.
  hmemcpy(buf, "zz", 0);
  hmemcpy(buf, "zz", -1);
  hmemcpy(nullptr, buf, 4);
  EXPECT_STREQ(buf, "1011234589");
}

}  // namespace
