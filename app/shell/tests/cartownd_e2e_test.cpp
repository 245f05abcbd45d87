// The whole program on a copy of the sample machine: once the start-up has shown frame 6, clicks in
// the margins outside the frame rectangle move the map to the neighbouring frames and show the
// zoom target where the click landed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "cartownd.h"
#include "dbui.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "prefs.h"
#include "shellmod.h"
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

class MapClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(SampleMachine() / "drives/C/WINDOWS/vok.ini")) << "no sample machine";
    char tmpl[] = "/tmp/vok-map-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::copy(SampleMachine() / "drives/C", m_root / "C", fs::copy_options::recursive);
    for (const char* dll :
         {"VOKRES.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL", "TALOMA.DRV", "TESSARY.DLL"})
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
    hInst = 0;
    win::reset_user();
    win::reset_machine();
    fs::remove_all(m_root);
  }
  fs::path m_root;
  HINSTANCE m_res = 0;
};

// The frame rectangle of the sample's calibration is (40, 20)-(656, 450) around frame 6 (row 1,
// column 1 of the 3 x 4 frames of scale code 3): the left margin leads to frame 5, then the top
// margin one row north to frame 9, and a click inside the frame moves nothing.
TEST_F(MapClicks, MarginClicksReachTheNeighbouringFrames) {
  struct Click {
    int x, y;
    long frame;
  };
  const Click clicks[] = {{300, 200, 6}, {20, 235, 5}, {348, 8, 9}, {680, 235, 10}};
  std::vector<long> frames;
  std::vector<bool> targets;
  size_t next = 0;
  bool started = false;
  HWND map = 0;
  win::Script script;
  script.when(
      [&](const win::IdleInfo& i) {
        if (i.kind != win::LoopKind::Main) return false;
        map = win::find_window(win::FindSpec{"VOK:CARTO", {}, false, {}, nullptr, true});
        return map && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 200);
      },
      [&] { started = GetGeoContext()->FrameNumber() == 6; });
  for (size_t k = 0; k < sizeof clicks / sizeof clicks[0]; ++k) {
    script.then([&] {
      if (!started) return;
      POINT s = win::client_to_screen(map, POINT{clicks[next].x, clicks[next].y});
      win::click_at(s.x, s.y);
    });
    // Looked at as soon as the frame changed, before the clock moves on to the target's delay.
    script.when(
        [&](const win::IdleInfo& i) {
          return i.kind == win::LoopKind::Main &&
                 (GetGeoContext()->FrameNumber() != (next ? clicks[next - 1].frame : 6) ||
                  i.idle_count > 2);
        },
        [&] {
                  frames.push_back(GetGeoContext()->FrameNumber());
                  targets.push_back(ZoomTargetShown() != 0);
                  ++next;
                });
  }
  script.then([&] { PostMessage(GetParent(map), WM_COMMAND, CM_QUIT, 0); });
  ShellStartup();
  WinMain(m_res, 0, (LPSTR) "", SW_SHOWNORMAL);
  ShellExit();
  ASSERT_TRUE(started) << (texts.empty() ? "" : texts[0]);
  ASSERT_EQ(frames.size(), 4u);
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(frames[k], clicks[k].frame) << k;
    EXPECT_EQ(targets[k], k > 0) << k;  // a click inside the frame does not navigate
  }
  EXPECT_TRUE(texts.empty()) << texts[0];
}

}  // namespace
