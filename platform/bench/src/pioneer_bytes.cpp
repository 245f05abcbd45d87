// LD-V6000A byte-coded protocol: digit code bytes, a command byte, then the status request 0xD5;
// 0xD5 alone is a status request and 0xD3 reads the frame.
//
// A command is done at its 0xD5, which answers {state letter, code, flags}: letters 'd' ready after
// loading, 'e' settled on a frame, 'x' tray open, '|' no disc, and ours: 'c' parked or spinning up,
// 'f' seeking or scanning; codes 0x00 done, 0x80 bad frame, 0x10 nothing to play, 0x20 unknown
// command; flags bit 0 the time-code disc, except in 0xF1 replies, where it means "still spinning"
// (the first configured ones) unless the player is configured to show the time-code flag there too.
// 0xD3 answers the frame (a time-code disc's time code) as a big-endian u16. An off player answers
// nothing.
#include <string>

#include "bench/protocols.h"

namespace bench {
namespace {

int digit_of(uint8_t b) {
  static const uint8_t codes[10] = {0x3F, 0x0F, 0x8F, 0x4F, 0x2F, 0xAF, 0x6F, 0x1F, 0x9F, 0x5F};
  for (int i = 0; i < 10; ++i)
    if (codes[i] == b) return i;
  return -1;
}

class PioneerBytesProtocol : public Protocol {
 public:
  const char* family() const override { return "pioneer-bytes"; }
  void reset() override {
    m_digits.clear();
    m_pending = 0;
    m_fresh = true;
    m_speed = 0;
  }
  StateFields state() const override {
    return {{"ldv6000.digits", m_digits},
            {"ldv6000.pending", std::to_string(m_pending)},
            {"ldv6000.fresh", m_fresh ? "1" : "0"},
            {"ldv6000.speed", std::to_string(m_speed)}};
  }
  std::vector<uint8_t> refusal(int code) const override { return {'e', uint8_t(code ? code : 0x20), 0}; }
  size_t judged_byte() const override { return 1; }

  void feed(uint8_t b, Player& p) override {
    if (!p.powered()) return;
    int d = digit_of(b);
    if (d >= 0) {
      if (m_digits.size() < 9) m_digits += char('0' + d);
      return;
    }
    if (b == 0xD3) {
      m_digits.clear();
      p.command("D3");
      uint32_t f = p.time_code_disc() ? frame_to_timecode(p.frame()) : p.frame();
      p.send({uint8_t(f >> 8), uint8_t(f)});
      return;
    }
    if (b != 0xD5) {
      m_pending = b;
      return;
    }
    uint8_t c = m_pending;
    long long n = m_digits.empty() ? -1 : std::stoll(m_digits);
    m_pending = 0;
    m_digits.clear();
    p.command(c ? hex(c) + (n >= 0 ? " " + std::to_string(n) : "") : std::string("D5"));
    execute(c, n, p);
  }

 private:
  static std::string hex(uint8_t b) {
    static const char h[] = "0123456789ABCDEF";
    return {h[b >> 4], h[b & 15]};
  }

  uint8_t letter(Player& p) {
    if (p.tray_open()) return 'x';
    if (!p.has_disc()) return '|';
    if (p.busy_poll()) return 'c';
    switch (p.motion()) {
      case Motion::Parked: case Motion::SpinningUp: return 'c';
      case Motion::Seeking: case Motion::Scan: return 'f';
      default: return m_fresh ? 'd' : 'e';
    }
  }

  void answer(Player& p, uint8_t code, uint32_t at = 0) {
    uint8_t flags = p.time_code_disc() ? 1 : 0;
    send(p, {letter(p), code, flags}, at);
  }

  // 0xF1: bit 0 of byte 2 tells "still spinning" (or, in the other profile, the time-code flag).
  void answer_f1(Player& p) {
    bool spinning = p.take_spinning_reply();
    uint8_t flags = spinning || (p.config().f1_shows_time_code && p.time_code_disc()) ? 1 : 0;
    send(p, {letter(p), 0x00, flags}, 0);
  }

  void send(Player& p, std::vector<uint8_t> r, uint32_t at) {
    if (at) {
      r[0] = 'e';
      p.send_at(std::move(r), at);
    } else {
      p.send(std::move(r));
    }
  }

  void execute(uint8_t c, long long n, Player& p) {
    auto motion = [&](bool ok) {
      if (ok) m_fresh = false;
      answer(p, ok ? 0x00 : 0x10);
    };
    switch (c) {
      case 0: return answer(p, 0x00);
      case 0x3D: case 0xE7: return answer(p, 0x00);
      case 0xF1: return answer_f1(p);
      case 0xFD:
        m_fresh = true;
        p.spin_up();
        return answer(p, 0x00);
      case 0xF7: {
        if (!p.ready()) return answer(p, 0x10);
        uint32_t frame = n < 0 ? 0 : uint32_t(n);
        if (p.time_code_disc()) frame = timecode_to_frame(frame);
        auto end = n < 0 ? std::nullopt : p.search(frame);
        if (!end) return answer(p, 0x80);
        m_fresh = false;
        return answer(p, 0x00, *end);
      }
      case 0xEC: case 0xED:
        m_speed = n < 0 ? 0 : int(n);
        return answer(p, 0x00);
      case 0xFA: case 0xF2: {
        int dir = c == 0xFA ? -1 : 1;
        double speed = m_speed;
        m_speed = 0;
        return motion(p.play(dir, speed));
      }
      case 0xFE: case 0xF6: return motion(p.step(c == 0xFE ? -1 : 1));
      case 0xF8: case 0xF0: return motion(p.scan(c == 0xF8 ? -1 : 1));
      case 0xFB: return motion(p.still());
      case 0xF9:
        p.open_tray();
        return answer(p, 0x00);
      default: return answer(p, 0x20);
    }
  }

  std::string m_digits;
  uint8_t m_pending = 0;
  bool m_fresh = true;  // no search or motion since loading: 'd' rather than 'e'
  int m_speed = 0;
};

}  // namespace

std::unique_ptr<Protocol> make_pioneer_bytes() { return std::make_unique<PioneerBytesProtocol>(); }

}  // namespace bench
