/*
 * Tests how messages leave the task's queue: the order of posted messages, quit and timers, nested
 * loops, idle passes, message filter hooks and broadcasts. The tests post or arm something, then
 * pump with GetMessage or PeekMessage and compare what comes out. Windows answer through the
 * fixture's handler(), and trace() holds what they received. Time is the virtual clock, so timers
 * need no real waiting. Plain callbacks cannot capture locals, so they write to g_fired and
 * g_hook_calls, which the test using them clears first.
 */
#include "user_fixture.h"

using namespace usertest;

namespace {

// Remembers the idle steps a test adds and removes them at teardown. The steps capture locals of
// the test body, which are gone by then, so they are dropped before the fixture's own teardown
// runs.
class QueueTest : public UserTest {
 protected:
  void TearDown() override {
    for (int id : m_steps) win::remove_idle_step(id);
    UserTest::TearDown();
  }
  void step(win::IdleStep s) { m_steps.push_back(win::add_idle_step(std::move(s))); }
  std::vector<int> m_steps;
};

TEST_F(QueueTest, RetrievalOrderAndFilters) {
  HWND a = top("A");
  HWND b = top("B");
  SetTimer(a, 1, 10, nullptr);
  win::clock::advance(10);  // the timer is due, but lowest in priority
  // Quit is asked for before anything is posted, so finding it last below shows that it waits for
  // the posted messages instead of taking its turn.
  PostQuitMessage(3);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(a, WM_CLOSE, 0, 0);

  MSG m;
  // A window and range filter sees a later message; NOREMOVE leaves it.
  ASSERT_TRUE(PeekMessage(&m, a, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_CLOSE));
  EXPECT_FALSE(PeekMessage(&m, a, WM_CREATE, WM_CREATE, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 2));

  // The messages are read but not dispatched. WM_CLOSE therefore never reaches a's procedure, and
  // a and its timer are still alive for the WM_TIMER check.
  std::vector<UINT> order;
  while (GetMessage(&m, nullptr, 0, 0)) order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 2, WM_USER + 1, WM_CLOSE}));
  EXPECT_EQ(m.wParam, 3);  // WM_QUIT comes once no posted message remains, before the timer
  // Reading WM_QUIT used it up, so the next call goes on to the timer, due since the clock
  // advanced.
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(m.hwnd, a);

  // Posting to a bad window fails; hwnd 0 is a task message.
  DestroyWindow(b);
  EXPECT_FALSE(PostMessage(b, WM_USER, 0, 0));
  EXPECT_TRUE(PostMessage(nullptr, WM_USER, 5, 0));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(DispatchMessage(&m), 0);
  // An invalid window filter gives -1, which is not zero: a loop that only tests for nonzero would
  // take it for a message.
  EXPECT_EQ(GetMessage(&m, b, 0, 0), -1);
}

// The outer loop dispatches WM_COMMAND, whose handler runs the inner loop. With the queue empty,
// the first idle pass posts WM_USER and the second posts quit with 9. The inner loop reads that
// quit and posts it again, and the outer loop ends on it with the same 9.
TEST_F(QueueTest, NestedLoopHandsWmQuitOn) {
  HWND a = top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  int inner_dispatched = 0;
  bool inner_saw_quit = false;
  handler() = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_COMMAND) {
      // A modal loop of our own: it reads WM_QUIT and must post it again.
      win::LoopScope scope(win::LoopKind::DialogBox, a);
      MSG m;
      while (true) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
          inner_saw_quit = true;
          // Retrieving WM_QUIT consumed it. Without this second post the outer loop would find no
          // quit and keep waiting.
          PostQuitMessage(int(m.wParam));
          break;
        }
        if (m.message == WM_USER) ++inner_dispatched;
        DispatchMessage(&m);
      }
      return 0;
    }
    return std::nullopt;
  };
  std::vector<win::IdleInfo> idles;
  step([&](const win::IdleInfo& i) {
    idles.push_back(i);
    // The entry is pushed before this test, so a size of 1 means the first pass.
    if (i.kind == win::LoopKind::DialogBox && idles.size() == 1) {
      PostMessage(a, WM_USER, 0, 0);
      return true;
    }
    if (i.kind == win::LoopKind::DialogBox) {
      PostQuitMessage(9);
      return true;
    }
    return false;
  });
  PostMessage(a, WM_COMMAND, 100, 0);
  MSG m;
  int outer = 0;
  while (GetMessage(&m, nullptr, 0, 0)) {
    if (m.message == WM_COMMAND) ++outer;
    DispatchMessage(&m);
  }
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner_dispatched, 1);
  EXPECT_TRUE(inner_saw_quit);
  EXPECT_EQ(m.wParam, 9);
  ASSERT_GE(idles.size(), 2u);
  EXPECT_EQ(idles[0].depth, 1);
  EXPECT_EQ(idles[0].modal, a);
  // The scope ended when the handler returned, so the depth of 1 seen by the idle steps is back to
  // 0.
  EXPECT_EQ(win::current_loop().depth, 0);
}

