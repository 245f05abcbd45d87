/*
 * Checks which window ends up active, focused, capturing or visible, and which messages it gets on
 * the way. A test builds windows with the fixture's top() and child(), clears the trace just
 * before the step it looks at, acts, then compares the recorded messages with an expected list.
 * Creating a window sends messages too, so the clear has to come after it. Where a test sets
 * handler() to a lambda that refers to its locals, it removes the lambda again before the test
 * ends.
 */
#include "user_fixture.h"

using namespace usertest;
using Lines = std::vector<std::string>;

namespace {

class ActivationTest : public UserTest {};

TEST_F(ActivationTest, SetActiveWindowSequenceAndRaiseFlags) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = top("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND p = top("P", WS_POPUP | WS_VISIBLE, a);  // owned by A
  // A new visible top-level window takes the activation, so the last one made is active.
  ASSERT_EQ(GetActiveWindow(), p);
  SetActiveWindow(b);
  trace().clear();
  EXPECT_EQ(SetActiveWindow(a), b);
  // The losing window hears first, then A is raised, and the focus moves last. 0x3 is SWP_NOSIZE |
  // SWP_NOMOVE; P follows its owner up with 0x13, which adds SWP_NOACTIVATE so that the raise does
  // not activate it.
  EXPECT_EQ(names({{a, "A"}, {b, "B"}, {p, "P"}}),
            (Lines{"B NCACTIVATE", "B ACTIVATE", "A POSCHANGING 0x3", "P ERASEBKGND",
                   "A POSCHANGED 0x3", "P POSCHANGING 0x13", "P POSCHANGED 0x13", "A NCACTIVATE",
                   "A ACTIVATE", "B KILLFOCUS", "A SETFOCUS"}));
  // Indexes the raw trace, so it matches "B ACTIVATE" only while no message left out by names()
  // comes before it.
  const Seen& deact = trace()[1];
  EXPECT_EQ(deact.wp, WA_INACTIVE);
  EXPECT_EQ(LOWORD(deact.lp), vok_handle_value(a));
  // P stays above its owner even though A is the active one.
  EXPECT_EQ(GetTopWindow(nullptr), p);
  EXPECT_EQ(GetWindow(p, GW_HWNDNEXT), a);

  // Activating the owned popup brings its owner up under it.
  SetActiveWindow(b);
  trace().clear();
  SetActiveWindow(p);
  Lines got = names({{a, "A"}, {p, "P"}});
  EXPECT_EQ(got[0], "P POSCHANGING 0x3");
  EXPECT_EQ(got[1], "P ERASEBKGND") << "what it gained is erased before the move returns";
  EXPECT_EQ(got[3], "A POSCHANGING 0x13");
  EXPECT_EQ(GetTopWindow(nullptr), p);
  EXPECT_EQ(GetWindow(p, GW_HWNDNEXT), a);

  // Nothing happens when it is already active; a child maps to its top-level window.
  trace().clear();
  HWND c = child(p, 1, RECT{0, 0, 5, 5});
  trace().clear();
  // The child stands for P, which is active already, so P is returned and no message is sent.
  EXPECT_EQ(SetActiveWindow(c), p);
  EXPECT_TRUE(trace().empty());
}

TEST_F(ActivationTest, ActivationPassesToTheOwnerThenTheTopWindow) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = top("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND d = top("D", WS_POPUP | WS_VISIBLE, a);
  EXPECT_EQ(GetActiveWindow(), d);
  DestroyWindow(d);
  EXPECT_EQ(GetActiveWindow(), a);  // the owner, though B is above it
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), b);
  // With D destroyed, A hidden and B disabled, no window is left to take over from E.
  EnableWindow(b, FALSE);
  HWND e = top("E", WS_POPUP | WS_VISIBLE, b);
  trace().clear();
  DestroyWindow(e);  // the owner is disabled and nothing else can take it
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  Lines got = names({{b, "B"}});
  EXPECT_NE(std::find(got.begin(), got.end(), "B ACTIVATEAPP"), got.end());
  // A program may activate a disabled window.
  SetActiveWindow(b);
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(ActivationTest, ShowMoveAndSizeFlags) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Made without WS_VISIBLE, so that the first case really shows it.
  HWND c = child(a, 1, RECT{0, 0, 40, 40}, WS_CHILD);
  struct Case {
    const char* what;
    std::function<void()> act;
    HWND hwnd;
    UINT flags;
  };
  // The cases run in this order and build on each other. 0x53 is SWP_SHOWWINDOW (0x40) with 0x13,
  // 0x93 is SWP_HIDEWINDOW (0x80) with 0x13. A move has 0x14, SWP_NOACTIVATE | SWP_NOZORDER, and
  // without repaint SWP_NOREDRAW (8) makes it 0x1C. Hiding the active top-level window gives 0x83,
  // without SWP_NOACTIVATE.
  std::vector<Case> cases = {
      {"child show", [&] { ShowWindow(c, SW_SHOW); }, c, 0x53},
      {"child hide", [&] { ShowWindow(c, SW_HIDE); }, c, 0x93},
      {"move", [&] { MoveWindow(a, 20, 20, 300, 200, TRUE); }, a, 0x14},
      {"move no repaint", [&] { MoveWindow(a, 30, 20, 300, 200, FALSE); }, a, 0x1C},
      {"hide", [&] { ShowWindow(a, SW_HIDE); }, a, 0x83},
      {"show not activating", [&] { ShowWindow(a, SW_SHOWNA); }, a, 0x53},
  };
  for (const Case& k : cases) {
    trace().clear();
    k.act();
    bool found = false;
    for (const Seen& s : trace())
      if (s.hwnd == k.hwnd && s.msg == WM_WINDOWPOSCHANGING) {
        // Only the first position message of the window is compared; later ones may carry other
        // flags.
        EXPECT_EQ(s.pos_flags, k.flags) << k.what;
        found = true;
        break;
      }
    EXPECT_TRUE(found) << k.what;
  }
  // WM_MOVE only when the client origin moved, WM_SIZE only when the size changed.
  trace().clear();
  // The "move no repaint" case left the window at exactly this place and size, so only the pair of
  // position messages is sent.
  MoveWindow(a, 30, 20, 300, 200, TRUE);
  EXPECT_EQ(names({{a, "A"}}), (Lines{"A POSCHANGING 0x14", "A POSCHANGED 0x14"}));
  trace().clear();
  MoveWindow(a, 30, 25, 300, 200, TRUE);
  EXPECT_EQ(names({{a, "A"}}),
            (Lines{"A POSCHANGING 0x14", "A NCPAINT", "A ERASEBKGND", "A POSCHANGED 0x14",
                   "A MOVE"}));
  trace().clear();
  // Only the width changes, from 300 to 320, so the size limits and the client area are asked for
  // again and WM_SIZE replaces WM_MOVE.
  MoveWindow(a, 30, 25, 320, 200, TRUE);
  EXPECT_EQ(names({{a, "A"}}), (Lines{"A POSCHANGING 0x14", "A GETMINMAXINFO", "A NCCALCSIZE",
                                     "A NCPAINT", "A ERASEBKGND", "A POSCHANGED 0x14", "A SIZE"}));
  // A WM_MOVE handler moving the window to the same place does not recurse.
  int moves = 0;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The window is already at the new place when WM_MOVE arrives, so the inner call moves nothing
    // and sends no further WM_MOVE. The limit of 5 keeps a failure from recursing without end.
    if (h == a && m == WM_MOVE && ++moves < 5) MoveWindow(a, 40, 40, 320, 200, FALSE);
    return std::nullopt;
  };
  MoveWindow(a, 40, 40, 320, 200, TRUE);
  EXPECT_EQ(moves, 1);
  handler() = nullptr;

  // A handler may change the position it is asked for.
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    // The lParam points to the mover's own WINDOWPOS, so the 77 asked for becomes 0. Returning
    // nullopt still lets DefWindowProc see the message.
    if (h == a && m == WM_WINDOWPOSCHANGING) ((WINDOWPOS*)lp)->x = 0;
    return std::nullopt;
  };
  MoveWindow(a, 77, 40, 320, 200, TRUE);
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 0);
  handler() = nullptr;

  // ShowWindow answers whether it was visible; WM_SHOWWINDOW only on a change.
  EXPECT_TRUE(ShowWindow(a, SW_SHOW));
  trace().clear();
  EXPECT_TRUE(ShowWindow(a, SW_SHOW));
  EXPECT_EQ(std::count_if(trace().begin(), trace().end(),
                          [](const Seen& s) { return s.msg == WM_SHOWWINDOW; }),
            0);
  // The child was hidden before, so the answer is FALSE; a null window gives FALSE as well.
  EXPECT_FALSE(ShowWindow(c, SW_HIDE));
  EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
}

