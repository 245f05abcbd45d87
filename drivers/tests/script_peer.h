// Test fixtures: a serial device that answers the commands it is given from a script, a machine
// with it on COM1 over the virtual clock, and the drivers loaded by file name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "player.h"
#include "winplat/comm.h"

namespace drivers_test {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& s);
Bytes operator+(Bytes a, const Bytes& b);

// Answers each expected command, in order: once the bytes received since the last answered
// command equal a step's command, its reply is sent delay_ms later, gap_ms between bytes. A step
// with times < 0 answers for ever. Bytes that fit no step are kept in unexpected and not answered.
class ScriptPeer : public win::comm::Peer {
 public:
  struct Step {
    Bytes command;
    Bytes reply;
    int times;
    uint32_t delay_ms;
    uint32_t gap_ms;
  };
  void expect(Bytes command, Bytes reply, int times = 1, uint32_t delay_ms = 2, uint32_t gap_ms = 0);
  // Sends these bytes from now on, whatever comes.
  void send_now(Bytes reply, uint32_t gap_ms = 0);
  bool done() const { return m_steps.empty() || m_steps.front().times < 0; }
  Bytes unexpected;

  void receive(const uint8_t* data, size_t n, uint32_t now_ms) override;
  void take_arrived(uint32_t now_ms, std::vector<uint8_t>& out) override;
  std::optional<uint32_t> next_arrival_ms() const override;
  void receive_flushed(uint32_t) override {}
  void line_changed(const win::comm::LineSettings&) override {}
  void port_opened(uint32_t) override {}
  void port_closed(uint32_t) override {}
  bool connected() const override { return true; }

 private:
  std::deque<Step> m_steps;
  Bytes m_inbox;
  std::deque<std::pair<uint32_t, uint8_t>> m_pending;
  uint32_t m_now = 0;
};

// A machine whose COM1 is a ScriptPeer (open as port 0), the drivers' folder as C:\, the virtual
// clock moving 1 ms per read.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads a driver file by name and returns its ordinal-2 entry (null on failure).
  TPlayer::Entry load(const char* file);
  // Calls the loaded entry on COM1.
  WORD call(WORD op, ULONG_PTR a = NO_FRAME, ULONG_PTR b = NO_FRAME);
  // The bytes written to COM1 since the last call of sent().
  Bytes sent();
  uint32_t now_ms() const;

  std::shared_ptr<ScriptPeer> m_peer;
  int m_port = -1;
  HINSTANCE m_module = nullptr;
  TPlayer::Entry m_entry = nullptr;
  size_t m_sent_seen = 0;
};

}  // namespace drivers_test
