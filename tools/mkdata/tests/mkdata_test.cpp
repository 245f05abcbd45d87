// The sample machine: generated twice it is the same, and its files read back (with small readers
// of our own, not the generator's code) hold the sample's values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sample_fixture.h"
#include "winplat/dos_path.h"
#include "winplat/machine.h"

namespace fs = std::filesystem;

using namespace mkdata_test;

namespace {

// Binary mode keeps CR LF as stored. A file that cannot be opened gives an empty string.
std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// char may be signed, so each byte is made unsigned first; otherwise 0xA6 would fill the high byte
// with ones.
uint32_t le16(const std::string& b, size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }
// A6 F9 0E 00 gives 0xF9A6 | 0x000E << 16 = 981414, the size of a frame picture.
uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// FNV-1a over every file's relative path and bytes, in path order.
uint64_t tree_digest(const std::string& root) {
  // Directory order is not fixed, so the map sorts the paths before they are hashed. Only regular
  // files are entered, so an empty folder does not change the digest.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_all(e.path());
  uint64_t h = 1469598103934665603ull;
  auto eat = [&](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    // The closing 0xFF keeps a name apart from its contents: without it, "ab" then "c" would hash
    // like "a" then "bc".
    h = (h ^ 0xFF) * 1099511628211ull;
  };
  for (const auto& [name, bytes] : files) {
    eat(name);
    eat(bytes);
  }
  return h;
}

// A minimal INI reader: "[section]" lines and "key=value" lines, names without case.
std::string lower(std::string s) {
  // tolower() accepts no negative value but EOF, hence the uint8_t.
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}
// Returns the values under "section.key", both names in lower case: Identifier under [Disc]
// becomes "disc.identifier". A value is all that follows the first '=', with its case, spaces and
// quotes kept. The first of two equal keys wins, and a line with no '=' is passed over.
std::map<std::string, std::string> read_ini(const fs::path& p) {
  std::map<std::string, std::string> v;
  std::istringstream in(read_all(p));
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = lower(line.substr(1, line.find(']') - 1));
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos && !v.count(section + "." + lower(line.substr(0, eq))))
      v[section + "." + lower(line.substr(0, eq))] = line.substr(eq + 1);
  }
  return v;
}

// Splits at CR LF only, so a bare '\n' stays inside its line. A line end at the close of the text
// adds no empty line, so the size is the number of lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};
void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.r << "," << p.g << "," << p.b << ")"; }

// Pixel (x, y), y from the top, of a bottom-up 24-bit BMP.
Pixel pixel24(const std::string& bmp, int x, int y) {
  // Rows are padded to 4 bytes and y counts back from the last one stored. At 696 by 470 the
  // stride is 2088, and pixel (46, 26) starts at 54 + 2088 * 443 + 138 = 925176.
  uint32_t offset = le32(bmp, 10), w = le32(bmp, 18), h = le32(bmp, 22);
  size_t stride = (w * 3 + 3) / 4 * 4;
  size_t at = offset + stride * (h - 1 - uint32_t(y)) + size_t(x) * 3;
  // The file stores blue, green, red.
  return {uint8_t(bmp[at + 2]), uint8_t(bmp[at + 1]), uint8_t(bmp[at])};
}

const char* const kDisc = "bench/discs/Vok00SMP/";

}  // namespace

TEST(Mkdata, GeneratedTwiceIsIdentical) {
  TempPath a("a"), b("b");
  ASSERT_EQ(run_mkdata(a.path), 0);
  ASSERT_EQ(run_mkdata(b.path), 0);
  // Two empty trees would have equal digests too, so one known file must be there.
  EXPECT_TRUE(fs::exists(fs::path(a.path) / "drives/C/VOK/NAVIG/CDNSMP.CEL"));
  EXPECT_EQ(tree_digest(a.path), tree_digest(b.path));
  // A second run over an existing tree changes nothing either.
  ASSERT_EQ(run_mkdata(a.path), 0);
  EXPECT_EQ(tree_digest(a.path), tree_digest(b.path));
}

