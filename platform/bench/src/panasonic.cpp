// Panasonic framed protocol: STX, the command letters, [digits ':'], ETX.
//
// Every answer ends with ETX. Success: ACK CR LF STX and the first two command letters, ETX. Errors:
// ACK CR LF STX 'E' n n ETX; refusals NAK n n ETX. Data: NO@ -> STX 'N' 'O' five digits ETX, IR ->
// STX 'I' 'R' identifier (or "*****") ETX, PS -> STX 'Z' s1 s2 ETX ("EJ" with the tray open).
// The LQ/TQ-30xx know IR and OL; the TQ-202x know neither (refused).
// Ours: error 3 when there is no disc to play, error 1 for a target beyond the disc, NAK 21 for an
// unknown command; PS states "ST" still, "PF" playing, "SR" seeking, "PK" parked, "ND" no disc; an off
// player answers ON only.
#include <cstdio>
#include <string>

#include "bench/protocols.h"

namespace bench {
namespace {

constexpr uint8_t STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15, CR = 0x0D, LF = 0x0A;

class PanasonicProtocol : public Protocol {
 public:
  explicit PanasonicProtocol(bool full) : m_full(full) {}
  const char* family() const override { return m_full ? "panasonic-30xx" : "panasonic-202x"; }
  void reset() override {
    m_in_frame = false;
    m_frame.clear();
  }
  StateFields state() const override {
    return {{"panasonic.frame", m_frame}, {"panasonic.in_frame", m_in_frame ? "1" : "0"}};
  }
  std::vector<uint8_t> refusal(int code) const override {
    int n = code ? code % 100 : 21;
    return {NAK, uint8_t('0' + n / 10), uint8_t('0' + n % 10), ETX};
  }

  void feed(uint8_t b, Player& p) override {
    if (b == STX) {
      m_in_frame = true;
      m_frame.clear();
      return;
    }
    if (!m_in_frame) return;
    if (b != ETX) {
      if (m_frame.size() < 32) m_frame += char(b);
      return;
    }
    m_in_frame = false;
    std::string text = m_frame;
    m_frame.clear();
    std::string letters, digits;
    size_t i = 0;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || text[i] == '@')) letters += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits.size() < 9) digits += text[i++];
    bool well_formed = digits.empty() ? i == text.size() : (i + 1 == text.size() && text[i] == ':');
    p.command(text);
    if (!p.powered() && letters != "ON") return;
    if (!well_formed || letters.size() < 2) return p.send(refusal(0));
    execute(letters, digits.empty() ? -1 : std::stoll(digits), p);
  }

 private:
  static std::vector<uint8_t> framed(const std::string& body, bool ack) {
    std::vector<uint8_t> r;
    if (ack) r = {ACK, CR, LF};
    r.push_back(STX);
    r.insert(r.end(), body.begin(), body.end());
    r.push_back(ETX);
    return r;
  }
  void ok(Player& p, const std::string& letters, uint32_t at = 0) {
    auto r = framed(letters.substr(0, 2), true);
    if (at) p.send_at(std::move(r), at);
    else p.send(std::move(r));
  }
  void error(Player& p, int n) {
    char t[8];
    std::snprintf(t, sizeof t, "E%02d", n);
    p.send(framed(t, true));
  }

  void execute(const std::string& c, long long n, Player& p) {
    auto playable = [&] {
      if (p.can_play()) return true;
      error(p, 3);
      return false;
    };
    if (c == "ON") {
      if (!p.powered()) p.set_power(true);
      p.spin_up();
    } else if (c == "OF") {
      p.set_power(false);
    } else if (c == "AC") {
      if (p.ready()) p.still();
    } else if (c == "SR") {
      if (n < 0) return p.send(refusal(0));
      if (!playable()) return;
      auto end = p.search(uint32_t(n));
      if (!end) return error(p, 1);
      return ok(p, c, *end);
    } else if (c == "PF" || c == "PR") {
      if (!playable()) return;
      if (n >= 0) p.set_stop_frame(uint32_t(n));
      p.play(c == "PF" ? 1 : -1, 0);
    } else if (c == "FR" || c == "FF" || c == "LR" || c == "LF") {
      if (!playable()) return;
      p.play(c[1] == 'R' ? -1 : 1, n < 0 ? 0 : double(n));
    } else if (c == "TR" || c == "TF") {
      if (!playable()) return;
      p.step(c == "TR" ? -1 : 1);
    } else if (c == "CR" || c == "CF") {
      if (!playable()) return;
      p.scan(c == "CR" ? -1 : 1);
    } else if (c == "OL" && m_full) {
      p.set_panel_lock(n > 0);
    } else if (c == "IR" && m_full) {
      std::string id = p.identifier_for_inquiry();
      return p.send(framed("IR" + (id.empty() ? std::string("*****") : id), true));
    } else if (c == "PS") {
      const char* s = "ST";
      Motion m = p.motion();
      if (p.tray_open()) s = "EJ";
      else if (!p.has_disc()) s = "ND";
      else if (p.busy_poll() || m == Motion::Parked || m == Motion::SpinningUp) s = "PK";
      else if (m == Motion::Seeking) s = "SR";
      else if (m != Motion::Still) s = "PF";
      return p.send(framed(std::string("Z") + s, true));
    } else if (c == "EJ") {
      p.open_tray();
    } else if (c == "NO@") {
      if (!playable()) return;
      char t[16];
      std::snprintf(t, sizeof t, "NO%05u", p.frame());
      return p.send(framed(t, true));
    } else {
      return p.send(refusal(0));
    }
    ok(p, c);
  }

  bool m_full;
  bool m_in_frame = false;
  std::string m_frame;
};

}  // namespace

std::unique_ptr<Protocol> make_panasonic_30xx() { return std::make_unique<PanasonicProtocol>(true); }
std::unique_ptr<Protocol> make_panasonic_202x() { return std::make_unique<PanasonicProtocol>(false); }

}  // namespace bench
