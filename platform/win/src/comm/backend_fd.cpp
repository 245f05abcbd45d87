// Serial devices and pseudo-terminals through termios.
//
// A tty gets raw mode from the DCB (no echo, no canonical input, no CR/LF translation), CLOCAL |
// CREAD, the character size, parity (CMSPAR for mark and space), CSTOPB for 2 and 1.5 stop bits,
// CRTSCTS and IXON/IXOFF when the DCB asks, DTR/RTS raised unless disabled. Line errors come from
// the driver's counters (TIOCGICOUNT) where it has them; a pty has none. A pty's settings are stored
// by the port, never applied: the other end decides its own.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "comm/backend.h"
#include "winplat/log.h"

namespace win::comm {
namespace {

// Drives an open descriptor as a Backend whose reads and writes return at once. open_tty and
// open_pty claim the device and hand it to an FdBackend, which owns it until destruction. There
// apply turns a DCB into termios settings, while read and write gather failures in m_errors until
// take_errors collects them. speed_for answers B0 for a rate outside its table, and apply reports
// that as Unsupported.
speed_t speed_for(uint32_t baud) {
  switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    default: return B0;
  }
}

// Owns m_fd and, for a pty made here, the slave descriptor and the link as well. m_is_tty is false
// for both kinds of pty, which turns off line settings, modem lines, break and error counters.
class FdBackend : public Backend {
 public:
  FdBackend(int fd, bool is_tty, int extra_fd, std::string slave, std::string link)
      : m_fd(fd), m_is_tty(is_tty), m_extra_fd(extra_fd), m_slave(std::move(slave)),
        m_link(std::move(link)) {
    // Takes the driver's totals as a baseline, so errors counted before this open are not reported
    // as new.
    if (m_is_tty) m_have_counts = ioctl(m_fd, TIOCGICOUNT, &m_counts) == 0;
  }
  ~FdBackend() override {
    if (!m_link.empty()) ::unlink(m_link.c_str());
    if (m_extra_fd >= 0) ::close(m_extra_fd);
    if (m_fd >= 0) {
      if (m_is_tty) {
        // Exclusive mode belongs to the terminal, not to this descriptor, so it is lifted while
        // the descriptor can still reach it.
        ioctl(m_fd, TIOCNXCL);
        flock(m_fd, LOCK_UN);
      }
      ::close(m_fd);
    }
  }

  Status apply(const DCB& dcb, const LineSettings& line) override {
    if (!m_is_tty) return {};
    speed_t sp = speed_for(line.baud);
    if (sp == B0) return {Error::Unsupported, "baud rate"};
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) return {Error::IoError, std::strerror(errno)};
    // Must come before the size and parity choices: cfmakeraw itself selects 8 bits without parity
    // and would wipe them out.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // The old size has to go first because the sizes share the CSIZE bits. On Linux CS8 has both
    // of them set, so adding CS7 to it would still mean 8 bits.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (line.data_bits) {
      case 5: t.c_cflag |= CS5; break;
      case 6: t.c_cflag |= CS6; break;
      case 7: t.c_cflag |= CS7; break;
      default: t.c_cflag |= CS8; break;  // 4 bits is not a termios size: 8 carries them
    }
    switch (line.parity) {
      case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
      case EVENPARITY: t.c_cflag |= PARENB; break;
      // With CMSPAR the parity bit is constant, and PARODD picks its value: set for mark, clear
      // for space.
      case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
      case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    if (line.parity != NOPARITY) t.c_iflag |= INPCK;
    if (line.stop_bits != ONESTOPBIT) t.c_cflag |= CSTOPB;
    if (dcb.fOutxCtsFlow) t.c_cflag |= CRTSCTS;
    // IXON lets a received stop character pause our output; IXOFF lets the driver send stop and
    // start characters to pace the other end. With IXANY off, only the start character resumes
    // output.
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (dcb.fOutX) t.c_iflag |= IXON;
    if (dcb.fInX) t.c_iflag |= IXOFF;
    // A DCB that leaves these characters at 0 gets the usual XON (0x11) and XOFF (0x13).
    t.c_cc[VSTART] = dcb.XonChar ? cc_t(dcb.XonChar) : cc_t(0x11);
    t.c_cc[VSTOP] = dcb.XoffChar ? cc_t(dcb.XoffChar) : cc_t(0x13);
    // With both at 0 a read returns at once, even with nothing there; read() below counts on it.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, sp);
    cfsetospeed(&t, sp);
    if (tcsetattr(m_fd, TCSANOW, &t) != 0) return {Error::IoError, std::strerror(errno)};
    set_modem(TIOCM_DTR, !dcb.fDtrDisable);
    set_modem(TIOCM_RTS, !dcb.fRtsDisable);
    return {};
  }

  // Goes on until everything is taken or the device refuses more. If it takes 60 of 100 bytes and
  // then answers EAGAIN, the result is 60 and pump keeps the other 40 queued. Any other failure
  // but an interrupted call also latches CE_IOE.
  size_t write(const uint8_t* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(m_fd, data + done, n - done);
      if (w > 0) {
        done += size_t(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno != EAGAIN) m_errors |= CE_IOE;
      break;
    }
    return done;
  }

