/*
 * Tests the serial port calls against three kinds of device: an in-process peer behind a "bench:"
 * entry, a terminal opened by path, and a pseudo-terminal the port makes itself. The fixture fills
 * the machine's port table; OpenComm looks the name up there and returns the port number less one
 * as the id. Bytes written reach the peer, which queues replies with a due time, and they become
 * readable once the clock gets there. Bench tests move a virtual clock by hand, so their times are
 * exact, while the terminal tests use the real clock and sleep.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

#include "windows.h"
#include "winplat/clock.h"
#include "winplat/comm.h"
#include "winplat/machine.h"

namespace {

namespace fs = std::filesystem;
using win::comm::TrafficKind;

// A device that answers each received byte with byte + 1 after delay_ms; drops what is on its way
// when the program flushes unless keep_in_flight.
class EchoPeer : public win::comm::Peer {
 public:
  uint32_t delay_ms = 5;
  bool keep_in_flight = false;
  bool alive = true;
  win::comm::LineSettings line;
  // Due time and byte, oldest first. take_arrived stops at the first entry that is not due, so
  // entries must be added in order of time.
  std::deque<std::pair<uint32_t, uint8_t>> pending;

  void send_at(uint32_t t, uint8_t b) { pending.push_back({t, b}); }
  void receive(const uint8_t* d, size_t n, uint32_t now) override {
    for (size_t i = 0; i < n; ++i) send_at(now + delay_ms, uint8_t(d[i] + 1));
  }
  void take_arrived(uint32_t now, std::vector<uint8_t>& out) override {
    // The signed difference keeps the order right across the 32-bit wrap: at now = 0x10 a byte due
    // at 0xFFFFFFF0 gives 0x20, so it has arrived.
    while (!pending.empty() && int32_t(now - pending.front().first) >= 0) {
      out.push_back(pending.front().second);
      pending.pop_front();
    }
  }
  std::optional<uint32_t> next_arrival_ms() const override {
    if (pending.empty()) return std::nullopt;
    return pending.front().first;
  }
  void receive_flushed(uint32_t) override {
    if (!keep_in_flight) pending.clear();
  }
  void line_changed(const win::comm::LineSettings& l) override { line = l; }
  void port_opened(uint32_t) override {}
  void port_closed(uint32_t) override {}
  bool connected() const override { return alive; }
};

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::reset_machine();
    // The process id keeps test processes that run at once from sharing lock files and links.
    m_dir = fs::temp_directory_path() / ("comm_test_" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    auto& m = win::machine_mut();
    m.run_dir = m_dir.string();
    m.ports.clear();
    m.ports["COM1"] = "bench:echo";
    m.ports["COM2"] = "bench:missing";
    m.ports["COM4"] = "none";
    m.clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    // Reads of the clock must not move it, or the exact times checked below, such as t0 + 5, would
    // drift.
    win::clock::set_auto(false);
    win::comm::reset_comm();
    m_peer = std::make_shared<EchoPeer>();
    win::comm::set_peer_provider([this](std::string_view port, std::string_view device)
                                     -> std::shared_ptr<win::comm::Peer> {
      if (port == "COM1" && device == "echo") return m_peer;
      return nullptr;
    });
  }
  void TearDown() override {
    win::comm::reset_comm();
    win::reset_machine();
    win::clock::reset_clock();
    fs::remove_all(m_dir);
  }
  fs::path m_dir;
  std::shared_ptr<EchoPeer> m_peer;
};

// The order is: port known, device present, port free, queue sizes. A call with zero sizes
// therefore works as a probe: IE_MEMORY means that the first three checks passed, and nothing is
// opened.
TEST_F(CommTest, OpenCommAnswersInCheckOrder) {
  struct Case {
    const char* name;
    UINT rx, tx;
    int expected;
  } cases[] = {
      {"COM3", 256, 256, IE_BADID},  // not in the machine file
      {"COM4", 256, 256, IE_BADID},  // "none"
      {"COM5", 256, 256, IE_BADID},  {"LPT1", 256, 256, IE_BADID}, {"COM1x", 256, 256, IE_BADID},
      {"COM2", 256, 256, IE_HARDWARE},  // no bench device behind it
      {"COM2", 0, 0, IE_HARDWARE},      // hardware is checked before the queue sizes
      {"com1:", 0, 0, IE_MEMORY},       // probe: present and free
      {"COM1", 256, 0, IE_MEMORY},
      {"COM1", 0, 0, IE_MEMORY},        // the probe left nothing open
  };
  for (const Case& c : cases) EXPECT_EQ(OpenComm(c.name, c.rx, c.tx), c.expected) << c.name;

  int cid = OpenComm("com1:", 256, 128);
  ASSERT_EQ(cid, 0);
  EXPECT_EQ(OpenComm("COM1", 256, 128), IE_OPEN);
  EXPECT_EQ(OpenComm("COM1", 0, 0), IE_OPEN);  // probe of a port in use
  EXPECT_EQ(CloseComm(cid), 0);
  EXPECT_EQ(CloseComm(cid), IE_BADID);
  EXPECT_EQ(OpenComm("COM1", 256, 128), 0);  // can be opened again
  EXPECT_EQ(CloseComm(0), 0);

  // Another process holding a pty port's lock makes it busy.
  win::machine_mut().ports["COM3"] = "pty";
  int fd = ::open((m_dir / "COM3.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // flock belongs to the open file description, so a second open of the lock file conflicts even
  // within one process, and this descriptor can play the other process.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(OpenComm("COM3", 0, 0), IE_OPEN);
  ::close(fd);
  EXPECT_EQ(OpenComm("COM3", 0, 0), IE_MEMORY);
}

// The baud field takes a known rate in full or by its first two digits: 96 is 9600, 19 is 19200,
// 11 is 110. Left-out fields, also between commas, fall back to even parity, 7 data bits and 1
// stop bit, or 2 stop bits at 110 baud. The port is one digit, so "COM196,,8" reads as port 1,
// baud 96, default parity, 8 data bits.
TEST_F(CommTest, BuildCommDCBGrammar) {
  struct Case {
    const char* text;
    int id, baud, parity, data, stop;
  } good[] = {
      {"COM1:96,n,8,1", 0, 9600, NOPARITY, 8, ONESTOPBIT},
      {"COM2:24,o,7,2", 1, 2400, ODDPARITY, 7, TWOSTOPBITS},
      {"com3:19,E,8,1.5", 2, 19200, EVENPARITY, 8, ONE5STOPBITS},
      {"COM4:12,m,7,1", 3, 1200, MARKPARITY, 7, ONESTOPBIT},
      {"COM1:30,S,8,2", 0, 300, SPACEPARITY, 8, TWOSTOPBITS},
      {"COM9:9600,n,8,1", 8, 9600, NOPARITY, 8, ONESTOPBIT},
      {"COM1:96", 0, 9600, EVENPARITY, 7, ONESTOPBIT},  // MODE's defaults
      {"COM1:11", 0, 110, EVENPARITY, 7, TWOSTOPBITS},
      {"COM1 48,n", 0, 4800, NOPARITY, 7, ONESTOPBIT},
      {"COM196,,8", 0, 9600, EVENPARITY, 8, ONESTOPBIT},
  };
  for (const Case& c : good) {
    DCB d;
    // A pattern instead of zeros shows which fields the call leaves alone: XonLim, two bytes, must
    // still read 0x5A5A.
    std::memset(&d, 0x5A, sizeof d);
    ASSERT_EQ(BuildCommDCB(c.text, &d), 0) << c.text;
    EXPECT_EQ(d.Id, c.id) << c.text;
    EXPECT_EQ(d.BaudRate, c.baud) << c.text;
    EXPECT_EQ(d.Parity, c.parity) << c.text;
    EXPECT_EQ(d.ByteSize, c.data) << c.text;
    EXPECT_EQ(d.StopBits, c.stop) << c.text;
    EXPECT_EQ(d.fBinary, 1) << c.text;
    EXPECT_EQ(d.fParity, c.parity != NOPARITY) << c.text;
    EXPECT_EQ(d.XonLim, 0x5A5A) << c.text;  // untouched
  }

  const char* bad[] = {"",           "COM",          "COM0:96",      "LPT1:96,n,8,1", "COM1:",
                       "COM1:97",    "COM1:14400",   "COM1:96,x",    "COM1:96,n,9",   "COM1:96,n,8,3",
                       "COM1:96,n,8,1,", "COM1:96,n,8,1x", "COM1:96,nn", "COM1:96;n;8;1"};
  for (const char* text : bad) {
    DCB d;
    std::memset(&d, 0x33, sizeof d);
    // A text that fails at its last character, such as "COM1:96,n,8,1x", must not leave the fields
    // parsed before it in the record.
    DCB before = d;
    EXPECT_EQ(BuildCommDCB(text, &d), -1) << text;
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << text;
  }

  // Records built from one text compare equal.
  DCB a{}, b{};
  ASSERT_EQ(BuildCommDCB("COM2:24,o,7,2", &a), 0);
  ASSERT_EQ(BuildCommDCB("COM2:24,o,7,2", &b), 0);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(CommTest, SetAndGetCommState) {
  DCB d{};
  ASSERT_EQ(BuildCommDCB("COM1:24,o,7,2", &d), 0);
  EXPECT_EQ(SetCommState(&d), IE_NOPEN);
  ASSERT_EQ(OpenComm("COM1", 256, 128), 0);
  DCB got{};
  ASSERT_EQ(GetCommState(0, &got), 0);
  EXPECT_EQ(got.BaudRate, 9600);  // the machine's default line
  EXPECT_EQ(got.Parity, NOPARITY);
  EXPECT_EQ(got.ByteSize, 8);

  // Each refused record starts from the good one again, so just one field is wrong and the error
  // code can be tied to it.
  DCB bad = d;
  bad.ByteSize = 9;
  EXPECT_EQ(SetCommState(&bad), IE_BYTESIZE);
  bad = d;
  bad.BaudRate = 0;
  EXPECT_EQ(SetCommState(&bad), IE_BAUDRATE);
  bad = d;
  bad.Parity = 7;
  EXPECT_EQ(SetCommState(&bad), IE_DEFAULT);
  ASSERT_EQ(GetCommState(0, &got), 0);
  EXPECT_EQ(got.BaudRate, 9600);  // failures changed nothing

  ASSERT_EQ(SetCommState(&d), 0);
  ASSERT_EQ(GetCommState(0, &got), 0);
  EXPECT_EQ(std::memcmp(&got, &d, sizeof d), 0);
  EXPECT_EQ(m_peer->line, (win::comm::LineSettings{2400, 7, ODDPARITY, TWOSTOPBITS}));
  EXPECT_EQ(GetCommState(2, &got), IE_BADID);
}

// Replies to the three bytes are due 5 ms after the write. Reads at 0 and 4 ms find nothing, and
// at 5 ms 'A', 'B', 'C' come back as 'B', 'C', 'D', in two reads of 1 and 2 bytes.
TEST_F(CommTest, ExchangeOnTheVirtualClock) {
  int cid = OpenComm("COM1", 256, 128);
  ASSERT_EQ(cid, 0);
  uint32_t t0 = win::clock::now_ms();
  const uint8_t cmd[] = {'A', 'B', 'C'};
  EXPECT_EQ(WriteComm(cid, cmd, 3), 3);
  uint8_t buf[8];
  EXPECT_EQ(ReadComm(cid, buf, 8), 0);  // not arrived yet: never blocks
  win::clock::advance(4);
  EXPECT_EQ(ReadComm(cid, buf, 8), 0);
  // The clock jumps to the reply when asked for the next due time.
  EXPECT_EQ(win::clock::ms_until_next_due(), std::optional<uint32_t>(1));
  win::clock::advance(1);
  EXPECT_EQ(ReadComm(cid, buf, 1), 1);
  EXPECT_EQ(buf[0], 'B');
  EXPECT_EQ(ReadComm(cid, buf, 8), 2);
  EXPECT_EQ(buf[0], 'C');
  EXPECT_EQ(buf[1], 'D');

  // A flush drops what arrived and, by the peer's choice, what is on its way; later bytes are kept.
  EXPECT_EQ(WriteComm(cid, cmd, 2), 2);
  win::clock::advance(5);
  // 'x' is still on its way when the flush comes, and receive_flushed clears it from pending; the
  // two replies already due go too. 'y' is queued after the flush and survives.
  m_peer->send_at(win::clock::now_ms() + 10, 'x');
  EXPECT_EQ(FlushComm(cid, 1), 0);
  m_peer->send_at(win::clock::now_ms() + 1, 'y');
  win::clock::advance(20);
  EXPECT_EQ(ReadComm(cid, buf, 8), 1);
  EXPECT_EQ(buf[0], 'y');

  m_peer->keep_in_flight = true;  // the late-answer hazard
  m_peer->send_at(win::clock::now_ms() + 10, 'z');
  EXPECT_EQ(FlushComm(cid, 1), 0);
  win::clock::advance(10);
  EXPECT_EQ(ReadComm(cid, buf, 8), 1);
  EXPECT_EQ(buf[0], 'z');
  // Queue 0 is the output side. It is not logged as FlushIn, so the count below is 2 for three
  // good calls.
  EXPECT_EQ(FlushComm(cid, 0), 0);
  EXPECT_EQ(FlushComm(cid, 2), IE_DEFAULT);
  EXPECT_EQ(FlushComm(3, 1), IE_BADID);

  // The traffic log has both directions with their times, the flushes and the settings.
  auto log = win::comm::traffic(cid);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].kind, TrafficKind::Open);
  EXPECT_EQ(log[1].kind, TrafficKind::Settings);
  EXPECT_EQ(log[1].text, "9600,n,8,1");
  EXPECT_EQ(log[2].kind, TrafficKind::Out);
  EXPECT_EQ(log[2].time_ms, t0);
  EXPECT_EQ(log[2].bytes, (std::vector<uint8_t>{'A', 'B', 'C'}));
  EXPECT_EQ(log[3].kind, TrafficKind::In);
  EXPECT_EQ(log[3].time_ms, t0 + 5);
  EXPECT_EQ(win::comm::traffic_bytes(cid, TrafficKind::Out),
            (std::vector<uint8_t>{'A', 'B', 'C', 'A', 'B'}));
  int flushes = 0;
  for (auto& e : log) flushes += e.kind == TrafficKind::FlushIn;
  EXPECT_EQ(flushes, 2);
  EXPECT_EQ(CloseComm(cid), 0);
  EXPECT_EQ(ReadComm(cid, buf, 1), IE_BADID);
  EXPECT_EQ(WriteComm(cid, cmd, 1), IE_BADID);
}

TEST_F(CommTest, FullQueuesLatchErrorsUntilGetCommError) {
  int cid = OpenComm("COM1", 16, 8);
  ASSERT_EQ(cid, 0);
  uint8_t big[20] = {};
  // The 8-byte output queue takes 8 of the 20 bytes. The minus sign says that an error is latched,
  // here CE_TXFULL; fetching it clears it, so the second GetCommError gives 0.
  EXPECT_EQ(WriteComm(cid, big, 20), -8);  // what fits, as a negative count
  COMSTAT st{};
  EXPECT_EQ(GetCommError(cid, &st), CE_TXFULL);
  EXPECT_EQ(GetCommError(cid, nullptr), 0);

  // 8 replies arrive; then 12 more into a 16-byte queue: 4 dropped.
  win::clock::advance(5);
  // The bench device takes each write at once, so the queue has room for 4 more in the same
  // millisecond. With the first 8 replies still unread, 8 + 8 + 4 = 20 bytes meet a 16-byte input
  // queue.
  EXPECT_EQ(WriteComm(cid, big, 8), 8);
  EXPECT_EQ(WriteComm(cid, big, 4), 4);
  win::clock::advance(5);
  uint8_t buf[32];
  EXPECT_EQ(ReadComm(cid, buf, 32), -16);  // an error is latched: negative
  EXPECT_EQ(ReadComm(cid, buf, 32), 0);    // nothing, still latched: -0
  EXPECT_EQ(GetCommError(cid, &st), CE_RXOVER);
  EXPECT_EQ(st.cbInQue, 0);
  EXPECT_EQ(win::comm::traffic_bytes(cid, TrafficKind::Dropped).size(), 4u);
  EXPECT_EQ(WriteComm(cid, big, 1), 1);
  win::clock::advance(5);
  EXPECT_EQ(ReadComm(cid, buf, 32), 1);
  win::comm::inject_write_limit(cid, 2);  // an injected short write, once
  EXPECT_EQ(WriteComm(cid, big, 5), -2);
  EXPECT_EQ(GetCommError(cid, nullptr), CE_TXFULL);
  EXPECT_EQ(WriteComm(cid, big, 5), 5);

  // A device that goes away latches CE_IOE.
  m_peer->alive = false;
  // Zero cannot carry a sign, so a caller has to ask GetCommError to tell a dead line from an idle
  // one.
  EXPECT_EQ(ReadComm(cid, buf, 32), 0);
  EXPECT_EQ(GetCommError(cid, nullptr) & CE_IOE, CE_IOE);
  EXPECT_EQ(GetCommError(3, nullptr), CE_MODE);
  EXPECT_EQ(CloseComm(cid), 0);
}

// A pseudo-terminal pair made by the test: the port opens the slave as a serial device.
TEST_F(CommTest, TtyBackendAppliesTermios) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);
  // Bytes pass through the kernel in real time, so a virtual clock has no part in when they
  // arrive.
  win::machine_mut().clock_mode = win::ClockMode::Real;
  win::clock::reset_clock();
  win::machine_mut().ports["COM3"] = std::string("tty:") + name;
  int cid = OpenComm("COM3", 256, 256);
  ASSERT_EQ(cid, 2);

  DCB d{};
  ASSERT_EQ(GetCommState(cid, &d), 0);
  ASSERT_EQ(BuildCommDCB("COM3:24,m,7,2", &d), 0);
  ASSERT_EQ(SetCommState(&d), 0);
  termios t{};
  ASSERT_EQ(tcgetattr(master, &t), 0);
  // A pty keeps CS8 and no PARENB whatever it is told; the rest of the mark-parity setting shows.
  EXPECT_EQ(t.c_cflag & (CMSPAR | PARODD), tcflag_t(CMSPAR | PARODD));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
  d.BaudRate = 1234;
  EXPECT_EQ(SetCommState(&d), IE_BAUDRATE);

  const char cmd[] = "PL\r";
  EXPECT_EQ(WriteComm(cid, cmd, 3), 3);
  char got[8] = {};
  usleep(20000);
  EXPECT_EQ(::read(master, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "PL\r");
  EXPECT_EQ(::write(master, "R\r", 2), 2);
  usleep(20000);
  char in[8] = {};
  int r = ReadComm(cid, in, 8);
  // The message is evaluated only on failure, so a passing run does not fetch and clear latched
  // errors here.
  EXPECT_EQ(r, 2) << GetCommError(cid, nullptr);
  EXPECT_EQ(std::string(in, 2), "R\r");
  EXPECT_EQ(ReadComm(cid, in, 8), 0);  // nothing more: answers at once

  win::machine_mut().ports["COM2"] = std::string("tty:") + m_dir.string() + "/nodev";
  EXPECT_EQ(OpenComm("COM2", 0, 0), IE_HARDWARE);
  win::machine_mut().ports["COM2"] = std::string("tty:") + name;  // the same device, held by COM3
  EXPECT_EQ(OpenComm("COM2", 0, 0), IE_OPEN);

  ::close(master);  // the line goes away under the open port
  EXPECT_LE(ReadComm(cid, in, 8), 0);
  EXPECT_EQ(GetCommError(cid, nullptr) & CE_IOE, CE_IOE);
  EXPECT_EQ(CloseComm(cid), 0);
}

TEST_F(CommTest, PtyBackendPublishesItsSlave) {
  win::machine_mut().clock_mode = win::ClockMode::Real;
  win::clock::reset_clock();
  win::machine_mut().ports["COM2"] = "pty";
  int cid = OpenComm("COM2", 256, 256);
  ASSERT_EQ(cid, 1);
  std::string slave = win::comm::pty_slave_path(cid);
  ASSERT_FALSE(slave.empty());
  EXPECT_EQ(fs::read_symlink(m_dir / "COM2").string(), slave);

  // O_NONBLOCK keeps a missing byte from hanging the test in read, and O_NOCTTY keeps the terminal
  // from becoming the process's controlling one.
  int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  DCB d{};
  ASSERT_EQ(BuildCommDCB("COM2:19,o,7,2", &d), 0);
  EXPECT_EQ(SetCommState(&d), 0);  // stored, whatever it is
  EXPECT_EQ(WriteComm(cid, "?P\r", 3), 3);
  usleep(20000);
  char got[8] = {};
  EXPECT_EQ(::read(fd, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "?P\r");
  EXPECT_EQ(::write(fd, "P00\r", 4), 4);
  usleep(20000);
  char in[8] = {};
  EXPECT_EQ(ReadComm(cid, in, 8), 4);
  EXPECT_EQ(std::string(in, 4), "P00\r");
  ::close(fd);
  EXPECT_EQ(CloseComm(cid), 0);
  // symlink_status looks at the link itself; following it would also report false for a link left
  // behind with its slave gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "COM2")));
}

}  // namespace
