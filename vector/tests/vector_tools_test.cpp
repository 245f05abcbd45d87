// The measuring tools driven by clicks on the map: the perimeter and area tool's Computations
// dialog and its units, and the azimuth bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "measdlg.h"
#include "measure.h"
#include "prefs.h"
#include "shell_fixture.h"
#include "vector_fixture.h"
#include "vectorres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

class VectorToolsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    for (const char* dll : {"BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL"})
      std::filesystem::copy_file(std::filesystem::path(std::getenv("VOK_BIN_DIR")) / dll,
                                 m_root / "C/WINDOWS/SYSTEM" / dll,
                                 std::filesystem::copy_options::overwrite_existing);
    quorlib = LoadLibrary("QUORLIB.DLL");
    FreeVectorLayers();
    UserDb.SetDatum(0);
    Preferences.datum = 1;
    savedFlags = Preferences.flags;
    Preferences.flags &= WORD(~PF_IMPERIAL);
    VectorTest::SetContext();
  }
  void TearDown() override {
    WorkChain().vertices.Free();
    UseDisplayDatum(FALSE);
    Preferences.flags = savedFlags;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    DestroyAllWindows();
    if (quorlib) FreeLibrary(quorlib);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    win::reset_user();
    ShellTest::TearDown();
  }
  static void Click(TTool* tool, int x, int y) {
    POINT p{x, y};
    tool->LButtonDown(MK_LBUTTON, &p);
    p = POINT{x, y};
    tool->LButtonUp(0, &p);
  }
  // Runs the clicks; the Computations dialog's texts when it opened ("" otherwise), then clicks
  // the buttons given before closing it.
  std::pair<std::string, std::string> Measure(std::initializer_list<POINT> clicks,
                                              std::initializer_list<WORD> buttons = {}) {
    std::pair<std::string, std::string> texts;
    win::Script script;
    script.when([](const win::IdleInfo& i) { return i.modal && win::find_dialog_by_template(IDD_COMPUTATIONS); },
                [&] {
                  HWND d = win::find_dialog_by_template(IDD_COMPUTATIONS);
                  for (WORD b : buttons) SendMessage(d, WM_COMMAND, b, 0);
                  char a[64], b[64];
                  GetDlgItemText(d, IDC_PERIMETER, a, sizeof a);
                  GetDlgItemText(d, IDC_AREA, b, sizeof b);
                  texts = {a, b};
                  PostMessage(d, WM_COMMAND, IDC_COMPCLOSE, 0);
                });
    TTool* tool = MeasureTool(TOOL_MEASUREAREA);
    tool->Activate();
    for (POINT p : clicks) Click(tool, p.x, p.y);
    tool->Command(WORD(0x8000 | 6100));
    return texts;
  }
  HINSTANCE quorlib = 0;
  WORD savedFlags = 0;
};

TEST_F(VectorToolsTest, AreaOfATriangleClosedOnItsFirstPoint) {
  // 400 x 300 pixels of 2 m: a right triangle of 0.8 km by 0.6 km, perimeter 2.4 km, 0.24 km2.
  auto [perimeter, area] = Measure({{100, 50}, {500, 50}, {100, 350}, {104, 53}});
  EXPECT_EQ(perimeter.substr(0, 4), "2.40") << perimeter;
  EXPECT_EQ(perimeter.substr(perimeter.size() - 3), " km");
  EXPECT_EQ(area.substr(0, 4), "0.24") << area;
  EXPECT_EQ(area.substr(area.size() - 4), " km\xB2");
  EXPECT_EQ(WorkChain().VertexCount(), 0) << "the polyline is emptied";
  EXPECT_FALSE(UsingDisplayDatum()) << "another tool: the user base's datum again";
}

TEST_F(VectorToolsTest, ThreeClicksClosedShowNothing) {
  auto [perimeter, area] = Measure({{100, 50}, {500, 50}, {101, 51}});
  EXPECT_EQ(perimeter, "");
}

TEST_F(VectorToolsTest, ImperialUnitsFollowTheWindowsChoice) {
  Preferences.flags |= PF_IMPERIAL;
  auto [perimeter, area] = Measure({{100, 50}, {500, 50}, {100, 350}, {100, 50}});
  EXPECT_EQ(perimeter.substr(perimeter.size() - 3), " mi") << perimeter;
  double miles = std::atof(perimeter.c_str());
  EXPECT_NEAR(miles, 2400.0 / 1609.344, 0.01);
  // Switching to International in the dialog clears the preference when it closes.
  Measure({{100, 50}, {500, 50}, {100, 350}, {100, 50}}, {IDC_INTERNATIONAL});
  EXPECT_FALSE(Preferences.flags & PF_IMPERIAL);
}

TEST_F(VectorToolsTest, AzimuthBarShowsTheLastAndCumulativeDistances) {
  TAzimuthTool* tool = static_cast<TAzimuthTool*>(MeasureTool(TOOL_MEASUREAZIMUTH));
  tool->Activate();
  ASSERT_NE(tool->Bar(), nullptr);
  HWND bar = tool->Bar()->Handle();
  Click(tool, 100, 100);
  Click(tool, 400, 100);  // 600 m due east
  Click(tool, 400, 300);  // 400 m due south
  char last[32], total[32], direct[32];
  GetDlgItemText(bar, IDC_LASTDIST, last, sizeof last);
  GetDlgItemText(bar, IDC_CUMULDIST, total, sizeof total);
  GetDlgItemText(bar, IDC_DIRECT, direct, sizeof direct);
  EXPECT_NEAR(std::atof(last), 400.0, 2.0) << last;
  std::string digits;
  for (char c : std::string(total)) if (c != ' ') digits += c;  // the thousands separator
  EXPECT_NEAR(std::atof(digits.c_str()), 1000.0, 3.0) << total;
  EXPECT_EQ(std::string(last).substr(std::string(last).size() - 2), " m");
  // Grid south 1.07 degrees off true south (the meridian convergence 1.5 degrees east of the
  // zone's central meridian).
  EXPECT_EQ(std::string(direct).substr(0, 3), "181") << direct;
  // A right click ends the polyline and clears the bar.
  POINT p{0, 0};
  tool->RButtonDown(0, &p);
  GetDlgItemText(bar, IDC_CUMULDIST, total, sizeof total);
  EXPECT_STREQ(total, " ");
  tool->Command(WORD(0x8000 | 6100));
  EXPECT_EQ(tool->Bar(), nullptr);
}

}  // namespace
