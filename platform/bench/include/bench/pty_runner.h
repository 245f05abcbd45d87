// A player on a pseudo-terminal: the runner owns the master side, hands what the other end writes to
// the player and writes the player's bytes back when their time comes on the platform clock (real
// time). The other end (a program's COM port "tty:<slave>" or "pty:<slave>") opens the slave.
#pragma once

#include <memory>
#include <string>

#include "bench/player.h"
#include "winplat/status.h"

namespace bench {

class PtyRunner {
 public:
  // Makes the pty (raw mode) for the player; IoError when no pty can be had.
  static win::Result<std::unique_ptr<PtyRunner>> create(std::unique_ptr<Player> player);
  ~PtyRunner();
  PtyRunner(const PtyRunner&) = delete;
  PtyRunner& operator=(const PtyRunner&) = delete;

  const std::string& slave_path() const { return m_slave; }
  Player& player() { return *m_player; }
  // Moves bytes both ways once, waiting at most wait_ms for input. False once the pty has failed.
  bool pump(int wait_ms);

 private:
  PtyRunner(int master, int slave, std::string path, std::unique_ptr<Player> player);
  int m_master;
  int m_slave_fd;  // kept open so that the master never sees a hang-up between clients
  std::string m_slave;
  std::unique_ptr<Player> m_player;
};

}  // namespace bench
