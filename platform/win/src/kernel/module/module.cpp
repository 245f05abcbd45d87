// The module table and the loader: image registration at ELF initialisation, LoadLibrary,
// FreeLibrary, GetProcAddress and the module queries.
//
// What it reproduces: Windows 3.1's module identity (the upper-cased file base name), usage counts,
// LibMain at the first load and WEP at the last free, and LoadLibrary's error codes. What differs: a
// module is an ELF shared object carrying a VokModuleImage; the current directory is never searched;
// imports are bound by the ELF linker, so a module bound at link time stays loaded for good.
//
// Known gaps: a module whose file lies on no drive of the machine reports its bare file name as its
// path; a module bound to a library freed later goes with it without its WEP; LibMain receives an
// empty command line and a data segment and heap size of 0.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "kernel/module/module_state.h"
#include "winplat/casemap.h"
#include "winplat/dos_path.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/module.h"

namespace win::module_detail {
namespace {

struct Builtin {
  const char* name;
  const char* file_name;
};
constexpr Builtin kBuiltins[] = {{"KERNEL", "KRNL386.EXE"}, {"USER", "USER.EXE"}, {"GDI", "GDI.EXE"}};

// Takes the state as a parameter because state() calls this while building it; calling state()
// from here would re-enter that initialisation.
void add_builtins(State& s) {
  for (const Builtin& b : kBuiltins) {
    auto m = std::make_unique<Module>();
    m->kind = ModuleKind::Builtin;
    m->name = b.name;
    m->file_name = b.file_name;
    // After a reset the registry still holds the images registered earlier, so a rebuilt built-in
    // finds its image again.
    for (const Registration& r : s.registry)
      if (!r.program && r.image->module_name && casemap::equal_nocase(r.image->module_name, b.name))
        m->image = r.image;
    WIN_INVARIANT(s.modules.add(std::move(m)) != 0);
  }
}

bool is_builtin_name(const char* name) {
  if (!name) return false;
  for (const Builtin& b : kBuiltins)
    if (casemap::equal_nocase(name, b.name)) return true;
  return false;
}

// The result points into the registry, so look it up again after anything that may register or
// unregister an image, such as a LibMain.
Registration* registration_of(const VokModuleImage* image) {
  for (Registration& r : state().registry)
    if (r.image == image) return &r;
  return nullptr;
}

// A module bound at link time, from its registration.
uint16_t add_bound(Registration& r, bool lib_main_pending) {
  auto m = std::make_unique<Module>();
  m->kind = ModuleKind::Bound;
  std::string path = r.object_path;
  m->file_name = casemap::upper(file_part(path));
  m->name = module_name_of(path);
  // Without a usable object path the name comes from the image itself.
  if (m->name.empty() && r.image->module_name) m->name = casemap::upper(r.image->module_name);
  m->dos_path = dos_path_of(path);
  if (m->dos_path.empty()) m->dos_path = m->file_name;
  m->image = r.image;
  // A module without a LibMain is never pending, so add_module treats it as complete at once.
  m->lib_main_pending = lib_main_pending && r.image->lib_main;
  std::string name = m->name;
  uint16_t h = add_module(std::move(m));
  r.module = h;
  WIN_LOG("module", "bound %s %u", name.c_str(), h);
  return h;
}

// Records an image and decides what becomes of it: the program's is only recorded, a built-in's is
// attached to the existing module, one arriving during dlopen is queued for load_file, and any
// other becomes a bound module at once.
void register_image(const VokModuleImage* image, bool program) {
  if (!image || image->magic != VOK_MODULE_IMAGE_MAGIC) {
    WIN_LOG("module", "bad image registered");
    return;
  }
  State& s = state();
  if (registration_of(image)) return;
  Registration r;
  r.image = image;
  r.program = program;
  Dl_info info{};
  void* lm = nullptr;
  // Asks the dynamic linker which object contains the image structure. load_file later compares
  // this link map to tell the requested library from its dependencies.
  if (dladdr1(image, &info, &lm, RTLD_DL_LINKMAP) && lm) {
    r.link_map = lm;
    const char* name = static_cast<link_map*>(lm)->l_name;
    r.object_path = name ? name : "";
  }
  s.registry.push_back(r);
  if (program) return;
  if (is_builtin_name(image->module_name)) {
    for (const Builtin& b : kBuiltins)
      if (casemap::equal_nocase(image->module_name, b.name))
        if (Module* m = module_of(find_loaded(b.name))) m->image = image;
    return;
  }
  // Here dlopen is still running, and only load_file can tell whether this image is the requested
  // library or a dependency.
  if (s.loading) {
    s.registered_while_loading.push_back(image);
    return;
  }
  // LibMain is left pending; run_pending_lib_mains or a LoadLibrary of the module runs it.
  add_bound(s.registry.back(), true);
}

void unregister_image(const VokModuleImage* image) {
  State& s = state();
  for (size_t i = 0; i < s.registry.size(); ++i) {
    if (s.registry[i].image != image) continue;
    // FreeLibrary removes its module before dlclose, which sets this field to 0, so in that case
    // only the registration is left to erase.
    if (uint16_t h = s.registry[i].module) {
      // Its object is being unloaded under a module still in the table (a link-time dependency of a
      // library just freed): the module goes with it, its WEP no longer callable.
      if (Module* m = module_of(h); m && m->image == image) {
        WIN_LOG("module", "gone %s", m->name.c_str());
        (void)remove_module(h);
      }
    }
    s.registry.erase(s.registry.begin() + long(i));
    break;
  }
  // A built-in outlives its image: it stays in the table and just has no exports to look up.
  for (Builtin b : kBuiltins)
    if (Module* m = module_of(find_loaded(b.name)); m && m->image == image) m->image = nullptr;
}

// LibMain's command line: libraries get an empty one.
LPSTR empty_command_line() {
  // LibMain gets a writable pointer, so the buffer is static and its terminator is put back before
  // each use.
  static char empty[1] = {0};
  empty[0] = 0;
  return empty;
}

// LoadLibrary's failure, logged.
HINSTANCE fail(std::string_view name, uint16_t error) {
  WIN_LOG("module", "fail %.*s %u", int(name.size()), name.data(), error);
  // The error code itself becomes the handle value, as in Windows 3.1; GetProcAddress turns away
  // values below 32 for this reason.
  return vok_make_handle<HINSTANCE>(error);
}

// Architecture check: an ELF shared object of this machine. false when not.
bool is_our_elf(const std::string& linux_path) {
  auto file = env().open(linux_path, EnvOpen::Read);
  if (!file) return false;
  ElfW(Ehdr) hdr{};
  auto n = (*file)->read_at(0, &hdr, sizeof hdr);
  if (!n || *n != sizeof hdr) return false;
  if (std::memcmp(hdr.e_ident, ELFMAG, SELFMAG) != 0) return false;
  // The class must match the pointer size of this process: 8 bytes means ELFCLASS64.
  if (hdr.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)) return false;
  if (hdr.e_type != ET_DYN) return false;
#if defined(__x86_64__)
  if (hdr.e_machine != EM_X86_64) return false;
#elif defined(__aarch64__)
  if (hdr.e_machine != EM_AARCH64) return false;
#elif defined(__i386__)
  if (hdr.e_machine != EM_386) return false;
#endif
  return true;
}

// Loads a found file as module `name`.
HINSTANCE load_file(const std::string& name, const dos::ResolvedPath& found) {
  State& s = state();
  if (!is_our_elf(found.linux_path)) return fail(name, VOK_LOAD_NOT_A_MODULE);

  // dlopen runs the initialisers of the library and its new dependencies before it returns, and
  // this flag makes register_image queue their images. It is cleared before any LibMain runs,
  // since a LibMain may register or load modules itself.
  s.loading = true;
  s.registered_while_loading.clear();
  void* dl = dlopen(found.linux_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  s.loading = false;
  // Taken into a local list because a LibMain called below may load another library, which clears
  // the shared one.
  std::vector<const VokModuleImage*> registered = std::move(s.registered_while_loading);
  s.registered_while_loading.clear();
  if (!dl) {
    const char* why = dlerror();
    WIN_LOG("module", "dlopen %s: %s", found.linux_path.c_str(), why ? why : "?");
    // The reason is available only as dlerror's text. is_our_elf has already opened the file
    // itself, so "cannot open shared object" is read as a missing dependency, which counts as a
    // failed import like an undefined symbol.
    bool import_failed = why && (std::strstr(why, "undefined symbol") ||
                                 std::strstr(why, "cannot open shared object"));
    return fail(name, import_failed ? VOK_LOAD_INIT_FAILED : VOK_LOAD_NOT_A_MODULE);
  }

  link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0) lm = nullptr;
  const VokModuleImage* image = nullptr;
  // Matching by link map picks the image inside the requested object, not one from a dependency.
  // An ELF library without an image is closed and refused below.
  for (const Registration& r : s.registry)
    if (!r.program && lm && r.link_map == lm) image = r.image;
  if (!image) {
    dlclose(dl);
    return fail(name, VOK_LOAD_NOT_A_MODULE);
  }
  // The same object under another name (a link to a loaded file): that module again.
  if (Registration* r = registration_of(image); r && r->module) {
    if (Module* m = module_of(r->module); m && !m->freeing) {
      // dlopen has added a reference to an object that was already loaded; this gives it back, as
      // the module counts its own usage.
      dlclose(dl);
      ++m->usage;
      WIN_LOG("module", "load %s %u", m->name.c_str(), r->module);
      return vok_make_handle<HINSTANCE>(r->module);
    }
  }

  // Modules that came with it at link time are loaded first, LibMain included.
  for (const VokModuleImage* dep : registered) {
    if (dep == image) continue;
    Registration* r = registration_of(dep);
    // A dependency that already has a module was set up by an earlier pass or by another load, so
    // its LibMain must not run again.
    if (!r || r->module) continue;
    uint16_t h = add_bound(*r, true);
    if (h == 0) {
      dlclose(dl);
      return fail(name, VOK_LOAD_OUT_OF_MEMORY);
    }
    if (!run_lib_main(h)) {
      dlclose(dl);
      return fail(name, VOK_LOAD_INIT_FAILED);
    }
  }

  auto m = std::make_unique<Module>();
  m->kind = ModuleKind::Loaded;
  m->name = name;
  m->file_name = casemap::upper(file_part(found.dos_path));
  m->dos_path = found.dos_path;
  m->image = image;
  m->dl = dl;
  m->lib_main_pending = image->lib_main != nullptr;
  uint16_t h = add_module(std::move(m));
  if (h == 0) {
    dlclose(dl);
    return fail(name, VOK_LOAD_OUT_OF_MEMORY);
  }
  // Linked before LibMain runs, so that loading the same object under another name from inside it
  // finds this module.
  registration_of(image)->module = h;
  ensure_exit_hook();
  WIN_LOG("module", "load %s %u", name.c_str(), h);
  // The module is already in the table, so LibMain can use its own handle. On failure it leaves
  // the table before dlclose, because its image pointer refers to memory inside the object.
  if (!run_lib_main(h)) {
    (void)remove_module(h);
    dlclose(dl);
    return fail(name, VOK_LOAD_INIT_FAILED);
  }
  return vok_make_handle<HINSTANCE>(h);
}

// Exceptions stop here so that one failing WEP cannot keep the remaining modules from being ended.
// Callers set wep_done first and check that wep is not null.
void call_wep(const Module& m, int type) {
  try {
    m.image->wep(type);
  } catch (...) {
    WIN_LOG("module", "wep %s threw", m.name.c_str());
  }
}

// A colon counts too, so C:GRID.DLL is resolved as given and not searched for.
bool has_directory(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

// The program's directory as a DOS path, "" when unknown.
std::string program_directory() {
  if (!machine().program_dir.empty()) return machine().program_dir;
  const Module* p = module_of(state().program);
  if (!p) return {};
  // C:\APP\RUN.EXE gives C:\APP. A path that is only a file name has no backslash and gives "".
  size_t cut = p->dos_path.rfind('\\');
  return cut == std::string::npos ? std::string() : p->dos_path.substr(0, cut);
}

std::string join(const std::string& dir, std::string_view file) {
  std::string s = dir;
  if (!s.empty() && s.back() != '\\') s += '\\';
  s += file;
  return s;
}

const VokExport* find_export(const VokModuleImage* image, LPCSTR proc) {
  if (!image || !image->exports || !proc) return nullptr;
  const VokExport* begin = image->exports;
  const VokExport* end = begin + image->export_count;
  // An ordinal travels in the pointer value itself, so it has to be recognised before proc is read
  // as a string. Ordinal 0 matches nothing.
  if (IS_INTRESOURCE(proc)) {
    WORD ordinal = LOWORD(proc);
    if (ordinal == 0) return nullptr;
    for (const VokExport* e = begin; e != end; ++e)
      if (e->ordinal == ordinal) return e;
    return nullptr;
  }
  // The exact pass comes first so that exports differing only in case stay separate: with Draw and
  // DRAW in the table, asking for DRAW finds the second. Other spellings take the first match
  // without regard to case.
  for (const VokExport* e = begin; e != end; ++e)
    if (e->name && std::strcmp(e->name, proc) == 0) return e;
  for (const VokExport* e = begin; e != end; ++e)
    if (e->name && casemap::equal_nocase(e->name, proc)) return e;
  return nullptr;
}

bool is_hidden(const Module& m, const VokExport* e) {
  for (const HiddenExport& hidden : state().hidden) {
    if (hidden.module != m.name) continue;
    LPCSTR wanted = hidden.name.empty() ? MAKEINTRESOURCE(hidden.ordinal) : hidden.name.c_str();
    // Compares the export entry found, not the text asked for, so hiding an export by name also
    // hides it from a lookup by ordinal, and the other way round.
    if (find_export(m.image, wanted) == e) return true;
  }
  return false;
}

}  // namespace

State& state() {
  // Allocated once and never deleted, so image unregistration and the exit hook can still use it
  // while static objects are being destroyed.
  static State* s = [] {
    auto* st = new State;
    add_builtins(*st);
    return st;
  }();
  return *s;
}

Module* module_of(uint16_t h) { return state().modules.get(h); }

uint16_t handle_value(HINSTANCE h) {
  ULONG_PTR v = reinterpret_cast<ULONG_PTR>(h);
  return v > 0xFFFF ? 0 : uint16_t(v);
}

// Returns a view into path, so the caller's string must stay alive and unchanged while it is used.
// Both separators and the colon end the directory part.
std::string_view file_part(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string module_name_of(std::string_view path) {
  std::string_view file = file_part(path);
  size_t dot = file.rfind('.');
  // Only the last extension goes: my.lib.dll becomes MY.LIB.
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return casemap::upper(file);
}

uint16_t find_loaded(std::string_view upper_name) {
  uint16_t found = 0;
  state().modules.for_each([&](uint16_t h, const Module& m) {
    if (found || m.freeing) return;
    // The file name counts as well, so KRNL386 finds the built-in KERNEL. The argument must
    // already be upper case. Modules being freed are passed over, so a WEP cannot get its own
    // module back.
    if (m.name == upper_name || module_name_of(m.file_name) == upper_name) found = h;
  });
  return found;
}

uint16_t add_module(std::unique_ptr<Module> m) {
  // Worked out before m is moved away. A module with a pending LibMain joins load_order only when
  // run_lib_main succeeds, and built-ins never join, so exit_modules calls no WEP for them.
  bool complete = !m->lib_main_pending && m->kind != ModuleKind::Builtin;
  uint16_t h = state().modules.add(std::move(m));
  if (h && complete) state().load_order.push_back(h);
  return h;
}

// Takes the module out of the table and clears what refers to it: load order, registration and
// program handle. Ownership passes to the caller, who must also call dlclose if the module has a
// dl handle.
std::unique_ptr<Module> remove_module(uint16_t h) {
  State& s = state();
  std::unique_ptr<Module> m = s.modules.take(h);
  if (!m) return m;
  std::erase(s.load_order, h);
  for (Registration& r : s.registry)
    if (r.module == h) r.module = 0;
  if (s.program == h) s.program = 0;
  return m;
}

bool run_lib_main(uint16_t h) {
  Module* m = module_of(h);
  if (!m || !m->lib_main_pending) return true;
  // Cleared before the call, so a LibMain that loads its own module again does not start a second
  // time.
  m->lib_main_pending = false;
  // Copied because LibMain may free the module, and the log lines below still need the name.
  std::string name = m->name;
  int r = 0;
  try {
    r = m->image->lib_main(vok_make_handle<HINSTANCE>(h), 0, 0, empty_command_line());
  } catch (...) {
    WIN_LOG("module", "libmain %s threw", name.c_str());
  }
  WIN_LOG("module", "libmain %s %d", name.c_str(), r);
  if (r == 0) return false;
  // Added after LibMain returns: libraries it loaded itself are already in the list, so the
  // reverse walk at exit ends this module before them. The lookup is repeated in case LibMain
  // removed the module.
  if (module_of(h)) state().load_order.push_back(h);
  return true;
}

std::string dos_path_of(const std::string& linux_path) {
  if (linux_path.empty()) return {};
  std::string dos = dos::to_dos_path(linux_path);
  // A path reached through a link may lie on no drive while its real location does, so the
  // resolved path is tried second.
  if (dos.empty())
    if (auto real = env().real_path(linux_path)) dos = dos::to_dos_path(*real);
  return dos;
}

void ensure_exit_hook() {
  State& s = state();
  // One registration is enough, because exit_modules walks whatever load_order holds at that time.
  if (s.exit_hook) return;
  s.exit_hook = true;
  (void)log::enabled("module");  // the log outlives the hook
  std::atexit([] { win::exit_modules(); });
}

}  // namespace win::module_detail

using namespace win;
using namespace win::module_detail;

void vok_register_module_image(const VokModuleImage* image) { register_image(image, false); }
void vok_register_program_image(const VokModuleImage* image) { register_image(image, true); }
void vok_unregister_module_image(const VokModuleImage* image) { unregister_image(image); }

HINSTANCE LoadLibrary(LPCSTR lpLibFileName) {
  State& s = state();
  // The pointer may be a small integer, so it is checked before the string is read.
  if (!lpLibFileName || IS_INTRESOURCE(lpLibFileName) || !*lpLibFileName)
    return fail("", VOK_LOAD_FILE_NOT_FOUND);
  std::string given = lpLibFileName;
  std::string_view file = file_part(given);
  if (file.empty()) return fail(given, VOK_LOAD_FILE_NOT_FOUND);
  if (file.find('.') == std::string_view::npos) given += ".DLL";
  // Appending the extension may have moved the string's storage, which would leave the earlier
  // view dangling.
  file = file_part(given);
  std::string name = module_name_of(given);

  // Checked before the table, so an injected error also hits a module that is already loaded.
  if (auto it = s.injected.find(name); it != s.injected.end()) return fail(name, it->second);
  // Identity is the base name alone: once GRID is loaded, a path to a GRID.DLL in another
  // directory returns the loaded one.
  if (uint16_t h = find_loaded(name)) {
    // A module bound at link time whose LibMain has not run yet (no process entry) finishes now.
    if (!run_lib_main(h)) return fail(name, VOK_LOAD_INIT_FAILED);
    ++module_of(h)->usage;
    WIN_LOG("module", "load %s %u", name.c_str(), h);
    return vok_make_handle<HINSTANCE>(h);
  }

  if (has_directory(given)) {
    dos::ResolveResult r = dos::resolve(given);
    if (!r.ok())
      return fail(name, r.dos_error == dos::ERR_PATH_NOT_FOUND || r.dos_error == dos::ERR_INVALID_DRIVE ||
                                r.dos_error == dos::ERR_NOT_READY
                            ? VOK_LOAD_PATH_NOT_FOUND
                            : VOK_LOAD_FILE_NOT_FOUND);
    if (!r.path.exists || r.path.is_dir) return fail(name, VOK_LOAD_FILE_NOT_FOUND);
    return load_file(name, r.path);
  }
  // The program's directory comes first, then the system and Windows directories. The first
  // existing file decides: if it fails to load, its error is returned and the search does not go
  // on.
  for (const std::string& dir : {program_directory(), machine().system_dir, machine().windows_dir}) {
    if (dir.empty()) continue;
    dos::ResolveResult r = dos::resolve(join(dir, file));
    if (r.ok() && r.path.exists && !r.path.is_dir) return load_file(name, r.path);
  }
  return fail(name, VOK_LOAD_FILE_NOT_FOUND);
}

void FreeLibrary(HINSTANCE hLibModule) {
  uint16_t h = handle_value(hLibModule);
  Module* m = module_of(h);
  if (!m || m->freeing) {
    WIN_LOG("module", "free: invalid handle %u", h);
    return;
  }
  if (m->usage > 1) {
    --m->usage;
    return;
  }
  // Bound and built-in modules stay in the table at their last usage, without a WEP.
  if (m->kind != ModuleKind::Loaded) return;
  // From here find_loaded skips the module and a nested FreeLibrary is refused, so its WEP can
  // neither revive it nor free it twice.
  m->freeing = true;
  m->usage = 0;
  std::string name = m->name;
  if (!m->wep_done && m->image->wep) {
    m->wep_done = true;
    WIN_LOG("module", "wep %s %d", name.c_str(), WEP_FREE_DLL);
    call_wep(*m, WEP_FREE_DLL);
  }
  // Removed before dlclose, so that unregister_image finds no module left to remove. The object
  // itself goes last, since the WEP and the image live in it.
  std::unique_ptr<Module> gone = remove_module(h);
  WIN_LOG("module", "free %s", name.c_str());
  if (gone && gone->dl) dlclose(gone->dl);
}

FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR lpProcName) {
  uint16_t h = handle_value(hModule);
  // A failed LoadLibrary returns its error code as a handle, and that must not be looked up as a
  // module.
  if (h < 32) return nullptr;
  Module* m = module_of(h);
  if (!m) return nullptr;
  const VokExport* e = find_export(m->image, lpProcName);
  if (!e || is_hidden(*m, e)) return nullptr;
  return reinterpret_cast<FARPROC>(e->address);
}

