// The navigation engine on the sample index CDNSMP: positions to frames through the cells and their
// run lists, the moves that search a frame and set the geodesy context, and the calibrations.
#include <cmath>
#include <cstring>

#include "navengine.h"
#include "navindex_fixture.h"
#include "navrec.h"

namespace {

TEST(RunList, FramesGapsAndEnds) {
  struct Case {
    const char* name;
    std::vector<short> runs;
    int capacity;
    short row, column;
    LONG offset;
  };
  const Case cases[] = {
      {"second row of a group", {2, 3, 0, 5555}, 10, 1, 2, 5},
      {"on a gap", {1, 2, -1, 2, 0, 5555}, 10, 0, 2, -1},
      {"after a gap", {1, 2, -1, 2, 0, 5555}, 10, 0, 3, 2},
      {"second group", {2, 5, 0, 2, 2, -1, 2, 0, 5555}, 10, 3, 4, 10 + 4 + 3},
      {"gap of the second group", {2, 5, 0, 2, 2, -1, 2, 0, 5555}, 10, 2, 2, -1},
      {"beyond the row", {2, 3, 0, 5555}, 10, 0, 3, -1},
      {"beyond the last row", {2, 3, 0, 5555}, 10, 2, 0, -1},
      {"negative column", {2, 3, 0, 5555}, 10, 0, -1, -1},
      {"negative row", {2, 3, 0, 5555}, 10, -1, 0, -1},
      {"capacity ends the list", {1, 1, 0, 1, 1}, 2, 1, 0, -1},
      {"capacity holds the last row", {1, 1, 0, 1, 1}, 5, 1, 0, 1},
  };
  for (const Case& c : cases) {
    std::vector<short> runs = c.runs;
    runs.resize(RUN_LIST_MAX, 0);
    EXPECT_EQ(RunListOffset(runs.data(), c.capacity, c.row, c.column), c.offset) << c.name;
  }
}

class NavEngine : public NavIndexTest {
 protected:
  LONG Go(double lat, double lon, DWORD code, BYTE theme, WORD mode, TNavPosition* out = nullptr) {
    double latLong[2] = {lat, lon};
    TNavPosition p = {code, 2.0f, theme};
    LONG r = NavigIndexDb.GoTo(latLong, 1, p, InternalDb, mode);
    if (out) *out = p;
    return r;
  }
};

// The sample's hand-worked frames: the position becomes a frame without acting on anything.
TEST_F(NavEngine, PositionsGiveTheSampleFrames) {
  ASSERT_EQ(OpenIndex(), 0);
  struct Case {
    double lat, lon;
    DWORD code;
    BYTE theme;
    LONG frame;
    DWORD key;  // after the move
  };
  const Case cases[] = {
      {46.80, -71.20, 3, 0, 6, 300001},
      {46.80, -71.20, 300001, 0, 6, 300001},  // a cell key stands for its scale code
      {46.80, -71.20, 4, 0, 20, 400001},
      {46.8035, -71.20, 4, 0, -6, 400001},    // the gap of the northern rows
      {46.80, -71.20, 4, 1, 103, 400001},
      {46.789, -71.222, 3, 0, 1, 300001},
      {45.00, -70.00, 3, 0, -6, 3},           // no cell of the library
      {46.80, -71.20, 2, 0, -6, 2},
  };
  for (const Case& c : cases) {
    TNavPosition p;
    EXPECT_EQ(Go(c.lat, c.lon, c.code, c.theme, 0, &p), c.frame) << c.lat << " " << c.code;
    EXPECT_EQ(p.key, c.key);
  }
  EXPECT_TRUE(s_boxes.empty());
  EXPECT_FALSE(GetGeoContext()->IsValid());
}

// A move searches the frame on the Main player and sets the context: the centre is the grid node,
// the scale and rotation those of the calibration, the extent around it and in one UTM zone.
TEST_F(NavEngine, MoveSearchesAndSetsTheContext) {
  ASSERT_EQ(OpenIndex(), 0);
  RECT frame;
  m_map.GetFrameRect(&frame);
  EXPECT_EQ(frame.left, 40);
  EXPECT_EQ(frame.bottom, 450);
  ASSERT_EQ(Go(46.801, -71.199, 3, 0, 12), 6);
  EXPECT_EQ(m_player->frame(), 6u);
  TGeoContext* context = GetGeoContext();
  ASSERT_TRUE(context->IsValid());
  const TGeoContextRecord& c = Context();
  EXPECT_EQ(context->FrameNumber(), 6);
  EXPECT_EQ(c.player, 0);
  EXPECT_EQ(c.frame_width_px, 616);
  EXPECT_EQ(c.frame_height_px, 430);
  EXPECT_EQ(c.centre_x_px, 348);
  EXPECT_EQ(c.centre_y_px, 235);
  EXPECT_EQ(c.datum, 1);
  EXPECT_EQ(c.projection, 1);
  EXPECT_NEAR(c.centre_geo_deg[0], 46.800, 1e-9);
  EXPECT_NEAR(c.centre_geo_deg[1], -71.200, 1e-9);
  double meridian;
  std::memcpy(&meridian, c.projection_params, sizeof meridian);
  EXPECT_EQ(meridian, -69.0);
  EXPECT_NEAR(c.metres_per_px_x, 1905.0 / 616, 1e-9);
  EXPECT_NEAR(c.metres_per_px_y, 1428.75 / 430, 1e-9);
  EXPECT_EQ(int32_t(c.frame_scale), 50000);
  EXPECT_EQ(int32_t(c.code_scale), 50000);
  TNavPosition shown;
  context->GetPosition(&shown);
  EXPECT_EQ(shown.key, 300001u);
  EXPECT_EQ(shown.format, 2.0f);
  // Grid north turns east of the central meridian: the frame is rotated a little.
  EXPECT_GT(std::fabs(c.sin_rotation), 0.01);
  EXPECT_LT(std::fabs(c.sin_rotation), 0.05);
  double extent[4], second[4];
  ASSERT_TRUE(context->GetExtent(extent));
  EXPECT_LT(extent[0], 46.800);
  EXPECT_GT(extent[2], 46.800);
  EXPECT_LT(extent[1], -71.200);
  EXPECT_GT(extent[3], -71.200);
  // The window (696 px at 3.09 m) is about 2.2 km wide.
  EXPECT_NEAR((extent[3] - extent[1]) * 111320 * std::cos(46.8 * M_PI / 180), 2250, 150);
  ASSERT_TRUE(context->GetSecondExtent(second));
  EXPECT_LT(second[0], c.centre_proj_m[0]);
  EXPECT_GT(second[3], c.centre_proj_m[1]);
  // The pixels of the centre: the context converts with the frame just set.
  double centre[2] = {46.800, -71.200};
  ASSERT_EQ(GroundToPixel(centre, 1, -1, nullptr, 0), azulon::kConverted);
  EXPECT_NEAR(centre[0], 348, 0.01);
  EXPECT_NEAR(centre[1], 235, 0.01);

  // The next scale: frame 20, with the denominator of code 4.
  ASSERT_EQ(Go(46.80, -71.20, 4, 0, 12), 20);
  EXPECT_EQ(m_player->frame(), 20u);
  EXPECT_EQ(int32_t(c.code_scale), 20000);
  EXPECT_NEAR(c.metres_per_px_x, 762.0 / 616, 1e-9);
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
}

// Not covered: a message when acting, none in test mode; the frame shown stays.
TEST_F(NavEngine, NotCoveredSpeaksOnlyWhenActing) {
  ASSERT_EQ(OpenIndex(), 0);
  ASSERT_EQ(Go(46.80, -71.20, 3, 0, 12), 6);
  EXPECT_EQ(Go(46.8035, -71.20, 4, 0, 0x18), -6);
  EXPECT_TRUE(s_boxes.empty());
  EXPECT_EQ(Go(46.8035, -71.20, 4, 0, 12), -6);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text, "This territory is not covered.");
  EXPECT_EQ(s_boxes[0].caption, "Navigation");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 6);
  EXPECT_EQ(m_player->frame(), 6u);
}