TEST(Mkdata, BadArgumentsAndUnwritableFolderFail) {
  // Exit code 2 is for an unusable argument and 1 for a failed write; the second path below needs
  // a folder where a plain file stands.
  EXPECT_EQ(run_mkdata(""), 2);
  TempPath file("file");
  std::ofstream(file.path) << "x";
  EXPECT_EQ(run_mkdata(file.path + "/out"), 1);
  EXPECT_EQ(read_all(file.path), "x");
}

TEST_F(SampleMachine, FrameBmpHeaderAndPixels) {
  std::string f6 = read_all(path(std::string(kDisc) + "frame0006.bmp"));
  // 54 bytes of headers and 470 rows of 696 * 3 = 2088 bytes, which need no padding: 54 + 981360 =
  // 981414.
  ASSERT_EQ(f6.size(), 981414u);
  EXPECT_EQ(f6.substr(0, 2), "BM");
  EXPECT_EQ(le32(f6, 2), 981414u);
  EXPECT_EQ(le32(f6, 10), 54u);
  EXPECT_EQ(le32(f6, 14), 40u);
  EXPECT_EQ(le32(f6, 18), 696u);
  EXPECT_EQ(le32(f6, 22), 470u);
  EXPECT_EQ(le16(f6, 26), 1u);
  EXPECT_EQ(le16(f6, 28), 24u);
  EXPECT_EQ(le32(f6, 30), 0u);
  const Pixel black{0, 0, 0}, white{255, 255, 255}, grey{128, 128, 128}, grid{40, 40, 120};
  EXPECT_EQ(pixel24(f6, 2, 300), black);    // left border
  EXPECT_EQ(pixel24(f6, 690, 100), black);  // right border
  EXPECT_EQ(pixel24(f6, 46, 26), white);    // the number's box, top left of the map
  // Frame 6 is centred on 46.800 N, 71.200 W: both graticule lines cross at the centre pixel.
  EXPECT_EQ(pixel24(f6, 348, 300), grid);
  EXPECT_EQ(pixel24(f6, 200, 235), grid);

  // The graticule 0.005 degree off the centre, placed by the usual series for the length of a
  // degree (accurate to a metre) at 1905 / 616 m a pixel across and 1428.75 / 430 down.
  const double phi = 46.8 * 3.14159265358979 / 180;
  // At 46.8 N this gives about 111167 m a degree of latitude and 76339 m of longitude. 0.005
  // degree is then 167.3 pixels up and 123.4 to the right, so the lines are expected at row 68 and
  // column 471.
  const double m_per_deg_lat = 111132.954 - 559.822 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
  const double m_per_deg_lon = 111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi);
  const int y_north = int(std::lround(235 - 0.005 * m_per_deg_lat / (1428.75 / 430)));
  const int x_east = int(std::lround(348 + 0.005 * m_per_deg_lon / (1905.0 / 616)));
  // Accepts a line one pixel to either side of the computed place, which leaves room for rounding.
  // `across` moves the probe along x, for a vertical line; otherwise it moves along y.
  auto near_grid = [&](int x, int y, bool across) {
    for (int d = -1; d <= 1; ++d)
      if (pixel24(f6, across ? x + d : x, across ? y : y + d) == grid) return true;
    return false;
  };
  // Probed at column 200 and row 300, away from the two lines through the centre, so that neither
  // is taken for the line sought.
  EXPECT_TRUE(near_grid(200, y_north, false)) << "46.805 near row " << y_north;
  EXPECT_TRUE(near_grid(x_east, 300, true)) << "-71.195 near column " << x_east;

  std::string cal = read_all(path(std::string(kDisc) + "frame1000.bmp"));
  ASSERT_EQ(cal.size(), 981414u);
  EXPECT_EQ(pixel24(cal, 100, 100), grey);
  // Points on the marks: the corner (40, 20) with points 15 pixels right and down, the corner
  // (656, 450), and the centre with a point 15 above it. Pixel 56 is grey again, so the first arm
  // ends at 55.
  for (auto [x, y] : {std::pair{40, 20}, {55, 20}, {40, 35}, {656, 450}, {348, 235}, {348, 220}})
    EXPECT_EQ(pixel24(cal, x, y), black) << x << "," << y;
  EXPECT_EQ(pixel24(cal, 56, 20), grey);
}

