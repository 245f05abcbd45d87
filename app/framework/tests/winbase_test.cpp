/*
 * Drives the framework's window and dialog objects through an emulated Windows and checks when an
 * object and its window come together and part. Test windows log their messages and count their
 * deletions in a static member, which can still be read once the object is gone. The base fixture
 * starts from a reset machine on a virtual clock and destroys leftover windows before it resets
 * again. The dialog fixture builds on it with a temporary system directory, which has to exist
 * before the DLLs load and outlast them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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
  // A second window in the same test finds the class registered already: RegisterClass then fails,
  // GetClassInfo confirms the class, and the result is still 1.
  short Register() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = GenericWndProc;
    wc.hInstance = Instance();
    wc.lpszClassName = "FwTest";
    return RegisterClass(&wc) ? 1 : (GetClassInfo(Instance(), "FwTest", &wc) ? 1 : 0);
  }
  // The return value is the same with and without a window, so it can't tell Open about a failure;
  // the failing test expects Open to return 0 all the same, with the handle still null.
  short Create() override {
    if (fail) return SW_SHOWNORMAL;
    HWND h = CreateWindow("FwTest", "Test", style, 0, 0, 200, 100, 0, 0, Instance(), 0);
    firstHandle = h;
    return SW_SHOWNORMAL;
  }
  LRESULT wndProc(UINT m, WPARAM wp, LPARAM lp) override {
    // Logged first, because Destroy below can bring further messages in here before this call
    // returns.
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
  // It is of class FwTest too, so its messages also pass through GenericWndProc; with FW_BINDING
  // clear, none of them may be bound to w.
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

// After Destroy the object's wndProc still goes on to call TMainWnd::wndProc, so deleting it at
// once would leave that call on freed memory. The test therefore expects FW_DELETING to be set and
// the object to live until the messages of another window arrive.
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
  // WM_QUIT is handed out after the posted messages, so the loop still delivers WM_USER + 2 before
  // it returns 7.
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
  // Results are even although the point is odd. Anchor 3 centres the 40 x 20 window on (101, 301):
  // 101 - 20 = 81 becomes 80 and 301 - 10 = 291 becomes 290.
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

  // The low word returned holds the masked bits as they were before, the high word the mask: 0x5 &
  // 0x6 = 0x4, and the word becomes 0x7. Clearing 0x3 then gives 0x7 & 0x3 = 0x3 and leaves 0x4.
  WORD word = 0x5;
  EXPECT_EQ(SetFlagBits(0x6, 1, &word), DWORD(MAKELONG(0x4, 0x6)));
  EXPECT_EQ(word, 0x7);
  EXPECT_EQ(SetFlagBits(0x3, 0, &word), DWORD(MAKELONG(0x3, 0x3)));
  EXPECT_EQ(word, 0x4);
}

}  // namespace

namespace {

TEST_F(Framework, TheMoveCommandLeavesTheSystemMenu) {
  TTestWnd w;
  ASSERT_EQ(w.Open(1), 1);
  HMENU sys = GetSystemMenu(w.GetHandle(), FALSE);
  int before = GetMenuItemCount(sys);
  UINT second = GetMenuItemID(sys, 1);
  w.RemoveMoveCommand();
  EXPECT_EQ(GetMenuItemCount(sys), before - 1);
  EXPECT_NE(GetMenuItemID(sys, 1), second);
}

}  // namespace

#include <cstdlib>
#include <filesystem>

#include "framewk.h"

namespace {

// Dialogs run through BWCC from a machine whose system directory holds BWCC.DLL and the templates.
class FrameworkDialogs : public Framework {
 protected:
  void SetUp() override {
    // The base SetUp resets the machine, so it has to come before the drive and the directories
    // are set; afterwards it would wipe them.
    Framework::SetUp();
    char tmpl[] = "/tmp/vok-fw-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    std::filesystem::create_directories(m_root / "C/WINDOWS/SYSTEM");
    win::MachineConfig& mc = win::machine_mut();
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.windows_dir = "C:\\WINDOWS";
    mc.system_dir = mc.program_dir = "C:\\WINDOWS\\SYSTEM";
    std::filesystem::path bin = std::getenv("VOK_BIN_DIR");
    for (const char* f : {"BWCC.DLL", "FWRES.DLL"})
      std::filesystem::copy_file(bin / f, m_root / "C/WINDOWS/SYSTEM" / f);
    hInst = LoadLibrary("FWRES.DLL");
    ASSERT_GE((UINT_PTR)hInst, 32u);
  }
  void TearDown() override {
    FreeLibrary(hInst);
    hInst = 0;
    // BWCC registers its classes when it loads: unload it with the windows it served.
    HINSTANCE b = GetModuleHandle("BWCC");
    // Each load raises the usage count, so one FreeLibrary may not unload it; the limit of 16 ends
    // the loop if the count does not fall.
    for (int i = 0; b && i < 16 && GetModuleUsage(b) > 0; ++i) FreeLibrary(b);
    Framework::TearDown();
    std::filesystem::remove_all(m_root);
  }
  std::filesystem::path m_root;
};

class TEndAtOnce : public TModalDlg {
 public:
  LRESULT wndProc(UINT m, WPARAM, LPARAM lp) override {
    if (m == WM_INITDIALOG) {
      boundAtInit = handle;
      param = lp;
      EndDialog(handle, 42);
      return TRUE;
    }
    return FALSE;
  }
  HWND boundAtInit = 0;
  LPARAM param = 0;
};

TEST_F(FrameworkDialogs, ModalDialogsBindAndReturnTheirResult) {
  TTestWnd owner;
  ASSERT_EQ(owner.Open(1), 1);
  TEndAtOnce dlg;
  EXPECT_EQ(dlg.Execute(owner.GetHandle(), MAKEINTRESOURCE(100), 0), 42);
  EXPECT_EQ(dlg.GetResult(), 42);
  EXPECT_NE(dlg.boundAtInit, nullptr);
  EXPECT_NE(dlg.boundAtInit, owner.GetHandle());
  EXPECT_EQ(dlg.GetHandle(), nullptr);  // unlinked and cleared after the run

  TEndAtOnce withParam;
  EXPECT_EQ(withParam.Execute(owner.GetHandle(), MAKEINTRESOURCE(100), 77), 42);
  EXPECT_EQ(withParam.param, 77);
  EXPECT_EQ(FrameworkState() & FW_BINDING, 0);
}

class TPopup : public TModelessDlg {
 public:
  TPopup() : TModelessDlg(1, 1) {}
  ~TPopup() override { ++deleted; }
  void Create(LPCSTR name, LONG param) override {
    // handle is passed as the owner here; once Open has returned, the test expects it to hold the
    // dialog's own window instead.
    BwccCreateDialogParam(hInst, name, handle, ModelessDlgProc, param);
  }
  static int deleted;
};
int TPopup::deleted = 0;

TEST_F(FrameworkDialogs, ModelessDialogsOpenAndDieAfterTheirWindow) {
  TTestWnd owner;
  ASSERT_EQ(owner.Open(1), 1);
  TPopup::deleted = 0;
  auto* popup = new TPopup;
  ASSERT_EQ(popup->Open(owner.GetHandle(), MAKEINTRESOURCE(101), 0), 1);
  HWND h = popup->GetHandle();
  EXPECT_NE(h, owner.GetHandle());
  EXPECT_TRUE(IsWindow(h));

  auto* missing = new TPopup;
  EXPECT_EQ(missing->Open(owner.GetHandle(), MAKEINTRESOURCE(999), 0), 0);  // no such template
  EXPECT_EQ(missing->GetHandle(), nullptr);
  // A failed Open leaves the object to its caller, and this delete raises the counter, which is
  // why it is set back to 0 below.
  delete missing;
  TPopup::deleted = 0;

  DestroyModelessDialogs();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(TPopup::deleted, 0);
  SendMessage(owner.GetHandle(), WM_NULL, 0, 0);  // the next message deletes it
  EXPECT_EQ(TPopup::deleted, 1);
}

}  // namespace

namespace {

// Runs its checks inside WM_INITDIALOG, then ends.
class TListsDlg : public TDirListDlg {
 public:
  // The controls exist just while the dialog runs, so a test hands its checks in and they are
  // called from WM_INITDIALOG.
  std::function<void(TListsDlg&)> check;
  LRESULT wndProc(UINT m, WPARAM, LPARAM) override {
    if (m != WM_INITDIALOG) return FALSE;
    check(*this);
    EndDialog(handle, 1);
    return TRUE;
  }
};

TEST_F(FrameworkDialogs, DirectoryListsTakeTheDefaultButtonAway) {
  std::filesystem::create_directories(m_root / "C/MAPS/SUB");
  std::ofstream(m_root / "C/MAPS/A.DAT") << "x";
  TTestWnd owner;
  ASSERT_EQ(owner.Open(1), 1);
  TListsDlg dlg;
  dlg.check = [&](TListsDlg& d) {
    HWND h = d.GetHandle();
    char spec[64] = "C:\\MAPS\\*.*";
    d.ListDirs(spec, 241);
    EXPECT_GT(SendDlgItemMessage(h, 242, LB_GETCOUNT, 0, 0), 0);
    char files[64] = "C:\\MAPS\\*.DAT";
    d.ListFiles(files, 241);
    EXPECT_EQ(SendDlgItemMessage(h, 460, LB_GETCOUNT, 0, 0), 1);

    short id = 242, code = LBN_SETFOCUS;
    d.OnListNotify(&id, &code);
    EXPECT_EQ(d.savedDefId, 1);
    EXPECT_EQ(d.focusedList, 242);
    // This is the low word of -1: with no default button left, Enter arrives as id -1, the value
    // fed in further down.
    EXPECT_EQ(LOWORD(SendMessage(h, DM_GETDEFID, 0, 0)), 0xFFFF);
    id = 460;
    code = LBN_SETFOCUS;
    // Saving again here would store -1 over the button id 1 that LBN_KILLFOCUS has to bring back.
    d.OnListNotify(&id, &code);
    EXPECT_EQ(d.savedDefId, 1);  // the first saved id is kept

    id = -1;  // Enter while a list has the focus acts on the list
    code = 0;
    d.OnListNotify(&id, &code);
    EXPECT_EQ(id, 460);
    EXPECT_EQ(code, LBN_DBLCLK);

    id = 460;
    code = LBN_KILLFOCUS;
    d.OnListNotify(&id, &code);
    EXPECT_EQ(d.focusedList, 0);
    EXPECT_EQ(LOWORD(SendMessage(h, DM_GETDEFID, 0, 0)), 1);

    EXPECT_EQ(GetListKind(h, 242), 1);
    EXPECT_EQ(GetListKind(h, 1), 0);
    EXPECT_EQ(GetListKind(h, 999), 0);
    // Starting from 0 shows that -1 is written when neither button is checked, not merely left
    // over.
    short checked = 0;
    FirstCheckedRadio(h, 6, 7, &checked);
    EXPECT_EQ(checked, -1);
    CheckDlgButton(h, 7, 1);
    FirstCheckedRadio(h, 6, 7, &checked);
    EXPECT_EQ(checked, 7);
  };
  EXPECT_EQ(dlg.Execute(owner.GetHandle(), MAKEINTRESOURCE(102), 0), 1);
}

}  // namespace
