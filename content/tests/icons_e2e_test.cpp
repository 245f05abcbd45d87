// The whole program on the sample machine: the user base opened, a bitmap stored, and the icon
// tool boxes opened and closed from the Graphic menu.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include "appwnd.h"
#include "bitmaps.h"
#include "database.h"
#include "geocontext.h"
#include "graphsel.h"
#include "icons.h"
#include "iconsres.h"
#include "pending.h"
#include "vokres.h"
#include "winplat/testing.h"

namespace {

class IconsRun : public sample::SampleMachineTest {
 protected:
  void SetUp() override {
    // A user-base test earlier in the process may have left its users directory behind.
    unsetenv("VOK_VISTA_USERS");
    sample::SampleMachineTest::SetUp();
  }
  void TearDown() override {
    // The bitmap library and the icon state outlive the test, so both are reset before the sample
    // machine is taken down.
    ResetBitmapLibrary();
    ResetIcons();
    sample::SampleMachineTest::TearDown();
  }
};

// Stores a bitmap with a 32 and a 16 pixel picture and returns the result of StoreBitmap, 1 when
// it is stored. The pictures and the screen DC are given back here.
short StoreBlack(const char* name) {
  HDC screen = GetDC(0);
  HBITMAP b32 = CreateCompatibleBitmap(screen, 32, 32), b16 = CreateCompatibleBitmap(screen, 16, 16);
  short r = StoreBitmap(name, nullptr, 0, b32, b16);
  DeleteObject(b32);
  DeleteObject(b16);
  ReleaseDC(0, screen);
  return r;
}

TEST_F(IconsRun, TheIconRibbonListsTheShownBitmaps) {
  HWND main = 0;
  WORD ribbonOpen = 0, paletteOpen = 0, ribbonAfter = 0;
  short pickType = -1, pickAfter = -1, modeInside = -1, modeAfter = -1;
  int listed = -1;
  size_t boxesBefore = 0;
  // Keeps a step from running inside the modal loop of a dialog.
  auto mainIdle = [](const win::IdleInfo& i) { return i.kind == win::LoopKind::Main; };
  win::Script script;
  script
      .when([&](const win::IdleInfo& i) {
              // Waits for frame 6. The idle count is the way out when that frame does not come:
              // after 300 idles the script goes on anyway.
              return mainIdle(i) && (GetGeoContext()->FrameNumber() == 6 || i.idle_count > 300);
            },
            [&] {
              main = GetMainWnd() ? GetMainWnd()->GetHandle() : 0;
              PostMessage(main, WM_COMMAND, CM_FILEOPEN, 0);
            })
      .when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_OPENDB) != 0; },
            [] { PostMessage(win::find_dialog_by_template(IDD_OPENDB), WM_COMMAND, IDOK, 0); })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && UserDb.IsOpen(); },
            [&] {
              // Nothing shown yet: the ribbon says so and closes again.
              boxesBefore = sample::texts().size();
              PostMessage(main, WM_COMMAND, CM_ICONEDIT, 0);
            })
      .when([&](const win::IdleInfo& i) {
              // Both parts are needed: without the message count, the step would be due at once,
              // before the command was handled, because the icon ribbon is not up yet.
              return mainIdle(i) && sample::texts().size() > boxesBefore &&
                     RibbonTemplate() != IDR_ICONRIBBON;
            },
            [&] {
              ASSERT_EQ(StoreBlack("Church"), 1);
              // A mode other than ISM_32 is set first, so that the switch to ISM_32 inside the
              // tool and the return to ISM_POINT after it can both be seen.
              SetIconSizeMode(ISM_POINT, FALSE);
              PostMessage(main, WM_COMMAND, CM_ICONEDIT, 0);
            })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && RibbonTemplate() == IDR_ICONRIBBON; },
            [&] {
              // The values are only noted here and compared after the program has ended.
              ribbonOpen = RibbonTemplate();
              paletteOpen = PaletteTemplate();
              pickType = PickTypeId();
              modeInside = IconSizeMode();
              HWND list = win::find_window({.id = WORD(IDC_BMPLIST)});
              // -1 tells a list that was not found from an empty one.
              listed = list ? int(SendMessage(list, CB_GETCOUNT, 0, 0)) : -1;
              HWND close = win::find_window({.id = WORD(IDC_BMPCLOSE)});
              // The command goes to the parent of the button, as a real click would send it.
              PostMessage(GetParent(close), WM_COMMAND, IDC_BMPCLOSE, 0);
            })
      .when([&](const win::IdleInfo& i) { return mainIdle(i) && RibbonTemplate() != IDR_ICONRIBBON; },
            [&] {
              ribbonAfter = RibbonTemplate();
              pickAfter = PickTypeId();
              modeAfter = IconSizeMode();
              PostMessage(main, WM_COMMAND, CM_QUIT, 0);
            });
  RunProgram();
  // A step whose condition never came true leaves the script unfinished; the last message on
  // screen then helps to tell why.
  ASSERT_TRUE(script.done()) << (sample::texts().empty() ? "" : sample::texts().back());
  // Must hold before the next line uses boxesBefore as an index: it is the count taken before the
  // first command, hence the place of the first message after it.
  ASSERT_GT(sample::texts().size(), boxesBefore);
  EXPECT_EQ(sample::texts()[boxesBefore], "No icons are presently selected for display.");
  EXPECT_EQ(ribbonOpen, IDR_ICONRIBBON);
  EXPECT_EQ(paletteOpen, IDR_ICONPALETTE);
  EXPECT_EQ(pickType, 0);  // the sample base has no layer, hence no icon objects to prefer
  EXPECT_EQ(modeInside, ISM_32);
  EXPECT_EQ(listed, 1);
  EXPECT_NE(ribbonAfter, IDR_ICONRIBBON);
  EXPECT_EQ(pickAfter, 0);
  EXPECT_EQ(modeAfter, ISM_POINT);
}

}  // namespace
