// WinHelp over HTML pages opened through SHELL's associations.
#include "win/winhelp.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "win/kernel_module.h"
#include "win/kernel_system.h"
#include "winplat/dos_path.h"
#include "winplat/log.h"
#include "winplat/presenter.h"
#include "winplat/program.h"
#include "winplat/shell.h"
#include "winplat/winhelp.h"

namespace win {
namespace {

std::vector<HelpCall>& calls() {
  static std::vector<HelpCall> c;
  return c;
}

std::string with_htm(std::string name) {
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("\\/:");
  // A dot counts as an extension only after the last separator. GUIDE.HLP becomes GUIDE.htm, while
  // C:\APP.DIR\GUIDE keeps its directory and gains .htm.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.resize(dot);
  return name + ".htm";
}

std::string existing(const std::string& dos) {
  auto r = dos::resolve(dos);
  // Directories and failed lookups give an empty string, which find_help_page takes as a miss.
  return r.ok() && r.path.exists && !r.path.is_dir ? r.path.linux_path : std::string();
}

std::string directory_of(const std::string& dos_path) {
  size_t sep = dos_path.find_last_of('\\');
  return sep == std::string::npos ? std::string() : dos_path.substr(0, sep + 1);
}

// A file URL of a Linux path, its unsafe bytes percent-encoded.
std::string file_url(const std::string& path) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      url += char(c);
    } else {
      // Room for the percent sign, two hex digits and the terminator: a space becomes %20.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

}  // namespace

const std::vector<HelpCall>& help_calls() { return calls(); }

// Tries the name as given, then its last part next to the program, then in the Windows directory.
// The first existing file wins, and an empty result means none was found.
std::string find_help_page(const std::string& hlp_name) {
  if (hlp_name.empty()) return {};
  std::string page = with_htm(hlp_name);
  if (std::string p = existing(page); !p.empty()) return p;
  // With no separator, find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
  // kept.
  std::string base = page.substr(page.find_last_of("\\/:") + 1);
  char path[260] = {};
  if (GetModuleFileName(program_instance(), path, sizeof path) > 0)
    if (std::string p = existing(directory_of(path) + base); !p.empty()) return p;
  if (GetWindowsDirectory(path, sizeof path) > 0) {
    std::string dir = path;
    // A root directory already ends in a backslash; others need one added.
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    if (std::string p = existing(dir + base); !p.empty()) return p;
  }
  return {};
}

void reset_winhelp() { calls().clear(); }

}  // namespace win

BOOL WinHelp(HWND, LPCSTR file, UINT command, DWORD data) {
  win::HelpCall call;
  call.file = file ? file : "";
  call.command = command;
  call.data = data;
  WIN_LOG("winhelp", "WinHelp %s %#x %u", call.file.c_str(), command, data);
  BOOL result = TRUE;
  // Headless mode and HELP_QUIT open nothing; the call is just recorded and succeeds.
  if (win::presenter_mode() != win::PresenterMode::Headless && command != HELP_QUIT) {
    std::string page = win::find_help_page(call.file);
    result = FALSE;
    if (!page.empty()) {
      std::string url = win::file_url(page);
      // The fragment is added after the encoding, which would otherwise turn its # into %23.
      if (command == HELP_CONTEXT) url += "#context-" + std::to_string(data);
      HINSTANCE h = win::open_with_association(page, url);
      // By Windows convention, instance values up to 32 are error codes.
      if (vok_handle_value(h) > 32) {
        call.opened = page + (command == HELP_CONTEXT ? "#context-" + std::to_string(data) : "");
        result = TRUE;
      }
    }
  }
  // Failed calls are recorded too, with opened left unset.
  win::calls().push_back(call);
  return result;
}
