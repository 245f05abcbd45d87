// The simulated overlay board behind the VW calls.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "vw.h"
#include "vw/board.h"
#include "bench/bench.h"
#include "winplat/machine.h"
#include "winplat/clock.h"
#include "winplat/dos_path.h"
#include "winplat/gdi.h"
#include "winplat/log.h"
#include "winplat/profile.h"
#include "winplat/screen.h"

namespace vw {
namespace {

// Our settings, kept in the caller's configuration buffer (360 bytes).
#pragma pack(push, 1)
struct Settings {
  char magic[4];         // "VWcf"
  uint8_t input;         // 0-2
  uint8_t input1_mode;   // 0-1
  uint8_t flag;          // ordinal 26, bit 0
  uint8_t adjustments[7];
};
#pragma pack(pop)
// The layout is a byte contract with the caller's buffer: 4 + 1 + 1 + 1 + 7 = 14 bytes without
// padding, so the input is byte 4 and the adjustments start at byte 7. Moving a field would
// misread a buffer filled earlier, because only the magic is compared.
static_assert(sizeof(Settings) == 14 && offsetof(Settings, adjustments) == 7, "settings layout");
static_assert(sizeof(Settings) <= 360, "settings fit the caller's buffer");

constexpr uint8_t kDefaultAdjustments[7] = {128, 32, 32, 32, 32, 32, 32};
constexpr int kMaxAdjustment[7] = {255, 63, 63, 63, 63, 63, 63};

// The calls reach the settings through `settings`, which points at `own` or into the caller's
// buffer. Copying a Board copies that pointer, so a copy still refers to the source's `own` until
// it is set again.
struct Board {
  Settings own{};
  Settings* settings = &own;
  bool buffer_set = false;
  bool initialised = false;
  bool shown = false;
  bool frozen = false;
  bench::Picture frozen_picture;
  RECT rect{0, 0, 0, 0};
  COLORREF key = PALETTEINDEX(3);
  // The colour of `key` as 0x00RRGGBB. compose() compares pixels with this value while
  // push_overlay() derives its value from `key`, so both must change together.
  uint32_t key_rgb = 0x808000;
  int init_result = 1;
  bool sixteen = true;
  bool controlled = false;  // set by the bench side: the machine file's values no longer apply
  // Borrowed pointers; null means unwired, and live_picture() then looks for another source.
  bench::VideoSource* inputs[3] = {};
  std::vector<Call> log;
};

// Recursive, so a thread already inside a call can enter again, for example when a picture source
// asks for the board's state while it is being read.
std::recursive_mutex g_mutex;
Board& board() {
  static Board b;
  return b;
}

void set_defaults(Settings& s) {
  std::memcpy(s.magic, "VWcf", 4);
  s.input = 0;
  s.input1_mode = 0;
  s.flag = 0;
  std::memcpy(s.adjustments, kDefaultAdjustments, 7);
}

// One of these opens each exported call: it takes the lock, notes whether the call came too early,
// and logs the call when it goes out of scope. The member order matters, because `g` must hold the
// lock before `call` reads `initialised`.
struct Logged {
  Logged(uint16_t ordinal, std::vector<long> args, bool needs_init)
      : g(g_mutex), b(board()), call{ordinal, std::move(args), 0, needs_init && !board().initialised} {}
  // The body runs before the members are destroyed, so the log still grows under the lock. A call
  // that returns without answer() is logged with result 0.
  ~Logged() {
    WIN_LOG("vw", "%u(%s) = %ld%s", call.ordinal, args_text().c_str(), call.result,
            call.out_of_order ? " out of order" : "");
    b.log.push_back(call);
  }
  long answer(long r) { return call.result = r; }
  std::string args_text() const {
    std::string s;
    for (size_t i = 0; i < call.args.size(); ++i) s += (i ? "," : "") + std::to_string(call.args[i]);
    return s;
  }
  std::lock_guard<std::recursive_mutex> g;
  Board& b;
  Call call;
};

// The board's picture is 696 x 470; sources of another size are scaled to it (nearest pixel).
bench::Picture board_size(bench::Picture p) {
  const int W = bench::kFrameWidth, H = bench::kFrameHeight;
  // An empty picture passes through because it has no pixel to scale from; pixel_of() then yields
  // black.
  if ((p.width == W && p.height == H) || p.width <= 0 || p.height <= 0) return p;
  bench::Picture s = bench::Picture::filled(W, H, 0, 0, 0);
  // Integer division picks the source pixel: with a source 2 pixels wide, columns 0-347 give 0 and
  // 348-695 give 1, so the index stays below the source size.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      std::memcpy(&s.rgb[(size_t(y) * W + size_t(x)) * 3], p.pixel(x * p.width / W, y * p.height / H), 3);
  return s;
}

// The machine file's value of "Bench.<key>", or "".
std::string bench_key(const std::string& key) {
  auto it = win::machine().extra.find("Bench." + key);
  return it == win::machine().extra.end() ? std::string() : it->second;
}

// Tries the wired source, then the player on the machine file's port, then the test pattern, so
// there is a picture even with nothing connected.
bench::Picture live_picture(Board& b, uint32_t now) {
  int input = b.settings->input;
  // The byte may come from a caller's buffer, where only the magic was checked; this keeps the
  // index within the three inputs.
  if (input > 2) input = 0;
  bench::VideoSource* source = b.inputs[input];
  if (!source) {
    std::string port = bench_key("Input" + std::to_string(input));
    if (!port.empty() && bench::current_bench()) source = bench::current_bench()->player(port);
  }
  if (source) return board_size(source->picture(now));
  return bench::TestPattern(input).picture(now);
}

uint32_t pixel_of(const bench::Picture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
  const uint8_t* px = p.pixel(x, y);
  return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
}

// A top byte of 1 marks a palette index, looked up in the system palette. Otherwise red is in the
// low byte and must change places with blue: RGB(1, 2, 3) is 0x030201 and becomes 0x010203.
uint32_t palette_rgb(COLORREF c) {
  if ((c >> 24) == 1) return win::system_palette()[c & 0xFF] & 0xFFFFFF;
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Hands the whole overlay state to the display layer. The calls that change the key, rectangle,
// visibility, input or capture end with it, since the display would otherwise keep the earlier
// state.
void push_overlay(Board& b) {
  win::OverlayState o;
  o.enabled = b.initialised;
  o.rect = b.rect;
  o.key_value = win::gdi_display_value(b.key);
  o.video_shown = b.initialised && b.shown;
  if (o.video_shown) {
    bench::Picture p = b.frozen ? b.frozen_picture : live_picture(b, win::clock::now_ms());
    auto frame = std::make_shared<win::VideoFrame>();
    // The frame takes the rectangle's size, not the picture's: a rectangle 700 wide gets columns
    // 696-699 in black from pixel_of(). An empty rectangle leaves the frame without pixels.
    int w = b.rect.right - b.rect.left, h = b.rect.bottom - b.rect.top;
    if (w > 0 && h > 0) {
      frame->width = w;
      frame->height = h;
      frame->rgb.resize(size_t(w) * size_t(h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) frame->rgb[size_t(y) * size_t(w) + size_t(x)] = pixel_of(p, x, y);
    }
    o.video = frame;
  }
  win::set_overlay(o);
}

// Accepts one to three decimal digits up to `max`; the length limit keeps `v` at 999 or less. A
// sign, space or letter fails, and `out` is written only on success.
bool parse_byte(const std::string& s, int max, uint8_t* out) {
  if (s.empty() || s.size() > 3) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  *out = uint8_t(v);
  return true;
}

}  // namespace

// Takes effect at the next VW_INIT; a running board stays as it is. Setting `controlled` also
// stops Board16 from being read, not just BoardInit.
void set_init_result(int result) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  board().init_result = result;
  board().controlled = true;
}

void set_sixteen_bit(bool on) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  board().sixteen = on;
  board().controlled = true;
}

void wire_input(int input, bench::VideoSource* source) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  if (input >= 0 && input < 3) board().inputs[input] = source;
}