// Directory and extension are dropped, so C:\APP\GRID.DLL and grid ask for the same module. The
// usage count does not change, and a module that is not found gives a null handle.
HMODULE GetModuleHandle(LPCSTR lpModuleName) {
  if (!lpModuleName || IS_INTRESOURCE(lpModuleName)) return nullptr;
  std::string name = module_name_of(lpModuleName);
  if (name.empty()) return nullptr;
  return vok_make_handle<HMODULE>(find_loaded(name));
}

int GetModuleFileName(HINSTANCE hModule, LPSTR lpFilename, int nSize) {
  Module* m = module_of(handle_value(hModule));
  if (!m || !lpFilename || nSize < 1) return 0;
  std::string path = m->kind == ModuleKind::Builtin ? join(machine().system_dir, m->file_name)
                                                    : m->dos_path;
  // nSize includes the terminator: with 8, at most 7 characters are copied, the 0 follows, and 7
  // is returned for a longer path.
  size_t n = std::min(path.size(), size_t(nSize - 1));
  std::memcpy(lpFilename, path.data(), n);
  lpFilename[n] = 0;
  return int(n);
}

int GetModuleUsage(HINSTANCE hModule) {
  Module* m = module_of(handle_value(hModule));
  return m ? m->usage : 0;
}

// Returns the previous mode so that a caller can put it back afterwards.
UINT SetErrorMode(UINT fuErrorMode) {
  State& s = state();
  UINT previous = s.error_mode;
  s.error_mode = fuErrorMode;
  WIN_LOG("module", "error mode %#x", fuErrorMode);
  return previous;
}

