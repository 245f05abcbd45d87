/*
 * Injects mouse and keyboard input, retrieves it through the message loop, and checks which window
 * gets which message, in what order and with what parameters. Injection only queues input and
 * updates the immediate state, such as the cursor position and GetAsyncKeyState; window procedures
 * see nothing until messages are retrieved and dispatched. The recorded messages pile up in
 * trace(), so tests drain the creation messages and clear it just before the input they check. The
 * drag and script tests enter loops that do their own retrieval, so what happens inside must be
 * queued or scripted beforehand.
 */
#include "user_fixture.h"
#include "winplat/system.h"
#include "winplat/testing.h"

using namespace usertest;
using Lines = std::vector<std::string>;

namespace {

class InputTest : public UserTest {
 protected:
  // Retrieves and dispatches what is ready; returns the messages retrieved.
  std::vector<MSG> pump() {
    std::vector<MSG> got;
    MSG m;
    // WM_PAINT is dispatched but not returned. The dispatch matters: PeekMessage keeps producing
    // WM_PAINT until the window's update region is validated, so skipping it would keep this loop
    // from ending.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message != WM_PAINT) got.push_back(m);
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    return got;
  }
  Lines mouse_names(const std::vector<std::pair<HWND, std::string>>& w) {
    // Leaves out hit-testing, text queries and painting, whose number and place depend on drawing;
    // WM_SETCURSOR stays in because the click test checks its order.
    return names(w, {WM_NCHITTEST, WM_GETTEXT, WM_PAINT, WM_ERASEBKGND, WM_NCPAINT});
  }
};

TEST_F(InputTest, ClickOnAnInactiveWindowActivatesItThenDelivers) {
  HWND a = top("A", WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
  HWND b = top("B", WS_POPUP | WS_VISIBLE, nullptr, RECT{300, 0, 500, 200});
  HWND c = child(a, 1, RECT{10, 10, 60, 60});
  // The window created last is active, so the click on A's child has to change the activation.
  ASSERT_EQ(GetActiveWindow(), b);
  // The move is retrieved before the trace is cleared, which keeps its own messages out of the
  // click sequence.
  win::inject_mouse_move(20, 30);
  pump();
  trace().clear();
  win::inject_mouse_button(win::MouseButton::Left, true);
  win::inject_mouse_button(win::MouseButton::Left, false);
  pump();
  // WM_MOUSEACTIVATE (the child asks its parent), the activation, then WM_SETCURSOR (again
  // through the parent) and the press.
  Lines got = mouse_names({{a, "A"}, {c, "C"}, {b, "B"}});
  // Guards the iterator arithmetic below. The first four and last six entries are compared; what A
  // receives while it becomes active lies between and is left open.
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(Lines(got.begin(), got.begin() + 4),
            (Lines{"C MOUSEACTIVATE", "A MOUSEACTIVATE", "B NCACTIVATE", "B ACTIVATE"}));
  EXPECT_EQ(Lines(got.end() - 6, got.end()),
            (Lines{"C SETCURSOR", "A SETCURSOR", "C LBUTTONDOWN", "C SETCURSOR", "A SETCURSOR",
                   "C LBUTTONUP"}));
  EXPECT_EQ(GetActiveWindow(), a);
  // The button messages carry client coordinates and MK_ flags.
  std::vector<Seen> downs;
  for (const Seen& s : trace())
    if (s.msg == WM_LBUTTONDOWN || s.msg == WM_LBUTTONUP) downs.push_back(s);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].hwnd, c);
  EXPECT_EQ(downs[0].wp, MK_LBUTTON);
  // Screen (20, 30) less the child's origin (10, 10) gives client (10, 20). The release carries
  // wParam 0 because the flags describe the buttons after the event.
  EXPECT_EQ(MAKEPOINT(downs[0].lp).x, 10);
  EXPECT_EQ(MAKEPOINT(downs[0].lp).y, 20);
  EXPECT_EQ(downs[1].wp, 0);
  for (const Seen& s : trace()) {
    if (s.msg == WM_ACTIVATE && s.hwnd == a) {
      EXPECT_EQ(LOWORD(s.wp), WA_CLICKACTIVE);
    }
  }
}