TEST_F(SampleMachine, DiscDescription) {
  auto ini = read_ini(path(std::string(kDisc) + "disc.ini"));
  EXPECT_EQ(ini["disc.identifier"], "Vok00SMP");
  EXPECT_EQ(ini["disc.lastframe"], "54000");
  EXPECT_EQ(ini["disc.addressing"], "frame");
  std::set<int> listed;
  for (const auto& [key, file] : ini)
    if (key.rfind("frames.", 0) == 0) {
      listed.insert(std::stoi(key.substr(7)));
      EXPECT_TRUE(fs::exists(path(kDisc + file))) << file;
    }
  // The sets must be equal, so an extra frame fails as much as a missing one: 1 to 30, 101 to 104
  // and 1000 make 35.
  std::set<int> expected = {1000};
  for (int f = 1; f <= 30; ++f) expected.insert(f);
  for (int f = 101; f <= 104; ++f) expected.insert(f);
  EXPECT_EQ(listed, expected);
}

TEST_F(SampleMachine, CellTableRows) {
  struct Row {
    int code;
    double format;
    int theme, cell, datum;
    double south, north, west, east;
  };
  // South and west lie half a step outside the lat0 and lon0 that CellsAndTheirRuns expects of the
  // index. For the first row, 46.789 - 0.011 / 2 = 46.7835 and -71.222 - 0.022 / 2 = -71.233.
  const Row expected[] = {
      {3, 2.0, 0, 1, 1, 46.7835, 46.8165, -71.233, -71.145},
      {4, 2.0, 0, 1, 1, 46.79225, 46.81025, -71.2225, -71.1775},
      {4, 2.0, 1, 1, 1, 46.79525, 46.80425, -71.208, -71.190},
  };
  std::vector<Row> rows;
  for (const std::string& line : lines_of(read_all(path("drives/C/VOK/NAVIG/CDNSMP.CEL")))) {
    if (line.empty() || line[0] == ';') continue;
    Row r{};
    // All nine fields must be read; a row that breaks off stops the test before its zeros are
    // compared.
    ASSERT_EQ(std::sscanf(line.c_str(), "%d, %lf, %d, %d, %d, %lf, %lf, %lf, %lf", &r.code, &r.format, &r.theme,
                          &r.cell, &r.datum, &r.south, &r.north, &r.west, &r.east),
              9)
        << line;
    rows.push_back(r);
  }
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].code, expected[i].code);
    EXPECT_EQ(rows[i].format, expected[i].format);
    EXPECT_EQ(rows[i].theme, expected[i].theme);
    EXPECT_EQ(rows[i].cell, expected[i].cell);
    EXPECT_EQ(rows[i].datum, expected[i].datum);
    EXPECT_NEAR(rows[i].south, expected[i].south, 1e-9);
    EXPECT_NEAR(rows[i].north, expected[i].north, 1e-9);
    EXPECT_NEAR(rows[i].west, expected[i].west, 1e-9);
    EXPECT_NEAR(rows[i].east, expected[i].east, 1e-9);
  }
}

