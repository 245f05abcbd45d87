/*
 * Tests record and set locks on exclusive and shared bases, and the idle timer that lock clients
 * pass between them. Time is virtual and moves only through Tick(), which advances the clock and
 * dispatches the queued messages. These reach OwnerProc, which notes them in Received() for the
 * tests to compare. Message boxes and the warning sound are caught by hooks.
 */
#include "dblock.h"
#include "dbtest.h"
#include "vokres.h"
#include "winplat/clock.h"
#include "winplat/user.h"

namespace {

struct Got {
  HWND w;
  UINT msg;
  WPARAM wp;
};
// The window procedure has no access to the fixture, so both sides share this list.
std::vector<Got>& Received() {
  static std::vector<Got> v;
  return v;
}
LRESULT CALLBACK OwnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // Other messages, such as those sent while a window is created, stay out of the list but still
  // get default handling.
  if (msg == UM_LOCKTICK || msg == UM_LOCKTIMEOUT || msg == WM_COMMAND)
    Received().push_back({w, msg, wp});
  return DefWindowProc(w, msg, wp, lp);
}
int warnings = 0;

class Locks : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    // With automatic advance off, the number of ticks in a test is exact.
    win::clock::set_auto(false);
    win::reset_user();
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "LockOwner";
    ASSERT_NE(RegisterClass(&wc), 0);
    Received().clear();
    ShownBoxes().clear();
    warnings = 0;
    DbUi.messageBox = RecordBox;
    DbUi.playWarning = [] { ++warnings; };
  }
  // The box handle is cleared because a test may have stored one of its own windows there, and a
  // later test must not find it. Closing the task also closes the database opened on it.
  void TearDown() override {
    *TLockClient::MessageBoxHandle() = 0;
    UserTask.Close();
    win::reset_user();
    win::clock::reset_clock();
    DbTest::TearDown();
  }
  HWND Owner() {
    return CreateWindow("LockOwner", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, hInst,
                        nullptr);
  }
  // The user base opened shared, as no caller of the program does.
  void OpenShared() {
    MakeBase("VOK/DB", UserBaseSchema());
    ASSERT_EQ(UserTask.Open(), 0);
    UserDb.SetName("usr_db");
    UserDb.SetDirectory("C:\\VOK\\DB");
    ASSERT_EQ(UserDb.Open("s"), 0);
  }
  // One 30-second tick of the clock, its messages dispatched.
  void Tick() {
    // Ten such steps make 300 seconds, the 5 minutes named in the timer's message. Advancing alone
    // would leave the messages queued, so the loop runs until none is left.
    win::clock::advance(30000);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  std::vector<WPARAM> Ticks(HWND w) {
    std::vector<WPARAM> out;
    for (const Got& g : Received())
      if (g.w == w && g.msg == UM_LOCKTICK) out.push_back(g.wp);
    return out;
  }
};

TEST_F(Locks, ExclusiveBaseGrantsEverythingAndRunsNoTimer) {
  OpenUserBase();
  TLockClient c(IDS_DATABASE, Owner());
  // Start() succeeds without a timer here, so TRUE does not mean that the client is running.
  EXPECT_TRUE(c.Start());
  EXPECT_FALSE(c.IsRunning());
  EXPECT_EQ(TLockClient::Head(), nullptr);
  EXPECT_TRUE(ShownBoxes().empty());
  // Every lock answers 0, also one the task holds already.
  EXPECT_EQ(LockWait(UserDb, LS_RECORD, SAVED_LIST, 'w'), 0);
  EXPECT_EQ(LockWait(UserDb, LS_RECORD, SAVED_LIST, 'r'), 0);
  EXPECT_EQ(LockWait(UserDb, LS_SET, SAVED_LIST_CHUNKS, 'x'), 0);
  EXPECT_EQ(LockWait(UserDb, LS_KEY, SAVED_LIST_KEY, 'w'), 0);
  VS_LOCKREQ group[2] = {{SAVED_LIST, 'w'}, {SAVED_LIST_CHUNK, 'w'}};
  EXPECT_EQ(LockGroupWait(UserDb, 2, group), 0);
}

TEST_F(Locks, ReadersTryOnceAndUseWhatTheyHold) {
  OpenShared();
  VS_TASK other{};
  ASSERT_EQ(VsTaskOpen(&other), 0);
  ASSERT_EQ(VsOpen((m_root / "C/VOK/DB/usr_db").c_str(), "s", &other), 0);
  ASSERT_EQ(VsRecLock(SAVED_LIST, 'w', &other, 0), 0);
  // Starts as TRUE so that the FALSE expected below must have been written by the call.
  BOOL taken = TRUE;
  EXPECT_EQ(ReadLockIfFree(UserDb, LS_RECORD, SAVED_LIST, &taken), VS_LOCKED);
  EXPECT_FALSE(taken);
  ASSERT_EQ(VsRecFree(SAVED_LIST, &other, 0), 0);
  EXPECT_EQ(ReadLockIfFree(UserDb, LS_RECORD, SAVED_LIST, &taken), 0);
  EXPECT_TRUE(taken);
  // Held already: used as it is, not taken again.
  EXPECT_EQ(ReadLockIfFree(UserDb, LS_RECORD, SAVED_LIST, &taken), 0);
  // FALSE tells the caller that the lock was held before. A caller that frees only what it took
  // leaves the earlier holder's lock in place.
  EXPECT_FALSE(taken);
  // The other task now waits for it.
  EXPECT_EQ(VsRecLock(SAVED_LIST, 'w', &other, 0), VS_LOCKED);
  // One free is enough after two successful calls, since the second took nothing.
  EXPECT_EQ(FreeLock(UserDb, LS_RECORD, SAVED_LIST), 0);
  EXPECT_EQ(VsRecLock(SAVED_LIST, 'w', &other, 0), 0);
  (void)VsCloseDb(&other, 0);
  (void)VsTaskClose(&other);
}