TEST_F(InputTest, CaptureDoubleClicksAndNonClientMessages) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{100, 100, 400, 300});
  pump();
  // The caption gives non-client messages with screen coordinates.
  trace().clear();
  win::click_at(200, 110);
  pump();
  bool nc = false;
  for (const Seen& s : trace())
    if (s.msg == WM_NCLBUTTONDOWN) {
      nc = true;
      EXPECT_EQ(s.wp, HTCAPTION);
      EXPECT_EQ(MAKEPOINT(s.lp).x, 200);
    }
  EXPECT_TRUE(nc);
  // Capture: everything in client form, negative coordinates allowed, no WM_SETCURSOR.
  SetCapture(a);
  trace().clear();
  // (50, 50) lies outside the window, whose corner is at (100, 100). Without the capture A would
  // not receive this move.
  win::inject_mouse_move(50, 50);
  pump();
  ASSERT_EQ(names({{a, "A"}}), (Lines{"A MOUSEMOVE"}));
  POINT p = MAKEPOINT(trace().back().lp);
  POINT o{0, 0};
  ClientToScreen(a, &o);
  EXPECT_EQ(p.x, 50 - o.x);
  EXPECT_LT(p.y, 0);
  ReleaseCapture();

  // Two presses within the time and the box: a double click on a CS_DBLCLKS class.
  POINT in = win::client_to_screen(a, POINT{20, 20});
  // The second press lands dx pixels from the first and wait_ms later; second is the message it
  // must produce.
  struct Case {
    int dx;
    uint32_t wait_ms;
    UINT second;
  };
  // One pixel and 400 ms still make a double click. Three pixels alone, or 600 ms alone, turn the
  // second press back into a plain WM_LBUTTONDOWN.
  for (Case k : {Case{0, 100, WM_LBUTTONDBLCLK}, Case{1, 400, WM_LBUTTONDBLCLK},
                 Case{3, 100, WM_LBUTTONDOWN}, Case{0, 600, WM_LBUTTONDOWN}}) {
    // Separates the cases: without the gap, the last press of one case could pair with the first
    // press of the next.
    win::clock::advance(2000);
    trace().clear();
    win::click_at(in.x, in.y);
    pump();
    win::clock::advance(k.wait_ms);
    win::click_at(in.x + k.dx, in.y);
    pump();
    std::vector<UINT> presses;
    for (const Seen& s : trace())
      if (s.msg == WM_LBUTTONDOWN || s.msg == WM_LBUTTONDBLCLK) presses.push_back(s.msg);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[1], k.second) << "dx " << k.dx << " wait " << k.wait_ms;
    win::inject_mouse_move(0, 599);  // leave, so the next case starts from a move
    pump();
  }
}

