// The status window: pane layout and limits, the standard panes of each coordinate display, hints,
// the coordinates under the cursor and the painting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "geocontext.h"
#include "prefs.h"
#include "shell_fixture.h"
#include "statwnd.h"
#include "winplat/gdi.h"
#include "winplat/memory.h"
#include "winplat/user.h"

namespace {

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The status window as a child of a plain test window, 800 x 32 like the program's.
class TTestStatWnd : public TStatWnd {
 public:
  HWND parent = 0;
  short Create() override {
    CreateWindow("VOK:STAT", 0, WS_CHILD | WS_BORDER | WS_VISIBLE, 0, 0, 800, 32, parent, 0, hInst,
                 0);
    return 0;
  }
};

std::string Text(TStatWnd& s, short pane) {
  char buf[256];
  return s.GetPaneText(buf, pane) < 0 ? "<none>" : buf;
}
std::string Value(TStatWnd& s, short pane) {
  char buf[256];
  return s.GetPaneValue(buf, pane) < 0 ? "<none>" : buf;
}
std::vector<short> Ids(TStatWnd& s) {
  std::vector<short> ids;
  char buf[256];
  for (short i = 0; i < 6 && s.GetPaneText(buf, i) >= 0; ++i) ids.push_back(s.GetPaneId(i));
  return ids;
}

class StatWndTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    win::reset_user();
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    saved = {Preferences.flags, Preferences.datum, Preferences.country, Preferences.thousands,
             Preferences.decimal, Preferences.coordSys.GetIndex()};
    std::memcpy(savedUnits, Preferences.units, sizeof savedUnits);
    Preferences.coordSys.LoadIds(hInst);
    Preferences.thousands = ' ';
    Preferences.decimal = '.';
    Preferences.flags &= ~(PF_LABELS | PF_WINIMPERIAL);
    Preferences.flags |= PF_HINTS;
    std::memcpy(Preferences.units, "km\0m\0\0cm\0", 9);
    Preferences.datum = 0;
    Preferences.coordSys.SetIndex(0);
    SymbolFont = CreateFont(18, 0, 0, 0, 500, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Symbol");

    WNDCLASS wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "StatParent";
    RegisterClass(&wc);
    stat.parent = CreateWindow("StatParent", "", WS_POPUP | WS_VISIBLE, 0, 560, 800, 40, 0, 0, hInst, 0);
    stat.SetPlacement({0, 560, 800, 32});
    StatWnd = &stat;
    ASSERT_EQ(stat.Open(1), 1);
  }
  void TearDown() override {
    stat.Destroy();
    DestroyWindow(stat.parent);
    StatWnd = 0;
    DeleteObject(SymbolFont);
    SymbolFont = 0;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    Preferences.flags = saved.flags;
    Preferences.datum = saved.datum;
    Preferences.country = saved.country;
    Preferences.thousands = saved.thousands;
    Preferences.decimal = saved.decimal;
    Preferences.coordSys.SetIndex(saved.index);
    std::memcpy(Preferences.units, savedUnits, sizeof savedUnits);
    win::reset_user();
    ShellTest::TearDown();
  }
  // A valid UTM frame centred on 45.5 N 73.5 W (zone 18), 2 m per pixel, north up.
  void ValidContext(LONG scale, double metresPerPixel = 2.0) {
    TGeoContextRecord& c = *CurrentContext;
    std::memset(&c, 0, sizeof c);
    c.valid = 1;
    c.map_width_px = 696;
    c.map_height_px = 470;
    c.centre_x_px = 348;
    c.centre_y_px = 235;
    c.datum = 0;
    c.projection = TGeoContextRecord::kFrameUtm;
    c.centre_geo_deg[0] = 45.5;
    c.centre_geo_deg[1] = -73.5;
    double cm = -75.0;
    double p[2] = {45.5, -73.5};
    ASSERT_EQ(GeographicToProjected(p, 0, azulon::kSystemUtm, &cm, 0), 1);
    c.centre_proj_m[0] = p[0];
    c.centre_proj_m[1] = p[1];
    c.metres_per_px_x = c.metres_per_px_y = metresPerPixel;
    c.sin_rotation = 0;
    c.cos_rotation = 1;
    c.code_scale = c.frame_scale = scale;
    std::memcpy(c.projection_params, &cm, sizeof cm);
    centreX = p[0];
    centreY = p[1];
  }
  struct {
    WORD flags;
    short datum, country;
    char thousands, decimal;
    short index;
  } saved;
  char savedUnits[9];
  TTestStatWnd stat;
  double centreX = 0, centreY = 0;
};

