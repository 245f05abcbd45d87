// Every driver, loaded by file name and called through its ordinal-2 entry, against the bench's
// simulated player of its model, on the virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "bench/bench.h"
#include "player.h"
#include "windows.h"
#include "winplat/clock.h"
#include "winplat/comm.h"
#include "winplat/machine.h"

namespace {

using bench::Fault;
using bench::FaultKind;
using bench::Motion;

// The expectations branch only on Sony and Panasonic; the two Pioneer families are treated alike.
enum Family { Sony, PioneerAscii, PioneerBytes, Panasonic };

// What the tests must know of a driver to predict its results where the drivers differ.
struct DriverCase {
  const char* file;
  const char* model;
  Family family;
  bool reads_id;   // the driver reads the disc identifier
  bool stop_frame;  // the driver sends the stop frame of opPlay
};

// The tests that loop over all drivers take them from here, so a new row is covered by them at
// once; the others pick rows by file name.
const DriverCase kDrivers[] = {
    {"KESTRIN.DRV", "MDP-1150", Sony, false, true},
    {"TESMOR.DRV", "LDP-1200", Sony, false, false},
    {"TALOMA.DRV", "LDP-1450", Sony, true, false},
    {"DRAVON.DRV", "LVR", Sony, true, false},
    {"OSTREL.DRV", "LD-V8000", PioneerAscii, true, true},
    {"FENNICK.DRV", "LD-V6000A", PioneerBytes, false, false},
    {"PELLIX.DRV", "LQ-3031T", Panasonic, true, true},
    {"VARKEL.DRV", "TQ-2026F", Panasonic, false, true},
};

// Eight characters, one fewer than the identifier buffer holds, so it must come back whole.
const char kDiscId[] = "Vok0ASMP";

// Gives each test a fresh machine, clock and bench. A test calls use() to connect a player and
// load its driver, then init(), and only then the other operations, since target() and
// read_frame() depend on the flags init() stored.
class BenchDriverTest : public ::testing::Test {
 protected:
  // The machine is reset before it is configured, and the bench is made last, once the clock and
  // the ports are back in their initial state.
  void SetUp() override {
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    const char* bin = std::getenv("VOK_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // Drive C is the directory of the built drivers and also the system directory, so LoadLibrary
    // finds them by bare file name.
    mc.drives['C' - 'A'].root = bin;
    mc.windows_dir = mc.system_dir = mc.program_dir = "C:\\";
    // With virtual time, time-outs of many seconds can be measured to within milliseconds without
    // the test really waiting.
    mc.clock_mode = win::ClockMode::Virtual;
    mc.clock_auto = true;
    win::clock::reset_clock();
    win::comm::reset_comm();
    m_bench = std::make_unique<bench::Bench>();
  }
  // The driver is unloaded first, and the ports are reset while the bench and its players still
  // exist.
  void TearDown() override {
    if (m_module) FreeLibrary(m_module);
    win::comm::reset_comm();
    m_bench.reset();
    win::clock::reset_clock();
    win::reset_machine();
  }

  // Puts the model's player on COM1 with a disc of 54000 frames, opens the port, loads the driver.
  void use(const DriverCase& d, bool time_code = false, const char* id = kDiscId) {
    // A test may call this many times, so the previous driver and port are let go first; the port
    // then gets number 0 again, which is asserted below.
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
    if (m_port >= 0) CloseComm(m_port);
    bench::PlayerConfig config;
    config.model = d.model;
    auto created = bench::Player::create(config);
    ASSERT_NE(created, nullptr) << d.model;
    created->load_disc(bench::Disc(id, 54000, time_code));
    // The bench takes ownership of the player; m_player only borrows it and is renewed by each
    // use().
    m_player = &m_bench->attach("COM1", std::move(created));
    // The port must be bound to the bench model before OpenComm opens it.
    win::machine_mut().ports["COM1"] = std::string("bench:") + d.model;
    m_port = OpenComm("COM1", 256, 256);
    ASSERT_EQ(m_port, 0);
    m_driver = &d;
    HINSTANCE h = LoadLibrary(d.file);
    // LoadLibrary reports errors as values below 32, so the handle is stored for FreeLibrary only
    // after this check.
    ASSERT_GE((UINT_PTR)h, 32u) << d.file;
    m_module = h;
    m_entry = reinterpret_cast<TPlayer::Entry>(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCE(2))));
    ASSERT_NE(m_entry, nullptr);
  }
  // NO_FRAME as the default suits operations without arguments and plays without a stop frame.
  WORD call(WORD op, ULONG_PTR a = NO_FRAME, ULONG_PTR b = NO_FRAME) { return m_entry(op, m_port, a, b); }
  WORD init() {
    // The filler shows where the driver wrote and where it did not, and 0xFFFF makes flags that
    // were never set stand out.
    std::memset(m_id, '#', sizeof m_id);
    m_flags = 0xFFFF;
    return call(TPlayer::opInit, (ULONG_PTR)m_id, (ULONG_PTR)&m_flags);
  }
  // A frame argument as the main program makes it: bit 31 on time-code discs.
  ULONG_PTR target(DWORD frame) const { return (m_flags & DISC_TIMECODE) ? (frame | FRAME_TIMECODE) : frame; }
  WORD read_frame(char* text) {
    // The length word goes in holding the disc flags and must come back as the length of the text.
    WORD length = m_flags;
    WORD r = call(TPlayer::opReadFrame, (ULONG_PTR)text, (ULONG_PTR)&length);
    if (r == TPlayer::prOk) {
      EXPECT_EQ(length, std::strlen(text));
    }
    return r;
  }
  uint32_t now_ms() const { return win::clock::now_ms(); }

