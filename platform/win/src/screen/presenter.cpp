// Presenters: headless (nothing shown) and the SDL2 window, PNG writing through libpng, and the
// input hand-off to USER. The window shows the composed picture at an integer zoom; its events
// are translated to screen coordinates and Windows virtual-key codes.
#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gdi/internal.h"
#include "winplat/env.h"
#include "winplat/presenter.h"
#include "winplat/screen.h"

namespace win {

namespace {

// Shows the composed screen in an SDL window, feeds that window's events to the input sink, and
// writes pictures as PNG. set_presenter_mode builds the window, renderer and texture together;
// present_and_pump then uploads what changed, draws it and drains the event queue, and does
// nothing while the mode is Headless. The PNG calls need no window: they compose or convert pixels
// to 0xRRGGBB and end in write_png_rgb.
struct PresenterState {
  PresenterMode mode = PresenterMode::Headless;
  int zoom = 1;
  InputSink* sink = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int tex_w = 0, tex_h = 0;  // the framebuffer size the texture was made for
  bool full_redraw = true;
};
PresenterState& ps() {
  // Allocated once and not freed, so the state stays valid while other static objects are
  // destroyed at exit.
  static PresenterState& s = *new PresenterState;
  return s;
}

void close_window() {
  PresenterState& s = ps();
  // The texture belongs to the renderer and the renderer to the window, so they go in that order.
  // The pointers are cleared afterwards, which lets this run again, or run after a half-finished
  // set_presenter_mode.
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.window) SDL_DestroyWindow(s.window);
  s.texture = nullptr;
  s.renderer = nullptr;
  s.window = nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint16_t vk_of(SDL_Keycode k) {
  // SDL letter keycodes are the lower-case characters, while virtual keys use the capitals: SDLK_c
  // is offset 2 and gives 'C', 0x43.
  if (k >= SDLK_a && k <= SDLK_z) return uint16_t('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return uint16_t('0' + (k - SDLK_0));
  // The twelve function keys are consecutive on both sides, so F10 gives 0x70 + 9 = 0x79.
  if (k >= SDLK_F1 && k <= SDLK_F12) return uint16_t(0x70 + (k - SDLK_F1));
  switch (k) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    // 0 stands for a key without a mapping; present_and_pump drops such key events.
    default: return 0;
  }
}

void deliver(const InputEvent& e, bool& any) {
  // Set even without a sink, so the result of present_and_pump tells that input arrived, not that
  // somebody handled it.
  any = true;
  if (ps().sink) ps().sink->input_event(e);
}

}  // namespace

void set_input_sink(InputSink* sink) { ps().sink = sink; }

PresenterMode presenter_mode() { return ps().mode; }

Status set_presenter_mode(PresenterMode mode, int zoom) {
  PresenterState& s = ps();
  // The old window goes first and the mode falls back to Headless, so each error return below
  // leaves a consistent headless state, a bad zoom included.
  close_window();
  s.mode = PresenterMode::Headless;
  if (mode == PresenterMode::Headless) return Status::ok();
  if (zoom < 1 || zoom > 4) return Status(Error::InvalidArgument, "zoom must be 1 to 4");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return Status(Error::Unsupported, std::string("no display: ") + SDL_GetError());
  const Surface& fb = screen_surface();
  s.window = SDL_CreateWindow("Vok", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              fb.width() * zoom, fb.height() * zoom, 0);
  // Each step runs only if the one before succeeded, so a missing texture at the end stands for a
  // failure of any of the three.
  if (s.window) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  if (s.renderer)
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  fb.width(), fb.height());
  s.tex_w = fb.width();
  s.tex_h = fb.height();
  if (!s.texture) {
    // The message is copied before close_window, whose SDL calls may replace the last error.
    std::string why = SDL_GetError();
    close_window();
    return Status(Error::Unsupported, "cannot open the window: " + why);
  }
  s.mode = PresenterMode::Window;
  s.zoom = zoom;
  s.full_redraw = true;
  return Status::ok();
}

