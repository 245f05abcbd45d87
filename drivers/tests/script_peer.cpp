/*
 * Plays the far end of a serial line for driver tests and builds the simulated machine around it.
 * What a driver writes reaches receive(), which compares it with the front step of the script and
 * queues the reply with arrival times; take_arrived() hands the bytes over once the clock has
 * reached them. SetUp() must come before load(), and load() before call(). The peer pointer is
 * shared by the fixture and the port.
 */
#include "script_peer.h"

#include <cstdlib>

#include "windows.h"
#include "winplat/clock.h"
#include "winplat/machine.h"

namespace drivers_test {

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void ScriptPeer::expect(Bytes command, Bytes reply, int times, uint32_t delay_ms, uint32_t gap_ms) {
  m_steps.push_back({std::move(command), std::move(reply), times, delay_ms, gap_ms});
}

// Times start from the last moment the peer was told of, and the gap comes before the first byte
// as well: at 100 with a gap of 10, bytes arrive at 110, 120 and 130.
void ScriptPeer::send_now(Bytes reply, uint32_t gap_ms) {
  uint32_t t = m_now;
  for (uint8_t b : reply) m_pending.push_back({t += gap_ms, b});
}

// A command may come in pieces, so a correct beginning stays in the inbox until the rest arrives.
// Bytes that differ or run past the command are moved to unexpected together, and the step stays
// in place.
void ScriptPeer::receive(const uint8_t* data, size_t n, uint32_t now_ms) {
  m_now = now_ms;
  m_inbox.insert(m_inbox.end(), data, data + n);
  if (m_steps.empty()) {
    unexpected.insert(unexpected.end(), m_inbox.begin(), m_inbox.end());
    m_inbox.clear();
    return;
  }
  Step& step = m_steps.front();
  if (m_inbox == step.command) {
    uint32_t t = now_ms + step.delay_ms;
    for (uint8_t b : step.reply) {
      m_pending.push_back({t, b});
      t += step.gap_ms;
    }
    m_inbox.clear();
    // The pop comes last because step refers to the element it removes.
    if (step.times > 0 && --step.times == 0) m_steps.pop_front();
  } else if (m_inbox.size() >= step.command.size() ||
             !std::equal(m_inbox.begin(), m_inbox.end(), step.command.begin())) {
    unexpected.insert(unexpected.end(), m_inbox.begin(), m_inbox.end());
    m_inbox.clear();
  }
}

void ScriptPeer::take_arrived(uint32_t now_ms, std::vector<uint8_t>& out) {
  m_now = now_ms;
  // The signed difference keeps the order right when the clock wraps: arrival 0xFFFFFFFE at time 5
  // gives 7, which is due.
  while (!m_pending.empty() && int32_t(now_ms - m_pending.front().first) >= 0) {
    out.push_back(m_pending.front().second);
    m_pending.pop_front();
  }
}

std::optional<uint32_t> ScriptPeer::next_arrival_ms() const {
  if (m_pending.empty()) return std::nullopt;
  return m_pending.front().first;
}

void DriverTest::SetUp() {
  win::reset_machine();
  win::MachineConfig& mc = win::machine_mut();
  const char* bin = std::getenv("VOK_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "VOK_BIN_DIR names the folder of the built modules";
  mc.drives['C' - 'A'].root = bin;
  mc.windows_dir = mc.system_dir = mc.program_dir = "C:\\";
  mc.ports.clear();
  mc.ports["COM1"] = "bench:script";
  mc.clock_mode = win::ClockMode::Virtual;
  mc.clock_auto = true;
  win::clock::reset_clock();
  win::comm::reset_comm();
  m_peer = std::make_shared<ScriptPeer>();
  win::comm::set_peer_provider(
      [this](std::string_view, std::string_view device) -> std::shared_ptr<win::comm::Peer> {
        // m_peer is read when the provider is called, so a test can replace it and reopen the
        // port.
        return device == "script" ? m_peer : nullptr;
      });
  m_port = OpenComm("COM1", 256, 256);
  ASSERT_EQ(m_port, 0);
}

void DriverTest::TearDown() {
  // Tests that unload the driver themselves must set m_module to null, or it would be freed twice.
  if (m_module) FreeLibrary(m_module);
  win::comm::reset_comm();
  win::clock::reset_clock();
  win::reset_machine();
}

TPlayer::Entry DriverTest::load(const char* file) {
  HINSTANCE h = LoadLibrary(file);
  // Values below 32 are error codes, not handles. A driver loaded before must be freed by the
  // caller, since its handle is overwritten here.
  if ((UINT_PTR)h < 32) return nullptr;
  m_module = h;
  m_entry = reinterpret_cast<TPlayer::Entry>(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCE(2))));
  return m_entry;
}

WORD DriverTest::call(WORD op, ULONG_PTR a, ULONG_PTR b) { return m_entry(op, m_port, a, b); }

Bytes DriverTest::sent() {
  Bytes all = win::comm::traffic_bytes(0, win::comm::TrafficKind::Out);
  // With 4 bytes seen and 10 recorded, the last 6 are returned. The minimum keeps the start inside
  // the record if it has become shorter.
  Bytes fresh(all.begin() + std::min(m_sent_seen, all.size()), all.end());
  m_sent_seen = all.size();
  return fresh;
}

uint32_t DriverTest::now_ms() const { return win::clock::now_ms(); }

}  // namespace drivers_test
