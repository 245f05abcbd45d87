/*
 * Builds a small directory of awkward names on the host disk and checks what the DOS find-first,
 * find-next and attribute calls report for it. The fixture makes the tree before each test. find()
 * runs a whole search to its end and names() cuts the result down to names, so the listing tests
 * compare whole vectors and catch extra entries as well as absent ones. The other tests call the
 * functions directly, because they need return codes and find_t fields that find() does not pass
 * on.
 */
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "dos.h"
#include "dos_drive_fixture.h"

namespace {

using namespace win::dos;

class FindTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    make_file("C/SCAN/usr_db.dbd", "12345");
    make_file("C/SCAN/B.NX5");
    make_file("C/SCAN/a.nx5");
    make_file("C/SCAN/DISK1");
    make_file("C/SCAN/ro.txt");
    // Owner-read alone takes the write permission away, which the attribute tests expect to see as
    // _A_RDONLY.
    std::filesystem::permissions(at("C/SCAN/ro.txt"), std::filesystem::perms::owner_read);
    make_file("C/SCAN/Caf\xC3\xA9.txt");     // CP1252 "Caf\xE9.txt"
    make_file("C/SCAN/\xE6\x97\xA5.txt");     // no CP1252 form
    make_file("C/SCAN/.hidden");
    make_file("C/SCAN/LongFileName.txt");
    make_file("C/SCAN/my file.txt");
    make_dir("C/SCAN/SUB");
    std::filesystem::create_directory_symlink(m_base / "C/SCAN/SUB", m_base / "C/SCAN/LINK");
  }

  struct Entry {
    std::string name;
    unsigned attrib;
  };

  // Every entry of a search, or the error of find-first.
  std::vector<Entry> find(const char* wanted, unsigned attrib, unsigned* error = nullptr) {
    std::vector<Entry> out;
    find_t f;
    unsigned err = _dos_findfirst(wanted, attrib, &f);
    // Only the find-first result goes to the caller, so an empty vector can be told apart from a
    // bad path.
    if (error) *error = err;
    while (err == 0) {
      out.push_back({f.name, f.attrib});
      err = _dos_findnext(&f);
      EXPECT_TRUE(err == 0 || err == ERR_NO_MORE_FILES);
    }
    return out;
  }

  static std::vector<std::string> names(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.name);
    return out;
  }
};

using Names = std::vector<std::string>;

TEST_F(FindTest, ListsEightDotThreeNamesInUpperCaseOrder) {
  auto files = find("C:\\SCAN\\*.*", _A_NORMAL);
  // B.NX5 follows a.nx5 although 'B' is the smaller byte. Names that are hidden, not 8.3 or
  // without a CP1252 form are left out.
  EXPECT_EQ(names(files),
            (Names{"a.nx5", "B.NX5", "Caf\xE9.txt", "DISK1", "ro.txt", "usr_db.dbd"}));
  for (const Entry& e : files) EXPECT_EQ(e.attrib, e.name == "ro.txt" ? 0x21u : 0x20u) << e.name;

  // Asking for directories adds them to the plain files. LINK stays out because _A_HIDDEN was not
  // asked for.
  auto with_dirs = find("c:/scan/*.*", _A_SUBDIR);
  EXPECT_EQ(names(with_dirs), (Names{".", "..", "a.nx5", "B.NX5", "Caf\xE9.txt", "DISK1", "ro.txt",
                                      "SUB", "usr_db.dbd"}));
  EXPECT_EQ(with_dirs[0].attrib, unsigned(_A_SUBDIR));

  // A symbolic link to a directory is a hidden directory: a scan never follows it unasked.
  auto hidden = find("C:\\SCAN\\L*.*", _A_SUBDIR | _A_HIDDEN);
  // LongFileName.txt fits L*.* too, but it is not an 8.3 name, so one entry remains.
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].name, "LINK");
  EXPECT_EQ(hidden[0].attrib, unsigned(_A_SUBDIR | _A_HIDDEN));

  // A drive's root has no "." or "..".
  change_directory("C:\\SCAN");
  EXPECT_EQ(names(find("\\*.*", _A_SUBDIR)), (Names{"SCAN"}));
  EXPECT_EQ(names(find("*.NX5", 0)), (Names{"a.nx5", "B.NX5"}));  // relative to C:\SCAN
}

TEST_F(FindTest, Wildcards) {
  struct Case {
    const char* pattern;
    Names expected;
  } cases[] = {
      {"*.nx5", {"a.nx5", "B.NX5"}},
      {"?.NX5", {"a.nx5", "B.NX5"}},
      {"??.NX5", {"a.nx5", "B.NX5"}},  // '?' also matches nothing at the end
      {"A.NX?", {"a.nx5"}},
      {"DISK1", {"DISK1"}},
      {"*", {"DISK1"}},  // no extension
      {"USR*.*", {"usr_db.dbd"}},
      {"usr_db.dbd", {"usr_db.dbd"}},
      {"*.", {"DISK1"}},
      {"*.D", {}},
      {"caf\xC9.TXT", {"Caf\xE9.txt"}},
      {"LongFileName.txt", {}},  // not 8.3: not listed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    unsigned err = 0;
    auto got = find((std::string("C:\\SCAN\\") + c.pattern).c_str(), 0, &err);
    EXPECT_EQ(names(got), c.expected);
    // A pattern without a match already fails at find-first.
    EXPECT_EQ(err, c.expected.empty() ? unsigned(ERR_NO_MORE_FILES) : 0u);
  }
}

