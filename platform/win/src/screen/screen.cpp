// The framebuffer, pixel surfaces, dirty tracking and the overlay board's keying.
#include <algorithm>

#include "gdi/internal.h"
#include "winplat/machine.h"
#include "winplat/screen.h"

namespace win {

namespace {

// Holds the one framebuffer, the rectangle changed since it was last taken, and the overlay with
// its video frame. Drawing marks areas dirty, take_screen_dirty hands over their bounding box and
// empties it, and compose_screen turns pixel values into 0xRRGGBB with the video keyed in. The
// surface is made by gdi::reset_screen, which screen_surface calls on first use, so
// take_screen_dirty must not run before one of them.
struct ScreenState {
  std::unique_ptr<Surface> surface;
  RECT dirty{0, 0, 0, 0};
  OverlayState overlay;
};
ScreenState& ss() {
  static ScreenState& s = *new ScreenState;
  return s;
}

}  // namespace

// Each pixel takes one element whatever the depth; bpp matters to the mask and the colour
// conversion. m_pixels is sized from m_width and m_height, so both must be declared before it.
Surface::Surface(int width, int height, int bpp)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_bpp(bpp),
      m_pixels(size_t(m_width) * size_t(m_height), 0) {
  WIN_INVARIANT(bpp == 1 || bpp == 8 || bpp == 16 || bpp == 24);
}

uint32_t Surface::mask() const {
  switch (m_bpp) {
    case 1: return 1;
    case 8: return 0xFF;
    case 16: return 0xFFFF;
    default: return 0xFFFFFF;
  }
}

void Surface::fill(uint32_t v) { std::fill(m_pixels.begin(), m_pixels.end(), v & mask()); }

COLORREF Surface::to_rgb(uint32_t v) const { return gdi::value_to_rgb(m_bpp, v); }

// Compares the matches with the area of rc cut to the surface, so a rectangle wholly outside
// counts as equal.
bool Surface::all_equal(const RECT& rc, uint32_t v) const { return count(rc, v) ==
    long(std::max(0, std::min(rc.right, m_width) - std::max(rc.left, 0))) *
    long(std::max(0, std::min(rc.bottom, m_height) - std::max(rc.top, 0))); }

long Surface::count(const RECT& rc, uint32_t v) const {
  long n = 0;
  for (int y = std::max(rc.top, 0); y < std::min(rc.bottom, m_height); ++y)
    for (int x = std::max(rc.left, 0); x < std::min(rc.right, m_width); ++x)
      if (m_pixels[size_t(y) * m_width + x] == v) ++n;
  return n;
}

Surface& screen_surface() {
  gdi::objects();  // first use initialises GDI
  if (!ss().surface) gdi::reset_screen();
  return *ss().surface;
}

void mark_screen_dirty(const RECT& rc) {
  RECT& d = ss().dirty;
  // An empty rectangle is replaced, not joined: a union with {0, 0, 0, 0} would stretch the area
  // to the top left corner.
  if (d.left >= d.right || d.top >= d.bottom) {
    d = rc;
  } else {
    d = {std::min(d.left, rc.left), std::min(d.top, rc.top), std::max(d.right, rc.right),
         std::max(d.bottom, rc.bottom)};
  }
}

RECT take_screen_dirty() {
  RECT d = ss().dirty;
  ss().dirty = RECT{0, 0, 0, 0};
  const Surface& s = *ss().surface;
  d = {std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, s.width()),
       std::min(d.bottom, s.height())};
  if (d.left >= d.right || d.top >= d.bottom) return RECT{0, 0, 0, 0};
  return d;
}

void set_overlay(const OverlayState& state) {
  ss().overlay = state;
  mark_screen_dirty(state.rect);
}

const OverlayState& overlay() { return ss().overlay; }

std::vector<uint32_t> compose_screen(const RECT& area, bool keyed) {
  const Surface& s = screen_surface();
  RECT rc{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, s.width()),
          std::min(area.bottom, s.height())};
  std::vector<uint32_t> out;
  if (rc.left >= rc.right || rc.top >= rc.bottom) return out;
  out.reserve(size_t(rc.right - rc.left) * size_t(rc.bottom - rc.top));
  const OverlayState& ov = ss().overlay;
  const VideoFrame* video = ov.video.get();
  bool key = keyed && ov.enabled && ov.video_shown && video && video->width > 0 &&
             video->height > 0 && ov.rect.right > ov.rect.left && ov.rect.bottom > ov.rect.top;
  int ow = ov.rect.right - ov.rect.left, oh = ov.rect.bottom - ov.rect.top;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) {
      uint32_t v = s.get(x, y);
      // The key is compared as a raw pixel value, so another palette index of the same colour does
      // not show the video.
      if (key && v == ov.key_value && x >= ov.rect.left && x < ov.rect.right && y >= ov.rect.top &&
          y < ov.rect.bottom) {
        // Nearest pixel scaling: with a 320 wide overlay and a 160 wide frame, offset 100 reads
        // column 50. The offset stays below ow, so vx stays below the frame's width.
        int vx = int(int64_t(x - ov.rect.left) * video->width / ow);
        int vy = int(int64_t(y - ov.rect.top) * video->height / oh);
        out.push_back(video->rgb[size_t(vy) * video->width + vx] & 0xFFFFFF);
        continue;
      }
      COLORREF c = s.to_rgb(v);
      out.push_back((uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
    }
  return out;
}

namespace gdi {

void reset_screen() {
  reset_system_palette();
  const MachineConfig& m = machine();
  // The old surface is destroyed here, so references obtained from screen_surface must not be kept
  // across a reset.
  ss().surface = std::make_unique<Surface>(std::clamp(m.screen_width, 1, 4096),
                                           std::clamp(m.screen_height, 1, 4096), display_bpp());
  ss().dirty = RECT{0, 0, 0, 0};
  ss().overlay = OverlayState{};
  ss().overlay.key_value = gdi_display_value(PALETTEINDEX(3));
}

}  // namespace gdi

}  // namespace win
