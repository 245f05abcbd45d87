// The screen: window DCs over a fake window host, overlay keying and screenshots.
#include <cstdlib>
#include <map>

#include "gdi_fixture.h"
#include "winplat/env.h"
#include "winplat/presenter.h"

namespace {

// Stands in for USER: windows with a client origin and a visible region in screen coordinates.
class FakeHost : public win::WindowDcHost {
 public:
  // Tests edit these entries directly to move, cover or hide a window. The region is in screen
  // coordinates, so it has to be moved together with the origin.
  struct Win {
    POINT origin;
    win::Region visible;
    bool own = false;
  };
  std::map<HWND, Win> windows;
  std::vector<RECT> screen_writes;
  bool is_window(HWND h) override { return windows.count(h) != 0; }
  // at() throws for an unknown window, so this relies on being asked only about windows present in
  // the map.
  bool has_own_dc(HWND h) override { return windows.at(h).own; }
  // The unnamed flag is ignored: the fake gives the same geometry whatever kind of DC is asked
  // for. An unknown window returns false and leaves both outputs untouched.
  bool dc_geometry(HWND h, bool, POINT& origin, win::Region& visible) override {
    auto it = windows.find(h);
    if (it == windows.end()) return false;
    origin = it->second.origin;
    visible = it->second.visible;
    return true;
  }
  // Records each reported rectangle in order, so tests can check both how many writes there were
  // and where.
  void screen_written(const RECT& rc) override { screen_writes.push_back(rc); }
};

class ScreenTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    win::set_window_dc_host(&m_host);
  }
  void TearDown() override {
    // The host is a member of the fixture, so it is unregistered before the fixture is destroyed
    // and the pointer goes stale.
    win::set_window_dc_host(nullptr);
    GdiTest::TearDown();
  }
  FakeHost m_host;
  // Made-up handle values; they only have to differ, as they serve as keys into the host's map.
  HWND map = vok_make_handle<HWND>(0x100), popup = vok_make_handle<HWND>(0x102);
};

TEST_F(ScreenTest, OwnDcKeepsItsStateAndFollowsTheWindow) {
  // The own DC is taken before the window is placed, then the window moves.
  m_host.windows[map] = {{0, 0}, win::Region(), true};
  HDC dc = GetDC(map);
  ASSERT_NE(dc, nullptr);
  HBRUSH key = CreateSolidBrush(PALETTEINDEX(3));
  SelectObject(dc, key);
  // PatBlt takes its own raster operation, so this mode does not alter the PATCOPY below; it is
  // set to see whether it survives the release.
  SetROP2(dc, R2_NOT);
  IntersectClipRect(dc, 0, 0, 50, 50);
  EXPECT_EQ(ReleaseDC(map, dc), 1);
  // A window with its own DC gets the same handle back, with brush, mode and clip as they were
  // left.
  EXPECT_EQ(GetDC(map), dc);
  m_host.windows[map] = {{100, 50}, win::Region::rect(100, 50, 300, 250), true};
  // Changing the host's map is not enough: this call tells the DCs that their origin and visible
  // region are out of date.
  win::window_geometry_changed();
  EXPECT_EQ(GetROP2(dc), R2_NOT);
  PatBlt(dc, 0, 0, 200, 200, PATCOPY);
  // Drawn at the new origin, limited by the clip that persisted.
  EXPECT_TRUE(win::screen_surface().all_equal({100, 50, 150, 100}, 3));
  // The 200 x 200 fill is cut to the 50 x 50 clip, set in client coordinates before the move. It
  // lands at 100,50, and 2500 pixels over the whole screen prove that nothing was drawn elsewhere.
  EXPECT_EQ(win::screen_surface().count({0, 0, 800, 600}, 3), 2500);
  // BeginPaint's update region limits drawing further until EndPaint, and keeps attributes.
  win::begin_paint_clip(dc, win::Region::rect(0, 0, 10, 10));
  RECT box;
  GetClipBox(dc, &box);
  // Packs both edges into one number: 10 and 10 give 1010, 50 and 50 give 5050.
  EXPECT_EQ(box.right * 100 + box.bottom, 1010);
  win::end_paint_clip(dc);
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right * 100 + box.bottom, 5050);
  EXPECT_EQ(GetROP2(dc), R2_NOT);
  win::window_destroyed(map);
  EXPECT_EQ(GetROP2(dc), 0);  // the own DC went with its window
  m_expected_invalid = 1;
  // The brush was still selected into the own DC when the window went; deletion succeeds now that
  // the DC is gone.
  EXPECT_TRUE(DeleteObject(key));
}