HTASK GetCurrentTask(void) {
  State& s = state();
  // The task is created at the first query, and again after reset_modules has cleared the table.
  // It takes the program's handle as it is at that moment.
  if (!s.tasks.get(s.task)) {
    auto t = std::make_unique<Task>();
    t->instance = s.program;
    s.task = s.tasks.add(std::move(t));
  }
  return vok_make_handle<HTASK>(s.task);
}

namespace win {

const VokModuleImage* module_image(HINSTANCE h) {
  Module* m = module_of(handle_value(h));
  return m ? m->image : nullptr;
}

std::string module_name(HINSTANCE h) {
  Module* m = module_of(handle_value(h));
  return m ? m->name : std::string();
}

// The name is reduced as in LoadLibrary, so grid.dll and GRID set the same entry. Error 0 removes
// it.
void inject_load_error(std::string_view name, uint16_t error) {
  std::string key = module_name_of(name);
  if (error == 0) state().injected.erase(key);
  else state().injected[key] = error;
}

// The module need not be loaded yet: the entry is matched by name at each GetProcAddress. Entries
// add up until reset_modules.
void hide_export(std::string_view name, LPCSTR name_or_ordinal) {
  if (!name_or_ordinal) return;
  HiddenExport e;
  e.module = module_name_of(name);
  if (IS_INTRESOURCE(name_or_ordinal)) e.ordinal = LOWORD(name_or_ordinal);
  else e.name = name_or_ordinal;
  state().hidden.push_back(std::move(e));
}

bool run_pending_lib_mains() {
  // Handles are gathered first because a LibMain may add or remove modules, which must not happen
  // during the walk. One that has finished in the meantime simply counts as done.
  std::vector<uint16_t> bound;
  state().modules.for_each([&](uint16_t v, const Module& m) {
    if (m.kind == ModuleKind::Bound && m.lib_main_pending) bound.push_back(v);
  });
  for (uint16_t v : bound) {
    if (!run_lib_main(v)) {
      WIN_LOG("module", "bound %s failed to initialise", module_name(vok_make_handle<HINSTANCE>(v)).c_str());
      return false;
    }
  }
  return true;
}

void exit_modules() {
  State& s = state();
  // Works on a copy, since a WEP may free or load libraries and so change load_order. Handles that
  // have gone by their turn are skipped, and a module loaded by a WEP is not visited.
  std::vector<uint16_t> order = s.load_order;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Module* m = module_of(*it);
    if (!m || m->wep_done) continue;
    // Set before the call, so a module gets at most one WEP even if this function runs again.
    m->wep_done = true;
    if (!m->image || !m->image->wep) continue;
    WIN_LOG("module", "wep %s %d", m->name.c_str(), WEP_SYSTEM_EXIT);
    call_wep(*m, WEP_SYSTEM_EXIT);
  }
}