  std::unique_ptr<bench::Bench> m_bench;
  bench::Player* m_player = nullptr;
  const DriverCase* m_driver = nullptr;
  // Port 0 is a real port, so -1 marks that none is open yet.
  int m_port = -1;
  HINSTANCE m_module = nullptr;
  TPlayer::Entry m_entry = nullptr;
  // Two bytes longer than the driver is told, so that a write past the end can be noticed.
  char m_id[DISC_ID_SIZE + 2];
  WORD m_flags = 0;
};

// The steps build on each other: every motion starts where the last one left the player, so their
// order matters.
TEST_F(BenchDriverTest, EveryDriverThroughEveryOperation) {
  for (const DriverCase& d : kDrivers) {
    for (bool time_code : {false, true}) {
      SCOPED_TRACE(std::string(d.file) + (time_code ? " time-code disc" : " frame disc"));
      use(d, time_code);
      ASSERT_EQ(init(), TPlayer::prOk);
      EXPECT_STREQ(m_id, d.reads_id ? kDiscId : "");
      // Only the LVR and the Panasonic players address by frame whatever the disc.
      bool frames_only = d.family == Panasonic || std::strcmp(d.model, "LVR") == 0;
      EXPECT_EQ((m_flags & DISC_TIMECODE) != 0, time_code && !frames_only) << std::hex << m_flags;

      // The search leaves the player on a known frame, from which the two steps go to 1860 and
      // back to 1859.
      EXPECT_EQ(call(TPlayer::opSearch, target(1859)), TPlayer::prOk);
      EXPECT_EQ(m_player->frame(), 1859u);
      char text[FRAME_TEXT_SIZE] = "";
      EXPECT_EQ(read_frame(text), TPlayer::prOk);
      // The Pioneer drivers give frames on either disc; the Sony players give what they show.
      if (d.family != Sony || !(m_flags & DISC_TIMECODE)) {
        EXPECT_EQ(std::atol(text), 1859) << text;
      }

      EXPECT_EQ(call(TPlayer::opStepForward), TPlayer::prOk);
      EXPECT_EQ(m_player->frame(), 1860u);
      EXPECT_EQ(call(TPlayer::opStepReverse), TPlayer::prOk);
      EXPECT_EQ(m_player->frame(), 1859u);
      EXPECT_EQ(call(TPlayer::opPlay), TPlayer::prOk);
      EXPECT_EQ(m_player->motion(), Motion::Play);
      EXPECT_EQ(call(TPlayer::opStill), TPlayer::prOk);
      EXPECT_EQ(m_player->motion(), Motion::Still);
      EXPECT_EQ(call(TPlayer::opReversePlay), TPlayer::prOk);
      EXPECT_EQ(m_player->motion(), Motion::Reverse);
      // Relies on the four speed operations having consecutive numbers; each gets speed 2 and no
      // stop frame.
      for (WORD op = TPlayer::opSpeedReverse; op <= TPlayer::opSpeed2Forward; ++op)
        EXPECT_EQ(call(op, 2, NO_FRAME), TPlayer::prOk) << op;
      EXPECT_EQ(call(TPlayer::opScanReverse), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opScanForward), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opStill), TPlayer::prOk);
      // A play to a stop frame ends there, with the drivers that send it.
      EXPECT_EQ(call(TPlayer::opSearch, target(1000)), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opPlay, target(1030)), TPlayer::prOk);
      // Three seconds at 30 frames a second are 90 frames: a play from 1000 reaches 1090 unless
      // the stop frame holds it at 1030.
      win::clock::advance(3000);
      EXPECT_EQ(m_player->frame(), d.stop_frame ? 1030u : 1090u);
      EXPECT_EQ(call(TPlayer::opPanelLock, 1), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opPanelLock, 0), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opOff), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opOn), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
      EXPECT_TRUE(m_player->tray_open());
      // Release is called with the tray still open and must succeed all the same.
      EXPECT_EQ(call(TPlayer::opRelease), TPlayer::prOk);
    }
  }
}

