// lzcompress IN OUT: writes IN compressed in the SZDD form to OUT (Linux paths). The header keeps
// the last character of IN's name, as a diskette's "NAME.EX_" expects. Exit status 0 on success,
// 1 when a file cannot be read or written, 2 for bad arguments.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "winplat/lzexpand.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lzcompress IN OUT\n");
    return 2;
  }
  std::string in_path = argv[1], out_path = argv[2];
  std::ifstream in(in_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "lzcompress: cannot read %s\n", in_path.c_str());
    return 1;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) {
    std::fprintf(stderr, "lzcompress: cannot read %s\n", in_path.c_str());
    return 1;
  }
  std::string base = in_path.substr(in_path.find_last_of('/') + 1);
  uint8_t last = base.empty() ? 0 : uint8_t(base.back());
  if (last >= 'a' && last <= 'z') last = uint8_t(last - 'a' + 'A');
  auto packed = win::szdd::compress(data.data(), data.size(), last);
  std::string tmp = out_path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    out.close();
    if (!out) {
      std::remove(tmp.c_str());
      std::fprintf(stderr, "lzcompress: cannot write %s\n", out_path.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "lzcompress: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
