// The comm layer's platform side: the simulated peer a bench port talks to, the way the bench hands
// peers to ports, the per-port traffic log and the reset for tests.
//
// A port's backend comes from its machine-file text ([Ports] COMn=):
//   "tty:<device>"            a Linux serial device (termios raw mode from the DCB, exclusive open)
//   "pty"                     a pseudo-terminal made by us; its slave path is linked as
//                             <run dir>/COMn and logged; settings are stored, not applied
//   "pty:<slave path>"        an existing pseudo-terminal's slave, joined; settings stored
//   "bench:<model>,<folder>"  a simulated device from the installed peer provider
//   "none" or absent          no port (OpenComm answers IE_BADID)
// Device access (tty, pty) is POSIX, not the Env: devices are not files of the emulated disks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::comm {

// The line settings of a port (from its DCB), as a peer sees them.
struct LineSettings {
  uint32_t baud = 9600;
  uint8_t data_bits = 8;
  uint8_t parity = 0;     // NOPARITY .. SPACEPARITY
  uint8_t stop_bits = 0;  // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
  bool operator==(const LineSettings&) const = default;
};

// A simulated device on a bench port. Everything happens on the platform clock: the port hands the
// program's bytes over when they are written, and takes the device's bytes whose arrival time has
// come. Called from the program's thread only.
class Peer {
 public:
  virtual ~Peer() = default;
  // The program wrote these bytes; they reach the device at now_ms.
  virtual void receive(const uint8_t* data, size_t n, uint32_t now_ms) = 0;
  // Appends to out the bytes that have arrived by now_ms, in order, and forgets them.
  virtual void take_arrived(uint32_t now_ms, std::vector<uint8_t>& out) = 0;
  // The arrival time of the next byte still on its way, or nullopt.
  virtual std::optional<uint32_t> next_arrival_ms() const = 0;
  // The program emptied its receive queue at now_ms (after taking what had arrived); the device may
  // drop what is still on its way.
  virtual void receive_flushed(uint32_t now_ms) = 0;
  // The port's settings changed (at open and on every SetCommState).
  virtual void line_changed(const LineSettings& line) = 0;
  // The port was opened or closed by the program.
  virtual void port_opened(uint32_t now_ms) = 0;
  virtual void port_closed(uint32_t now_ms) = 0;
  // False once the device has gone (a vanished port): the port latches CE_IOE.
  virtual bool connected() const = 0;
};

// Gives the peer for a bench port: port name ("COM1") and the text after "bench:". Returns nullptr
// when there is no such device (OpenComm then answers IE_HARDWARE). The same peer may be handed out
// again at each open; the provider keeps it alive as long as it is installed.
using PeerProvider = std::function<std::shared_ptr<Peer>(std::string_view port, std::string_view device)>;
// Installs the provider (an empty function removes it). Ports already open keep their peer. When a
// bench port opens with no provider installed, the comm layer loads the bench library that lies
// beside it (libvokbench.so), whose default bench builds players from the port texts.
void set_peer_provider(PeerProvider provider);

// One entry of a port's traffic log.
enum class TrafficKind : uint8_t {
  Open,      // text: the backend
  Close,
  Out,       // bytes the program wrote (when they left the transmit queue)
  In,        // bytes that entered the receive queue
  Dropped,   // bytes lost to a full receive queue
  FlushOut,  // bytes: count emptied from the transmit queue (as text)
  FlushIn,   // text: count emptied from the receive queue
  Settings,  // text: "9600,n,8,1"
  Error,     // text: what was latched
};
struct TrafficEntry {
  uint32_t time_ms = 0;
  TrafficKind kind = TrafficKind::Open;
  std::vector<uint8_t> bytes;
  std::string text;
};
// The traffic of port index 0-3 since the last reset or clear (kept across opens; the oldest
// entries go beyond 65536 entries). Empty for other indexes.
std::vector<TrafficEntry> traffic(int port);
void clear_traffic(int port);
// The bytes of one direction (Out or In) of a port's log, joined.
std::vector<uint8_t> traffic_bytes(int port, TrafficKind kind);

// The next WriteComm on port index 0-3 takes at most `bytes` bytes, as if the transmit queue were
// full (minus the count, CE_TXFULL latched); once, then it is gone. -1 removes it.
void inject_write_limit(int port, int bytes);

// The slave path of an open pty port ("" when the port is not an open pty).
std::string pty_slave_path(int port);

// Closes every port and forgets the traffic, the injections and the provider (power-on).
void reset_comm();

}  // namespace win::comm