// A name that is not in the table gives the first row, so the names in the tests must match it
// exactly.
const DriverCase& driver(const char* file) {
  for (const DriverCase& d : kDrivers)
    if (std::strcmp(d.file, file) == 0) return d;
  return kDrivers[0];
}

// Switching off comes after init(), which needs answers. A play to a stop frame must then return
// success almost at once instead of running into a time-out.
TEST_F(BenchDriverTest, NoReplyAwaitedFromAPlayerThatIsOff) {
  for (const char* file : {"PELLIX.DRV", "VARKEL.DRV"}) {
    SCOPED_TRACE(file);
    use(driver(file));
    ASSERT_EQ(init(), TPlayer::prOk);
    m_player->set_power(false);
    uint32_t start = now_ms();
    EXPECT_EQ(call(TPlayer::opPlay, 4500), TPlayer::prOk);
    EXPECT_LT(now_ms() - start, 50u);
  }
}

// The time-out depends on the operation as well as the driver: Fennick allows a still three
// seconds but a step one.
TEST_F(BenchDriverTest, SilenceFailsAfterTheTimeOut) {
  const struct {
    const char* file;
    WORD op;
    uint32_t seconds;
  } cases[] = {
      {"KESTRIN.DRV", TPlayer::opStepForward, 1}, {"TESMOR.DRV", TPlayer::opSearch, 5},
      {"TALOMA.DRV", TPlayer::opStill, 1},        {"DRAVON.DRV", TPlayer::opStepReverse, 1},
      {"OSTREL.DRV", TPlayer::opScanReverse, 3},  {"OSTREL.DRV", TPlayer::opSearch, 5},
      {"FENNICK.DRV", TPlayer::opStill, 3},       {"FENNICK.DRV", TPlayer::opStepForward, 1},
      {"PELLIX.DRV", TPlayer::opSearch, 3},       {"VARKEL.DRV", TPlayer::opStepForward, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " op " + std::to_string(c.op));
    use(driver(c.file));
    ASSERT_EQ(init(), TPlayer::prOk);
    m_player->add_fault({FaultKind::Silence, 0, 0, {}});
    uint32_t start = now_ms();
    // The same argument serves every row: a search takes 1200 as its target, while a step, scan or
    // still has no use for it.
    EXPECT_EQ(call(c.op, 1200), TPlayer::prReadFailed);
    uint32_t waited = now_ms() - start;
    EXPECT_GT(waited, c.seconds * 1000);
    // The 100 ms of slack leave room for sending the command but not for another attempt with its
    // own time-out.
    EXPECT_LT(waited, c.seconds * 1000 + 100);
  }
}

