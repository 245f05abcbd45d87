// The whole program on a copy of the sample machine: its drive C, the program's resources and
// libraries in the system directory, the simulated LDP-1450 playing the sample disc on COM1 into
// the board, the virtual clock. Message boxes are recorded in texts() and answered OK.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "dbui.h"
#include "framewk.h"
#include "winbase.h"
#include "msgbuf.h"
#include "shellmod.h"
#include "winplat/clock.h"
#include "winplat/commdlg.h"
#include "winplat/dialog.h"
#include "winplat/machine.h"
#include "winplat/user.h"

namespace sample {

namespace fs = std::filesystem;

inline fs::path BinDir() { return fs::path(std::getenv("VOK_BIN_DIR")); }
inline fs::path SampleMachine() { return BinDir().parent_path() / "machine"; }

inline std::vector<std::string>& texts() {
  static std::vector<std::string> t;
  return t;
}
inline int RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  texts().push_back(text ? text : "");
  return IDOK;
}

class SampleMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(SampleMachine() / "drives/C/WINDOWS/vok.ini")) << "no sample machine";
    char tmpl[] = "/tmp/vok-sample-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::copy(SampleMachine() / "drives/C", m_root / "C", fs::copy_options::recursive);
    for (const char* dll : {"VOKRES.DLL", "BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL",
                            "TALOMA.DRV", "TESSARY.DLL"}) {
      if (!m_withBwcc && std::string(dll) == "BWCC.DLL") continue;
      fs::copy_file(BinDir() / dll, m_root / "C/WINDOWS/SYSTEM" / dll,
                    fs::copy_options::overwrite_existing);
    }
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.windows_dir = "C:\\WINDOWS";
    mc.system_dir = "C:\\WINDOWS\\SYSTEM";
    mc.run_dir = (m_root / "run").string();
    fs::create_directories(mc.run_dir);
    mc.clock_mode = win::ClockMode::Virtual;
    // The player's replies come while the driver waits.
    mc.clock_auto = true;
    mc.ports["COM1"] = "bench:LDP-1450," + (SampleMachine() / "bench/discs/Vok00SMP").string();
    mc.extra["Bench.Input0"] = "COM1";
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    win::commdlg::reset_commdlg();
    m_res = LoadLibrary("VOKRES.DLL");
    ASSERT_GE((UINT_PTR)m_res, 32u);
    hInst = m_res;
    texts().clear();
    MessageBoxHook = RecordBox;
  }
  void TearDown() override {
    DestroyAllWindows();
    MessageBoxHook = 0;
    ResetDbUi();
    FreeLibrary(m_res);
    // The control library's exit needs GDI: it must not wait for the process exit.
    while (HINSTANCE q = GetModuleHandle("QUORLIB")) FreeLibrary(q);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    hInst = 0;
    win::commdlg::reset_commdlg();
    win::reset_user();
    win::reset_machine();
    fs::remove_all(m_root);
  }
  // The shell module's start-up, WinMain, its exit: WinMain's result.
  int RunProgram(HINSTANCE prev = 0) {
    ShellStartup();
    int r = WinMain(m_res, prev, (LPSTR) "", SW_SHOWNORMAL);
    ShellExit();
    return r;
  }
  fs::path m_root;
  HINSTANCE m_res = 0;
  // Without BWCC.DLL the dialogs run with the platform's own classes.
  bool m_withBwcc = true;
};

}  // namespace sample
