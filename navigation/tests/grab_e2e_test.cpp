// The whole program on a copy of the sample machine: once frame 6 is shown, Copy To saves a BMP file
// whose pixels are the frame image wherever the map window shows the key colour.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "bench/disc.h"
#include "dbui.h"
#include "framewk.h"
#include "winbase.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "shellmod.h"
#include "../../resources/vokres.h"
#include "winplat/clock.h"
#include "winplat/commdlg.h"
#include "winplat/dialog.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace fs = std::filesystem;

namespace {

using sample::SampleMachine;
using sample::texts;



class GrabRun : public sample::SampleMachineTest {};

TEST_F(GrabRun, CopyToSavesTheFrameWhereTheMapShowsTheKeyColour) {
  bool started = false;
  HWND map = 0;
  std::vector<COLORREF> screen;  // the map window's client pixels as GDI reads them
  win::Script script;
  script.when(
      [&](const win::IdleInfo& i) {
        if (i.kind != win::LoopKind::Main) return false;
        map = win::find_window(win::FindSpec{"VOK:CARTO", {}, false, {}, nullptr, true});
        return map && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 200);
      },
      [&] {
        started = GetGeoContext()->FrameNumber() == 6;
        if (!started) return;
        HDC dc = GetDC(map);
        for (int y = 0; y < 470; ++y)
          for (int x = 0; x < 696; ++x) screen.push_back(GetPixel(dc, x, y));
        ReleaseDC(map, dc);
        win::commdlg::answer_next({win::commdlg::Answer::Kind::Path, "C:\\FRAME6.BMP", 0});
        PostMessage(GetParent(map), WM_COMMAND, CM_COPYTO, 0);
      });
  script.when([&](const win::IdleInfo& i) { return i.kind == win::LoopKind::Main; },
              [&] { PostMessage(GetParent(map), WM_COMMAND, CM_QUIT, 0); });
  RunProgram();
  ASSERT_TRUE(started) << (texts().empty() ? "" : texts()[0]);
  EXPECT_TRUE(texts().empty()) << texts()[0];

  auto saved = bench::read_bmp((m_root / "C/FRAME6.BMP").string());
  ASSERT_TRUE(saved) << "no BMP written";
  EXPECT_EQ(fs::file_size(m_root / "C/FRAME6.BMP"), 981414u);
  auto frame = bench::read_bmp((SampleMachine() / "bench/discs/Vok00SMP/frame0006.bmp").string());
  ASSERT_TRUE(frame);
  ASSERT_EQ(saved->width, 696);
  ASSERT_EQ(saved->height, 470);
  ASSERT_EQ(screen.size(), size_t(696 * 470));
  size_t keyed = 0, differing = 0;
  for (int y = 0; y < 470; ++y)
    for (int x = 0; x < 696; ++x) {
      if (screen[size_t(y) * 696 + x] != RGB(128, 128, 0)) continue;
      ++keyed;
      const uint8_t* want = frame->pixel(x, y);
      const uint8_t* got = saved->pixel(x, y);
      // Through the 16-bit board: 5, 6 and 5 bits of red, green and blue.
      const int mask[3] = {0xF8, 0xFC, 0xF8};
      for (int c = 0; c < 3; ++c)
        if ((want[c] & mask[c]) != (got[c] & mask[c]) && ++differing < 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_GT(keyed, size_t(696 * 470 / 2)) << keyed;  // most of the map shows the video
  EXPECT_EQ(differing, 0u);
}

}  // namespace
