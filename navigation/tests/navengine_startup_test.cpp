// The program's start on a copy of the sample machine with the simulated Dummy player on COM1: the
// disc's identifier confirmed in dialog 108, the index CDNSMP chosen from it and loaded, and the
// first move reaching the start frame with a valid geodesy context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "shellmod.h"
#include "winplat/clock.h"
#include "winplat/comm.h"
#include "winplat/dialog.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/user.h"
#include "../../resources/vokres.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> boxes;
int RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  boxes.push_back(text ? text : "");
  return IDOK;
}

// A file that cannot be opened reads as an empty string, so the searches made in the text then
// fail.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NavEngineStartup, SampleMachineReachesTheStartFrame) {
  fs::path bin = std::getenv("VOK_BIN_DIR");
  fs::path sample = bin.parent_path() / "machine";
  ASSERT_TRUE(fs::exists(sample / "vok-machine-dummy.ini")) << "no sample machine";
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
  char tmpl[] = "/tmp/vok-navstart-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path root = tmpl;
  fs::copy(sample / "drives-dummy/C", root / "C", fs::copy_options::recursive);
  fs::create_directories(root / "run");
  std::string machine = ReadFile(sample / "vok-machine-dummy.ini");
  // Replaces the first occurrence of a setting. The sample's paths are relative to its own
  // directory and the edited file is written to another, so they are made absolute; the disc is
  // used where it lies, while drive C is a copy that the run may write to.
  auto set = [&](const std::string& from, const std::string& to) {
    size_t at = machine.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    machine.replace(at, from.size(), to);
  };
  set("C=drives-dummy/C", "C=" + (root / "C").string());
  set("P=../bin", "P=" + bin.string());
  set("RunDir=run", "RunDir=" + (root / "run").string());
  set("bench/discs/Vok00SMP", (sample / "bench/discs/Vok00SMP").string());
  set("Mode=real", "Mode=virtual");
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // load_machine reads it.
  std::ofstream(root / "machine.ini") << machine;
  ASSERT_TRUE(win::load_machine((root / "machine.ini").string()));
  win::clock::reset_clock();
  win::comm::reset_comm();
  win::reset_user();
  win::reset_dialogs();
  HINSTANCE res = LoadLibrary("VOKRES.DLL");
  ASSERT_GE((UINT_PTR)res, 32u);
  hInst = res;
  boxes.clear();
  MessageBoxHook = RecordBox;

  std::string proposal;
  bool checked = false;
  // The steps run in order from inside the message loops of WinMain, which does not return until
  // the program quits, so the script has to be set up before that call.
  win::Script script;
  script
      .when([](const win::IdleInfo&) { return IsWindow(win::find_dialog_by_template(108)); },
            [&] {
              // The proposed identifier is read before IDOK is sent, since SendMessage handles the
              // command at once and the dialog may then be gone.
              HWND d = win::find_dialog_by_template(108);
              char text[16] = "";
              GetDlgItemText(d, 210, text, sizeof text);
              proposal = text;
              SendMessage(d, WM_COMMAND, IDOK, 0);
            })
      .when([](const win::IdleInfo& i) {
              win::FindSpec f;
              f.class_name = "VOK:CARTO";
              f.visible_only = true;
              // The visible window alone is not enough: the loop must be the main one and have
              // idled more than once, so the checks do not run within a dialog's loop.
              return win::find_window(f) && i.kind == win::LoopKind::Main && i.idle_count > 1;
            },
            [&] {
              TGeoContext* context = GetGeoContext();
              EXPECT_TRUE(NavigIndexDb.IsOpen());
              EXPECT_STREQ(NavigIndexDb.Name(), "CDNSMP");
              EXPECT_TRUE(context->IsValid());
              EXPECT_EQ(context->FrameNumber(), 6);
              const TGeoContextRecord& c = context->Data();
              EXPECT_NEAR(c.centre_geo_deg[0], 46.800, 1e-9);
              EXPECT_NEAR(c.centre_geo_deg[1], -71.200, 1e-9);
              // Over the frame's width of 656 - 40 = 616 pixels this makes about 1905 m of ground.
              EXPECT_NEAR(c.metres_per_px_x, 3.0925, 1e-4);
              EXPECT_NEAR(c.metres_per_px_y, 3.3227, 1e-4);
              double extent[4];
              EXPECT_TRUE(context->GetExtent(extent));
              // The extent holds the lower latitude and longitude first, then the upper pair.
              EXPECT_LT(extent[0], extent[2]);
              EXPECT_LT(extent[1], extent[3]);
              RECT frame;
              CartoWnd->GetFrameRect(&frame);
              EXPECT_EQ(frame.left, 40);
              EXPECT_EQ(frame.right, 656);
              // Shows that the expectations above were reached; had this step never run, none of
              // them could have failed.
              checked = true;
              // Posted, so the quit is handled by the main loop after this step has returned; it
              // is what lets WinMain end.
              PostMessage(GetMainWnd()->GetHandle(), WM_COMMAND, CM_QUIT, 0);
            });
  ShellStartup();
  int r = WinMain(res, 0, (LPSTR) "", SW_SHOWNORMAL);
  ShellExit();
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(checked);
  EXPECT_EQ(proposal, "Vok00SMP");
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  // Read after the run from the temporary drive C: loading the index must have recorded its name
  // there.
  EXPECT_NE(ReadFile(root / "C/WINDOWS/vok.ini").find("BD_Navig=CDNSMP"), std::string::npos);

  DestroyAllWindows();
  MessageBoxHook = 0;
  // Matches the LoadLibrary above. The loop that follows releases QUORLIB one reference at a time
  // until the module is no longer found.
  FreeLibrary(res);
  while (HINSTANCE q = GetModuleHandle("QUORLIB")) FreeLibrary(q);
  hInst = 0;
  win::comm::reset_comm();
  win::reset_user();
  // The simulated machine has its drive and run directory under root, so it is reset before the
  // tree is removed.
  win::reset_machine();
  fs::remove_all(root);
}

}  // namespace
