/*
 * Drives simulated LD-V8000 and LD-V6000A players over a serial port and checks the raw replies
 * together with the result codes a driver would derive from them. The two families differ in
 * framing: the first speaks text lines ended by CR, the second single code bytes with replies of
 * fixed length. Each fixture encodes a command, passes it to the shared exchange on m_port, and a
 * judge function maps the reply to a code from 2048 (success) upwards. A test starts its player
 * before it sends anything, and faults are added to that running player.
 */
#include "client.h"

namespace {

using bench::Fault;
using bench::FaultKind;
using namespace bench_test;

// LD-V8000: a reply read to CR, judged from its first character ('P' skipped).
int judge_ascii(const Reply& r) {
  // A time-out outranks whatever bytes did arrive, so a reply cut before its CR gives the same
  // 2051 as silence.
  if (r.timed_out) return 2051;
  std::string s = r.text();
  size_t i = 0;
  while (i < s.size() && s[i] == 'P') ++i;
  if (i >= s.size()) return 2051;
  char c = s[i];
  // The two digits after 'E' select the code: "E04" gives n = 4 and so 2050. A shorter text
  // starting with 'E' falls through to the last line and gives 2051.
  if (c == 'E' && s.size() >= i + 3) {
    int n = std::atoi(s.substr(i + 1, 2).c_str());
    switch (n) {
      case 0: return 2052;
      case 4: return 2050;
      case 11: return 2054;
      case 12: return 2057;
      case 13: return 2059;
      case 15: return 2064;
      case 16: return 2065;
      case 99: return 2063;
      default: return 2051;
    }
  }
  // The conditional takes the whole chain of || as its test. "P00" is a success because the 'P'
  // was skipped and '0' is a digit.
  return c == 'R' || c == '#' || c == 'X' || (c >= '0' && c <= '9') ? 2048 : 2051;
}

class LdV8000 : public BenchFixture {
 protected:
  Reply ask(const std::string& c, int t = 1) { return exchange(m_port, bytes(c + "\r"), t, 0, '\r'); }
  int send(const std::string& c, int t = 1) { return judge_ascii(ask(c, t)); }
};

TEST_F(LdV8000, InitSequenceGivesIdentifierAndFlags) {
  bench::PlayerConfig parked;
  parked.ready_at_power_on = false;
  bench::Player& p = start("LD-V8000", bench::Disc("Vok00ABC", 54000, true), parked);
  EXPECT_EQ(send("1KL"), 2048);
  uint32_t t0 = win::clock::now_ms();
  EXPECT_EQ(send("SA", 60), 2048);  // answered at the end of the spin-up
  // Time is read from the emulated clock, which the exchange itself moves on.
  EXPECT_GE(win::clock::now_ms() - t0, 2000u);
  EXPECT_EQ(send("0DS", 5), 2048);
  p.set_busy_polls(2);
  int polls = 0;
  std::string st;
  do {
    st = ask("?P").text();
    ++polls;
  } while (st.size() > 2 && st[2] == '7' && polls < 100);
  // Two busy answers with '7' in the third place, then one without it, make three polls.
  EXPECT_EQ(polls, 3);
  Reply u = ask("?U", 15);
  // An ASSERT, because substr(120, 8) below needs a reply of at least that length.
  ASSERT_GE(u.bytes.size(), 129u);
  EXPECT_EQ(judge_ascii(u), 2048);
  EXPECT_EQ(u.text().substr(120, 8), "Vok00ABC");
  std::string d = ask("?D").text();
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[1], '1');  // time-code disc: flags 2, plus 4 for '0' at 3
  EXPECT_EQ(d[3], '0');
  EXPECT_EQ(send("FR1SE", 5), 2048);

  p.set_identifier_mode(bench::IdentifierMode::Absent);
  EXPECT_EQ(send("?U", 15), 2050);  // E04
}

TEST_F(LdV8000, SearchPlayAndErrors) {
  bench::Player& p = start("LD-V8000", bench::Disc("", 54000, true));
  // 10129 reads as 1 minute, 01 seconds, 29 frames: 61 * 30 + 29 = 1859.
  EXPECT_EQ(send("FR10129SE", 5), 2048);  // the time code of frame 1859
  EXPECT_EQ(p.frame(), 1859u);
  EXPECT_EQ(ask("?F").text(), "0010129\r");
  EXPECT_EQ(send("FR10200SM"), 2048);  // stop marker at frame 1860 + 30
  EXPECT_EQ(send("PL"), 2048);
  win::clock::advance(5000);
  // Play had five seconds to run on, yet the position is still the marker's.
  EXPECT_EQ(ask("?F").text(), "0010200\r");

  EXPECT_EQ(send("FR9999999SE", 5), 2057);  // beyond the disc: E12
  EXPECT_EQ(send("XX"), 2050);              // unknown: E04
  p.add_fault({FaultKind::Refuse, 0, 13, "ST"});
  EXPECT_EQ(send("ST"), 2059);
  p.add_fault({FaultKind::Garbage, 0, 0, "SR"});
  EXPECT_EQ(send("SR"), 2051);
  p.add_fault({FaultKind::Cut, 0, 1, "SF"});  // no CR: read until the time-out
  EXPECT_EQ(send("SF"), 2051);
  p.add_fault({FaultKind::Chatter, 0, 0, "NF"});
  Reply chatter = ask("NF", 3);
  EXPECT_TRUE(chatter.timed_out);
  EXPECT_GE(chatter.bytes.size(), 256u);

  EXPECT_EQ(send("OP", 5), 2048);
  EXPECT_EQ(ask("?P", 25).text(), "P00\r");
  EXPECT_EQ(send("PL"), 2054);  // tray open: E11
  p.set_power(false);
  EXPECT_TRUE(ask("?P").timed_out);
}

