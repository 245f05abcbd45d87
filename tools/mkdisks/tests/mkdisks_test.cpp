// The diskette generator: its SZDD output read back by the platform's expander, the diskettes a
// manifest gives (markers, names, Install.Inf, the split over diskettes), identical output from
// identical input, and the refusals of bad manifests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "diskset.h"
#include "szdd_writer.h"
#include "winplat/lzexpand.h"

namespace fs = std::filesystem;

namespace {

// Binary mode leaves CR LF and compressed bytes as they are on disk, so comparisons are byte for
// byte.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // generator reads it.
  std::ofstream(p, std::ios::binary) << text;
}

std::string Expand(const std::string& packed) {
  std::vector<uint8_t> out;
  int r = win::szdd::expand(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), &out);
  // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that return
  // void. After a failure the caller still compares whatever was expanded.
  EXPECT_EQ(r, 0);
  return std::string(out.begin(), out.end());
}

TEST(SzddWriter, ExpandsToTheInputAndShrinksRepeats) {
  // The standard fixes the sequence mt19937 gives for a seed, so the random case is the same on
  // each run.
  std::mt19937 rng(7);
  std::string random(70000, '\0');
  for (char& c : random) c = char(rng() & 0xFF);
  std::string text;
  // The text repeats every 97 lines: 10 lines of 22 bytes and 87 of 23 make 2221 bytes, well
  // within the 4095 a match may reach back.
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 97) + " of the sample\r\n";
  std::string structured;  // repeats farther back than the ring, and runs that overlap their copy
  // Each step adds one byte and 0 to 39 'x', 20.5 bytes on average. The leading byte recurs after
  // 251 steps, about 5100 bytes on and out of the ring's reach, while the runs of 'x' can be
  // matched nearby.
  for (int i = 0; i < 9000; ++i) structured += char(i % 251), structured += std::string(i % 40, 'x');
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},           {"one byte", "Z"},          {"blanks", std::string(5000, ' ')},
      {"run", std::string(100000, '\0')}, {"text", text}, {"random", random},
      {"structured", structured},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto packed = mkdisks::szdd_encode(reinterpret_cast<const uint8_t*>(c.data.data()),
                                       c.data.size(), 'E');
    std::string s(packed.begin(), packed.end());
    // Fatal, because the next line reads byte 9, the header's place for the last character of the
    // name.
    ASSERT_GE(s.size(), win::szdd::header_size);
    EXPECT_EQ(s[9], 'E');
    EXPECT_EQ(Expand(s), c.data);
    // The short cases are left out because the 14-byte header outweighs them: one byte becomes 14
    // + 1 control + 1 literal = 16. Random bytes grow, as eight literals cost nine bytes.
    if (c.data.size() >= 5000 && std::string(c.name) != "random") {
      EXPECT_LT(s.size(), c.data.size() / 4);
    }
  }
}

// Gives each test a temporary folder of its own, holding the source files and the "out" folder,
// and removes it afterwards.
class DiskSet : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vok-mkdisks-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
  }
  void TearDown() override { fs::remove_all(m_root); }
  // Returns the message of whichever step fails first, or "", so that one string comparison covers
  // parsing and writing. Calling it again in a test writes over the same "out" folder.
  std::string Make(const std::string& manifest_text) {
    mkdisks::Manifest m;
    std::string error = mkdisks::parse_manifest(manifest_text, m_root.string(), &m);
    if (!error.empty()) return error;
    return mkdisks::write_disks(m, (m_root / "out").string());
  }
  fs::path m_root;
};