// Returns a copy, so the caller can walk the log without the lock while more calls are added.
std::vector<Call> calls() {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  return board().log;
}

std::vector<uint16_t> call_ordinals() {
  std::vector<uint16_t> v;
  for (const Call& c : calls()) v.push_back(c.ordinal);
  return v;
}

void clear_calls() {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  board().log.clear();
}

// Reads through `settings`, so a buffer given to VW_SETCONFIGBUF must still exist here.
BoardState state() {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Board& b = board();
  BoardState s;
  s.initialised = b.initialised;
  s.shown = b.shown;
  s.frozen = b.frozen;
  s.rect = b.rect;
  s.key = b.key;
  s.key_rgb = b.key_rgb;
  s.input = b.settings->input;
  s.input1_mode = b.settings->input1_mode;
  s.flag = b.settings->flag;
  std::memcpy(s.adjustments, b.settings->adjustments, 7);
  s.buffer_set = b.buffer_set;
  return s;
}

// A live board fetches a whole picture for this one pixel; compose() fetches it once for an area.
uint32_t video_pixel(int x, int y, uint32_t now) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Board& b = board();
  return b.frozen ? pixel_of(b.frozen_picture, x, y) : pixel_of(live_picture(b, now), x, y);
}

void compose(uint32_t* pixels, int width, int height, uint32_t now) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Board& b = board();
  if (!b.initialised || !b.shown || !pixels) return;
  bench::Picture p = b.frozen ? b.frozen_picture : live_picture(b, now);
  // Clips the rectangle to the framebuffer but still counts picture positions from the unclipped
  // corner: with left = -10, screen column 0 shows picture column 10.
  int x0 = b.rect.left < 0 ? 0 : b.rect.left, y0 = b.rect.top < 0 ? 0 : b.rect.top;
  int x1 = b.rect.right > width ? width : b.rect.right, y1 = b.rect.bottom > height ? height : b.rect.bottom;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint32_t& px = pixels[size_t(y) * size_t(width) + size_t(x)];
      if ((px & 0xFFFFFF) == b.key_rgb) px = pixel_of(p, x - b.rect.left, y - b.rect.top);
    }
}