bool present_and_pump() {
  PresenterState& s = ps();
  if (s.mode != PresenterMode::Window) return false;
  // This call also makes the surface when there is none yet; take_screen_dirty below reads it
  // without a check.
  const Surface& fb = screen_surface();
  if (fb.width() != s.tex_w || fb.height() != s.tex_h) {
    // The screen was made again in another size (a test's display mode): follow it.
    SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  fb.width(), fb.height());
    SDL_SetWindowSize(s.window, fb.width() * s.zoom, fb.height() * s.zoom);
    s.tex_w = fb.width();
    s.tex_h = fb.height();
    s.full_redraw = true;
    if (!s.texture) {
      close_window();
      s.mode = PresenterMode::Headless;
      return false;
    }
  }
  // Taken even when a full redraw replaces it, so that the old rectangle is not drawn a second
  // time on the next call.
  RECT d = take_screen_dirty();
  if (s.full_redraw) d = {0, 0, fb.width(), fb.height()};
  if (d.right > d.left && d.bottom > d.top) {
    auto px = compose_screen(d);
    SDL_Rect r{d.left, d.top, d.right - d.left, d.bottom - d.top};
    // compose_screen returns just the rows of d with no gap between them, so the pitch is the
    // width of d in bytes, not that of the screen: 100 pixels make 400.
    SDL_UpdateTexture(s.texture, &r, px.data(), int((d.right - d.left) * sizeof(uint32_t)));
    SDL_RenderClear(s.renderer);
    // The whole texture is stretched over the whole window, which is what applies the zoom.
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
    s.full_redraw = false;
  }
  bool any = false;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    InputEvent e;
    SDL_Keymod mod = SDL_GetModState();
    e.shift = mod & KMOD_SHIFT;
    e.ctrl = mod & KMOD_CTRL;
    e.alt = mod & KMOD_ALT;
    switch (ev.type) {
      case SDL_QUIT:
        e.kind = InputEvent::Kind::Quit;
        deliver(e, any);
        break;
      case SDL_MOUSEMOTION:
        e.kind = InputEvent::Kind::MouseMove;
        // Window pixels are divided down to screen pixels: at zoom 2 the window column 639 is
        // screen column 319.
        e.x = ev.motion.x / s.zoom;
        e.y = ev.motion.y / s.zoom;
        deliver(e, any);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
        e.x = ev.button.x / s.zoom;
        e.y = ev.button.y / s.zoom;
        e.button = ev.button.button == SDL_BUTTON_LEFT ? 1 : ev.button.button == SDL_BUTTON_RIGHT ? 2 : 3;
        deliver(e, any);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        e.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.vk = vk_of(ev.key.keysym.sym);
        // SDL reports a held key as repeated key-down events, and these are delivered as further
        // KeyDown events.
        if (e.vk) deliver(e, any);
        break;
      case SDL_TEXTINPUT: {
        // The text is UTF-8, so a first byte of 0x80 or more starts a non-ASCII character and is
        // dropped. Only this first byte is looked at.
        unsigned char c = static_cast<unsigned char>(ev.text.text[0]);
        if (c && c < 0x80) {
          e.kind = InputEvent::Kind::Char;
          e.ch = c;
          deliver(e, any);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        // Drawing is already over for this call, so the exposed window is repainted on the next
        // one.
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) s.full_redraw = true;
        break;
      default: break;
    }
  }
  return any;
}

Status write_png_rgb(const std::string& path, int width, int height, const uint32_t* rgb) {
  if (width <= 0 || height <= 0 || !rgb) return Status(Error::InvalidArgument, "empty picture");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return Status(Error::NoMemory, "png");
  }
  // Encoded in memory, then written through the environment.
  std::string out;
  std::vector<png_byte> row(size_t(width) * 3);
  // No error handler was given to libpng, so an encoding error jumps back here. out and row are
  // made before this point and are still destroyed by the return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Status(Error::IoError, "encoding " + path);
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixels are 0xRRGGBB and PNG wants the bytes red, green, blue: 0xFF8040 becomes FF 80 40.
      // Each cast keeps the low byte, so bits above 24 are ignored.
      uint32_t c = rgb[size_t(y) * width + x];
      row[size_t(3 * x)] = png_byte(c >> 16);
      row[size_t(3 * x + 1)] = png_byte(c >> 8);
      row[size_t(3 * x + 2)] = png_byte(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Nothing reaches the path until the whole picture is encoded, so an encoding error leaves an
  // existing file as it was.
  return env().write_file_atomic(path, out);
}

Status SaveScreenshot(const std::string& path, ScreenshotKind kind, const RECT* area) {
  const Surface& fb = screen_surface();
  RECT rc = area ? *area : RECT{0, 0, fb.width(), fb.height()};
  // The area is cut to the screen, so {-10, 0, 50, 20} saves a picture 50 wide, not 60; only an
  // area wholly outside is an error.
  rc = {std::max(rc.left, 0), std::max(rc.top, 0), std::min(rc.right, fb.width()),
        std::min(rc.bottom, fb.height())};
  if (rc.left >= rc.right || rc.top >= rc.bottom) return Status(Error::InvalidArgument, "empty area");
  // The video is keyed in for Composed alone; other kinds show the framebuffer's own pixels, key
  // colour included.
  auto px = compose_screen(rc, kind == ScreenshotKind::Composed);
  return write_png_rgb(path, rc.right - rc.left, rc.bottom - rc.top, px.data());
}

Status save_bitmap_png(HBITMAP hbm, const std::string& path) {
  const Surface* s = gdi_bitmap_surface(hbm);
  if (!s) return Status(Error::InvalidArgument, "not a bitmap");
  std::vector<uint32_t> px;
  px.reserve(size_t(s->width()) * s->height());
  for (int y = 0; y < s->height(); ++y)
    for (int x = 0; x < s->width(); ++x) {
      COLORREF c = s->rgb_at(x, y);
      // A COLORREF has red in its low byte, so the channels are put in the opposite order for
      // write_png_rgb.
      px.push_back((uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
    }
  return write_png_rgb(path, s->width(), s->height(), px.data());
}

}  // namespace win
