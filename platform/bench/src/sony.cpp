// Sony single-byte command protocol (MDP-1150, LDP-1200, LDP-1450, LVR).
//
// Parse: a command byte, then for each number it takes, ASCII digits ended by 0x40 (the LVR's
// numbers may start with '-'). Every byte is acknowledged with 0x0A as it comes; the acknowledgement
// of the last byte waits for the command to finish (a search: the end of the seek). Inquiries answer
// with their data instead: 'g' 5 status bytes, 0x60 five digits, 'y' 4 bytes, 0xE2 67 bytes.
// The LDP-1450's 'y' carries "Vok" and five base-36 digits below 2^24 as three bytes and '!'; a disc
// with no identifier of that form answers "FFFF", as one with none.
// Ours: speed a is a rate in frames per second (0: normal speed); the LVR's "C 90001" is acknowledged
// without seeking; a player that is off answers status only (0x0B to the rest).
#include <cstdio>
#include <string>

#include "bench/protocols.h"

namespace bench {
namespace {

constexpr uint8_t kAck = 0x0A;
constexpr uint8_t kCompletion = 0x01;
constexpr uint8_t kNak = 0x0B;
constexpr uint8_t kBadTarget = 0x05;
constexpr uint8_t kOpen = 0x03;
constexpr uint8_t kEnter = 0x40;

class SonyProtocol : public Protocol {
 public:
  explicit SonyProtocol(SonyModel model) : m_model(model) {}
  const char* family() const override { return "sony"; }

  void reset() override {
    m_command = 0;
    m_numbers.clear();
    m_digits.clear();
    m_wanted = 0;
  }

  StateFields state() const override {
    return {{"sony.command", m_command ? std::to_string(m_command) : "none"},
            {"sony.digits", m_digits}};
  }

  std::vector<uint8_t> refusal(int code) const override { return {uint8_t(code ? code : kNak)}; }

  void feed(uint8_t b, Player& p) override {
    if (m_command) {
      collect(b, p);
      return;
    }
    switch (b) {
      case 'g': p.command("g"); status(p); return;
      case 0x60: p.command("address"); address(p); return;
      case 'y':
        if (m_model == SonyModel::Ldp1450) {
          p.command("y");
          identifier_y(p);
          return;
        }
        break;
      case 0xE2:
        if (m_model == SonyModel::Lvr) {
          p.command("E2");
          identifier_e2(p);
          return;
        }
        break;
      default: break;
    }
    int numbers = arguments(b);
    if (numbers < 0) {
      p.command("unknown " + std::to_string(b));
      p.send({kNak});
      return;
    }
    if (numbers == 0) {
      execute(b, p);
      return;
    }
    m_command = b;
    m_wanted = numbers;
    p.command(std::string(1, char(b)));
    p.send({kAck});
  }

 private:
  // Numbers a command byte takes; -1 for a byte this model does not know.
  int arguments(uint8_t b) const {
    switch (b) {
      case 'V': case 'U': case 'u': case 't': case 'J': case ':': case ',': case '+': case 'O': case '*':
        return 0;
      case 0xEA: return m_model == SonyModel::Lvr ? 0 : -1;
      case 'C': case '}': case '|': return 1;
      case 'D': return 2;
      case '.': case '-': return m_model == SonyModel::Mdp1150 ? 1 : -1;
      default: return -1;
    }
  }

  void collect(uint8_t b, Player& p) {
    bool digit = b >= '0' && b <= '9' && m_digits.size() < 10;
    if (digit || (b == '-' && m_model == SonyModel::Lvr && m_digits.empty())) {
      m_digits += char(b);
      p.send({kAck});
      return;
    }
    if (b != kEnter || m_digits.empty() || m_digits == "-") {
      p.describe(std::string("bad number for ") + char(m_command));
      reset();
      p.send({kNak});
      return;
    }
    m_numbers.push_back(std::stoll(m_digits));
    m_digits.clear();
    if (int(m_numbers.size()) < m_wanted) {
      p.send({kAck});
      return;
    }
    uint8_t c = m_command;
    execute(c, p);
  }

  uint32_t target(long long n, Player& p) const {
    if (n < 0) return UINT32_MAX;
    uint32_t v = uint32_t(n);
    // Time-code discs are searched by time code, except on the LVR, which is sent frames.
    return p.time_code_disc() && m_model != SonyModel::Lvr ? timecode_to_frame(v) : v;
  }

  // The answer of a command that needs a playable disc but finds none.
  uint8_t cannot_play(Player& p) const {
    return p.powered() && p.tray_open() && m_model == SonyModel::Mdp1150 ? kOpen : kNak;
  }

