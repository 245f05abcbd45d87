/*
 * Checks the Windows text calls under 16-bit rules: formatting where a plain int counts as 16
 * bits, copying and comparing that accept NULL, and case mapping of single-byte accented letters.
 * Several tests loop over a table of inputs and expected results and name the failing row.
 * Accented bytes are written as hex escapes, so the results do not depend on the source encoding.
 * The tests share no state; each has its own buffers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "windows.h"

namespace {

std::string format_int(const char* format, int arg) {
  char buf[64];
  // Each row also checks that the returned count is the text length without the NUL.
  int n = wsprintf(buf, format, arg);
  EXPECT_EQ(n, lstrlen(buf)) << format;
  return buf;
}

TEST(Wsprintf, IntegersAndCharacters) {
  // 40000 does not fit 16 signed bits: 40000 - 65536 = -25536. The "0x" counts in the width, so
  // "%#06x" gives six characters, 0x00ff. A precision pads the digits before the width pads the
  // field: -7 under "%6.3d" becomes -007, then two blanks in front. A minus flag cancels the zero
  // flag. Zero with precision 0 still prints "0", unlike C's printf.
  struct Case {
    const char* format;
    int arg;
    const char* expected;
  } cases[] = {
      // Without 'l' only the low 16 bits count; with it all 32.
      {"%d", 40000, "-25536"},
      {"%i", 65535, "-1"},
      {"%u", -1, "65535"},
      {"%x", 0x12345678, "5678"},
      {"%ld", 40000, "40000"},
      {"%ld", INT_MIN, "-2147483648"},
      {"%lu", -1, "4294967295"},
      {"%lx", 0x12345678, "12345678"},
      {"%lX", 0xABCDEF, "ABCDEF"},
      // Flags, widths and precision.
      {"%5d", 42, "   42"},
      {"%-5d|", 42, "42   |"},
      {"%05d", -42, "-0042"},
      {"%-05d|", 42, "42   |"},
      {"%#x", 255, "0xff"},
      {"%#X", 255, "0XFF"},
      {"%#06x", 255, "0x00ff"},
      {"%.3d", 7, "007"},
      {"%6.3d", -7, "  -007"},
      {"%.0d", 0, "0"},
      {"COM%1d:", 2, "COM2:"},
      // c prints the low byte.
      {"%c", 'A' + 0x100, "A"},
      {"%3c|", 'x', "  x|"},
      {"%-3c|", 'x', "x  |"},
      // %% and unknown types are copied; an unfinished conversion ends the text.
      {"%d%%", 50, "50%"},
      {"%y%d", 5, "y5"},
      {"%5y", 5, "y"},
      {"%d%", 5, "5"},
      {"%d%-5", 5, "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_int(c.format, c.arg), c.expected) << c.format;
}

TEST(Wsprintf, StringsAndSeveralArguments) {
  char buf[128];
  struct Case {
    const char* format;
    const char* arg;
    const char* expected;
  } cases[] = {
      {"%s.%s", "vok", "vok.ini"},
      {"%.3s|", "abcdef", "abc|"},
      {"%6s|", "ab", "    ab|"},
      {"%-6s|", "ab", "ab    |"},
      {"%ls", "far", "far"},
      {"%s", nullptr, "(null)"},
      {"%.2s", nullptr, "(n"},
      {"%s", "45\xB0N", "45\xB0N"},  // bytes as they are
  };
  for (const Case& c : cases) {
    // Only "%s.%s" reads the second argument; the other formats ignore it.
    wsprintf(buf, c.format, c.arg, c.arg ? "ini" : nullptr);
    EXPECT_STREQ(buf, c.expected) << c.format;
  }

  // The count is 5 for "COM1:", 2 for "96" and 2 for each of the three comma pairs, 13 in all.
  EXPECT_EQ(wsprintf(buf, "COM%1d:%c%c,%c,%1d,%1d", 1, '9', '6', 'n', 8, 1), 13);
  EXPECT_STREQ(buf, "COM1:96,n,8,1");
  // 54000 is above 32767, so it comes out right only if %lu takes the whole long.
  LONG frame = 54000;
  WORD id = 7;
  wsprintf(buf, "[AddItem(%s,%s,%s,%i)] %lu %d", "a", "b", "c", 3, frame, id);
  EXPECT_STREQ(buf, "[AddItem(a,b,c,3)] 54000 7");
}

TEST(Wsprintf, OutputStopsAt1024BytesWithTheNul) {
  // The limit of 1024 bytes includes the NUL, so 1023 characters are counted. The buffer is larger
  // and filled with Z, so a write past the limit would show at index 1024.
  std::string big(2000, 'q');
  char buf[1100];
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(wsprintf(buf, "ab%s", big.c_str()), 1023);
  EXPECT_EQ(buf[1023], '\0');
  EXPECT_EQ(buf[1024], 'Z');
  EXPECT_EQ(std::string(buf, 2), "ab");

  std::memset(buf, 'Z', sizeof buf);
  // The width is far beyond the range of an int. The blanks alone reach the limit, so the digit is
  // never written and index 1022 is still a blank.
  EXPECT_EQ(wsprintf(buf, "%99999999999999d", 1), 1023);
  EXPECT_EQ(buf[1022], ' ');
  EXPECT_EQ(buf[1024], 'Z');
}

// Turns a plain argument list into the va_list that wvsprintf takes.
int format_list(char* buf, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(buf, format, args);
  va_end(args);
  return n;
}

TEST(Wsprintf, VaListFormAndNullArguments) {
  char buf[32];
  // 2 for "x=" and 6 for "-25536": %d keeps its 16-bit meaning in this form too.
  EXPECT_EQ(format_list(buf, "%s=%d", "x", 40000), 8);
  EXPECT_STREQ(buf, "x=-25536");
  // A null buffer or format gives 0 and writes nothing.
  EXPECT_EQ(wsprintf(nullptr, "%d", 1), 0);
  std::strcpy(buf, "kept");
  EXPECT_EQ(wsprintf(buf, nullptr), 0);
  EXPECT_STREQ(buf, "kept");
}

TEST(Lstr, CopyConcatenateAndLength) {
  char buf[16] = "start";
  // The copying calls return their destination.
  EXPECT_EQ(lstrcpy(buf, "abc"), buf);
  EXPECT_EQ(lstrcat(buf, "def"), buf);
  EXPECT_STREQ(buf, "abcdef");
  EXPECT_EQ(lstrlen(buf), 6);
  EXPECT_EQ(lstrlen(nullptr), 0);

  // lstrcpyn's count includes the NUL.
  struct Case {
    // A count of 4 leaves room for three characters and the NUL. A count of 1 leaves only the NUL,
    // and zero or less does not touch the destination.
    int n;
    const char* expected;
  } cases[] = {{0, "kept"}, {-3, "kept"}, {1, ""}, {4, "abc"}, {7, "abcdef"}, {16, "abcdef"}};
  for (const Case& c : cases) {
    // Filled afresh for each row, so "kept" proves that nothing was written.
    char dst[16] = "kept";
    EXPECT_EQ(lstrcpyn(dst, "abcdef", c.n), dst);
    EXPECT_STREQ(dst, c.expected) << c.n;
  }

  // NULL arguments change nothing.
  EXPECT_EQ(lstrcpy(buf, nullptr), nullptr);
  EXPECT_EQ(lstrcat(buf, nullptr), nullptr);
  EXPECT_EQ(lstrcpyn(nullptr, "x", 4), nullptr);
  EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
  EXPECT_STREQ(buf, "abcdef");
}

TEST(Lstr, Compare) {
  // Results are -1, 0 or 1, by unsigned byte value: 'a' (0x61) is above 'A' (0x41), and 0xE9 is
  // above 'f' (0x66). 0xFF and 0xDF lie 0x20 apart like a case pair but do not match without case.
  // NULL compares equal to the empty string.
  struct Case {
    const char* a;
    const char* b;
    int cmp;
    int cmpi;
  } cases[] = {
      {"abc", "abc", 0, 0},
      {"abc", "ABC", 1, 0},
      {"ROOT", "root", -1, 0},
      {"\xE9tang", "\xC9TANG", 1, 0},  // é and É match without case
      {"ab", "abc", -1, -1},
      {"abd", "abc", 1, 1},
      {"\xE9", "f", 1, 1},  // byte order of the mapped bytes
      {"\xFF", "\xDF", 1, 1},
      {nullptr, "", 0, 0},
      {"a", nullptr, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmp(c.a, c.b), c.cmp) << (c.a ? c.a : "NULL") << " " << (c.b ? c.b : "NULL");
    EXPECT_EQ(lstrcmpi(c.a, c.b), c.cmpi) << (c.a ? c.a : "NULL") << " " << (c.b ? c.b : "NULL");
  }
}

TEST(Ansi, UpperAndLowerOfASingleCharacter) {
  struct Case {
    // 0xD7 and 0xF7 are the multiplication and division signs, which lie among the accented
    // letters and must stay as they are. 0xDF and 0xFF have no partner in the other case.
    uint8_t c, upper, lower;
  } cases[] = {
      {'a', 'A', 'a'},   {'Z', 'Z', 'z'},   {'1', '1', '1'},   {0xE9, 0xC9, 0xE9},
      {0xC0, 0xC0, 0xE0}, {0xFE, 0xDE, 0xFE}, {0xDF, 0xDF, 0xDF}, {0xFF, 0xFF, 0xFF},
      {0xD7, 0xD7, 0xD7}, {0xF7, 0xF7, 0xF7}, {0x9A, 0x9A, 0x9A}, {0xB5, 0xB5, 0xB5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.c));
    // A pointer with nothing above its low word is taken as a character, not as an address, and
    // the result comes back in the same form.
    EXPECT_EQ((UINT_PTR)AnsiUpper((LPSTR)(UINT_PTR)c.c), c.upper);
    EXPECT_EQ((UINT_PTR)AnsiLower((LPSTR)(UINT_PTR)c.c), c.lower);
    // Only the low byte is the character.
    EXPECT_EQ((UINT_PTR)AnsiUpper((LPSTR)(UINT_PTR)(0x4200 | c.c)), c.upper);
  }
  EXPECT_EQ(AnsiUpper(nullptr), nullptr);
}

TEST(Ansi, StringsAndBuffersConvertInPlace) {
  char place[] = "Rue de l'\xE9glise \xDF";
  EXPECT_EQ(AnsiUpper(place), place);
  EXPECT_STREQ(place, "RUE DE L'\xC9GLISE \xDF");
  EXPECT_EQ(AnsiLower(place), place);
  EXPECT_STREQ(place, "rue de l'\xE9glise \xDF");

  // There is no closing NUL: the Buff calls go by the count alone. With 3, the b after the NUL is
  // converted and the c is left.
  char buf[] = {'a', '\0', 'b', 'c'};
  EXPECT_EQ(AnsiUpperBuff(buf, 3), 3u);  // past the NUL, not past n
  // The length is given because the text has a NUL inside.
  EXPECT_EQ(std::string(buf, 4), std::string("A\0Bc", 4));
  // A count of zero converts nothing, so the A stays.
  EXPECT_EQ(AnsiLowerBuff(buf, 0), 0u);
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(AnsiLowerBuff(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), std::string("a\0bc", 4));
}

TEST(Ansi, NextAndPrevStayInsideTheString) {
  const char* s = "ab";
  EXPECT_EQ(AnsiNext(s), s + 1);
  // s + 2 is the NUL; stepping on from it would leave the string.
  EXPECT_EQ(AnsiNext(s + 2), s + 2);
  EXPECT_EQ(AnsiPrev(s, s + 2), s + 1);
  EXPECT_EQ(AnsiPrev(s, s), s);
  EXPECT_EQ(AnsiNext(nullptr), nullptr);
}

TEST(Ansi, CharacterClasses) {
  struct Case {
    // 0xDF and 0xFF count as lower case although AnsiUpper does not change them. 0xB5, 0xB2 and
    // 0x8A are in no class.
    uint8_t c;
    bool alpha, alnum, upper, lower;
  } cases[] = {
      {'a', 1, 1, 0, 1},  {'Q', 1, 1, 1, 0},  {'7', 0, 1, 0, 0},  {'_', 0, 0, 0, 0},
      {0xC9, 1, 1, 1, 0}, {0xE9, 1, 1, 0, 1}, {0xDF, 1, 1, 0, 1}, {0xFF, 1, 1, 0, 1},
      {0xD7, 0, 0, 0, 0}, {0xB5, 0, 0, 0, 0}, {0xB2, 0, 0, 0, 0}, {0x8A, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.c));
    char ch = char(c.c);
    // A BOOL may be any nonzero value, so it is reduced to true or false before comparing.
    EXPECT_EQ(IsCharAlpha(ch) != 0, c.alpha);
    EXPECT_EQ(IsCharAlphaNumeric(ch) != 0, c.alnum);
    EXPECT_EQ(IsCharUpper(ch) != 0, c.upper);
    EXPECT_EQ(IsCharLower(ch) != 0, c.lower);
  }
}

TEST(Ansi, OemConversionCopiesUnchanged) {
  char out[16] = "xxxxxxxx";
  AnsiToOem("\xE9t\xE9", out);
  EXPECT_STREQ(out, "\xE9t\xE9");
  // Source and destination may be the same buffer.
  OemToAnsi(out, out);
  EXPECT_STREQ(out, "\xE9t\xE9");
  // A null source leaves the destination as it was.
  OemToAnsi(nullptr, out);
  EXPECT_STREQ(out, "\xE9t\xE9");
}

}  // namespace