TEST_F(InputTest, DisabledWindowsGetNoInputAndBeep) {
  HWND owner = top("O", WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
  HWND dlg = top("D", WS_POPUP | WS_VISIBLE, owner, RECT{300, 300, 400, 400});
  EnableWindow(owner, FALSE);
  pump();
  win::clear_beeps();
  trace().clear();
  // The point lies on the disabled owner and outside the dialog. Press and release together give
  // one beep, and the activation stays with the dialog.
  win::click_at(50, 50);
  pump();
  for (const Seen& s : trace())
    EXPECT_FALSE(s.msg == WM_LBUTTONDOWN || s.msg == WM_LBUTTONUP) << s.msg;
  EXPECT_EQ(win::beeps().size(), 1u);
  EXPECT_EQ(GetActiveWindow(), dlg);
}

TEST_F(InputTest, KeysGoToTheFocusWithKeyData) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = child(a, 1, RECT{0, 0, 10, 10});
  SetFocus(c);
  pump();
  trace().clear();
  win::type_text("aB");
  // Pending input is visible to PeekMessage before it is read.
  MSG m;
  // PM_NOREMOVE leaves the key queued for the pump below. wParam is the virtual key, so a typed
  // lower-case 'a' shows up as 'A'.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 'A');
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);  // 'B' pressed Shift and released it already
  pump();
  std::string chars;
  std::vector<LPARAM> downs;
  for (const Seen& s : trace()) {
    if (s.msg == WM_CHAR && s.hwnd == c) chars += char(s.wp);
    if (s.msg == WM_KEYDOWN && s.hwnd == c) downs.push_back(s.lp);
  }
  EXPECT_EQ(chars, "aB");
  ASSERT_FALSE(downs.empty());
  EXPECT_EQ(downs[0] & 0xFFFF, 1);
  EXPECT_EQ((downs[0] >> 16) & 0xFF, 0x1E);  // the scan code of A
  // On a first press bit 30 (the key was already down) and bit 31 (the key is going up) are both
  // clear.
  EXPECT_EQ(LONG(downs[0]) & 0xC0000000, 0);

  // Key state follows retrieval; auto-repeat sets bit 30; up sets bits 30 and 31.
  win::inject_key(VK_CONTROL, true);
  // A negative value means the key is down. GetAsyncKeyState changes at injection, GetKeyState
  // only once the message has been retrieved, so the two disagree until the pump.
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  pump();
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  trace().clear();
  // Control is still down from above, so this second press counts as a repeat.
  win::inject_key(VK_CONTROL, true);
  win::inject_key(VK_CONTROL, false);
  pump();
  std::vector<LONG> data;
  for (const Seen& s : trace())
    if (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP) data.push_back(LONG(s.lp));
  ASSERT_EQ(data.size(), 2u);
  EXPECT_NE(data[0] & 0x40000000, 0);
  EXPECT_EQ(uint32_t(data[1]) & 0xC0000000u, 0xC0000000u);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);

  // Alt makes system keys; with no focus keys go to the active window as system keys.
  trace().clear();
  win::inject_key(VK_MENU, true);
  win::inject_key('X', true, 'x');
  win::inject_key('X', false);
  win::inject_key(VK_MENU, false);
  pump();
  Lines got = names({{a, "A"}, {c, "C"}}, {WM_SYSCOMMAND});
  EXPECT_EQ(got, (Lines{"C SYSKEYDOWN", "C SYSKEYDOWN", "C SYSCHAR", "C SYSKEYUP", "C SYSKEYUP"}));
  for (const Seen& s : trace()) {
    if (s.msg == WM_SYSCHAR) {
      // Bit 29 says that Alt was down when the character was made.
      EXPECT_NE(LONG(s.lp) & 0x20000000, 0);
    }
  }
  // Clearing the focus leaves A active, so F5 reaches A, and as a system key although Alt is up.
  SetFocus(nullptr);
  trace().clear();
  win::press_key(VK_F5);
  pump();
  EXPECT_EQ(names({{a, "A"}, {c, "C"}}), (Lines{"A SYSKEYDOWN", "A SYSKEYUP"}));
}

