// LD-V8000 ASCII protocol: ["FR"][digits] two letters CR, and '?' letter CR inquiries.
//
// Replies end with CR: "R" accepted, "Enn" errors. ?P gives "P" and two digits: P00 tray open, P07
// spinning up, otherwise ours (P01 parked, P04 playing, P05 still, P06 seeking, P08 scanning);
// ?F the frame (five digits, or H MM SS FF on a time-code disc); ?D four characters; ?U 128
// characters with the identifier at 120-127, or E04 without one.
// Ours: SA (start) is answered at the end of the spin-up; E11 when there is no disc to play, E12 for a
// target beyond the disc, E04 for a command the player does not know; an off player answers nothing.
#include <cstdio>
#include <string>

#include "bench/protocols.h"

namespace bench {
namespace {

class PioneerAsciiProtocol : public Protocol {
 public:
  const char* family() const override { return "pioneer-ascii"; }
  void reset() override {
    m_line.clear();
    m_speed = 60;
  }
  StateFields state() const override {
    return {{"ldv8000.line", m_line}, {"ldv8000.speed", std::to_string(m_speed)}};
  }
  std::vector<uint8_t> refusal(int code) const override {
    char t[8];
    std::snprintf(t, sizeof t, "E%02d\r", code ? code % 100 : 4);
    return {t, t + 4};
  }

  void feed(uint8_t b, Player& p) override {
    if (b != '\r') {
      if (m_line.size() < 64) m_line += char(b);
      return;
    }
    std::string line = m_line;
    m_line.clear();
    if (!p.powered()) return;
    if (line.size() == 2 && line[0] == '?') {
      p.command(line);
      inquiry(line[1], p);
      return;
    }
    size_t i = 0;
    bool prefix = line.compare(0, 2, "FR") == 0 && line.size() > 2 && line[2] >= '0' && line[2] <= '9';
    if (prefix) i = 2;
    std::string digits;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits.size() < 10) digits += line[i++];
    std::string cc = line.substr(i);
    p.command(line);
    if (cc.size() != 2 || (prefix && cc != "SE" && cc != "SM")) {
      p.send(refusal(4));
      return;
    }
    execute(cc, digits.empty() ? -1 : std::stoll(digits), p);
  }

 private:
  void reply(Player& p, const char* text, uint32_t at = 0) {
    std::string s = std::string(text) + "\r";
    std::vector<uint8_t> b(s.begin(), s.end());
    if (at) p.send_at(std::move(b), at);
    else p.send(std::move(b));
  }

  uint32_t target(long long n, Player& p) const {
    return p.time_code_disc() ? timecode_to_frame(uint32_t(n)) : uint32_t(n);
  }

  void execute(const std::string& cc, long long n, Player& p) {
    auto needs_disc = [&] {
      if (p.ready()) return true;
      reply(p, "E11");
      return false;
    };
    if (cc == "KL") {
      p.set_panel_lock(n != 0);
    } else if (cc == "SA") {
      if (p.tray_open() || !p.has_disc()) return reply(p, "E11");
      return reply(p, "R", p.spin_up());
    } else if (cc == "DS") {
    } else if (cc == "SE") {
      if (n < 0) return reply(p, "E04");
      if (!needs_disc()) return;
      auto end = p.search(target(n, p));
      if (!end) return reply(p, "E12");
      return reply(p, "R", *end);
    } else if (cc == "SM") {
      if (n < 0) return reply(p, "E04");
      p.set_stop_frame(target(n, p));
    } else if (cc == "SP") {
      m_speed = n < 0 ? 60 : int(n);
    } else if (cc == "PL" || cc == "MR" || cc == "MF") {
      if (!needs_disc()) return;
      int dir = cc == "MR" ? -1 : 1;
      p.play(dir, cc == "PL" ? 0 : double(m_speed) / 2);
    } else if (cc == "SR" || cc == "SF") {
      if (!needs_disc()) return;
      p.step(cc == "SR" ? -1 : 1);
    } else if (cc == "NR" || cc == "NF") {
      if (!needs_disc()) return;
      p.scan(cc == "NR" ? -1 : 1);
    } else if (cc == "ST") {
      if (p.ready()) p.still();
    } else if (cc == "OP") {
      p.open_tray();
    } else {
      return reply(p, "E04");
    }
    reply(p, "R");
  }

  void inquiry(char c, Player& p) {
    char t[160];
    switch (c) {
      case 'P': {
        const char* s = "P05";
        Motion m = p.motion();
        if (p.tray_open()) s = "P00";
        else if (p.busy_poll() || m == Motion::SpinningUp) s = "P07";
        else if (!p.has_disc() || m == Motion::Parked) s = "P01";
        else if (m == Motion::Seeking) s = "P06";
        else if (m == Motion::Scan) s = "P08";
        else if (m != Motion::Still) s = "P04";
        return reply(p, s);
      }
      case 'F':
        if (!p.ready()) return reply(p, "E11");
        if (p.time_code_disc()) std::snprintf(t, sizeof t, "%07u", frame_to_timecode(p.frame()));
        else std::snprintf(t, sizeof t, "%05u", p.frame());
        return reply(p, t);
      case 'D':
        if (!p.has_disc() || p.tray_open()) return reply(p, "E11");
        std::snprintf(t, sizeof t, "0%c00", p.time_code_disc() ? '1' : '0');
        return reply(p, t);
      case 'U': {
        std::string id = p.identifier_for_inquiry();
        if (id.empty()) return reply(p, "E04");
        std::string data(120, '0');
        data += id;
        while (data.size() < 128) data += ' ';
        return reply(p, data.c_str());
      }
      default: return reply(p, "E04");
    }
  }

  std::string m_line;
  int m_speed = 60;
};

}  // namespace

std::unique_ptr<Protocol> make_pioneer_ascii() { return std::make_unique<PioneerAsciiProtocol>(); }

}  // namespace bench
