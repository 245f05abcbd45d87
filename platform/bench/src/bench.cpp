// The bench and the model table.
#include "bench/bench.h"

#include "bench/protocols.h"
#include "winplat/casemap.h"
#include "winplat/comm.h"
#include "winplat/log.h"

namespace bench {
namespace {

// Compares without regard to case. The uint8_t casts matter because toupper is undefined for a
// negative char value.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
  return true;
}

std::unique_ptr<Protocol> protocol_for(std::string_view model) {
  // Models that share a protocol share a kind: "tq-3032f" matches the row with kind 6 and gets the
  // 30xx Panasonic protocol. A new kind needs its own case below, or the default makes it silent.
  struct Row {
    const char* model;
    int kind;
  } static const rows[] = {
      {"MDP-1150", 0}, {"LDP-1200", 1}, {"LDP-1450", 2}, {"LVR", 3},       {"LD-V8000", 4},
      {"LD-V6000A", 5}, {"LQ-3031T", 6}, {"LQ-3032T", 6}, {"TQ-3031F", 6}, {"TQ-3032F", 6},
      {"TQ-2026F", 7}, {"TQ-2027F", 7}, {"Dummy", 8},
  };
  for (const Row& r : rows) {
    if (!same(model, r.model)) continue;
    switch (r.kind) {
      case 0: return make_sony(SonyModel::Mdp1150);
      case 1: return make_sony(SonyModel::Ldp1200);
      case 2: return make_sony(SonyModel::Ldp1450);
      case 3: return make_sony(SonyModel::Lvr);
      case 4: return make_pioneer_ascii();
      case 5: return make_pioneer_bytes();
      case 6: return make_panasonic_30xx();
      case 7: return make_panasonic_202x();
      default: return make_silent();
    }
  }
  return nullptr;
}

// Drops each byte without touching the player, so no reply is ever queued.
class SilentProtocol : public Protocol {
 public:
  const char* family() const override { return "none"; }
  void feed(uint8_t, Player&) override {}
  void reset() override {}
  StateFields state() const override { return {}; }
  std::vector<uint8_t> refusal(int) const override { return {}; }
};

}  // namespace

std::unique_ptr<Protocol> make_silent() { return std::make_unique<SilentProtocol>(); }

std::unique_ptr<Player> Player::create(const PlayerConfig& config) {
  auto protocol = protocol_for(config.model);
  if (!protocol) return nullptr;
  return std::make_unique<Player>(config, std::move(protocol));
}

namespace {
// Does not own the bench; install() sets it and the destructor of the same bench clears it.
Bench* g_current = nullptr;
}  // namespace

Bench* current_bench() { return g_current; }

Bench::Bench() { install(); }

void Bench::install() {
  g_current = this;
  // The provider captures a bare pointer to this bench, so it must not outlive it; the destructor
  // sees to that. The cast shares ownership, so an open port keeps its player alive after the
  // bench has gone or the slot was replaced.
  win::comm::set_peer_provider([this](std::string_view port, std::string_view device) {
    return std::static_pointer_cast<win::comm::Peer>(provide(std::string(port), std::string(device)));
  });
}

Bench::~Bench() {
  // If another bench has been installed since, the provider is that one's and must stay in place.
  if (g_current == this) {
    g_current = nullptr;
    win::comm::set_peer_provider({});
  }
}

Player& Bench::attach(const std::string& port, std::unique_ptr<Player> player) {
  auto& slot = m_players[port];
  slot = std::shared_ptr<Player>(std::move(player));
  return *slot;
}

Player* Bench::player(const std::string& port) {
  auto it = m_players.find(port);
  return it == m_players.end() ? nullptr : it->second.get();
}

std::unique_ptr<Player> Bench::build(const std::string& device) {
  size_t comma = device.find(',');
  PlayerConfig config;
  // Without a comma, find returns npos and substr takes the whole text as the model.
  config.model = device.substr(0, comma);
  auto player = Player::create(config);
  if (!player) {
    WIN_LOG("bench", "unknown model \"%s\"", config.model.c_str());
    return nullptr;
  }
  // A trailing comma with nothing after it counts as no folder, and the player is built without
  // loading a disc.
  if (comma != std::string::npos && comma + 1 < device.size()) {
    // A relative folder is taken from the machine file's directory, as drive roots are.
    std::string folder = device.substr(comma + 1);
    const std::string& machine_path = win::machine().path;
    // With the machine file at /home/u/vok.ini, the folder "disc1" becomes /home/u/disc1. If the
    // machine path is empty or has no slash, the folder is left as written.
    if (folder[0] != '/' && !machine_path.empty() && machine_path.find('/') != std::string::npos)
      folder = machine_path.substr(0, machine_path.rfind('/') + 1) + folder;
    auto disc = Disc::load(folder);
    if (!disc) {
      WIN_LOG("bench", "disc %s: %s", device.c_str() + comma + 1, disc.status().to_string().c_str());
      return nullptr;
    }
    player->load_disc(std::move(*disc));
  }
  return player;
}

std::shared_ptr<Player> Bench::provide(const std::string& port, const std::string& device) {
  // An existing player wins and the device text is not looked at, so an attached player takes
  // precedence over the port's own setting.
  if (auto it = m_players.find(port); it != m_players.end()) return it->second;
  auto player = build(device);
  // A failed build is not stored, so the next open of the port tries again.
  if (!player) return nullptr;
  auto& slot = m_players[port];
  slot = std::shared_ptr<Player>(std::move(player));
  return slot;
}

}  // namespace bench

void vok_bench_install_default() {
  static bench::Bench* b = nullptr;
  // The constructor installs the bench itself, so only later calls need install().
  if (!b) b = new bench::Bench();  // never destroyed: open ports may hold its players until exit
  else b->install();
}