// The lock letter picks the sentence, 'w' for updating and 'r' or 'x' for access, and the kind
// supplies the subject.
TEST_F(Locks, RefusedLockMessages) {
  const struct {
    WORD kind;
    char lock;
    const char* text;
  } cases[] = {
      {IDS_KIND_LAYERS, 'w', "Updating of information related to layers cannot be done presently!"},
      {IDS_KIND_LAYERS, 'x', "Information related to layers is temporarily inaccessible!"},
      {IDS_KIND_BITMAPS, 'r', "Information related to bitmaps is temporarily inaccessible!"},
      {IDS_DATABASE, 'w', "Updating of information related to Data Base cannot be done presently!"},
  };
  for (auto c : cases) {
    ShownBoxes().clear();
    EXPECT_EQ(LockFailedMessage(c.kind, c.lock), IDOK);
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].text, c.text);
    EXPECT_EQ(ShownBoxes()[0].caption, "Data Base");
    EXPECT_EQ(ShownBoxes()[0].style, UINT(MB_ICONINFORMATION));
  }
}

TEST_F(Locks, TimerPassesBetweenClientsAndTimesOut) {
  OpenShared();
  // Two owners, and a third window that plays an open message box.
  HWND w1 = Owner(), w2 = Owner(), box = Owner();
  TLockClient first(IDS_KIND_NOTES, w1), second(IDS_KIND_VECTORS, w2);
  ASSERT_TRUE(first.Start());
  EXPECT_TRUE(first.IsRunning());
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text,
            "Information related to description notes is now inaccessible to other users.  An "
            "automatic timer will cancel the operation if, within 5 minutes, no operation has been "
            "done.");
  Tick();
  Tick();
  // The tick message carries what is left of ten: 9 after the first tick, 8 after the second.
  EXPECT_EQ(Ticks(w1), (std::vector<WPARAM>{9, 8}));
  // A second client takes the timer over silently; the first waits.
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(ShownBoxes().size(), 1u);
  EXPECT_TRUE(second.IsRunning());
  EXPECT_FALSE(first.IsRunning());
  EXPECT_EQ(TLockClient::Head(), &second);
  Tick();
  // The second client counts from its own start, not from where the first one stood.
  EXPECT_EQ(Ticks(w2), (std::vector<WPARAM>{9}));
  // Stopping it gives the timer back to the first, its ticks at 0.
  second.Stop();
  EXPECT_TRUE(first.IsRunning());
  EXPECT_EQ(first.IdleTicks(), 0);
  second.Start();  // waits behind nobody: it becomes current again
  first.Start();   // and the first takes over once more
  Received().clear();
  // A user operation restarts the count.
  Tick();
  first.ResetIdle();
  EXPECT_EQ(first.IdleTicks(), 0);
  Received().clear();
  *TLockClient::MessageBoxHandle() = box;
  for (int i = 0; i < 10; ++i) Tick();
  // Ten ticks give nine countdown values; the tenth brings the timeout instead of a 0.
  EXPECT_EQ(Ticks(w1), (std::vector<WPARAM>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(warnings, 1) << "three notes at the eighth tick";
  // The tenth: the box is closed first, then every owner is told; the list is empty.
  std::vector<std::pair<HWND, UINT>> tail;
  for (const Got& g : Received())
    if (g.msg != UM_LOCKTICK) tail.push_back({g.w, g.msg});
  // The second client is told too: it was waiting without the timer but was still in the list.
  EXPECT_EQ(tail, (std::vector<std::pair<HWND, UINT>>{
                      {box, UINT(WM_COMMAND)}, {w1, UINT(UM_LOCKTIMEOUT)}, {w2, UINT(UM_LOCKTIMEOUT)}}));
  EXPECT_EQ(TLockClient::Head(), nullptr);
  EXPECT_FALSE(first.IsRunning());
  EXPECT_FALSE(second.IsRunning());
  Tick();
  EXPECT_EQ(Ticks(w1).size(), 9u) << "no timer left";
}

TEST_F(Locks, TimerRefusedMakesStartFail) {
  OpenShared();
  // SetTimer returns 0 on failure. The base must be shared here, because on an exclusive one
  // Start() succeeds without a timer.
  DbUi.setTimer = [](HWND, UINT, TIMERPROC) -> UINT { return 0; };
  TLockClient c(IDS_KIND_ICONS, Owner());
  EXPECT_FALSE(c.Start());
  EXPECT_FALSE(c.IsRunning());
}

}  // namespace
