// The module table shared by the loader, the queries and the program entry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/kernel_module.h"
#include "winplat/env.h"
#include "winplat/handle_table.h"
#include "winplat/module_image.h"

namespace win::module_detail {

enum class ModuleKind : uint8_t {
  Builtin,  // USER, KERNEL, GDI: no file
  Bound,    // came with the program or another module at link time
  Loaded,   // loaded by LoadLibrary
  Program,  // the task's module
};

struct Module {
  ModuleKind kind = ModuleKind::Loaded;
  std::string name;        // module name: "TESSARY"
  std::string file_name;   // "TESSARY.DLL"; a built-in's "USER.EXE"
  std::string dos_path;    // full DOS path in capitals ("" for built-ins: taken from the machine)
  const VokModuleImage* image = nullptr;
  void* dl = nullptr;      // dlopen handle of a Loaded module
  int usage = 1;
  bool lib_main_pending = false;  // a Bound module whose LibMain has not run yet
  bool wep_done = false;
  bool freeing = false;
};

struct Registration {
  const VokModuleImage* image = nullptr;
  const void* link_map = nullptr;  // of the ELF object holding the image
  std::string object_path;         // that object's Linux path ("" for the executable)
  bool program = false;
  uint16_t module = 0;             // the module made from it, 0 when none
};

struct Task {
  uint16_t instance = 0;
};

struct HiddenExport {
  std::string module;   // upper-cased module name
  uint16_t ordinal = 0; // or
  std::string name;
};

struct State {
  HandleTable<Module> modules{32, 0x0FFF};
  HandleTable<Task> tasks{0x1000, 0x1FFF};
  std::vector<Registration> registry;
  bool loading = false;                        // inside the loader's dlopen
  std::vector<const VokModuleImage*> registered_while_loading;
  std::vector<uint16_t> load_order;            // completed loads, oldest first
  std::map<std::string, uint16_t> injected;    // module name -> LoadLibrary error
  std::vector<HiddenExport> hidden;
  uint16_t task = 0;
  uint16_t program = 0;
  std::unique_ptr<EnvFile> instance_lock;      // held by the first instance of the program
  UINT error_mode = 0;
  bool exit_hook = false;
};

// The one state of the process; never destroyed, because modules unregister during process exit.
State& state();

Module* module_of(uint16_t h);
uint16_t handle_value(HINSTANCE h);

// "C:\VOK\TESSARY.DLL" -> "TESSARY.DLL"; "TESSARY.DLL" -> "TESSARY" (upper-cased).
std::string_view file_part(std::string_view path);
std::string module_name_of(std::string_view path);

// The loaded module of a module or file base name (upper-cased), 0 when none.
uint16_t find_loaded(std::string_view upper_name);

// Adds a module, registers it in load order when it needs no LibMain; 0 when the table is full.
uint16_t add_module(std::unique_ptr<Module> m);
// Takes a module out of the table and the load order; its registration forgets it.
std::unique_ptr<Module> remove_module(uint16_t h);

// Runs a Bound module's pending LibMain; false when it returned 0.
bool run_lib_main(uint16_t h);

// The DOS path of a Linux file from the machine's drive roots, "" when it lies on no drive.
std::string dos_path_of(const std::string& linux_path);

// Arranges exit_modules() at process exit (once).
void ensure_exit_hook();

}  // namespace win::module_detail