void refresh_video() {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  push_overlay(board());
}

void reset_board() {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Board& b = board();
  b = Board{};
  b.settings = &b.own;  // not the temporary's
  set_defaults(b.own);
  win::set_overlay(win::OverlayState{});
}

}  // namespace vw

using namespace vw;

// The buffer is used in place, so it must outlive its use by the board. Contents that already
// carry the magic are kept; others get the defaults.
int VW_SETCONFIGBUF(LPBYTE buffer) {
  Logged l(1, {buffer ? 1L : 0L}, false);
  if (!buffer) return int(l.answer(0));
  l.b.settings = reinterpret_cast<Settings*>(buffer);
  l.b.buffer_set = true;
  if (std::memcmp(l.b.settings->magic, "VWcf", 4) != 0) set_defaults(*l.b.settings);
  return int(l.answer(1));
}

int VwLoadConfig(LPCSTR path) {
  Logged l(6, {}, false);
  if (!path) return int(l.answer(0));
  auto r = win::dos::resolve(path);
  if (!r.ok() || !r.path.exists || r.path.is_dir) return int(l.answer(0));
  auto doc = win::profile::read_ini(r.path.linux_path);
  if (!doc || !doc->has_section("Board")) return int(l.answer(0));
  // Values are parsed into a copy and stored only when all have passed, so a bad last key cannot
  // leave half a file applied. Absent keys keep their current value.
  Settings s = *l.b.settings;
  std::memcpy(s.magic, "VWcf", 4);
  static const char* names[7] = {"Hue", "Brightness", "Saturation", "Contrast", "Red", "Green", "Blue"};
  struct Key {
    const char* name;
    int max;
    uint8_t* out;
  } keys[] = {{"Input", 2, &s.input}, {"Input1Mode", 1, &s.input1_mode}, {"Flag", 1, &s.flag}};
  for (const Key& k : keys)
    if (auto v = doc->value("Board", k.name); v && !parse_byte(*v, k.max, k.out)) return int(l.answer(0));
  for (int i = 0; i < 7; ++i)
    if (auto v = doc->value("Board", names[i]); v && !parse_byte(*v, kMaxAdjustment[i], &s.adjustments[i]))
      return int(l.answer(0));
  *l.b.settings = s;
  return int(l.answer(1));
}

