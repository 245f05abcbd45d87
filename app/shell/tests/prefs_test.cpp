/*
 * Checks how preferences travel between the INI files and a TPreferences object. The tests of Load
 * and Save write VOK.INI, and in one case WIN.INI, into the fixture's temporary Windows directory
 * first, then let Load find the values through the key names of a TIniNameTable. What Save did is
 * judged from the text left in VOK.INI. The first test reads the name and coordinate system tables
 * directly from the resources.
 */
#include "prefs.h"
#include "shell_fixture.h"

namespace {

using Prefs = ShellTest;

TEST_F(Prefs, NameTableFieldsComeFromTheResource) {
  TIniNameTable names(hInst);
  ASSERT_TRUE(names.Loaded());
  EXPECT_STREQ(names[TIniNameTable::IniFile], "vok.ini");
  EXPECT_STREQ(names[TIniNameTable::FmtMode], "%4s:%d,%c,%d,%d");
  EXPECT_STREQ(names[TIniNameTable::DefDirectory], "");
  EXPECT_STREQ(names[TIniNameTable::KeyDigits], "iDigits");
  EXPECT_STREQ(names[40], "");

  TCoordSysTable table;
  table.LoadIds(hInst);
  // The table has three rows, so indexes 3 to 5 lie past its end and give -1, the same value that
  // row 0 holds.
  const short expect[] = {-1, 1, 2, -1, -1, -1};
  for (short i = 0; i < 6; ++i) {
    table.SetIndex(i);
    EXPECT_EQ(table.GetSystemId(), expect[i]) << i;
  }
  const TCoordSysTable::Row* rows = table.Lock(hInst);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_STREQ(rows[1].name, "UTM");
  EXPECT_EQ(table.Unlock(), 0);
}

TEST_F(Prefs, LoadsDefaultsAndThePlacementKey) {
  Write("WINDOWS/WIN.INI", "[intl]\r\niCountry=2\r\nsThousand=\r\nsDecimal=,\r\niDigits=7\r\n");
  Write("WINDOWS/VOK.INI",
        "[Initialisation]\r\nHemisphere=3\r\nDelaiCibleZoom=15\r\nSelectCoucheCoord=10,20,30,40,50,60\r\n");
  TIniNameTable names(hInst);
  TPreferences p;
  p.Load(names);
  // The value 3 sets both bits of the hemisphere field, one for east and one for south.
  EXPECT_EQ(p.flags & PF_HEMISPHERE, PF_EAST | PF_SOUTH);
  EXPECT_EQ(p.ZoomDelay(), 15);
  EXPECT_TRUE(p.flags & PF_SAVE);
  EXPECT_TRUE(p.flags & PF_CENTREMARK);
  EXPECT_EQ(p.savedRect.left, 10);
  EXPECT_EQ(p.savedRect.bottom, 40);
  EXPECT_EQ(p.savedSize, 60);
  // WIN.INI without iMeasure counts as imperial; country 2 gives mi, pi, po.
  EXPECT_TRUE(p.flags & PF_WINIMPERIAL);
  EXPECT_STREQ(p.units, "mi");
  EXPECT_STREQ(p.units + 3, "pi");
  EXPECT_STREQ(p.units + 6, "po");
  EXPECT_EQ(p.thousands, 0);  // empty sThousand: no separator
  EXPECT_EQ(p.decimal, ',');
  EXPECT_EQ(p.decimals, 4);  // limited to 0-4

  p.Save(names);
  // The fifth number, 50, is not kept: savedSize, read from the sixth, is written in both places.
  EXPECT_NE(Read("WINDOWS/VOK.INI").find("SelectCoucheCoord=10,20,30,40,60,60"), std::string::npos);

  // The same object is loaded again, so the defaults must replace the 30 and 60 left by the first
  // Load.
  Write("WINDOWS/VOK.INI", "[Initialisation]\r\nSelectCoucheCoord=1,2,3\r\n");
  p.Load(names);
  EXPECT_EQ(p.savedRect.right, 700);  // not six numbers: the defaults
  EXPECT_EQ(p.savedSize, 250);
}

TEST_F(Prefs, WithoutSaveOnlyTheSaveKeysAreWritten) {
  Write("WINDOWS/VOK.INI", "[Initialisation]\r\nSauvegarde=0\r\nDatum=3\r\n");
  TIniNameTable names(hInst);
  TPreferences p;
  p.Load(names);
  // The value in memory now differs from the file's 3, so a Datum written by Save would show.
  p.datum = 1;
  p.flags |= PF_ATTENUATED;
  p.Save(names);
  std::string ini = Read("WINDOWS/VOK.INI");
  EXPECT_NE(ini.find("Datum=3"), std::string::npos);  // the file's value is kept
  EXPECT_EQ(ini.find("SignalAttenue"), std::string::npos);
  EXPECT_NE(ini.find("Sauvegarde=0"), std::string::npos);
  EXPECT_NE(ini.find("SauvegardeSC=1"), std::string::npos);
  EXPECT_NE(ini.find("SelectCoucheCoord=50,50,700,500,250,250"), std::string::npos);
}

// Values out of range in the user's file take their key's default.
TEST_F(Prefs, OutOfRangeValuesTakeTheirDefaults) {
  // Expected values per file. In the first case 7 and 99 are refused, and the missing delay and
  // hemisphere keys give 5 and 0. In the second, 16 is one above the highest delay and 4 one above
  // the highest hemisphere. The third holds the highest accepted values of those two, 15 and 3,
  // which are kept.
  const struct {
    const char* keys;
    short display, systemId, datum, delay, hemisphere;
  } cases[] = {
      {"AfficheCoord=7\r\nDatum=99\r\n", 0, -1, 0, 5, 0},
      {"AfficheCoord=2\r\nDatum=-1\r\nDelaiCibleZoom=16\r\nHemisphere=4\r\n", 2, 2, 0, 5, 0},
      {"AfficheCoord=1\r\nDatum=3\r\nDelaiCibleZoom=15\r\nHemisphere=3\r\n", 1, 1, 3, 15, 3},
  };
  TIniNameTable names(hInst);
  for (auto c : cases) {
    Write("WINDOWS/VOK.INI", std::string("[Initialisation]\r\n") + c.keys);
    TPreferences p;
    p.Load(names);
    EXPECT_EQ(p.coordSys.GetIndex(), c.display) << c.keys;
    EXPECT_EQ(p.coordSys.GetSystemId(), c.systemId) << c.keys;
    EXPECT_EQ(p.datum, c.datum) << c.keys;
    EXPECT_EQ(p.ZoomDelay(), c.delay) << c.keys;
    // The field starts at bit 1, so the shift brings it back to the 0 to 3 of the INI key.
    EXPECT_EQ((p.flags & PF_HEMISPHERE) >> 1, c.hemisphere) << c.keys;
  }
}

}  // namespace
