// mkbases: writes the empty user base of each datum for the installation diskettes.
//   mkbases <folder>
// Writes <folder>/NAD27, NAD83, CRK1880 and HAYFORD (datums 0 to 3), each the 43 files of the base.
// Exit status: 0 written, 1 a base could not be written, 2 bad arguments.
#include <cstdio>
#include <filesystem>
#include <string>

#include "databases.h"

int main(int argc, char** argv) {
  if (argc != 2 || !argv[1][0]) {
    std::fprintf(stderr, "usage: mkbases <output folder>\n");
    return 2;
  }
  const char* const folders[] = {"NAD27", "NAD83", "CRK1880", "HAYFORD"};
  for (int datum = 0; datum < 4; ++datum) {
    std::filesystem::path dir = std::filesystem::path(argv[1]) / folders[datum];
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    std::string error = ec ? "cannot create " + dir.string() : mkdata::write_user_base(dir.string(), datum);
    if (!error.empty()) {
      std::fprintf(stderr, "mkbases: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
