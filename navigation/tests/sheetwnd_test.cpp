// The map sheets window over a valid geographic frame: the numbers under the cursor, the no-value
// text, placement and closing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "../../app/shell/tests/shell_fixture.h"
#include "appwnd.h"
#include "azulon/azulon.h"
#include "cartownd.h"
#include "sheetwnd.h"
#include "statwnd.h"
#include "winplat/dialog.h"
#include "winplat/module.h"
#include "winplat/user.h"

namespace {

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

std::string Field(HWND dlg, int i) {
  char buf[64];
  GetDlgItemText(dlg, IDC_SHEET1M + i, buf, sizeof buf);
  return buf;
}

class SheetWndTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    win::reset_user();
    win::reset_dialogs();
    std::filesystem::copy_file(std::filesystem::path(std::getenv("VOK_BIN_DIR")) / "BWCC.DLL",
                               m_root / "C/WINDOWS/SYSTEM/BWCC.DLL");
    ASSERT_GE((UINT_PTR)LoadLibrary("BWCC.DLL"), 32u);
    WNDCLASS wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "SheetOwner";
    RegisterClass(&wc);
    owner = CreateWindow("SheetOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, hInst, 0);
    Frame(45.5, -73.5, -75.0);
    TMapSheetsWnd::lastPosition = {0x7FFF, 0};
  }
  void TearDown() override {
    DestroyModelessDialogs();
    DestroyWindow(owner);
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    win::reset_user();
    ShellTest::TearDown();
    win::reset_modules();
  }
  // A frame centred on lat, lon in datum 0 (UTM zone of meridian cm), 20 m per pixel, north up.
  void Frame(double lat, double lon, double cm) {
    TGeoContextRecord& c = *CurrentContext;
    std::memset(&c, 0, sizeof c);
    c.valid = 1;
    c.map_width_px = 696;
    c.map_height_px = 470;
    c.centre_x_px = 348;
    c.centre_y_px = 235;
    c.projection = TGeoContextRecord::kFrameUtm;
    c.centre_geo_deg[0] = lat;
    c.centre_geo_deg[1] = lon;
    double p[2] = {lat, lon};
    ASSERT_EQ(GeographicToProjected(p, 0, azulon::kSystemUtm, &cm, 0), 1);
    std::memcpy(c.centre_proj_m, p, sizeof p);
    c.metres_per_px_x = c.metres_per_px_y = 20.0;
    c.cos_rotation = 1;
    std::memcpy(c.projection_params, &cm, sizeof cm);
  }
  HWND owner = 0;
};

TEST_F(SheetWndTest, ShowsTheSheetsUnderTheCursor) {
  TMapSheetsWnd* ref = 0;
  TMapSheetsWnd* w = new TMapSheetsWnd(&ref);
  ASSERT_EQ(w->Open(owner), 1);
  EXPECT_EQ(ref, w);
  HWND dlg = w->GetHandle();
  EXPECT_TRUE(IsWindowVisible(dlg));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Field(dlg, i), "");

  const struct {
    double lat, lon, cm;
    const char* texts[4];
  } cases[] = {
      {46.8, -71.2, -69.0, {"NL-19", "21L", "21L14", "21L14-200-0102"}},
      {62.0, -70.0, -69.0, {"NP-19/20", "", "", ""}},
      // West of 88 W: no 1:1 000 000 sheet, the other three computed.
      {45.3, -90.3, -93.0, {"N/A", "51G", "51G8", "51G8-200-0101"}},
  };
  POINT centre = {348, 235};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    Frame(c.lat, c.lon, c.cm);
    w->Update(&centre);
    for (int i = 0; i < 4; ++i) {
      if (c.texts[i][0]) {
        EXPECT_EQ(Field(dlg, i), c.texts[i]) << i;
      }
    }
  }

  // A failed conversion (no valid context) shows the no-value text in every field.
  CurrentContext->valid = 0;
  w->Update(&centre);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Field(dlg, i), "N/A") << i;
  CurrentContext->valid = 1;

  w->OnMapEvent();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Field(dlg, i), "") << i;

  // Closing destroys the window and clears the opener's reference.
  SendMessage(dlg, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(ref, nullptr);
}

// The first opening puts the window at the top right of the map window; later openings where it
// was last moved.
TEST_F(SheetWndTest, RemembersItsPosition) {
  TCartoWnd map;
  map.SetPlacement({100, 40, 698, 472});
  TCartoWnd* saved = CartoWnd;
  CartoWnd = &map;
  TMapSheetsWnd* w = new TMapSheetsWnd();
  ASSERT_EQ(w->Open(owner), 1);
  RECT r;
  GetWindowRect(w->GetHandle(), &r);
  EXPECT_EQ(r.right, 798);
  EXPECT_EQ(r.top, 40);
  MoveWindow(w->GetHandle(), 30, 50, r.right - r.left, r.bottom - r.top, TRUE);
  SendMessage(w->GetHandle(), WM_CLOSE, 0, 0);

  w = new TMapSheetsWnd();
  ASSERT_EQ(w->Open(owner), 1);
  GetWindowRect(w->GetHandle(), &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 50);
  w->Destroy();
  CartoWnd = saved;
}

}  // namespace
