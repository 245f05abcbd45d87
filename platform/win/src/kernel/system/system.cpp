// Time and machine facts, the beep log and Yield.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "bios.h"
#include "win/kernel_system.h"
#include "winplat/casemap.h"
#include "winplat/clock.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/system.h"

namespace win {
namespace {

// Answers the time, version, flag, memory and directory calls from the clock and the machine
// configuration. MessageBeep makes no sound: it logs the call and appends a record to g_beeps,
// which beeps copies out and clear_beeps empties, with g_beep_mutex held in all three. Both
// directory calls go through copy_dir, so they share one rule for short buffers.
std::mutex g_beep_mutex;
std::vector<BeepRecord> g_beeps;

// A configured directory as GetWindowsDirectory gives it: capitals, no trailing backslash unless a
// root ("C:\").
std::string dos_dir(const std::string& configured) {
  std::string d = casemap::upper(configured);
  while (d.size() > 1 && (d.back() == '\\' || d.back() == '/') &&
         !(d.size() == 3 && d[1] == ':'))
    d.pop_back();
  return d;
}

UINT copy_dir(const std::string& configured, LPSTR buf, UINT n) {
  std::string d = dos_dir(configured);
  // The test counts the NUL: "c:\windows\" becomes the 10 characters "C:\WINDOWS", so n = 10 fails
  // and returns 11, the size needed, while n = 11 copies and returns 10.
  if (!buf || d.size() + 1 > n) {
    if (buf && n > 0) buf[0] = '\0';
    return UINT(d.size() + 1);
  }
  std::memcpy(buf, d.c_str(), d.size() + 1);
  return UINT(d.size());
}

}  // namespace

std::vector<BeepRecord> beeps() {
  std::lock_guard<std::mutex> g(g_beep_mutex);
  return g_beeps;
}

void clear_beeps() {
  std::lock_guard<std::mutex> g(g_beep_mutex);
  g_beeps.clear();
}

void reset_system() { clear_beeps(); }

}  // namespace win

DWORD GetCurrentTime(void) { return win::clock::program_read_ms(); }

DWORD GetTickCount(void) { return win::clock::program_read_ms(); }

DWORD GetWinFlags(void) { return win::machine().win_flags; }

DWORD GetVersion(void) { return win::machine().version; }

DWORD GetFreeSpace(UINT) { return win::machine().free_space; }

UINT GetWindowsDirectory(LPSTR buf, UINT n) {
  return win::copy_dir(win::machine().windows_dir, buf, n);
}

UINT GetSystemDirectory(LPSTR buf, UINT n) {
  return win::copy_dir(win::machine().system_dir, buf, n);
}

void MessageBeep(UINT type) {
  uint32_t t = win::clock::now_ms();
  WIN_LOG("beep", "MessageBeep(0x%04X) at %u ms", unsigned(type), unsigned(t));
  std::lock_guard<std::mutex> g(win::g_beep_mutex);
  win::g_beeps.push_back({type, t});
}

void Yield(void) {}

unsigned short _bios_equiplist(void) {
  const win::MachineConfig& m = win::machine();
  int ports = m.serial_count;
  // A negative serial_count leaves the count to the port table: the highest numbered port with a
  // backend decides, so COM3 alone counts as 3.
  if (ports < 0) {
    ports = 0;
    for (auto& [name, backend] : m.ports) {
      if (win::casemap::equal_nocase(backend, "none") || backend.empty()) continue;
      if (name.size() == 4 && name[3] >= '1' && name[3] <= '9')
        ports = std::max(ports, name[3] - '0');
    }
  }
  if (ports > 7) ports = 7;
  int diskettes = (m.drives[0].root.empty() ? 0 : 1) + (m.drives[1].root.empty() ? 0 : 1);
  // Bits 9 to 11 hold the ports, bit 0 tells of a diskette and bits 6 and 7 hold the diskettes
  // less one: 2 ports and 2 diskettes give 0x400 | 0x41 = 0x441.
  unsigned w = unsigned(ports) << 9;
  if (diskettes > 0) w |= 0x1 | (unsigned(diskettes - 1) << 6);
  return (unsigned short)w;
}
