/*
 * Tests of the mapping between DOS paths and Linux paths and of the current directories it depends
 * on. The set-up lays out names that differ only in case, names outside CP1252, and links that
 * stay on the drive or leave it. It then makes C:\VOK the current directory, and relative paths in
 * the tests start there. resolve gives an error code and, if that is 0, a path whose last part
 * need not exist.
 */
#include <filesystem>

#include "dos_drive_fixture.h"
#include "winplat/dos_path.h"

namespace {

using namespace win::dos;

class PathTest : public DosDriveTest {
 protected:
  void SetUp() override {
    // Must run first: the base directory and drive C used below come from it.
    DosDriveTest::SetUp();
    make_file("C/VOK/DB/usr_db.dbd", "x");
    make_file("C/VOK/Readme.TXT");
    // Linux allows this beside C/VOK, which makes the DOS name ambiguous; the tests fix which of
    // the two is taken.
    make_dir("C/vok");
    make_dir("C/Caf\xC3\xA9");            // UTF-8 "Café"
    make_dir("C/\xE6\x97\xA5");           // no CP1252 form
    make_dir("outside");
    // OUT leads off the drive and has to be refused. INLINK leads to another place on the same
    // drive and is followed.
    std::filesystem::create_directory_symlink(m_base / "outside", m_base / "C/OUT");
    std::filesystem::create_directory_symlink(m_base / "C/VOK", m_base / "C/INLINK");
    map_drive('D', "D");
    make_dir("D/SUB");
    ASSERT_EQ(change_directory("C:\\VOK"), 0);
  }
};

// A missing last part is not an error, but a missing directory before it is. The exact-case choice
// is final: C:\vok\DB goes to "vok", which has no DB, and does not fall back to "VOK". Going up
// stops at the root, so three ".." from C:\VOK give C:\.
TEST_F(PathTest, MapsDosPathsToLinuxPaths) {
  struct Case {
    const char* dos;
    uint16_t error;
    const char* dos_path;  // expected full DOS path
    const char* linux;     // expected Linux path under the base
    bool exists;
  } cases[] = {
      {"C:\\VOK\\DB\\USR_DB.DBD", 0, "C:\\VOK\\DB\\USR_DB.DBD", "C/VOK/DB/usr_db.dbd", true},
      {"c:/Vok/db/Usr_Db.dbd", 0, "C:\\VOK\\DB\\USR_DB.DBD", "C/VOK/DB/usr_db.dbd", true},
      {"C:\\vok\\DB", 0, "C:\\VOK\\DB", "C/vok/DB", false},  // exact "vok" wins over "VOK"
      {"DB.\\usr_db.dbd.", 0, "C:\\VOK\\DB\\USR_DB.DBD", "C/VOK/DB/usr_db.dbd", true},
      {"DB\\usr_db.dbd", 0, "C:\\VOK\\DB\\USR_DB.DBD", "C/VOK/DB/usr_db.dbd", true},
      {"..\\..\\..\\VOK\\.\\DB", 0, "C:\\VOK\\DB", "C/VOK/DB", true},
      {"\\VOK\\DB\\..\\README.txt", 0, "C:\\VOK\\README.TXT", "C/VOK/Readme.TXT", true},
      {"C:new.txt", 0, "C:\\VOK\\NEW.TXT", "C/VOK/new.txt", false},
      {"\\Vok", 0, "C:\\VOK", "C/VOK", true},  // no exact match: first in byte order
      {"\\vok", 0, "C:\\VOK", "C/vok", true},  // exact case first
      {"C:\\CAF\xC9", 0, "C:\\CAF\xC9", "C/Caf\xC3\xA9", true},
      {"C:\\INLINK\\DB", 0, "C:\\INLINK\\DB", "C/INLINK/DB", true},
      {"C:", 0, "C:\\VOK", "C/VOK", true},
      {"D:\\", 0, "D:\\", "D", true},
      {"C:\\NOPE\\X", ERR_PATH_NOT_FOUND, "", "", false},
      {"C:\\VOK\\README.TXT\\X", ERR_PATH_NOT_FOUND, "", "", false},
      {"C:\\VOK\\*.TXT", ERR_PATH_NOT_FOUND, "", "", false},
      {"", ERR_PATH_NOT_FOUND, "", "", false},
      {"Q:\\X", ERR_INVALID_DRIVE, "", "", false},
      {"1:\\X", ERR_INVALID_DRIVE, "", "", false},
      {"C:\\OUT", ERR_ACCESS_DENIED, "", "", false},
      {"C:\\OUT\\NEW.TXT", ERR_ACCESS_DENIED, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    ResolveResult r = resolve(c.dos);
    ASSERT_EQ(r.dos_error, c.error);
    if (c.error) continue;
    EXPECT_EQ(r.path.dos_path, c.dos_path);
    // Parts that exist take their spelling from the disk, and a missing last part keeps the one
    // given, as in new.txt.
    EXPECT_EQ(r.path.linux_path, at(c.linux));
    EXPECT_EQ(r.path.exists, c.exists);
  }
}

TEST_F(PathTest, NamesWithoutCp1252FormAreInvisible) {
  // The only way to name the directory is its UTF-8 bytes taken as CP1252, which must not reach it.
  EXPECT_FALSE(resolve("C:\\\xE6\x97\xA5").path.exists);
  std::string cp;
  EXPECT_FALSE(utf8_to_cp1252("\xE6\x97\xA5", cp));
  // The byte FF never occurs in valid UTF-8.
  EXPECT_FALSE(utf8_to_cp1252("\xFF", cp));
  // Each byte from 1 to 255 must survive the round trip, even those to which CP1252 gives no
  // character.
  for (int c = 1; c < 256; ++c) {
    std::string one(1, char(c));
    ASSERT_TRUE(utf8_to_cp1252(cp1252_to_utf8(one), cp)) << c;
    EXPECT_EQ(cp, one) << c;
  }
  EXPECT_EQ(cp1252_to_utf8("\x80"), "\xE2\x82\xAC");  // euro sign
}

TEST_F(PathTest, MissingDriveDirectoryIsNotReady) {
  map_drive('A', "A", win::DriveType::Removable);
  // The drive stays mapped while its directory is gone, so the error is "not ready" and not
  // "invalid drive".
  std::filesystem::remove(at("A"));
  EXPECT_EQ(resolve("A:\\DISK1").dos_error, ERR_NOT_READY);
}

TEST_F(PathTest, CurrentDirectoryIsKeptPerDrive) {
  // Drives count from 0 for A, so 2 is C and 3 is D.
  EXPECT_EQ(current_drive(), 2);
  EXPECT_EQ(current_directory(), "C:\\VOK");
  EXPECT_EQ(current_directory(3), "D:\\");
  // chdir on another drive leaves the current drive alone.
  ASSERT_EQ(change_directory("d:\\sub"), 0);
  EXPECT_EQ(current_drive(), 2);
  EXPECT_EQ(current_directory(3), "D:\\SUB");
  // A drive letter without a backslash starts from that drive's own directory: D:X is D:\SUB\X.
  EXPECT_EQ(resolve("D:X").path.linux_path, at("D/SUB/X"));
  EXPECT_EQ(change_directory("C:\\VOK\\README.TXT"), ERR_PATH_NOT_FOUND);
  EXPECT_EQ(change_directory("C:\\GONE"), ERR_PATH_NOT_FOUND);
  EXPECT_EQ(change_directory("Q:\\"), ERR_INVALID_DRIVE);
  EXPECT_EQ(current_directory(), "C:\\VOK");
  EXPECT_EQ(set_current_drive(16), ERR_INVALID_DRIVE);
  // Changing the drive brings back the directory kept for it, so the bare name below lands in
  // D:\SUB.
  ASSERT_EQ(set_current_drive(3), 0);
  EXPECT_EQ(resolve("X").path.dos_path, "D:\\SUB\\X");
  EXPECT_EQ(resolve("\\X").path.dos_path, "D:\\X");
  // The Linux process's own directory never moves.
  EXPECT_NE(std::filesystem::current_path(), at("D/SUB"));
}

TEST_F(PathTest, TasksHaveTheirOwnDirectoriesAndResetRestoresPowerOn) {
  select_task(7);
  // A task selected for the first time starts at the root and does not inherit C:\VOK from task 0.
  EXPECT_EQ(current_directory(), "C:\\");
  ASSERT_EQ(change_directory("\\VOK\\DB"), 0);
  select_task(0);
  EXPECT_EQ(current_directory(), "C:\\VOK");
  select_task(7);
  EXPECT_EQ(current_directory(), "C:\\VOK\\DB");
  reset_files();
  EXPECT_EQ(current_directory(), "C:\\");
}

TEST_F(PathTest, RemappedDriveStartsAtItsRoot) {
  ASSERT_EQ(change_directory("D:\\SUB"), 0);
  remap_drive(3, map_drive('E', "DISK2"));
  // The old directory SUB is forgotten, since it belonged to the disk that was replaced.
  EXPECT_EQ(current_directory(3), "D:\\");
  EXPECT_EQ(resolve("D:\\X").path.linux_path, at("DISK2/X"));
}

TEST_F(PathTest, LinuxPathsBackToDosPaths) {
  EXPECT_EQ(to_dos_path(at("C/VOK/DB/usr_db.dbd")), "C:\\VOK\\DB\\USR_DB.DBD");
  EXPECT_EQ(to_dos_path(at("C/Caf\xC3\xA9")), "C:\\CAF\xC9");
  EXPECT_EQ(to_dos_path(at("C")), "C:\\");
  EXPECT_EQ(to_dos_path(at("D/SUB")), "D:\\SUB");
  EXPECT_EQ(to_dos_path(at("outside/x")), "");
  EXPECT_EQ(to_dos_path(at("Cx")), "");  // a sibling sharing the root's prefix
  // ".." is worked out on the text of the path, so C/VOK/../DB becomes C:\DB although no such
  // directory exists.
  EXPECT_EQ(to_dos_path(at("C/VOK/../DB")), "C:\\DB");
  // After ".." the path lies outside the root of every mapped drive, so the answer is empty.
  EXPECT_EQ(to_dos_path(at("C/../outside")), "");
  EXPECT_EQ(parse("c:\\a\\..\\..\\b").dos_path(), "C:\\B");
}

}  // namespace
