// The board's bench side: what tests and the bench decide about the simulated board (its VW_INIT
// answer, 8- or 16-bit), the pictures on its inputs, its call log, the screen composition and reset.
//
// The board's picture is 696 x 470 at the overlay's top-left corner (sources of another size are
// scaled to it, nearest pixel); beyond it the board shows black.
// Reproduced: the calls' results and read-backs, live and frozen pictures, rows in the native
// formats, keying through the display layer (winplat/screen.h set_overlay). Ours: the settings
// layout in the caller's buffer, the Vok.CFG format, the 3-3-2 palette of the 8-bit board. Not
// done: picture adjustments are read back only, never applied to the picture.
// TODO: live video reaches the display only when a board call or refresh_video() pushes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/video.h"
#include "win/types.h"

namespace vw {

// What VW_INIT answers (1 ready, 0 not initialised, 2 no board, other not detected).
void set_init_result(int result);
// The board kind: false 8-bit (Bravado8), true 16-bit (Bravado16, the default).
void set_sixteen_bit(bool on);
// Machine file ([Bench] section, read from machine().extra): Input0..Input2 = a COM port whose bench
// player feeds that input when nothing is wired to it; BoardInit = VW_INIT's answer; Board16 = 0 for
// an 8-bit board. The calls below take precedence over BoardInit and Board16.
// The bench decides the rest through the module table (winplat/module.h): inject_load_error("VW",
// 2) for an absent library, hide_export("VW", name) for a missing installer name.
// Wires a video output to input 0-2; nullptr shows the test pattern. The caller keeps the source
// alive while it is wired (until unwired or reset_board()).
void wire_input(int input, bench::VideoSource* source);

// One call: ordinal, arguments, result; out_of_order when made before VW_INIT succeeded or after
// VW_CLEANUP.
struct Call {
  uint16_t ordinal = 0;
  std::vector<long> args;
  long result = 0;
  bool out_of_order = false;
  bool operator==(const Call&) const = default;
};
std::vector<Call> calls();
// The ordinals of the log, in order.
std::vector<uint16_t> call_ordinals();
void clear_calls();

struct BoardState {
  bool initialised = false;
  bool shown = false;
  bool frozen = false;
  RECT rect{0, 0, 0, 0};
  COLORREF key = 0;      // as given (PALETTEINDEX or RGB)
  uint32_t key_rgb = 0;  // 0x00RRGGBB
  int input = 0;
  int input1_mode = 0;
  int flag = 0;
  uint8_t adjustments[7] = {};
  bool buffer_set = false;
};
BoardState state();

// The board picture at overlay (x, y) for the current input or frozen capture, 0x00RRGGBB; black
// outside the picture.
uint32_t video_pixel(int x, int y, uint32_t now_ms);
// Keys the video into a framebuffer of 0x00RRGGBB pixels (rows top-down, `width` pixels a row):
// while the board is initialised and shown, every pixel inside the overlay rectangle equal to the
// key colour becomes the board picture at (x - rect.x, y - rect.y).
void compose(uint32_t* pixels, int width, int height, uint32_t now_ms);
// Pushes the current picture and keying to the display layer.
void refresh_video();

// Power-on: uninitialised, no buffer, default settings, inputs unwired, INIT answers 1, 16-bit
// board, empty log.
void reset_board();

}  // namespace vw