// With no message and no timer, GetMessage would wait forever. After the set number of idle passes
// the stuck handler runs, and the quit it posts is what makes GetMessage return FALSE.
TEST_F(QueueTest, StuckLoopCallsTheHandlerInsteadOfHanging) {
  int calls = 0;
  win::set_stuck_limit(5);
  win::set_stuck_handler([&](const win::IdleInfo& i) {
    ++calls;
    EXPECT_GE(i.idle_count, 4u);
    PostQuitMessage(1);
  });
  MSG m;
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(calls, 1);
  // PeekMessage never waits: one idle pass, then FALSE.
  int passes = 0;
  step([&](const win::IdleInfo& i) {
    EXPECT_EQ(i.kind, win::LoopKind::Peek);
    ++passes;
    return false;
  });
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(passes, 1);
}

struct Fired {
  HWND hwnd;
  UINT id;
  DWORD time;
};
std::vector<Fired> g_fired;
void CALLBACK record_timer(HWND h, UINT, UINT id, DWORD t) { g_fired.push_back({h, id, t}); }

TEST_F(QueueTest, TimersFireInDueOrderOnTheVirtualClock) {
  g_fired.clear();
  win::clock::set_auto(false);
  uint32_t t0 = win::clock::now_ms();
  // Without a window the id argument is ignored and a new id is returned, so the result must be
  // kept for KillTimer. Both timers are due at 300, and slow, set first, is expected first.
  UINT slow = SetTimer(nullptr, 0, 300, record_timer);
  UINT fast = SetTimer(nullptr, 0, 100, record_timer);
  EXPECT_NE(slow, 0u);
  EXPECT_NE(fast, 0u);
  EXPECT_NE(slow, fast);
  MSG m;
  while (g_fired.size() < 5 && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  std::vector<std::pair<UINT, uint32_t>> got;
  for (const Fired& f : g_fired) got.push_back({f.id, f.time - t0});
  EXPECT_EQ(got, (std::vector<std::pair<UINT, uint32_t>>{
                     {fast, 100}, {fast, 200}, {slow, 300}, {fast, 300}, {fast, 400}}));
  EXPECT_EQ(g_fired[0].hwnd, nullptr);

  // Missed periods collapse into one; the next comes at the next multiple from SetTimer.
  g_fired.clear();
  KillTimer(nullptr, slow);
  // The last firing was at 400, so this jump passes ten periods of fast, 500 to 1400, yet only one
  // WM_TIMER may come.
  win::clock::advance(1000);
  int timers = 0;
  while (PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    ++timers;
    DispatchMessage(&m);
    // Ends the loop at the fourth message, so a timer that kept firing would fail the count
    // instead of hanging the test.
    if (timers > 3) break;
  }
  EXPECT_EQ(timers, 1);
  EXPECT_FALSE(KillTimer(nullptr, slow));
  EXPECT_TRUE(KillTimer(nullptr, fast));
}

TEST_F(QueueTest, WindowTimersLimitAndKillInsideTheProcedure) {
  HWND a = top("A");
  EXPECT_EQ(SetTimer(a, 7, 50, nullptr), 7u);
  EXPECT_EQ(SetTimer(a, 7, 20, nullptr), 7u);  // replaces its own timer 7
  EXPECT_EQ(win::timers_alive(), 1);
  int ticks = 0;
  handler() = [&](HWND h, UINT msg, WPARAM id, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_TIMER) {
      ++ticks;
      EXPECT_EQ(h, a);
      EXPECT_EQ(id, 7);
      KillTimer(h, UINT(id));  // allowed inside the handler
      PostQuitMessage(0);
      return 0;
    }
    return std::nullopt;
  };
  uint32_t before = win::clock::now_ms();
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  EXPECT_EQ(ticks, 1);
  EXPECT_GE(win::clock::now_ms() - before, 20u);
  // Killing the timer inside its own message leaves no further WM_TIMER behind.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));

  // The pool: the limit refuses, killing frees; a window's timers die with it.
  win::set_timer_limit(2);
  EXPECT_NE(SetTimer(a, 1, 10000, nullptr), 0u);
  EXPECT_NE(SetTimer(nullptr, 0, 10000, record_timer), 0u);
  // Timer 1 of a and the windowless timer already fill the limit of 2.
  EXPECT_EQ(SetTimer(a, 2, 10000, nullptr), 0u);
  EXPECT_EQ(SetTimer(a, 1, 500, nullptr), 1u);  // replacing needs no new one
  DestroyWindow(a);
  // Timer 1 went with a, and the windowless one remains.
  EXPECT_EQ(win::timers_alive(), 1);
  EXPECT_EQ(SetTimer(a, 3, 10, nullptr), 0u);  // a bad window
}

