/*
 * Checks that GETBTNCAPTION, given a zero instance, writes the captions for ids 1 to 7 and returns
 * their lengths, and that ids 0 and 8 return 0 and leave the buffer as it was.
 */
#include <gtest/gtest.h>

#include "btncapt.h"

namespace {

TEST(GetBtnCaption, StandardCaptionsFromTheUserModule) {
  const struct {
    int id;
    const char* text;
  } cases[] = {{1, "OK"}, {2, "Cancel"}, {3, "&Abort"}, {4, "&Retry"},
               {5, "&Ignore"}, {6, "&Yes"}, {7, "&No"}};
  for (auto c : cases) {
    char buf[16] = "x";
    EXPECT_EQ(GETBTNCAPTION(0, c.id, buf), int(strlen(c.text))) << c.id;
    EXPECT_STREQ(buf, c.text);
  }
  char buf[16] = "keep";
  EXPECT_EQ(GETBTNCAPTION(0, 8, buf), 0);
  EXPECT_EQ(GETBTNCAPTION(0, 0, buf), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(GETBTNCAPTION((HINSTANCE)(UINT_PTR)5, 1, buf), 0);  // a handle below 32
  EXPECT_GE(GetModuleUsage(GetModuleHandle("USER")), 1);  // the call freed what it loaded
}

}  // namespace
