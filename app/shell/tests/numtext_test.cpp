/*
 * Exercises the conversions between numbers or angles and their text, together with the range
 * checks and small string helpers that go with them. An angle pair travels as two doubles in
 * degrees, latitude then longitude, and as eight shorts, four for each angle: degrees, minutes,
 * seconds and 1/10000 s. The tests go through these forms in both directions and compare texts,
 * fields and error indexes. Separators and hemisphere come from the shared Preferences, so the
 * fixture sets them before each test and a case that needs others changes them first.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "msgbuf.h"
#include "numtext.h"
#include "prefs.h"
#include "shell_fixture.h"

namespace {

class NumText : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Preferences.flags = 0x6A1;
    Preferences.thousands = ' ';
    Preferences.decimal = '.';
  }
  void TearDown() override {
    Preferences.decimal = '.';
    Preferences.thousands = ' ';
    ShellTest::TearDown();
  }
};

// A thousands separator of 0 turns grouping off: 12345.5 becomes 12345,5. The input is copied in
// afresh before the call without an output buffer, so both calls start from the same text.
TEST_F(NumText, FormatsByTheNumberFormat) {
  const struct {
    char thousands, decimal;
    const char *in, *out;
  } cases[] = {
      {'.', ',', "12345.5", "12.345,5"}, {0, ',', "12345.5", "12345,5"},
      {' ', '.', "123", "123"},          {' ', '.', "1234567", "1 234 567"},
      {',', '.', "-123456.25", "-123,456.25"},
  };
  for (auto c : cases) {
    Preferences.thousands = c.thousands;
    Preferences.decimal = c.decimal;
    char text[32], out[32];
    std::strcpy(text, c.in);
    EXPECT_STREQ(FormatNumberIntl(text, out), c.out) << c.in;
    std::strcpy(text, c.in);
    EXPECT_STREQ(FormatNumberIntl(text, nullptr), c.out) << c.in;
  }
}

// The longitude text starts 24 characters into the buffer, and west is written O. The scale sets
// the precision: 0.123456 degrees is 7' 24.4416", expected as 24.40 at 10000, while the UTM scale
// gives whole degrees, 46.5 becoming 47.
TEST_F(NumText, AnglesPrintByScale) {
  Preferences.decimal = '.';
  const struct {
    double lat, lon;
    LONG scale;
    const char *latText, *lonText;
  } cases[] = {
      {-0.5, 10.0, 100000, " 0\xB0" "30'00\" S", "10\xB0" "00'00\" E"},
      {45.123456, -71.2, 10000, "45\xB0" "07'24.40\" N", "71\xB0" "12'00.00\" O"},
      {46.5, -75.2, SCALE_UTM_CM, "47\xB0 N", "75\xB0 O"},
      {46.5, -79.5, SCALE_MTM_CM, "46\xB0" "30' N", "79\xB0" "30' O"},
  };
  for (auto c : cases) {
    double v[2] = {c.lat, c.lon};
    short f[8];
    char out[48];
    DegreesToDms(v, f, out, c.scale, 1);
    EXPECT_STREQ(out, c.latText) << c.lat;
    EXPECT_STREQ(out + 24, c.lonText) << c.lon;
  }
  // With zero whole degrees a short cannot carry the minus sign, so -0.5 gives the marker and 30
  // minutes. A null text buffer asks for the fields only.
  double v[2] = {-0.5, 0.0};
  short f[8];
  DegreesToDms(v, f, nullptr, 0, 1);
  EXPECT_EQ(f[0], DMS_MINUS_ZERO);
  EXPECT_EQ(f[1], 30);
}

// The result is the index of the first bad field, or -1 when all pass. 90 degrees is allowed only
// with nothing after it, so 90 and 1 minute fails at field 1, and 180 degrees and 1 second at
// field 6.
TEST_F(NumText, DmsFieldsAreCheckedInOrder) {
  const struct {
    short fields[8];
    short result;
  } cases[] = {
      {{91, 0, 0, 0, 0, 0, 0, 0}, 0},    {{45, 60, 0, 0, 0, 0, 0, 0}, 1},
      {{90, 1, 0, 0, 0, 0, 0, 0}, 1},    {{45, 0, 0, 0, 180, 0, 1, 0}, 6},
      {{45, 30, 0, 0, -71, 12, 0, 0}, -1},
  };
  for (auto c : cases) {
    short f[8];
    std::memcpy(f, c.fields, sizeof f);
    double v[2];
    EXPECT_EQ(DmsToDegrees(v, f, 1), c.result);
  }
  short f[8] = {DMS_MINUS_ZERO, 30, 0, 5, -71, 12, 36, 25};
  double v[2];
  EXPECT_EQ(DmsToDegrees(v, f, 1), -1);
  EXPECT_EQ(f[0], 0);  // the marker is rewritten
  EXPECT_NEAR(v[0], -(30 / 60.0 + 0.0005 / 3600), 1e-12);
  EXPECT_NEAR(v[1], -(71 + 12 / 60.0 + 36.0025 / 3600), 1e-12);
}

// The fourth field is 1/10000 s both ways: leading zeros matter, and a round trip keeps 1e-4 s.
TEST_F(NumText, TenThousandthsOfSecondsRoundTrip) {
  const struct {
    short tenThousandths;
    double seconds;
  } fractions[] = {{5000, 0.5}, {500, 0.05}, {50, 0.005}, {5, 0.0005}};
  for (auto c : fractions) {
    short f[8] = {45, 0, 12, c.tenThousandths, 71, 0, 0, 0};
    double v[2];
    ASSERT_EQ(DmsToDegrees(v, f, 1), -1);
    EXPECT_NEAR((v[0] - 45) * 3600, 12 + c.seconds, 1e-9) << c.tenThousandths;
  }
  // -12.000013 leaves 0.0468 s, a fourth field of 468 that is wrong if read as 0.468. The
  // tolerance is one unit of that field.
  for (double lat : {45.123456789, -12.000013, 0.5}) {
    double in[2] = {lat, -71.98765432}, back[2];
    short f[8];
    DegreesToDms(in, f, nullptr, 0, 0);
    ASSERT_EQ(DmsToDegrees(back, f, 0), -1);
    EXPECT_NEAR(back[0] * 3600, lat * 3600, 1e-4) << lat;
    EXPECT_NEAR(back[1] * 3600, in[1] * 3600, 1e-4);
  }
}

// A field out of range and a file that will not open are reported in the message box.
TEST_F(NumText, CheckAndOpenFailuresAreShown) {
  // Static because the hook's lambda captures nothing; it is cleared since it outlives a run of
  // the test.
  static std::vector<std::pair<std::string, UINT>> shown;
  shown.clear();
  MessageBoxHook = [](HWND, LPCSTR text, LPCSTR, UINT style) {
    shown.push_back({text, style});
    return IDOK;
  };
  short f[8] = {45, 60, 0, 0, 0, 0, 0, 0};
  double v[2];
  EXPECT_EQ(DmsToDegrees(v, f, 1), 1);
  OFSTRUCT of;
  EXPECT_EQ(OpenFileChecked("C:\\NOFILE.TXT", OF_READ, &of), HFILE_ERROR);
  EXPECT_EQ(OpenFileChecked("C:\\NOFILE.TXT", OF_READ | OF_PROMPT, &of), HFILE_ERROR);
  // Removed before the assertion below, which may leave the test early with the hook still set.
  MessageBoxHook = 0;
  // Three calls fail, but only one of the two opens, which differ just in OF_PROMPT, may add a
  // message.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, "Minute = 60\n\nThis angular measure is in error.");
  EXPECT_EQ(shown[0].second, UINT(MB_ICONHAND));
  EXPECT_EQ(shown[1].first, "Unable to open file C:\\NOFILE.TXT!");
  EXPECT_EQ(shown[1].second, UINT(MB_ICONEXCLAMATION));
}

TEST_F(NumText, HemispheresRoundingAndTexts) {
  Preferences.flags = 0;  // north-west
  EXPECT_EQ(ParseHemisphere("45N", 0), 45);
  EXPECT_EQ(ParseHemisphere("12s", 0), -12);
  EXPECT_EQ(ParseHemisphere("71", 1), -71);
  EXPECT_EQ(ParseHemisphere("0S", 0), DMS_MINUS_ZERO);
  // Without a letter the preferences choose the side, here west, so even a plain 0 longitude comes
  // back as negative zero.
  EXPECT_EQ(ParseHemisphere("0", 1), DMS_MINUS_ZERO);
  Preferences.flags = PF_EAST;
  EXPECT_EQ(ParseHemisphere("71", 1), 71);

  double p[2] = {1234.56, 5678.91};
  RoundProjected(p, 1, 50000);
  EXPECT_DOUBLE_EQ(p[0], 1230);
  EXPECT_DOUBLE_EQ(p[1], 5680);
  double q[2] = {1234.56, 0.011};
  RoundProjected(q, 0, 100);
  EXPECT_NEAR(q[0], 1234.56, 1e-9);
  // 0.011 must become 0.02, not the nearer hundredth 0.01, while 1234.56 stays as it is.
  EXPECT_NEAR(q[1], 0.02, 1e-12);

  char t[16];
  // A lone zero counts as blank and leaves an empty text.
  std::strcpy(t, "   0");
  TrimBlanks(t);
  EXPECT_STREQ(t, "");
  std::strcpy(t, "  12  ");
  TrimBlanks(t);
  EXPECT_STREQ(t, "12");
  std::strcpy(t, "C:\\VOK");
  AddBackslash(t);
  AddBackslash(t);
  EXPECT_STREQ(t, "C:\\VOK\\");
  RemoveBackslash(t);
  EXPECT_STREQ(t, "C:\\VOK");
}

}  // namespace
