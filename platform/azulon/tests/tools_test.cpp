// Checks against GeographicLib's command-line tools, when they are installed (Debian
// geographiclib-tools): GeodSolve for geodesics and TransverseMercatorProj, whose default is the
// exact transverse Mercator (Lee's elliptic-function method, independent of Krüger's series).
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "azulon/azulon.h"

namespace {

// The shell's "command -v" exits with 0 only when it finds the name, and its output is thrown
// away. The tests use this to skip, not fail, on a machine without the tool.
bool have_tool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a tool with `input` on its standard input; one row of numbers per output line.
std::vector<std::vector<double>> run_tool(const std::string& command, const std::string& input) {
  // mkstemp writes the name it chose over the six X characters, so this must be a writable array
  // and not a pointer to a literal.
  char path[] = "/tmp/azulon_tool_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fd);
  std::vector<std::vector<double>> rows;
  // popen gives a pipe in one direction only. The tool's output comes through it, while the input
  // is redirected from the temporary file.
  FILE* out = popen((command + " < " + path).c_str(), "r");
  EXPECT_NE(out, nullptr);
  char line[512];
  while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) {
    std::istringstream in(line);
    std::vector<double> row;
    // Extraction stops at the first token that is not a number, so a row holds only the leading
    // numbers of its line.
    for (double v; in >> v;) row.push_back(v);
    rows.push_back(row);
  }
  if (out != nullptr) {
    // pclose waits for the tool to end and returns its exit status, so a tool that reports an
    // error fails the test. The input file is removed only after that.
    EXPECT_EQ(pclose(out), 0);
  }
  unlink(path);
  return rows;
}

// Seventeen significant digits bring a double back unchanged, so the tool works on exactly the
// ellipsoid in DatumTable. The leading space lets the result be appended to a command.
std::string ellipsoid_option(int datum) {
  char buf[96];
  std::snprintf(buf, sizeof buf, " -e %.17g %.17g", DatumTable[datum].a_m,
                DatumTable[datum].flattening);
  return buf;
}

// Folds the difference into -180 to 180 so that angles on either side of the wrap compare as
// close: 179.9999 and -179.9999 differ by 359.9998, which becomes -0.0002.
double angle_diff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

TEST(GeodSolve, AgreesOnRandomProblems) {
  if (!have_tool("GeodSolve")) GTEST_SKIP() << "GeodSolve is not installed";
  std::mt19937 rng(8);
  // Latitudes stop short of the poles, where longitude and azimuth become ill-conditioned. The
  // longest distance, 20,000 km, is about half way round the Earth.
  std::uniform_real_distribution<double> lat(-89, 89), lon(-180, 180), azi(0, 360), dist(1, 2e7);
  for (int16_t datum = 0; datum < 4; ++datum) {
    SCOPED_TRACE(testing::Message() << "datum " << datum);
    std::vector<std::array<double, 4>> cases(40);
    std::ostringstream inv_in, dir_in;
    inv_in.precision(17);
    dir_in.precision(17);
    for (auto& c : cases) {
      c = {lat(rng), lon(rng), lat(rng), lon(rng)};
      inv_in << c[0] << ' ' << c[1] << ' ' << c[2] << ' ' << c[3] << '\n';
      dir_in << c[0] << ' ' << c[1] << ' ' << azi(rng) << ' ' << dist(rng) << '\n';
    }
    auto inv = run_tool("GeodSolve -i -p 9" + ellipsoid_option(datum), inv_in.str());
    auto dir = run_tool("GeodSolve -p 9" + ellipsoid_option(datum), dir_in.str());
    ASSERT_EQ(inv.size(), cases.size());
    ASSERT_EQ(dir.size(), cases.size());
    // The azimuths and distances were not kept in cases, so they are read back from the very text
    // the tool was given; its 17 digits yield the same doubles.
    std::istringstream dir_cases(dir_in.str());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(i);
      TGeodesic g{};
      g.datum = datum;
      // Each case is laid out as lat, lon, lat, lon, so elements 0 and 2 begin the two points.
      ASSERT_EQ(GeodesicInverse(&cases[i][0], &cases[i][2], &g), 1);
      EXPECT_NEAR(angle_diff(g.azimuth_deg, inv[i][0]), 0, 1e-8);
      // GeodSolve gives the forward direction at the second point, and adding 180 turns it back
      // towards the first. A tool azimuth of 45 becomes 225, which angle_diff treats as equal to
      // -135.
      EXPECT_NEAR(angle_diff(g.back_azimuth_deg, inv[i][1] + 180), 0, 1e-8);
      EXPECT_NEAR(g.length_m, inv[i][2], 1e-6);

      double start[2], azimuth, distance;
      dir_cases >> start[0] >> start[1] >> azimuth >> distance;
      ASSERT_EQ(GeodesicDirect(start, azimuth, distance, 0, &g), 1);
      EXPECT_NEAR(g.end_lat_deg, dir[i][0], 1e-8);
      EXPECT_NEAR(angle_diff(g.end_lon_deg, dir[i][1]), 0, 1e-8);
      EXPECT_NEAR(angle_diff(g.back_azimuth_deg, dir[i][2] + 180), 0, 1e-8);
    }
  }
}

