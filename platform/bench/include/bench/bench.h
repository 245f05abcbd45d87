// The bench: simulated players on the machine's COM ports. While a Bench exists it is the comm
// layer's peer provider: a bench port ("COMn=bench:<model>[,<disc folder>]") gets the player attached
// to it, or one built from the port's text on first open (kept for later opens). Only one Bench
// at a time; destroying it removes the provider (ports already open keep their player).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "bench/player.h"
#include "winplat/machine.h"

namespace bench {

class Bench;
// The bench that is the provider now, nullptr when none (the board finds its players through it).
Bench* current_bench();

class Bench {
 public:
  Bench();
  ~Bench();
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Makes this bench the comm layer's provider again (after another bench came and went).
  void install();
  // Puts a player on a port ("COM1"); replaces the one there. Returns it.
  Player& attach(const std::string& port, std::unique_ptr<Player> player);
  // The player of a port, or nullptr.
  Player* player(const std::string& port);
  // A player from "<model>[,<disc folder>]" (a relative folder from the machine file's directory):
  // nullptr for an unknown model or a disc that does not load.
  static std::unique_ptr<Player> build(const std::string& device);

 private:
  std::shared_ptr<Player> provide(const std::string& port, const std::string& device);
  std::map<std::string, std::shared_ptr<Player>, win::NoCaseLess> m_players;
};

}  // namespace bench

// The process's default bench, made on first call and kept to the end; calling again makes it the
// provider again. The comm layer calls it (by name, after loading this library) when a bench port is
// opened and no bench is installed, so that a program run on a machine file with bench ports needs no
// bench code of its own.
extern "C" __attribute__((visibility("default"))) void vok_bench_install_default();
