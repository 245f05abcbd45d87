// The current emulated machine. The built-in default is the MachineConfig defaults with C: mapped to
// a per-user directory; a machine file is read with the INI engine over that default.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "winplat/casemap.h"
#include "winplat/env.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/profile.h"

namespace win {

// Holds one process-wide MachineConfig, built on first use and handed out by reference. The first
// call to machine() or machine_mut() sets the defaults and then applies the file named by
// VOK_MACHINE, if there is one; load_machine() can replace the settings later and reset_machine()
// goes back to the defaults. A load fills a separate MachineConfig through Loader and installs it
// only when the whole file was accepted, so a bad file leaves the earlier settings in force.
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  return casemap::compare_nocase(a, b) < 0;
}

namespace {

// The user id in the path keeps users of one temporary directory apart: with TMPDIR unset or empty
// and user id 1000, C: is /tmp/vok-1000/C and the run directory is /tmp/vok-1000/run. Nothing is
// created on disk here.
MachineConfig default_machine() {
  MachineConfig m;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/vok-" + std::to_string(::getuid());
  m.drives['C' - 'A'].root = base + "/C";
  m.drives['C' - 'A'].type = DriveType::Fixed;
  m.run_dir = base + "/run";
  return m;
}

struct State {
  bool loaded = false;
  MachineConfig current;
};

// A static inside the function is built on the first call, so the state is usable even from
// initialisers in other source files.
State& state() {
  static State s;
  return s;
}

void ensure_loaded() {
  State& s = state();
  if (s.loaded) return;
  // Set before loading, so a call to machine() made while the file is being read gets the defaults
  // instead of starting the load again.
  s.loaded = true;
  s.current = default_machine();
  if (const char* path = std::getenv("VOK_MACHINE"); path && *path) {
    // A failed load is only reported. load_machine does not touch the current settings until it
    // succeeds, so the defaults set above stay.
    if (Status st = load_machine(path); !st)
      std::fprintf(stderr, "vok: machine file %s: %s; using the built-in machine\n", path,
                   st.to_string().c_str());
  }
}

// Reads one machine file into a MachineConfig; the first bad value stops it.
class Loader {
 public:
  // Keeps a reference to the document, which must outlive the loader. dir is the base for relative
  // paths in the file.
  Loader(const profile::IniDocument& doc, std::string dir) : m_doc(doc), m_dir(std::move(dir)) {}

  Status run(MachineConfig& m) {
    m_m = &m;
    for (const std::string& section : m_doc.sections()) {
      // Names are compared without regard to case and per section, so "Cpu" and "CPU" in one
      // section are duplicates.
      std::vector<std::string> done;
      for (const std::string& key : m_doc.keys(section)) {
        bool seen = false;
        for (const std::string& d : done) seen = seen || casemap::equal_nocase(d, key);
        if (seen) continue;  // the first line of a key wins
        done.push_back(key);
        std::string value = *m_doc.value(section, key);
        if (Status s = one(section, key, value); !s) return s;
      }
    }
    // Worked out after all lines are read, because the flags depend on both Cpu and Fpu and these
    // may come in either order. Cpu=486 alone gives 0x1 + 0x8 + 0x20 + 0x800 + 0x400 = 0xC29;
    // Cpu=386 with Fpu=0 gives 0x825. An explicit WinFlags beats the derived value.
    if (m_cpu) {
      uint32_t f = 0x1;  // protected mode
      if (*m_cpu == 286) f |= 0x2 | 0x10;  // 286, standard mode
      if (*m_cpu == 386) f |= 0x4 | 0x20 | 0x800;  // 386, enhanced mode, paging
      if (*m_cpu == 486) f |= 0x8 | 0x20 | 0x800;
      if (m_fpu.value_or(*m_cpu == 486)) f |= 0x400;
      if (!m_win_flags_given) m.win_flags = f;
    }
    return {};
  }

  // Collected here rather than applied at once, so a file that fails further down changes no log
  // setting.
  std::vector<std::pair<std::string, bool>> log_channels;
  std::optional<bool> log_echo;

 private:
  Status bad(std::string_view section, std::string_view key, std::string_view value) {
    return Status(Error::Corrupt, "[" + std::string(section) + "] " + std::string(key) + "=" +
                                      std::string(value) + " is not valid");
  }

  static bool eq(std::string_view a, std::string_view b) { return casemap::equal_nocase(a, b); }

  static bool to_u64(std::string_view v, uint64_t& out) {
    int base = 10;
    // The length test leaves a bare "0x" to the decimal branch, where the x is refused as a digit.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
      base = 16;
      v.remove_prefix(2);
    }
    if (v.empty()) return false;
    uint64_t r = 0;
    for (char c : v) {
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : 99;
      // Characters that are no digit count as 99, so this one test refuses signs, blanks and hex
      // letters in a decimal number.
      if (d >= base) return false;
      // Tests for overflow before multiplying. In decimal, 1844674407370955161 may be followed by
      // 5, which gives UINT64_MAX, but not by 6. out stays unchanged on failure.
      if (r > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return false;
      r = r * uint64_t(base) + uint64_t(d);
    }
    out = r;
    return true;
  }