TEST_F(InputTest, CursorPositionClipAndShape) {
  HWND a = top("A", WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
  pump();
  RECT clip{10, 10, 100, 100};
  ClipCursor(&clip);
  win::inject_mouse_move(500, 5);
  POINT p;
  GetCursorPos(&p);
  // The right and bottom edges of the clip are exclusive: x 500 becomes 99, and y 5 is raised to
  // 10. No pump is needed, since the position changes at injection.
  EXPECT_EQ(p.x, 99);
  EXPECT_EQ(p.y, 10);
  ClipCursor(nullptr);
  SetCursorPos(900, 900);
  GetCursorPos(&p);
  // With the clip lifted, the 800 by 600 screen is the limit.
  EXPECT_EQ(p.x, 799);
  EXPECT_EQ(p.y, 599);
  pump();
  // Moves coalesce while none is retrieved; a move to the same place is dropped.
  trace().clear();
  win::inject_mouse_move(20, 20);
  win::inject_mouse_move(30, 30);
  win::inject_mouse_move(30, 30);
  // The move to (30, 30) replaces the waiting one to (20, 20), and the repeat adds nothing, so one
  // event is left.
  EXPECT_EQ(win::pending_input(), 1);
  pump();
  EXPECT_EQ(std::count_if(trace().begin(), trace().end(),
                          [](const Seen& s) { return s.msg == WM_MOUSEMOVE; }),
            1);

  // The class cursor is set at WM_SETCURSOR; LoadCursor gives one handle per resource.
  HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
  EXPECT_NE(cross, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, IDC_CROSS), cross);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(5)), nullptr);
  // The call succeeds, yet the shared handle stays usable: the lines below put it in the class and
  // read it back.
  EXPECT_TRUE(DestroyCursor(cross));
  SetClassWord(a, GCW_HCURSOR, vok_handle_value(cross));
  win::inject_mouse_move(40, 40);
  pump();
  EXPECT_EQ(GetCursor(), cross);
  // ShowCursor returns the new display count. It starts at 0, and the second call brings it back
  // there.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST_F(InputTest, CaptionAndBorderDragsMoveAndSize) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{100, 100, 400, 300});
  pump();
  std::vector<MSG> filtered;
  // A hook procedure is a plain function pointer, so its lambda can capture nothing and reaches
  // the local vector through this static pointer. The hook must be removed before the vector goes
  // out of scope.
  static std::vector<MSG>* sink;
  sink = &filtered;
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, [](int code, WPARAM, LPARAM lp) -> LRESULT {
    // The move and size loop retrieves its own messages, so pump() does not return them; the
    // filter hook shows that they passed through. Returning 0 lets the loop handle them as usual.
    if (code == MSGF_MOVE || code == MSGF_SIZE) sink->push_back(*(MSG*)lp);
    return 0;
  }, instance(), GetCurrentTask());
  win::drag_along({{200, 110}, {250, 150}});  // the caption
  pump();
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 140);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_FALSE(filtered.empty());
  // The bottom-right corner: the size follows, down to the minimum tracking size.
  win::drag_along({{r.right - 1, r.bottom - 1}, {r.left + 10, r.bottom - 100}});
  pump();
  RECT s;
  GetWindowRect(a, &s);
  EXPECT_EQ(s.left, 150);
  EXPECT_EQ(s.right - s.left, GetSystemMetrics(SM_CXMINTRACK));
  EXPECT_EQ(s.bottom - s.top, 200 - 99);
  // Esc puts the window back.
  win::inject_mouse_move(200, 150);
  win::inject_mouse_button(win::MouseButton::Left, true);
  win::inject_mouse_move(300, 300);
  win::press_key(VK_ESCAPE);
  win::inject_mouse_button(win::MouseButton::Left, false);
  pump();
  RECT t;
  GetWindowRect(a, &t);
  EXPECT_TRUE(EqualRect(&s, &t));
  UnhookWindowsHookEx(hook);
}

TEST_F(InputTest, ScriptDrivesAModalLoop) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND ok = child(a, 1, RECT{10, 10, 60, 40});
  int result = 0;
  // Notes the release on the child and returns nullopt, so the message still gets its normal
  // handling.
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == ok && m == WM_LBUTTONUP) result = 1;
    return std::nullopt;
  };
  win::Script script;
  // Nothing else clicks the child or posts a quit, so the loop below ends only if both steps run
  // while it waits. The second step needs the result of the first one's click, which fixes their
  // order.
  script
      .when_window(win::FindSpec{"Trace", std::nullopt, false, WORD(1), a, true},
                   [](HWND h) { win::click_window(h); })
      .when([&](const win::IdleInfo&) { return result == 1; }, [] { PostQuitMessage(5); });
  MSG m;
  {
    win::LoopScope modal(win::LoopKind::DialogBox, a);
    while (GetMessage(&m, nullptr, 0, 0)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // GetMessage returns 0 on WM_QUIT and leaves the exit code in wParam.
  EXPECT_EQ(m.wParam, 5);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(result, 1);
}

}  // namespace
