/*
 * Makes three families of place names with positions by arithmetic alone, so each run gives the
 * same text. hydro(), municip() and lieux() join a prefix to a word() and give it a place()
 * numbered by a counter that runs through the whole family. sample_toponyms() builds and checks
 * the families once, on its first call, and toponym_text() turns one of them into lines.
 */
#include "toponyms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace mkdata {
namespace {

// Two-byte first syllables and distinct second ones: every pair spells a different word.
const char* const kFirst[] = {"Ba", "Ca", "Da", "Fa", "Ga", "La", "Ma", "Na",
                              "Pa", "Ra", "Sa", "Ta", "Va", "B\xE9", "L\xE9"};
const char* const kSecond[] = {"ron", "lin", "mont", "ville", "nac", "rette", "bert", "gny", "court", "\xE8re"};

// The first syllable changes fastest: 15 first and 10 second syllables give 150 words before a
// repeat. word(16) is "Ca" + "lin", and word(150) is word(0) again.
std::string word(int i) {
  const int nf = int(std::size(kFirst)), ns = int(std::size(kSecond));
  return std::string(kFirst[i % nf]) + kSecond[(i / nf) % ns];
}

// Point i of a family: a Weyl sequence over the territory; every 15th point lies outside it.
Toponym place(int i, double seed, std::string name) {
  double u = std::fmod(seed + i * 0.6180339887498949, 1.0);
  double v = std::fmod(seed * 0.5 + i * 0.7548776662466927, 1.0);
  double lat = 46.78 + 0.04 * u, lon = -71.23 + 0.08 * v;
  if (i % 15 == 14) lat += 0.1;  // north of the territory
  // Rounded to the six decimals that toponym_text() prints.
  lat = std::round(lat * 1e6) / 1e6;
  lon = std::round(lon * 1e6) / 1e6;
  return {lat, lon, std::move(name)};
}

ToponymFile hydro() {
  ToponymFile f{"HYDRO.TOP", "Hydrographie", {}};
  int n = 0;
  for (int i = 0; i < 40; ++i) f.names.push_back(place(n++, 0.11, "Lac " + word(i)));
  for (int i = 0; i < 40; ++i) f.names.push_back(place(n++, 0.11, "Rivi\xE8re " + word(i + 40)));
  for (int i = 0; i < 37; ++i) f.names.push_back(place(n++, 0.11, "Ruisseau " + word(i + 80)));
  // These three take numbers 117 to 119; as 119 % 15 is 14, the last one falls north of the
  // territory.
  for (int i = 0; i < 3; ++i) f.names.push_back(place(n++, 0.11, "Lac \xE0 l'\xC9pinette"));
  return f;
}

ToponymFile municip() {
  ToponymFile f{"MUNICIP.TOP", "Municipalites", {}};
  const char* const prefixes[] = {"", "Saint-", "Lac-"};
  int n = 0;
  // 150 is the full cycle of word(), so a higher count would repeat names and make
  // sample_toponyms() abort.
  for (const char* p : prefixes)
    for (int i = 0; i < 150; ++i) f.names.push_back(place(n++, 0.37, p + word(i)));
  return f;
}

ToponymFile lieux() {
  ToponymFile f{"LIEUX.TOP", "Lieux-dits", {}};
  const char* const kinds[] = {"Pointe ", "Mont ", "Anse ", "C\xF4te ", "\xCEle ", "Baie "};
  int n = 0;
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 10; ++i) f.names.push_back(place(n++, 0.73, kinds[k] + word(k * 10 + i + 3)));
  return f;
}

}  // namespace

const std::vector<ToponymFile>& sample_toponyms() {
  static const std::vector<ToponymFile> files = [] {
    std::vector<ToponymFile> v = {hydro(), municip(), lieux()};
    for (const ToponymFile& f : v) {
      std::set<std::string> seen;
      for (const Toponym& t : f.names) {
        // A repeated name is looked for within one file, and only HYDRO.TOP may have one.
        if (t.name.size() > 46 || (!seen.insert(t.name).second && f.file != "HYDRO.TOP")) {
          std::fprintf(stderr, "mkdata: bad sample toponym in %s\n", f.file.c_str());
          std::abort();
        }
      }
    }
    return v;
  }();
  return files;
}

std::string toponym_text(const ToponymFile& f) {
  std::string s;
  char line[96];
  for (const Toponym& t : f.names) {
    std::snprintf(line, sizeof line, "%.6f\t%.6f\t", t.lat_deg, t.lon_deg);
    s += line;
    s += t.name;
    s += '\n';
  }
  return s;
}

}  // namespace mkdata