  static bool to_u32(std::string_view v, uint32_t& out) {
    uint64_t r;
    if (!to_u64(v, r) || r > UINT32_MAX) return false;
    out = uint32_t(r);
    return true;
  }

  static bool to_bool(std::string_view v, bool& out) {
    if (v == "0" || v == "1") {
      out = v == "1";
      return true;
    }
    return false;
  }

  // "Type.C" -> 2 ('C' - 'A'), or -1.
  static int drive_suffix(std::string_view key, std::string_view prefix) {
    // The key must be exactly one character longer than the prefix. With an empty prefix this
    // accepts just a single letter, which is how the plain drive keys are recognised.
    if (key.size() != prefix.size() + 1 || !eq(key.substr(0, prefix.size()), prefix)) return -1;
    uint8_t c = casemap::to_upper(uint8_t(key.back()));
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
  }

  std::string linux_dir(const std::string& v) const {
    // An empty value stays empty instead of becoming the machine file's directory; for a drive, an
    // empty root means that the drive does not exist.
    if (v.empty() || v.front() == '/') return v;
    return m_dir + "/" + v;
  }

  // Stores one key in the configuration set by run, which must have been called first. Known keys
  // return from their branch; a key that no branch takes falls through to the end.
  Status one(const std::string& section, const std::string& key, const std::string& v) {
    MachineConfig& m = *m_m;
    if (eq(section, "Drives")) {
      // The first key of this section drops the built-in drives, so a file that lists only D: has
      // no C: left over. A file without drive keys keeps the built-in C:.
      if (!m_drives_cleared) {
        for (DriveConfig& d : m.drives) d = DriveConfig{};
        m_drives_cleared = true;
      }
      if (int d = drive_suffix(key, ""); d >= 0) {
        m.drives[size_t(d)].root = linux_dir(v);
        // The default type is filled in only when none was given, so Type.A=fixed holds whether it
        // stands before or after A=. Otherwise A: and B: are removable and the rest are fixed.
        if (!m_type_given[size_t(d)])
          m.drives[size_t(d)].type = d < 2 ? DriveType::Removable : DriveType::Fixed;
        return {};
      }
      if (int d = drive_suffix(key, "Type."); d >= 0) {
        DriveType t;
        if (eq(v, "removable")) t = DriveType::Removable;
        else if (eq(v, "fixed")) t = DriveType::Fixed;
        else if (eq(v, "remote")) t = DriveType::Remote;
        else return bad(section, key, v);
        m.drives[size_t(d)].type = t;
        m_type_given[size_t(d)] = true;
        return {};
      }
    } else if (eq(section, "Windows")) {
      // The comma expression stores the value and then returns a default Status, which means
      // success.
      if (eq(key, "WindowsDir")) return m.windows_dir = v, Status();
      if (eq(key, "SystemDir")) return m.system_dir = v, Status();
      if (eq(key, "ProgramDir")) return m.program_dir = v, Status();
    } else if (eq(section, "Machine")) {
      uint32_t n;
      if (eq(key, "WinFlags")) {
        if (!to_u32(v, m.win_flags)) return bad(section, key, v);
        m_win_flags_given = true;
        return {};
      }
      if (eq(key, "Cpu")) {
        if (!to_u32(v, n) || (n != 286 && n != 386 && n != 486)) return bad(section, key, v);
        m_cpu = n;
        return {};
      }
      if (eq(key, "Fpu")) {
        bool b;
        if (!to_bool(v, b)) return bad(section, key, v);
        m_fpu = b;
        return {};
      }
      if (eq(key, "Version")) return to_u32(v, m.version) ? Status() : bad(section, key, v);
      if (eq(key, "FreeSpace")) return to_u32(v, m.free_space) ? Status() : bad(section, key, v);
      if (eq(key, "Share")) return to_bool(v, m.share_loaded) ? Status() : bad(section, key, v);
      if (eq(key, "SerialCount")) {
        if (!to_u32(v, n) || n > 7) return bad(section, key, v);
        m.serial_count = int(n);
        return {};
      }
      if (eq(key, "RunDir")) return m.run_dir = linux_dir(v), Status();
      if (int d = drive_suffix(key, "FreeBytes."); d >= 0) {
        uint64_t b;
        // The override is signed and a negative value means "not set", so anything above INT64_MAX
        // is refused before the cast could turn it negative.
        if (!to_u64(v, b) || b > uint64_t(INT64_MAX)) return bad(section, key, v);
        m.drives[size_t(d)].free_bytes_override = int64_t(b);
        return {};
      }
    } else if (eq(section, "Clock")) {
      if (eq(key, "Mode")) {
        if (eq(v, "real")) m.clock_mode = ClockMode::Real;
        else if (eq(v, "virtual")) m.clock_mode = ClockMode::Virtual;
        else return bad(section, key, v);
        return {};
      }
      if (eq(key, "Start")) return to_u32(v, m.clock_start_ms) ? Status() : bad(section, key, v);
      if (eq(key, "Auto")) return to_bool(v, m.clock_auto) ? Status() : bad(section, key, v);
      if (eq(key, "Tick")) {
        // The value is written before the zero test, which does no harm because a failed load
        // throws the whole configuration away.
        if (!to_u32(v, m.clock_tick_ms) || m.clock_tick_ms == 0) return bad(section, key, v);
        return {};
      }
    } else if (eq(section, "Ports")) {
      if (key.size() == 4 && eq(key.substr(0, 3), "COM") && key[3] >= '1' && key[3] <= '4') {
        // Stored in upper case, so com1 and COM1 reach the same entry. COM5 and above do not match
        // and end up in extra.
        m.ports[casemap::upper(key)] = v;
        return {};
      }
      if (eq(key, "Default")) return m.port_default = v, Status();
    } else if (eq(section, "Display")) {
      uint32_t n;
      if (eq(key, "Width") || eq(key, "Height")) {
        if (!to_u32(v, n) || n == 0 || n > 8192) return bad(section, key, v);
        (eq(key, "Width") ? m.screen_width : m.screen_height) = int(n);
        return {};
      }
      if (eq(key, "Bpp")) {
        if (!to_u32(v, n) || (n != 8 && n != 16 && n != 24)) return bad(section, key, v);
        m.screen_bpp = int(n);
        return {};
      }
    } else if (eq(section, "Printers")) {
      if (eq(key, "Default")) return m.default_printer = v, Status();
      if (eq(key, "Command")) return m.print_command = v, Status();
      if (eq(key, "Spool")) return m.spool_dir = v, Status();
      // Any other key in this section is taken as a printer entry, so a misspelt setting name
      // becomes a printer and not an error.
      m.printers[key] = v;
      return {};
    } else if (eq(section, "Log")) {
      bool b;
      // Checked before the key is looked at, so every line of this section must be 0 or 1,
      // whatever its channel is called.
      if (!to_bool(v, b)) return bad(section, key, v);
      if (eq(key, "Echo"))
        log_echo = b;
      else
        log_channels.emplace_back(key, b);
      return {};
    }
    // Unknown keys are kept, not refused: Foo=1 in [Bar] is stored as "Bar.Foo" with the spelling
    // used in the file.
    m.extra[section + "." + key] = v;
    return {};
  }

