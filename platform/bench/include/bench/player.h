// A simulated laserdisc player: the generic serial side (line settings, byte timing on the platform
// clock, injected faults, the common player model) around one protocol class per family.
//
// Timing: a reply is scheduled at the end of the command that caused it plus the player's latency
// (plus any extra delay the protocol asks for, such as the end of a seek), then one byte every
// (start + data + parity + stop bits) / baud; the port takes bytes whose time has come. Replies never
// overlap: a later one starts after the earlier one's last byte.
//
// The model: power, tray, disc, spin-up (stopped -> spinning -> ready), position, motion (still,
// play at 30 frames/s, reverse, speed, scan, seeking for seek_base_ms + seek_per_frame_us x distance),
// stop frame, panel lock. Time-code discs are searched by frame inside; the protocols convert.
//
// Guesses (no document gives them): latency 2 ms; spin-up 2 s; a stop frame ends play in either
// direction; scan moves 300 frames/s; a player that is off answers nothing except where its family
// has a standby answer (Sony status, Panasonic ON).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/disc.h"
#include "bench/video.h"
#include "winplat/comm.h"

namespace bench {

class Player;

// One "name=value" line of a state dump.
using StateFields = std::vector<std::pair<std::string, std::string>>;

// A family's byte-in state machine. It parses what the program sends, acts on the player and queues
// its replies through the player; it keeps its own parser state, which reset() clears.
class Protocol {
 public:
  virtual ~Protocol() = default;
  virtual const char* family() const = 0;
  // One byte from the line, at player.now_ms().
  virtual void feed(uint8_t byte, Player& player) = 0;
  // Back to power-on: parser empty, family state cleared.
  virtual void reset() = 0;
  // The family's own state fields.
  virtual StateFields state() const = 0;
  // The family's refusal carrying an error code (0: its usual refusal), as whole reply bytes.
  virtual std::vector<uint8_t> refusal(int code) const = 0;
  // The position in a reply that the driver judges (where an injected garbage byte goes).
  virtual size_t judged_byte() const { return 0; }
};

enum class FaultKind {
  Silence,   // the reply is not sent
  Cut,       // only the first `value` bytes are sent
  Slow,      // the reply comes `value` ms later
  Garbage,   // the judged byte of the reply is 0xFE
  Chatter,   // 300 bytes of 0xFE, without any terminator, in place of the reply
  Refuse,    // the family's refusal with error code `value` (0: the usual one)
  Vanish,    // the device goes away (the port sees CE_IOE); nothing more is sent
};

// A fault on the replies of one exchange (the n-th command decoded since reset, counted from 1) or of
// every exchange (0), optionally only for one command (its decoded name, "" for any).
struct Fault {
  FaultKind kind = FaultKind::Silence;
  int exchange = 0;
  int value = 0;
  std::string command;
};

enum class IdentifierMode { Disc, Absent, Corrupt, Overlong };

struct PlayerConfig {
  std::string model;                 // "LDP-1450", "LD-V8000", ...
  uint32_t latency_ms = 2;
  uint32_t spin_up_ms = 2000;
  uint32_t seek_base_ms = 200;
  uint32_t seek_per_frame_us = 50;
  uint32_t unstable_ms = 0;          // picture blank for this long after a seek ends
  bool ready_at_power_on = true;     // spun up at power-on (else parked until the family's start)
  // The player's own line; when set and the port's differs, bytes are garbled both ways.
  std::optional<win::comm::LineSettings> line;
  // LD-V6000A, bit 0 of reply byte 2: the first n 0xF1 replies after power-on show it ("still
  // spinning"); other replies show it for a time-code disc. With f1_shows_time_code the 0xF1 replies
  // show the time-code flag too (the player the start-up never gets past on such a disc).
  int spinning_f1_replies = 0;
  bool f1_shows_time_code = false;
  // Sony: the last byte of a command is answered 0x01 (completion) instead of 0x0A.
  bool sony_completion = false;
};

enum class Motion { Parked, SpinningUp, Still, Play, Reverse, Speed, Scan, Seeking };

class Player : public win::comm::Peer, public VideoSource {
 public:
  // Builds the player of a model (names as in the model table, any case). nullptr for an unknown one.
  static std::unique_ptr<Player> create(const PlayerConfig& config);
  Player(PlayerConfig config, std::unique_ptr<Protocol> protocol);
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Power-on state: disc kept, tray closed, parser and faults cleared, nothing on the line.
  void reset();

  // ---- bench control
  void load_disc(std::optional<Disc> disc);  // nullopt: no disc
  void set_power(bool on);
  void set_tray_open(bool open);
  void add_fault(Fault fault) { m_faults.push_back(std::move(fault)); }
  void clear_faults() { m_faults.clear(); }
  // Status polls answered "busy / not settled" for the next n polls (-1: for ever).
  void set_busy_polls(int n) { m_busy_polls = n; }
  void set_identifier_mode(IdentifierMode m) { m_id_mode = m; }
  // Bytes on their way when the program flushes arrive all the same (the late-answer hazard).
  void set_keep_in_flight(bool on) { m_keep_in_flight = on; }
  PlayerConfig& config() { return m_config; }

