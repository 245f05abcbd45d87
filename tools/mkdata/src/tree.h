// The files of one generated tree, kept in memory until written, so that every run writes the same
// bytes in the same order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

using Bytes = std::vector<uint8_t>;

class Tree {
 public:
  // Adds or replaces a file; `path` is relative to the tree's root, '/' separated.
  void add(const std::string& path, Bytes bytes);
  // A text file: '\n' in `text` becomes CR LF; the bytes are taken as they are (CP1252).
  void add_text(const std::string& path, std::string_view text);
  // An empty folder (folders of files are made anyway).
  void add_dir(const std::string& path);

  const std::map<std::string, Bytes>& files() const { return m_files; }

  // Writes every folder and file under `root`, replacing files of the same names and leaving other
  // files alone. Returns "" on success, else what failed.
  std::string write(const std::string& root) const;

 private:
  std::map<std::string, Bytes> m_files;
  std::vector<std::string> m_dirs;
};

}  // namespace mkdata