TEST(TransverseMercatorProj, AgreesWithTheExactProjection) {
  if (!have_tool("TransverseMercatorProj")) GTEST_SKIP() << "TransverseMercatorProj is not installed";
  struct Grid {
    int16_t system;
    // The zone only labels failures; the projection is selected by the system and the central
    // meridian.
    int zone;
    double cm, k0, false_easting, half_width;
  } const grids[] = {
      {azulon::kSystemUtm, 19, -69, 0.9996, 500000, 3.0},
      {azulon::kSystemUtm, 31, 3, 0.9996, 500000, 3.0},
      {azulon::kSystemMtm, 6, -67.5, 0.9999, 304800, 1.5},
      {azulon::kSystemMtm, 17, -100.5, 0.9999, 304800, 1.5},
  };
  for (const Grid& z : grids) {
    for (int16_t datum = 0; datum < 4; ++datum) {
      SCOPED_TRACE(testing::Message() << "system " << z.system << " zone " << z.zone << " datum "
                                      << datum);
      std::vector<std::array<double, 2>> points;
      std::ostringstream in;
      in.precision(17);
      for (double lat = 0; lat <= 84; lat += 7) {
        // A third of the half width is exactly 1 or 0.5 here, so no rounding loses the last step:
        // seven offsets from edge to edge, at 13 latitudes, make 91 points.
        for (double off = -z.half_width; off <= z.half_width; off += z.half_width / 3) {
          points.push_back({lat, z.cm + off});
          in << lat << ' ' << z.cm + off << '\n';
        }
      }
      std::ostringstream cmd;
      cmd.precision(17);
      cmd << "TransverseMercatorProj -p 9 -k " << z.k0 << " -l " << z.cm
          << ellipsoid_option(datum);
      auto out = run_tool(cmd.str(), in.str());
      ASSERT_EQ(out.size(), points.size());
      for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(testing::Message() << points[i][0] << "," << points[i][1]);
        // The call replaces latitude and longitude with easting and northing in place, so it works
        // on a copy of the point.
        double p[2] = {points[i][0], points[i][1]};
        double cm = z.cm;
        ASSERT_EQ(GeographicToProjected(p, datum, z.system, &cm, 0), 1);
        // The tool measures easting from the central meridian, so the false easting comes off
        // first. The northings compare directly, as no point lies south of the equator.
        EXPECT_NEAR(p[0] - z.false_easting, out[i][0], 1e-6);
        EXPECT_NEAR(p[1], out[i][1], 1e-6);
      }
    }
  }
}

}  // namespace
