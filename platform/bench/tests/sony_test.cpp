#include "client.h"

namespace {

using bench::Fault;
using bench::FaultKind;
using namespace bench_test;

// The Sony ordinary reply rule, as a driver judges it.
int judge(const Reply& r, bool kestrin = false) {
  if (r.write_failed) return 2050;
  bool skipped = false;
  for (uint8_t b : r.bytes) {
    if (b == 0x0A) {
      skipped = true;
      continue;
    }
    if (b == 0x01) return 2048;
    if (b == 0x0B) return 2051;
    if (b == 0x05 || b == 0x06) return 2057;
    if (b == 0x03 && kestrin) return 2055;
    return 2066;
  }
  if (r.timed_out) return 2051;
  return skipped ? 2048 : 2050;
}

// A command byte and its numbers, each as digits and 0x40.
std::vector<uint8_t> cmd(uint8_t c, std::vector<long long> numbers = {}) {
  std::vector<uint8_t> v = {c};
  for (long long n : numbers) {
    for (char d : std::to_string(n)) v.push_back(uint8_t(d));
    v.push_back(0x40);
  }
  return v;
}

class Sony : public BenchFixture {
 protected:
  int send(uint8_t c, std::vector<long long> n = {}, int t = 1) {
    auto v = cmd(c, n);
    Reply r = exchange(m_port, v, t, v.size());
    if (t == 0) return r.write_failed ? 2050 : 2048;
    return judge(r, kestrin);
  }
  Reply status() { return exchange(m_port, {'g'}, 1, 5); }
  bool kestrin = false;
};

TEST_F(Sony, TalomaInitGivesIdentifierAndFlags) {
  bench::Player& p = start("LDP-1450", bench::Disc("Vok00SMP", 54000, true));
  p.set_busy_polls(3);
  int polls = 0;
  Reply s;
  do {
    s = status();
    ++polls;
  } while (!s.timed_out && (s.bytes[0] & 0x10) && polls < 1000);
  EXPECT_EQ(polls, 4);
  ASSERT_EQ(s.bytes, (std::vector<uint8_t>{0x80, 0, 0x20, 0, 0x20}));  // ready, time-code disc
  EXPECT_EQ(send('V'), 2048);
  EXPECT_EQ(send('U'), 2048);
  Reply id = exchange(m_port, {'y'}, 2, 4);
  ASSERT_EQ(id.bytes, (std::vector<uint8_t>{0xF1, 0x90, 0x00, '!'}));  // "Vok00SMP"
  EXPECT_EQ(send('C', {0}, 2), 2048);
  EXPECT_EQ(send('u'), 2048);
  EXPECT_EQ(p.state()[7], (std::pair<std::string, std::string>("panel_lock", "on")));

  p.set_identifier_mode(bench::IdentifierMode::Absent);
  EXPECT_EQ(exchange(m_port, {'y'}, 2, 4).text(), "FFFF");
}

// The LDP-1450 holds "Vok" and five base-36 digits below 2^24; a disc with another identifier has
// none the player could give. Only the injected fault garbles the reply.
TEST_F(Sony, TalomaIdentifierOfEveryForm) {
  struct Case {
    const char* id;
    bench::IdentifierMode mode;
    std::vector<uint8_t> reply;
  } cases[] = {
      {"Vok00001", bench::IdentifierMode::Disc, {0x01, 0x00, 0x00, '!'}},
      {"Vok9ZLDR", bench::IdentifierMode::Disc, {0xFF, 0xFF, 0xFF, '!'}},  // 2^24 - 1
      {"Vok00C3", bench::IdentifierMode::Disc, {'F', 'F', 'F', 'F'}},      // seven characters
      {"Vok9ZLDS", bench::IdentifierMode::Disc, {'F', 'F', 'F', 'F'}},     // 2^24
      {"Vok00smp", bench::IdentifierMode::Disc, {'F', 'F', 'F', 'F'}},
      {"CDN00SMP", bench::IdentifierMode::Disc, {'F', 'F', 'F', 'F'}},
      {"Vok00SMP", bench::IdentifierMode::Overlong, {'F', 'F', 'F', 'F'}},
      {"Vok00SMP", bench::IdentifierMode::Corrupt, {'V', '#', 'k', '?'}},
      {"", bench::IdentifierMode::Corrupt, {'F', 'F', 'F', 'F'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " mode " + std::to_string(int(c.mode)));
    if (m_port >= 0) CloseComm(m_port);
    bench::Player& p = start("LDP-1450", bench::Disc(c.id, 54000, false));
    p.set_identifier_mode(c.mode);
    EXPECT_EQ(exchange(m_port, {'y'}, 2, 4).bytes, c.reply);
  }
}

TEST_F(Sony, KestrinReadinessSearchAndAddress) {
  kestrin = true;
  start("MDP-1150");
  for (int i = 0; i < 21; ++i) ASSERT_EQ(status().bytes, (std::vector<uint8_t>{0x80, 0, 0, 0, 0x20})) << i;

  // Play with a stop frame: ':' then 'D' a 1; play stops there.
  EXPECT_EQ(send('C', {1000}, 5), 2048);
  EXPECT_EQ(send(':'), 2048);
  EXPECT_EQ(send('D', {1500, 1}), 2048);
  win::clock::advance(30000);
  Reply a = exchange(m_port, {0x60}, 1, 5);
  EXPECT_EQ(a.text(), "01500");
  EXPECT_EQ(send('+'), 2048);
  EXPECT_EQ(exchange(m_port, {0x60}, 1, 5).text(), "01501");

  // While seeking the status shows not settled, then settled.
  EXPECT_EQ(send('C', {40000}, 0), 2048);
  EXPECT_EQ(status().bytes[0], 0xC0);
  win::clock::advance(5000);
  EXPECT_EQ(status().bytes, (std::vector<uint8_t>{0x80, 0, 0, 0, 0x20}));
  EXPECT_EQ(exchange(m_port, {0x60}, 1, 5).text(), "40000");
}

TEST_F(Sony, SearchCompletionDependsOnTheTimeOut) {
  bench::PlayerConfig slow;
  slow.seek_base_ms = 4000;  // answered after 4 s
  bench::Player& p = start("LDP-1200", bench::Disc("", 54000, false), slow);
  EXPECT_EQ(send('C', {12000}, 1), 2051);
  EXPECT_EQ(send('C', {13000}, 5), 2048);
  p.config().sony_completion = true;
  Reply r = exchange(m_port, cmd('C', {14000}), 5, 7);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x01}));
}