TEST_F(SampleMachine, IniFilesOfBothMachines) {
  for (auto [drives, model] : {std::pair{"drives", "Sony LDP-1450"}, {"drives-dummy", "Dummy"}}) {
    SCOPED_TRACE(drives);
    std::string c = std::string(drives) + "/C/";
    auto vok = read_ini(path(c + "WINDOWS/vok.ini"));
    EXPECT_EQ(vok["cartevideo.modele"], "Bravado16");
    EXPECT_EQ(vok["lecteurprincipal.modele"], model);
    EXPECT_EQ(vok["lecteurprincipal.mode"], "COM1:96,n,8,1");
    EXPECT_EQ(vok["lecteurprincipal.sourcevideo"], "0");
    EXPECT_EQ(vok["lecteurprincipal.iddisque"], "Vok00SMP");
    EXPECT_EQ(vok["raimadatamanager.repertoireinterne"], "C:\\VOK\\NAVIG");
    EXPECT_EQ(vok["raimadatamanager.repertoirenavig"], "C:\\VOK\\NAVIG");
    EXPECT_EQ(vok["raimadatamanager.repertoireusager"], "C:\\VOK\\DB\\");
    EXPECT_EQ(vok["raimadatamanager.bd_navig"], "CDNSMP");
    EXPECT_EQ(vok["raimadatamanager.idusager"], "TEST");
    EXPECT_EQ(vok["initialisation.datum"], "1");
    EXPECT_EQ(vok["initialisation.sauvegarde"], "1");
    EXPECT_EQ(vok["initialisation.delaiciblezoom"], "5");
    EXPECT_EQ(vok["initialisation.selectcouchecoord"], "50,50,700,500,250,250");

    auto win = read_ini(path(c + "WINDOWS/WIN.INI"));
    EXPECT_EQ(win["intl.icountry"], "2");
    EXPECT_EQ(win["intl.imeasure"], "0");
    EXPECT_EQ(win["intl.sthousand"], "\" \"");
    EXPECT_EQ(win["intl.sdecimal"], ",");
    EXPECT_EQ(win["intl.idigits"], "2");
    // Turns "Vok Page Printer,VOKPRN,LPT1:" into "Vok Page Printer=VOKPRN,LPT1:" at the first
    // comma, to check that [windows] and [devices] describe the same printer.
    EXPECT_EQ(win["windows.device"].substr(0, win["windows.device"].find(',')) + "=" +
                  win["windows.device"].substr(win["windows.device"].find(',') + 1),
              "Vok Page Printer=" + win["devices.vok page printer"]);
    EXPECT_TRUE(fs::is_regular_file(path(c + "WINDOWS/SYSTEM/USER.EXE")));
    EXPECT_TRUE(fs::is_directory(path(c + "VOK/DB")));
  }
}

TEST_F(SampleMachine, TextFilesHaveCrLfLineEnds) {
  for (const char* rel : {"vok-machine.ini", "drives/C/WINDOWS/vok.ini", "drives/C/WINDOWS/WIN.INI",
                          "drives/C/VOK/NAVIG/CDNSMP.CEL", "drives/C/VOK/TOPONYME/QUEBEC/HYDRO.TOP",
                          "bench/discs/Vok00SMP/disc.ini"}) {
    std::string t = read_all(path(rel));
    ASSERT_FALSE(t.empty()) << rel;
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n") << rel;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '\n') continue;
      ASSERT_TRUE(i > 0 && t[i - 1] == '\r') << rel << " byte " << i;
    }
  }
}

TEST_F(SampleMachine, ToponymFiles) {
  struct File {
    const char* name;
    size_t lines, distinct;
  };
  for (File f : {File{"HYDRO.TOP", 120, 118}, File{"MUNICIP.TOP", 450, 450}, File{"LIEUX.TOP", 60, 60}}) {
    SCOPED_TRACE(f.name);
    std::string text = read_all(path(std::string("drives/C/VOK/TOPONYME/QUEBEC/") + f.name));
    std::vector<std::string> lines = lines_of(text);
    EXPECT_EQ(lines.size(), f.lines);
    std::set<std::string> names;
    size_t inside = 0;
    for (const std::string& line : lines) {
      double lat, lon;
      int used = 0;
      // %n is not counted in the result of 2; it gives the place where the name starts. A tab in
      // the format matches any run of white space, so the real tabs are counted below.
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf\t%lf\t%n", &lat, &lon, &used), 2) << line;
      std::string name = line.substr(size_t(used));
      EXPECT_FALSE(name.empty()) << line;
      EXPECT_LE(name.size(), 46u) << line;
      EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
      names.insert(name);
      if (lat >= 46.78 && lat <= 46.82 && lon >= -71.23 && lon <= -71.15) ++inside;
    }
    EXPECT_EQ(names.size(), f.distinct);
    // One point in 15 is placed outside, so HYDRO.TOP has 112 of its 120 inside: more than 90, but
    // not all.
    EXPECT_GT(inside, lines.size() * 3 / 4);
    EXPECT_LT(inside, lines.size());
  }
  // CP1252, not UTF-8: "Lac à l'Épinette" is one byte a letter, at three positions.
  std::string hydro = read_all(path("drives/C/VOK/TOPONYME/QUEBEC/HYDRO.TOP"));
  // The tab before and the CR LF after make the match cover the whole name.
  const std::string homonym = "\tLac \xE0 l'\xC9pinette\r\n";
  size_t count = 0;
  for (size_t at = hydro.find(homonym); at != std::string::npos; at = hydro.find(homonym, at + 1)) ++count;
  EXPECT_EQ(count, 3u);
  // 0xC3 would begin the UTF-8 form of both accented letters.
  EXPECT_EQ(hydro.find("\xC3"), std::string::npos);
}

