// The current emulated machine. The built-in default is the MachineConfig defaults with C: mapped to
// a per-user directory.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "winplat/machine.h"

namespace win {
namespace {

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

State& state() {
  static State s;
  return s;
}

void ensure_loaded() {
  State& s = state();
  if (s.loaded) return;
  s.loaded = true;
  s.current = default_machine();
  if (const char* path = std::getenv("VOK_MACHINE"); path && *path) (void)load_machine(path);
}

}  // namespace

const MachineConfig& machine() {
  ensure_loaded();
  return state().current;
}

MachineConfig& machine_mut() {
  ensure_loaded();
  return state().current;
}

void reset_machine() {
  state().loaded = true;
  state().current = default_machine();
}

// TODO: read the machine file (the profile engine's parser).
Status load_machine(const std::string& linux_path) {
  return Status(Error::Unsupported, "machine files are not read yet: " + linux_path);
}

}  // namespace win
