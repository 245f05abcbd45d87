// Theme names, scale codes and the scale list over a small internal base and index made here.
#include <cstring>

#include "../../database/tests/dbtest.h"
#include "geocontext.h"
#include "prefs.h"
#include "themes.h"

namespace {

class Themes : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    MakeBase("VOK/INT", InternalBaseSchema());
    MakeBase("VOK/INT", NavigIndexSchema());
    InternalDb.SetName("naviginf");
    InternalDb.SetDirectory("C:\\VOK\\INT");
    NavigIndexDb.SetName("NavigNDX");
    NavigIndexDb.SetDirectory("C:\\VOK\\INT");
    ASSERT_EQ(BaseTask.Open(), 0);
    ASSERT_EQ(InternalDb.Open("o"), 0);
    ASSERT_EQ(NavigIndexDb.Open("o"), 0);
    // Code 5 is missing from the internal base.
    for (auto [denominator, code] : {std::pair{1000000, 1}, {250000, 2}, {50000, 3}, {20000, 4},
                                     {10000, 6}, {5000, 7}}) {
      int32_t rec[2] = {denominator, code};
      ASSERT_EQ(VsRecCreate(SCALE, rec, sizeof rec, InternalDb.Area(), InternalDb.DbNumber()), 0);
    }
    AddTheme("Topographic", "Topographic map");
    AddTheme("Aerial", "Aerial photographs");
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    Preferences.thousands = ',';
  }
  void TearDown() override {
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    Preferences.thousands = ' ';
    DbTest::TearDown();
  }
  VS_TASK* T() { return NavigIndexDb.Area(); }
  short N() { return NavigIndexDb.DbNumber(); }
  uint32_t Cur() {
    uint32_t a = 0;
    return VsCurAddr(&a, T(), N()) == 0 ? a : 0;
  }
  void AddTheme(const char* name, const char* second) {
    char rec[50] = {};
    std::strcpy(rec + 1, name);
    std::strcpy(rec + 18, second);
    ASSERT_EQ(VsRecCreate(THEME, rec, sizeof rec, T(), N()), 0);
    themes.push_back(Cur());
  }
  // A scale format offered in a theme; the SCALE_FORMAT record's address.
  uint32_t AddEntry(short theme, uint16_t code, float format) {
    uint8_t sf[6];
    std::memcpy(sf, &code, 2);
    std::memcpy(sf + 2, &format, 4);
    EXPECT_EQ(VsRecCreate(SCALE_FORMAT, sf, sizeof sf, T(), N()), 0);
    uint32_t address = Cur();
    EXPECT_EQ(VsOwnerFromAddr(SCALE_FORMAT_ENTRIES, address, T(), N()), 0);
    EXPECT_EQ(VsOwnerFromAddr(THEME_ENTRIES, themes[theme], T(), N()), 0);
    uint8_t entry[8] = {};
    EXPECT_EQ(VsRecCreate(INDEX_ENTRY, entry, sizeof entry, T(), N()), 0);
    EXPECT_EQ(VsConnect(SCALE_FORMAT_ENTRIES, T(), N()), 0);
    EXPECT_EQ(VsConnect(THEME_ENTRIES, T(), N()), 0);
    return address;
  }
  std::vector<uint32_t> themes;
};

TEST_F(Themes, NamesAndCount) {
  char name[40];
  EXPECT_TRUE(GetThemeName(0, name));
  EXPECT_STREQ(name, "Topographic");
  EXPECT_TRUE(GetThemeName(short(0x8001), name));
  EXPECT_STREQ(name, "Aerial photographs");
  std::strcpy(name, "x");
  EXPECT_FALSE(GetThemeName(2, name));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(GetThemeCount(), 2);
  ASSERT_EQ(NavigIndexDb.Close(), 0);
  EXPECT_FALSE(GetThemeName(0, name));
  EXPECT_EQ(GetThemeCount(), -1);
}

