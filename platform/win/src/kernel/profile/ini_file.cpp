// INI files on Linux paths: reading, the locked read-modify-write, and the Windows buffer rules of
// the profile reads. There is no cache: every call reads the file, so a change by another process is
// always seen.
#include <algorithm>
#include <cstring>

#include "winplat/env.h"
#include "winplat/log.h"
#include "winplat/profile.h"

namespace win::profile {
namespace {

std::string lock_path_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "." + path + ".lck";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lck";
}

bool has_line_end(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// Applies one write to a document; returns whether its bytes changed.
bool apply(IniDocument& doc, const char* section, const char* key, const char* value) {
  if (!key) return doc.remove_section(section);
  if (!value) return doc.remove_key(section, key);
  return doc.set(section, key, value);
}

// Copies s cut to n - 1 bytes and a NUL; returns the count copied.
int copy_cut(std::string_view s, char* buf, int n) {
  size_t count = std::min(s.size(), size_t(n - 1));
  std::memcpy(buf, s.data(), count);
  buf[count] = '\0';
  return int(count);
}

// The double-NUL list of names; when it does not fit, cut to n - 2 bytes and two NULs.
int copy_list(const std::vector<std::string>& names, char* buf, int n) {
  std::string list;
  for (const std::string& k : names) {
    list += k;
    list += '\0';
  }
  if (list.size() + 1 <= size_t(n)) {
    std::memcpy(buf, list.data(), list.size());
    buf[list.size()] = '\0';
    if (list.empty() && n >= 2) buf[1] = '\0';
    return int(list.size());
  }
  if (n < 2) {
    buf[0] = '\0';
    return 0;
  }
  std::memcpy(buf, list.data(), size_t(n - 2));
  buf[n - 2] = '\0';
  buf[n - 1] = '\0';
  return n - 2;
}

}  // namespace

Result<IniDocument> read_ini(const std::string& linux_path) {
  auto bytes = env().read_file(linux_path);
  if (!bytes) {
    if (bytes.error() == Error::NotFound) return IniDocument();
    return bytes.status();
  }
  return IniDocument::parse(*bytes);
}

Status ini_write(const std::string& linux_path, const char* section, const char* key,
                 const char* value) {
  if (!section) return Status(Error::InvalidArgument, "no section");
  if (std::strchr(section, ']') || has_line_end(section) || has_line_end(key) ||
      has_line_end(value) || (key && std::strchr(key, '=')))
    return Status(Error::InvalidArgument, "a name or value that cannot be written to an INI file");

  // A write that changes nothing touches nothing (no lock file, no rewrite).
  auto peek = read_ini(linux_path);
  if (!peek) return peek.status();
  if (!apply(*peek, section, key, value)) return {};

  auto lock = env().open(lock_path_of(linux_path), EnvOpen::Read | EnvOpen::Write | EnvOpen::Create);
  if (!lock) return lock.status();
  if (Status s = (*lock)->lock(true, true); !s) return s;
  // Re-read under the lock: another writer may have changed the file since the peek.
  auto doc = read_ini(linux_path);
  if (!doc) return doc.status();
  if (!apply(*doc, section, key, value)) return {};
  Status s = env().write_file_atomic(linux_path, doc->serialize());
  (void)(*lock)->unlock();
  if (!s) WIN_LOG("profile", "write of %s failed: %s", linux_path.c_str(), s.to_string().c_str());
  return s;
}

int ini_get_string(const std::string& linux_path, const char* section, const char* key,
                   const char* def, char* buf, int n) {
  if (!buf || n <= 0) return 0;
  if (!section) {
    buf[0] = '\0';
    return 0;
  }
  auto doc = read_ini(linux_path);
  if (!doc) {
    WIN_LOG("profile", "read of %s failed: %s", linux_path.c_str(), doc.status().to_string().c_str());
    doc = IniDocument();
  }
  if (!key) return copy_list(doc->keys(section), buf, n);
  if (auto v = doc->value(section, key)) return copy_cut(*v, buf, n);
  // The default loses its trailing blanks, as in Windows 3.1.
  std::string_view d = def ? def : "";
  while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
  return copy_cut(d, buf, n);
}

uint16_t int_of_value(std::string_view value) {
  uint16_t v = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    v = uint16_t(v * 10 + (c - '0'));
  }
  return v;
}

uint16_t ini_get_int(const std::string& linux_path, const char* section, const char* key, int def) {
  if (!section || !key) return uint16_t(def);
  auto doc = read_ini(linux_path);
  if (!doc) return uint16_t(def);
  auto v = doc->value(section, key);
  return v ? int_of_value(*v) : uint16_t(def);
}

}  // namespace win::profile
