/*
 * Drives the VW calls as a program would and checks their answers against the board's own state,
 * its call log and the pictures it shows. A shared fixture gives each test an empty C: drive in a
 * temporary directory, a clock that moves when told to, and a freshly reset board. Its init()
 * helper runs the start-up sequence that most calls need first. Picture tests wire a source or
 * player to an input, then compare pixels read through the rows, the keying or the display layer.
 * The last test loads the built module and looks calls up by ordinal and name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "bench/bench.h"
#include "bench/player.h"
#include "vw.h"
#include "vw/board.h"
#include "windows.h"
#include "winplat/clock.h"
#include "winplat/machine.h"
#include "winplat/module.h"
#include "winplat/screen.h"

namespace {

namespace fs = std::filesystem;

class Board : public ::testing::Test {
 protected:
  // The machine is reset before the drive and clock mode are set, because a later reset would undo
  // them. The process id in the path keeps parallel test processes apart.
  void SetUp() override {
    m_root = fs::temp_directory_path() / ("vw_test_" + std::to_string(getpid()));
    fs::create_directories(m_root / "C/WINDOWS/SYSTEM");
    win::reset_machine();
    auto& m = win::machine_mut();
    m.drives['C' - 'A'].root = (m_root / "C").string();
    m.clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    vw::reset_board();
  }
  // The board is reset first, so it lets go of test sources and settings before the machine behind
  // it changes.
  void TearDown() override {
    vw::reset_board();
    win::reset_modules();
    win::reset_machine();
    win::clock::reset_clock();
    fs::remove_all(m_root);
  }
  // The program's start-up up to VW_INIT.
  int init() {
    // The buffer comes first so that loaded or default settings land in m_buffer. Its zeroed bytes
    // carry no magic, so the first call also fills in the defaults.
    VW_SETCONFIGBUF(m_buffer);
    if (!VwLoadConfig("C:\\WINDOWS\\Vok.CFG")) VW_SETDEFAULTCONFIGURATION(0);
    return VW_INIT(0);
  }
  fs::path m_root;
  BYTE m_buffer[360] = {};
};

TEST_F(Board, ProgramStartUpAndStopInTheLog) {
  // Marks every byte after the 14 used for settings, so the check further down can tell if a call
  // wrote beyond them.
  std::memset(m_buffer + 14, 0x77, sizeof m_buffer - 14);
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(VwSetKeyIndex(PALETTEINDEX(3)), 1);
  VwOrdinal19(0, 0);
  VwSetOverlayRect(10, 20, 696, 470, 0);
  VwShowVideo(1);
  uint8_t start[7];
  for (int i = 0; i < 7; ++i) start[i] = uint8_t(VwGetAdjustment(i));
  EXPECT_EQ(VwGetInput(), 0);
  EXPECT_EQ(VwGetInput1Mode(), 0);
  EXPECT_EQ(VwOrdinal26(), 0);
  VwSelectInput(1);
  VwSetInput1Mode(1);
  VwFreeze(0);
  VwShowVideo(0);
  VwSelectInput(0);
  VW_CLEANUP();

  // The order is the point here: the seven 30s are the loop over the adjustments, and 6 followed
  // by 5 shows the fallback to the defaults when no settings file exists.
  EXPECT_EQ(vw::call_ordinals(), (std::vector<uint16_t>{1, 6, 5, 2, 20, 19, 18, 24, 30, 30, 30, 30, 30, 30, 30,
                                                        35, 28, 26, 34, 27, 21, 24, 34, 3}));
  for (const vw::Call& c : vw::calls()) EXPECT_FALSE(c.out_of_order) << c.ordinal;
  EXPECT_EQ(vw::calls()[1].result, 0);  // no settings file
  EXPECT_EQ(std::vector<uint8_t>(start, start + 7), (std::vector<uint8_t>{128, 32, 32, 32, 32, 32, 32}));
  for (size_t i = 14; i < sizeof m_buffer; ++i) ASSERT_EQ(m_buffer[i], 0x77) << i;  // never beyond ours

  // After the clean-up (and before any init) the calls are out of order and answer 0.
  EXPECT_EQ(VwGetInput(), 0);
  // A second call after the clean-up, so that the last log entry is known to be one made too late.
  EXPECT_EQ(VwSetOverlayRect(0, 0, 10, 10, 0), 0);
  EXPECT_TRUE(vw::calls().back().out_of_order);
  EXPECT_FALSE(vw::state().initialised);
}

TEST_F(Board, ReadBacksAndInitResults) {
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(VwSetAdjustment(0, 200), 1);
  EXPECT_EQ(VwSetAdjustment(6, 63), 1);
  EXPECT_EQ(VwSetAdjustment(7, 5), 0);
  EXPECT_EQ(VwGetAdjustment(0), 200);
  EXPECT_EQ(VwGetAdjustment(6), 63);
  EXPECT_EQ(VwGetAdjustment(-1), 0);
  EXPECT_EQ(VwSelectInput(2), 1);
  EXPECT_EQ(VwSelectInput(3), 0);
  EXPECT_EQ(VwGetInput(), 2);
  EXPECT_EQ(VwSetKeyColor(RGB(1, 2, 3)), 1);
  // RGB() puts red in the low byte, giving 0x030201; the expected value shows that red and blue
  // were swapped.
  EXPECT_EQ(vw::state().key_rgb, 0x010203u);
  EXPECT_EQ(VwSetKeyIndex(PALETTEINDEX(3)), 1);
  EXPECT_EQ(vw::state().key_rgb, 0x808000u);
  EXPECT_EQ(VW_GETBRAVADOCONFIG() & 1, 1);
  vw::set_sixteen_bit(false);
  EXPECT_EQ(VW_GETBRAVADOCONFIG() & 1, 0);
  VW_CLEANUP();

  // Covers not initialised, no board and another failure value. Each must come back unchanged and
  // leave the board closed to later calls.
  for (int r : {0, 2, 7}) {
    vw::set_init_result(r);
    EXPECT_EQ(VW_INIT(0), r);
    EXPECT_EQ(VwShowVideo(1), 0);  // not initialised
    EXPECT_TRUE(vw::calls().back().out_of_order);
  }
}

TEST_F(Board, ResetKeepsTheSettingsInTheBoardsOwnPlace) {
  // Before any buffer, and again after one was given, a reset leaves the power-on settings.
  const std::vector<uint8_t> defaults{128, 32, 32, 32, 32, 32, 32};
  // The second round differs in where the settings live before the reset: in the caller's buffer
  // instead of the board itself.
  for (bool with_buffer : {false, true}) {
    SCOPED_TRACE(with_buffer);
    if (with_buffer) VW_SETCONFIGBUF(m_buffer);
    ASSERT_EQ(VW_INIT(0), 1);
    EXPECT_EQ(VwSelectInput(2), 1);
    EXPECT_EQ(VwSetAdjustment(1, 5), 1);
    EXPECT_EQ(vw::state().input, 2);
    vw::reset_board();
    vw::BoardState s = vw::state();
    EXPECT_FALSE(s.buffer_set);
    EXPECT_EQ(s.input, 0);
    EXPECT_EQ(std::vector<uint8_t>(s.adjustments, s.adjustments + 7), defaults);
    // Selecting and reading back after the reset shows that writes, the call's answer and state()
    // all use the same settings storage again.
    ASSERT_EQ(VW_INIT(0), 1);
    EXPECT_EQ(VwSelectInput(1), 1);
    EXPECT_EQ(VwGetInput(), 1);
    EXPECT_EQ(vw::state().input, 1);
    vw::reset_board();
  }
  EXPECT_EQ(m_buffer[4], 2);  // the caller's buffer kept what it was given before the reset
}

TEST_F(Board, SettingsFile) {
  // Written as VOK.CFG while init() opens Vok.CFG, so the test also relies on DOS paths ignoring
  // case.
  auto write = [&](const char* text) { std::ofstream(m_root / "C/WINDOWS/VOK.CFG") << text; };
  write("[Board]\r\nInput=1\r\nInput1Mode=1\r\nFlag=1\r\nHue=255\r\nBlue=63\r\n");
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(vw::calls()[1].result, 1);
  EXPECT_EQ(VwGetInput(), 1);
  EXPECT_EQ(VwGetInput1Mode(), 1);
  EXPECT_EQ(VwOrdinal26(), 1);
  EXPECT_EQ(VwGetAdjustment(0), 255);
  EXPECT_EQ(VwGetAdjustment(6), 63);
  EXPECT_EQ(VwGetAdjustment(1), 32);  // default kept
  EXPECT_EQ(m_buffer[4], 1);          // the settings live in the caller's buffer

  // One reason for refusal each: hue above 255, input above 2, a letter, no [Board] section, and a
  // minus sign.
  const char* bad[] = {"[Board]\nHue=256\n", "[Board]\nInput=3\n", "[Board]\nBlue=x\n", "[Other]\nHue=1\n",
                       "[Board]\nRed=-1\n"};
  for (const char* text : bad) {
    write(text);
    EXPECT_EQ(VwLoadConfig("C:\\WINDOWS\\VOK.CFG"), 0) << text;
    // Hue is still 255 from the first file, even after the attempt with Hue=1 in the wrong
    // section.
    EXPECT_EQ(VwGetAdjustment(0), 255) << text;  // unchanged
  }
  EXPECT_EQ(VwLoadConfig("C:\\WINDOWS\\NONE.CFG"), 0);
  EXPECT_EQ(VwLoadConfig(nullptr), 0);
}

// A picture whose colours survive both native formats: 0 or 255 per component.
bench::Picture test_picture(int w, int h) {
  bench::Picture p = bench::Picture::filled(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      // The three components repeat differently: red as a checkerboard, green every 3 columns,
      // blue every 4 rows. A row or column shifted by one, or swapped components, therefore shows
      // up as a mismatch.
      px[0] = (x + y) & 1 ? 255 : 0;
      px[1] = x % 3 ? 255 : 0;
      px[2] = y % 4 ? 0 : 255;
    }
  return p;
}

// Returns whatever `pic` holds at that moment and ignores the time, so a test can change the
// picture without wiring the source again.
class Source : public bench::VideoSource {
 public:
  bench::Picture pic;
  bench::Picture picture(uint32_t) override { return pic; }
};

TEST_F(Board, FrozenPictureReadsBackAsTheFrameImage) {
  fs::create_directories(m_root / "disc");
  bench::Picture frame = test_picture(bench::kFrameWidth, bench::kFrameHeight);
  ASSERT_TRUE(bench::write_bmp((m_root / "disc/f.bmp").string(), frame));
  std::ofstream(m_root / "disc/disc.ini") << "[Disc]\nLastFrame=500\n[Frames]\n300=f.bmp\n";
  auto disc = bench::Disc::load((m_root / "disc").string());
  ASSERT_TRUE(disc);
  bench::PlayerConfig config;
  config.model = "LDP-1450";
  auto player = bench::Player::create(config);
  player->load_disc(std::move(*disc));
  vw::wire_input(1, player.get());

  for (bool sixteen : {true, false}) {
    SCOPED_TRACE(sixteen ? "16-bit" : "8-bit");
    vw::set_sixteen_bit(sixteen);
    ASSERT_EQ(init(), 1);
    VwSelectInput(1);
    ASSERT_TRUE(player->search(300));
    // Virtual time has to be moved on by hand for the player to finish its search before the
    // capture.
    win::clock::advance(1000);
    VwFreeze(1);
    player->search(1);  // the frozen picture stays
    win::clock::advance(1000);

    const int width = 700, rows = 472;  // wider and taller than the picture: black there
    int bpp = sixteen ? 2 : 1;
    // The 8 spare bytes hold 0xCC, so a row written too long changes the first of them.
    std::vector<uint8_t> native(size_t(width * bpp) + 8, 0xCC), bgr(size_t(width) * 3);
    for (int r = 0; r < rows; ++r) {
      ASSERT_EQ(VwReadRow(native.data(), 0, r, width, 1), 1);
      ASSERT_EQ(native[size_t(width * bpp)], 0xCC);  // nothing written past the row
      ASSERT_EQ(VwConvertRow(native.data(), bgr.data(), width, 24), 1);
      for (int x = 0; x < width; ++x) {
        uint8_t want[3] = {0, 0, 0};
        if (x < frame.width && r < frame.height) {
          const uint8_t* px = frame.pixel(x, r);
          // Converted rows run blue, green, red while the picture stores red first, hence the
          // reversed indexes.
          want[0] = px[2];
          want[1] = px[1];
          want[2] = px[0];
        }
        ASSERT_EQ(std::memcmp(&bgr[size_t(x) * 3], want, 3), 0) << x << "," << r;
      }
    }
    EXPECT_EQ(VwConvertRow(native.data(), bgr.data(), width, 8), 0);
    VwFreeze(0);
    VW_CLEANUP();
  }
  // The player is destroyed when this body ends, before TearDown resets the board, so it is
  // unwired while it still exists.
  vw::wire_input(1, nullptr);
}

TEST_F(Board, KeyingInsideTheRectangleOnly) {
  Source src;
  src.pic = bench::Picture::filled(8, 8, 10, 20, 30);
  vw::wire_input(0, &src);
  ASSERT_EQ(init(), 1);
  VwSetKeyIndex(PALETTEINDEX(3));
  VwSetOverlayRect(2, 2, 4, 4, 0);
  const int w = 8, h = 8;
  std::vector<uint32_t> fb(w * h, 0x808000);
  // The one pixel inside the rectangle without the key colour; keying must leave it alone.
  fb[3 * w + 3] = 0xFFFFFF;  // drawn over the map: stays
  std::vector<uint32_t> hidden = fb;
  vw::compose(hidden.data(), w, h, 0);
  EXPECT_EQ(hidden, fb);  // video not shown yet
  VwShowVideo(1);
  vw::compose(fb.data(), w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      // The rectangle covers 2 to 5 in both directions, and 0x0A141E is the source's colour 10,
      // 20, 30.
      uint32_t want = !inside ? 0x808000 : (x == 3 && y == 3) ? 0xFFFFFF : 0x0A141E;
      EXPECT_EQ(fb[size_t(y * w + x)], want) << x << "," << y;
    }
  EXPECT_TRUE(win::overlay().video_shown);
  EXPECT_EQ(win::overlay().rect.left, 2);
  ASSERT_TRUE(win::overlay().video);
  EXPECT_EQ(win::overlay().video->rgb[0], 0x0A141Eu);

  // A source of another size is scaled to the board's picture.
  src.pic = bench::Picture::filled(2, 1, 255, 0, 0);
  // Bytes 3 to 5 are the second pixel, which turns from red to blue. Scaled to 696 columns, the
  // change falls at 348: 347 * 2 / 696 is 0 and 348 * 2 / 696 is 1.
  src.pic.rgb[3] = 0;
  src.pic.rgb[5] = 255;
  EXPECT_EQ(vw::video_pixel(0, 0, 0), 0xFF0000u);
  EXPECT_EQ(vw::video_pixel(347, 469, 0), 0xFF0000u);
  EXPECT_EQ(vw::video_pixel(348, 0, 0), 0x0000FFu);
  EXPECT_EQ(vw::video_pixel(696, 0, 0), 0u);  // beyond the picture
  vw::wire_input(0, nullptr);
}

TEST_F(Board, MachineFileWiresInputsAndBoardProperties) {
  auto& extra = win::machine_mut().extra;
  extra["Bench.Input1"] = "COM1";
  extra["Bench.BoardInit"] = "2";
  extra["Bench.Board16"] = "0";
  bench::Bench bench;
  bench::PlayerConfig config;
  config.model = "LDP-1450";
  bench::Player& player = bench.attach("COM1", bench::Player::create(config));
  ASSERT_TRUE(player.search(777));
  win::clock::advance(1000);
  EXPECT_EQ(init(), 2);
  EXPECT_EQ(VW_GETBRAVADOCONFIG(), 0);
  // Board16 was already applied by the first start, so the board stays 8-bit; this only changes
  // the answer of VW_INIT.
  vw::set_init_result(1);  // the bench side overrides the machine file
  ASSERT_EQ(VW_INIT(0), 1);
  VwSelectInput(1);
  // Taken at the same virtual time as the board's own read below, so both ask the player for the
  // same picture.
  bench::Picture want = player.picture(win::clock::now_ms());
  const uint8_t* px = want.pixel(100, 200);
  EXPECT_EQ(vw::video_pixel(100, 200, win::clock::now_ms()), uint32_t(px[0]) << 16 | px[1] << 8 | px[2]);
  VwSelectInput(2);  // nothing there: the test pattern
  EXPECT_EQ(vw::video_pixel(0, 0, 0), 0xFFFFFFu);
}

TEST_F(Board, ModuleExportsByOrdinalAndName) {
  const char* bin = std::getenv("VOK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  // Copied to the emulated system directory, so that LoadLibrary can find it by its bare name.
  fs::copy_file(fs::path(bin) / "VW.DLL", m_root / "C/WINDOWS/SYSTEM/VW.DLL");
  win::machine_mut().windows_dir = "C:\\WINDOWS";
  win::machine_mut().system_dir = "C:\\WINDOWS\\SYSTEM";
  HINSTANCE h = LoadLibrary("VW.DLL");
  // LoadLibrary reports failure as a value below 32 in the Windows 3.x convention.
  ASSERT_GE(UINT_PTR(h), 32u);
  // Equal addresses show that the module and this test share one library, and so one board state.
  EXPECT_EQ((void*)GetProcAddress(h, MAKEINTRESOURCE(2)), (void*)&VW_INIT);
  EXPECT_EQ((void*)GetProcAddress(h, "VW_INIT"), (void*)&VW_INIT);
  EXPECT_EQ((void*)GetProcAddress(h, MAKEINTRESOURCE(64)), (void*)&VwReadRow);
  ASSERT_NE(GetProcAddress(h, "VW_GETBRAVADOCONFIG"), nullptr);
  // Hidden only after the lookup above succeeded, so the null that follows comes from hiding and
  // not from a missing export.
  win::hide_export("VW", "VW_GETBRAVADOCONFIG");  // the bench can hide an installer name
  EXPECT_EQ(GetProcAddress(h, "VW_GETBRAVADOCONFIG"), nullptr);
  FreeLibrary(h);
}

}  // namespace