int VW_SETDEFAULTCONFIGURATION(int reserved) {
  Logged l(5, {reserved}, false);
  set_defaults(*l.b.settings);
  return int(l.answer(1));
}

// The machine file's board properties ([Bench] BoardInit, Board16), unless the bench side set them.
void machine_properties(Board& b) {
  // Once a bench setter has been used, neither property is read again. Otherwise the file is
  // consulted at each call, and an empty value leaves the present setting.
  if (b.controlled) return;
  std::string init = bench_key("BoardInit"), sixteen = bench_key("Board16");
  if (!init.empty()) b.init_result = std::atoi(init.c_str());
  if (!sixteen.empty()) b.sixteen = sixteen != "0";
}

// Each start hides the video and ends a freeze, even when it fails. Only answer 1 makes the board
// initialised; with 2, for example, the later calls count as out of order.
int VW_INIT(int reserved) {
  Logged l(2, {reserved}, false);
  machine_properties(l.b);
  l.b.initialised = l.b.init_result == 1;
  l.b.shown = false;
  l.b.frozen = false;
  push_overlay(l.b);
  return int(l.answer(l.b.init_result));
}

int VwSetKeyIndex(DWORD palette_index) {
  Logged l(20, {long(palette_index)}, true);
  if (l.call.out_of_order) return 0;
  // Setting the top byte makes a bare index work as well: 3 and PALETTEINDEX(3) give the same key.
  l.b.key = palette_index | 0x01000000u;
  l.b.key_rgb = palette_rgb(l.b.key);
  push_overlay(l.b);
  return int(l.answer(1));
}

int VwSetKeyColor(DWORD rgb) {
  Logged l(69, {long(rgb)}, true);
  if (l.call.out_of_order) return 0;
  // Clearing the top byte ensures that palette_rgb() takes the value as a colour, not as a palette
  // index.
  l.b.key = rgb & 0xFFFFFF;
  l.b.key_rgb = palette_rgb(l.b.key);
  push_overlay(l.b);
  return int(l.answer(1));
}

int VwOrdinal19(int a, int b) {
  Logged l(19, {a, b}, true);
  return l.call.out_of_order ? 0 : int(l.answer(1));
}

int VwSetOverlayRect(int x, int y, int width, int height, int reserved) {
  Logged l(18, {x, y, width, height, reserved}, true);
  if (l.call.out_of_order || width < 0 || height < 0) return 0;
  // Right and bottom are exclusive: (10, 20, 696, 470) ends at 706 and 490.
  l.b.rect = RECT{x, y, x + width, y + height};
  push_overlay(l.b);
  return int(l.answer(1));
}

int VwShowVideo(int show) {
  Logged l(24, {show}, true);
  if (l.call.out_of_order) return 0;
  l.b.shown = show != 0;
  push_overlay(l.b);
  return int(l.answer(1));
}

int VwGetAdjustment(int index) {
  Logged l(30, {index}, true);
  if (l.call.out_of_order || index < 0 || index > 6) return 0;
  return int(l.answer(l.b.settings->adjustments[index]));
}

int VwSetAdjustment(int index, int value) {
  Logged l(29, {index, value}, true);
  if (l.call.out_of_order || index < 0 || index > 6) return 0;
  l.b.settings->adjustments[index] = uint8_t(value);
  return int(l.answer(1));
}

int VwGetInput(void) {
  Logged l(35, {}, true);
  return l.call.out_of_order ? 0 : int(l.answer(l.b.settings->input & 3));
}

// During a freeze the choice is stored but the captured picture stays on screen; the new input
// appears after VwFreeze(0).
int VwSelectInput(int input) {
  Logged l(34, {input}, true);
  if (l.call.out_of_order || input < 0 || input > 2) return 0;
  l.b.settings->input = uint8_t(input);
  push_overlay(l.b);
  return int(l.answer(1));
}

int VwGetInput1Mode(void) {
  Logged l(28, {}, true);
  return l.call.out_of_order ? 0 : int(l.answer(l.b.settings->input1_mode & 1));
}

int VwSetInput1Mode(int mode) {
  Logged l(27, {mode}, true);
  if (l.call.out_of_order || mode < 0 || mode > 1) return 0;
  l.b.settings->input1_mode = uint8_t(mode);
  return int(l.answer(1));
}

