#include <gtest/gtest.h>

#include <cstring>

#include "tessary.h"

namespace {

TEST(Tessary, FramesToTimeCodes) {
  const struct {
    DWORD frames, code;
  } cases[] = {
      {0, 0},           {29, 29},         {30, 100},         {1799, 5929},     {1800, 10000},
      {1859, 10129},    {107999, 595929}, {108000, 1000000}, {324030, 3000100},
  };
  for (auto c : cases) EXPECT_EQ(FRTOTM(c.frames), c.code) << c.frames;
}

TEST(Tessary, TimeCodeTextsToFrames) {
  const struct {
    const char* text;
    const char* frames;
  } cases[] = {
      {"0", "0"},           {"10129", "1859"},  {"  1000000", "108000"}, {"+595929", "107999"},
      {"100x7", "30"},      {"3000100", "324030"},
  };
  for (auto c : cases) {
    char buf[16];
    std::strcpy(buf, c.text);
    EXPECT_EQ(TMTOFR(buf), WORD(std::strlen(c.frames))) << c.text;
    EXPECT_STREQ(buf, c.frames) << c.text;
  }
}

}  // namespace
