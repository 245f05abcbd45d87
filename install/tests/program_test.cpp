// INSTALL.EXE as a program of its own, started from diskette 1 on a machine of its own, every
// dialog answered with its default button: it finds its diskette as the current directory, reaches
// Program Manager, and leaves the installed tree, the INI keys and the group behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "diskset.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the carriage returns that the comparisons below expect. A file that cannot be
// opened reads as an empty string, so a missing file shows up as a failed comparison.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of its statement, so the text is complete on disk
// before the installer is started.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(InstallProgram, UnattendedRunFromTheFirstDiskette) {
  char tmpl[] = "/tmp/vok-installexe-XXXXXX";
  // mkdtemp replaces the X's in tmpl itself, so the name is a writable array and root is taken
  // from it only afterwards.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path root = tmpl;
  fs::path bin = std::getenv("VOK_BIN_DIR");
  Write(root / "payload/vok.exe", "the program");
  Write(root / "payload/nullora.drv", "the driver");
  Write(root / "payload/navig.dbd", "the index");
  Write(root / "payload/base.dbd", "the base");
  Write(root / "payload/hydro.top", "46.8\t-71.2\tFleuve\r\n");
  // The two built binaries come with their path from VOK_BIN_DIR, which must be set; the other
  // sources are names under payload, the directory handed to parse_manifest.
  std::string manifest = "loose|INSTALL.EXE|" + (bin / "INSTALL.EXE").string() +
                         "\n"
                         "PILOTE|VW.DLL|" + (bin / "VW.DLL").string() +
                         "\n"
                         "APPLICATION|VOK.EXE|vok.exe\n"
                         "PILOTE|NULLORA.DRV|nullora.drv\n"
                         "NAVIGATION|NAVIGINF.DBD|navig.dbd\n"
                         "BASE DE DONNEES|USR_DB.DBD|base.dbd|NAD27\n"
                         "TOPONYME|HYDRO.TOP|hydro.top|Hydrographie\n";
  mkdisks::Manifest m;
  ASSERT_EQ(mkdisks::parse_manifest(manifest, (root / "payload").string(), &m), "");
  ASSERT_EQ(mkdisks::write_disks(m, (root / "disks").string()), "");
  if (fs::exists(root / "disks/DISK2")) {
    // A sanitizer build's program files do not fit one diskette, and nobody is there to insert
    // the second.
    fs::remove_all(root);
    GTEST_SKIP() << "the set needs a second diskette";
  }
  Write(root / "C/WINDOWS/WIN.INI", "[intl]\r\nsThousand=,\r\nsDecimal=.\r\n");
  fs::create_directories(root / "C/WINDOWS/SYSTEM");
  Write(root / "machine.ini",
        "[Drives]\nA=disks/DISK1\nC=C\n[Windows]\nWindowsDir=C:\\WINDOWS\nSystemDir=C:\\WINDOWS\\SYSTEM\n"
        "[Machine]\nRunDir=run\nFreeBytes.C=10000000\n[Clock]\nMode=virtual\n[Shell]\nProgramManager=1\n");
  // timeout ends a run that hangs after 120 seconds, and kills it 5 seconds later if it is still
  // there, so the status below is then not 0.
  std::string command = "cd " + root.string() + " && VOK_MACHINE=" + (root / "machine.ini").string() +
                        " VOK_UNATTENDED=1 VOK_PRESENTER=headless timeout -k 5 120 " +
                        (root / "disks/DISK1/INSTALL.EXE").string() + " > run.log 2>&1";
  int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0) << Read(root / "run.log");

  // The tree is looked up as Vok while the INI values below spell VOK; on a case-sensitive host
  // the two are not interchangeable.
  EXPECT_EQ(Read(root / "C/Vok/VOK.EXE"), "the program");
  EXPECT_EQ(Read(root / "C/WINDOWS/SYSTEM/NULLORA.DRV"), "the driver");
  EXPECT_EQ(Read(root / "C/Vok/Navig/NAVIGINF.DBD"), "the index");
  EXPECT_EQ(Read(root / "C/Vok/DB/USR_DB.DBD"), "the base");
  EXPECT_EQ(Read(root / "C/Vok/Toponyme/Quebec/HYDRO.TOP"), "46.8\t-71.2\tFleuve\r\n");
  std::string ini = Read(root / "C/WINDOWS/Vok.Ini");
  EXPECT_NE(ini.find("RepertoireNavig=C:\\VOK\\Navig\r\n"), std::string::npos) << ini;
  // This value ends in a backslash and RepertoireNavig does not; the line end in the searched text
  // pins where each value stops.
  EXPECT_NE(ini.find("RepertoireUsager=C:\\VOK\\DB\\\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Modele=Bravado16\r\n"), std::string::npos) << ini;
  EXPECT_NE(Read(root / "C/WINDOWS/PROGMAN.INI").find("Group1=C:\\WINDOWS\\TOLVANE.GRP"),
            std::string::npos);
  std::string group = Read(root / "C/WINDOWS/TOLVANE.GRP");
  EXPECT_NE(group.find("CmdLine=C:\\VOK\\Vok.Exe\r\n"), std::string::npos) << group;
  EXPECT_NE(group.find("Name=Vok v1.0\r\n"), std::string::npos) << group;
  EXPECT_NE(Read(root / "run.log").find("\"Congratulations !!!\" answered"), std::string::npos)
      << Read(root / "run.log");
  // Failed EXPECTs still get here and the tree is lost, so the messages above carry the log and
  // the INI text themselves.
  fs::remove_all(root);
}

}  // namespace