int VwOrdinal26(void) {
  Logged l(26, {}, true);
  return l.call.out_of_order ? 0 : int(l.answer(l.b.settings->flag & 1));
}

// Freezing while already frozen captures again from the live input. The capture is taken even when
// the video is hidden.
int VwFreeze(int freeze) {
  Logged l(21, {freeze}, true);
  if (l.call.out_of_order) return 0;
  if (freeze) {
    l.b.frozen_picture = live_picture(l.b, win::clock::now_ms());
    l.b.frozen = true;
  } else {
    l.b.frozen = false;
    l.b.frozen_picture = {};
  }
  push_overlay(l.b);
  return int(l.answer(1));
}

int VwReadRow(LPVOID buffer, int x, int row, int width, int count) {
  Logged l(64, {x, row, width, count}, true);
  if (l.call.out_of_order || !buffer || width < 0 || count < 0) return 0;
  bench::Picture live;
  const bench::Picture* p = &l.b.frozen_picture;
  if (!l.b.frozen) {
    // Fetched once before the loops, so all rows of one call show the same moment. Separate calls
    // on a live board may differ, which freezing first avoids.
    live = live_picture(l.b, win::clock::now_ms());
    p = &live;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  for (int r = 0; r < count; ++r)
    for (int i = 0; i < width; ++i) {
      uint32_t c = pixel_of(*p, x + i, row + r);
      uint8_t R = uint8_t(c >> 16), G = uint8_t(c >> 8), B = uint8_t(c);
      if (l.b.sixteen) {
        // Keeps the top 5, 6 and 5 bits: (10, 20, 30) becomes 1, 5 and 3, packed as 0x08A3 and
        // written low byte first.
        uint16_t v = uint16_t((R >> 3) << 11 | (G >> 2) << 5 | (B >> 3));
        *out++ = uint8_t(v);
        *out++ = uint8_t(v >> 8);
      } else {
        *out++ = uint8_t((R >> 5) << 5 | (G >> 5) << 2 | (B >> 6));
      }
    }
  return int(l.answer(1));
}

int VwConvertRow(LPVOID source, LPVOID dest, int width, int depth) {
  Logged l(61, {width, depth}, true);
  if (l.call.out_of_order || depth != 24 || !source || !dest || width < 0) return 0;
  auto* in = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(dest);
  for (int i = 0; i < width; ++i) {
    uint8_t R, G, B;
    if (l.b.sixteen) {
      uint16_t v = uint16_t(in[0] | in[1] << 8);
      in += 2;
      uint8_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
      // Repeating the top bits in the low ones stretches the range to its ends: 31 becomes 248 | 7
      // = 255, and 0 stays 0.
      R = uint8_t(r5 << 3 | r5 >> 2);
      G = uint8_t(g6 << 2 | g6 >> 4);
      B = uint8_t(b5 << 3 | b5 >> 2);
    } else {
      uint8_t v = *in++;
      // Spreads 0-7, or 0-3 for blue, over 0-255: 3 of 7 gives 109, and the top value gives 255.
      R = uint8_t((v >> 5) * 255 / 7);
      G = uint8_t(((v >> 2) & 7) * 255 / 7);
      B = uint8_t((v & 3) * 255 / 3);
    }
    *out++ = B;
    *out++ = G;
    *out++ = R;
  }
  return int(l.answer(1));
}

int VW_CLEANUP(void) {
  Logged l(3, {}, true);
  if (l.call.out_of_order) return 0;
  l.b.initialised = false;
  l.b.shown = false;
  l.b.frozen = false;
  l.b.frozen_picture = {};
  // The settings are copied back before the buffer is forgotten, so they survive into the next
  // start even if the caller then frees it.
  if (l.b.buffer_set) l.b.own = *l.b.settings;
  l.b.settings = &l.b.own;
  l.b.buffer_set = false;
  push_overlay(l.b);
  return int(l.answer(1));
}

int VW_GETBRAVADOCONFIG(void) {
  Logged l(100, {}, false);
  // Read here too, so the board kind is right when asked before VW_INIT.
  machine_properties(l.b);
  return int(l.answer(l.b.sixteen ? 1 : 0));
}