  void read(std::vector<uint8_t>& out) override {
    uint8_t buf[4096];
    // Drains the device completely, appending to out; the limit of the receive queue is applied
    // later, by pump.
    for (;;) {
      ssize_t r = ::read(m_fd, buf, sizeof buf);
      if (r > 0) {
        out.insert(out.end(), buf, buf + r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno == EAGAIN) break;
      if (r == 0) {
        // A raw tty answers 0 when nothing is there; a hang-up shows in poll.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) m_errors |= CE_IOE;
        break;
      }
      // EIO and the like: the device or the other end of the pty has gone.
      m_errors |= CE_IOE;
      break;
    }
    if (m_have_counts) {
      serial_icounter_struct c{};
      // The driver only keeps running totals, so a total that differs from the last one seen means
      // new errors. Several errors of one kind since then still give a single CE_ bit.
      if (ioctl(m_fd, TIOCGICOUNT, &c) == 0) {
        if (c.overrun != m_counts.overrun || c.buf_overrun != m_counts.buf_overrun)
          m_errors |= CE_OVERRUN;
        if (c.parity != m_counts.parity) m_errors |= CE_RXPARITY;
        if (c.frame != m_counts.frame) m_errors |= CE_FRAME;
        if (c.brk != m_counts.brk) m_errors |= CE_BREAK;
        // Becomes the next baseline; otherwise the same error would be reported on every read.
        m_counts = c;
      }
    }
  }

  void flush_in() override { tcflush(m_fd, TCIFLUSH); }
  void flush_out() override { tcflush(m_fd, TCOFLUSH); }

  // Hands over the collected bits and forgets them, apart from CE_IOE. That bit therefore latches
  // again at the next pump after GetCommError has cleared it.
  uint16_t take_errors() override {
    uint16_t e = m_errors;
    m_errors &= CE_IOE;  // a vanished device stays vanished
    return e;
  }

  void wait_readable(uint32_t ms) override {
    pollfd p{m_fd, POLLIN, 0};
    ::poll(&p, 1, int(ms));
  }

  void escape(int function) override {
    switch (function) {
      case SETDTR: set_modem(TIOCM_DTR, true); break;
      case CLRDTR: set_modem(TIOCM_DTR, false); break;
      case SETRTS: set_modem(TIOCM_RTS, true); break;
      case CLRRTS: set_modem(TIOCM_RTS, false); break;
      case RESETDEV: tcflush(m_fd, TCIOFLUSH); break;
      default: break;
    }
  }
  void set_break(bool on) override {
    if (m_is_tty) ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK);
  }
  // A hold bit needs both a DCB that waits for the line and the line being low: with fOutxCtsFlow
  // set and CTS low the result has CSTF_CTSHOLD.
  uint8_t hold_status(const DCB& dcb) override {
    int lines = 0;
    if (!m_is_tty || ioctl(m_fd, TIOCMGET, &lines) != 0) return 0;
    uint8_t s = 0;
    if (dcb.fOutxCtsFlow && !(lines & TIOCM_CTS)) s |= CSTF_CTSHOLD;
    if (dcb.fOutxDsrFlow && !(lines & TIOCM_DSR)) s |= CSTF_DSRHOLD;
    return s;
  }
  std::string slave_path() const override { return m_extra_fd >= 0 ? m_slave : std::string(); }

 private:
  // TIOCMBIS and TIOCMBIC touch only the given bit, so changing DTR leaves RTS as it is.
  void set_modem(int bit, bool on) {
    if (m_is_tty) ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit);
  }

  int m_fd;
  bool m_is_tty;
  int m_extra_fd;           // our own slave fd of a pty we made, so the master never sees a hang-up
  std::string m_slave;
  // Set only when the symlink was really made here; the destructor unlinks whatever it names.
  std::string m_link;
  uint16_t m_errors = 0;
  bool m_have_counts = false;
  serial_icounter_struct m_counts{};
};

// Keeps a missing device and a refused one apart for the log text. OpenComm answers IE_HARDWARE
// for both, as only Busy becomes IE_OPEN.
Status open_error(const std::string& what) {
  int e = errno;
  return {e == ENOENT ? Error::NotFound : e == EACCES ? Error::AccessDenied : Error::IoError,
          what + ": " + std::strerror(e)};
}

}  // namespace

Result<std::unique_ptr<Backend>> open_tty(const std::string& device) {
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return open_error(device);
  if (!isatty(fd)) {
    ::close(fd);
    return Status(Error::IoError, device + ": not a terminal");
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return Status(Error::Busy, device + ": in use");
  }
  ioctl(fd, TIOCEXCL);
  return std::unique_ptr<Backend>(new FdBackend(fd, true, -1, device, {}));
}

Result<std::unique_ptr<Backend>> open_pty(const std::string& slave_path, const std::string& link_path) {
  if (!slave_path.empty()) {
    int fd = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return open_error(slave_path);
    if (!isatty(fd)) {
      ::close(fd);
      return Status(Error::IoError, slave_path + ": not a terminal");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return Status(Error::Busy, slave_path + ": in use");
    }
    // Raw mode is set once here because apply leaves a pty alone. The result is not checked, so a
    // failure does not stop the open.
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    return std::unique_ptr<Backend>(new FdBackend(fd, false, -1, slave_path, {}));
  }
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return open_error("posix_openpt");
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    ::close(master);
    return open_error("pty");
  }
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return open_error("ptsname");
  }
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return open_error(name);
  }
  // Without raw mode the slave's line discipline would echo what the port writes back to it as
  // input, and would hold data until a line end.
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  std::string link;
  if (!link_path.empty()) {
    ::unlink(link_path.c_str());
    if (::symlink(name, link_path.c_str()) == 0) link = link_path;
  }
  WIN_LOG("comm", "pty slave %s%s%s", name, link.empty() ? "" : " linked as ", link.c_str());
  return std::unique_ptr<Backend>(new FdBackend(master, false, slave, name, link));
}

}  // namespace win::comm