// LD-V6000A: digits as code bytes, the command, then 0xD5.
std::vector<uint8_t> coded(long long n, uint8_t c) {
  static const uint8_t codes[10] = {0x3F, 0x0F, 0x8F, 0x4F, 0x2F, 0xAF, 0x6F, 0x1F, 0x9F, 0x5F};
  std::vector<uint8_t> v;
  // A negative n means no number at all, while 0 is sent as a digit: coded(0, 0xF1) is 3F F1 D5.
  if (n >= 0)
    for (char d : std::to_string(n)) v.push_back(codes[d - '0']);
  v.push_back(c);
  // 0xD5 and 0xD3 are sent without a further 0xD5, so coded(-1, 0xD5) is one byte.
  if (c != 0xD5 && c != 0xD3) v.push_back(0xD5);
  return v;
}

int judge_bytes(const Reply& r) {
  if (r.timed_out) return 2051;
  // The verdict rests on the second byte, so the reply must hold at least two.
  uint8_t b = r.bytes[1];
  if (b == 0x00 || b == 0x08) return 2048;
  if ((b & 0xF0) == 0x10 || (b & 0xF0) == 0xF0) return 2050;
  if ((b & 0xF0) == 0x20) return 2066;
  if ((b & 0xF0) == 0x80) return 2057;
  return 2052;
}

class LdV6000A : public BenchFixture {
 protected:
  // The expected length must match the command: two bytes for 0xD3, three for the others.
  Reply send(long long n, uint8_t c, int t = 1) { return exchange(m_port, coded(n, c), t, c == 0xD3 ? 2 : 3); }
};

TEST_F(LdV6000A, InitSequenceSearchAndReadFrame) {
  bench::PlayerConfig config;
  config.spinning_f1_replies = 3;
  start("LD-V6000A", bench::Disc("", 54000, false), config);
  EXPECT_FALSE(send(-1, 0x3D, 0).write_failed);
  EXPECT_FALSE(send(-1, 0xE7, 0).write_failed);
  int f1 = 0;
  Reply r;
  do {
    r = send(0, 0xF1);
    ++f1;
  } while (!r.timed_out && (r.bytes[2] & 1) && f1 < 100);
  // Three replies with bit 0 set and a fourth with it clear.
  EXPECT_EQ(f1, 4);
  EXPECT_EQ(judge_bytes(send(-1, 0xFD)), 2048);
  r = send(-1, 0xD5);
  EXPECT_EQ(r.bytes[0], 'd');
  EXPECT_EQ(coded(8, 0xF7), (std::vector<uint8_t>{0x9F, 0xF7, 0xD5}));
  r = send(8, 0xF7, 3);
  EXPECT_EQ(judge_bytes(r), 2048);
  EXPECT_EQ(r.bytes[0], 'e');

  EXPECT_EQ(judge_bytes(send(258, 0xF7, 5)), 2048);
  // The frame comes back high byte first: 1 * 256 + 2 = 258.
  EXPECT_EQ(send(-1, 0xD3).bytes, (std::vector<uint8_t>{0x01, 0x02}));
  EXPECT_EQ(judge_bytes(send(99999, 0xF7, 5)), 2057);
  EXPECT_EQ(judge_bytes(send(-1, 0xC4)), 2066);  // unknown command
}

TEST_F(LdV6000A, TimeCodeDiscProfilesAndTrayStates) {
  bench::Player& p = start("LD-V6000A", bench::Disc("", 54000, true));
  EXPECT_EQ(send(0, 0xF1).bytes[2] & 1, 0);  // spun up: the 0xF1 loop ends
  EXPECT_EQ(send(-1, 0xD5).bytes[2] & 1, 1);  // the status shows the time-code disc
  // Changed on the running player. From here bit 0 stays set, so a polling loop like the one in
  // the test above would end only at its cap.
  p.config().f1_shows_time_code = true;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(send(0, 0xF1).bytes[2] & 1, 1);  // the endless 0xF1 loop
  p.add_fault({FaultKind::Garbage, 0, 0, {}});
  EXPECT_EQ(judge_bytes(send(-1, 0xFB, 3)), 2050);
  p.clear_faults();
  EXPECT_EQ(judge_bytes(send(-1, 0xF9)), 2048);
  EXPECT_EQ(send(-1, 0xD5).bytes[0], 'x');
}

}  // namespace
