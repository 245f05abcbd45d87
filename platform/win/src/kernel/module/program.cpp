// The program and its task: the program module, hPrevInstance from the machine's instance lock, the
// start-up table around WinMain, and the modules' WEP at the end.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/module/module_state.h"
#include "winplat/casemap.h"
#include "winplat/dde.h"
#include "winplat/dos_path.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/module.h"
#include "winplat/program.h"
#include "winplat/run_control.h"

namespace win {
namespace {

using namespace module_detail;

// Builds the program's module and task, runs WinMain between start-up and exit routines, and gives
// back the exit code. program_main turns argv into a ProgramLaunch and hands it to run_program,
// which makes the module first, because its handle is the instance that claim_instance writes into
// the lock file. The lock file is how instances find each other: the holder writes its handle
// there, and a later one reads it as hPrevInstance. Handles, the current task and the held lock
// live in the shared module state.
constexpr int kShowNormal = 1;  // SW_SHOWNORMAL

// One lock file for each module name, so two programs with the same module name count as instances
// of one another.
std::string lock_path(const std::string& module) {
  return machine().run_dir + "/" + module + ".lck";
}

// A [Shell] switch of the machine file: its leading digits, as GetProfileInt reads them; 0 when
// absent.
bool shell_key(const char* key) {
  // The machine file's extra settings are a flat map keyed "Section.Key", so "ProgramManager" is
  // looked up as "Shell.ProgramManager".
  auto it = machine().extra.find(std::string("Shell.") + key);
  if (it == machine().extra.end()) return false;
  // strtoul stops at the first non-digit: "1 yes" gives 1 and is on, "yes" gives 0 and is off with
  // a log line, and a plain "0" is off without one.
  unsigned long v = std::strtoul(it->second.c_str(), nullptr, 10);
  if (v == 0 && it->second.find_first_not_of(" \t0") != std::string::npos)
    WIN_LOG("module", "[Shell] %s=%s is not a number: off", key, it->second.c_str());
  return v != 0;
}

// Takes the program's instance lock, or reads the first instance's handle from it.
// Returns hPrevInstance.
HINSTANCE claim_instance(const std::string& module, uint16_t instance) {
  State& s = state();
  // Drops a lock kept from an earlier run in this process, so that the attempt below starts
  // without it.
  s.instance_lock.reset();
  if (Status st = make_run_dir(); !st) {
    WIN_LOG("module", "instance lock: %s", st.to_string().c_str());
    return nullptr;
  }
  auto file = env().open(lock_path(module), EnvOpen::Read | EnvOpen::Write | EnvOpen::Create);
  if (!file) {
    WIN_LOG("module", "instance lock: %s", file.status().to_string().c_str());
    return nullptr;
  }
  // The result sorts three cases: success makes this the first instance, Busy means another one
  // holds the file, and any other error is logged and treated as no previous instance.
  Status locked = (*file)->lock(true, false);
  if (locked) {
    std::string text = std::to_string(instance);
    // The old text goes first, or a shorter handle would leave digits of a longer one behind: "33"
    // over "4095" would read "3395". Moving the file into the state keeps it open after this
    // function returns.
    if ((*file)->truncate(0) && (*file)->write_at(0, text.data(), text.size()))
      s.instance_lock = std::move(*file);
    return nullptr;
  }
  if (locked.error() != Error::Busy) {
    WIN_LOG("module", "instance lock: %s", locked.to_string().c_str());
    return nullptr;
  }
  // Reading one byte less than the zeroed buffer holds leaves a terminator for strtoul.
  char buf[16] = {};
  auto n = (*file)->read_at(0, buf, sizeof buf - 1);
  unsigned long value = n ? std::strtoul(buf, nullptr, 10) : 0;
  // Held, but not written yet: another instance runs all the same.
  if (value == 0 || value > 0xFFFF) value = 1;
  return vok_make_handle<HINSTANCE>(uint16_t(value));
}

// Runs a start-up or exit routine; an exception is its failure.
template <class F>
BOOL guarded(const char* name, F&& f) {
  // Nothing thrown may leave here: run_program still has to run the exit routines of what it
  // started, and then exit_modules().
  try {
    return f();
  } catch (...) {
    std::fprintf(stderr, "vok: %s ended by an exception\n", name);
    return FALSE;
  }
}

// Replaces the program module and the task with new ones and returns the module's handle, 0 when
// the table is full. A repeated call first removes the module of the call before.
uint16_t make_program_module(const std::string& linux_path) {
  State& s = state();
  if (s.program) (void)remove_module(s.program);
  const VokModuleImage* image = nullptr;
  for (const Registration& r : s.registry)
    if (r.program) image = r.image;
  auto m = std::make_unique<Module>();
  m->kind = ModuleKind::Program;
  m->file_name = casemap::upper(file_part(linux_path));
  m->name = module_name_of(linux_path);
  if (m->name.empty() && image && image->module_name) m->name = casemap::upper(image->module_name);
  m->dos_path = dos_path_of(linux_path);
  // A program outside the drive roots has no DOS path of its own, so one is put together from the
  // machine's program directory: "C:\VOK" and "TESSARY.EXE" give "C:\VOK\TESSARY.EXE". A directory
  // that already ends in a backslash gets no second one.
  if (m->dos_path.empty()) {
    const std::string& dir = machine().program_dir;
    m->dos_path = dir.empty() ? m->file_name
                              : dir + (dir.back() == '\\' ? "" : "\\") + m->file_name;
  }
  m->image = image;
  // Copied for the log line, since the module itself is moved into the table next.
  std::string name = m->name;
  uint16_t h = s.modules.add(std::move(m));
  s.program = h;
  s.tasks.clear();
  auto t = std::make_unique<Task>();
  t->instance = h;
  s.task = s.tasks.add(std::move(t));
  // The path service keeps drives and directories by task, so the new task must be selected before
  // the program resolves a path.
  dos::select_task(s.task);
  WIN_LOG("module", "program %s %u", name.c_str(), h);
  return h;
}

}  // namespace

HINSTANCE program_instance() { return vok_make_handle<HINSTANCE>(state().program); }

// Returns WinMain's result, or 1 when the module, a LibMain or a start-up entry fails, or WinMain
// throws. A failed start skips WinMain but still falls through to the exit routines,
// exit_modules() and the release of the lock.
int run_program(const ProgramLaunch& launch) {
  State& s = state();
  std::string path = launch.linux_path;
  if (path.empty()) {
    auto self = env().real_path("/proc/self/exe");
    path = self ? *self : "PROGRAM.EXE";
  }
  uint16_t h = make_program_module(path);
  if (h == 0) {
    std::fprintf(stderr, "vok: no handle left for the program module\n");
    return 1;
  }
  std::string name = module_of(h)->name;
  HINSTANCE prev = claim_instance(name, h);
  // Set before any LibMain or start-up routine runs, so a process exit from inside one of them
  // still reaches exit_modules().
  ensure_exit_hook();

  bool ok = true;
  // Modules bound at link time finish loading first, in the order they came.
  if (!run_pending_lib_mains()) {
    std::fprintf(stderr, "vok: a module bound to %s failed to initialise\n", name.c_str());
    ok = false;
  }

  // The shell the machine file names is running before the program starts.
  if (ok && shell_key("ProgramManager")) progman::start();

  // Holds the entries that started, so the one that failed and those after it get no exit call.
  std::vector<const VOKSTARTUP*> started;
  for (const VOKSTARTUP* e = launch.startup; ok && e && e->name; ++e) {
    WIN_LOG("module", "start %s", e->name);
    if (e->start && !guarded(e->name, e->start)) {
      WIN_LOG("module", "start %s failed", e->name);
      ok = false;
      break;
    }
    started.push_back(e);
  }

  int result = 1;
  if (ok && launch.win_main) {
    // WinMain takes a writable char pointer, so it gets a copy and the launch data stays as it
    // was.
    std::string cmd = launch.command_line;
    try {
      result = launch.win_main(vok_make_handle<HINSTANCE>(h), prev, cmd.data(), kShowNormal);
    } catch (...) {
      std::fprintf(stderr, "vok: WinMain ended by an exception\n");
      result = 1;
    }
    WIN_LOG("module", "winmain %d", result);
  }
  // Last started, first ended: an entry may still use what was started before it.
  for (auto it = started.rbegin(); it != started.rend(); ++it) {
    WIN_LOG("module", "exit %s", (*it)->name);
    if ((*it)->exit) guarded((*it)->name, [&] { (*it)->exit(); return TRUE; });
  }
  exit_modules();
  // Released after the modules have ended, so until then a new start still finds this instance.
  s.instance_lock.reset();
  return ok ? result : 1;
}

int program_main(int argc, char** argv, const VOKSTARTUP* startup, WinMainProc win_main) {
  (void)machine();
  // Integer resource ids and ordinals pass as pointers below 64 KB: nothing real may live there.
  if (auto text = env().read_file("/proc/sys/vm/mmap_min_addr")) {
    if (std::strtoul(text->c_str(), nullptr, 10) < 0x10000)
      WIN_LOG("module", "warning: vm.mmap_min_addr is %s", text->c_str());
  }
  start_run_control(run_control_from_env());
  ProgramLaunch launch;
  launch.startup = startup;
  launch.win_main = win_main;
  // argv[0] is left out and the rest joined by single spaces without quoting, so the arguments "a
  // b" and "c" arrive as "a b c".
  for (int i = 1; i < argc; ++i) {
    if (i > 1) launch.command_line += ' ';
    launch.command_line += argv[i];
  }
  // A process exit status has eight bits: a result of 256 becomes 0, and -1 becomes 255.
  return uint8_t(run_program(launch));
}

// Writes a lock file in the form claim_instance() reads, so that a program of this name finds h as
// its previous instance. The caller owns the returned file and must keep it open for as long as
// the instance should seem to run.
Result<std::unique_ptr<EnvFile>> plant_previous_instance(const std::string& module_name,
                                                          HINSTANCE h) {
  if (Status st = make_run_dir(); !st) return st;
  auto file = env().open(lock_path(casemap::upper(module_name)),
                         EnvOpen::Read | EnvOpen::Write | EnvOpen::Create);
  if (!file) return file.status();
  if (Status st = (*file)->lock(true, false); !st) return st;
  std::string text = std::to_string(vok_handle_value(h));
  if (Status st = (*file)->truncate(0); !st) return st;
  if (Status st = (*file)->write_at(0, text.data(), text.size()); !st) return st;
  return std::move(*file);
}

}  // namespace win