TEST_F(FindTest, ErrorsAndExhaustedSearches) {
  find_t f{};
  EXPECT_EQ(_dos_findfirst("C:\\NOPE\\*.*", 0, &f), unsigned(ERR_PATH_NOT_FOUND));
  EXPECT_EQ(_dos_findfirst("Q:\\*.*", 0, &f), unsigned(ERR_PATH_NOT_FOUND));
  EXPECT_EQ(_dos_findfirst("C:\\SCAN\\*.zzz", 0, &f), unsigned(ERR_NO_MORE_FILES));
  // A zeroed block that never went through find-first counts as a finished search.
  find_t blank{};
  EXPECT_EQ(_dos_findnext(&blank), unsigned(ERR_NO_MORE_FILES));
  ASSERT_EQ(_dos_findfirst("C:\\SCAN\\*.NX5", 0, &f), 0u);
  find_t copy = f;  // a copied block continues the same search
  EXPECT_EQ(_dos_findnext(&copy), 0u);
  EXPECT_STREQ(copy.name, "B.NX5");
  EXPECT_EQ(_dos_findnext(&copy), unsigned(ERR_NO_MORE_FILES));
  // The copy and the original share one search: the copy used up B.NX5, so nothing is left for f,
  // which had only seen a.nx5.
  EXPECT_EQ(_dos_findnext(&f), unsigned(ERR_NO_MORE_FILES));  // forgotten once exhausted
  reset_files();
  ASSERT_EQ(_dos_findfirst("C:\\SCAN\\*.NX5", 0, &f), 0u);
  reset_files();
  // B.NX5 was still due here; the reset drops searches that are under way.
  EXPECT_EQ(_dos_findnext(&f), unsigned(ERR_NO_MORE_FILES));
}

TEST_F(FindTest, SizeTimeAndDate) {
  struct tm when {};
  when.tm_year = 101;  // 2001-02-03 04:05:06 local time
  when.tm_mon = 1;
  when.tm_mday = 3;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;
  // -1 lets mktime decide about daylight saving, so the hour stays 4 in local time.
  when.tm_isdst = -1;
  struct utimbuf times {mktime(&when), mktime(&when)};
  ASSERT_EQ(::utime(at("C/SCAN/usr_db.dbd").c_str(), &times), 0);
  find_t f;
  ASSERT_EQ(_dos_findfirst("C:\\SCAN\\USR_DB.DBD", 0, &f), 0u);
  EXPECT_EQ(unsigned(f.size), 5u);
  // The year counts from 1980, so 2001 is stored as 21, above four bits of month and five of day.
  EXPECT_EQ(unsigned(f.wr_date), (21 << 9) | (2 << 5) | 3u);
  // Seconds are stored in steps of two: 6 becomes 3.
  EXPECT_EQ(unsigned(f.wr_time), (4 << 11) | (5 << 5) | 3u);
}

TEST_F(FindTest, Attributes) {
  unsigned a = 0;
  struct Case {
    const char* path;
    unsigned error;
    unsigned attrib;
  } cases[] = {
      {"C:\\SCAN\\USR_DB.DBD", 0, _A_ARCH},
      {"C:\\SCAN\\RO.TXT", 0, _A_ARCH | _A_RDONLY},
      {"C:\\SCAN\\SUB", 0, _A_SUBDIR},
      {"C:\\SCAN\\.HIDDEN", 0, _A_ARCH | _A_HIDDEN},
      {"C:\\SCAN\\GONE", ERR_FILE_NOT_FOUND, 0},
      {"C:\\GONE\\X", ERR_PATH_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The paths are in upper case while the files on disk are not, so the lookup must ignore case.
    EXPECT_EQ(_dos_getfileattr(c.path, &a), c.error);
    if (!c.error) {
      EXPECT_EQ(a, c.attrib);
    }
  }
  // Only read-only is kept.
  ASSERT_EQ(_dos_setfileattr("C:\\SCAN\\USR_DB.DBD", _A_RDONLY | _A_HIDDEN), 0u);
  ASSERT_EQ(_dos_getfileattr("C:\\SCAN\\USR_DB.DBD", &a), 0u);
  // The hidden bit is dropped, and the archive bit is reported although the call did not pass it.
  EXPECT_EQ(a, unsigned(_A_ARCH | _A_RDONLY));
  ASSERT_EQ(_dos_setfileattr("C:\\SCAN\\USR_DB.DBD", _A_NORMAL), 0u);
  ASSERT_EQ(_dos_getfileattr("C:\\SCAN\\USR_DB.DBD", &a), 0u);
  EXPECT_EQ(a, unsigned(_A_ARCH));
  EXPECT_EQ(_dos_setfileattr("C:\\SCAN\\GONE", 0), unsigned(ERR_FILE_NOT_FOUND));
}

}  // namespace