  const profile::IniDocument& m_doc;
  std::string m_dir;
  MachineConfig* m_m = nullptr;
  bool m_drives_cleared = false;
  std::array<bool, 26> m_type_given{};
  bool m_win_flags_given = false;
  std::optional<uint32_t> m_cpu;
  std::optional<bool> m_fpu;
};

}  // namespace

// The reference is to one static object that later loads and resets assign into. It stays valid
// and shows the new settings, but pointers into its strings must not be kept across such a call.
const MachineConfig& machine() {
  ensure_loaded();
  return state().current;
}

MachineConfig& machine_mut() {
  ensure_loaded();
  return state().current;
}

Status make_run_dir() {
  const std::string& dir = machine().run_dir;
  if (dir.empty()) return Status(Error::NotFound, "no run directory");
  // Creates the path level by level, as each directory needs its parent: /tmp, then /tmp/vok-1000,
  // then /tmp/vok-1000/run. Starting at 1 skips the leading slash, which would otherwise give an
  // empty first part.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (auto info = env().stat(part); info && info->is_dir) continue;
    Status st = env().make_dir(part);
    // Looks again after a failed creation, so a directory that another process made in between
    // counts as success.
    if (auto info = env().stat(part); !st && !(info && info->is_dir)) return st;
  }
  return Status::ok();
}

void reset_machine() {
  // Marked as loaded so that the next machine() call keeps these defaults and does not read
  // VOK_MACHINE again.
  state().loaded = true;
  state().current = default_machine();
}

Status load_machine(const std::string& linux_path) {
  auto bytes = env().read_file(linux_path);
  if (!bytes) return bytes.status();
  // Relative paths are taken from the real location of the file, so a machine file reached through
  // a symbolic link still finds its directories. If that lookup fails, the path is used as given.
  auto real = env().real_path(linux_path);
  std::string full = real ? *real : linux_path;
  size_t slash = full.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);

  profile::IniDocument doc = profile::IniDocument::parse(*bytes);
  // Each load starts from the defaults, so nothing carries over from a machine file loaded
  // earlier.
  MachineConfig m = default_machine();
  m.path = linux_path;
  Loader loader(doc, dir);
  if (Status s = loader.run(m); !s) return Status(s.error(), linux_path + ": " + s.message());

  // Also set when load_machine is the first call made, as otherwise the next machine() would
  // overwrite this configuration with the defaults.
  state().loaded = true;
  state().current = std::move(m);
  for (auto& [channel, on] : loader.log_channels) log::enable(channel, on);
  if (loader.log_echo) log::set_echo(*loader.log_echo);
  WIN_LOG("machine", "loaded %s", linux_path.c_str());
  return {};
}

}  // namespace win