// Panes follow one another with the gaps of their kind; the seventh is refused, and a label pane
// needs a string id with a value width.
TEST_F(StatWndTest, PanesAreLaidOutInOrderUpToSix) {
  EXPECT_EQ(stat.AddPane("Start", PK_TEXT), 0);
  EXPECT_EQ(stat.AddPane(MAKEINTRESOURCE(SP_SCALE), PK_VALUE), 1);
  EXPECT_EQ(stat.AddPane("literal label", PK_VALUE), -1);
  EXPECT_EQ(stat.AddPane(MAKEINTRESOURCE(292), PK_VALUE), -1);  // no value width
  EXPECT_EQ(stat.AddPane("x", 3), -1);
  EXPECT_EQ(stat.AddPane(MAKEINTRESOURCE(293), PK_TEXT), 2);
  EXPECT_EQ(stat.AddPane(MAKEINTRESOURCE(SP_X), PK_VALUE), 3);
  EXPECT_EQ(stat.AddPane("", PK_TEXT), 4);
  EXPECT_EQ(stat.AddPane(MAKEINTRESOURCE(SP_Y), PK_VALUE), 5);
  EXPECT_EQ(stat.AddPane("seventh", PK_TEXT), -1);

  EXPECT_EQ(Ids(stat), (std::vector<short>{-1, SP_SCALE, 293, SP_X, -1, SP_Y}));
  EXPECT_EQ(Text(stat, 0), "Start");
  EXPECT_EQ(Text(stat, 1), "Scale 1:");
  EXPECT_EQ(Text(stat, 2), "NAD83");
  EXPECT_EQ(Value(stat, 0), "<none>");
  EXPECT_EQ(Value(stat, 1), "");
  EXPECT_EQ(stat.GetPaneId(6), -1);
  EXPECT_EQ(stat.GetPaneId(-1), -1);
}

// Each label's value holds at most its width less one character; text panes take no value.
TEST_F(StatWndTest, ValuesAreCutToTheirLabelsWidth) {
  const struct {
    short label;
    size_t width;
  } cases[] = {{SP_IMAGENUMBER, 10}, {SP_UTMCM, 10}, {SP_SCALE, 12}, {SP_PHI, 20},
               {SP_LONG, 20}, {SP_X, 16}};
  const std::string digits = "123456789012345678901234567890";
  for (auto c : cases) {
    SCOPED_TRACE(c.label);
    stat.ResetPanes(-1);
    ASSERT_EQ(stat.AddPane(MAKEINTRESOURCE(c.label), PK_VALUE), 0);
    EXPECT_EQ(stat.SetPaneText(digits.c_str(), 0), 1);
    EXPECT_EQ(Value(stat, 0), digits.substr(0, c.width - 1));
  }
  ASSERT_EQ(stat.AddPane("text", PK_TEXT), 1);
  EXPECT_EQ(stat.SetPaneText("x", 1), 0);
  EXPECT_EQ(stat.SetPaneText("x", 5), 0);
}

// A failed allocation adds nothing and answers -2.
TEST_F(StatWndTest, OutOfMemoryAddsNothing) {
  win::memory_faults().heap = win::MemoryHeap::Local;
  win::memory_faults().fail_nth = 1;
  EXPECT_EQ(stat.AddPane("text", PK_TEXT), -2);
  win::memory_faults().fail_nth = 2;  // the value buffer of a label pane
  EXPECT_EQ(stat.AddPane(MAKEINTRESOURCE(SP_SCALE), PK_VALUE), -2);
  win::memory_faults() = {};
  EXPECT_EQ(stat.GetPaneId(0), -1);
  EXPECT_EQ(stat.AddPane("text", PK_TEXT), 0);
}

// The standard panes by coordinate display, datum and label preference; none without a valid
// context, and -1 / -2 never rebuild.
TEST_F(StatWndTest, StandardPanesFollowThePreferences) {
  const struct {
    short display;
    bool labels;
    short datum;
    std::vector<short> ids;
    const char* datumName;
  } cases[] = {
      {0, false, 0, {-1, 292, SP_SCALE, SP_PHI, SP_LAMBDA}, "NAD27"},
      {0, true, 3, {-1, 295, SP_SCALE, SP_LAT, SP_LONG}, "HAYFORD"},
      {1, false, 1, {-1, 293, SP_SCALE, SP_UTMCM, SP_X, SP_Y}, "NAD83"},
      {2, true, 2, {-1, 294, SP_SCALE, SP_MTMCM, SP_X, SP_Y}, "CRK1880"},
  };
  ValidContext(250000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    Preferences.coordSys.SetIndex(c.display);
    Preferences.datum = c.datum;
    if (c.labels) Preferences.flags |= PF_LABELS;
    else Preferences.flags &= ~PF_LABELS;
    EXPECT_EQ(stat.ResetPanes(0), 1);
    EXPECT_EQ(Ids(stat), c.ids);
    EXPECT_EQ(Text(stat, 0), "");  // no theme name without the themes
    EXPECT_EQ(Text(stat, 1), c.datumName);
    EXPECT_EQ(Value(stat, 2), "250 000");
  }
  stat.ResetPanes(-2);
  EXPECT_EQ(stat.GetPaneId(0), -1);
  stat.ResetPanes(0);
  stat.ResetPanes(3);
  EXPECT_EQ(Ids(stat), (std::vector<short>{-1, 294, SP_SCALE}));
  CurrentContext->valid = 0;
  stat.ResetPanes(0);
  EXPECT_EQ(stat.GetPaneId(0), -1);
}

