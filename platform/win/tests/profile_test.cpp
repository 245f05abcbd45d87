/*
 * Tests of reading and editing INI files at two levels: the ini_ functions on Linux paths, and the
 * Windows profile calls on DOS names. Files are written and read back as raw bytes, so line ends,
 * blanks and a closing ^Z count in each comparison. Reads are checked against one awkward sample,
 * and writes by comparing the whole file before and after. Failures are injected by a FaultEnv
 * installed for the whole process, which a test must take out again before the object goes.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "windows.h"
#include "winplat/env.h"
#include "winplat/profile.h"

namespace fs = std::filesystem;
using namespace win::profile;

namespace {

// Owns a fresh directory and removes it with its contents when the test ends, also when an
// assertion ends it early.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vok-ini-XXXXXX").string();
    // mkdtemp writes the final name into the string's own buffer.
    m_path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // With an error code remove_all does not throw on a file system error, which a destructor must
    // not let out.
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Replaces any file of that name. The stream is closed at the end of the statement, so the bytes
// are there for the next call.
void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file gives an empty string, just like an empty one, so tests that expect no file ask
// fs::exists.
std::string get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Mixed line ends, a second section of the same name, text after a ^Z.
const char kSample[] =
    "; top=comment\r\n"
    "[Initialisation]\r\n"
    "Sauvegarde=1\r\n"
    "  Hemisphere = 102abc  \r\n"
    "Datum=abc\n"
    "Neg=-5\n"
    "Big=70000\r\n"
    "Blank=   \r\n"
    "Quoted=\" \"\r\n"
    "Single='x'\r\n"
    "Doubled=''x''\r\n"
    "Mixed=\"x'\r\n"
    "Empty=\r\n"
    "Tabbed=\t tabbed\t\r\n"
    "NoEquals line\r\n"
    "; Comment=1\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "\r\n"
    "[BASE DE DONNEES]\r\n"
    "Chemin=C:\\VOK\\DB\r\n"
    "[initialisation]\r\n"
    "Later=ignored\r\n"
    "\x1A[After]\r\nk=v\r\n";

// The first section of a name and the first key in it win. A key that is present but empty gives
// an empty string, and the default is used only when the key is not found. One matching pair of
// quotes is taken off, so ''x'' gives 'x' and a mixed pair stays. Blanks around a value go, unless
// they stand inside the quotes.
TEST(ProfileRead, StringRules) {
  TempDir dir;
  std::string ini = dir.file("vok.ini");
  put(ini, kSample);
  struct Case {
    const char* file;  // nullptr: the sample
    const char* section;
    const char* key;
    const char* def;
    int n;
    const char* want;
    int result;
  } cases[] = {
      {"missing.ini", "Initialisation", "Sauvegarde", "dflt", 80, "dflt", 4},
      {nullptr, "Missing", "Sauvegarde", "dflt", 80, "dflt", 4},
      {nullptr, "Initialisation", "Missing", "dflt", 80, "dflt", 4},
      {nullptr, "INITIALISATION", "sauvegarde", "", 80, "1", 1},
      {nullptr, "Initialisation", "HEMISPHERE", "", 80, "102abc", 6},
      {nullptr, "Initialisation", "Blank", "dflt", 80, "", 0},
      {nullptr, "Initialisation", "Empty", "dflt", 80, "", 0},
      {nullptr, "Initialisation", "Quoted", "", 80, " ", 1},
      {nullptr, "Initialisation", "Single", "", 80, "x", 1},
      {nullptr, "Initialisation", "Doubled", "", 80, "'x'", 3},
      {nullptr, "Initialisation", "Mixed", "", 80, "\"x'", 3},
      {nullptr, "Initialisation", "Tabbed", "", 80, "tabbed", 6},
      {nullptr, "Initialisation", "Dup", "", 80, "first", 5},
      {nullptr, "Initialisation", "NoEquals line", "d", 80, "d", 1},
      {nullptr, "Initialisation", "; Comment", "d", 80, "d", 1},
      {nullptr, "Initialisation", "Later", "d", 80, "d", 1},     // second section of the name
      {nullptr, "After", "k", "d", 80, "d", 1},                  // after the ^Z
      {nullptr, "base de donnees", "CHEMIN", "", 80, "C:\\VOK\\DB", 9},
      {nullptr, "BASE  DE DONNEES", "Chemin", "d", 80, "d", 1},  // inner blanks exact
      {nullptr, "BASE DE DONNEES", "Chemin", "", 4, "C:\\", 3},  // cut to n - 1
      {nullptr, "Initialisation", "Missing", "abc  ", 80, "abc", 3},
      {nullptr, "Initialisation", "Missing", " ", 80, "", 0},    // the default's blanks go
      {nullptr, "Initialisation", "Missing", nullptr, 80, "", 0},
      {nullptr, "Initialisation", "Missing", "abcdef", 3, "ab", 2},
      {nullptr, nullptr, "Sauvegarde", "d", 80, "", 0},
  };
  for (const Case& c : cases) {
    // A std::string cannot be built from a null pointer, so the row without a section needs its
    // own label.
    SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "/" + c.key);
    char buf[80];
    // Filled with a visible character, so a missing terminator makes the comparison fail.
    std::memset(buf, '#', sizeof buf);
    std::string path = c.file ? dir.file(c.file) : ini;
    EXPECT_EQ(ini_get_string(path, c.section, c.key, c.def, buf, c.n), c.result);
    EXPECT_STREQ(buf, c.want);
  }
}

// Leading digits count and the rest is dropped, so 102abc is 102. A value that is present but not
// a number gives 0, not the default. Results are cut to 16 bits: 70000 becomes 70000 - 65536 =
// 4464, and a default of -1 becomes 65535.
TEST(ProfileRead, IntRules) {
  TempDir dir;
  std::string ini = dir.file("vok.ini");
  put(ini, kSample);
  struct Case {
    const char* key;
    int def;
    unsigned want;
  } cases[] = {
      {"Sauvegarde", 7, 1},   {"Hemisphere", 7, 102}, {"Datum", 7, 0},  {"Neg", 7, 0},
      {"Big", 7, 70000 & 0xFFFF}, {"Quoted", 7, 0},   {"Empty", 7, 0},  {"Missing", 42, 42},
      {"Missing", -1, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini_get_int(ini, "initialisation", c.key, c.def), c.want);
  }
  EXPECT_EQ(ini_get_int(dir.file("none.ini"), "Initialisation", "Sauvegarde", 5), 5u);
}

// A null key asks for the names of all keys in the section, each ended by a NUL, with one more NUL
// after the last.
TEST(ProfileRead, KeyLists) {
  TempDir dir;
  std::string ini = dir.file("list.ini");
  // The comment, the line without "=" and the line with a blank name must not show up as keys.
  put(ini, "[S]\r\nAlpha=1\r\n; c=2\r\nnot a key\r\n =0\r\nBe=2\r\n[Empty]\r\n");
  char buf[32];
  // Alpha and its NUL make 6, Be and its NUL make 3, together 9. The closing NUL is not counted.
  EXPECT_EQ(ini_get_string(ini, "s", nullptr, "d", buf, sizeof buf), 9);
  // The length is given because the text holds NULs, at which a plain C string would end.
  EXPECT_EQ(std::string(buf, 10), std::string("Alpha\0Be\0\0", 10));

  // Too small: the list is cut to n - 2 and followed by two NULs.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(ini_get_string(ini, "S", nullptr, "", buf, 9), 7);
  // With room for 9 the list keeps 7 bytes, which are Alpha, its NUL and the B of the second name.
  EXPECT_EQ(std::string(buf, 9), std::string("Alpha\0Be\0\0", 7) + std::string("\0\0", 2));
  std::memset(buf, '#', sizeof buf);
  // Two bytes are just enough for the two NULs, so nothing of the list fits.
  EXPECT_EQ(ini_get_string(ini, "S", nullptr, "", buf, 2), 0);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));

  // A section without keys, or none at all: an empty list.
  std::memset(buf, '#', sizeof buf);
  // The default "d" plays no part when a list is asked for.
  EXPECT_EQ(ini_get_string(ini, "Empty", nullptr, "d", buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
  EXPECT_EQ(ini_get_string(ini, "Missing", nullptr, "d", buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], '\0');
}

// Text outside the edited line must stay byte for byte, including the blank before "=" in "Key =
// old". A new key goes right after the last key line of its section, ahead of closing comments and
// blank lines. New lines take the line end that the file uses.
TEST(ProfileWrite, EditsTouchOnlyTheirLines) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    // A null key deletes the whole section, along with the blank lines that close it.
    const char* key;
    // Null deletes the key, while an empty string keeps it with nothing after the "=".
    const char* value;
    const char* after;  // nullptr: still no file
  } cases[] = {
      {"replace in place", "[S]\r\nKey = old\r\nB=2\r\n", "s", "KEY", "new",
       "[S]\r\nKey =new\r\nB=2\r\n"},
      {"new key after the last key line", "[S]\r\nA=1\r\n; note\r\n\r\n[T]\r\nX=1\r\n", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n; note\r\n\r\n[T]\r\nX=1\r\n"},
      {"new key in a section without keys", "[S]\r\n; c\r\n", "S", "K", "v", "[S]\r\nK=v\r\n; c\r\n"},
      {"new section at the end", "[S]\r\nA=1\r\n", "New", "K", "v",
       "[S]\r\nA=1\r\n\r\n[New]\r\nK=v\r\n"},
      {"new section after a last line without end", "[S]\r\nA=1", "T", "K", "v",
       "[S]\r\nA=1\r\n\r\n[T]\r\nK=v\r\n"},
      {"delete key", "[S]\r\nA=1\r\nB=2\r\n", "S", "a", nullptr, "[S]\r\nB=2\r\n"},
      {"delete section", "; top\r\n[S]\r\nA=1\r\n\r\n[T]\r\nX=1\r\n", "s", nullptr, nullptr,
       "; top\r\n[T]\r\nX=1\r\n"},
      {"file created", nullptr, "S", "K", "V", "[S]\r\nK=V\r\n"},
      {"empty value", "[S]\r\nK=1\r\n", "S", "K", "", "[S]\r\nK=\r\n"},
      {"LF file and unknown lines kept", "junk\n[S]\nA=1\nweird\n", "S", "A", "2",
       "junk\n[S]\nA=2\nweird\n"},
      {"^Z kept at the end", "[S]\r\nA=1\r\n\x1A", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n\x1A"},
      {"delete in a missing file", nullptr, "S", "K", nullptr, nullptr},
      {"delete a missing section", "[S]\r\nA=1\r\n", "T", nullptr, nullptr, "[S]\r\nA=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each row, so the rows that start without a file really find none.
    TempDir dir;
    std::string ini = dir.file("Vok.Ini");
    if (c.before) put(ini, c.before);
    win::Status s = ini_write(ini, c.section, c.key, c.value);
    // Deleting something that is not there counts as success, and it creates no file.
    EXPECT_TRUE(s.is_ok()) << s.to_string();
    if (c.after)
      EXPECT_EQ(get(ini), c.after);
    else
      EXPECT_FALSE(fs::exists(ini));
  }
}

TEST(ProfileWrite, WrittenValuesReadBack) {
  TempDir dir;
  std::string ini = dir.file("w.ini");
  // The quotes are part of what is written. They protect the blank, and reading takes them off
  // again.
  ASSERT_TRUE(ini_write(ini, "intl", "sThousand", "\" \"").is_ok());
  ASSERT_TRUE(ini_write(ini, "Joueur", "Modele", "22").is_ok());
  char buf[16];
  EXPECT_EQ(ini_get_string(ini, "INTL", "sthousand", "", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, " ");
  EXPECT_EQ(ini_get_int(ini, "joueur", "MODELE", 0), 22u);
  // Another process's change is seen at once.
  put(ini, "[Joueur]\r\nModele=7\r\n");
  // The file was changed behind the library's back, so a copy kept in memory would still answer
  // 22.
  EXPECT_EQ(ini_get_int(ini, "Joueur", "Modele", 0), 7u);
}

// Two processes add 40 keys each to one file. An edit reads the whole file and writes it back, so
// without a lock between processes one writer would drop keys that the other had just added.
TEST(ProfileWrite, ConcurrentWritersLoseNothing) {
  TempDir dir;
  std::string ini = dir.file("shared.ini");
  constexpr int kWrites = 40;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const char* who = child == 0 ? "Child" : "Parent";
  bool ok = true;
  // The write stands on the left of &&, so it is carried out even after an earlier one has failed.
  for (int i = 0; i < kWrites; ++i)
    ok = ini_write(ini, "S", (who + std::to_string(i)).c_str(), "1").is_ok() && ok;
  // _exit leaves the child without running destructors. Otherwise its copy of dir would delete the
  // directory while the parent is still writing.
  if (child == 0) ::_exit(ok ? 0 : 1);
  int status = 0;
  // Keys are counted only after the child has finished.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < kWrites; ++i) {
    for (const char* w : {"Child", "Parent"}) {
      SCOPED_TRACE(w + std::to_string(i));
      EXPECT_EQ(ini_get_int(ini, "S", (w + std::to_string(i)).c_str(), 0), 1u);
    }
  }
}

TEST(ProfileWrite, FailuresChangeNothing) {
  TempDir dir;
  std::string ini = dir.file("keep.ini");
  const std::string before = "[S]\r\nA=1\r\n";
  put(ini, before);

  // Names and values that cannot be written.
  EXPECT_EQ(ini_write(ini, "S", "A=B", "1").error(), win::Error::InvalidArgument);
  EXPECT_EQ(ini_write(ini, "S]", "A", "1").error(), win::Error::InvalidArgument);
  EXPECT_EQ(ini_write(ini, "S", "A", "1\r\n[X]").error(), win::Error::InvalidArgument);
  // Without a section there is no place to put the key.
  EXPECT_EQ(ini_write(ini, nullptr, "A", "1").error(), win::Error::InvalidArgument);

  // A failed write, and a file that cannot be opened.
  win::FaultEnv fault(win::posix_env());
  win::set_env(&fault);
  // The first write fails, by which time the old file must not have been touched.
  fault.fail_write_at = 1;
  EXPECT_FALSE(ini_write(ini, "S", "A", "2").is_ok());
  fault.fail_open_substring = "keep.ini";
  EXPECT_FALSE(ini_write(ini, "S", "B", "2").is_ok());
  // fault is a local object, so the global pointer to it has to be cleared before it goes out of
  // scope.
  win::set_env(nullptr);

  EXPECT_EQ(get(ini), before);
  // The temporary file beside the real one must not be left behind after a failure.
  EXPECT_FALSE(fs::exists(ini + ".~tmp"));
  // A directory where the file should be.
  fs::create_directory(dir.file("sub.ini"));
  EXPECT_FALSE(ini_write(dir.file("sub.ini"), "S", "A", "1").is_ok());
}

}  // namespace

// The profile functions on DOS names, on a temporary machine.
#include "dos_drive_fixture.h"

namespace {

class ProfileApiTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    // The profile calls look for bare file names in this directory.
    make_dir("C/WINDOWS");
  }
};

// A bare name is looked up in the Windows directory, a full path where it says. In both cases the
// file on disk is found whatever the case of its letters.
TEST_F(ProfileApiTest, NamesResolveWithoutRegardToCase) {
  make_file("C/WINDOWS/VOK.INI", "[CarteVideo]\r\nModele=Bravado16\r\n");
  make_file("C/VOK/Install.Inf", "[TOPONYME]\r\nA.TOP=a,1,10\r\nB.TOP=b,1,20\r\n");
  char buf[1024];
  for (const char* name :
       {"vok.ini", "Vok.Ini", "C:\\WINDOWS\\VOK.INI", "c:\\windows\\..\\Windows\\vok.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetPrivateProfileString("cartevideo", "MODELE", "", buf, 16, name), 9);
    EXPECT_STREQ(buf, "Bravado16");
  }
  // Two names of 5 characters, each with its NUL, make 12.
  EXPECT_EQ(
      GetPrivateProfileString("Toponyme", nullptr, "", buf, sizeof buf, "C:\\vok\\install.inf"),
      12);
  EXPECT_EQ(std::string(buf, 13), std::string("A.TOP\0B.TOP\0\0", 13));
  // The key exists but holds text, so the result is 0; the missing key below gives the default 3.
  EXPECT_EQ(GetPrivateProfileInt("CarteVideo", "Modele", 3, "VOK.INI"), 0u);
  EXPECT_EQ(GetPrivateProfileInt("CarteVideo", "Source", 3, "VOK.INI"), 3u);

  // A write goes into the file found, and a new file takes the name as given.
  EXPECT_TRUE(WritePrivateProfileString("CarteVideo", "Modele", "Aucun", "VOK.ini"));
  // Writing through the name VOK.ini changes VOK.INI and does not create a second file beside it.
  EXPECT_EQ(read("C/WINDOWS/VOK.INI"), "[CarteVideo]\r\nModele=Aucun\r\n");
  EXPECT_TRUE(WritePrivateProfileString("S", "K", "V", "New.Ini"));
  EXPECT_EQ(read("C/WINDOWS/New.Ini"), "[S]\r\nK=V\r\n");
}

// The calls without a file name work on win.ini in the directory set in the machine settings, here
// stored in lower case.
TEST_F(ProfileApiTest, WinIniIsInTheWindowsDirectory) {
  make_file("C/WINDOWS/win.ini", "[intl]\r\niCountry=2\r\nsThousand=\" \"\r\n");
  char buf[8];
  EXPECT_EQ(GetProfileInt("Intl", "iCountry", 1), 2u);
  EXPECT_EQ(GetProfileInt("Intl", "iMeasure", 1), 1u);
  EXPECT_EQ(GetProfileString("intl", "sThousand", ",", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, " ");
  EXPECT_TRUE(WriteProfileString("intl", "sDecimal", "."));
  EXPECT_EQ(read("C/WINDOWS/win.ini"), "[intl]\r\niCountry=2\r\nsThousand=\" \"\r\nsDecimal=.\r\n");

  // The closing backslash is deliberate: the file name must join on correctly with or without one.
  // The change also shows that the setting is read again on each call.
  win::machine_mut().windows_dir = "C:\\WIN31\\";
  make_dir("C/WIN31");
  EXPECT_TRUE(WriteProfileString("windows", "device", "Laser,HPPCL,LPT1:"));
  // No win.ini exists in the new directory, so one is created, with its name in upper case.
  EXPECT_EQ(read("C/WIN31/WIN.INI"), "[windows]\r\ndevice=Laser,HPPCL,LPT1:\r\n");
}

TEST_F(ProfileApiTest, FailedWritesReturnZeroAndChangeNothing) {
  make_file("C/WINDOWS/VOK.INI", "[S]\r\nA=1\r\n");
  char buf[8];
  // Unmapped drive, missing directory: reads give the default, writes fail.
  for (const char* name : {"Q:\\X.INI", "C:\\NODIR\\X.INI"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetPrivateProfileString("S", "A", "d", buf, sizeof buf, name), 1);
    EXPECT_STREQ(buf, "d");
    EXPECT_FALSE(WritePrivateProfileString("S", "A", "2", name));
  }
  // A null file name does not fall back to win.ini; the write fails.
  EXPECT_FALSE(WritePrivateProfileString("S", "A", "2", nullptr));
  EXPECT_FALSE(WritePrivateProfileString("S", "A=", "2", "VOK.INI"));

  win::FaultEnv fault(win::posix_env());
  win::set_env(&fault);
  fault.fail_write_at = 1;
  EXPECT_FALSE(WritePrivateProfileString("S", "A", "2", "VOK.INI"));
  // Four bytes are less than the file needs, so the write runs out of space partway and the old
  // content must survive.
  fault.space_left_bytes = 4;  // a full disk
  EXPECT_FALSE(WritePrivateProfileString("S", "B", "2", "VOK.INI"));
  win::set_env(nullptr);
  EXPECT_EQ(read("C/WINDOWS/VOK.INI"), "[S]\r\nA=1\r\n");

  // With all three texts null there is nothing to edit, and the call still reports success.
  EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "VOK.INI"));  // flush
}

}  // namespace
