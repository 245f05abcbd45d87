// Importing toponym files: the sample machine's files, malformed files that must write nothing,
// the free-space estimate and a disk that fills during the import.
#include <cstring>
#include <string>

#include "../../database/tests/dbtest.h"
#include "dbsvc.h"
#include "topimport.h"
#include "toponym.h"
#include "toponymsres.h"

namespace {

// Runs each import against a fresh user base, with message boxes recorded in ShownBoxes and the
// files placed in C:\TOP under the test's root.
class ToponymImport : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenUserBase();
    ShownBoxes().clear();
    DbUi.messageBox = RecordBox;
    std::filesystem::create_directories(m_root / "C/TOP");
  }
  // The write hooks are reset first, since a test may have replaced DbWrite.create. The current
  // family is cleared while the base is still open.
  void TearDown() override {
    ResetDbWrite();
    UserDb.Toponyms().SetCurrentFamily(-1);
    UserDb.Close();
    DbTest::TearDown();
  }
  TToponymBase& Store() { return UserDb.Toponyms(); }
  // Binary mode keeps the line ends exactly as the test spells them, so a missing final newline or
  // a lone blank line reaches the parser unchanged.
  void Write(const char* name, const std::string& text) {
    std::ofstream(m_root / "C/TOP" / name, std::ios::binary) << text;
  }
  void CopySample(const char* name) {
    std::filesystem::copy_file(BinDir().parent_path() / "machine/drives/C/VOK/TOPONYME/QUEBEC" / name,
                               m_root / "C/TOP" / name);
  }
  // The file name also serves as the name shown in messages, which is why the expected texts hold
  // BAD.TOP without its directory.
  short Import(const char* name, const char* family, LONG* inserted = nullptr) {
    std::string path = std::string("C:\\TOP\\") + name;
    TProgressDlg progress(0);
    return ImportToponymFile(path.c_str(), name, family, 1, progress, inserted);
  }
  // Leaves the given family current as a side effect, so later lookups in the same test search
  // that family.
  int Count(short id) {
    Store().SetCurrentFamily(id);
    int n = 0;
    for (DWORD a = Store().FirstToponym(); a; a = Store().NextToponym()) ++n;
    return n;
  }
  // The addresses are collected before any flags are read, so no other store call falls between
  // two steps of the walk.
  int Homonyms(short id) {
    int n = 0;
    Store().SetCurrentFamily(id);
    std::vector<DWORD> all;
    for (DWORD a = Store().FirstToponym(); a; a = Store().NextToponym()) all.push_back(a);
    for (DWORD a : all) n += (Store().ReadFlags(a) & TF_HOMONYM) != 0;
    return n;
  }
};

TEST_F(ToponymImport, SampleFilesAreImportedAndIndexed) {
  for (const char* f : {"HYDRO.TOP", "MUNICIP.TOP", "LIEUX.TOP"}) CopySample(f);
  DWORD bits = 0;
  // Marks the kind empty beforehand, so the check after the first import proves that the import
  // itself clears the mark.
  ASSERT_EQ(UserDb.SetKindEmpty(TOPONYM, TRUE), 1);
  LONG inserted = 0;
  ASSERT_EQ(Import("HYDRO.TOP", "Hydrographie", &inserted), 0);
  EXPECT_EQ(inserted, 120);
  EXPECT_EQ(UserDb.IsKindEmpty(TOPONYM, &bits), 0);
  ASSERT_EQ(Import("MUNICIP.TOP", "Municipalites", &inserted), 0);
  EXPECT_EQ(inserted, 450);
  ASSERT_EQ(Import("LIEUX.TOP", "Lieux", &inserted), 0);
  EXPECT_EQ(inserted, 60);
  EXPECT_TRUE(ShownBoxes().empty());

  short hydro, municip, lieux;
  ASSERT_EQ(Store().FindFamily("Hydrographie", &hydro), 1);
  ASSERT_EQ(Store().FindFamily("Municipalites", &municip), 1);
  ASSERT_EQ(Store().FindFamily("Lieux", &lieux), 1);
  EXPECT_EQ(Count(hydro), 120);
  EXPECT_EQ(Homonyms(hydro), 3);  // one name at three places
  EXPECT_EQ(Count(lieux), 60);
  EXPECT_EQ(Store().IndexCount(municip), 450);
  Store().SetCurrentFamily(municip);
  HWND list = CreateWindow("ListBox", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100, 0, 0, 0, 0);
  EXPECT_EQ(Store().FillIndexList(list), 3);
  DestroyWindow(list);
  // The stored position and datum of the first line of the file.
  DWORD a = Store().FindToponym("Lac Baron", TRUE);
  Store().SetCurrentFamily(hydro);
  a = Store().FindToponym("Lac Baron", TRUE);
  ASSERT_NE(a, 0u);
  double lat, lon;
  ASSERT_TRUE(Store().ReadCoordinates(a, &lat, &lon));
  EXPECT_DOUBLE_EQ(lat, 46.784400);
  EXPECT_DOUBLE_EQ(lon, -71.225600);
  // Datum 1 is what the Import helper passes for each file.
  EXPECT_EQ(Store().ReadDatum(a), 1);

  // A second import adds nothing and leaves the index as it was.
  ASSERT_EQ(Import("HYDRO.TOP", "Hydrographie", &inserted), 0);
  // All 120 lines are refused as already present, yet the result is 0: a duplicate is no error.
  // With nothing inserted, BuildIndex is not called.
  EXPECT_EQ(inserted, 0);
  EXPECT_EQ(Count(hydro), 120);
  EXPECT_EQ(Store().IndexCount(hydro), 120);
}

