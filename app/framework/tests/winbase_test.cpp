#include <gtest/gtest.h>

#include <vector>

#include "winbase.h"
#include "winplat/clock.h"
#include "winplat/machine.h"
#include "winplat/user.h"

namespace {

HINSTANCE Instance() { return vok_make_handle<HINSTANCE>(0x1234); }

// A registered window of class "FwTest" that records the messages its object receives.
class TTestWnd : public TMainWnd {
 public:
  explicit TTestWnd(short autoDelete = 0, bool fail = false) : TMainWnd(autoDelete), fail(fail) {}
  ~TTestWnd() override { ++destroyed; }
  short Register() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = GenericWndProc;
    wc.hInstance = Instance();
    wc.lpszClassName = "FwTest";
    return RegisterClass(&wc) ? 1 : (GetClassInfo(Instance(), "FwTest", &wc) ? 1 : 0);
  }
  short Create() override {
    if (fail) return SW_SHOWNORMAL;
    HWND h = CreateWindow("FwTest", "Test", style, 0, 0, 200, 100, 0, 0, Instance(), 0);
    firstHandle = h;
    return SW_SHOWNORMAL;
  }
  LRESULT wndProc(UINT m, WPARAM wp, LPARAM lp) override {
    messages.push_back(m);
    if (m == WM_USER + 1) Destroy();  // destroying itself inside its own wndProc
    return TMainWnd::wndProc(m, wp, lp);
  }
  bool fail;
  DWORD style = WS_OVERLAPPEDWINDOW;
  HWND firstHandle = 0;
  std::vector<UINT> messages;
  static int destroyed;
};
int TTestWnd::destroyed = 0;

class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    win::reset_machine();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    TTestWnd::destroyed = 0;
  }
  void TearDown() override {
    DestroyAllWindows();
    win::reset_user();
    win::clock::reset_clock();
    win::reset_machine();
  }
};

TEST_F(Framework, ObjectsBindAtTheFirstMessage) {
  TTestWnd w;
  ASSERT_EQ(w.Open(1), 1);
  EXPECT_EQ(w.GetHandle(), w.firstHandle);
  ASSERT_FALSE(w.messages.empty());
  EXPECT_EQ(w.messages.front(), UINT(WM_GETMINMAXINFO));  // before CreateWindow returned
  EXPECT_TRUE(IsWindowVisible(w.GetHandle()));
  EXPECT_EQ(FrameworkState() & FW_BINDING, 0);

  // A window of another class created meanwhile never reaches the object.
  size_t before = w.messages.size();
  HWND other = CreateWindow("FwTest", "Other", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, Instance(), 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(w.messages.size(), before);
  DestroyWindow(other);

  EXPECT_EQ(w.Destroy(), 1);
  EXPECT_EQ(w.GetHandle(), nullptr);
  EXPECT_EQ(w.Destroy(), 0);
  EXPECT_EQ(TTestWnd::destroyed, 0);  // a static object is never deleted
}

TEST_F(Framework, AFailedCreationLeavesNoTrace) {
  TTestWnd w(1, true);
  EXPECT_EQ(w.Open(1), 0);
  EXPECT_EQ(w.GetHandle(), nullptr);
  EXPECT_EQ(FrameworkState() & FW_BINDING, 0);
  TTestWnd good;
  ASSERT_EQ(good.Open(1), 1);  // the next window binds to its own object
  EXPECT_EQ(good.GetHandle(), good.firstHandle);
}

TEST_F(Framework, HeapWindowsAreDeletedAtTheNextMessage) {
  auto* w = new TTestWnd(1);
  ASSERT_EQ(IsHeapObject(w), 1);
  ASSERT_EQ(w->Open(1), 1);
  SendMessage(w->GetHandle(), WM_USER + 1, 0, 0);  // destroys itself inside wndProc
  EXPECT_EQ(TTestWnd::destroyed, 0);
  EXPECT_TRUE(FrameworkState() & FW_DELETING);
  TTestWnd other;
  ASSERT_EQ(other.Open(1), 1);  // its messages run the pending deletion
  EXPECT_EQ(TTestWnd::destroyed, 1);
  EXPECT_EQ(FrameworkState() & FW_DELETING, 0);

  TTestWnd onStack(1);
  EXPECT_EQ(IsHeapObject(&onStack), 0);
}

TEST_F(Framework, MessageLoopReturnsTheQuitCode) {
  TTestWnd w;
  ASSERT_EQ(w.Open(1), 1);
  PostMessage(w.GetHandle(), WM_USER + 2, 0, 0);
  PostQuitMessage(7);
  EXPECT_EQ(w.RunMessageLoop(), 7);
  EXPECT_EQ(w.messages.back(), UINT(WM_USER + 2));
}

TEST_F(Framework, PlacementAndFlags) {
  TTestWnd w;
  w.style = WS_POPUP;
  ASSERT_EQ(w.Open(1), 1);
  MoveWindow(w.GetHandle(), 0, 0, 200, 100, FALSE);
  w.CenterOnScreen();
  RECT r;
  GetWindowRect(w.GetHandle(), &r);
  EXPECT_EQ(r.left, 304);  // (800 - 200) / 2 + 4, rounded down to a multiple of 8
  EXPECT_EQ(r.top, 250);

  MoveWindow(w.GetHandle(), 0, 0, 40, 20, FALSE);
  const struct {
    short anchor;
    int x, y;
  } cases[] = {{6, 60, 280}, {1, 80, 300}, {2, 60, 300}, {3, 80, 290}, {4, 100, 280}, {5, 80, 280}};
  for (auto c : cases) {
    w.MoveToPoint(MAKELONG(101, 301), c.anchor);
    GetWindowRect(w.GetHandle(), &r);
    EXPECT_EQ(r.left, c.x) << c.anchor;
    EXPECT_EQ(r.top, c.y) << c.anchor;
  }

  WORD word = 0x5;
  EXPECT_EQ(SetFlagBits(0x6, 1, &word), DWORD(MAKELONG(0x4, 0x6)));
  EXPECT_EQ(word, 0x7);
  EXPECT_EQ(SetFlagBits(0x3, 0, &word), DWORD(MAKELONG(0x3, 0x3)));
  EXPECT_EQ(word, 0x4);
}

}  // namespace
