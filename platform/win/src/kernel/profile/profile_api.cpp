// The profile functions over the INI engine: DOS file names through the path service.
#include <cstring>
#include <string>

#include "win/kernel_profile.h"
#include "winplat/dos_path.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/profile.h"

namespace win::profile {
namespace {

// The Linux path of a profile file, or "" when its DOS name does not resolve.
std::string linux_path_of(const char* file) {
  std::string name = file;
  if (name.find_first_of("\\/:") == std::string::npos) {
    std::string dir = machine().windows_dir;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    name = dir + name;
  }
  dos::ResolveResult r = dos::resolve(name);
  if (!r.ok()) {
    WIN_LOG("profile", "%s: DOS error %u", name.c_str(), unsigned(r.dos_error));
    return {};
  }
  return r.path.linux_path;
}

const char* const kWinIni = "WIN.INI";

}  // namespace
}  // namespace win::profile

using namespace win::profile;

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int n, LPCSTR file) {
  if (!buf || n <= 0) return 0;
  std::string path = file && *file ? linux_path_of(file) : std::string();
  // An unresolvable name reads as a missing file.
  return ini_get_string(path, section, key, def, buf, n);
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int n) {
  return GetPrivateProfileString(section, key, def, buf, n, kWinIni);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
  std::string path = file && *file ? linux_path_of(file) : std::string();
  return ini_get_int(path, section, key, def);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int def) {
  return GetPrivateProfileInt(section, key, def, kWinIni);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!section && !key && !value) return TRUE;  // flush: nothing is cached
  if (!file || !*file) return FALSE;
  std::string path = linux_path_of(file);
  if (path.empty()) return FALSE;
  win::Status s = ini_write(path, section, key, value);
  if (!s) WIN_LOG("profile", "WritePrivateProfileString(%s): %s", file, s.to_string().c_str());
  return s ? TRUE : FALSE;
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileString(section, key, value, kWinIni);
}