// Hints replace the panes only with the preference on; the same text twice changes nothing; the
// end of a hint brings the standard panes back when the scale was shown.
TEST_F(StatWndTest, HintsReplaceThePanesAndComeBack) {
  ValidContext(50000);
  stat.ResetPanes(0);
  Preferences.flags &= ~PF_HINTS;
  EXPECT_EQ(stat.ShowHint("Locate", 0, 0), 0);
  EXPECT_FALSE(stat.IsHintShown());
  EXPECT_EQ(stat.GetPaneId(2), SP_SCALE);

  Preferences.flags |= PF_HINTS;
  HWND control = (HWND)(UINT_PTR)0x1234, companion = (HWND)(UINT_PTR)0x1236;
  EXPECT_EQ(stat.ShowHint("Locate", control, companion), short(0x8000));
  EXPECT_TRUE(stat.IsHintShown());
  EXPECT_EQ(Ids(stat), (std::vector<short>{-1}));
  EXPECT_EQ(Text(stat, 0), "Locate");
  EXPECT_EQ(stat.ShowHint("Locate", control, companion), 0);
  EXPECT_EQ(stat.ShowHint(MAKEINTRESOURCE(SP_SCALE), control, companion), short(0x8000));
  EXPECT_EQ(stat.ShowHint(MAKEINTRESOURCE(SP_SCALE), control, companion), 0);
  EXPECT_EQ(Ids(stat), (std::vector<short>{SP_SCALE}));

  // An event from the hinted control or its companion keeps the hint; any other ends it.
  stat.OnMapEvent(WORD((UINT_PTR)control));
  stat.OnMapEvent(WORD((UINT_PTR)companion));
  EXPECT_TRUE(stat.IsHintShown());
  stat.OnMapEvent(0x2222);
  EXPECT_FALSE(stat.IsHintShown());
  EXPECT_EQ(Ids(stat), (std::vector<short>{-1, 292, SP_SCALE, SP_PHI, SP_LAMBDA}));

  // A hint over a single text pane leaves no panes behind.
  stat.ResetPanes(-1);
  stat.AddPane("Working", PK_TEXT);
  stat.ShowHint("Locate", 0, 0);
  stat.ShowHint(0, 0, 0);
  EXPECT_EQ(stat.GetPaneId(0), -1);
}

// Without a hint, ShowHint(0) blanks the coordinates once they were shown.
TEST_F(StatWndTest, NoHintBlanksTheCoordinates) {
  ValidContext(50000);
  Preferences.coordSys.SetIndex(1);
  stat.ResetPanes(0);
  stat.ShowHint(0, 0, 0);
  EXPECT_EQ(Value(stat, 4), "");
  stat.ShowCoordinates(348, 235);
  ASSERT_NE(Value(stat, 4), "");
  stat.ShowHint(0, 0, 0);
  for (short i = 3; i < 6; ++i) EXPECT_EQ(Value(stat, i), " ") << i;
  EXPECT_EQ(Value(stat, 2), "50 000");
}

