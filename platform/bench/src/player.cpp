// The generic serial side and the common player model.
#include "bench/player.h"

#include <cmath>
#include <cstdio>

#include "bench/protocols.h"
#include "winplat/clock.h"
#include "winplat/log.h"

namespace bench {
namespace {

// Simulates a disc player behind a serial line. receive() feeds each byte to the protocol, which
// calls command() and then the motion methods, and answers through send() or send_at(); schedule()
// applies faults and queues every reply byte with its arrival time for take_arrived(). Nothing
// ticks: a motion is kept as a start frame, start time and rate, and update() settles it whenever
// somebody asks. The protocol has to call command() before it replies, because faults and byte
// counts belong to the current exchange. Times are 32-bit milliseconds that may wrap, so they are
// compared with later().
constexpr double kFps = 30.0;
// Ten times normal speed, so crossing 54000 frames takes 180 seconds.
constexpr double kScanFps = 300.0;

// The signed difference survives the wrap of the clock: 5 is later than 0xFFFFFFF0, by 21 ms. It
// holds only for times less than 2^31 ms apart; equal times are not later.
bool later(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

const char* motion_name(Motion m) {
  switch (m) {
    case Motion::Parked: return "parked";
    case Motion::SpinningUp: return "spinning-up";
    case Motion::Still: return "still";
    case Motion::Play: return "play";
    case Motion::Reverse: return "reverse";
    case Motion::Speed: return "speed";
    case Motion::Scan: return "scan";
    case Motion::Seeking: return "seeking";
  }
  return "?";
}

}  // namespace

Player::Player(PlayerConfig config, std::unique_ptr<Protocol> protocol)
    : m_config(std::move(config)), m_protocol(std::move(protocol)) {
  // 54000 frames are 30 minutes at 30 frames a second. reset() does not touch the disc, so it is
  // set here.
  m_disc = Disc("", 54000, false);
  reset();
}

Player::~Player() = default;

// Returns motion, faults, queue and log to their starting state. The disc and the port's line
// settings survive.
void Player::reset() {
  m_protocol->reset();
  m_now = win::clock::now_ms();
  m_power = true;
  m_tray_open = false;
  m_panel_lock = false;
  m_motion = m_config.ready_at_power_on ? Motion::Still : Motion::Parked;
  m_since = m_now;
  m_base_frame = 1;
  m_rate = 0;
  m_target = 1;
  m_stable_at = m_now;
  m_stop_frame.reset();
  m_busy_polls = 0;
  m_spinning_replies = m_config.spinning_f1_replies;
  m_id_mode = IdentifierMode::Disc;
  m_keep_in_flight = false;
  m_vanished = false;
  m_faults.clear();
  m_exchange = 0;
  m_out.clear();
  m_tail_us = 0;
  m_log.clear();
}

void Player::load_disc(std::optional<Disc> disc) {
  m_disc = std::move(disc);
  m_motion = m_disc && m_config.ready_at_power_on ? Motion::Still : Motion::Parked;
  m_base_frame = 1;
  note(m_disc ? "disc " + m_disc->identifier() : std::string("no disc"));
}

void Player::set_power(bool on) {
  m_power = on;
  if (on) {
    // Motion is worked out afresh at power on, so whatever ran before the power went off is
    // forgotten.
    m_motion = m_config.ready_at_power_on && m_disc && !m_tray_open ? Motion::Still : Motion::Parked;
    m_base_frame = 1;
  }
  note(on ? "power on" : "power off");
}

// Opening parks the disc. Closing brings it back to frame 1 only when the player is configured
// ready at power on; otherwise it stays parked until spin_up().
void Player::set_tray_open(bool open) {
  m_tray_open = open;
  if (open) m_motion = Motion::Parked;
  else if (m_config.ready_at_power_on && m_disc) m_motion = Motion::Still, m_base_frame = 1;
  note(open ? "tray open" : "tray closed");
}

void Player::note(const std::string& text) {
  char t[16];
  std::snprintf(t, sizeof t, "%u ", m_now);
  m_log.push_back(t + text);
  WIN_LOG("bench", "%s %s%s", m_config.model.c_str(), t, text.c_str());
}

void Player::update(uint32_t now) {
  // Time may not run backwards here, because the elapsed times below are unsigned and would wrap
  // to huge values.
  if (later(m_now, now)) now = m_now;
  switch (m_motion) {
    case Motion::Seeking:
    case Motion::SpinningUp:
      if (!later(m_until, now)) {
        m_base_frame = m_motion == Motion::Seeking ? m_target : 1;
        // Counted from the planned end, not from now, so a late call gives the same timing as a
        // punctual one.
        m_stable_at = m_until + m_config.unstable_ms;
        m_since = m_until;
        m_motion = Motion::Still;
        note("ready at " + std::to_string(uint32_t(m_base_frame)));
      }
      break;
    case Motion::Play:
    case Motion::Reverse:
    case Motion::Speed:
    case Motion::Scan: {
      if (later(m_since, now)) break;  // starts later (after a spin-up)
      // Base frame 100 at rate 30 after 2500 ms gives frame 175. The start test above keeps the
      // unsigned subtraction from wrapping.
      double f = m_base_frame + m_rate * double(uint32_t(now - m_since)) / 1000.0;
      double last = m_disc ? m_disc->last_frame() : 1;
      bool stop = false;
      if (m_stop_frame) {
        double s = *m_stop_frame;
        // The stop frame counts only when it lies between the start and the current position in
        // the direction of travel. Playing forward from 100 with a stop at 50 runs past it.
        if ((m_rate > 0 && m_base_frame <= s && f >= s) || (m_rate < 0 && m_base_frame >= s && f <= s)) {
          f = s;
          stop = true;
        }
      }
      if (f <= 1) f = 1, stop = true;
      if (f >= last) f = last, stop = true;
      if (stop) {
        m_base_frame = f;
        m_since = now;
        m_motion = Motion::Still;
        // The mark is used up by the stop, so the next play does not halt at it again.
        m_stop_frame.reset();
        note("stopped at " + std::to_string(uint32_t(f)));
      }
      break;
    }
    default:
      break;
  }
}

void Player::sync() {
  uint32_t now = win::clock::now_ms();
  // receive() may have put m_now slightly ahead of the clock by adding byte times, so it is only
  // ever moved forward.
  if (later(now, m_now)) m_now = now;
}

// Seeking counts as ready, spinning up does not; can_play() accepts both.
bool Player::ready() {
  sync();
  update(m_now);
  return m_power && !m_tray_open && m_disc && m_motion != Motion::Parked && m_motion != Motion::SpinningUp;
}

Motion Player::motion() {
  sync();
  update(m_now);
  return m_motion;
}

uint32_t Player::frame() {
  sync();
  update(m_now);
  // Before a delayed start the base frame is returned as it is, since the elapsed time would wrap.
  if ((m_motion == Motion::Play || m_motion == Motion::Reverse || m_motion == Motion::Speed ||
       m_motion == Motion::Scan) && !later(m_since, m_now))
    return uint32_t(m_base_frame + m_rate * double(uint32_t(m_now - m_since)) / 1000.0);
  return uint32_t(m_base_frame);
}

// A positive count is used up by one on every call, and a negative one stays busy for good. Ask
// once per status reply, or polls are lost.
bool Player::busy_poll() {
  if (m_busy_polls == 0) return false;
  if (m_busy_polls > 0) --m_busy_polls;
  return true;
}

bool Player::take_spinning_reply() {
  if (m_spinning_replies <= 0) return false;
  --m_spinning_replies;
  return true;
}

std::string Player::identifier_for_inquiry() const {
  std::string id = m_disc ? m_disc->identifier() : std::string();
  switch (m_id_mode) {
    case IdentifierMode::Absent: return "";
    // Replaces the first three characters: "ABCDEF" becomes "V#kDEF". The min() keeps substr from
    // throwing on a shorter identifier.
    case IdentifierMode::Corrupt: return id.empty() ? "" : "V#k" + id.substr(std::min<size_t>(3, id.size()));
    case IdentifierMode::Overlong: return (id.empty() ? std::string("Vok00000") : id) + "XYZW";
    case IdentifierMode::Disc: return id;
  }
  return id;
}

// Returns when the disc will be ready, which callers can hand to send_at(). A repeated call during
// the spin-up returns the same end; if nothing is spinning up the result is the current time.
uint32_t Player::spin_up() {
  update(m_now);
  if (m_motion == Motion::Parked && m_power && !m_tray_open && m_disc) {
    m_motion = Motion::SpinningUp;
    m_until = m_now + m_config.spin_up_ms;
    note("spinning up");
  }
  return m_motion == Motion::SpinningUp ? m_until : m_now;
}

// Also true during the spin-up, which lets search() and play() line up behind it.
bool Player::can_play() {
  sync();
  update(m_now);
  return m_power && !m_tray_open && m_disc && m_motion != Motion::Parked;
}

// Returns the time the seek ends. No value means either that the disc cannot play or that the
// frame is beyond its last; frame 0 is taken as 1.
std::optional<uint32_t> Player::search(uint32_t frame) {
  if (!can_play()) return std::nullopt;
  if (frame == 0) frame = 1;
  if (frame > m_disc->last_frame()) return std::nullopt;
  // While spinning up, the seek starts when the disc is ready.
  uint32_t start = m_motion == Motion::SpinningUp ? m_until : m_now;
  // Has to be read before m_motion changes, because frame() depends on the running motion.
  uint32_t from = m_motion == Motion::SpinningUp ? 1 : this->frame();
  uint32_t distance = frame > from ? frame - from : from - frame;
  m_target = frame;
  m_motion = Motion::Seeking;
  m_since = start;
  // The product is formed in 64 bits, as a long distance could overflow 32. At 50 microseconds a
  // frame, a distance of 20000 adds 1000 ms.
  m_until = start + m_config.seek_base_ms + uint32_t(uint64_t(distance) * m_config.seek_per_frame_us / 1000);
  note("seek " + std::to_string(frame));
  return m_until;
}

bool Player::play(int direction, double fps) {
  if (!can_play()) return false;
  if (m_motion == Motion::SpinningUp) {
    m_base_frame = 1;
    m_since = m_until;  // plays from the end of the spin-up
  } else {
    // Freezes the position of the old motion before the rate and start time that frame() uses are
    // replaced.
    m_base_frame = frame();
    m_since = m_now;
  }
  m_rate = direction * (fps > 0 ? fps : kFps);
  // Zero or less asks for normal speed, and an explicit 30 counts as normal too; other rates are
  // reported as Speed.
  m_motion = fps == kFps || fps <= 0 ? (direction > 0 ? Motion::Play : Motion::Reverse) : Motion::Speed;
  note(std::string(motion_name(m_motion)) + (m_stop_frame ? " to " + std::to_string(*m_stop_frame) : ""));
  return true;
}

bool Player::scan(int direction) {
  if (!play(direction, kScanFps)) return false;
  // play() has set the rate and logged the motion as "speed"; only the state is changed here, and
  // update() moves both alike.
  m_motion = Motion::Scan;
  return true;
}

bool Player::still() {
  if (!ready()) return false;
  m_base_frame = frame();
  m_motion = Motion::Still;
  m_stop_frame.reset();
  note("still at " + std::to_string(uint32_t(m_base_frame)));
  return true;
}

// Halts whatever is running and moves one frame, staying put at frame 1 or at the last frame.
bool Player::step(int direction) {
  if (!ready()) return false;
  uint32_t f = frame();
  if (direction < 0 && f > 1) --f;
  if (direction > 0 && f < m_disc->last_frame()) ++f;
  m_base_frame = f;
  m_motion = Motion::Still;
  return true;
}

void Player::open_tray() { set_tray_open(true); }

StateFields Player::state() {
  sync();
  update(m_now);
  StateFields s = {
      {"model", m_config.model},
      {"power", m_power ? "on" : "off"},
      {"tray", m_tray_open ? "open" : "closed"},
      {"disc", m_disc ? (m_disc->identifier().empty() ? "(no identifier)" : m_disc->identifier()) : "none"},
      {"motion", motion_name(m_motion)},
      {"frame", std::to_string(frame())},
      {"stop_frame", m_stop_frame ? std::to_string(*m_stop_frame) : "none"},
      {"panel_lock", m_panel_lock ? "on" : "off"},
      {"exchanges", std::to_string(m_exchange)},
      {"queued_bytes", std::to_string(m_out.size())},
  };
  for (auto& f : m_protocol->state()) s.push_back(f);
  return s;
}

// One start bit, the data bits, a parity bit if used, and stop bits, where any nonzero setting
// counts as two. At 9600 baud with 8 data bits, no parity and setting 0 that is 10 bits, or 1041
// microseconds. Baud 0 falls back to 1000 to avoid dividing by zero.
uint32_t Player::byte_time_us() const {
  const auto& l = m_port_line;
  uint32_t bits = 1 + l.data_bits + (l.parity ? 1 : 0) + (l.stop_bits ? 2 : 1);
  return l.baud ? bits * 1000000u / l.baud : 1000;
}

// Without a configured line any port setting matches. On a mismatch receive() and schedule() both
// flip bits with 0xA5.
bool Player::garbled() const { return m_config.line && !(*m_config.line == m_port_line); }

void Player::command(const std::string& name) {
  // Counts from 1 after a reset, which leaves 0 free to mean every exchange in a fault.
  ++m_exchange;
  m_exchange_bytes = 0;
  note("cmd " + name);
  m_current_command = name;
}

void Player::describe(const std::string& text) { note("cmd " + text); }

void Player::schedule(std::vector<uint8_t> bytes, uint32_t start) {
  // Faults of this exchange.
  for (const Fault& f : m_faults) {
    // Exchange 0 and an empty command match everything. Matching faults apply in list order, each
    // to the bytes the earlier ones left.
    if (f.exchange != 0 && f.exchange != m_exchange) continue;
    if (!f.command.empty() && f.command != m_current_command) continue;
    switch (f.kind) {
      case FaultKind::Silence: return;
      case FaultKind::Cut: {
        // The limit covers the whole exchange, not one send: with value 4 and 3 bytes already
        // sent, one more passes.
        size_t room = m_exchange_bytes < size_t(f.value) ? size_t(f.value) - m_exchange_bytes : 0;
        if (bytes.size() > room) bytes.resize(room);
        break;
      }
      case FaultKind::Slow: start += uint32_t(f.value); break;
      case FaultKind::Garbage: {
        size_t j = m_protocol->judged_byte();
        // The judged position is also counted from the start of the exchange. Testing j first
        // keeps the unsigned subtraction from wrapping.
        if (j >= m_exchange_bytes && j - m_exchange_bytes < bytes.size()) bytes[j - m_exchange_bytes] = 0xFE;
        break;
      }
      case FaultKind::Chatter:
        // Only the first reply of an exchange becomes the flood; later ones are dropped.
        if (m_exchange_bytes) return;
        bytes.assign(300, 0xFE);
        break;
      case FaultKind::Refuse: bytes = m_protocol->refusal(f.value); break;
      case FaultKind::Vanish:
        if (!m_vanished) note("vanished");
        // Stays set until reset(): receive() then ignores input and no further replies are queued,
        // though bytes already in the queue still arrive.
        m_vanished = true;
        return;
    }
  }
  if (m_vanished) return;
  m_exchange_bytes += bytes.size();
  if (bytes.empty()) return;
  if (garbled())
    for (uint8_t& b : bytes) b ^= 0xA5;
  uint32_t tail = uint32_t(m_tail_us);
  // A reply waits for the bytes still queued, which keeps m_out in time order as take_arrived()
  // and next_arrival_ms() need. m_tail_us holds milliseconds here.
  if (!m_out.empty() && later(tail, start)) start = tail;
  uint32_t bt = byte_time_us();
  uint32_t at = start;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Rounded up from the start of the reply, so rounding errors do not add up: at 1041
    // microseconds a byte the first three arrive after 2, 3 and 4 ms.
    at = start + uint32_t((uint64_t(i + 1) * bt + 999) / 1000);
    m_out.push_back({at, bytes[i]});
  }
  m_tail_us = at;
}

void Player::send(std::vector<uint8_t> bytes, uint32_t extra_ms) {
  schedule(std::move(bytes), m_now + m_config.latency_ms + extra_ms);
}

void Player::send_at(std::vector<uint8_t> bytes, uint32_t at_ms) {
  // Even an answer due at once, or in the past, waits for the configured latency.
  if (later(m_now + m_config.latency_ms, at_ms)) at_ms = m_now + m_config.latency_ms;
  schedule(std::move(bytes), at_ms);
}

void Player::receive(const uint8_t* data, size_t n, uint32_t now) {
  if (m_vanished) return;
  uint32_t bt = byte_time_us();
  for (size_t i = 0; i < n; ++i) {
    m_now = now + uint32_t((uint64_t(i + 1) * bt) / 1000);
    uint8_t b = garbled() ? uint8_t(data[i] ^ 0xA5) : data[i];
    // Motion is settled at the arrival time of this byte, so the protocol sees the state that
    // holds when its command completes.
    update(m_now);
    m_protocol->feed(b, *this);
  }
}

void Player::take_arrived(uint32_t now, std::vector<uint8_t>& out) {
  while (!m_out.empty() && !later(m_out.front().first, now)) {
    out.push_back(m_out.front().second);
    m_out.pop_front();
  }
}

std::optional<uint32_t> Player::next_arrival_ms() const {
  if (m_out.empty()) return std::nullopt;
  return m_out.front().first;
}

void Player::receive_flushed(uint32_t) {
  if (!m_keep_in_flight) m_out.clear();
}

void Player::line_changed(const win::comm::LineSettings& line) {
  // Stored first, because garbled() in the log text compares against it.
  m_port_line = line;
  char t[48];
  std::snprintf(t, sizeof t, "line %u,%u,%u,%u%s", line.baud, line.parity, line.data_bits, line.stop_bits,
                garbled() ? " (mismatch)" : "");
  note(t);
}

void Player::port_opened(uint32_t now) {
  m_now = now;
  note("port opened");
}

void Player::port_closed(uint32_t now) {
  m_now = now;
  note("port closed");
}

Picture Player::picture(uint32_t now) {
  if (later(now, m_now)) m_now = now;
  update(m_now);
  if (!m_power) return Picture::filled(kFrameWidth, kFrameHeight, 0, 0, 160);
  if (m_tray_open || !m_disc) return Picture::filled(kFrameWidth, kFrameHeight, 0, 0, 0);
  // After a seek or spin-up the picture stays dark grey for unstable_ms more: ready at 5000 with
  // 200 ms shows the disc from 5200 on.
  if (m_motion == Motion::Seeking || m_motion == Motion::SpinningUp || m_motion == Motion::Parked ||
      later(m_stable_at, m_now))
    return Picture::filled(kFrameWidth, kFrameHeight, 16, 16, 16);
  return m_disc->picture(frame());
}

}  // namespace bench