// A place of row 0 of the frame shown counts only inside the frame rectangle.
TEST_F(NavEngine, FrameShownAtRowZeroIsTestedAgainstTheFrameRectangle) {
  ASSERT_EQ(OpenIndex(), 0);
  ASSERT_EQ(Go(46.789, -71.222, 3, 0, 12), 1);
  // South of the frame's centre, still in row 0 (46.7840 is below the origin by less than half a step).
  EXPECT_EQ(Go(46.7840, -71.222, 3, 0, 0), 1);
  TCalibration small = {};
  small.rect[0] = 300;
  small.rect[1] = 200;
  small.rect[2] = 400;
  small.rect[3] = 300;
  m_map.SetFrameRect(&small);
  EXPECT_EQ(Go(46.7840, -71.222, 3, 0, 0), -6);
  // A frame not shown is not tested.
  EXPECT_EQ(Go(46.7840, -71.200, 3, 0, 0), 2);
}

// A disc that no player holds, the user declining to load it: -1, nothing searched. A Main
// player that fails the search: -3, and navigation is turned off.
TEST_F(NavEngine, PlayerFailures) {
  ASSERT_EQ(OpenIndex(), 0);
  ASSERT_EQ(Go(46.80, -71.20, 3, 0, 12), 6);
  Player(0).SetDiscId("Vok00XYZ");
  s_answers = {IDNO};
  EXPECT_EQ(Go(46.80, -71.20, 4, 0, 12), -1);
  EXPECT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(m_player->frame(), 6u);
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 6);
  Player(0).SetDiscId("Vok00SMP");
  s_boxes.clear();
  m_player->set_power(false);
  EXPECT_EQ(Go(46.80, -71.20, 4, 0, 12), -3);
  EXPECT_FALSE(Player(0).State(TPlayer::stReady));
  EXPECT_FALSE(GetGeoContext()->IsValid());
}

