// The device behind a COM port: a serial device or pseudo-terminal (file descriptor), or a bench
// peer. Backends never block; the port object owns one for as long as the port is open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/comm.h"
#include "winplat/comm.h"
#include "winplat/status.h"

namespace win::comm {

class Backend {
 public:
  virtual ~Backend() = default;
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Applies a DCB. Unsupported: the rate cannot be had (IE_BAUDRATE); other errors: IE_HARDWARE.
  virtual Status apply(const DCB& dcb, const LineSettings& line) = 0;
  // Sends what the device takes now; returns the count taken.
  virtual size_t write(const uint8_t* data, size_t n) = 0;
  // Appends whatever the device has for us now.
  virtual void read(std::vector<uint8_t>& out) = 0;
  virtual void flush_in() = 0;
  virtual void flush_out() = 0;
  // CE_ bits seen on the line since the last call (line errors, CE_IOE when the device went away).
  virtual uint16_t take_errors() = 0;
  // Waits at most ms for something to read (real clock only; the virtual clock never waits).
  virtual void wait_readable(uint32_t ms) = 0;
  // COMSTAT hold bits (CSTF_CTSHOLD, CSTF_DSRHOLD) from the modem lines the DCB waits for.
  virtual uint8_t hold_status(const DCB& dcb) {
    (void)dcb;
    return 0;
  }
  // DTR/RTS/break changes (EscapeCommFunction); no effect where there is no modem line.
  virtual void escape(int function) { (void)function; }
  virtual void set_break(bool on) { (void)on; }
  // When the next byte of a simulated device arrives (nullopt: none on its way, or a real line).
  virtual std::optional<uint32_t> next_arrival() const { return std::nullopt; }
  // The slave path of a pty made by us, "" otherwise.
  virtual std::string slave_path() const { return {}; }
  // Program side events.
  virtual void opened() {}
  virtual void closed() {}
};

// "tty:<device>": opened O_RDWR | O_NOCTTY | O_NONBLOCK, TIOCEXCL and flock. Busy from another of
// our processes -> Busy; missing, busy for another program or no permission -> IoError.
Result<std::unique_ptr<Backend>> open_tty(const std::string& device);
// "pty" (slave_path empty: make one, link it as link_path when given) or "pty:<slave path>".
Result<std::unique_ptr<Backend>> open_pty(const std::string& slave_path, const std::string& link_path);
// "bench:<device>": the peer from the installed provider, or NotFound.
Result<std::unique_ptr<Backend>> open_bench(const std::string& port, const std::string& device);

// The peer provider (backend_bench.cpp).
void clear_peer_provider();

}  // namespace win::comm
