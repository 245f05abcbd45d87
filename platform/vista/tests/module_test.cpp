/*
 * Checks that functions looked up by number in the "VISTA" module are the same ones the program
 * links to by name, and that one can be called through such a pointer.
 */
#include <gtest/gtest.h>

#include "vista/vista.h"
#include "windows.h"

namespace {

TEST(Module, CallsAreBoundByOrdinal) {
  HMODULE h = GetModuleHandle("VISTA");
  ASSERT_NE(h, nullptr);
  struct Case {
    int ordinal;
    void* fn;
  };
  const Case cases[] = {{1, (void*)&VsTaskOpen},  {39, (void*)&VsRecCreate}, {56, (void*)&VsKeyFind},
                        {66, (void*)&VsLockGroup}, {124, (void*)&VsMakeAddr}, {135, (void*)&VsAfterOpen}};
  for (const Case& c : cases)
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCE(c.ordinal))), c.fn) << c.ordinal;
  // A number with no function behind it gives null.
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(3)), nullptr);
  auto make = reinterpret_cast<int16_t (*)(int16_t, uint32_t, uint32_t*)>(
      reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCE(124))));
  uint32_t a = 0;
  ASSERT_EQ(make(2, 7, &a), 0);
  // The first argument fills the top byte and the second the low 24 bits: 2 and 7 give 0x02000007.
  EXPECT_EQ(a, 0x02000007u);
}

}  // namespace