TEST_F(BenchDriverTest, SearchesWaitFiveSecondsOthersOne) {
  const struct {
    const char* file;
    int search_exchange;  // the search's place among the operation's exchanges
    WORD late_search;     // a search answered after 4 s
  } cases[] = {
      {"KESTRIN.DRV", 2, TPlayer::prOk}, {"TESMOR.DRV", 1, TPlayer::prOk},
      {"TALOMA.DRV", 1, TPlayer::prOk},  {"DRAVON.DRV", 1, TPlayer::prOk},
      {"OSTREL.DRV", 1, TPlayer::prOk},  {"FENNICK.DRV", 1, TPlayer::prOk},
      // The Panasonic players' searches have three seconds.
      {"PELLIX.DRV", 1, TPlayer::prReadFailed}, {"VARKEL.DRV", 1, TPlayer::prReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    use(driver(c.file));
    ASSERT_EQ(init(), TPlayer::prOk);
    // exchanges() counts those already made, so adding the search's place delays just that one.
    // The reply comes after about 4.3 seconds, within a limit of five but beyond one of three.
    m_player->add_fault({FaultKind::Slow, m_player->exchanges() + c.search_exchange, 4000, {}});
    // 4 s late, plus the seek's own 0.3 s.
    EXPECT_EQ(call(TPlayer::opSearch, target(3000)), c.late_search);
    if (c.late_search == TPlayer::prOk) {
      EXPECT_EQ(m_player->frame(), 3000u);
    }
    // The same delay on a step fails with every driver, as none allows it four seconds.
    m_player->add_fault({FaultKind::Slow, m_player->exchanges() + 1, 4000, {}});
    EXPECT_EQ(call(TPlayer::opStepForward), TPlayer::prReadFailed);
  }
}

// The same code can mean different things: 13 is a focus error from Ostrel but a plain read
// failure from Varkel.
TEST_F(BenchDriverTest, ErrorRepliesMapToResults) {
  const struct {
    const char* file;
    int code;  // the refusal's error code (0: the family's usual refusal)
    WORD result;
  } cases[] = {
      {"KESTRIN.DRV", 0, TPlayer::prReadFailed},  {"KESTRIN.DRV", 3, TPlayer::prPlayerOpen},
      {"TALOMA.DRV", 0, TPlayer::prReadFailed},   {"OSTREL.DRV", 0, TPlayer::prWriteFailed},
      {"OSTREL.DRV", 12, TPlayer::prBadFrame},    {"OSTREL.DRV", 13, TPlayer::prFocus},
      {"OSTREL.DRV", 36, TPlayer::prReadFailed},  {"PELLIX.DRV", 3, TPlayer::prNoDisc},
      {"PELLIX.DRV", 12, TPlayer::prFog},         {"VARKEL.DRV", 36, TPlayer::prBattery},
      {"VARKEL.DRV", 13, TPlayer::prReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " code " + std::to_string(c.code));
    use(driver(c.file));
    ASSERT_EQ(init(), TPlayer::prOk);
    // Only the next exchange is refused, so the result belongs to the step alone.
    m_player->add_fault({FaultKind::Refuse, m_player->exchanges() + 1, c.code, {}});
    EXPECT_EQ(call(TPlayer::opStepForward), c.result);
  }
  // A frame beyond the disc.
  for (const DriverCase& d : kDrivers) {
    SCOPED_TRACE(d.file);
    use(d);
    ASSERT_EQ(init(), TPlayer::prOk);
    // The disc has 54000 frames, so 60000 is refused by the player itself; the Panasonic drivers
    // report that with a result of their own.
    EXPECT_EQ(call(TPlayer::opSearch, 60000), d.family == Panasonic ? TPlayer::prDiskCapacity : TPlayer::prBadFrame);
  }
}

// The player is changed after use() and before init(), so that the fault is met during start-up.
TEST_F(BenchDriverTest, StartUpFailures) {
  for (const DriverCase& d : kDrivers) {
    SCOPED_TRACE(d.file);
    use(d);
    m_player->load_disc(std::nullopt);
    EXPECT_EQ(init(), TPlayer::prNoDisc);
  }
  use(driver("KESTRIN.DRV"));
  m_player->set_power(false);
  // Kestrin can tell a player that is off from a silent one; Ostrel below sees only the time-out.
  EXPECT_EQ(init(), TPlayer::prPlayerOff);
  use(driver("KESTRIN.DRV"));
  m_player->set_tray_open(true);
  EXPECT_EQ(init(), TPlayer::prPlayerOpen);
  // A player that is off and silent.
  use(driver("OSTREL.DRV"));
  m_player->set_power(false);
  EXPECT_EQ(init(), TPlayer::prReadFailed);
  // Ostrel zeroes the flags on failure, so the 0xFFFF put there by init() must be gone.
  EXPECT_EQ(m_flags, 0);
}

// A missing identifier is not an error: start-up succeeds with an empty string.
TEST_F(BenchDriverTest, DiscsWithoutIdentifier) {
  for (const DriverCase& d : kDrivers) {
    if (!d.reads_id) continue;
    SCOPED_TRACE(d.file);
    use(d);
    m_player->set_identifier_mode(bench::IdentifierMode::Absent);
    EXPECT_EQ(init(), TPlayer::prOk);
    EXPECT_STREQ(m_id, "");
  }
  // An identifier longer than the buffer keeps its first nine characters.
  use(driver("PELLIX.DRV"));
  m_player->set_identifier_mode(bench::IdentifierMode::Overlong);
  EXPECT_EQ(init(), TPlayer::prOk);
  EXPECT_STREQ(m_id, "Vok0ASMPX");
  // Nine characters and the NUL fill the buffer exactly; the byte after it must still hold the
  // filler.
  EXPECT_EQ(m_id[DISC_ID_SIZE], '#');
}

TEST_F(BenchDriverTest, EndlessRepliesAreCutAtTheBuffer) {
  for (const char* file : {"OSTREL.DRV", "PELLIX.DRV", "VARKEL.DRV"}) {
    SCOPED_TRACE(file);
    use(driver(file));
    ASSERT_EQ(init(), TPlayer::prOk);
    // The fault is added after init(), so the endless reply meets the frame query, whose failure
    // must leave the caller's text alone.
    m_player->add_fault({FaultKind::Chatter, 0, 0, {}});
    char text[FRAME_TEXT_SIZE + 1] = "keep";
    EXPECT_EQ(read_frame(text), TPlayer::prReadFailed);
    EXPECT_STREQ(text, "keep");
  }
}

// Kestrin sends the address in an exchange of its own before the search. If that one gets no
// reply, the search must not follow, or the player would go to a wrong frame.
TEST_F(BenchDriverTest, KestrinSearchNeedsTheAddress) {
  use(driver("KESTRIN.DRV"));
  ASSERT_EQ(init(), TPlayer::prOk);
  ASSERT_EQ(call(TPlayer::opSearch, 500), TPlayer::prOk);
  m_player->add_fault({FaultKind::Silence, 0, 0, "address"});
  EXPECT_EQ(call(TPlayer::opSearch, 501), TPlayer::prReadFailed);
  // The address being the last entry in the log, with the player still on 500, proves that nothing
  // was sent after it.
  EXPECT_NE(m_player->log().back().find("address"), std::string::npos) << m_player->log().back();
  EXPECT_EQ(m_player->frame(), 500u);
  char text[FRAME_TEXT_SIZE] = "keep";
  EXPECT_EQ(read_frame(text), TPlayer::prReadFailed);
  EXPECT_STREQ(text, "keep");
}

// A player that answers every poll but stays busy never causes a time-out, so only the repeat
// limit of a minute can end the loop.
TEST_F(BenchDriverTest, StatusRepetitionsEndWithinAMinute) {
  use(driver("OSTREL.DRV"));
  m_player->set_busy_polls(-1);
  uint32_t start = now_ms();
  EXPECT_EQ(init(), TPlayer::prReadFailed);
  EXPECT_GT(now_ms() - start, 60000u);
  // The extra 1.5 seconds cover the exchanges before the loop and a last poll begun just inside
  // the limit.
  EXPECT_LT(now_ms() - start, 61500u);

  use(driver("FENNICK.DRV"));
  ASSERT_EQ(init(), TPlayer::prOk);
  // Fennick is made busy only after init(), since here it is the frame query that repeats.
  m_player->set_busy_polls(-1);
  char text[FRAME_TEXT_SIZE] = "keep";
  start = now_ms();
  EXPECT_EQ(read_frame(text), TPlayer::prReadFailed);
  EXPECT_GT(now_ms() - start, 60000u);
  EXPECT_LT(now_ms() - start, 61500u);
}

}  // namespace
