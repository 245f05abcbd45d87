// DDE commands on the sample index CDNSMP, with a simulated LDP-1450 playing the sample disc into
// the board: a go-to moves the map and its advise loop hears of it; the save-frame command writes
// the frame played.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "azulon/azulon.h"
#include "bench/video.h"
#include "board.h"
#include "ddeserv_fixture.h"
#include "grab.h"
#include "navindex_fixture.h"
#include "vw/board.h"

namespace {

using namespace ddetest;
namespace fs = std::filesystem;

fs::path SampleDisc() {
  return fs::path(std::getenv("VOK_BIN_DIR")).parent_path() / "machine/bench/discs/Vok00SMP";
}

bench::Disc SampleDiscContent() {
  auto disc = bench::Disc::load(SampleDisc().string());
  return disc ? *disc : bench::Disc();
}

int overlayDrawings = 0;
void CountOverlay(HDC) { ++overlayDrawings; }

class DdeGoTo : public NavIndexTest {
 protected:
  void SetUp() override {
    NavIndexTest::SetUp();
    vw::reset_board();
    vw::wire_input(0, &m_source);
    VideoBoard = new (m_slot) TVideoBoard();
    VideoBoard->Start();
    ASSERT_EQ(GetBoardState(), 1);
    overlayDrawings = 0;
    DrawMapOverlay = CountOverlay;
    ASSERT_EQ(OpenIndex(), 0);
    m_dde.Start(m_root / "xdg");
    m_system = m_dde.Connect("System");
    ASSERT_NE(m_system, nullptr);
  }
  void TearDown() override {
    m_dde.Stop();
    DrawMapOverlay = m_overlay;
    VideoBoard->~TVideoBoard();
    VideoBoard = 0;
    vw::reset_board();
    NavIndexTest::TearDown();
  }
  // The point in the grid of system (1 UTM, 2 MTM) and its zone's central meridian.
  static Bytes ProjectedBlock(double lat, double lon, int16_t system, int32_t denominator) {
    double p[2] = {lat, lon}, meridian = azulon::kChooseZone;
    EXPECT_EQ(GeographicToProjected(p, 1, system, &meridian, 0), 1);
    return GoToBlock(p[0], p[1], 1, system, denominator, meridian);
  }