TEST_F(DiskSet, ManifestGivesMarkersNamesAndInstallInf) {
  Write(m_root / "files/vok.exe", std::string(3000, 'P'));
  Write(m_root / "files/eglise.bmp", "BM picture");
  Write(m_root / "files/nx1", "index one");
  Write(m_root / "files/nx2", "index two");
  Write(m_root / "files/nad27/usr_db.dbd", "base of datum 0");
  Write(m_root / "files/nad27/usr_db01.dat", "records 0");
  Write(m_root / "files/nad83/usr_db.dbd", "base of datum 1, longer");
  Write(m_root / "files/nad83/usr_db01.dat", "records 1");
  Write(m_root / "files/hydro.top", "46.8\t-71.2\tFleuve\r\n");
  Write(m_root / "files/readme", "plain text");
  Write(m_root / "files/install", "the installer");
  // VOK.EXE fits a 2000-byte diskette only because it is compressed: its 3000 equal bytes become
  // one literal and 167 matches, 370 bytes with control bytes and header. The NAD83 line stands
  // after HYDRO.TOP on purpose: its files must still join their NAD27 variants under one key.
  // README comes last, so its key is listed under APPLICATION but names diskette 2.
  const std::string manifest =
      "# the tiny set\n"
      "capacity 2000\n"
      "loose|INSTALL.EXE|files/install\n"
      "APPLICATION | VOK.EXE | files/vok.exe\n"
      "APPLICATION|EGLISE.BMP|files/eglise.bmp\n"
      "NAVIGATION|CDNSMP.NX1|files/nx1\n"
      "NAVIGATION|CDNSMP.NX2|files/nx2\n"
      "disk\n"
      "BASE DE DONNEES|*|files/nad27|NAD27\n"
      "TOPONYME|HYDRO.TOP|files/hydro.top|Hydrographie\n"
      "BASE DE DONNEES|*|files/nad83|NAD83\n"
      "APPLICATION|README|files/readme||plain\n";
  ASSERT_EQ(Make(manifest), "");
  fs::path out = m_root / "out";
  // The installer program and the first two sections fit diskette 1; "disk" starts diskette 2.
  EXPECT_EQ(Read(out / "DISK1/Install.Inf"),
            "[APPLICATION]\r\nVOK.EXE=VOK.EX_,1,3000\r\nEGLISE.BMP=EGLISE.BM_,1,10\r\n"
            "README=README,2,10\r\n"
            "[NAVIGATION]\r\nCDNSMP.NX1=CDNSMP.NX_,1,9\r\nCDNSMP.NX2=CDNSMP.NX2,1,9\r\n"
            "[BASE DE DONNEES]\r\nusr_db.dbd=USR_DB.DB_,2,23\r\nusr_db01.dat=USR_DB01.DA_,2,9\r\n"
            "[TOPONYME]\r\nHYDRO.TOP=HYDRO.TO_,2,19,Hydrographie\r\n");
  EXPECT_EQ(Read(out / "DISK1/DISK1"), "");
  EXPECT_EQ(Read(out / "DISK2/DISK2"), "");
  EXPECT_FALSE(fs::exists(out / "DISK3"));
  EXPECT_EQ(Read(out / "DISK1/INSTALL.EXE"), "the installer");
  EXPECT_EQ(Expand(Read(out / "DISK1/VOK.EX_")), std::string(3000, 'P'));
  // Stored under its full name because CDNSMP.NX_ is taken, yet still compressed, hence the
  // expansion.
  EXPECT_EQ(Expand(Read(out / "DISK1/CDNSMP.NX2")), "index two");
  // Both datums store the same file name, which does not clash because each has its own folder.
  EXPECT_EQ(Expand(Read(out / "DISK2/NAD27/USR_DB.DB_")), "base of datum 0");
  EXPECT_EQ(Expand(Read(out / "DISK2/NAD83/USR_DB.DB_")), "base of datum 1, longer");
  EXPECT_EQ(Expand(Read(out / "DISK2/NAD83/USR_DB01.DA_")), "records 1");
  EXPECT_EQ(Read(out / "DISK2/README"), "plain text");

  // The same input gives the same bytes; a smaller set replaces the old diskettes.
  std::vector<std::string> first;
  // Each string joins path and content, so a renamed file shows up as well as a changed one.
  // Sorting removes the unspecified directory order.
  for (auto& e : fs::recursive_directory_iterator(out))
    if (e.is_regular_file()) first.push_back(e.path().string() + "\n" + Read(e.path()));
  std::sort(first.begin(), first.end());
  ASSERT_EQ(Make(manifest), "");
  std::vector<std::string> second;
  for (auto& e : fs::recursive_directory_iterator(out))
    if (e.is_regular_file()) second.push_back(e.path().string() + "\n" + Read(e.path()));
  std::sort(second.begin(), second.end());
  EXPECT_EQ(first, second);
  // This set fills only DISK1, so DISK2 disappears only if the old folders are removed and not
  // just overwritten.
  ASSERT_EQ(Make("APPLICATION|EGLISE.BMP|files/eglise.bmp\n"), "");
  EXPECT_FALSE(fs::exists(out / "DISK2"));
  EXPECT_FALSE(fs::exists(out / ".mkdisks.tmp"));
}

