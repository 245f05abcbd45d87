#include "user_fixture.h"
#include "winplat/gdi.h"
#include "winplat/presenter.h"
#include "winplat/screen.h"
#include "winplat/testing.h"
#include "winplat/user_input.h"

using namespace usertest;

namespace {

class PaintTest : public UserTest {
 protected:
  void SetUp() override {
    win::reset_gdi();
    UserTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = trace_proc;
    wc.hInstance = instance();
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "White";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    UserTest::TearDown();
    win::reset_gdi();
  }
  HWND white(const char* title, DWORD style, RECT r, HWND parent = nullptr, int id = 0) {
    return CreateWindow("White", title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        parent, (HMENU)(UINT_PTR)id, instance(), nullptr);
  }
  std::vector<HWND> painted() {
    std::vector<HWND> out;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_PAINT) out.push_back(m.hwnd);
      DispatchMessage(&m);
    }
    return out;
  }
  static COLORREF pixel(int x, int y) { return win::screen_surface().rgb_at(x, y); }
};

TEST_F(PaintTest, PaintOrderParentsFirstSiblingsTopFirst) {
  HWND p = white("P", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND panel = white("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 150, 150}, p, 1);
  HWND ctl = white("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, p, 2);
  EXPECT_EQ(painted(), (std::vector<HWND>{p, panel, ctl}));
  EXPECT_TRUE(painted().empty());  // DefWindowProc validated them all

  // Invalidating a parent that does not clip its children reaches the ones it overlaps.
  RECT r{0, 0, 20, 20};
  InvalidateRect(p, &r, TRUE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(panel, &u, FALSE));
  EXPECT_TRUE(GetUpdateRect(ctl, &u, FALSE));
  EXPECT_EQ(u.right, 10);  // (10, 10)-(20, 20) of the parent is (0, 0)-(10, 10) of the control
  painted();
  SetWindowLong(p, GWL_STYLE, GetWindowLong(p, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRect(p, &r, TRUE);
  EXPECT_FALSE(GetUpdateRect(ctl, &u, FALSE));
  EXPECT_EQ(painted(), (std::vector<HWND>{p}));

  // WM_SETREDRAW(FALSE) stops painting of a window until it is turned on again.
  SendMessage(ctl, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(ctl, nullptr, TRUE);
  EXPECT_TRUE(painted().empty());
  SendMessage(ctl, WM_SETREDRAW, TRUE, 0);
  EXPECT_EQ(painted(), (std::vector<HWND>{ctl}));

  // A procedure that never validates gets WM_PAINT again; UpdateWindow sends at once.
  int paints = 0;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == ctl && m == WM_PAINT) {
      ++paints;
      return 0;
    }
    return std::nullopt;
  };
  InvalidateRect(ctl, nullptr, FALSE);
  MSG m;
  for (int i = 0; i < 3 && PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
    DispatchMessage(&m);
  EXPECT_EQ(paints, 3);
  UpdateWindow(p);
  EXPECT_EQ(paints, 4);  // the descendant with a region, sent directly
  ValidateRect(ctl, nullptr);
  UpdateWindow(p);
  EXPECT_EQ(paints, 4);
}

TEST_F(PaintTest, UpdateRegionIsExactAndBeginPaintClipsToIt) {
  HWND w = white("W", WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  painted();
  HDC screen = GetDC(nullptr);
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  RECT all{100, 100, 200, 200};
  FillRect(screen, &all, black);
  ReleaseDC(nullptr, screen);

  // Invalidate everything, validate the whole, re-invalidate the inside, validate a centre square:
  // only the ring between is erased.
  InvalidateRect(w, nullptr, TRUE);
  ValidateRect(w, nullptr);
  RECT inner{2, 2, 98, 98}, centre{44, 44, 55, 55};
  InvalidateRect(w, &inner, TRUE);
  ValidateRect(w, &centre);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_TRUE(EqualRect(&u, &inner));
  PAINTSTRUCT ps;
  bool erase_seen = false;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == w && m == WM_ERASEBKGND) erase_seen = true;
    return std::nullopt;
  };
  HDC hdc = BeginPaint(w, &ps);
  ASSERT_NE(hdc, nullptr);
  EXPECT_TRUE(erase_seen);
  EXPECT_FALSE(ps.fErase);  // the default erased with the class brush
  EXPECT_TRUE(EqualRect(&ps.rcPaint, &inner));
  EndPaint(w, &ps);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(pixel(100, 100), RGB(0, 0, 0));        // the validated frame kept its pixels
  EXPECT_EQ(pixel(103, 103), RGB(255, 255, 255));  // the ring was erased
  EXPECT_EQ(pixel(150, 150), RGB(0, 0, 0));        // the validated centre too

  // A WM_ERASEBKGND answer of 0 leaves fErase TRUE.
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == w && m == WM_ERASEBKGND) return 0;
    return std::nullopt;
  };
  InvalidateRect(w, nullptr, TRUE);
  BeginPaint(w, &ps);
  EXPECT_TRUE(ps.fErase);
  EndPaint(w, &ps);
}

TEST_F(PaintTest, HidingAndMovingExposeWhatWasBeneath) {
  HWND back = white("B", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
  HWND front = white("F", WS_POPUP | WS_VISIBLE, RECT{50, 60, 150, 160});
  painted();
  RECT u;
  EXPECT_FALSE(GetUpdateRect(back, &u, FALSE));
  ShowWindow(front, SW_HIDE);
  ASSERT_TRUE(GetUpdateRect(back, &u, FALSE));
  EXPECT_EQ(u.left, 50);
  EXPECT_EQ(u.top, 60);
  EXPECT_EQ(u.right, 150);
  EXPECT_EQ(u.bottom, 160);
  painted();
  ShowWindow(front, SW_SHOW);  // on top again (the hide gave the activation to the back)
  painted();
  // Without SWP_NOREDRAW the uncovered part is invalidated; with it nothing is.
  MoveWindow(front, 200, 60, 100, 100, FALSE);
  EXPECT_FALSE(GetUpdateRect(back, &u, FALSE));
  EXPECT_FALSE(GetUpdateRect(front, &u, FALSE));
  MoveWindow(front, 200, 160, 100, 100, TRUE);
  ASSERT_TRUE(GetUpdateRect(back, &u, FALSE));
  EXPECT_EQ(u.top, 60);
  EXPECT_EQ(u.bottom, 160);
  EXPECT_TRUE(GetUpdateRect(front, &u, FALSE));
}

TEST_F(PaintTest, SaveUnderPutsBackWhatAPopupCovered) {
  WNDCLASS wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = trace_proc;
  wc.hInstance = instance();
  wc.hbrBackground = (HBRUSH)(COLOR_BTNSHADOW + 1);
  wc.lpszClassName = "Drop";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND back = white("B", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
  painted();
  HDC dc = GetDC(back);
  RECT mark{40, 40, 60, 60};
  FillRect(dc, &mark, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(back, dc);
  auto drop = [&] {
    return CreateWindowEx(WS_EX_TOPMOST, "Drop", "", WS_POPUP, 30, 30, 100, 100, nullptr, nullptr,
                          instance(), nullptr);
  };
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    bool repainted;  // the window beneath needs painting afterwards
  };
  std::vector<Case> cases = {
      {"nothing beneath changed", [] {}, false},
      {"beneath invalidated", [&] { InvalidateRect(back, nullptr, FALSE); }, true},
  };
  for (const Case& k : cases) {
    HWND d = drop();
    ShowWindow(d, SW_SHOWNA);
    painted();
    EXPECT_EQ(pixel(50, 50), RGB(128, 128, 128)) << k.what;
    k.meanwhile();
    DestroyWindow(d);
    RECT u;
    EXPECT_EQ(GetUpdateRect(back, &u, FALSE) != FALSE, k.repainted) << k.what;
    if (!k.repainted) {
      EXPECT_EQ(pixel(50, 50), RGB(0, 0, 0)) << k.what;  // the bits came back
    }
    painted();
  }
}

TEST_F(PaintTest, CaretInvertsAndHidesAroundPainting) {
  HWND w = white("W", WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  painted();
  CreateCaret(w, nullptr, 2, 10);
  SetCaretPos(10, 10);
  EXPECT_EQ(pixel(110, 110), RGB(255, 255, 255));  // created hidden
  ShowCaret(w);
  EXPECT_EQ(pixel(110, 110), RGB(0, 0, 0));
  EXPECT_EQ(pixel(112, 110), RGB(255, 255, 255));
  HideCaret(w);
  HideCaret(w);
  ShowCaret(w);
  EXPECT_EQ(pixel(110, 110), RGB(255, 255, 255));  // still hidden once
  ShowCaret(w);
  EXPECT_EQ(pixel(110, 110), RGB(0, 0, 0));
  // Painting over it hides it first and shows it after: still one caret, not erased away.
  InvalidateRect(w, nullptr, TRUE);
  painted();
  EXPECT_EQ(pixel(110, 110), RGB(0, 0, 0));
  SetCaretPos(50, 50);
  EXPECT_EQ(pixel(110, 110), RGB(255, 255, 255));
  EXPECT_EQ(pixel(150, 150), RGB(0, 0, 0));
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 50);
  DestroyCaret();
  EXPECT_EQ(pixel(150, 150), RGB(255, 255, 255));
  EXPECT_FALSE(win::caret_state().shown);
}

TEST_F(PaintTest, SiblingsOverlapUnlessTheyClip) {
  HWND p = white("P", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND above = white("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, p, 1);
  HWND below = white("", WS_CHILD | WS_VISIBLE, RECT{50, 50, 150, 150}, p, 2);
  painted();
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  RECT r{0, 0, 100, 100};
  HDC hdc = GetDC(below);
  FillRect(hdc, &r, black);
  ReleaseDC(below, hdc);
  EXPECT_EQ(pixel(60, 60), RGB(0, 0, 0));  // no WS_CLIPSIBLINGS: paints over the one above
  painted();
  InvalidateRect(p, nullptr, TRUE);
  painted();
  SetWindowLong(below, GWL_STYLE, GetWindowLong(below, GWL_STYLE) | WS_CLIPSIBLINGS);
  hdc = GetDC(below);
  FillRect(hdc, &r, black);
  ReleaseDC(below, hdc);
  EXPECT_EQ(pixel(60, 60), RGB(255, 255, 255));
  EXPECT_EQ(pixel(120, 120), RGB(0, 0, 0));
  (void)above;
}

TEST_F(PaintTest, FrameAndCaptionFollowActivation) {
  white("Vok", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_VISIBLE,
                 RECT{100, 100, 400, 300});
  painted();
  // Border line, caption band in the active colour, client in white.
  EXPECT_EQ(pixel(100, 150), RGB(0, 0, 0));
  EXPECT_EQ(pixel(300, 103), RGB(0, 0, 128));
  EXPECT_EQ(pixel(200, 200), RGB(255, 255, 255));
  HWND b = white("B", WS_POPUP | WS_VISIBLE, RECT{600, 400, 700, 500});
  painted();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(pixel(300, 103), RGB(255, 255, 255));  // inactive caption
  ASSERT_EQ(win::SaveScreenshot(::testing::TempDir() + "user_frame.png").is_ok(), true);
}

}  // namespace

namespace {

// A parent that does not clip its children still shows again where a child was, and a move erases
// what it uncovers before it returns, so the parent's later paint cannot cover a child painted
// meanwhile.
TEST_F(PaintTest, ParentsWithoutClipChildrenShowAgainWhereAChildWas) {
  HWND p = white("P", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND c = white("", WS_CHILD | WS_VISIBLE, RECT{20, 20, 80, 80}, p, 1);
  painted();
  HDC dc = GetDC(c);
  RECT all{0, 0, 60, 60};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(c, dc);
  ASSERT_EQ(pixel(50, 50), RGB(0, 0, 0));
  DestroyWindow(c);
  EXPECT_EQ(pixel(50, 50), GetSysColor(COLOR_WINDOW)) << "erased before DestroyWindow returned";
  EXPECT_EQ(painted(), (std::vector<HWND>{p}));

  // Shown: the parent's pending erase happens at once, and the child painted later stays.
  HWND q = white("Q", WS_POPUP, RECT{0, 0, 200, 200});
  HWND d = white("", WS_CHILD | WS_VISIBLE, RECT{20, 20, 80, 80}, q, 1);
  ShowWindow(q, SW_SHOWNA);
  dc = GetDC(d);
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(d, dc);
  ValidateRect(d, nullptr);
  painted();
  EXPECT_EQ(pixel(50, 50), RGB(0, 0, 0)) << "the parent's paint did not erase over the child";
}

}  // namespace
