// mkdisks: writes the installation diskettes that a manifest describes.
//   mkdisks <manifest> <output folder>
// Exit status: 0 written, 1 a file could not be read or written, 2 bad arguments or manifest.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "diskset.h"

int main(int argc, char** argv) {
  if (argc != 3 || !argv[1][0] || !argv[2][0]) {
    std::fprintf(stderr, "usage: mkdisks <manifest> <output folder>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkdisks: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), {});
  mkdisks::Manifest manifest;
  std::string base = std::filesystem::path(argv[1]).parent_path().string();
  std::string error = mkdisks::parse_manifest(text, base.empty() ? "." : base, &manifest);
  if (!error.empty()) {
    std::fprintf(stderr, "mkdisks: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  error = mkdisks::write_disks(manifest, argv[2]);
  if (!error.empty()) {
    std::fprintf(stderr, "mkdisks: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