  bench::FollowingSource m_source{SampleDiscContent(),
                                  [this] { return std::optional<uint32_t>(m_player->frame()); }};
  TOverlayProc m_overlay = DrawMapOverlay;
  alignas(TVideoBoard) unsigned char m_slot[sizeof(TVideoBoard)];
  Client m_dde;
  HCONV m_system = nullptr;
};

// Each go-to that reaches a frame is done and told to the advise loop; one that does not leaves the
// frame shown, and nobody is told.
TEST_F(DdeGoTo, GoToMovesTheMapAndTellsTheAdviseLoop) {
  HCONV carto = m_dde.Connect("CartoWnd");
  ASSERT_TRUE(carto);
  ASSERT_TRUE(m_dde.Advise(carto, XTYP_ADVSTART));
  struct Case {
    const char* name;
    Bytes block;
    bool done;
    LONG frame;  // shown afterwards
  } cases[] = {
      {"1:20 000, NAD83", GoToBlock(46.80, -71.20, 1, -1, 20000), true, 20},
      {"1:50 000, NAD27", GoToBlock(46.80, -71.20, 0, -1, 50000), true, 6},
      {"UTM 1:20 000", ProjectedBlock(46.80, -71.20, 1, 20000), true, 20},
      {"MTM 1:50 000", ProjectedBlock(46.80, -71.20, 2, 50000), true, 6},
      {"the gap of 1:20 000", GoToBlock(46.8035, -71.20, 1, -1, 20000), false, 6},
      {"not covered", GoToBlock(45.00, -70.00, 1, -1, 50000), false, 6},
      {"a scale the base lacks", GoToBlock(46.80, -71.20, 1, -1, 25000), false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Advised().clear();
    EXPECT_EQ(m_dde.Execute(m_system, c.block), c.done);
    win::run_pending();
    EXPECT_EQ(GetGeoContext()->FrameNumber(), c.frame);
    EXPECT_EQ(m_player->frame(), uint32_t(c.frame));
    if (!c.done) {
      EXPECT_TRUE(Advised().empty());
      continue;
    }
    ASSERT_FALSE(Advised().empty());
    const Bytes& sent = Advised().back();
    ASSERT_EQ(sent.size(), 134u);
    EXPECT_EQ(At<uint16_t>(sent, 0), 3);
    EXPECT_EQ(At<int16_t>(sent, 2), 1);
    EXPECT_EQ(At<int16_t>(sent, 4), 1);
    EXPECT_EQ(At<double>(sent, 6), -69.0);
    EXPECT_LT(At<double>(sent, 70), 46.80);
    EXPECT_GT(At<double>(sent, 86), 46.80);
    EXPECT_LT(At<double>(sent, 78), -71.20);
    EXPECT_GT(At<double>(sent, 94), -71.20);
  }
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
}

// A malformed command answers 0 and changes nothing: the frame shown stays and nothing is written.
// Each block would go to frame 6 if it were taken.
TEST_F(DdeGoTo, MalformedCommandsAnswerZeroAndChangeNothing) {
  ASSERT_TRUE(m_dde.Execute(m_system, GoToBlock(46.80, -71.20, 1, -1, 20000)));
  ASSERT_EQ(m_player->frame(), 20u);
  TGeoContextRecord before = *CurrentContext;
  Bytes short94 = GoToBlock(46.80, -71.20);
  short94.pop_back();
  Bytes otherCommand = GoToBlock(46.80, -71.20);
  otherCommand[0] ^= 1;
  Bytes shortPath = VideoBlock("C:\\FRAME.BMP");
  shortPath.pop_back();
  struct Case {
    const char* name;
    Bytes block;
  } cases[] = {
      {"94 bytes", short94},
      {"datum 4", GoToBlock(46.80, -71.20, 4)},
      {"datum -1", GoToBlock(46.80, -71.20, -1)},
      {"projection 4", GoToBlock(46.80, -71.20, 1, 4)},
      {"projection -2", GoToBlock(46.80, -71.20, 1, -2)},
      {"projection 3", GoToBlock(304800, 5184000, 1, 3, 50000, -70.5)},
      {"UTM far beyond its zone", GoToBlock(5e7, 5e7, 1, 1)},
      {"latitude NaN", GoToBlock(std::nan(""), -71.20)},
      {"longitude infinite", GoToBlock(46.80, INFINITY)},
      {"latitude 95", GoToBlock(95.0, -71.20)},
      {"other command", otherCommand},
      {"one byte", Bytes(1, 0)},
      {"83 bytes", shortPath},
      {"path of 80 characters", VideoBlock(std::string(80, 'A'), 90)},
      {"empty path", VideoBlock("")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(m_dde.Execute(m_system, c.block)) << c.name;
    EXPECT_EQ(DdeGetLastError(m_dde.inst), DMLERR_NOTPROCESSED) << c.name;
  }
  HCONV carto = m_dde.Connect("CartoWnd");
  ASSERT_TRUE(carto);
  EXPECT_FALSE(m_dde.Execute(carto, GoToBlock(46.80, -71.20)));
  uint8_t byte = 1;
  EXPECT_EQ(DdeClientTransaction(&byte, 1, carto, m_dde.Hsz("CartoParam"),
                                 RegisterClipboardFormat("CF_CARTOPARAM"), XTYP_POKE, 1000, nullptr),
            nullptr);
  EXPECT_EQ(DdeGetLastError(m_dde.inst), DMLERR_NOTPROCESSED);
  EXPECT_EQ(m_player->frame(), 20u);
  EXPECT_EQ(std::memcmp(&before, CurrentContext, sizeof before), 0);
  EXPECT_FALSE(fs::exists(m_root / "C/FRAME.BMP"));
  EXPECT_TRUE(s_boxes.empty());
}

// The frame played, without the layers, at the path given; a file that cannot be made is refused.
TEST_F(DdeGoTo, SaveFrameWritesTheFramePlayed) {
  ASSERT_TRUE(m_dde.Execute(m_system, GoToBlock(46.80, -71.20)));
  ASSERT_EQ(m_player->frame(), 6u);
  ASSERT_TRUE(m_dde.Execute(m_system, VideoBlock("C:\\FRAME6.BMP")));
  std::ifstream in(m_root / "C/FRAME6.BMP", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(file.size(), 981414u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(overlayDrawings, 0);
  // Bottom row first: the file's first pixel is the frame image's bottom-left one.
  auto frame = bench::read_bmp((SampleDisc() / "frame0006.bmp").string());
  ASSERT_TRUE(frame);
  const uint8_t* c = frame->pixel(0, 469);
  uint8_t r5 = c[0] >> 3, g6 = c[1] >> 2, b5 = c[2] >> 3;
  EXPECT_EQ(uint8_t(file[54]), uint8_t(b5 << 3 | b5 >> 2));
  EXPECT_EQ(uint8_t(file[55]), uint8_t(g6 << 2 | g6 >> 4));
  EXPECT_EQ(uint8_t(file[56]), uint8_t(r5 << 3 | r5 >> 2));

  EXPECT_FALSE(m_dde.Execute(m_system, VideoBlock("C:\\NOWHERE\\FRAME.BMP")));
  EXPECT_FALSE(fs::exists(m_root / "C/NOWHERE"));
}

}  // namespace