  // ---- what the protocols use
  uint32_t now_ms() const { return m_now; }
  // Queues reply bytes after the latency plus extra_ms (faults of the current exchange applied).
  void send(std::vector<uint8_t> bytes, uint32_t extra_ms = 0);
  // Queues reply bytes to start at an absolute time (a held completion).
  void send_at(std::vector<uint8_t> bytes, uint32_t at_ms);
  // Marks a decoded command (at its first byte or when whole): counts the exchange, logs it. Faults
  // select exchanges by this count and name.
  void command(const std::string& name);
  // Logs the whole text of a command already counted.
  void describe(const std::string& text);
  bool powered() const { return m_power; }
  bool tray_open() const { return m_tray_open; }
  bool has_disc() const { return m_disc.has_value(); }
  const Disc* disc() const { return m_disc ? &*m_disc : nullptr; }
  bool time_code_disc() const { return m_disc && m_disc->time_code(); }
  // The player can play: on, closed, disc in, spun up.
  bool ready();
  Motion motion();
  uint32_t frame();
  // Consumes one busy poll; true while the player should answer "busy / not settled".
  bool busy_poll();
  // The identifier as the inquiry should report it ("" none), per the identifier mode.
  std::string identifier_for_inquiry() const;
  IdentifierMode identifier_mode() const { return m_id_mode; }
  // Starts spinning when parked; returns when the player is ready (now when it already is).
  uint32_t spin_up();
  // On, closed, disc in, and ready or spinning up (a seek or play then starts when it is ready).
  bool can_play();
  // Starts a seek; the time it ends, or nullopt when the frame is not on the disc or the player
  // cannot play. Frame 0 is taken as the first frame.
  std::optional<uint32_t> search(uint32_t frame);
  // Motion commands; false when the player cannot play.
  bool play(int direction, double frames_per_s);
  bool scan(int direction);
  bool still();
  bool step(int direction);
  void set_stop_frame(std::optional<uint32_t> frame) { m_stop_frame = frame; }
  void set_panel_lock(bool on) { m_panel_lock = on; }
  void open_tray();
  // Fennick's spinning flag, counted per 0xF1 reply.
  bool take_spinning_reply();

  // ---- inspection
  StateFields state();
  const std::vector<std::string>& log() const { return m_log; }
  int exchanges() const { return m_exchange; }
  Protocol& protocol() { return *m_protocol; }
  const std::string& model() const { return m_config.model; }

  // ---- Peer
  void receive(const uint8_t* data, size_t n, uint32_t now_ms) override;
  void take_arrived(uint32_t now_ms, std::vector<uint8_t>& out) override;
  std::optional<uint32_t> next_arrival_ms() const override;
  void receive_flushed(uint32_t now_ms) override;
  void line_changed(const win::comm::LineSettings& line) override;
  void port_opened(uint32_t now_ms) override;
  void port_closed(uint32_t now_ms) override;
  bool connected() const override { return !m_vanished; }

  // ---- VideoSource: the disc's current frame; blank while seeking or spinning; blue when off;
  // black with the tray open or no disc.
  Picture picture(uint32_t now_ms) override;

 private:
  void update(uint32_t now);
  // Brings the player's time up to the clock (it may be ahead within a command's bytes).
  void sync();
  void note(const std::string& text);
  uint32_t byte_time_us() const;
  bool garbled() const;
  void schedule(std::vector<uint8_t> bytes, uint32_t start_ms);

  PlayerConfig m_config;
  std::unique_ptr<Protocol> m_protocol;
  std::optional<Disc> m_disc;
  bool m_power = true;
  bool m_tray_open = false;
  bool m_panel_lock = false;
  Motion m_motion = Motion::Still;
  uint32_t m_since = 0;          // when the motion began
  uint32_t m_until = 0;          // end of a seek or spin-up
  double m_base_frame = 1;       // position when the motion began
  double m_rate = 0;             // frames per second, signed
  uint32_t m_target = 1;
  uint32_t m_stable_at = 0;      // the picture is steady from then on
  std::optional<uint32_t> m_stop_frame;
  int m_busy_polls = 0;
  int m_spinning_replies = 0;
  IdentifierMode m_id_mode = IdentifierMode::Disc;
  bool m_keep_in_flight = false;
  bool m_vanished = false;
  std::vector<Fault> m_faults;
  int m_exchange = 0;
  std::string m_current_command;
  size_t m_exchange_bytes = 0;   // reply bytes of the current exchange so far
  uint32_t m_now = 0;
  win::comm::LineSettings m_port_line;
  std::deque<std::pair<uint32_t, uint8_t>> m_out;
  uint64_t m_tail_us = 0;        // end of the last scheduled byte, in µs of the clock's u32 ms
  std::vector<std::string> m_log;
};

}  // namespace bench