TEST_F(Sony, FaultsGiveTheFamilyResults) {
  struct Case {
    const char* what;
    Fault fault;
    int expected;
  } cases[] = {
      {"silence", {FaultKind::Silence, 0, 0, {}}, 2051},
      {"garbage", {FaultKind::Garbage, 0, 0, {}}, 2066},
      {"refusal", {FaultKind::Refuse, 0, 0, {}}, 2051},
      {"cut", {FaultKind::Cut, 0, 2, {}}, 2051},
      {"slow", {FaultKind::Slow, 0, 3000, {}}, 2051},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bench::Player& p = start("LDP-1450");
    p.add_fault(c.fault);
    EXPECT_EQ(send('C', {100}, 1), c.expected);
    p.clear_faults();
    EXPECT_EQ(send('C', {200}, 1), 2048);  // the next exchange is clean
    CloseComm(m_port);
  }

  // A fault on one exchange only, by number.
  bench::Player& p = start("LDP-1450");
  p.add_fault({FaultKind::Silence, p.exchanges() + 2, 0, {}});
  EXPECT_EQ(send('O'), 2048);
  EXPECT_EQ(send('O'), 2051);
  EXPECT_EQ(send('O'), 2048);
  EXPECT_EQ(send('C', {60000}, 5), 2057);  // beyond the disc
}

TEST_F(Sony, PlayerStatesInTheStatusReply) {
  kestrin = true;
  bench::Player& p = start("MDP-1150");
  p.set_busy_polls(-1);  // busy for ever
  for (int i = 0; i < 50; ++i) ASSERT_EQ(status().bytes[0], 0x90) << i;
  p.set_busy_polls(0);
  EXPECT_EQ(status().bytes[0], 0x80);
  p.set_tray_open(true);
  EXPECT_EQ(status().bytes[0], 0x8A);
  EXPECT_EQ(send('C', {10}, 5), 2055);  // open: Kestrin's 0x03
  p.set_tray_open(false);
  p.load_disc(std::nullopt);
  EXPECT_EQ(status().bytes[0], 0x8C);
  p.set_power(false);
  Reply off = status();
  EXPECT_EQ(off.bytes[0], 0x8A);
  EXPECT_EQ(off.bytes[2], 0x80);
  EXPECT_EQ(send(':'), 2051);
}

TEST_F(Sony, LvrIdentifierInitAndSignedNumbers) {
  bench::Player& p = start("LVR", bench::Disc("Vok01ABC", 54000, false));
  EXPECT_EQ(send(0xEA), 2048);
  EXPECT_EQ(send('C', {90001}, 3), 2048);  // accepted without a seek
  EXPECT_EQ(p.motion(), bench::Motion::Still);
  Reply id = exchange(m_port, {0xE2}, 2, 67);
  ASSERT_EQ(id.bytes.size(), 67u);
  EXPECT_EQ(std::string(id.bytes.begin() + 2, id.bytes.begin() + 10), "Vok01ABC");
  p.set_identifier_mode(bench::IdentifierMode::Absent);
  EXPECT_EQ(exchange(m_port, {0xE2}, 2, 67).bytes[1], 0x05);
  EXPECT_EQ(send('C', {-5}, 5), 2057);  // a signed number, not a scan
  EXPECT_EQ(send('y'), 2051);           // the LDP-1450's inquiry is not the LVR's
}

TEST_F(Sony, TimeOutZeroAndLateAnswers) {
  bench::Player& p = start("LDP-1450");
  // A T = 0 command is still answered; the next exchange's flush drops the answer.
  EXPECT_EQ(send('O', {}, 0), 2048);
  EXPECT_EQ(send('u'), 2048);
  // With bytes in flight surviving the flush, a late answer is taken for the next reply.
  p.set_keep_in_flight(true);
  EXPECT_EQ(send('C', {30000}, 0), 2048);
  Reply r = exchange(m_port, {'g'}, 3, 5);
  EXPECT_EQ(r.bytes[0], 0x0A);  // an acknowledgement of the search, not a status
}

TEST_F(Sony, LineMismatchAndVanishing) {
  bench::PlayerConfig own;
  own.line = win::comm::LineSettings{2400, 8, NOPARITY, ONESTOPBIT};
  bench::Player& p = start("LDP-1450", bench::Disc("Vok00SMP", 54000, false), own);
  EXPECT_EQ(send('O'), 2066);  // garbled both ways
  DCB d{};
  ASSERT_EQ(BuildCommDCB("COM1:24,n,8,1", &d), 0);
  ASSERT_EQ(SetCommState(&d), 0);
  EXPECT_EQ(send('O'), 2048);

  p.add_fault({FaultKind::Vanish, 0, 0, {}});
  EXPECT_EQ(send('O'), 2051);
  EXPECT_TRUE(GetCommError(m_port, nullptr) & CE_IOE);
}

}  // namespace
