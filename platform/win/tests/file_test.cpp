/*
 * Checks the DOS-style file calls against real files in a temporary folder: opening and searching,
 * share modes, byte-range locks, handles, streams, directories, path helpers and drive
 * information. Each test starts from the same small tree with C:\VOK as the current directory,
 * acts through DOS names, and then often looks at the Linux side through at(), read() or
 * std::filesystem. Errors arrive by three routes: OpenFile fills nErrCode, the handle calls set
 * last_error(), and the run-time functions set dos_errno. Handles that outlive a check go through
 * keep(), so that they are closed before the machine is reset.
 */
#include <filesystem>
#include <functional>
#include <vector>

#include "dos_drive_fixture.h"
#include "windows.h"
#include "winplat/env.h"
// The DOS run-time names, as the system includes them: last.
#include "dosrt.h"

namespace {

using namespace win::dos;

class FileTest : public DosDriveTest {
 protected:
  void SetUp() override {
    // The base must run first: it creates the temporary folder and maps C:, which the files and
    // the directory change below depend on.
    DosDriveTest::SetUp();
    make_file("C/VOK/data.dat", "hello");
    make_file("C/WINDOWS/WIN.INI", "[windows]\r\n");
    make_file("C/WINDOWS/SYSTEM/user.exe", "MZ");
    // The same name in two searched directories, so that the path OpenFile reports shows which one
    // is searched first.
    make_file("C/WINDOWS/both.dat");
    make_file("C/WINDOWS/SYSTEM/both.dat");
    make_file("C/PROG/prog.dat");
    win::machine_mut().program_dir = "C:\\PROG";
    ASSERT_EQ(change_directory("C:\\VOK"), 0);
  }
  void TearDown() override {
    // Runs before the base resets the file layer. A handle that a test has already closed may
    // still be listed; closing a dead handle only returns HFILE_ERROR.
    for (HFILE h : m_open) _lclose(h);
    DosDriveTest::TearDown();
  }
  // Passes the handle through, failure included, so it can wrap an open inside an expectation;
  // HFILE_ERROR is never listed for closing.
  HFILE keep(HFILE h) {
    if (h != HFILE_ERROR) m_open.push_back(h);
    return h;
  }
  std::vector<HFILE> m_open;
};

TEST_F(FileTest, OpenFileResultsAndPathNames) {
  // A null path_name marks a row that must fail. In the two ERR_INVALID_ACCESS rows the file
  // exists but the style is malformed: 3 is none of the access modes 0 to 2, and 0x70 is above the
  // last share mode, 0x40.
  struct Case {
    const char* name;
    UINT style;
    UINT error;
    const char* path_name;
  } cases[] = {
      {"data.dat", OF_READ, 0, "C:\\VOK\\DATA.DAT"},
      {"WIN.INI", OF_READ, 0, "C:\\WINDOWS\\WIN.INI"},               // Windows directory
      {"USER.EXE", OF_EXIST, 0, "C:\\WINDOWS\\SYSTEM\\USER.EXE"},     // system directory
      {"BOTH.DAT", OF_READ, 0, "C:\\WINDOWS\\BOTH.DAT"},               // Windows before system
      {"prog.dat", OF_READ, 0, "C:\\PROG\\PROG.DAT"},                 // program's directory
      {"new.dat", OF_CREATE | OF_WRITE, 0, "C:\\VOK\\NEW.DAT"},       // created where we are
      {"C:\\ANY\\WHERE\\x.y", OF_PARSE, 0, "C:\\ANY\\WHERE\\X.Y"},    // no disk access
      {"MISSING.DAT", OF_READ | OF_PROMPT, ERR_FILE_NOT_FOUND, nullptr},
      {"C:\\NODIR\\X.DAT", OF_READ, ERR_PATH_NOT_FOUND, nullptr},
      {"Q:\\X.DAT", OF_READ, ERR_INVALID_DRIVE, nullptr},
      {"C:\\VOK", OF_READ, ERR_ACCESS_DENIED, nullptr},
      {"data.dat", OF_READ | 3, ERR_INVALID_ACCESS, nullptr},
      {"data.dat", OF_READ | 0x70, ERR_INVALID_ACCESS, nullptr},
      {"", OF_READ, ERR_FILE_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OFSTRUCT of;
    HFILE h = keep(OpenFile(c.name, &of, c.style));
    // The size is expected on failures too, so this check comes before the error rows leave the
    // loop.
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(UINT(of.nErrCode), c.error);
    if (c.error) {
      EXPECT_EQ(h, HFILE_ERROR);
      continue;
    }
    // Holds for OF_EXIST and OF_PARSE as well, which succeed with a non-negative result though
    // they leave no file open.
    EXPECT_GE(h, 0);
    EXPECT_STREQ(of.szPathName, c.path_name);
    EXPECT_TRUE(of.fFixedDisk);
  }
  // The Linux file keeps the lower-case spelling given to OpenFile, although szPathName reports it
  // in capitals.
  EXPECT_TRUE(std::filesystem::exists(at("C/VOK/new.dat")));
}

TEST_F(FileTest, ExistDeleteReopenAndVerify) {
  OFSTRUCT of;
  // OF_EXIST leaves nothing open: an exclusive open afterwards succeeds.
  EXPECT_GE(OpenFile("data.dat", &of, OF_EXIST | OF_SHARE_DENY_NONE), 0);
  HFILE h = keep(OpenFile("data.dat", &of, OF_READ | OF_SHARE_EXCLUSIVE));
  ASSERT_NE(h, HFILE_ERROR);
  // ...and the "in use" test sees it.
  OFSTRUCT probe;
  // While h holds the file exclusively, even an OF_EXIST open has to pass the sharing check, which
  // makes it a way to ask whether a file is in use.
  EXPECT_EQ(OpenFile("data.dat", &probe, OF_EXIST | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
  EXPECT_EQ(UINT(probe.nErrCode), ERR_SHARING_VIOLATION);
  EXPECT_EQ(OpenFile("data.dat", &probe, OF_DELETE), HFILE_ERROR);  // open: not deleted
  EXPECT_EQ(_lclose(h), 0);
  // The handle was closed by hand, so it is taken off the list and TearDown does not close that
  // number again.
  m_open.clear();

  // OF_REOPEN takes the name from the structure; OF_VERIFY notices a changed file.
  ASSERT_GE(OpenFile("data.dat", &of, OF_EXIST), 0);
  // Without OF_VERIFY only the name stored by the OF_EXIST call above matters; the time stamp is
  // not compared.
  HFILE again = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
  ASSERT_NE(again, HFILE_ERROR);
  _lclose(again);
  // Only the time changes, not the contents, so OF_VERIFY must be comparing the stamp saved in the
  // structure. Two days is far beyond the two-second steps of a DOS file time.
  std::filesystem::last_write_time(at("C/VOK/data.dat"),
                                   std::filesystem::last_write_time(at("C/VOK/data.dat")) -
                                       std::chrono::hours(48));
  EXPECT_EQ(OpenFile(nullptr, &of, OF_REOPEN | OF_VERIFY | OF_READ), HFILE_ERROR);

  // A successful delete returns 1 rather than a handle, so there is nothing to close.
  EXPECT_EQ(OpenFile("data.dat", &of, OF_DELETE), 1);
  EXPECT_FALSE(std::filesystem::exists(at("C/VOK/data.dat")));
  EXPECT_EQ(OpenFile("data.dat", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(UINT(of.nErrCode), ERR_FILE_NOT_FOUND);
}

TEST_F(FileTest, ShareModesBetweenHandles) {
  make_file("C/VOK/ro.dat", "r");
  std::filesystem::permissions(at("C/VOK/ro.dat"), std::filesystem::perms::owner_read);
  // Sharing is checked both ways. A reader that denies writing keeps out a later writer, and a
  // reader that wants to deny writing is refused while a writer is already in. Compatibility mode
  // agrees with itself but clashes with the other modes, except when a read-only file is opened
  // for reading.
  struct Case {
    const char* name;
    UINT first, second;
    bool agree;
  } cases[] = {
      {"data.dat", OF_READ, OF_READWRITE, true},  // compatibility with compatibility
      {"data.dat", OF_READ, OF_READ | OF_SHARE_DENY_NONE, false},
      {"data.dat", OF_READ | OF_SHARE_DENY_NONE, OF_WRITE | OF_SHARE_DENY_NONE, true},
      {"data.dat", OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_NONE, true},
      {"data.dat", OF_READ | OF_SHARE_DENY_WRITE, OF_WRITE | OF_SHARE_DENY_NONE, false},
      {"data.dat", OF_WRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, false},
      {"data.dat", OF_READ | OF_SHARE_DENY_READ, OF_READ | OF_SHARE_DENY_NONE, false},
      {"data.dat", OF_READ | OF_SHARE_DENY_READ, OF_WRITE | OF_SHARE_DENY_NONE, true},
      {"data.dat", OF_READ | OF_SHARE_EXCLUSIVE, OF_READ, false},
      {"data.dat", OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_EXCLUSIVE, false},
      {"ro.dat", OF_READ, OF_READ | OF_SHARE_DENY_NONE, true},  // read of a read-only file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.first << " then " << c.second);
    OFSTRUCT a, b;
    HFILE h1 = OpenFile(c.name, &a, c.first);
    // The first open must work in every row, since no other handle is left from the row before;
    // both are closed at the end of each turn.
    ASSERT_NE(h1, HFILE_ERROR);
    HFILE h2 = OpenFile(c.name, &b, c.second);
    EXPECT_EQ(h2 != HFILE_ERROR, c.agree);
    if (!c.agree) {
      EXPECT_EQ(UINT(b.nErrCode), ERR_SHARING_VIOLATION);
    }
    if (h2 != HFILE_ERROR) _lclose(h2);
    _lclose(h1);
  }
  // A refused create does not empty the file first.
  OFSTRUCT of;
  HFILE h = keep(OpenFile("data.dat", &of, OF_READ | OF_SHARE_EXCLUSIVE));
  EXPECT_EQ(OpenFile("data.dat", &of, OF_CREATE | OF_SHARE_DENY_NONE), HFILE_ERROR);
  EXPECT_EQ(read("C/VOK/data.dat"), "hello");
  // Without SHARE, share modes are not checked.
  win::machine_mut().share_loaded = false;
  // The exclusive handle h is still open here, so this second exclusive open can succeed only
  // because the check is off.
  EXPECT_NE(keep(_lopen("data.dat", OF_READ | OF_SHARE_EXCLUSIVE)), HFILE_ERROR);
  (void)h;
}

TEST_F(FileTest, HandleReadsWritesAndSeeks) {
  HFILE h = _lcreat("c:\\vok\\Out.bin", 0);
  ASSERT_NE(h, HFILE_ERROR);
  // More than 65535 bytes, so a count or position cut to 16 bits would show.
  std::vector<char> big(70000, 'z');
  EXPECT_EQ(_hwrite(h, big.data(), LONG(big.size())), LONG(big.size()));
  // The last argument is the origin: 0 is the start, 1 the current position, 2 the end. From
  // 70000, moving back 69990 lands on 10.
  EXPECT_EQ(_llseek(h, 0, 2), 70000);
  EXPECT_EQ(_llseek(h, -69990, 1), 10);
  // Fills offsets 10 to 12 and leaves the position at 13, which is where the empty write then cuts
  // the file.
  EXPECT_EQ(_lwrite(h, "abc", 3), 3u);
  EXPECT_EQ(_lwrite(h, "", 0), 0u);  // sets the end here
  EXPECT_EQ(_llseek(h, 0, 2), 13);
  EXPECT_EQ(_llseek(h, 8, 0), 8);
  char buf[16] = {};
  // Five bytes remain from offset 8 to the new end at 13: two of the old z's, then abc. A short
  // count is not an error, and the next read gives 0.
  EXPECT_EQ(_lread(h, buf, sizeof buf), 5u);
  EXPECT_EQ(std::string(buf, 5), "zzabc");
  EXPECT_EQ(_lread(h, buf, sizeof buf), 0u);
  // A position before the start and an unknown origin are both refused.
  EXPECT_EQ(_llseek(h, -1, 0), HFILE_ERROR);
  EXPECT_EQ(_llseek(h, 0, 3), HFILE_ERROR);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(_lclose(h), HFILE_ERROR);
  EXPECT_EQ(last_error(), ERR_INVALID_HANDLE);
  // _lread and _lwrite return an unsigned count, so their failure value is HFILE_ERROR converted
  // to UINT.
  EXPECT_EQ(_lread(h, buf, 1), UINT(HFILE_ERROR));
  EXPECT_EQ(std::filesystem::file_size(at("C/VOK/Out.bin")), 13u);

  // Access is enforced per handle; a read-only created file refuses later writers.
  HFILE r = _lopen("OUT.BIN", OF_READ);
  ASSERT_NE(r, HFILE_ERROR);
  EXPECT_EQ(_lwrite(r, "x", 1), UINT(HFILE_ERROR));
  EXPECT_EQ(last_error(), ERR_ACCESS_DENIED);
  _lclose(r);
  // Attribute 1 makes the file read-only for later opens, while the creating handle may still
  // write to it.
  HFILE ro = _lcreat("RO.BIN", 1);
  ASSERT_NE(ro, HFILE_ERROR);
  EXPECT_EQ(_lwrite(ro, "x", 1), 1u);
  _lclose(ro);
  EXPECT_EQ(_lopen("RO.BIN", OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(last_error(), ERR_ACCESS_DENIED);
  EXPECT_EQ(_lcreat("RO2.BIN", 4), HFILE_ERROR);
}

TEST_F(FileTest, ProgramFilesMadeHereCanBeRun) {
  make_file("C/VOK/old.exe", "MZ");
  make_file("C/VOK/log.bat", "rem\r\n");
  // Clears the execute bits, so any found later were set by the call under test.
  std::filesystem::permissions(at("C/VOK/old.exe"), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  std::filesystem::permissions(at("C/VOK/log.bat"), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  auto by_lcreat = [](const char* p) { return _lclose(_lcreat(p, 0)) == 0; };
  auto by_openfile = [](const char* p) {
    OFSTRUCT of;
    return _lclose(OpenFile(p, &of, OF_CREATE | OF_WRITE)) == 0;
  };
  // Returns a maker bound to one fopen mode, so that "w" and "a" can share the table's function
  // type.
  auto by_stream = [](const char* mode) {
    return [mode](const char* p) {
      FILE* f = fopen(p, mode);
      return f && fclose(f) == 0;
    };
  };
  auto by_open_rw = [](const char* p) {
    OFSTRUCT of;
    return _lclose(OpenFile(p, &of, OF_READWRITE)) == 0;
  };
  // Creating or emptying a file sets the execute bit if its extension is exe, com or bat in any
  // case; a file merely named EXE has no extension. The file column is the Linux spelling: an
  // existing file keeps its own, so OLD.EXE is still old.exe.
  struct Case {
    const char* path;
    std::function<bool(const char*)> make;
    const char* file;  // under C/VOK
    bool runnable;
  } cases[] = {
      {"C:\\VOK\\VOK.EXE", by_lcreat, "VOK.EXE", true},
      {"setup.com", by_openfile, "setup.com", true},
      {"Run.Bat", by_stream("w"), "Run.Bat", true},
      {"OLD.EXE", by_lcreat, "old.exe", true},           // copied over an existing file
      {"VOK.INI", by_lcreat, "VOK.INI", false},
      {"EXE", by_lcreat, "EXE", false},
      {"LOG.BAT", by_stream("a"), "log.bat", false},     // added to, not made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(c.make(c.path));
    auto st = std::filesystem::status(at(std::string("C/VOK/") + c.file));
    ASSERT_TRUE(std::filesystem::is_regular_file(st));
    auto perms = st.permissions();
    using std::filesystem::perms;
    // Only the owner may gain the right to run the file; group and others must not.
    EXPECT_EQ((perms & perms::owner_exec) != perms::none, c.runnable);
    EXPECT_EQ(perms & (perms::group_exec | perms::others_exec), perms::none);
  }
  // Opened as it is, a program file stays as it was.
  std::filesystem::permissions(at("C/VOK/old.exe"), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  // The OLD.EXE row left the execute bit set, so it was cleared again above; an open without
  // OF_CREATE must not bring it back.
  ASSERT_TRUE(by_open_rw("old.exe"));
  EXPECT_EQ(std::filesystem::status(at("C/VOK/old.exe")).permissions() &
                std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
}

TEST_F(FileTest, AtMost255HandlesAndResetClosesThem) {
  // These handles are not passed to keep(), because reset_files() below closes them all.
  std::vector<HFILE> hs;
  for (int i = 0; i < 255; ++i) {
    HFILE h = _lopen("data.dat", OF_READ);
    ASSERT_NE(h, HFILE_ERROR) << i;
    hs.push_back(h);
  }
  OFSTRUCT of;
  // One more than the limit; the file itself could be opened again, as all the handles are
  // compatibility-mode readers.
  EXPECT_EQ(OpenFile("data.dat", &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(UINT(of.nErrCode), ERR_TOO_MANY_OPEN);
  reset_files();
  char c;
  EXPECT_EQ(_lread(hs[0], &c, 1), UINT(HFILE_ERROR));
  // A full path, so the check does not depend on the current directory after the reset.
  EXPECT_NE(keep(_lopen("C:\\VOK\\DATA.DAT", OF_READ)), HFILE_ERROR);
}

TEST_F(FileTest, InjectedFailuresAndFullDisk) {
  // The failure is tied to the file, not to the spelling: it is set with one mix of case, met by
  // the relative name, and cleared with another. It covers OpenFile, _lopen and fopen alike, and
  // error 0 removes it.
  set_open_failure("c:\\vok\\DATA.DAT", ERR_ACCESS_DENIED);
  OFSTRUCT of;
  EXPECT_EQ(OpenFile("data.dat", &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(UINT(of.nErrCode), ERR_ACCESS_DENIED);
  EXPECT_EQ(_lopen("data.dat", OF_READ), HFILE_ERROR);
  EXPECT_EQ(last_error(), ERR_ACCESS_DENIED);
  EXPECT_EQ(fopen("data.dat", "r"), nullptr);
  set_open_failure("C:\\VOK\\DATA.DAT", 0);
  EXPECT_NE(keep(_lopen("data.dat", OF_READ)), HFILE_ERROR);

  win::FaultEnv faults(win::posix_env());
  faults.space_left_bytes = 4;
  // The environment is a local object, so it must be taken out again before the test returns; no
  // ASSERT stands in between that could leave early.
  win::set_env(&faults);
  HFILE h = _lcreat("full.dat", 0);
  // Room for four bytes does not give a count of 4: the eight-byte write reports 0.
  EXPECT_EQ(_lwrite(h, "12345678", 8), 0u);  // a full disk is a short count
  _lclose(h);
  win::set_env(nullptr);
}

TEST_F(FileTest, ByteRangeLocks) {
  HFILE a = keep(_lopen("data.dat", OF_READ | OF_SHARE_DENY_NONE));
  HFILE b = keep(_lopen("data.dat", OF_READ | OF_SHARE_DENY_NONE));
  ASSERT_NE(a, HFILE_ERROR);
  ASSERT_NE(b, HFILE_ERROR);
  // Handle a now holds bytes 0 to 9. The range 5 to 14 overlaps it and 10 to 14 does not. The file
  // has only five bytes, so ranges may lie beyond its end.
  EXPECT_EQ(_dos_lock(a, 0, 10), 0u);
  EXPECT_EQ(_dos_lock(b, 5, 10), ERR_LOCK_VIOLATION);
  EXPECT_EQ(_dos_lock(a, 9, 1), ERR_LOCK_VIOLATION);  // also for the same handle
  EXPECT_EQ(_dos_lock(b, 10, 5), 0u);                 // adjacent
  EXPECT_EQ(_dos_unlock(a, 0, 5), ERR_LOCK_VIOLATION); // must match exactly
  EXPECT_EQ(_dos_unlock(b, 0, 10), ERR_LOCK_VIOLATION); // not b's
  EXPECT_EQ(_dos_unlock(a, 0, 10), 0u);
  EXPECT_EQ(_dos_lock(999, 0, 1), ERR_INVALID_HANDLE);
  // Closing a handle releases its ranges.
  _lclose(b);
  // Byte 12 lay in b's range 10 to 14, so this works only because closing b released it.
  EXPECT_EQ(_dos_lock(a, 12, 1), 0u);
  // The run-time form maps the DOS errors.
  EXPECT_EQ(lock(a, 12, 1), -1);
  EXPECT_EQ(dos_errno, 5);
  // Without SHARE the lock calls themselves fail, even the unlock of the range that a still holds.
  win::machine_mut().share_loaded = false;
  EXPECT_EQ(_dos_lock(a, 100, 1), ERR_INVALID_FUNCTION);
  EXPECT_EQ(_dos_unlock(a, 12, 1), ERR_INVALID_FUNCTION);
  EXPECT_EQ(lock(a, 100, 1), -1);
  EXPECT_EQ(dos_errno, 19);
  EXPECT_STREQ(dos_strerror(dos_errno), "Invalid argument");
}

TEST_F(FileTest, DirectoriesAndRunTimeErrors) {
  make_dir("C/VOK/FULL");
  make_file("C/VOK/FULL/x");
  make_file("C/VOK/ro.dat");
  std::filesystem::permissions(at("C/VOK/ro.dat"), std::filesystem::perms::owner_read);
  map_drive('D', "D");
  // The rows run in order and build on each other. NEW is made once, found existing, then removed
  // under another case; data.dat must stay in place through the failing renames until the last one
  // moves it into FULL.
  struct Case {
    const char* what;
    std::function<int()> call;
    int error;  // 0: succeeds
  } cases[] = {
      {"mkdir new", [] { return mkdir("NEW"); }, 0},
      {"mkdir existing", [] { return mkdir("NEW"); }, 5},
      {"mkdir missing parent", [] { return mkdir("A\\B"); }, 3},
      {"mkdir bad drive", [] { return mkdir("Q:\\A"); }, 15},
      {"rmdir not empty", [] { return rmdir("FULL"); }, 5},
      {"rmdir current", [] { return rmdir("C:\\VOK"); }, 16},
      {"rmdir missing", [] { return rmdir("GONE"); }, 3},
      {"rmdir new", [] { return rmdir("new"); }, 0},
      {"unlink missing", [] { return unlink("GONE.DAT"); }, 2},
      {"unlink directory", [] { return unlink("FULL"); }, 5},
      {"unlink read-only", [] { return unlink("RO.DAT"); }, 5},
      {"rename across drives", [] { return rename("data.dat", "D:\\data.dat"); }, 17},
      {"rename onto existing", [] { return rename("data.dat", "ro.dat"); }, 5},
      {"rename missing", [] { return rename("gone.dat", "x.dat"); }, 2},
      {"rename into missing dir", [] { return rename("data.dat", "NODIR\\x.dat"); }, 3},
      {"rename into subdirectory", [] { return rename("DATA.DAT", "full\\moved.dat"); }, 0},
      {"access write read-only", [] { return access("ro.dat", 2); }, 5},
      {"access read", [] { return access("RO.DAT", 4); }, 0},
      {"access missing", [] { return access("GONE", 0); }, 2},
      {"access bad mode", [] { return access("RO.DAT", 1); }, 19},
      {"chdir missing", [] { return chdir("\\GONE"); }, 3},
      {"chdrive unmapped", [] { return _chdrive(26); }, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared each time, so that a successful row can expect 0 and an old error cannot pass for a
    // new one.
    dos_errno = 0;
    EXPECT_EQ(c.call(), c.error ? -1 : 0);
    EXPECT_EQ(dos_errno, c.error);
  }
  EXPECT_STREQ(dos_strerror(2), "No such file or directory");
  EXPECT_STREQ(dos_strerror(3), "Path not found");
  EXPECT_STREQ(dos_strerror(15), "Invalid drive specified");
  // An error code without a text of its own, such as 17 from the rename across drives, gets this
  // one.
  EXPECT_STREQ(dos_strerror(17), "Unknown error");
  EXPECT_TRUE(std::filesystem::exists(at("C/VOK/FULL/moved.dat")));

  char buf[16];
  // Changes the current directory of D: but not the current drive, which stays 3 for C: as drives
  // count from 1 here. Only _chdrive moves to D:.
  EXPECT_EQ(chdir("D:\\"), 0);
  EXPECT_EQ(_getdrive(), 3);
  EXPECT_STREQ(getcwd(buf, sizeof buf), "C:\\VOK");
  // C:\VOK needs seven bytes with its terminator, so six are refused.
  EXPECT_EQ(getcwd(buf, 6), nullptr);
  EXPECT_EQ(_chdrive(4), 0);
  EXPECT_STREQ(getcwd(buf, sizeof buf), "D:\\");
}

TEST_F(FileTest, TextAndBinaryStreams) {
  // The lines end at offsets 7 and 12, the ^Z is at 16, and the four bytes after it bring the
  // length to 21.
  make_file("C/VOK/list.top", "a 1.5\r\nb 2\r\nlast\x1Ajunk");
  FILE* f = fopen("LIST.TOP", "r");
  ASSERT_NE(f, nullptr);
  char line[32];
  double v;
  char name[8];
  // Stops right after 1.5, at offset 5 and before the CR, so the next fgets returns only the line
  // end.
  ASSERT_EQ(fscanf(f, "%7s %lf", name, &v), 2);
  EXPECT_STREQ(name, "a");
  EXPECT_DOUBLE_EQ(v, 1.5);
  EXPECT_EQ(ftell(f), 5);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "\n");
  EXPECT_EQ(ftell(f), 7);  // past the CRLF in the file
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "b 2\n");
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "last");  // ^Z ends the text
  EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
  EXPECT_TRUE(feof(f));
  // Seeking clears the end-of-file state and goes to the real end of the file, past the ^Z that
  // stopped reading.
  EXPECT_EQ(fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(ftell(f), 21);  // the length of the file
  rewind(f);
  EXPECT_FALSE(feof(f));
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "a 1.5\n");
  // Offsets count bytes in the file, not translated characters: the line ended at 7, so three back
  // is 4.
  EXPECT_EQ(fseek(f, -3, SEEK_CUR), 0);
  EXPECT_EQ(ftell(f), 4);
  fclose(f);

  FILE* b = fopen("list.top", "rb");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(fgets(line, sizeof line, b), nullptr);
  EXPECT_STREQ(line, "a 1.5\r\n");
  fclose(b);

  FILE* w = fopen("c:\\vok\\out.txt", "w");
  ASSERT_NE(w, nullptr);
  fputs("x\n", w);
  fprintf(w, "%d %.2f\n", 7, 0.5);
  // Each newline is written as two bytes: 3 for the first line and 8 for the second.
  EXPECT_EQ(ftell(w), 11);
  fclose(w);
  EXPECT_EQ(read("C/VOK/out.txt"), "x\r\n7 0.50\r\n");

  // Appending in text mode drops the final ^Z; otherwise the new line would lie behind the end
  // mark and text reads would never reach it.
  make_file("C/VOK/log.txt", "one\r\n\x1A");
  FILE* a = fopen("LOG.TXT", "a");
  ASSERT_NE(a, nullptr);
  fputs("two\n", a);
  fclose(a);
  EXPECT_EQ(read("C/VOK/log.txt"), "one\r\ntwo\r\n");

  EXPECT_EQ(fopen("GONE.TXT", "r"), nullptr);
  EXPECT_EQ(dos_errno, 2);
  EXPECT_EQ(fopen("\\NODIR\\X.TXT", "w"), nullptr);
  EXPECT_EQ(dos_errno, 3);
  // The file exists, so it is the unknown mode letter that is refused.
  EXPECT_EQ(fopen("data.dat", "rq"), nullptr);
  EXPECT_EQ(dos_errno, 19);
  // A stream holds a DOS handle in compatibility mode.
  FILE* s = fopen("data.dat", "r");
  OFSTRUCT of;
  // Refused because data.dat is writable; the exception for reading a read-only file does not
  // apply.
  EXPECT_EQ(OpenFile("data.dat", &of, OF_READ | OF_SHARE_DENY_NONE), HFILE_ERROR);
  fclose(s);
}

TEST_F(FileTest, SplitMakeAndFullPaths) {
  // Room for an 8.3 name: eight characters, or a dot and three, each with a terminator.
  char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[9], ext[5];
  ASSERT_EQ(_splitpath("C:\\VOK\\DB\\usr_db.dbd", drive, sizeof drive, dir, sizeof dir, fname,
                       sizeof fname, ext, sizeof ext),
            0);
  EXPECT_STREQ(drive, "C:");
  EXPECT_STREQ(dir, "\\VOK\\DB\\");
  EXPECT_STREQ(fname, "usr_db");
  EXPECT_STREQ(ext, ".dbd");
  // A null buffer with size 0 skips that part; parts absent from the path come back empty.
  ASSERT_EQ(_splitpath("name", nullptr, 0, dir, sizeof dir, fname, sizeof fname, nullptr, 0), 0);
  EXPECT_STREQ(dir, "");
  EXPECT_STREQ(fname, "name");
  // A part that does not fit is an error, never a cut.
  EXPECT_EQ(_splitpath("C:\\LONGFILENAME.TXT", drive, sizeof drive, dir, sizeof dir, fname,
                       sizeof fname, ext, sizeof ext),
            19);
  // One part that does not fit empties the others too, even the drive, which had room.
  EXPECT_STREQ(fname, "");
  EXPECT_STREQ(drive, "");

  char path[16];
  // The missing colon, backslashes and dot are added. The result takes 13 bytes with its
  // terminator, so the call below with 8 fails and leaves the buffer empty.
  ASSERT_EQ(_makepath(path, sizeof path, "C", "\\VOK", "X", "DAT"), 0);
  EXPECT_STREQ(path, "C:\\VOK\\X.DAT");
  EXPECT_EQ(_makepath(path, 8, "C:", "\\VOK\\", "X", ".DAT"), 19);
  EXPECT_STREQ(path, "");

  char full[_MAX_PATH];
  // Resolved from C:\VOK and put in capitals; C:\DB need not exist.
  EXPECT_STREQ(_fullpath(full, "..\\db\\x.dat", sizeof full), "C:\\DB\\X.DAT");
  EXPECT_STREQ(_fullpath(full, "x", sizeof full), "C:\\VOK\\X");
  // C:\VOK\X is eight characters, so eight bytes leave no room for the terminator.
  EXPECT_EQ(_fullpath(full, "x", 8), nullptr);
  EXPECT_EQ(dos_errno, 19);
  EXPECT_EQ(_fullpath(full, "Q:x", sizeof full), nullptr);
  EXPECT_EQ(dos_errno, 15);
}

TEST_F(FileTest, DiskFreeAndDriveTypes) {
  diskfree_t d;
  ASSERT_EQ(_dos_getdiskfree(0, &d), 0u);
  EXPECT_EQ(unsigned(d.bytes_per_sector), 512u);
  EXPECT_GE(unsigned(d.sectors_per_cluster), 1u);
  EXPECT_GE(unsigned(d.total_clusters), unsigned(d.avail_clusters));
  // Taken from the first call and used for the later one, so the expected value assumes the
  // cluster size stays the same; free space is rounded down to whole clusters.
  uint64_t cluster = uint64_t(d.sectors_per_cluster) * d.bytes_per_sector;
  // Drive numbering differs by call: C: is 2 in this array and for GetDriveType, but 3 for
  // _dos_getdiskfree, where 0 means the current drive.
  win::machine_mut().drives[2].free_bytes_override = int64_t(10) << 30;  // 10 GB: past 32 bits
  ASSERT_EQ(_dos_getdiskfree(3, &d), 0u);
  EXPECT_EQ(uint64_t(d.avail_clusters) * cluster, (uint64_t(10) << 30) / cluster * cluster);
  win::machine_mut().drives[2].free_bytes_override = int64_t(1) << 60;
  ASSERT_EQ(_dos_getdiskfree(3, &d), 0u);
  // The cluster count would pass 32 bits, so it stops at the largest value instead of wrapping.
  EXPECT_EQ(unsigned(d.avail_clusters), 0xFFFFFFFFu);
  EXPECT_EQ(_dos_getdiskfree(17, &d), ERR_INVALID_DRIVE);

  map_drive('A', "A", win::DriveType::Removable);
  map_drive('N', "N", win::DriveType::Remote);
  // Counted from 0 for A:, so 13 is N:. The unmapped B: and the numbers outside A: to Z: all give
  // 1.
  struct Case {
    int drive;
    UINT type;
  } cases[] = {{0, DRIVE_REMOVABLE}, {1, 1}, {2, DRIVE_FIXED}, {13, DRIVE_REMOTE}, {26, 1}, {-1, 1}};
  for (const Case& c : cases) EXPECT_EQ(GetDriveType(c.drive), c.type) << c.drive;
  OFSTRUCT of;
  make_file("A/DISK1");
  ASSERT_NE(keep(OpenFile("A:\\disk1", &of, OF_READ)), HFILE_ERROR);
  EXPECT_FALSE(of.fFixedDisk);
}

}  // namespace
