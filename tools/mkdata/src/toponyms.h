// The sample toponym files: synthetic names from fixed syllable tables and counters, CP1252, some
// with accents; positions from fixed low-discrepancy sequences, mostly inside the sample territory
// (46.78 to 46.82 N, 71.23 to 71.15 W), a few outside it.
#pragma once

#include <string>
#include <vector>

namespace mkdata {

struct Toponym {
  double lat_deg, lon_deg;
  std::string name;  // CP1252, at most 46 characters
};

struct ToponymFile {
  std::string file;    // "HYDRO.TOP"
  std::string family;  // "Hydrographie"
  std::vector<Toponym> names;
};

// HYDRO.TOP (120 lakes and rivers, one name at three positions), MUNICIP.TOP (450 distinct
// names), LIEUX.TOP (60 names).
const std::vector<ToponymFile>& sample_toponyms();

// The file's text: latitude TAB longitude TAB name, one a line ('\n', made CR LF when stored).
std::string toponym_text(const ToponymFile& f);

}  // namespace mkdata