// A switch to a player whose disc has no calibration: -5, no search, the frame rectangle cleared and
// the calibration asked for. A scale code the internal base lacks: the frame is searched but the
// context cannot be set, -2.
TEST_F(NavEngine, NoCalibrationAndNoContext) {
  ASSERT_EQ(OpenIndex(), 0);
  uint32_t frame = m_player->frame();
  NavigIndexDb.player = 1;
  m_map.SetPlacement({0, 0, 696, 470});
  s_answers = {IDNO};
  EXPECT_EQ(Go(46.80, -71.20, 3, 0, 12), -5);
  EXPECT_EQ(NavigIndexDb.PlayerIndex(), 0);
  EXPECT_FALSE(m_map.HasFrame());
  EXPECT_EQ(m_player->frame(), frame);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text.rfind("The geographic navigation requires a geometric adjustment", 0), 0u);
  EXPECT_EQ(s_boxes[0].caption, "Vok");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_YESNO | MB_ICONQUESTION));

  m_map.SetPlacement({0, 0, 698, 472});
  TCalibration record;
  ASSERT_TRUE(InternalDb.LoadCalibrations(&record));
  LONG code = 3;
  ASSERT_EQ(VsKeyFind(SCALE_CODE, &code, sizeof code, InternalDb.Area(), InternalDb.DbNumber()), 0);
  ASSERT_EQ(VsRecDelete(InternalDb.Area(), InternalDb.DbNumber()), 0);
  EXPECT_EQ(Go(46.80, -71.20, 3, 0, 12), -2);
  EXPECT_EQ(m_player->frame(), 6u);
  EXPECT_FALSE(GetGeoContext()->IsValid());
}

// The calibration of the disc shown: found for this board, player and placement only.
TEST_F(NavEngine, CalibrationsOfTheDiscShown) {
  TCalibration record;
  BYTE key[52];
  ASSERT_TRUE(InternalDb.LoadCalibrations(&record, key));
  EXPECT_EQ(std::memcmp(key, "Vok00SMP\0\0Bravado16\0      Sony LDP-1450\0        ", 48), 0);
  EXPECT_EQ(key[48] | key[49] << 8, 698);
  EXPECT_EQ(key[50] | key[51] << 8, 472);
  EXPECT_EQ(std::memcmp(record.key, key, 52), 0);
  EXPECT_EQ(record.rect[0], 40);
  EXPECT_EQ(record.rect[3], 450);
  EXPECT_NE(InternalDb.discRecord, 0u);
  EXPECT_TRUE(InternalDb.TestFlags(TInternalDb::CalibrationsLoaded));
  TCalibEntry e = {2.0f, 0, 0, 0, 0};
  ASSERT_TRUE(InternalDb.FindCalibration(e));
  EXPECT_EQ(e.width, 616);
  EXPECT_EQ(e.height, 430);
  EXPECT_EQ(e.centreX, 348);
  EXPECT_EQ(e.centreY, 235);
  e.format = 2.5f;
  EXPECT_FALSE(InternalDb.FindCalibration(e));

  // The window's size is part of the key.
  m_map.SetPlacement({0, 0, 696, 470});
  EXPECT_FALSE(InternalDb.LoadCalibrations(&record));
  EXPECT_EQ(InternalDb.calibrationCount, 0);
  EXPECT_EQ(InternalDb.discRecord, 0u);
  e.format = 2.0f;
  EXPECT_FALSE(InternalDb.FindCalibration(e));
  // No disc, no calibration.
  m_map.SetPlacement({0, 0, 698, 472});
  Player(0).SetDiscId("");
  EXPECT_FALSE(InternalDb.LoadCalibrations(&record));
}

}  // namespace