TEST_F(ScreenTest, WindowDrawingLeavesAnOverlappingPopupAlone) {
  win::Region client = win::Region::rect(0, 0, 400, 300);
  win::Region popup_rect = win::Region::rect(100, 100, 200, 150);
  // The popup's rectangle is subtracted from the client area, as a window lying on top would do.
  m_host.windows[map] = {{0, 0}, client - popup_rect, false};
  m_host.windows[popup] = {{100, 100}, popup_rect, false};
  HDC p = GetDC(popup);
  // Far larger than the popup, so its visible region alone keeps the white inside 100 x 50 pixels.
  PatBlt(p, 0, 0, 1000, 1000, WHITENESS);
  ReleaseDC(popup, p);
  HDC dc = GetDC(map);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  PatBlt(dc, 0, 0, 400, 300, PATCOPY);
  SetROP2(dc, R2_NOT);
  MoveTo(dc, 0, 120);
  LineTo(dc, 400, 120);
  ReleaseDC(map, dc);
  EXPECT_TRUE(win::screen_surface().all_equal({100, 100, 200, 150}, 255));
  // Of 120000 client pixels, 5000 lie under the popup. The line inverts 400 less the 100 hidden
  // behind the popup, so 300 more, which leaves 114700.
  EXPECT_EQ(win::screen_surface().count({0, 0, 400, 300}, 248), 400 * 300 - 5000 - 300);
  // A common DC takes a geometry change before its next call too.
  HDC again = GetDC(map);
  // The region is emptied while the DC is still held, so the next call on it must see the new
  // geometry.
  m_host.windows[map].visible = win::Region();
  win::window_geometry_changed();
  EXPECT_FALSE(PtVisible(again, 5, 5));
  ReleaseDC(map, again);
  EXPECT_TRUE(m_host.screen_writes.empty());  // only screen DCs report writes
  HDC screen = GetDC(nullptr);
  PatBlt(screen, 10, 10, 5, 5, BLACKNESS);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(m_host.screen_writes.size(), 1u);
  // The right edge is exclusive: 10 + 5 = 15.
  EXPECT_EQ(m_host.screen_writes[0].right, 15);
}

TEST_F(ScreenTest, RubberBandOnTheScreenDrawnTwiceRestoresIt) {
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  PatBlt(dc, 0, 0, 800, 600, PATCOPY);
  RECT rc{50, 50, 300, 200};
  HBRUSH key = CreateSolidBrush(PALETTEINDEX(3));
  FillRect(dc, &rc, key);
  // A copy, since the surface itself is about to change. Reading 800 * 600 values from row 0
  // relies on the rows lying one after another without gaps.
  const std::vector<uint32_t> before(win::screen_surface().row(0),
                                     win::screen_surface().row(0) + 800 * 600);
  SetROP2(dc, R2_NOT);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  // R2_NOT inverts what is already there, so the second pass undoes the first. The outline crosses
  // both the grey and the key-coloured area, and the null brush keeps the inside out of it.
  for (int pass = 0; pass < 2; ++pass) Rectangle(dc, 30, 40, 250, 180);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), win::screen_surface().row(0)));
  DeleteDC(dc);
  DeleteObject(key);
}