TEST_F(SampleMachine, SamplePictures) {
  struct Pic {
    const char* name;
    uint32_t width, height, bits, size;
  };
  // 14 + 40 + palette + rows padded to 4 bytes.
  for (Pic p : {Pic{"EGLISE.BMP", 32, 32, 4, 14 + 40 + 64 + 16 * 32}, Pic{"GARE.BMP", 32, 32, 4, 630},
                Pic{"GRAND.BMP", 64, 64, 8, 14 + 40 + 1024 + 64 * 64},
                Pic{"VUE2.BMP", 320, 240, 8, 14 + 40 + 1024 + 320 * 240}}) {
    SCOPED_TRACE(p.name);
    std::string b = read_all(path(std::string("drives/C/VOK/") + p.name));
    ASSERT_EQ(b.size(), p.size);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), p.size);
    // The pixels start where the rows leave off: 630 - 16 * 32 = 118 for EGLISE.BMP, which is 14 +
    // 40 + 64.
    EXPECT_EQ(le32(b, 10), p.size - (p.width * p.bits / 8 + 3) / 4 * 4 * p.height);
    EXPECT_EQ(le32(b, 18), p.width);
    EXPECT_EQ(le32(b, 22), p.height);
    EXPECT_EQ(le16(b, 28), p.bits);
  }
  // The pictograms' frame is black (VGA index 0) and their inside white (index 15): the top-left
  // pixel lies in the last row stored, high nibble first.
  std::string b = read_all(path("drives/C/VOK/EGLISE.BMP"));
  // Row 31 in file order is the top row, at 118 + 496 = 614; row 30, used below, is the second
  // from the top.
  size_t last_row = 14 + 40 + 64 + 16 * 31;
  EXPECT_EQ(uint8_t(b[last_row]) >> 4, 0);
  EXPECT_EQ(uint8_t(b[14 + 40 + 64 + 16 * 30]) & 0x0F, 15);  // pixel (1, 1)
  // A palette entry is blue, green, red and a zero byte, so white reads as 0x00FFFFFF.
  EXPECT_EQ(le32(b, 14 + 40 + 4 * 15), 0x00FFFFFFu);
}

TEST_F(SampleMachine, MachineFilesLoadOnThePlatform) {
  for (auto [file, model] : {std::pair{"vok-machine.ini", "LDP-1450"}, {"vok-machine-dummy.ini", "Dummy"}}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(win::load_machine(path(file).string()));
    const win::MachineConfig& m = win::machine();
    EXPECT_EQ(m.ports.at("COM1"), std::string("bench:") + model + ",bench/discs/Vok00SMP");
    EXPECT_EQ(m.windows_dir, "C:\\WINDOWS");
    // The only keys the platform leaves to a component: the board's input wiring.
    EXPECT_EQ(m.extra.size(), 1u);
    EXPECT_EQ(m.extra.at("Bench.Input0"), "COM1");
    win::dos::reset_files();
    // The file is stored as CDNSMP.CEL in upper-case folders, so this passes only if names are
    // matched without case.
    auto r = win::dos::resolve("C:\\vok\\navig\\cdnsmp.cel");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.path.exists);
    EXPECT_TRUE(win::dos::resolve("C:\\WINDOWS\\VOK.INI").path.exists);
    EXPECT_TRUE(fs::exists(path(std::string(kDisc) + "disc.ini")));
  }
  win::reset_machine();
  win::dos::reset_files();
}