TEST_F(ActivationTest, MaximiseMinimiseRestoreAndPlacement) {
  // A starts hidden and goes straight to maximised, while its owned popup is visible from the
  // start.
  HWND a = top("A", WS_OVERLAPPEDWINDOW, nullptr, RECT{50, 50, 450, 350});
  HWND o = top("O", WS_POPUP | WS_VISIBLE, a, RECT{60, 60, 100, 100});
  trace().clear();
  ShowWindow(a, SW_SHOWMAXIMIZED);
  bool maximised_size = false;
  for (const Seen& s : trace()) {
    // Each WM_SIZE overwrites the flag, so the last one has to say SIZE_MAXIMIZED.
    if (s.hwnd == a && s.msg == WM_SIZE) maximised_size = s.wp == SIZE_MAXIMIZED;
    // Apart from moves that show the window, only the plain raises 0x3 and 0x13 are allowed here.
    if (s.hwnd == a && s.msg == WM_WINDOWPOSCHANGING && !(s.pos_flags & SWP_SHOWWINDOW) &&
        s.pos_flags != 0x3 && s.pos_flags != 0x13)
      ADD_FAILURE() << "unexpected flags";
  }
  EXPECT_TRUE(maximised_size);
  WINDOWPLACEMENT wp{};
  ASSERT_TRUE(GetWindowPlacement(a, &wp));
  // 22 bytes is the structure with 16-bit fields: 6 for three UINTs, 8 for two POINTs and 8 for
  // the RECT. With 32-bit fields it would be 44, the length refused below.
  EXPECT_EQ(wp.length, 22u);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
  // The normal position keeps the rectangle from before the window was maximised.
  EXPECT_EQ(wp.rcNormalPosition.left, 50);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 350);

  ShowWindow(a, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(a));
  EXPECT_FALSE(IsWindowVisible(o));  // owned popups hide with their owner
  ShowWindow(a, SW_RESTORE);
  EXPECT_FALSE(IsIconic(a));
  EXPECT_FALSE(IsZoomed(a));
  EXPECT_TRUE(IsWindowVisible(o));
  RECT r;
  GetWindowRect(a, &r);
  // Restoring ends at the normal rectangle, 50 to 450, although the window was maximised before it
  // was minimised.
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.right, 450);

  // A placement of the wrong length is refused; a good one moves and shows.
  ShowWindow(a, SW_HIDE);
  wp.length = 44;
  wp.showCmd = SW_SHOWNORMAL;
  wp.rcNormalPosition = RECT{10, 10, 210, 110};
  EXPECT_FALSE(SetWindowPlacement(a, &wp));
  wp.length = 22;
  EXPECT_TRUE(SetWindowPlacement(a, &wp));
  GetWindowRect(a, &r);
  EXPECT_EQ(r.right, 210);
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(ActivationTest, FocusChangesAndNesting) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c1 = child(a, 1, RECT{0, 0, 10, 10});
  HWND c2 = child(a, 2, RECT{10, 0, 20, 10});
  HWND c3 = child(a, 3, RECT{20, 0, 30, 10});
  // Activating A also gave it the focus, so A is the previous holder returned here.
  EXPECT_EQ(SetFocus(c1), a);
  trace().clear();
  EXPECT_EQ(SetFocus(c1), c1);
  EXPECT_TRUE(trace().empty());  // unchanged: no messages

  // A SetFocus inside WM_KILLFOCUS completes; the outer call sends nothing more.
  bool once = false;
  // C1 still holds the focus while it handles WM_KILLFOCUS, so the inner SetFocus sends it a
  // second one; the flag stops that one from nesting again. When the outer call resumes it finds
  // that the focus has moved, and C2 gets nothing.
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == c1 && m == WM_KILLFOCUS && !once) {
      once = true;
      SetFocus(c3);
    }
    return std::nullopt;
  };
  SetFocus(c2);
  handler() = nullptr;
  EXPECT_EQ(GetFocus(), c3);
  EXPECT_EQ(names({{c1, "C1"}, {c2, "C2"}, {c3, "C3"}}),
            (Lines{"C1 KILLFOCUS", "C1 KILLFOCUS", "C3 SETFOCUS"}));

  // Disabling the focus window leaves no focus; hiding it gives the focus to its parent.
  EnableWindow(c3, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  // EnableWindow answers whether the window was disabled before the call: TRUE here, FALSE on the
  // next line.
  EXPECT_TRUE(EnableWindow(c3, TRUE));
  EXPECT_FALSE(EnableWindow(c3, TRUE));
  SetFocus(c2);
  ShowWindow(c2, SW_HIDE);
  EXPECT_EQ(GetFocus(), a);

  // SetFocus into an inactive window activates it first.
  HWND b = top("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(GetActiveWindow(), b);
  SetFocus(c1);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), c1);
  // Clearing the focus does not change the activation.
  SetFocus(nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(ActivationTest, ASecondTaskInTheProcess) {
  HWND mine = top("Mine", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Any distinct handle value will do for the second task. It is the current task only while the
  // TaskScope lives, so the window made inside the block belongs to it.
  HTASK peer = vok_make_handle<HTASK>(0x4321);
  HWND theirs;
  {
    win::TaskScope scope(peer);
    theirs = top("Peer", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), theirs);
  }
  EXPECT_EQ(GetWindowTask(theirs), peer);
  EXPECT_EQ(GetActiveWindow(), nullptr);  // our task is not active
  trace().clear();
  // Activation crosses from one task to the other: the window losing it is told first with FALSE,
  // then ours with TRUE. The low word of lParam names the other task.
  SetActiveWindow(mine);
  EXPECT_EQ(GetActiveWindow(), mine);
  std::vector<std::pair<HWND, WPARAM>> apps;
  for (const Seen& s : trace())
    if (s.msg == WM_ACTIVATEAPP) {
      apps.push_back({s.hwnd, s.wp});
      EXPECT_EQ(LOWORD(s.lp), s.hwnd == theirs ? vok_handle_value(GetWindowTask(mine))
                                               : vok_handle_value(peer));
    }
  EXPECT_EQ(apps, (std::vector<std::pair<HWND, WPARAM>>{{theirs, FALSE}, {mine, TRUE}}));
  int count = 0;
  // The callback captures nothing, so that it converts to a plain function pointer; the counter
  // travels through the LPARAM. TRUE asks for the next window.
  EnumTaskWindows(peer, [](HWND, LPARAM p) -> BOOL {
    ++*(int*)p;
    return TRUE;
  }, (LPARAM)&count);
  EXPECT_EQ(count, 1);
}

TEST_F(ActivationTest, CaptureAndEnable) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = child(a, 1, RECT{0, 0, 10, 10});
  // SetCapture returns the previous holder, null at first.
  EXPECT_EQ(SetCapture(c), nullptr);
  EXPECT_EQ(SetCapture(a), c);
  EXPECT_EQ(GetCapture(), a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetCapture(), a);  // a hidden holder keeps it
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  // Unlike hiding, destroying the holder releases the capture.
  SetCapture(c);
  DestroyWindow(c);
  EXPECT_EQ(GetCapture(), nullptr);
  trace().clear();
  EXPECT_FALSE(EnableWindow(a, FALSE));
  EXPECT_TRUE(EnableWindow(a, FALSE));  // already disabled: no second WM_ENABLE
  EXPECT_EQ(names({{a, "A"}}), (Lines{"A ENABLE"}));
  EXPECT_FALSE(IsWindowEnabled(a));
}

}  // namespace
