// Every driver, loaded by file name and called through its ordinal-2 entry, against the bench's
// simulated player of its model, on the virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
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

enum Family { Sony, PioneerAscii, PioneerBytes, Panasonic };

struct DriverCase {
  const char* file;
  const char* model;
  Family family;
  bool reads_id;   // the driver reads the disc identifier
  bool stop_frame;  // the driver sends the stop frame of opPlay
};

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

const char kDiscId[] = "Vok0ASMP";

class BenchDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    const char* bin = std::getenv("VOK_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    mc.drives['C' - 'A'].root = bin;
    mc.windows_dir = mc.system_dir = mc.program_dir = "C:\\";
    mc.clock_mode = win::ClockMode::Virtual;
    mc.clock_auto = true;
    win::clock::reset_clock();
    win::comm::reset_comm();
    m_bench = std::make_unique<bench::Bench>();
  }
  void TearDown() override {
    if (m_module) FreeLibrary(m_module);
    win::comm::reset_comm();
    m_bench.reset();
    win::clock::reset_clock();
    win::reset_machine();
  }

  // Puts the model's player on COM1 with a disc of 54000 frames, opens the port, loads the driver.
  void use(const DriverCase& d, bool time_code = false, const char* id = kDiscId) {
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
    if (m_port >= 0) CloseComm(m_port);
    bench::PlayerConfig config;
    config.model = d.model;
    auto created = bench::Player::create(config);
    ASSERT_NE(created, nullptr) << d.model;
    created->load_disc(bench::Disc(id, 54000, time_code));
    m_player = &m_bench->attach("COM1", std::move(created));
    win::machine_mut().ports["COM1"] = std::string("bench:") + d.model;
    m_port = OpenComm("COM1", 256, 256);
    ASSERT_EQ(m_port, 0);
    m_driver = &d;
    HINSTANCE h = LoadLibrary(d.file);
    ASSERT_GE((UINT_PTR)h, 32u) << d.file;
    m_module = h;
    m_entry = reinterpret_cast<TPlayer::Entry>(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCE(2))));
    ASSERT_NE(m_entry, nullptr);
  }
  WORD call(WORD op, ULONG_PTR a = NO_FRAME, ULONG_PTR b = NO_FRAME) { return m_entry(op, m_port, a, b); }
  WORD init() {
    std::memset(m_id, '#', sizeof m_id);
    m_flags = 0xFFFF;
    return call(TPlayer::opInit, (ULONG_PTR)m_id, (ULONG_PTR)&m_flags);
  }
  // A frame argument as the main program makes it: bit 31 on time-code discs.
  ULONG_PTR target(DWORD frame) const { return (m_flags & DISC_TIMECODE) ? (frame | FRAME_TIMECODE) : frame; }
  WORD read_frame(char* text) {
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
  int m_port = -1;
  HINSTANCE m_module = nullptr;
  TPlayer::Entry m_entry = nullptr;
  char m_id[DISC_ID_SIZE + 2];
  WORD m_flags = 0;
};

TEST_F(BenchDriverTest, EveryDriverThroughEveryOperation) {
  for (const DriverCase& d : kDrivers) {
    for (bool time_code : {false, true}) {
      // FIXME: the bench's LD-V6000A sets bit 0 of byte 2 of every 0xF1 reply on a time-code disc,
      // which the start-up takes for "still spinning"; until it answers as the family does, that
      // disc is left out.
      if (time_code && d.family == PioneerBytes) continue;
      SCOPED_TRACE(std::string(d.file) + (time_code ? " time-code disc" : " frame disc"));
      use(d, time_code);
      ASSERT_EQ(init(), TPlayer::prOk);
      EXPECT_STREQ(m_id, d.reads_id ? kDiscId : "");
      // Only the LVR and the Panasonic players address by frame whatever the disc.
      bool frames_only = d.family == Panasonic || std::strcmp(d.model, "LVR") == 0;
      EXPECT_EQ((m_flags & DISC_TIMECODE) != 0, time_code && !frames_only) << std::hex << m_flags;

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
      for (WORD op = TPlayer::opSpeedReverse; op <= TPlayer::opSpeed2Forward; ++op)
        EXPECT_EQ(call(op, 2, NO_FRAME), TPlayer::prOk) << op;
      EXPECT_EQ(call(TPlayer::opScanReverse), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opScanForward), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opStill), TPlayer::prOk);
      // A play to a stop frame ends there, with the drivers that send it.
      EXPECT_EQ(call(TPlayer::opSearch, target(1000)), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opPlay, target(1030)), TPlayer::prOk);
      win::clock::advance(3000);
      EXPECT_EQ(m_player->frame(), d.stop_frame ? 1030u : 1090u);
      EXPECT_EQ(call(TPlayer::opPanelLock, 1), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opPanelLock, 0), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opOff), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opOn), TPlayer::prOk);
      EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
      EXPECT_TRUE(m_player->tray_open());
      EXPECT_EQ(call(TPlayer::opRelease), TPlayer::prOk);
    }
  }
}

}  // namespace