TEST_F(Themes, ScaleCodesBothWays) {
  LONG value = -1;
  char text[32];
  EXPECT_TRUE(ScaleFromCode(1, &value, text));
  EXPECT_EQ(value, 1000000);
  EXPECT_STREQ(text, "1,000,000");
  EXPECT_TRUE(ScaleFromCode(4, 0, text));
  EXPECT_STREQ(text, "20,000");
  EXPECT_FALSE(ScaleFromCode(5, &value, text));
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(CodeFromScale(50000, &value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(CodeFromScale(12345, &value));
  EXPECT_EQ(value, 0);
}

// The list holds the known codes, code descending then format by the asked order; the neighbours
// of the reference come from the code-then-format descending order.
TEST_F(Themes, ScaleListOrderAndNeighbours) {
  uint32_t c7 = AddEntry(0, 7, 2.0f), c3 = AddEntry(0, 3, 2.0f), c6 = AddEntry(0, 6, 2.0f);
  uint32_t c4 = AddEntry(0, 4, 2.0f);
  AddEntry(0, 5, 2.0f);  // unknown code: never listed
  uint32_t c4small = AddEntry(0, 4, 1.0f);
  AddEntry(1, 4, 2.0f);

  TScaleList list;
  EXPECT_FALSE(list.SelectTheme(2));
  EXPECT_EQ(list.Theme(), -1);
  ASSERT_TRUE(list.SelectTheme(0));
  ASSERT_TRUE(list.Load(nullptr, 1, TRUE, FALSE, nullptr));
  ASSERT_EQ(list.EntryCount(), 5);
  const std::pair<uint16_t, float> order[] = {{7, 2.0f}, {6, 2.0f}, {4, 1.0f}, {4, 2.0f}, {3, 2.0f}};
  for (short i = 0; i < 5; ++i) {
    TScaleEntry e;
    ASSERT_TRUE(list.EntryAt(i, &e));
    EXPECT_EQ(e.code, order[i].first) << i;
    EXPECT_EQ(e.format, order[i].second) << i;
  }

  struct Case {
    uint32_t key;
    float format;
    uint32_t previous, next;
  } const cases[] = {
      {5, 2.0f, c6, c4small},        // absent, but the entry in its place has its format
      {4, 2.0f, c6, c4small},        // found
      {400017, 2.0f, c6, c4small},   // a cell key counts by its code
      {4, 1.5f, c4, c4small},        // absent between the two formats of code 4
      {1, 2.0f, c3, 0},              // after every entry
      {9, 3.0f, 0, c7},              // before every entry
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.key << " " << k.format);
    TNavPosition ref{k.key, k.format, 0};
    ASSERT_TRUE(list.Load(nullptr, 1, TRUE, FALSE, &ref));
    EXPECT_EQ(list.PrevEntry(), k.previous);
    EXPECT_EQ(list.NextEntry(), k.next);
  }

  // Theme 1 has one entry; a theme without entries loads nothing.
  ASSERT_TRUE(list.SelectTheme(1));
  ASSERT_TRUE(list.Load(nullptr, 1, TRUE, FALSE, nullptr));
  EXPECT_EQ(list.EntryCount(), 1);
  AddTheme("Empty", "No entries");
  ASSERT_TRUE(list.SelectTheme(2));
  EXPECT_FALSE(list.Load(nullptr, 1, TRUE, FALSE, nullptr));
  EXPECT_EQ(list.EntryCount(), 0);
}

// A list box gets the scales right-aligned on the widest with tabs and blanks.
TEST_F(Themes, ScaleLinesAlignInAListBox) {
  for (uint16_t code : {1, 2, 3, 4}) AddEntry(0, code, 2.0f);
  TScaleList list;
  ASSERT_TRUE(list.SelectTheme(0));
  ASSERT_TRUE(list.Load(nullptr, 1, TRUE, FALSE, nullptr));
  HWND owner = CreateWindow("Static", "", WS_POPUP, 0, 0, 100, 100, 0, 0, hInst, 0);
  HWND lb = CreateWindow("ListBox", "", WS_CHILD | LBS_USETABSTOPS, 0, 0, 80, 80, owner,
                         (HMENU)320, hInst, 0);
  ASSERT_TRUE(lb);
  ASSERT_TRUE(list.FillScales(owner, 0));
  const char* lines[] = {"\t\t 20,000", "\t\t 50,000", "\t 250,000", "1,000,000"};
  ASSERT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 4);
  for (int i = 0; i < 4; ++i) {
    char text[32] = {};
    SendMessage(lb, LB_GETTEXT, i, (LPARAM)text);
    EXPECT_STREQ(text, lines[i]) << i;
  }
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 0);
  // Mode 1 selects the group of the current position's code, none when it is not listed.
  std::memcpy(CurrentContext->position, "\x03\0\0\0\0\0\0\x40\0", 9);
  ASSERT_TRUE(list.FillScales(owner, 1));
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
  std::memcpy(CurrentContext->position, "\x05\0\0\0\0\0\0\x40\0", 9);
  ASSERT_TRUE(list.FillScales(owner, 1));
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  DestroyWindow(owner);
}

}  // namespace
