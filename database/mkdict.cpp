// Build tool: writes the dictionaries of the program's three databases and the engine's collation
// table into the directory given.
#include <cstdio>

#include "dbschema.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdict <directory>\n");
    return 2;
  }
  for (const vista::Schema& s : {InternalBaseSchema(), NavigIndexSchema(), UserBaseSchema()}) {
    if (win::Status st = vista::write_dictionary(argv[1], s); !st) {
      std::fprintf(stderr, "mkdict: %s: %s\n", s.name.c_str(), st.message().c_str());
      return 1;
    }
  }
  if (win::Status st = vista::write_collation(argv[1]); !st) {
    std::fprintf(stderr, "mkdict: vista.ctb: %s\n", st.message().c_str());
    return 1;
  }
  return 0;
}