void reset_modules() {
  State& s = state();
  // Modules loaded by LoadLibrary end as at process exit, newest first.
  std::vector<uint16_t> order = s.load_order;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Module* m = module_of(*it);
    // Bound modules are left out because they are set up again below and their objects stay
    // loaded.
    if (!m || m->kind != ModuleKind::Loaded || m->wep_done) continue;
    m->wep_done = true;
    if (m->image && m->image->wep) {
      WIN_LOG("module", "wep %s %d", m->name.c_str(), WEP_SYSTEM_EXIT);
      call_wep(*m, WEP_SYSTEM_EXIT);
    }
  }
  std::vector<void*> handles;
  std::vector<uint16_t> loaded;
  s.modules.for_each([&](uint16_t h, const Module& m) {
    if (m.kind == ModuleKind::Loaded) loaded.push_back(h);
  });
  // Unload in reverse handle order: later modules may hold earlier ones.
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
    std::unique_ptr<Module> m = remove_module(*it);
    if (m && m->dl) handles.push_back(m->dl);
  }
  // Closed only after every loaded module has left the table, because unloading can call
  // unregister_image, which also erases registry entries.
  for (void* dl : handles) dlclose(dl);

  // Built-ins and bound modules again, with the values they had at start.
  std::vector<std::pair<uint16_t, bool>> bound;  // old handle, LibMain still pending
  // Read before the table is cleared, since the pending flag lives in the module. Libraries
  // removed above have 0 in their registration by now and drop out.
  for (Registration& r : s.registry) {
    if (Module* m = module_of(r.module)) bound.emplace_back(r.module, m->lib_main_pending);
  }
  std::map<uint16_t, bool> pending(bound.begin(), bound.end());
  s.modules.clear();
  s.tasks.clear();
  s.load_order.clear();
  s.task = 0;
  s.program = 0;
  dos::select_task(0);
  add_builtins(s);
  for (Registration& r : s.registry) {
    if (r.program) continue;
    // Looked up by the old handle before that is set to 0; add_bound then stores the new one. A
    // LibMain that has already run is not marked pending again.
    auto it = pending.find(r.module);
    r.module = 0;
    if (it != pending.end()) add_bound(r, it->second);
  }
  s.injected.clear();
  s.hidden.clear();
  s.error_mode = 0;
  s.instance_lock.reset();
}

}  // namespace win
