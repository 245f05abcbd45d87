// Presenters show the framebuffer: headless (the default: nothing shown, pictures on demand) or an
// SDL2 window at 1x or 2x whose mouse and keyboard events go to USER's input queue. Everything runs
// on the program's one thread; USER's message loop calls present_and_pump() when its queue is empty.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"
#include "winplat/status.h"

namespace win {

// An input event in screen coordinates (the window's zoom already undone).
struct InputEvent {
  enum class Kind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Char, Quit };
  Kind kind = Kind::MouseMove;
  int x = 0, y = 0;
  int button = 0;         // 1 left, 2 right, 3 middle
  uint16_t vk = 0;        // Windows virtual-key code (VK_*)
  uint8_t ch = 0;         // Kind::Char: the CP1252 character
  bool shift = false, ctrl = false, alt = false;
};

// Implemented by USER: receives the presenter's events in order.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void input_event(const InputEvent& e) = 0;
};
// The caller keeps ownership; nullptr drops events.
void set_input_sink(InputSink* sink);

enum class PresenterMode { Headless, Window };
// Opens (or closes) the SDL window. Window mode fails with Unsupported when no display is
// available; the presenter then stays headless.
Status set_presenter_mode(PresenterMode mode, int zoom = 1);
PresenterMode presenter_mode();
// Shows what changed since the last call (window mode) and hands pending events to the sink.
// Returns true when at least one event was delivered.
bool present_and_pump();

enum class ScreenshotKind {
  Raw,       // the framebuffer as GDI sees it (key colour visible)
  Composed,  // the presented picture, video keyed in
};
// Writes the screen, or the rectangle `area` of it, as a 24-bit PNG (Linux path).
Status SaveScreenshot(const std::string& linux_path, ScreenshotKind kind = ScreenshotKind::Raw,
                      const RECT* area = nullptr);
// Writes a bitmap's pixels (read-back colours) as a PNG.
Status save_bitmap_png(HBITMAP hbm, const std::string& linux_path);
// Writes rows of 0x00RRGGBB pixels as a PNG.
Status write_png_rgb(const std::string& linux_path, int width, int height, const uint32_t* rgb);

}  // namespace win