  void execute(uint8_t c, Player& p) {
    std::vector<long long> n = m_numbers;
    reset();
    std::string name(1, char(c));
    if (c == 0xEA) name = "EA";
    if (n.empty()) {
      p.command(name);
    } else {
      for (long long v : n) name += " " + std::to_string(v);
      p.describe(name);
    }
    if (!p.powered()) {
      p.send({kNak});
      return;
    }
    bool ok = true;
    switch (c) {
      case 'V': p.spin_up(); break;
      case 'U': case 0xEA: break;
      case 'u': p.set_panel_lock(true); break;
      case 't': p.set_panel_lock(false); break;
      case 'C': {
        if (m_model == SonyModel::Lvr && n[0] == 90001) break;
        if (!p.ready()) {
          p.send({cannot_play(p)});
          return;
        }
        auto end = p.search(target(n[0], p));
        if (!end) {
          p.send({kBadTarget});
          return;
        }
        p.send_at({done(p)}, *end);
        return;
      }
      case 'D': p.set_stop_frame(target(n[0], p)); break;
      case 'J': ok = p.play(-1, 0); break;
      case ':': ok = p.play(+1, 0); break;
      case '}': ok = p.play(-1, double(n[0])); break;
      case '|': ok = p.play(+1, double(n[0])); break;
      case ',': ok = p.step(-1); break;
      case '+': ok = p.step(+1); break;
      case '.': ok = p.scan(-1); break;
      case '-': ok = p.scan(+1); break;
      case 'O': ok = p.still(); break;
      case '*':
        p.set_panel_lock(false);
        p.open_tray();
        break;
      default: break;
    }
    p.send({ok ? done(p) : cannot_play(p)});
  }

  // The answer to the last byte of a command that went through.
  static uint8_t done(Player& p) { return p.config().sony_completion ? kCompletion : kAck; }

  void status(Player& p) {
    uint8_t s0 = 0x80, s2 = p.time_code_disc() ? 0x20 : 0, s4 = 0;
    if (!p.powered()) {
      s0 = 0x8A;
      s2 = 0x80;
    } else if (p.tray_open()) {
      s0 = 0x8A;
    } else if (!p.has_disc()) {
      s0 = 0x8C;
    } else if (p.busy_poll() || p.motion() == Motion::SpinningUp || p.motion() == Motion::Parked) {
      s0 = 0x90;
    } else if (p.motion() == Motion::Seeking) {
      s0 = 0xC0;
    } else {
      s4 = 0x20;
    }
    p.send({s0, 0, s2, 0, s4});
  }

  void address(Player& p) {
    if (!p.powered() || !p.ready()) {
      p.send({kNak});
      return;
    }
    char t[16];
    std::snprintf(t, sizeof t, "%05u", p.frame() % 100000);
    p.send(std::vector<uint8_t>(t, t + 5));
  }

  // "Vok" + five base-36 digits of a number below 2^24; false when the identifier is not one.
  static bool encode(const std::string& id, uint32_t* value) {
    if (id.size() != 8 || id.compare(0, 3, "Vok") != 0) return false;
    uint64_t v = 0;
    for (size_t i = 3; i < 8; ++i) {
      char c = id[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 36 + uint64_t(d);
    }
    if (v >= (1u << 24)) return false;
    *value = uint32_t(v);
    return true;
  }

  void identifier_y(Player& p) {
    if (!p.powered()) {
      p.send({kNak});
      return;
    }
    std::string id = p.identifier_for_inquiry();
    uint32_t v = 0;
    if (p.identifier_mode() == IdentifierMode::Corrupt && !id.empty())
      p.send({'V', '#', 'k', '?'});  // the injected garbled reply
    else if (encode(id, &v))
      p.send({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), '!'});
    else
      p.send({'F', 'F', 'F', 'F'});  // none, or one the player cannot hold (another length or form)
  }

  void identifier_e2(Player& p) {
    if (!p.powered()) {
      p.send({kNak});
      return;
    }
    std::string id = p.identifier_for_inquiry();
    std::vector<uint8_t> r(67, 0);
    r[0] = 0x01;
    if (id.empty()) r[1] = 0x05;
    for (size_t i = 0; i < id.size() && 2 + i < r.size(); ++i) r[2 + i] = uint8_t(id[i]);
    p.send(std::move(r));
  }

  SonyModel m_model;
  uint8_t m_command = 0;
  int m_wanted = 0;
  std::vector<long long> m_numbers;
  std::string m_digits;
};

}  // namespace

std::unique_ptr<Protocol> make_sony(SonyModel model) { return std::make_unique<SonyProtocol>(model); }

}  // namespace bench