TEST_F(ScreenTest, ComposedPictureKeysVideoOnlyInsideTheOverlay) {
  HDC dc = GetDC(nullptr);
  HBRUSH key = CreateSolidBrush(PALETTEINDEX(3));
  RECT all{0, 0, 800, 600};
  FillRect(dc, &all, key);
  RECT white{20, 20, 30, 30};
  FillRect(dc, &white, (HBRUSH)GetStockObject(WHITE_BRUSH));
  auto frame = std::make_shared<win::VideoFrame>();
  frame->width = 2;
  frame->height = 1;
  // One value per pixel, written as 0xRRGGBB. The two pixels are stretched over the 40 x 30
  // overlay, so columns 10 to 29 show the first and 30 to 49 the second.
  frame->rgb = {0x112233, 0x445566};
  win::OverlayState ov;
  ov.enabled = true;
  ov.video_shown = true;
  ov.rect = {10, 10, 50, 40};
  // Keying compares surface values and not colours, so the palette reference is first turned into
  // the value GDI stores for it.
  ov.key_value = win::gdi_display_value(PALETTEINDEX(3));
  ov.video = frame;
  win::set_overlay(ov);
  auto px = win::compose_screen({0, 0, 800, 600});
  auto at = [&](int x, int y) { return px[size_t(y) * 800 + x]; };
  EXPECT_EQ(at(10, 10), 0x112233u);   // key inside: left half of the video
  EXPECT_EQ(at(49, 39), 0x445566u);   // right half
  EXPECT_EQ(at(25, 25), 0xFFFFFFu);   // not key
  EXPECT_EQ(at(9, 10), 0x808000u);    // key outside the rectangle
  // GetPixel returns red in the low byte, so this is the same olive as 0x808000 above. Composing
  // changes only the returned picture and leaves the surface as drawn.
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(128, 128, 0));  // GDI still sees the key colour
  ov.video_shown = false;
  win::set_overlay(ov);
  // The result covers just the requested rectangle, so a 1 x 1 request has its pixel at index 0.
  EXPECT_EQ(win::compose_screen({10, 10, 11, 11})[0], 0x808000u);
  ReleaseDC(nullptr, dc);
  DeleteObject(key);
}

}  // namespace

namespace {

TEST_F(ScreenTest, ScreenshotOfATestWindow) {
  HDC dc = GetDC(nullptr);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  PatBlt(dc, 0, 0, 800, 600, PATCOPY);
  // A window: frame, caption, client area with shapes, text and a bitmap.
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Rectangle(dc, 100, 80, 500, 380);
  HBRUSH navy = CreateSolidBrush(RGB(0, 0, 128));
  RECT caption{101, 81, 499, 101};
  FillRect(dc, &caption, navy);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, "Vok - test window", -1, &caption, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  HBRUSH key = CreateSolidBrush(PALETTEINDEX(3));
  // This lies wholly inside the overlay rectangle set further down. The red ellipse drawn over it
  // is not in the key colour, so it stays in front of the video.
  RECT video{110, 110, 300, 250};
  FillRect(dc, &video, key);
  HPEN red = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, red);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, 130, 120, 230, 220);
  // Puts the thin pen back; otherwise the polygon and the line would also be drawn with the
  // 3-pixel red one.
  SelectObject(dc, old_pen);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
  SelectObject(dc, hatch);
  const POINT tri[] = {{320, 240}, {480, 240}, {400, 120}};
  Polygon(dc, tri, 3);
  SetROP2(dc, R2_NOT);
  MoveTo(dc, 110, 260);
  LineTo(dc, 490, 260);
  SetROP2(dc, R2_COPYPEN);
  // A negative height asks for the character height, a positive one, as for the symbol font below,
  // for the whole cell.
  HFONT helv = CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  HGDIOBJ old_font = SelectObject(dc, helv);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, 110, 270, "MS Sans Serif 8: Latitude 45\xB0 30' N", 35);
  SelectObject(dc, old_font);
  TextOut(dc, 110, 290, "System: Longitude 73\xB0 34' W", 27);
  HFONT sym = CreateFont(18, 0, 0, 0, 500, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Symbol");
  SelectObject(dc, sym);
  TextOut(dc, 110, 315, "j l", 3);
  SelectObject(dc, old_font);
  // A 16 x 16 mono bitmap blown up 4 times, black pixels blue.
  const BYTE bits[32] = {0xFF, 0xFF, 0x80, 0x01, 0xBF, 0xFD, 0xA0, 0x05, 0xAF, 0xF5, 0xA8, 0x15,
                         0xAB, 0xD5, 0xAA, 0x55, 0xAA, 0x55, 0xAB, 0xD5, 0xA8, 0x15, 0xAF, 0xF5,
                         0xA0, 0x05, 0xBF, 0xFD, 0x80, 0x01, 0xFF, 0xFF};
  HBITMAP bm = CreateBitmap(16, 16, 1, 1, bits);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old_bm = SelectObject(mem, bm);
  // Blitting from mono to colour paints clear bits in the text colour and set bits in the
  // background colour, here blue and yellow.
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkColor(dc, RGB(255, 255, 0));
  StretchBlt(dc, 420, 290, 64, 64, mem, 0, 0, 16, 16, SRCCOPY);
  // A bitmap can be in one memory DC at a time, so it is taken out before that DC is deleted and
  // the bitmap is saved and freed.
  SelectObject(mem, old_bm);
  DeleteDC(mem);
  // The overlay keys a two-colour picture into the olive rectangle.
  auto frame = std::make_shared<win::VideoFrame>();
  frame->width = 2;
  frame->height = 2;
  frame->rgb = {0x3060A0, 0x60A030, 0xA03060, 0x203040};
  win::OverlayState ov;
  ov.enabled = ov.video_shown = true;
  ov.rect = {100, 100, 320, 260};
  ov.key_value = win::gdi_display_value(PALETTEINDEX(3));
  ov.video = frame;
  win::set_overlay(ov);
  std::string dir = ::testing::TempDir();
  ASSERT_TRUE(win::SaveScreenshot(dir + "gdi_raw.png").is_ok());
  ASSERT_TRUE(win::SaveScreenshot(dir + "gdi_composed.png", win::ScreenshotKind::Composed).is_ok());
  RECT part{100, 80, 500, 380};
  ASSERT_TRUE(win::SaveScreenshot(dir + "gdi_window.png", win::ScreenshotKind::Raw, &part).is_ok());
  ASSERT_TRUE(win::save_bitmap_png(bm, dir + "gdi_bitmap.png").is_ok());
  auto png = win::env().read_file(dir + "gdi_window.png");
  ASSERT_TRUE(png.is_ok());
  // 33 bytes are the 8-byte signature and the complete 25-byte IHDR chunk, so the reads at 16 to
  // 23 below stay in bounds.
  ASSERT_GT(png->size(), 33u);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  // IHDR: width and height big-endian at offsets 16 and 20.
  auto be32 = [&](size_t at) {
    // The cast to uint8_t comes first because char may be signed, and a byte of 0x80 or more would
    // then spread ones into the upper bits.
    return (uint32_t(uint8_t((*png)[at])) << 24) | (uint32_t(uint8_t((*png)[at + 1])) << 16) |
           (uint32_t(uint8_t((*png)[at + 2])) << 8) | uint8_t((*png)[at + 3]);
  };
  // The rectangle from 100,80 to 500,380 is 400 wide and 300 high, so the file holds that part and
  // not the full 800 x 600 screen.
  EXPECT_EQ(be32(16), 400u);
  EXPECT_EQ(be32(20), 300u);
  RECT empty{5, 5, 5, 5};
  EXPECT_FALSE(win::SaveScreenshot(dir + "none.png", win::ScreenshotKind::Raw, &empty).is_ok());
  // The hatch brush is still selected here, so the DC is released before the objects are deleted.
  ReleaseDC(nullptr, dc);
  for (HGDIOBJ o : {(HGDIOBJ)navy, (HGDIOBJ)key, (HGDIOBJ)red, (HGDIOBJ)helv, (HGDIOBJ)sym, (HGDIOBJ)bm})
    DeleteObject(o);
  DeleteObject(hatch);
}

}  // namespace