// The cursor's coordinates in each display: degrees with hemispheres, or the zone's central
// meridian and the rounded x and y in metres or feet.
TEST_F(StatWndTest, CoordinatesUnderTheCursor) {
  ValidContext(20000);
  stat.ResetPanes(0);
  stat.ShowCoordinates(348, 235);
  EXPECT_EQ(Value(stat, 3), "45\xB0" "30'00.00\" N");
  EXPECT_EQ(Value(stat, 4), "73\xB0" "30'00.00\" O");
  EXPECT_EQ(Value(stat, 2), "20 000");

  struct Case {
    LONG scale;
    short country;
    bool imperial;
    double step;
    int decimals;
    const char* unit;
  } const cases[] = {
      {20000, 2, false, 5, 0, "m"},
      {2000, 2, false, 0.5, 1, "m"},
      {20000, 1, true, 10, 0, "ft"},
      {20000, 2, true, 10, 0, "ft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.country << " " << c.imperial);
    ValidContext(c.scale);
    Preferences.coordSys.SetIndex(1);
    Preferences.country = c.country;
    if (c.imperial) Preferences.flags |= PF_WINIMPERIAL;
    else Preferences.flags &= ~PF_WINIMPERIAL;
    std::memcpy(Preferences.units + 3, c.unit, std::strlen(c.unit) + 1);
    stat.ResetPanes(0);
    stat.ShowCoordinates(348, 235);
    EXPECT_EQ(Value(stat, 3), "75\xB0 O");
    double foot = c.country == 1 ? 0.304800609601 : 0.3048;
    double xy[2] = {centreX, centreY};
    for (int i = 0; i < 2; ++i) {
      double v = c.imperial ? xy[i] / foot : xy[i];
      double r = c.step * std::floor(v / c.step + 0.5);
      char digits[40];
      std::snprintf(digits, sizeof digits, "%.*f", c.decimals, r);
      std::string text = digits;
      size_t end = text.find('.');
      if (end == std::string::npos) end = text.size();
      for (size_t k = end; k > 3; k -= 3) text.insert(k - 3, " ");
      EXPECT_EQ(Value(stat, short(4 + i)), text + " " + c.unit) << i;
    }
  }
}

// Outside the projection the coordinates read "N/A"; an invalid context changes nothing.
TEST_F(StatWndTest, NoGroundAndFailedConversions) {
  ValidContext(20000, 100.0);
  Preferences.coordSys.SetIndex(1);
  stat.ResetPanes(0);
  stat.ShowCoordinates(348, 235);
  std::string x = Value(stat, 4);
  stat.ShowCoordinates(20000, 235);  // 2000 km east of the central meridian
  EXPECT_EQ(stat.GetNoValueText(), std::string("N/A"));
  for (short i = 3; i < 6; ++i) EXPECT_EQ(Value(stat, i), "N/A") << i;
  stat.ShowCoordinates(348, 235);
  EXPECT_EQ(Value(stat, 4), x);
  CurrentContext->valid = 0;
  stat.ShowCoordinates(300, 200);
  EXPECT_EQ(Value(stat, 4), x);
  // Nothing is written unless pane 2 shows the scale.
  stat.ResetPanes(-1);
  stat.AddPane(MAKEINTRESOURCE(SP_X), PK_VALUE);
  stat.AddPane(MAKEINTRESOURCE(SP_Y), PK_VALUE);
  stat.AddPane(MAKEINTRESOURCE(SP_X), PK_VALUE);
  CurrentContext->valid = 1;
  stat.ShowCoordinates(348, 235);
  EXPECT_EQ(Value(stat, 2), "");
}

// Painting: raised frames, sunken boxes, the labels in their fonts and the values right-aligned
// on light grey; redrawing a value draws only that value.
TEST_F(StatWndTest, PaintsFramesLabelsAndValues) {
  ValidContext(50000);
  stat.ResetPanes(0);
  stat.SetPaneText("45 N", 3);
  size_t before = win::gdi_drawn_texts().size();
  InvalidateRect(stat.GetHandle(), 0, TRUE);
  UpdateWindow(stat.GetHandle());
  const auto& drawn = win::gdi_drawn_texts();
  std::vector<win::DrawnText> mine(drawn.begin() + long(before), drawn.end());
  auto find = [&](const std::string& text) -> const win::DrawnText* {
    for (const auto& d : mine)
      if (d.text == text && d.window == stat.GetHandle()) return &d;
    return nullptr;
  };
  const win::DrawnText* scale = find("Scale 1:");
  const win::DrawnText* value = find("50 000");
  const win::DrawnText* phi = find("j :");
  ASSERT_TRUE(scale && value && phi);
  EXPECT_EQ(scale->face, "MS Sans Serif");
  EXPECT_EQ(phi->face, "Symbol");
  EXPECT_EQ(value->face, "MS Sans Serif");
  EXPECT_EQ(value->height, 16);
  ASSERT_TRUE(find("45 N"));
  EXPECT_GT(value->x, scale->x);

  HDC dc = GetDC(stat.GetHandle());
  RECT client;
  GetClientRect(stat.GetHandle(), &client);
  EXPECT_EQ(GetPixel(dc, 0, 5), RGB(255, 255, 255));   // left edge of the first frame
  EXPECT_EQ(GetPixel(dc, 10, client.bottom - 2), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, client.right - 3, 5), RGB(128, 128, 128));  // the final frame
  // Inside the scale value box, left of its right-aligned text: light grey.
  EXPECT_EQ(GetPixel(dc, scale->x + 60, client.bottom / 2), RGB(192, 192, 192));
  ReleaseDC(stat.GetHandle(), dc);

  before = drawn.size();
  stat.SetPaneText("46 N", 3);
  stat.RedrawPane(3);
  ASSERT_EQ(drawn.size(), before + 1);
  EXPECT_EQ(drawn.back().text, "46 N");
}

}  // namespace