LRESULT CALLBACK eat_chars(int code, WPARAM wp, LPARAM lp);
// Each hook procedure needs its own handle to pass a call on, so the handles live where both
// procedures can reach them.
HHOOK g_first, g_second;
std::vector<std::string> g_hook_calls;
// Returns nonzero to swallow WM_CHAR from a dialog box and passes everything else down the chain.
// For a message filter hook, lp points to the MSG.
LRESULT CALLBACK eat_chars(int code, WPARAM wp, LPARAM lp) {
  g_hook_calls.push_back("first");
  auto* m = (MSG*)lp;
  if (code == MSGF_DIALOGBOX && m->message == WM_CHAR) return 1;
  return CallNextHookEx(g_first, code, wp, lp);
}
LRESULT CALLBACK newer(int code, WPARAM wp, LPARAM lp) {
  g_hook_calls.push_back("second");
  return CallNextHookEx(g_second, code, wp, lp);
}

TEST_F(QueueTest, MessageFilterHooksChainNewestFirst) {
  g_hook_calls.clear();
  g_first = SetWindowsHookEx(WH_MSGFILTER, eat_chars, instance(), GetCurrentTask());
  g_second = SetWindowsHookEx(WH_MSGFILTER, newer, instance(), GetCurrentTask());
  ASSERT_NE(g_first, nullptr);
  EXPECT_NE(g_first, g_second);
  MSG ch{nullptr, WM_CHAR, 'a', 0, 0, {}};
  MSG key{nullptr, WM_KEYDOWN, 'A', 0, 0, {}};
  // Each of these three calls runs newer and then eat_chars, which gives the six entries counted
  // below. Only a WM_CHAR with the dialog box code is swallowed.
  EXPECT_TRUE(CallMsgFilter(&ch, MSGF_DIALOGBOX));
  EXPECT_FALSE(CallMsgFilter(&key, MSGF_DIALOGBOX));
  EXPECT_FALSE(CallMsgFilter(&ch, MSGF_MENU));
  EXPECT_EQ(g_hook_calls.size(), 6u);
  EXPECT_EQ(g_hook_calls[0], "second");
  EXPECT_EQ(SetWindowsHookEx(WH_KEYBOARD, newer, instance(), nullptr), nullptr);
  EXPECT_TRUE(UnhookWindowsHookEx(g_second));
  EXPECT_FALSE(UnhookWindowsHookEx(g_second));
  EXPECT_TRUE(UnhookWindowsHookEx(g_first));
  // The same message that was swallowed above now passes, since both hooks are gone.
  EXPECT_FALSE(CallMsgFilter(&ch, MSGF_DIALOGBOX));
}

TEST_F(QueueTest, BroadcastsAndRegisteredMessages) {
  HWND a = top("A");
  HWND b = top("B");
  HWND c = child(a, 1, RECT{0, 0, 5, 5});
  UINT um = RegisterWindowMessage("VokNotify");
  EXPECT_GE(um, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("voknotify"), um);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  // Drops the messages from creating the windows, so only the broadcast is compared.
  trace().clear();
  EXPECT_EQ(SendMessage(HWND_BROADCAST, um, 1, 2), 0);
  std::vector<HWND> got;
  for (const Seen& s : trace()) got.push_back(s.hwnd);
  EXPECT_EQ(got, (std::vector<HWND>{b, a}));  // top-level windows in z-order, no children
  EXPECT_TRUE(PostMessage(HWND_BROADCAST, um, 0, 0));
  MSG m;
  int posted = 0;
  // The filter from um to um takes only the broadcast copies, one each for a and b.
  while (PeekMessage(&m, nullptr, um, um, PM_REMOVE)) {
    EXPECT_NE(m.hwnd, c);
    ++posted;
  }
  EXPECT_EQ(posted, 2);
  EXPECT_FALSE(InSendMessage());
  PostMessage(a, WM_USER, 0, 0);
  GetMessage(&m, nullptr, 0, 0);
  EXPECT_EQ(GetMessageTime(), LONG(m.time));
}

}  // namespace