// A bad line anywhere stops the import before anything is written, with its message.
TEST_F(ToponymImport, MalformedFilesWriteNothing) {
  // The two names stand on either side of the length limit: 46 characters pass, 47 fail.
  std::string good = "46.8\t-71.2\tLac Baron\r\n", name46(46, 'n'), name47(47, 'n');
  struct Case {
    std::string text;
    short error;
  };
  // Each text starts with a valid line, so an import that wrote while it read would leave a record
  // behind. "nan" converts as a number and is refused as not finite, 95.0 exceeds 90 degrees, and
  // the 600 character name overruns the 512 byte line buffer.
  const Case cases[] = {
      {good + "46.81\t-71.21\t" + name47 + "\r\n", IDS_TOPOFORMAT},
      {good + "46.81\tLac Caron\r\n", IDS_TOPOCOORDS},   // the second number is missing
      {good + "46.81\t-71.21\t\r\n" + good, IDS_TOPOFORMAT},  // no name
      {good + "95.0\t-71.21\tLac Caron\r\n", IDS_TOPOCOORDS},
      {good + "nan\t-71.21\tLac Caron\r\n", IDS_TOPOCOORDS},
      {good + "Lac Caron\r\n", IDS_TOPOCOORDS},
      {good + "46.8\t-71.2\t" + std::string(600, 'x') + "\r\n", IDS_TOPOFORMAT},
  };
  for (const Case& c : cases) {
    Write("BAD.TOP", c.text);
    ShownBoxes().clear();
    EXPECT_EQ(Import("BAD.TOP", "Bad"), c.error);
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].caption, "Data Base");
    EXPECT_EQ(ShownBoxes()[0].style, UINT(MB_ICONSTOP));
    short id;
    EXPECT_EQ(Store().FindFamily("Bad", &id), 0);
    // A nonzero result means that no TOPONYM record was found.
    EXPECT_NE(VsRecFirst(TOPONYM, T(), N()), 0);
  }
  // The boxes are cleared at the start of each round, so this is the message of the last case, the
  // overlong line.
  EXPECT_EQ(ShownBoxes()[0].text, "File \"BAD.TOP\" does not respect the standard format.\nTask aborted.");

  // 46 characters are accepted; blank lines and a missing final newline too.
  Write("GOOD.TOP", good + "\r\n  \r\n46.81\t-71.21\t" + name46);
  LONG inserted = 0;
  EXPECT_EQ(Import("GOOD.TOP", "Good", &inserted), 0);
  // The good line and the 46 character one count; the empty line and the line of two spaces are
  // skipped without error.
  EXPECT_EQ(inserted, 2);
}

TEST_F(ToponymImport, TooLittleFreeSpaceWritesNothing) {
  // The last term grows by 146 for each started group of 2800 attempts: (5600 + 2799) / 2800 is 2,
  // while (2800 + 2799) / 2800 is 1.
  EXPECT_EQ(ToponymImportSpace(5600), 5600u * 246 + 11264 + 2 * 146);
  EXPECT_EQ(ToponymImportSpace(2800), 2800u * 246 + 11264 + 146);
  // Two lines make three attempts, because the read that meets the end of the file counts too. The
  // need is 738 + 11264 + 146 = 12148 bytes.
  Write("TWO.TOP", "46.8\t-71.2\tA\r\n46.9\t-71.2\tB\r\n");
  // Three read attempts need 3 x 246 + 11264 + 146 bytes.
  win::machine_mut().drives['C' - 'A'].free_bytes_override = 3 * 246 + 11264 + 146 - 1;
  EXPECT_EQ(Import("TWO.TOP", "Two"), IDS_NODISKSPACE);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "Not enough disk space to complete the task.");
  EXPECT_NE(VsRecFirst(TOPONYM, T(), N()), 0);
  // Free space is counted in whole clusters.
  win::machine_mut().drives['C' - 'A'].free_bytes_override = 3 * 246 + 11264 + 146 + 65536;
  EXPECT_EQ(Import("TWO.TOP", "Two"), 0);
}

// The disk fills during the import: what was inserted stays, with its index.
TEST_F(ToponymImport, DiskFullDuringTheImportKeepsWhatWasInserted) {
  Write("FOUR.TOP", "46.1\t-71.2\tA\r\n46.2\t-71.2\tB\r\n46.3\t-71.2\tC\r\n46.4\t-71.2\tD\r\n");
  // The hook below captures nothing, so its counter must be static; it is set to zero here because
  // a static outlives the test run.
  static int toponyms;
  toponyms = 0;
  DbWrite.create = [](uint16_t type, const void* rec, uint16_t size, VS_TASK* t, int16_t n) -> int16_t {
    // Only TOPONYM records are counted, and the third is refused. Family and index records go
    // through to VsRecCreate, so the index can still be written.
    if (type == TOPONYM && ++toponyms == 3) return VS_DISKFULL;
    return VsRecCreate(type, rec, size, t, n);
  };
  LONG inserted = 0;
  EXPECT_EQ(Import("FOUR.TOP", "Four", &inserted), IDS_NODISKSPACE);
  // A and B went in, C was refused, and D was not tried because the loop stops at the first
  // failing status.
  EXPECT_EQ(inserted, 2);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "Not enough disk space to complete the task.");
  short id;
  ASSERT_EQ(Store().FindFamily("Four", &id), 1);
  EXPECT_EQ(Count(id), 2);
  EXPECT_EQ(Store().IndexCount(id), 2);
}

}  // namespace
