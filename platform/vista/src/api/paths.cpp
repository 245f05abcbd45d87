/*
 * Turns a DOS or Linux path into a Linux one. Whatever does not start with '/' goes to the path
 * service first; if that fails, or the path starts with '/', the walk below looks up each
 * component in the directory found so far, starting from a drive root, "/" or ".".
 */
#include "api/paths.h"

#include <cctype>

#include "winplat/casemap.h"
#include "winplat/dos_path.h"
#include "winplat/env.h"
#include "winplat/machine.h"

namespace vista {

std::string find_in_dir(const std::string& dir, const std::string& name) {
  return win::dos::find_in_directory(dir, name);
}

std::string to_linux_path(const std::string& path) {
  // DOS paths go through the platform's path service (drives, the task's current directory).
  if (path.empty() || path[0] != '/') {
    win::dos::ResolveResult r = win::dos::resolve(path.empty() ? std::string_view(".") : path);
    if (r.ok()) return r.path.linux_path;
  }
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string out;
  size_t pos = 0;
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    int d = std::toupper(static_cast<unsigned char>(p[0])) - 'A';
    // For "C:\VOK\DB", d is 'C' - 'A' = 2, and the walk goes on at "VOK".
    out = win::machine().drives[size_t(d)].root;
    if (out.empty()) out = "/nonexistent-drive";
    pos = 2;
    if (pos < p.size() && p[pos] == '/') ++pos;
  } else if (!p.empty() && p[0] == '/') {
    out = "/";
    pos = 1;
  }
  while (pos < p.size()) {
    size_t end = p.find('/', pos);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(pos, end - pos);
    pos = end + 1;
    // Doubled slashes and "." add nothing: "/a//./b" looks up just a and b.
    if (comp.empty() || comp == ".") continue;
    out = find_in_dir(out.empty() ? "." : out, comp);
  }
  return out.empty() ? std::string(".") : out;
}

}  // namespace vista