TEST_F(DiskSet, FilesSpillOntoTheNextDisketteWhenOneIsFull) {
  std::mt19937 rng(3);
  for (int i = 0; i < 5; ++i) {
    std::string data(600, '\0');
    for (char& c : data) c = char(rng() & 0xFF);  // does not compress: about 680 bytes stored
    Write(m_root / ("f" + std::to_string(i)), data);
  }
  // Without matches a file takes 600 + 75 control bytes + 14 of header = 689. Install.Inf is
  // reserved at 15 + 5 * 22 = 125 bytes, so diskette 1 holds 814 after F0 and F1 would make 1503,
  // just over 1500. Later diskettes start at 0: two files make 1378, a third would make 2067.
  std::string manifest = "capacity 1500\n";
  for (int i = 0; i < 5; ++i)
    manifest += "APPLICATION|F" + std::to_string(i) + ".DAT|f" + std::to_string(i) + "\n";
  ASSERT_EQ(Make(manifest), "");
  std::string inf = Read(m_root / "out/DISK1/Install.Inf");
  // Install.Inf and one file on diskette 1, then two a diskette.
  for (const char* line : {"F0.DAT=F0.DA_,1,", "F1.DAT=F1.DA_,2,", "F2.DAT=F2.DA_,2,",
                           "F3.DAT=F3.DA_,3,", "F4.DAT=F4.DA_,3,"})
    EXPECT_NE(inf.find(line), std::string::npos) << line << "\n" << inf;
  EXPECT_TRUE(fs::exists(m_root / "out/DISK3/DISK3"));
}

TEST_F(DiskSet, BadManifestsAreRefusedWithTheirLine) {
  // The file exists, so a manifest accepted by mistake would return "" and not some other error.
  Write(m_root / "f", "x");
  // Messages are compared whole, so a change of wording in diskset.cpp has to be made here too.
  // The last case has no line number because the file is first opened by write_disks, after
  // parsing has succeeded.
  struct Case {
    const char* manifest;
    std::string error;
  } cases[] = {
      {"SETUP|A.EXE|f\n", "line 1: unknown section \"SETUP\""},
      {"APPLICATION|..\\A.EXE|f\n", "line 1: \"..\\A.EXE\" is not a plain 8.3 name"},
      {"APPLICATION|C:A.EXE|f\n", "line 1: \"C:A.EXE\" is not a plain 8.3 name"},
      {"APPLICATION|SUB\\A.EXE|f\n", "line 1: \"SUB\\A.EXE\" is not a plain 8.3 name"},
      {"APPLICATION|LONGNAME1.EXE|f\n", "line 1: \"LONGNAME1.EXE\" is not a plain 8.3 name"},
      {"\nTOPONYME|A.TOP|f\n", "line 2: a toponym file needs its family"},
      {"BASE DE DONNEES|A.DBD|f|WGS84\n",
       "line 1: a database file needs its datum folder (NAD27, NAD83, CRK1880 or HAYFORD)"},
      {"APPLICATION|A.EXE|f\nAPPLICATION|a.exe|f\n", "line 2: \"a.exe\" given twice"},
      {"BASE DE DONNEES|A.DBD|f|NAD27\nBASE DE DONNEES|a.dbd|f|NAD27\n", "line 2: \"a.dbd\" given twice"},
      {"TOPONYME|*|.|Famille\n", "line 1: no \"*\" for a loose or toponym file"},
      {"PILOTE|*|nowhere\n", "line 1: cannot list " + (m_root / "nowhere").string()},
      {"APPLICATION|A.EXE|f\ncapacity 10\n", "line 2: capacity after the first entry"},
      {"APPLICATION|A.EXE|f|extra\n", "line 1: no extra field in APPLICATION"},
      {"APPLICATION|A.EXE|missing\n", "cannot read " + (m_root / "missing").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(Make(c.manifest), c.error) << c.manifest;
}

}  // namespace
