// mkdata: writes the sample machine into a folder.
//   mkdata <folder>
// Exit status: 0 written, 1 a file could not be written, 2 bad arguments.
#include <cstdio>
#include <string>

#include "databases.h"
#include "sample_machine.h"

int main(int argc, char** argv) {
  if (argc != 2 || !argv[1][0]) {
    std::fprintf(stderr, "usage: mkdata <output folder>\n");
    return 2;
  }
  std::string root = argv[1];
  std::string error = mkdata::sample_machine().write(root);
  for (auto [drives, player] : {std::pair{"drives", "Sony LDP-1450"}, {"drives-dummy", "Dummy"}}) {
    std::string navig = root + "/" + drives + "/C/VOK/NAVIG";
    if (error.empty()) error = mkdata::write_internal_base(navig, player);
    if (error.empty()) error = mkdata::write_navigation_index(navig);
    if (error.empty()) error = mkdata::write_user_base(root + "/" + drives + "/C/VOK/DB", 1);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "mkdata: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
