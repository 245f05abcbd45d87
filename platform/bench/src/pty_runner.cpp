// The pty runner: POSIX pseudo-terminal calls (devices do not go through the Env).
#include "bench/pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "winplat/clock.h"

namespace bench {

win::Result<std::unique_ptr<PtyRunner>> PtyRunner::create(std::unique_ptr<Player> player) {
  // Non-blocking on purpose: pump reads until EAGAIN, so a blocking master would hang it once the
  // queue is empty.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return win::Status(win::Error::IoError, std::string("posix_openpt: ") + std::strerror(errno));
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return win::Status(win::Error::IoError, "pty");
  }
  // The runner keeps its own slave descriptor open for its whole life. On Linux a master whose
  // last slave has closed reads as EIO, which pump would report as a failure between two clients.
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return win::Status(win::Error::IoError, std::string(name) + ": " + std::strerror(errno));
  }
  // In the default cooked mode the terminal would echo the player's replies back to it as commands
  // and translate CR and LF.
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  return std::unique_ptr<PtyRunner>(new PtyRunner(master, slave, name, std::move(player)));
}

PtyRunner::PtyRunner(int master, int slave, std::string path, std::unique_ptr<Player> player)
    : m_master(master), m_slave_fd(slave), m_slave(std::move(path)), m_player(std::move(player)) {
  m_player->port_opened(win::clock::now_ms());
}

PtyRunner::~PtyRunner() {
  ::close(m_slave_fd);
  ::close(m_master);
}

bool PtyRunner::pump(int wait_ms) {
  auto next = m_player->next_arrival_ms();
  if (next) {
    // Subtracting first and then reading the result as signed keeps the wait right when the
    // millisecond counter wraps. An arrival already due gives a negative number, which becomes a
    // wait of 0.
    int32_t ahead = int32_t(*next - win::clock::now_ms());
    if (ahead < wait_ms) wait_ms = ahead < 0 ? 0 : ahead;
  }
  pollfd p{m_master, POLLIN, 0};
  if (::poll(&p, 1, wait_ms) < 0 && errno != EINTR) return false;
  uint8_t buf[512];
  // Drains what the client wrote, in pieces of up to 512 bytes. An interrupted read also ends the
  // loop, and the rest waits for the next call.
  for (;;) {
    ssize_t r = ::read(m_master, buf, sizeof buf);
    if (r > 0) {
      m_player->receive(buf, size_t(r), win::clock::now_ms());
      continue;
    }
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) break;
    if (r < 0) return false;
    break;
  }
  std::vector<uint8_t> out;
  m_player->take_arrived(win::clock::now_ms(), out);
  size_t done = 0;
  // The bytes have already left the player, so a short write goes on from done, and a full queue
  // is polled for up to 10 ms before the next try.
  while (done < out.size()) {
    ssize_t w = ::write(m_master, out.data() + done, out.size() - done);
    if (w > 0) done += size_t(w);
    else if (w < 0 && errno == EAGAIN) {
      pollfd q{m_master, POLLOUT, 0};
      ::poll(&q, 1, 10);
    } else if (w < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace bench
