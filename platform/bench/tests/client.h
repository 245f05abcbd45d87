// A driver-side test client: the drivers' common exchange over a COM port (flush both queues, write
// the whole command, read one byte at a time until the count or the terminator, or until T seconds
// pass while nothing comes), plus the fixture that puts one player on COM1 on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "windows.h"
#include "winplat/clock.h"
#include "winplat/comm.h"
#include "winplat/machine.h"

namespace bench_test {

struct Reply {
  std::vector<uint8_t> bytes;
  bool timed_out = false;
  bool write_failed = false;
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// count: bytes awaited (0: up to the terminator). terminator: -1 for none. NULs are dropped when a
// terminator is awaited, as the terminator families do.
inline Reply exchange(int port, const std::vector<uint8_t>& command, int t_s, size_t count,
                      int terminator = -1) {
  Reply r;
  FlushComm(port, 0);
  FlushComm(port, 1);
  DWORD t0 = GetCurrentTime(), now = t0;
  if (WriteComm(port, command.data(), int(command.size())) != int(command.size())) {
    r.write_failed = true;
    return r;
  }
  if (t_s == 0) return r;
  for (;;) {
    uint8_t b;
    if (ReadComm(port, &b, 1) == 1) {
      if (terminator >= 0 && b == 0) continue;
      r.bytes.push_back(b);
      if (terminator >= 0 ? b == terminator : r.bytes.size() >= count) return r;
    } else {
      now = GetCurrentTime();
    }
    if (now - t0 > DWORD(t_s) * 1000) {
      r.timed_out = true;
      return r;
    }
  }
}

inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

class BenchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    win::reset_machine();
    auto& m = win::machine_mut();
    m.ports.clear();
    m.ports["COM1"] = "bench:attached";
    m.clock_mode = win::ClockMode::Virtual;
    m.clock_auto = true;
    win::clock::reset_clock();
    win::comm::reset_comm();
    m_bench = std::make_unique<bench::Bench>();
  }
  void TearDown() override {
    win::comm::reset_comm();
    m_bench.reset();
    win::reset_machine();
    win::clock::reset_clock();
  }
  // Attaches a player of the model with a frame disc and opens COM1.
  bench::Player& start(const std::string& model, bench::Disc disc = bench::Disc("Vok00SMP", 54000, false),
                       bench::PlayerConfig config = {}) {
    config.model = model;
    auto p = bench::Player::create(config);
    EXPECT_TRUE(p) << model;
    p->load_disc(std::move(disc));
    bench::Player& player = m_bench->attach("COM1", std::move(p));
    m_port = OpenComm("COM1", 256, 128);
    EXPECT_EQ(m_port, 0);
    return player;
  }
  std::unique_ptr<bench::Bench> m_bench;
  int m_port = -1;
};

}  // namespace bench_test
