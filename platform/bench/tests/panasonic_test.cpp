/*
 * Sends Panasonic commands to a player on COM1 and checks the numeric result that a driver would
 * draw from each reply. A command is framed, exchanged up to the closing ETX, and its reply
 * reduced to one code by judge. Tests that need the reply's text take it from ask and cut it at
 * fixed places. Time is virtual, so the long waits cost nothing.
 */
#include "client.h"

namespace {

using bench::Fault;
using bench::FaultKind;
using namespace bench_test;

constexpr uint8_t STX = 0x02, ETX = 0x03;

// A negative n means no number. Zero is sent as a number, as '0' and ':'.
std::vector<uint8_t> framed(const std::string& letters, long long n = -1) {
  std::vector<uint8_t> v = {STX};
  for (char c : letters) v.push_back(uint8_t(c));
  if (n >= 0) {
    for (char d : std::to_string(n)) v.push_back(uint8_t(d));
    v.push_back(':');
  }
  v.push_back(ETX);
  return v;
}

// Numbers without a code of their own share 2051 with a time-out, so a refusal with 21 and silence
// look alike to the caller.
int error_result(int n) {
  switch (n) {
    case 1: return 2052;
    case 2: return 2053;
    case 3: return 2054;
    case 36: return 2067;
    default: return 2051;
  }
}

// The Panasonic reply rule on a reply read to its ETX (only the cases the bench produces).
int judge(const Reply& r) {
  if (r.timed_out) return 2051;
  const auto& b = r.bytes;
  size_t i = 0;
  bool judged = false;
  // Example: 06 0D 0A 02 'A' 'C' 03 skips three bytes for the acknowledgement, takes "AC" as data,
  // and ends as 2048. A reply with no bytes never enters the loop and gives 2050.
  while (i < b.size()) {
    if (b[i] == 0x06) {
      judged = true;
      i += (i + 1 < b.size() && b[i + 1] == 0x0D) ? 3 : 1;
    } else if (b[i] == 0x15 && i + 2 < b.size()) {
      return error_result((b[i + 1] - '0') * 10 + (b[i + 2] - '0'));
    } else if (b[i] == STX && i + 3 < b.size() && b[i + 1] == 'E') {
      // Has to come before the plain data case, since both start with STX. 'E' '0' '1' gives error
      // 1, so 2052.
      return error_result((b[i + 2] - '0') * 10 + (b[i + 3] - '0'));
    } else if (b[i] == STX && i + 2 < b.size()) {
      std::string data(b.begin() + long(i) + 1, b.end() - 1);
      if (data == "IR*****") return 2047;
      judged = true;
      i = b.size();
    } else {
      return 2051;
    }
  }
  return judged ? 2048 : 2050;
}

class Panasonic : public BenchFixture {
 protected:
  Reply ask(const std::string& c, long long n = -1, int t = 1) { return exchange(m_port, framed(c, n), t, 0, ETX); }
  int send(const std::string& c, long long n = -1, int t = 1) { return judge(ask(c, n, t)); }
};

TEST_F(Panasonic, PellixInitAndIdentifier) {
  bench::Player& p = start("TQ-3031F", bench::Disc("Vok00ABC", 54000, false));
  EXPECT_EQ(framed("SR", 1200), (std::vector<uint8_t>{STX, 'S', 'R', '1', '2', '0', '0', ':', ETX}));
  EXPECT_EQ(send("ON", 8), 2048);
  EXPECT_EQ(send("AC", -1, 2), 2048);
  EXPECT_EQ(send("SR", 1, 20), 2048);
  Reply ir = ask("IR", -1, 5);
  EXPECT_EQ(judge(ir), 2048);
  std::string text = ir.text();
  // The first 'R' belongs to the echoed "IR", and the identifier's eight characters follow it.
  EXPECT_EQ(text.substr(text.find('R') + 1, 8), "Vok00ABC");
  EXPECT_EQ(send("OL", 1), 2048);
  p.set_identifier_mode(bench::IdentifierMode::Absent);
  EXPECT_EQ(send("IR", -1, 5), 2047);
}

TEST_F(Panasonic, VarkelLacksIdentifierAndLock) {
  bench::PlayerConfig parked;  // the init's commands come while the disc spins up
  parked.ready_at_power_on = false;
  bench::Player& p = start("TQ-2026F", bench::Disc("", 54000, false), parked);
  // Error 3, which the table above turns into 2054.
  EXPECT_EQ(send("SR", 1, 20), 2054);  // nothing spinning yet
  EXPECT_EQ(send("ON", 8), 2048);
  EXPECT_EQ(send("PF", 1, 20), 2048);
  EXPECT_EQ(send("SR", 1, 20), 2048);
  EXPECT_EQ(p.motion(), bench::Motion::Still);
  EXPECT_EQ(send("IR", -1, 5), 2051);  // refused: NAK 21
  EXPECT_EQ(send("OL", 1), 2051);
}

TEST_F(Panasonic, FramesStatesAndErrors) {
  bench::Player& p = start("LQ-3032T");
  EXPECT_EQ(send("SR", 1200, 3), 2048);
  Reply no = ask("NO@");
  EXPECT_EQ(judge(no), 2048);
  std::string t = no.text();
  EXPECT_EQ(t.substr(t.find('O') + 1, 5), "01200");
  EXPECT_EQ(send("SR", 60000, 3), 2052);  // beyond the disc: error 1
  p.add_fault({FaultKind::Refuse, 0, 36, "AC"});
  EXPECT_EQ(send("AC"), 2067);
  // The whole reply is seven bytes, 06 0D 0A 02 'T' 'F' 03. Cut to six it loses its ETX, so the
  // exchange runs into its time-out.
  p.add_fault({FaultKind::Cut, 0, 6, "TF"});  // no ETX: 2051 even after the ACK
  EXPECT_EQ(send("TF"), 2051);
  // Three bytes of acknowledgement and the STX come first, so the state starts at offset 4.
  EXPECT_EQ(ask("PS").text().substr(4, 3), "ZST");
  // A wait of 0 leaves the reply unread, and the next exchange flushes it. judge would take an
  // echoed "EJ" for an error frame because of its 'E'.
  EXPECT_FALSE(ask("EJ", -1, 0).write_failed);
  EXPECT_EQ(ask("PS").text().substr(4, 3), "ZEJ");
  EXPECT_EQ(send("PF"), 2054);  // tray open: error 3
  p.set_power(false);
  EXPECT_TRUE(ask("PS").timed_out);
  EXPECT_EQ(send("ON", 8), 2048);  // standby still answers ON
}

}  // namespace
