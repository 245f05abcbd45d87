/*
 * Tests of module loading and program start-up, run against a throwaway drive C. The fixture
 * points the global machine settings at a temporary directory, and each test copies built
 * libraries into it under the names it needs. Those libraries log a line when their LibMain or WEP
 * runs, so the order of lines in the "fixture" log is the evidence for load and unload order.
 * Module table, machine and log are process-wide, so they are reset around each test. The later
 * tests run a program in-process and record its steps in static fields, and the last one starts a
 * real executable.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/dde.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/module.h"
#include "winplat/program.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// A LoadLibrary result below 32 is an error code in the shape of a handle. Tests therefore compare
// the number: at least 32 for success, the exact code for a failure.
UINT_PTR value(HINSTANCE h) { return (UINT_PTR)h; }

// F must be the true signature of the export, since nothing checks it and a call through a wrong
// type is undefined.
template <class F>
F proc(FARPROC p) {
  // The step through void* drops the old function type, so the compiler does not compare the two
  // signatures.
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

// The string is built from the returned length, not from the terminator, so a result of 0 for an
// unknown handle gives an empty string and the buffer is not read.
std::string module_path(HINSTANCE h) {
  char buf[144];
  int n = GetModuleFileName(h, buf, sizeof buf);
  return std::string(buf, n);
}

// A machine in a temporary directory: C:\WINDOWS, C:\WINDOWS\SYSTEM and the program directory C:\VOK.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vok-module-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    // C/OTHER lies on the drive but outside the search order, for the tests of names that must not
    // be found.
    for (const char* d : {"C/WINDOWS/SYSTEM", "C/VOK", "C/OTHER"}) fs::create_directories(m_root / d);
    // The reset comes first, since it would wipe the settings that follow.
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    // Drives are indexed from A: 'C' - 'A' is 2, and that slot gets the Linux directory that
    // stands for C:\.
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.windows_dir = "C:\\WINDOWS";
    mc.system_dir = "C:\\WINDOWS\\SYSTEM";
    mc.program_dir = "C:\\VOK";
    // Planted instances are kept under the run directory. A private one keeps them from being seen
    // by other tests or by programs on the host.
    mc.run_dir = (m_root / "run").string();
    win::reset_modules();
    // The log is cleared after the module reset, so lines written by that reset do not count in
    // the test.
    win::log::reset();
    win::log::enable("fixture");
  }

  void TearDown() override {
    // Modules are dropped while the machine and the files they were loaded from still exist.
    win::reset_modules();
    win::reset_machine();
    win::log::reset();
    fs::remove_all(m_root);
  }

  // Copies a built fixture module into a directory of drive C under a given name.
  void install(const char* built, const char* dir, const char* as) {
    const char* bin = std::getenv("VOK_BIN_DIR");
    // A failed ASSERT leaves this helper and not the calling test, which then goes on to its own
    // checks.
    ASSERT_NE(bin, nullptr);
    fs::copy_file(fs::path(bin) / built, m_root / "C" / dir / as, fs::copy_options::overwrite_existing);
  }

  Lines fixture_log() { return win::log::lines("fixture"); }

  fs::path m_root;
};

// The file is stored as ModTest.Dll and asked for in other cases; the path and the module name
// come back in upper case.
TEST_F(ModuleTest, LoadsByAnyCaseAndAnswersByOrdinalAndName) {
  install("MODTEST.DLL", "VOK", "ModTest.Dll");
  HINSTANCE h = LoadLibrary("modtest.dll");
  ASSERT_GE(value(h), 32u);
  EXPECT_EQ(LoadLibrary("MODTEST"), h);  // ".DLL" added; already loaded
  // Each successful LoadLibrary of the same module adds one to its count: two calls, one module,
  // usage 2.
  EXPECT_EQ(GetModuleUsage(h), 2);
  EXPECT_EQ(fixture_log(), Lines{"MODTEST.DLL libmain"});  // LibMain once
  // The match is on the file name alone: the directory given here does not exist, and the module
  // is still found.
  EXPECT_EQ(GetModuleHandle("C:\\ELSEWHERE\\modtest.DLL"), h);
  EXPECT_EQ(module_path(h), "C:\\VOK\\MODTEST.DLL");
  EXPECT_EQ(win::module_name(h), "MODTEST");

  // MAKEINTRESOURCE puts the ordinal in the low word of a pointer. GetProcAddress takes such a
  // small value for an ordinal and anything else for a name.
  auto add = proc<int (*)(int, int)>(GetProcAddress(h, MAKEINTRESOURCE(2)));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ((void*)GetProcAddress(h, "ModAdd"), (void*)add);
  EXPECT_EQ((void*)GetProcAddress(h, "MODADD"), (void*)add);
  // An export can be data as well. The result is then the address of a variable and must not be
  // called.
  int* data = (int*)GetProcAddress(h, "ModValue");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, 43);  // LibMain ran once
  // An exact match wins over one without case; otherwise the first in the table.
  EXPECT_EQ(proc<int (*)()>(GetProcAddress(h, "PROBE"))(), 5);
  EXPECT_EQ(proc<int (*)()>(GetProcAddress(h, "Probe"))(), 4);
  // "probe" has no exact match, so the search without case decides, and it meets "Probe" before
  // "PROBE".
  EXPECT_EQ(proc<int (*)()>(GetProcAddress(h, "probe"))(), 4);

  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(9)), nullptr);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(0)), nullptr);
  EXPECT_EQ(GetProcAddress(h, "Missing"), nullptr);
  // An error code used as a handle, and a handle that no load gave out, both answer null.
  EXPECT_EQ(GetProcAddress((HINSTANCE)11, MAKEINTRESOURCE(2)), nullptr);
  EXPECT_EQ(GetProcAddress(vok_make_handle<HINSTANCE>(0x0FF0), MAKEINTRESOURCE(2)), nullptr);
}

TEST_F(ModuleTest, ModuleFileNameIsCutToTheBuffer) {
  install("MODTEST.DLL", "VOK", "MODTEST.DLL");
  HINSTANCE h = LoadLibrary("MODTEST.DLL");
  // Filled with x so that the terminator checked below must have been written by the call.
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(GetModuleFileName(h, buf, 4), 3);
  EXPECT_STREQ(buf, "C:\\");
  // With size 0 there is no room even for the terminator.
  EXPECT_EQ(GetModuleFileName(h, buf, 0), 0);
  EXPECT_EQ(GetModuleFileName(vok_make_handle<HINSTANCE>(0x0FF0), buf, 8), 0);
}

// Each row puts copies of one file in some directories and tells which copy must be loaded, read
// back from the module's own path.
TEST_F(ModuleTest, SearchesProgramSystemThenWindowsDirectoryOrTheGivenPath) {
  struct Case {
    std::vector<const char*> dirs;  // where MODTEST.DLL lies
    const char* name;
    // 2 means the file is missing in a directory that exists; 3 means the directory or the drive
    // itself is missing.
    UINT_PTR error;                 // 0: loads
    const char* path;               // then from here
  } cases[] = {
      {{"WINDOWS"}, "modtest.dll", 0, "C:\\WINDOWS\\MODTEST.DLL"},
      {{"WINDOWS", "WINDOWS/SYSTEM"}, "modtest.dll", 0, "C:\\WINDOWS\\SYSTEM\\MODTEST.DLL"},
      {{"WINDOWS/SYSTEM", "VOK"}, "modtest.dll", 0, "C:\\VOK\\MODTEST.DLL"},
      // Other directories (the current one included) are not searched.
      {{"OTHER"}, "modtest.dll", 2, ""},
      {{"OTHER"}, "c:\\other\\MODTEST.DLL", 0, "C:\\OTHER\\MODTEST.DLL"},
      {{"OTHER"}, "C:/Other/ModTest", 0, "C:\\OTHER\\MODTEST.DLL"},
      {{"OTHER"}, "C:\\OTHER\\NONE.DLL", 2, ""},
      {{"OTHER"}, "C:\\NOWHERE\\MODTEST.DLL", 3, ""},
      {{"OTHER"}, "Q:\\MODTEST.DLL", 3, ""},
      {{}, "", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies left by the row before would change the search, so all four directories are emptied.
    // Removing a file that is not there is no error.
    for (const char* d : {"WINDOWS", "WINDOWS/SYSTEM", "VOK", "OTHER"})
      fs::remove(m_root / "C" / d / "MODTEST.DLL");
    for (const char* d : c.dirs) install("MODTEST.DLL", d, "MODTEST.DLL");
    HINSTANCE h = LoadLibrary(c.name);
    if (c.error) {
      EXPECT_EQ(value(h), c.error);
    } else {
      ASSERT_GE(value(h), 32u);
      EXPECT_EQ(module_path(h), c.path);
    }
    // A module still loaded would be found by name in the next row, and no directory would be
    // searched.
    win::reset_modules();
  }
  EXPECT_EQ(value(LoadLibrary(nullptr)), 2u);
}

// Each broken file fails at a different stage: finding the file, reading its header, binding its
// imports, or running its LibMain.
TEST_F(ModuleTest, FailuresGiveTheirCodesAndLeaveNothingLoaded) {
  install("BADINIT.DLL", "VOK", "BADINIT.DLL");
  install("MODIMP.DLL", "VOK", "MODIMP.DLL");
  install("PLAIN.DLL", "VOK", "PLAIN.DLL");
  install("MODTEST.DLL", "VOK", "MODTEST.DLL");
  // The unnamed stream is destroyed at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(m_root / "C/VOK/TEXT.DLL") << "not a module";
  // Our ELF header, then nothing; and a whole module of another machine.
  install("MODTEST.DLL", "VOK", "SHORT.DLL");
  // 64 bytes is the size of a 64-bit ELF header, so the file ends just where the header does.
  fs::resize_file(m_root / "C/VOK/SHORT.DLL", 64);
  install("MODTEST.DLL", "VOK", "I386.DLL");
  {
    // Opened for both reading and writing, the copy is edited in place and not truncated. The
    // inner block closes the stream, which flushes the bytes before the load.
    std::fstream f(m_root / "C/VOK/I386.DLL", std::ios::in | std::ios::out | std::ios::binary);
    // In an ELF header e_machine is the two-byte field at offset 18, here written low byte first.
    f.seekp(18);
    f.put(3).put(0);  // e_machine: EM_386
  }
  struct Case {
    const char* name;
    UINT_PTR error;
  } cases[] = {
      {"ABSENT.DLL", 2},
      {"TEXT.DLL", 11},     // not ELF
      {"PLAIN.DLL", 11},    // ELF without a module image
      {"SHORT.DLL", 11},
      {"I386.DLL", 11},
      {"BADINIT.DLL", 20},  // LibMain returned 0
      {"MODIMP.DLL", 20},   // an import is missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value(LoadLibrary(c.name)), c.error);
    // Even where LibMain has already run, as in BADINIT.DLL, the failed load must take its entry
    // out of the module table again.
    EXPECT_EQ(GetModuleHandle(c.name), nullptr);
  }

  // Injected errors win over the file and over a loaded module.
  win::inject_load_error("modtest.dll", 11);
  EXPECT_EQ(value(LoadLibrary("MODTEST.DLL")), 11u);
  // The name matches whatever its case and with or without ".DLL", so this replaces the injection
  // above; an error of 0 lifts it.
  win::inject_load_error("MODTEST", 0);
  HINSTANCE h = LoadLibrary("MODTEST.DLL");
  ASSERT_GE(value(h), 32u);
  win::inject_load_error("MODTEST", 2);
  EXPECT_EQ(value(LoadLibrary("MODTEST.DLL")), 2u);
  // A load refused by injection leaves the count alone: one good load, usage 1.
  EXPECT_EQ(GetModuleUsage(h), 1);
}

TEST_F(ModuleTest, FreeLibraryRunsWepAtTheLastFreeAndInvalidatesTheHandle) {
  install("MODTEST.DLL", "VOK", "MODTEST.DLL");
  HINSTANCE h = LoadLibrary("MODTEST.DLL");
  ASSERT_GE(value(h), 32u);
  ASSERT_EQ(LoadLibrary("modtest.dll"), h);
  // Two loads need two frees. The first takes the count from 2 to 1, so no WEP line appears yet.
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 1);
  EXPECT_EQ(fixture_log(), Lines{"MODTEST.DLL libmain"});
  FreeLibrary(h);
  // The number after "wep" is the argument it was given: 0 when the module is freed, 1 when the
  // program exits.
  EXPECT_EQ(fixture_log(), (Lines{"MODTEST.DLL libmain", "MODTEST.DLL wep 0"}));
  // The old handle stays recognisable as dead: usage 0, no exports and no image.
  EXPECT_EQ(GetModuleUsage(h), 0);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(2)), nullptr);
  EXPECT_EQ(GetModuleHandle("MODTEST"), nullptr);
  EXPECT_EQ(win::module_image(h), nullptr);
  FreeLibrary(h);  // ignored
  FreeLibrary(nullptr);

  // Loading it again makes a fresh module with its own LibMain.
  HINSTANCE again = LoadLibrary("MODTEST.DLL");
  ASSERT_GE(value(again), 32u);
  // A new handle value means that a stale copy of the old one cannot reach the new module by
  // accident.
  EXPECT_NE(again, h);
  EXPECT_EQ(fixture_log().back(), "MODTEST.DLL libmain");
}

// USER, KERNEL and GDI are present without a load and start at usage 1; freeing them at that count
// changes nothing.
TEST_F(ModuleTest, BuiltinsAreLoadedAndNeverDropBelowOne) {
  for (const char* name : {"USER", "KERNEL", "GDI"}) {
    SCOPED_TRACE(name);
    HMODULE h = GetModuleHandle(name);
    ASSERT_GE(value(h), 32u);
    EXPECT_EQ(GetModuleUsage(h), 1);
    FreeLibrary(h);
    EXPECT_EQ(GetModuleUsage(h), 1);
  }
  HMODULE user = GetModuleHandle("user");
  // No USER.EXE exists on the test drive, so the answer must come from the module table. The load
  // is counted all the same.
  EXPECT_EQ(LoadLibrary("user.exe"), user);
  EXPECT_EQ(GetModuleUsage(user), 2);
  EXPECT_EQ(module_path(user), "C:\\WINDOWS\\SYSTEM\\USER.EXE");
  // Module name and file name can differ: KERNEL lives in KRNL386.EXE.
  EXPECT_EQ(module_path(GetModuleHandle("KERNEL")), "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE");
  EXPECT_EQ(GetProcAddress(user, "Anything"), nullptr);
}

// The two files have the same bytes, so the module name must come from the file name. Two names
// give two modules, each with its own LibMain run.
TEST_F(ModuleTest, CopiesOfOneFileAreSeparateModules) {
  install("MODTEST.DLL", "VOK", "IDX1.DLL");
  install("MODTEST.DLL", "VOK", "Idx2.dll");
  HINSTANCE a = LoadLibrary("IDX1.DLL");
  HINSTANCE b = LoadLibrary("idx2.dll");
  ASSERT_GE(value(a), 32u);
  ASSERT_GE(value(b), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(win::module_name(a), "IDX1");
  EXPECT_EQ(win::module_name(b), "IDX2");
  int* va = (int*)GetProcAddress(a, MAKEINTRESOURCE(3));
  int* vb = (int*)GetProcAddress(b, MAKEINTRESOURCE(3));
  ASSERT_NE(va, nullptr);
  EXPECT_NE(va, vb);  // each has its own data
  EXPECT_EQ(fixture_log(), (Lines{"IDX1.DLL libmain", "IDX2.DLL libmain"}));
}

TEST_F(ModuleTest, WepAtExitRunsInReverseOrderOfCompletedLoads) {
  install("MODTEST.DLL", "VOK", "MODTEST.DLL");
  install("MODNEST.DLL", "VOK", "MODNEST.DLL");
  install("MODTEST.DLL", "VOK", "IDX1.DLL");
  // MODNEST's LibMain loads MODTEST, which completes first.
  ASSERT_GE(value(LoadLibrary("MODNEST.DLL")), 32u);
  ASSERT_GE(value(LoadLibrary("IDX1.DLL")), 32u);
  // Exit runs each WEP that is due. The second call and the reset after it must add no lines.
  win::exit_modules();
  win::exit_modules();  // each WEP once
  win::reset_modules();
  // LibMain lines appear in the order of starting, with MODNEST first. Loads complete in the order
  // MODTEST, MODNEST, IDX1, and the WEPs run in the reverse of that, so MODNEST can still use
  // MODTEST in its own WEP.
  EXPECT_EQ(fixture_log(), (Lines{"MODNEST.DLL libmain", "MODTEST.DLL libmain", "IDX1.DLL libmain",
                                  "IDX1.DLL wep 1", "MODNEST.DLL wep 1", "MODTEST.DLL wep 1"}));
}

TEST_F(ModuleTest, ANestedModuleIsFreedByItsUsersWep) {
  install("MODTEST.DLL", "VOK", "MODTEST.DLL");
  install("MODNEST.DLL", "VOK", "MODNEST.DLL");
  HINSTANCE nest = LoadLibrary("MODNEST.DLL");
  ASSERT_GE(value(nest), 32u);
  HINSTANCE inner = GetModuleHandle("MODTEST");
  ASSERT_GE(value(inner), 32u);
  // MODNEST holds the one reference to MODTEST and gives it up in its WEP. MODTEST's count then
  // drops from 1 to 0, so its WEP line follows.
  FreeLibrary(nest);
  EXPECT_EQ(GetModuleUsage(inner), 0);
  EXPECT_EQ(fixture_log(), (Lines{"MODNEST.DLL libmain", "MODTEST.DLL libmain", "MODNEST.DLL wep 0",
                                  "MODTEST.DLL wep 0"}));
}

// MODBIND needs MODTEST as a linked library, so loading the first brings in the second without a
// LoadLibrary call for it.
TEST_F(ModuleTest, AModuleBoundAtLinkTimeIsAlreadyLoaded) {
  install("MODBIND.DLL", "VOK", "MODBIND.DLL");
  HINSTANCE bind = LoadLibrary("MODBIND.DLL");
  ASSERT_GE(value(bind), 32u);
  HINSTANCE bound = GetModuleHandle("MODTEST");
  ASSERT_GE(value(bound), 32u);
  EXPECT_EQ(fixture_log(), Lines{"MODTEST.DLL libmain"});
  EXPECT_EQ(LoadLibrary("modtest.dll"), bound);
  EXPECT_EQ(GetModuleUsage(bound), 2);
  FreeLibrary(bound);
  FreeLibrary(bound);
  // The link-time reference counts as 1 and LoadLibrary made it 2. Two frees still leave 1,
  // because FreeLibrary cannot give up the reference that MODBIND holds.
  EXPECT_EQ(GetModuleUsage(bound), 1);
  // It goes with the module that brought it.
  FreeLibrary(bind);
  EXPECT_EQ(GetModuleHandle("MODTEST"), nullptr);
}

// Hiding works on the export itself and not on the name used to hide it: hiding ordinal 2 also
// makes "ModAdd" unreachable.
TEST_F(ModuleTest, HiddenExportsAreMissedByOrdinalAndByName) {
  install("MODTEST.DLL", "VOK", "MODTEST.DLL");
  HINSTANCE h = LoadLibrary("MODTEST.DLL");
  win::hide_export("MODTEST", MAKEINTRESOURCE(2));
  win::hide_export("modtest.dll", "probe");  // hides what "probe" finds: ordinal 4
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(2)), nullptr);
  EXPECT_EQ(GetProcAddress(h, "ModAdd"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "Probe"), nullptr);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(4)), nullptr);
  // "PROBE" is an export of its own and stays visible, although it differs from the hidden one
  // only in case.
  EXPECT_NE(GetProcAddress(h, "PROBE"), nullptr);
  EXPECT_NE(GetProcAddress(h, MAKEINTRESOURCE(3)), nullptr);
  // The reset forgets the hidden exports and unloads the module, so the handle has to be fetched
  // again.
  win::reset_modules();
  h = LoadLibrary("MODTEST.DLL");
  EXPECT_NE(GetProcAddress(h, MAKEINTRESOURCE(2)), nullptr);
}

TEST_F(ModuleTest, ErrorModeIsRecorded) {
  EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX), 0u);
  // Each call returns the mode set before it. This one also puts the mode back to 0 for later
  // tests.
  EXPECT_EQ(SetErrorMode(0), (UINT)SEM_NOOPENFILEERRORBOX);
}

// The in-process program: the start-up table around WinMain.
struct ProgramRun {
  static inline Lines steps;
  static inline bool fail_b = false;
  static inline HINSTANCE instance, prev;
  static inline std::string cmd;
  static inline int show;
};

BOOL start_a() { ProgramRun::steps.push_back("start a"); return TRUE; }
void exit_a() { ProgramRun::steps.push_back("exit a"); }
BOOL start_b() {
  ProgramRun::steps.push_back("start b");
  // The step is recorded before the result, so a failed start-up still shows in the list.
  return !ProgramRun::fail_b;
}
void exit_b() { ProgramRun::steps.push_back("exit b"); }
BOOL start_c() { ProgramRun::steps.push_back("start c"); return TRUE; }

// A row of nulls ends the table. An entry may have no exit function, as "c" does.
const VOKSTARTUP kTable[] = {
    {"a", start_a, exit_a},
    {"b", start_b, exit_b},
    {"c", start_c, nullptr},
    {nullptr, nullptr, nullptr},
};

int test_win_main(HINSTANCE h, HINSTANCE prev, LPSTR cmd, int show) {
  ProgramRun::steps.push_back("winmain");
  ProgramRun::instance = h;
  ProgramRun::prev = prev;
  // Copied into a string, so the text can be checked after the run whatever becomes of the buffer.
  ProgramRun::cmd = cmd;
  ProgramRun::show = show;
  return -1;
}

TEST_F(ModuleTest, ProgramRunsStartupsWinMainAndExitsInOrder) {
  win::ProgramLaunch launch;
  // No such file is created. The path is enough to give the program its module name and its DOS
  // path.
  launch.linux_path = (m_root / "C/VOK/Vok.exe").string();
  launch.startup = kTable;
  launch.win_main = test_win_main;
  launch.command_line = "-x file";
  ProgramRun::steps.clear();
  ProgramRun::fail_b = false;
  // In-process, WinMain's result comes back whole; it is cut to a byte when a process exits with
  // it.
  EXPECT_EQ(win::run_program(launch), -1);
  // Exits run in reverse order of the start-ups, and "c" is passed over because it has none.
  EXPECT_EQ(ProgramRun::steps,
            (Lines{"start a", "start b", "start c", "winmain", "exit b", "exit a"}));
  ASSERT_GE(value(ProgramRun::instance), 32u);
  EXPECT_EQ(ProgramRun::instance, win::program_instance());
  EXPECT_EQ(module_path(ProgramRun::instance), "C:\\VOK\\VOK.EXE");
  EXPECT_EQ(GetModuleHandle("VOK"), ProgramRun::instance);
  EXPECT_EQ(ProgramRun::prev, nullptr);
  EXPECT_EQ(ProgramRun::cmd, "-x file");
  EXPECT_EQ(ProgramRun::show, 1);
  HTASK task = GetCurrentTask();
  EXPECT_NE(task, nullptr);
  EXPECT_NE(vok_handle_value(task), vok_handle_value(ProgramRun::instance));

  // A failed start-up: no WinMain, only the exits whose start-ups ran.
  ProgramRun::steps.clear();
  ProgramRun::fail_b = true;
  EXPECT_EQ(win::run_program(launch), 1);
  EXPECT_EQ(ProgramRun::steps, (Lines{"start a", "start b", "exit a"}));
}

// Looking for the window from inside a start-up function shows whether Program Manager was there
// before the start-ups ran.
BOOL note_progman() {
  ProgramRun::steps.push_back(FindWindow("Progman", nullptr) ? "progman" : "alone");
  return TRUE;
}
const VOKSTARTUP kShellTable[] = {{"shell", note_progman, nullptr}, {nullptr, nullptr, nullptr}};

// Only the value "1" turns it on; "0", "yes" and a missing key all leave the program alone.
TEST_F(ModuleTest, TheMachineFileStartsProgramManagerBeforeTheStartUps) {
  const struct {
    const char* value;  // nullptr: no key
    const char* seen;
  } cases[] = {{"1", "progman"}, {"0", "alone"}, {nullptr, "alone"}, {"yes", "alone"}};
  win::ProgramLaunch launch;
  launch.linux_path = (m_root / "C/VOK/INSTALL.EXE").string();
  launch.startup = kShellTable;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "none");
    // Without this, the window made for the "1" row would still be found in the rows after it.
    win::progman::reset();
    win::reset_modules();
    win::machine_mut().extra.erase("Shell.ProgramManager");
    if (c.value) win::machine_mut().extra["Shell.ProgramManager"] = c.value;
    ProgramRun::steps.clear();
    // The launch has no win_main, so the run ends with 1 once the start-ups are done.
    EXPECT_EQ(win::run_program(launch), 1);  // no WinMain
    EXPECT_EQ(ProgramRun::steps, (Lines{c.seen}));
  }
  win::progman::reset();
}

TEST_F(ModuleTest, ASecondInstanceSeesTheFirst) {
  win::ProgramLaunch launch;
  launch.linux_path = (m_root / "C/VOK/VOK.EXE").string();
  launch.win_main = test_win_main;
  {
    // The returned object stands for a running instance and ends it when destroyed, so the inner
    // block sets how long it lives.
    auto planted = win::plant_previous_instance("Vok", vok_make_handle<HINSTANCE>(4660));
    ASSERT_TRUE(planted.is_ok());
    // Names are compared without case, and a name that is taken cannot be planted again.
    EXPECT_FALSE(win::plant_previous_instance("VOK", vok_make_handle<HINSTANCE>(40)).is_ok());
    EXPECT_EQ(win::run_program(launch), -1);
    EXPECT_EQ(vok_handle_value(ProgramRun::prev), 4660);
  }
  // The planted instance has ended.
  EXPECT_EQ(win::run_program(launch), -1);
  EXPECT_EQ(ProgramRun::prev, nullptr);
}

// The real process entry, in a program built as its own file.
std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  *status = pclose(p);
  return out;
}

TEST_F(ModuleTest, ProgramEntryReturnsWinMainsResultAsAByte) {
  const char* bin = std::getenv("VOK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  std::string exe = std::string(bin) + "/PROGTEST.EXE";
  // Assignments in front of a shell command hold for that child alone. TMPDIR puts the child's run
  // directory inside this test's directory.
  std::string env = "VOK_MACHINE= TMPDIR=" + m_root.string() + " ";
  int status = 0;
  EXPECT_EQ(run(env + exe + " -2 x", &status),
            "start a 43\nstart b\nwinmain PROGTEST.EXE Progtest prev=0 cmd=[-2 x] show=1 MODTEST=1\n"
            "exit c\nexit b\nexit a\n");
  ASSERT_TRUE(WIFEXITED(status));
  // An exit status keeps the low byte of the result: -2 becomes 256 - 2 = 254.
  EXPECT_EQ(WEXITSTATUS(status), 254);

  EXPECT_EQ(run(env + "PROGTEST_FAIL=1 " + exe, &status), "start a 43\nstart b\nexit a\n");
  EXPECT_EQ(WEXITSTATUS(status), 1);

  // The default machine's run directory is under TMPDIR: plant the first instance there.
  win::reset_machine();
  // Copied, because the pointer from getenv may not survive the setenv below.
  std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", m_root.c_str(), 1);
  // The default machine takes its run directory from TMPDIR, so it has to be reset again after the
  // change.
  win::reset_machine();
  auto planted = win::plant_previous_instance("PROGTEST", vok_make_handle<HINSTANCE>(77));
  // Restored before the assertion below, so a failure there cannot leave the variable changed for
  // later tests.
  if (saved.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", saved.c_str(), 1);
  ASSERT_TRUE(planted.is_ok());
  // planted must still be alive here, for the child looks for a running instance. The blank after
  // 77 keeps a longer number from matching.
  EXPECT_NE(run(env + exe + " 0", &status).find("prev=77 "), std::string::npos);
}

}  // namespace
