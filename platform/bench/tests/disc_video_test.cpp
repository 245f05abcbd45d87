/*
 * Checks discs loaded from a folder, the picture a player shows as it seeks, players built from
 * port texts, players served over a pseudo-terminal, and parsers fed random bytes. Machine, port
 * and clock settings are process-wide, so a test resets what it uses before it starts, through the
 * fixture or by hand. The folder, port-text and random-byte tests run on the virtual clock and
 * move time themselves. The terminal tests run in real time and need a second thread that calls
 * pump, because the exchange blocks the thread that makes it.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "bench/pty_runner.h"
#include "client.h"
#include "winplat/presenter.h"

namespace {

namespace fs = std::filesystem;
using namespace bench_test;

// Gives each test a scratch directory and deletes it afterwards. The process id in its name keeps
// test processes running side by side out of each other's files.
class DiscFolder : public BenchFixture {
 protected:
  void SetUp() override {
    BenchFixture::SetUp();
    m_dir = fs::temp_directory_path() / ("bench_disc_" + std::to_string(getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    fs::remove_all(m_dir);
    BenchFixture::TearDown();
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be loaded on the next line. An existing file of that name is replaced, which lets a test
  // rewrite disc.ini again and again.
  void write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }
  fs::path m_dir;
};

TEST_F(DiscFolder, LoadsAndRefusesBadFolders) {
  bench::Picture red = bench::Picture::filled(8, 6, 200, 10, 20);
  // Byte 27 is the red value of pixel 9, which in a picture 8 wide is column 1 of row 1. Read
  // upside down, it would land in row 4 and the comparison below would fail.
  red.rgb[3 * 9] = 1;  // one odd pixel, to check row order
  ASSERT_TRUE(bench::write_bmp((m_dir / "red.bmp").string(), red));
  write("disc.ini", "[Disc]\r\nIdentifier=Vok00SMP\r\nLastFrame=1000\r\nAddressing=timecode\r\n"
                    "[Frames]\r\n10-20=red.bmp\r\n");
  auto disc = bench::Disc::load(m_dir.string());
  ASSERT_TRUE(disc) << disc.status().to_string();
  EXPECT_EQ(disc->identifier(), "Vok00SMP");
  EXPECT_EQ(disc->last_frame(), 1000u);
  EXPECT_TRUE(disc->time_code());
  EXPECT_EQ(disc->picture(15), red);
  // Frame 21 lies just past the 10-20 range, so the disc supplies a picture of its own at the full
  // frame width instead of the 8-pixel file.
  EXPECT_NE(disc->picture(21), red);
  EXPECT_EQ(disc->picture(21).width, bench::kFrameWidth);

  // One fault for each text: a last frame that is no number, an unknown addressing word, an
  // identifier of 11 characters, a range that runs backwards, and a frame key that is no number.
  // red.bmp still exists, so the last two can fail only on their keys.
  struct Case {
    const char* ini;
  } bad[] = {{"[Disc]\nLastFrame=abc\n"}, {"[Disc]\nAddressing=cav\n"}, {"[Disc]\nIdentifier=Vok00SMPXYZ\n"},
             {"[Frames]\n20-10=red.bmp\n"}, {"[Frames]\nx=red.bmp\n"}};
  for (const Case& c : bad) {
    write("disc.ini", c.ini);
    auto d = bench::Disc::load(m_dir.string());
    EXPECT_EQ(d.error(), win::Error::Corrupt) << c.ini;
  }
  EXPECT_EQ(bench::Disc::load((m_dir / "none").string()).error(), win::Error::NotFound);
  // The first two bytes are those of a real bitmap, so the reader has to notice the broken header
  // behind them.
  write("bad.bmp", "BMxxxx");
  EXPECT_EQ(bench::read_bmp((m_dir / "bad.bmp").string()).error(), win::Error::Corrupt);

  // PNG pictures too.
  std::vector<uint32_t> px = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  ASSERT_TRUE(win::write_png_rgb((m_dir / "f.png").string(), 2, 2, px.data()));
  // A disc.ini without a [Disc] section is still a valid disc.
  write("disc.ini", "[Frames]\n5=f.png\n");
  disc = bench::Disc::load(m_dir.string());
  ASSERT_TRUE(disc);
  bench::Picture png = disc->picture(5);
  ASSERT_EQ(png.width, 2);
  // The four pixels run row by row as 0xRRGGBB. Column 1 of row 1 is therefore 0xA0B0C0, with red
  // 0xA0, and column 0 of row 1 is 0x708090, with blue 0x90.
  EXPECT_EQ(png.pixel(1, 1)[0], 0xA0);
  EXPECT_EQ(png.pixel(0, 1)[2], 0x90);
  write("bad.png", "\x89PNGxxxx");
  EXPECT_EQ(bench::read_png((m_dir / "bad.png").string()).error(), win::Error::Corrupt);

  // A port whose disc folder does not load has no device.
  win::machine_mut().ports["COM2"] = "bench:LDP-1450," + (m_dir / "none").string();
  EXPECT_EQ(OpenComm("COM2", 0, 0), IE_HARDWARE);
  // A model name the bench does not know fails the open in the same way.
  win::machine_mut().ports["COM3"] = "bench:XYZ-1";
  EXPECT_EQ(OpenComm("COM3", 0, 0), IE_HARDWARE);
}

TEST_F(DiscFolder, VideoFollowsThePlayer) {
  bench::Picture blue = bench::Picture::filled(8, 6, 0, 0, 255);
  ASSERT_TRUE(bench::write_bmp((m_dir / "f.bmp").string(), blue));
  write("disc.ini", "[Disc]\nLastFrame=500\n[Frames]\n300=f.bmp\n");
  win::machine_mut().ports["COM2"] = "bench:LDP-1450," + m_dir.string();
  int port = OpenComm("COM2", 256, 128);
  ASSERT_EQ(port, 1);
  bench::Player* p = m_bench->player("COM2");
  ASSERT_NE(p, nullptr);
  // Adds 100 ms of unsteady picture after a seek. It has to be set before the search below is
  // sent.
  p->config().unstable_ms = 100;

  std::vector<uint8_t> c = {'C', '3', '0', '0', 0x40};
  // With a wait of 0 seconds the exchange returns right after the write, so the count of 5 plays
  // no part and the player is still seeking when the picture is taken.
  EXPECT_EQ(exchange(port, c, 0, 5).bytes.size(), 0u);
  uint32_t now = win::clock::now_ms();
  bench::Picture seeking = p->picture(now);
  EXPECT_EQ(seeking.rgb[0], 16);  // blank while seeking
  win::clock::advance(250);  // the seek of 299 frames took 215 ms
  EXPECT_EQ(p->picture(win::clock::now_ms()).rgb[0], 16);  // still unsteady
  // Now 450 ms have passed, more than the 215 ms of seeking plus 100 ms unsteady. At 250 ms the
  // sum of 315 had not been reached.
  win::clock::advance(200);
  EXPECT_EQ(p->picture(win::clock::now_ms()), blue);
  p->set_tray_open(true);
  // The blue byte tells the screens apart: 255 is the disc's frame, 0 the open tray, 160 the
  // player switched off.
  EXPECT_EQ(p->picture(win::clock::now_ms()).rgb[2], 0);
  p->set_power(false);
  EXPECT_EQ(p->picture(win::clock::now_ms()).rgb[2], 160);

  // The lambda captures this variable by reference, so assigning it later changes what the source
  // shows. While it is empty there is no frame to follow.
  std::optional<uint32_t> shown;
  bench::FollowingSource follow(*bench::Disc::load(m_dir.string()), [&] { return shown; });
  EXPECT_EQ(follow.picture(0).rgb[2], 0);
  shown = 300;
  EXPECT_EQ(follow.picture(0), blue);

  bench::TestPattern pattern(1);
  bench::Picture bars = pattern.picture(0);
  EXPECT_EQ(bars.pixel(0, 0)[0], 255);
  EXPECT_EQ(bars.pixel(bench::kFrameWidth - 1, 0)[0], 0);
}

// Without a bench of its own, a process gets the default one, which builds players from the port
// texts.
TEST(DefaultBench, BuildsPlayersFromPortTexts) {
  win::reset_machine();
  win::comm::reset_comm();
  win::machine_mut().clock_mode = win::ClockMode::Virtual;
  win::clock::reset_clock();
  win::machine_mut().ports["COM1"] = "bench:Dummy";
  win::machine_mut().ports["COM2"] = "bench:LDP-1450";
  int dummy = OpenComm("COM1", 128, 128);
  ASSERT_EQ(dummy, 0);
  EXPECT_EQ(WriteComm(dummy, "g", 1), 1);
  EXPECT_TRUE(exchange(dummy, {'g'}, 1, 5).timed_out);  // present, never answers
  int sony = OpenComm("COM2", 256, 128);
  ASSERT_EQ(sony, 1);
  EXPECT_EQ(exchange(sony, {'g'}, 1, 5).bytes.size(), 5u);

  // A disc folder relative to the machine file.
  fs::path dir = fs::temp_directory_path() / ("bench_machine_" + std::to_string(getpid()));
  fs::create_directories(dir / "discs/one");
  std::ofstream(dir / "discs/one/disc.ini") << "[Disc]\nIdentifier=Vok00ONE\n";
  std::ofstream(dir / "machine.ini") << "[Clock]\nMode=virtual\n[Ports]\nCOM3=bench:LDP-1450,discs/one\n";
  ASSERT_TRUE(win::load_machine((dir / "machine.ini").string()));
  // Port numbers count from 0, so COM3 opens as 2.
  EXPECT_EQ(OpenComm("COM3", 256, 128), 2);
  ASSERT_NE(bench::current_bench(), nullptr);
  bench::Player* p = bench::current_bench()->player("COM3");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->disc()->identifier(), "Vok00ONE");
  fs::remove_all(dir);
  win::comm::reset_comm();
  win::reset_machine();
  win::clock::reset_clock();
}

// The same exchange through a real termios path: the player on a pty, the port on its slave.
TEST(BenchPty, ExchangeThroughATerminal) {
  win::reset_machine();
  win::clock::reset_clock();
  win::comm::reset_comm();
  bench::PlayerConfig config;
  config.model = "LD-V8000";
  auto runner = bench::PtyRunner::create(bench::Player::create(config));
  ASSERT_TRUE(runner) << runner.status().to_string();
  bench::Player& player = (*runner)->player();
  // Added before the pump thread starts, while no other thread uses the player.
  player.add_fault({bench::FaultKind::Silence, 0, 0, "ST"});
  win::machine_mut().ports["COM1"] = "tty:" + (*runner)->slave_path();
  std::atomic<bool> stop{false};
  // Plays the device's side while this thread blocks in the exchange. Without it no byte would
  // cross the terminal.
  std::thread pump([&] {
    while (!stop) (*runner)->pump(2);
  });
  int port = OpenComm("COM1", 256, 256);
  ASSERT_EQ(port, 0);
  DCB d{};
  ASSERT_EQ(BuildCommDCB("COM1:96,n,8,1", &d), 0);
  EXPECT_EQ(SetCommState(&d), 0);
  Reply r = exchange(port, bytes("FR12345SE\r"), 5, 0, '\r');
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.text(), "R\r");
  r = exchange(port, bytes("?F\r"), 1, 0, '\r');
  EXPECT_EQ(r.text(), "12345\r");
  r = exchange(port, bytes("ST\r"), 1, 0, '\r');  // silence: a real one-second time-out
  EXPECT_TRUE(r.timed_out);
  stop = true;
  // The thread calls through the runner, so it must have ended before the runner is destroyed.
  // Destroying a std::thread that was not joined would also end the process.
  pump.join();
  EXPECT_EQ(CloseComm(port), 0);
  win::reset_machine();
}

TEST(BenchPty, EveryFamilyAnswersThroughATerminal) {
  // A terminator of -1 means the reply is read by count. The LD-V6000A needs that, since the
  // exchange drops zero bytes when it waits for a terminator and two of its three bytes are zero.
  // The MDP-1150 row is the Sony status of a steady disc without time code: 0x80 first and 0x20
  // last.
  struct Case {
    const char* model;
    std::vector<uint8_t> command;
    size_t count;
    int terminator;
    std::vector<uint8_t> reply;
  } cases[] = {
      {"MDP-1150", {'g'}, 5, -1, {0x80, 0, 0, 0, 0x20}},
      {"LDP-1450", {'O'}, 1, -1, {0x0A}},
      {"LD-V8000", bytes("ST\r"), 0, '\r', bytes("R\r")},
      {"LD-V6000A", {0xFB, 0xD5}, 3, -1, {'e', 0x00, 0x00}},
      {"TQ-3031F", {0x02, 'A', 'C', 0x03}, 0, 0x03, {0x06, 0x0D, 0x0A, 0x02, 'A', 'C', 0x03}},
      {"TQ-2027F", {0x02, 'T', 'F', 0x03}, 0, 0x03, {0x06, 0x0D, 0x0A, 0x02, 'T', 'F', 0x03}},
  };
  win::reset_machine();
  win::clock::reset_clock();
  win::comm::reset_comm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    bench::PlayerConfig config;
    config.model = c.model;
    auto runner = bench::PtyRunner::create(bench::Player::create(config));
    ASSERT_TRUE(runner);
    // Each round has a new terminal with its own path, so the port text is rewritten before the
    // port is opened. The close at the end of the round frees COM2 for the next model.
    win::machine_mut().ports["COM2"] = "tty:" + (*runner)->slave_path();
    std::atomic<bool> stop{false};
    std::thread pump([&] {
      while (!stop) (*runner)->pump(2);
    });
    int port = OpenComm("COM2", 256, 256);
    EXPECT_EQ(port, 1);
    Reply r = exchange(port, c.command, 2, c.count, c.terminator);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.bytes, c.reply);
    EXPECT_EQ(CloseComm(port), 0);
    stop = true;
    pump.join();
  }
  win::reset_machine();
}

}  // namespace

namespace {

// Random bytes never break a player: every parser stays bounded, and after a reset it answers.
TEST(BenchRobustness, RandomBytesInEveryModel) {
  win::reset_machine();
  win::machine_mut().clock_mode = win::ClockMode::Virtual;
  win::clock::reset_clock();
  const char* models[] = {"MDP-1150", "LDP-1200", "LDP-1450", "LVR", "LD-V8000", "LD-V6000A",
                          "TQ-3031F", "TQ-2026F", "Dummy"};
  uint32_t seed = 12345;
  for (const char* model : models) {
    SCOPED_TRACE(model);
    bench::PlayerConfig config;
    config.model = model;
    auto p = bench::Player::create(config);
    ASSERT_TRUE(p);
    std::vector<uint8_t> junk(20000);
    for (uint8_t& b : junk) {
      // The seed is fixed and carries on from model to model, so each run repeats the same bytes
      // while the models get different ones. The byte is taken from bits 16 to 23 because the low
      // bits of such a generator repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      b = uint8_t(seed >> 16);
    }
    p->receive(junk.data(), junk.size(), win::clock::now_ms());
    // Lets delayed replies fall due, so that they are collected here and not counted with the
    // answer to the last command.
    win::clock::advance(100000);
    std::vector<uint8_t> out;
    p->take_arrived(win::clock::now_ms(), out);
    EXPECT_FALSE(p->state().empty());
    // The junk may have stopped inside a command. A Sony parser still waiting for digits would
    // take the 'g' for a bad number and answer with one byte instead of five.
    p->reset();
    p->receive(reinterpret_cast<const uint8_t*>("g"), 1, win::clock::now_ms());
    win::clock::advance(100);
    out.clear();
    p->take_arrived(win::clock::now_ms(), out);
    // This leaves the MDP-1150 and the LVR. Their status is five bytes whatever the junk did to
    // power, tray or disc.
    if (std::string(model).compare(0, 2, "LD") != 0 && std::string(model).compare(0, 2, "TQ") != 0 &&
        std::string(model) != "Dummy") {
      EXPECT_EQ(out.size(), 5u);  // a Sony status after the reset
    }
  }
  win::reset_machine();
  win::clock::reset_clock();
}

}  // namespace
