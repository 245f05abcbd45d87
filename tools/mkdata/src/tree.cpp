/*
 * Collects files and folders in memory, then writes them under a root. write() makes the added
 * folders first, then the files in path order, whatever the order of the add calls. It stops at
 * the first failure and leaves what it has already written.
 */
#include "tree.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {

void Tree::add(const std::string& path, Bytes bytes) { m_files[path] = std::move(bytes); }

void Tree::add_text(const std::string& path, std::string_view text) {
  Bytes b;
  b.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') b.push_back('\r');
    b.push_back(uint8_t(c));
  }
  add(path, std::move(b));
}

void Tree::add_dir(const std::string& path) { m_dirs.push_back(path); }

std::string Tree::write(const std::string& root) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec || !fs::is_directory(root)) return root + ": cannot make the folder";
  for (const std::string& d : m_dirs) {
    fs::path p = fs::path(root) / d;
    fs::create_directories(p, ec);
    if (ec || !fs::is_directory(p)) return p.string() + ": cannot make the folder";
  }
  for (const auto& [name, bytes] : m_files) {
    fs::path p = fs::path(root) / name;
    fs::create_directories(p.parent_path(), ec);
    if (ec) return p.parent_path().string() + ": cannot make the folder";
    // The bytes go to a temporary file beside the target, so a failed write leaves an older file
    // of that name as it was.
    fs::path tmp = p;
    tmp += ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return tmp.string() + ": cannot create";
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes the last bytes and can fail, so its result counts too. It is called first,
    // so the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    if (ok) fs::rename(tmp, p, ec);
    if (!ok || ec) {
      fs::remove(tmp, ec);
      return p.string() + ": cannot write";
    }
  }
  return "";
}

}  // namespace mkdata
