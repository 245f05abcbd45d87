// The whole program on a copy of the sample machine: once navigation runs, the navigation ribbon
// and palette are shown, the Change Scale tool's box takes the map from 1:50 000 to 1:20 000, and
// the ribbon's Locate button opens the Locate dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "dbui.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "shellmod.h"
#include "tool.h"
#include "toolbox.h"
#include "../../resources/vokres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace fs = std::filesystem;

namespace {

fs::path BinDir() { return fs::path(std::getenv("VOK_BIN_DIR")); }
fs::path SampleMachine() { return BinDir().parent_path() / "machine"; }

std::vector<std::string> texts;
int RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  texts.push_back(text ? text : "");
  return IDOK;
}

class ToolBoxRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(SampleMachine() / "drives/C/WINDOWS/vok.ini")) << "no sample machine";
    char tmpl[] = "/tmp/vok-tools-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::copy(SampleMachine() / "drives/C", m_root / "C", fs::copy_options::recursive);
    for (const char* dll :
         {"VOKRES.DLL", "BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL", "TALOMA.DRV", "TESSARY.DLL"})
      fs::copy_file(BinDir() / dll, m_root / "C/WINDOWS/SYSTEM" / dll,
                    fs::copy_options::overwrite_existing);
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.windows_dir = "C:\\WINDOWS";
    mc.system_dir = "C:\\WINDOWS\\SYSTEM";
    mc.run_dir = (m_root / "run").string();
    fs::create_directories(mc.run_dir);
    mc.clock_mode = win::ClockMode::Virtual;
    mc.clock_auto = true;
    mc.ports["COM1"] = "bench:LDP-1450," + (SampleMachine() / "bench/discs/Vok00SMP").string();
    mc.extra["Bench.Input0"] = "COM1";
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    m_res = LoadLibrary("VOKRES.DLL");
    ASSERT_GE((UINT_PTR)m_res, 32u);
    hInst = m_res;
    texts.clear();
    MessageBoxHook = RecordBox;
  }
  void TearDown() override {
    DestroyAllWindows();
    MessageBoxHook = 0;
    ResetDbUi();
    FreeLibrary(m_res);
    while (HINSTANCE q = GetModuleHandle("QUORLIB")) FreeLibrary(q);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    hInst = 0;
    win::reset_user();
    win::reset_machine();
    fs::remove_all(m_root);
  }
  fs::path m_root;
  HINSTANCE m_res = 0;
};

TEST_F(ToolBoxRun, ScaleBoxAndLocateButton) {
  bool started = false, boxShown = false, toolBoxes = false, again = false, located = false;
  long frame = 0;
  HWND map = 0;
  auto box = [] { return win::find_dialog_by_template(148); };
  win::Script script;
  script
      .when(
          [&](const win::IdleInfo& i) {
            if (i.kind != win::LoopKind::Main) return false;
            map = win::find_window(win::FindSpec{"VOK:CARTO", {}, false, {}, nullptr, true});
            return map && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 200);
          },
          [&] {
            started = GetGeoContext()->FrameNumber() == 6;
            toolBoxes = GetRibbon() && GetPalette() && IsWindowVisible(GetRibbon()->GetHandle()) &&
                        IsWindowVisible(GetPalette()->GetHandle()) &&
                        RibbonTemplate() == 6050 && PaletteTemplate() == 6100;
            if (!started) return;
            POINT s = win::client_to_screen(map, POINT{348, 235});
            win::click_at(s.x, s.y);
          })
      .when([&](const win::IdleInfo& i) { return box() != nullptr || i.idle_count > 50; },
            [&] {
              boxShown = box() != nullptr;
              if (boxShown) win::click_window(GetDlgItem(box(), 311));
            })
      .when(
          [&](const win::IdleInfo& i) {
            return (GetGeoContext()->FrameNumber() == 20 && box()) || i.idle_count > 100;
          },
          [&] {
            frame = GetGeoContext()->FrameNumber();
            again = box() != nullptr;  // shown again at the point's new pixel
            // The ribbon's Locate button opens the Locate dialog.
            win::click_window(GetDlgItem(GetRibbon()->GetHandle(), 6401));
          })
      .when(
          [&](const win::IdleInfo& i) {
            return win::find_dialog_by_template(124) != nullptr || i.idle_count > 50;
          },
          [&] {
            HWND locate = win::find_dialog_by_template(124);
            located = locate != nullptr;
            if (locate) PostMessage(locate, WM_COMMAND, IDCANCEL, 0);
          })
      .when([&](const win::IdleInfo& i) { return i.kind == win::LoopKind::Main; },
            [&] { PostMessage(GetParent(map), WM_COMMAND, CM_QUIT, 0); });
  ShellStartup();
  WinMain(m_res, 0, (LPSTR) "", SW_SHOWNORMAL);
  ShellExit();
  ASSERT_TRUE(started) << (texts.empty() ? "" : texts[0]);
  EXPECT_TRUE(toolBoxes);
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(frame, 20);
  EXPECT_TRUE(again);
  EXPECT_TRUE(located);
  EXPECT_TRUE(texts.empty()) << texts[0];
}

}  // namespace