namespace {

struct RecordingSink : win::InputSink {
  std::vector<win::InputEvent> events;
  void input_event(const win::InputEvent& e) override { events.push_back(e); }
};

TEST_F(ScreenTest, WindowPresenterRunsOnADisplaylessDriver) {
  // SDL's dummy video driver stands in for a display: the window path runs without one.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  RecordingSink sink;
  win::set_input_sink(&sink);
  // An unacceptable second argument must give an error; the same mode with 2 is then tried for
  // real.
  EXPECT_FALSE(win::set_presenter_mode(win::PresenterMode::Window, 9).is_ok());
  win::Status st = win::set_presenter_mode(win::PresenterMode::Window, 2);
  // SDL may lack a usable driver on the build machine, which counts as a skip and not as a
  // failure.
  if (!st.is_ok()) GTEST_SKIP() << st.to_string();
  EXPECT_EQ(win::presenter_mode(), win::PresenterMode::Window);
  HDC dc = GetDC(nullptr);
  PatBlt(dc, 0, 0, 10, 10, WHITENESS);
  ReleaseDC(nullptr, dc);
  EXPECT_FALSE(win::present_and_pump());  // presented; no events
  EXPECT_TRUE(sink.events.empty());
  // The 10 x 10 fill had made part of the screen dirty. An empty rectangle here means presenting
  // consumed it.
  EXPECT_EQ(win::take_screen_dirty().right, 0);  // presented
  EXPECT_TRUE(win::set_presenter_mode(win::PresenterMode::Headless).is_ok());
  EXPECT_FALSE(win::present_and_pump());
  // The sink is a local variable, so it has to be unregistered before the test returns.
  win::set_input_sink(nullptr);
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
