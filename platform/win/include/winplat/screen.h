// The screen: one framebuffer in the display format that every window paints into, the system
// palette, the contract between USER and GDI for window DCs, and what the overlay board pushes.
//
// Window DCs. USER owns the window tree; GDI owns the DCs. GDI asks the host (USER) for a window's
// DC origin and visible region before the first call on a window DC and again after USER says the
// geometry changed, so every DC bound to a window (own DC, outstanding common DCs) follows moves,
// sizes, shows and z-order changes before its next call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "win/types.h"
#include "winplat/gdi.h"

namespace win {

// Implemented by USER. Coordinates are screen coordinates.
class WindowDcHost {
 public:
  virtual ~WindowDcHost() = default;
  virtual bool is_window(HWND hwnd) = 0;
  // The window's class has CS_OWNDC: GetDC returns one DC for the window's life.
  virtual bool has_own_dc(HWND hwnd) = 0;
  // The DC origin (client or whole-window top-left) and the visible region the DC may paint.
  // False when the window no longer exists.
  virtual bool dc_geometry(HWND hwnd, bool whole_window, POINT& origin, Region& visible) = 0;
  // A screen DC (GetDC(0), CreateDC("DISPLAY")) wrote into rc: save-under copies there are stale.
  virtual void screen_written(const RECT& rc) { (void)rc; }
};

// The current host; nullptr (the default) makes GetDC(hwnd) and GetWindowDC(hwnd) fail for any
// window other than 0. The caller keeps ownership.
void set_window_dc_host(WindowDcHost* host);
// USER tells GDI that some window's geometry or visibility changed.
void window_geometry_changed();
// USER tells GDI a window is being destroyed: its own DC is freed; common DCs still out for it are
// taken back into the cache.
void window_destroyed(HWND hwnd);
// BeginPaint / EndPaint: limits drawing on hdc to `update` (client coordinates of the DC) until
// end_paint_clip. False for a handle that is no window DC.
bool begin_paint_clip(HDC hdc, const Region& update);
bool end_paint_clip(HDC hdc);
// The window a DC belongs to (0 for the screen and memory DCs).
HWND dc_window(HDC hdc);

// The framebuffer (machine().screen_width x screen_height, machine().screen_bpp). Recreated,
// black, by reset_gdi().
Surface& screen_surface();
// The system palette (8-bit mode): 256 entries 0x00RRGGBB; 0-9 and 246-255 are the static colours,
// free entries read black.
const std::array<uint32_t, 256>& system_palette();

// Rectangles written since the presenter last took them (their union), in screen coordinates.
void mark_screen_dirty(const RECT& rc);
RECT take_screen_dirty();

// The overlay board's keying (pushed by the board library; the display never calls it).
struct VideoFrame {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, rows top-down
};
struct OverlayState {
  bool enabled = false;       // the board shows its overlay at all
  RECT rect{0, 0, 0, 0};      // screen rectangle of the overlay
  uint32_t key_value = 3;     // stored pixel value that keys (gdi_display_value of the key colour)
  bool video_shown = false;
  std::shared_ptr<const VideoFrame> video;  // scaled nearest-neighbour to rect
};
void set_overlay(const OverlayState& state);
const OverlayState& overlay();

// The presented picture of rc (clipped to the screen): framebuffer RGB with the video keyed in.
// Rows top-down, 0x00RRGGBB. GDI reads (GetPixel, BitBlt) never see the video.
std::vector<uint32_t> compose_screen(const RECT& rc, bool keyed = true);

}  // namespace win
