// A stand-in for the path service while it is not in the tree: absolute DOS paths over the machine's
// drive roots, each component matched without regard to case (an exact match first).
// TODO: use win::dos::resolve.
#include <string>
#include <vector>

#include "kernel/module/module_state.h"
#include "winplat/casemap.h"
#include "winplat/env.h"
#include "winplat/machine.h"

namespace win::module_detail {
namespace {

// The entry of a directory matching a name, "" when none.
std::string match_entry(const std::string& dir, const std::string& name) {
  auto entries = env().list_dir(dir);
  if (!entries) return {};
  for (const EnvDirEntry& e : *entries)
    if (e.name == name) return e.name;
  for (const EnvDirEntry& e : *entries)
    if (casemap::equal_nocase(e.name, name)) return e.name;
  return {};
}

}  // namespace

dos::ResolveResult resolve_path(std::string_view dos_path) {
  dos::ResolveResult r;
  std::string_view rest = dos_path;
  char letter = 'C';
  if (rest.size() >= 2 && rest[1] == ':') {
    letter = char(casemap::to_upper(uint8_t(rest[0])));
    rest.remove_prefix(2);
  }
  if (letter < 'A' || letter > 'Z' || machine().drives[letter - 'A'].root.empty()) {
    r.dos_error = dos::ERR_INVALID_DRIVE;
    return r;
  }
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] {
    if (cur == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!cur.empty() && cur != ".") {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') flush();
    else cur += c;
  }
  flush();

  std::string linux_path = machine().drives[letter - 'A'].root;
  r.path.dos_path = std::string(1, letter) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string found = match_entry(linux_path, parts[i]);
    if (found.empty() && !last) {
      r.dos_error = dos::ERR_PATH_NOT_FOUND;
      return r;
    }
    linux_path += "/" + (found.empty() ? parts[i] : found);
    r.path.dos_path += casemap::upper(parts[i]);
    if (!last) r.path.dos_path += "\\";
    if (last) r.path.exists = !found.empty();
  }
  if (parts.empty()) r.path.exists = true;
  r.path.linux_path = linux_path;
  if (r.path.exists) {
    auto info = env().stat(linux_path);
    r.path.is_dir = info && info->is_dir;
  }
  return r;
}

}  // namespace win::module_detail
