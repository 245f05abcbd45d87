// The installation's steps one by one: the machine checks, the checks of a typed directory, the
// options' sizes, the board test, the Program Manager conversation, and the framework's placement
// and single instance.
#include <cstring>
#include <string>
#include <vector>

#include "copy.h"
#include "dialogs.h"
#include "finish.h"
#include "install_fixture.h"
#include "mainwnd.h"
#include "winplat/log.h"
#include "winplat/gdi.h"

namespace {

struct BoxSeen {
  std::string text;
  UINT icon;
};
// Copies the recorded boxes so that a test can compare them by index. The mask drops the button
// bits of the type and leaves just the icon.
std::vector<BoxSeen> Shown() {
  std::vector<BoxSeen> out;
  for (const auto& b : win::message_boxes()) out.push_back({b.text, UINT(b.type & MB_ICONMASK)});
  return out;
}

// The machine checks and the board test share this opening; the expected texts add only the
// reason.
const std::string SetupFor = "Your system is not correctly setup for Vok 1.0\n\n";

class Steps : public InstallTest {};

// Each failed check is one warning with the information icon; the others still run.
TEST_F(Steps, MachineChecksWarnAndGoOn) {
  Write("C/Install.Inf", "[APPLICATION]\r\n");
  struct Case {
    const char* name;
    DWORD flags;
    int width, height;
    bool share;
    // The warnings expected, in order: the loop compares them by index, so the 286 row also pins
    // that the processor is reported before the coprocessor.
    std::vector<std::string> reasons;
  } cases[] = {
      {"all well", 0x0C29, 800, 600, true, {}},
      {"286 without coprocessor", 0x0013, 800, 600, true,
       {"The computer processor must be an Intel 80386 or 80486 type.",
        "The computer must have a 80x87 coprocessor."}},
      {"1024 x 768", 0x0C29, 1024, 768, true, {"The screen display must be 800x600 in format."}},
      {"no SHARE", 0x0C29, 800, 600, false, {"\"share.exe\" must be loaded before."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The resets come first so that they cannot undo the scripted boxes, flags and screen size
    // that the row sets after them.
    win::reset_user();
    win::reset_dialogs();
    win::script_message_boxes(true);
    win::machine_mut().win_flags = c.flags;
    win::machine_mut().share_loaded = c.share;
    win::set_system_metric(SM_CXSCREEN, c.width);
    win::set_system_metric(SM_CYSCREEN, c.height);
    MachineChecks(0);
    auto shown = Shown();
    // The count is asserted before the loop, since the loop indexes c.reasons with the positions
    // of the boxes shown.
    ASSERT_EQ(shown.size(), c.reasons.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, SetupFor + c.reasons[i]);
      EXPECT_EQ(shown[i].icon, UINT(MB_ICONINFORMATION));
      EXPECT_EQ(win::message_boxes()[i].caption, "Warning !!!");
    }
  }
}

TEST_F(Steps, TypedDirectoriesAreCheckedMadeAndLeft) {
  Write("C/FILE.TXT", "a file");
  // A known starting point for the check at the end of each row: drive 2 is C, counted from A as
  // 0.
  win::dos::change_directory("C:\\WINDOWS");
  struct Case {
    const char* typed;
    BOOL ok;
    // An accepted path keeps its typed case and comes back with one final backslash: it is added
    // to c:\One\Two\Three and not doubled on C:\. For a refused path only the message is compared.
    std::string result, message;
  } cases[] = {
      {"C:", FALSE, "",
       "Error: Invalid format.\n\nThe driver name is in error.  You must follow this "
       "format:\t[lecteur]:\\..."},
      {"1:\\VOK", FALSE, "", "Error: Invalid format.\n\n"
                             "The driver name is in error.  You must follow this format:\t[lecteur]:\\..."},
      {"Q:\\VOK", FALSE, "", "Error: Invalid drive specified.\n\nUnable to access the selected driver."},
      {"C:\\FILE.TXT\\SUB", FALSE, "",
       "Error: Path not found.\n\nUnable to create the selected directory."},
      {"c:\\One\\Two\\Three", TRUE, "c:\\One\\Two\\Three\\", ""},
      {"C:\\", TRUE, "C:\\", ""},
      {"D:\\DISK2\\", TRUE, "D:\\DISK2\\", ""},
  };
  fs::create_directories(m_root / "disks/DISK2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    win::reset_dialogs();
    win::script_message_boxes(true);
    char result[128] = "";
    EXPECT_EQ(PathCheck(0, c.typed, result), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(result), c.result);
      EXPECT_TRUE(Shown().empty());
    } else {
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0].text, c.message);
      EXPECT_EQ(Shown()[0].icon, UINT(MB_ICONSTOP));
    }
    // The current drive and directory are those of before.
    EXPECT_EQ(win::dos::current_drive(), 2);
    EXPECT_EQ(win::dos::current_directory(), "C:\\WINDOWS");
  }
  // The three levels did not exist before, so one call of PathCheck made the whole chain.
  EXPECT_TRUE(fs::is_directory(m_root / "C/One/Two/Three"));

  // The write test takes the first free name and leaves nothing behind.
  Write("C/One/Vok0.$$$", "in use");
  // Vok0.$$$ is taken, so the probe has to use another name. Its unchanged text shows that it was
  // neither overwritten nor deleted, and the missing Vok1.$$$ that the probe was removed.
  EXPECT_TRUE(WriteTest(0, "C:\\ONE\\"));
  EXPECT_EQ(Read("C/One/Vok0.$$$"), "in use");
  EXPECT_FALSE(Exists("C/One/Vok1.$$$"));
}

TEST_F(Steps, NumbersShowTheirThousandsSeparator) {
  struct Case {
    long value;
    char sep;
    const char* text;
  } cases[] = {{0, '.', "0"},         {999, '.', "999"},           {1000, '.', "1.000"},
               {1457664, ' ', "1 457 664"}, {2147483647, ',', "2,147,483,647"},
               {1457664, 0, "1457664"}};
  for (const auto& c : cases) {
    char out[32];
    FormatBytes(c.value, c.sep, out);
    EXPECT_STREQ(out, c.text);
  }
}

// Continue needs 0 < needed <= available; the free space of a large drive still counts as room.
TEST_F(Steps, OptionsContinueOnlyWithRoomAndSomethingToCopy) {
  // The sizes add up to 5000 + 300 + 40 + 2 = 5342 bytes. The first two rows sit on that limit and
  // one byte under it; with program and database cleared 42 bytes remain, which fit in 100; with
  // everything cleared 0 remain, and Continue is off however large the drive.
  Write("C/VOK/Install.Inf",
        "[APPLICATION]\r\nVOK.EXE=VOK.EX_,1,5000\r\n[BASE DE DONNEES]\r\nU.DBD=U.DB_,2,300\r\n"
        "[TOPONYME]\r\nA.TOP=A.TO_,2,40,Alpha\r\nB.TOP=B.TO_,2,2,Beta\r\n");
  lstrcpy(InfPath, "C:\\VOK\\Install.Inf");
  struct Case {
    long available;
    std::vector<int> cleared;
    bool enabled;
  } cases[] = {{5342, {}, true},
               {5341, {}, false},
               {100, {IDC_OPT_PROGRAM, IDC_OPT_DATABASE}, true},
               {0x7FFFFFFF, {IDC_OPT_PROGRAM, IDC_OPT_DATABASE, IDC_OPT_TOPONYMS}, false}};
  for (const auto& c : cases) {
    // Neither TRUE nor FALSE, so a handler that never ran fails the comparison below.
    BOOL enabled = -1;
    // The handler captures this row's variables by reference, which holds because Execute runs it
    // before the iteration ends. The next row replaces it.
    m_on[IDD_OPTIONS] = [&](HWND d, int) {
      for (int id : c.cleared) {
        CheckDlgButton(d, id, 0);
        // CheckDlgButton changes the box without notifying the dialog, so the click is sent by
        // hand to make it count again. The notification code travels in the high word of lParam.
        SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(0, BN_CLICKED));
      }
      enabled = IsWindowEnabled(GetDlgItem(d, IDOK));
      Press(d, IDCANCEL);
      return true;
    };
    TOptionsDlg options;
    options.available = c.available;
    EXPECT_EQ(options.Execute(0, MAKEINTRESOURCE(IDD_OPTIONS), 0), 0);
    EXPECT_EQ(enabled, c.enabled ? TRUE : FALSE) << c.available;
    // Alpha and Beta. The count stays 2 on each pass, so opening the dialog again does not add to
    // the families of the time before.
    EXPECT_EQ(FamilyCount, 2);
  }
}

TEST_F(Steps, BoardTestFindsTheModelAndWarns) {
  struct Case {
    const char* name;
    int init;
    bool sixteen;
    const char* hidden;  // an export missing, or none
    bool absent;
    int bpp;
    // Bravado8 is expected only when initialisation answers 1 and the board either says it is not
    // 16-bit or lacks the configuration call. The other rows end with Bravado16, even the one
    // answering 5 with sixteen false.
    const char* model;
    const char* reason;  // "" none
  } cases[] = {
      {"16-bit board", 1, true, nullptr, false, 8, "Bravado16", ""},
      {"8-bit board", 1, false, nullptr, false, 8, "Bravado8", ""},
      {"no configuration call", 1, true, "VW_GETBRAVADOCONFIG", false, 8, "Bravado8", ""},
      {"65536 colours", 1, true, nullptr, false, 16, "Bravado16",
       "Video display mode must be in 16 or 256 colors."},
      {"not initialised", 0, true, nullptr, false, 8, "Bravado16",
       "The Bravado multimedia board has not been correctly initialized."},
      {"no board", 2, true, nullptr, false, 8, "Bravado16",
       "The Bravado multimedia board has not been installed on your computer."},
      {"other answer", 5, false, nullptr, false, 8, "Bravado16", ""},
      {"no VW_INIT", 1, true, "VW_INIT", false, 8, "Bravado16",
       "The drivers for the Bravado multimedia board are not compatible."},
      {"no library", 1, true, nullptr, true, 8, "Bravado16",
       "The drivers for your multimedia board \nhave not been installed on your hard disk."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::reset_modules();  // the exports hidden, the load errors, and hInst with them
    hInst = LoadLibrary("INSTRES.DLL");
    win::reset_dialogs();
    win::script_message_boxes(true);
    vw::reset_board();
    vw::set_init_result(c.init);
    vw::set_sixteen_bit(c.sixteen);
    if (c.hidden) win::hide_export("VW", c.hidden);
    if (c.absent) win::inject_load_error("VW", 2);
    win::gdi_override_caps(win::CapsDevice::Display, BITSPIXEL, c.bpp);
    // A value that no row expects, so a pass proves that BoardTest wrote the model itself, also on
    // its failure paths.
    lstrcpy(BoardModel, "none");
    BoardTest(0);
    EXPECT_STREQ(BoardModel, c.model);
    if (*c.reason) {
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0].text, SetupFor + c.reason);
    } else {
      EXPECT_TRUE(Shown().empty());
    }
    // A library that answered is stopped and given back.
    if (!c.absent && !c.hidden) {
      auto calls = vw::call_ordinals();
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.back(), 3);
    }
    // The library must be fully released whatever the outcome, including the rows where an export
    // was missing.
    EXPECT_EQ(GetModuleHandle("VW"), nullptr);
  }
  win::gdi_override_caps(win::CapsDevice::Display, BITSPIXEL, 8);
}

// The conversation with each kind of peer: one that answers, none, a second one, a silent one.
TEST_F(Steps, ProgramManagerConversation) {
  // Parentheses also delimit the arguments of a DDE command, so this directory checks that the
  // path reaches Program Manager intact inside its quotes.
  lstrcpy(InstallDir, "C:\\VOK(1)\\");
  struct Case {
    const char* name;
    // Given by position: the first switch is set for the absent peer, the second for the silent
    // one and the fourth for two peers.
    win::progman::Switches sw;
    // The value returned by AddProgramItem. TRUE does not promise an item: the silent row returns
    // TRUE with none added, and no error box is expected there.
    BOOL added;
    size_t items;
    std::vector<std::string> executed;
  } cases[] = {
      {"answers", {}, TRUE, 1,
       {"exec [CreateGroup(Tolvane)]",
        "exec [AddItem(\"C:\\VOK(1)\\Vok.Exe\",\"Vok v1.0\",\"C:\\VOK(1)\\Vok.Exe\",0)]"}},
      {"absent", {true, false, false, false}, FALSE, 0, {}},
      {"twice", {false, false, false, true}, TRUE, 1,
       {"exec [CreateGroup(Tolvane)]",
        "exec [AddItem(\"C:\\VOK(1)\\Vok.Exe\",\"Vok v1.0\",\"C:\\VOK(1)\\Vok.Exe\",0)]"}},
      // The group is never acknowledged: the item is not sent.
      {"silent", {false, true, false, false}, TRUE, 0, {"exec [CreateGroup(Tolvane)]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::progman::reset();
    win::reset_dialogs();
    win::script_message_boxes(true);
    // Removed between reset and start, so that a group recorded by the row before cannot be found
    // again by the new peer.
    fs::remove(m_root / "C/WINDOWS/PROGMAN.INI");
    win::progman::start(c.sw);
    win::log::enable("progman");
    win::log::clear("progman");
    // The second peer is told to end the conversation at once.
    static int terminates = 0;
    static WNDPROC peerProc = nullptr;
    terminates = 0;
    auto peers = win::progman::windows();
    if (peers.size() > 1) {
      // The second window is subclassed before the conversation starts; its messages are counted
      // and then passed on, so the peer behaves as before.
      peerProc = (WNDPROC)SetWindowLong(peers[1], GWL_WNDPROC,
                                        (LONG_PTR) + [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                          if (m == WM_DDE_TERMINATE) ++terminates;
                                          return CallWindowProc(peerProc, h, m, w, l);
                                        });
    }
    HWND main = CreateWindow("Static", "main", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, 0);
    EXPECT_EQ(AddProgramItem(main), c.added);
    // DDE messages after the opening are posted, not sent, so the queue is drained before the log,
    // the groups and the terminate count are read.
    win::run_pending();
    // The window was created visible: AddProgramItem hides it and leaves it hidden in every row,
    // even when nobody answers.
    EXPECT_FALSE(IsWindowVisible(main));
    std::vector<std::string> executed;
    for (const auto& line : win::log::lines("progman"))
      if (line.rfind("exec ", 0) == 0) executed.push_back(line);
    EXPECT_EQ(executed, c.executed);
    // Without a peer there may be no group at all, so the first one is not touched before this
    // test.
    size_t items = win::progman::groups().empty() ? 0 : win::progman::groups()[0].items.size();
    EXPECT_EQ(items, c.items);
    if (!c.added) {
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0].text, "Unable to add an icon in the program manager.");
      EXPECT_EQ(Shown()[0].icon, UINT(MB_ICONSTOP));
    }
    if (peers.size() > 1) {
      EXPECT_EQ(terminates, 1);
    }
    // A find result of 0 means that the atom is gone: the atoms made for the conversation were
    // deleted, with or without an answer.
    EXPECT_EQ(win::global_atoms().find("PROGMAN"), 0u);
    DestroyWindow(main);
    win::log::enable("progman", false);
  }
}

TEST_F(Steps, MoveToPointAnchorsAndTheSingleInstance) {
  TMainWindow first;
  ASSERT_EQ(first.Open(1), 1);
  // Leaves the window's handle in a word of its class, where the second start further down can
  // find it.
  SetClassWord(first.GetHandle(), GCW_CBCLSEXTRA, vok_handle_value(first.GetHandle()));
  // Anchors on a 40 x 20 window at (101, 301); bit 1 of both coordinates cleared.
  struct Case {
    short anchor;
    int x, y;
  } cases[] = {{1, 81 & ~2, 301 & ~2}, {2, 61 & ~2, 301 & ~2}, {3, 81 & ~2, 291 & ~2},
               {4, 81 & ~2, 281 & ~2}, {5, 7, 9},  {0, 7, 9}};
  for (const auto& c : cases) {
    // Back to (7, 9) before each row, so a call that does nothing can be told from one that moves
    // the window.
    MoveWindow(first.GetHandle(), 7, 9, 40, 20, FALSE);
    first.MoveToPoint(MAKELONG(101, 301), c.anchor);
    RECT r;
    GetWindowRect(first.GetHandle(), &r);
    EXPECT_EQ(r.left, c.x) << c.anchor;
    EXPECT_EQ(r.top, c.y) << c.anchor;
  }
  // A second start finds the first window through its class and only activates it.
  HWND other = CreateWindow("Static", "other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, 0);
  // Another window is made active first; otherwise the activation by WinMain could not be seen.
  SetActiveWindow(other);
  // A previous instance that is not 0 selects the path of the second start, which returns 0
  // without opening a main window.
  EXPECT_EQ(WinMain(hInst, hInst, (LPSTR) "", SW_SHOWNORMAL), 0);
  EXPECT_EQ(GetActiveWindow(), first.GetHandle());
  int mains = 0;
  for (const auto& w : win::list_windows()) mains += w.class_name == "INSTALL:MAIN";
  EXPECT_EQ(mains, 1);
  DestroyWindow(other);
  first.Destroy();
}

}  // namespace

namespace {

// The gauge: dark blue up to its fraction, white beyond, the percentage inverted over both.
TEST_F(Steps, GaugeFillsAndShowsItsPercentInverted) {
  TWaitDlg wait;
  ASSERT_EQ(wait.Open(0, MAKEINTRESOURCE(IDD_WAIT), 0), 1);
  // Advance adds to the position: 50 of 200 gives 25 percent, and a further 150 reaches 200 and
  // 100 percent.
  wait.SetRange(0, 200, "Decompressing...");
  EXPECT_EQ(WindowText(wait.GetHandle()), "Decompressing...");
  const RECT g = wait.gauge;
  ASSERT_GT(g.right - g.left, 100);
  int y = (g.top + g.bottom) / 2;
  auto pixel = [&](int x) {
    HDC dc = GetDC(wait.GetHandle());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(wait.GetHandle(), dc);
    return c;
  };
  // Pixels of the text box that differ from the colour under them.
  auto inverted = [&](COLORREF left, COLORREF right, int split) {
    int n = 0;
    HDC dc = GetDC(wait.GetHandle());
    for (int x = wait.textX; x < wait.textX + 50; ++x)
      for (int yy = g.top; yy < g.bottom; ++yy)
        n += GetPixel(dc, x, yy) != (x < split ? left : right);
    ReleaseDC(wait.GetHandle(), dc);
    return n;
  };
  const COLORREF blue = RGB(0, 0, 128), white = RGB(255, 255, 255);
  wait.Advance(50);
  EXPECT_EQ(wait.Percent(), 25);
  // A quarter of the width, for 25 percent. The samples are taken two pixels to either side, which
  // leaves room for rounding at the edge.
  int split = g.left + (g.right - g.left) / 4;
  EXPECT_EQ(pixel(g.left + 1), blue);
  EXPECT_EQ(pixel(split - 2), blue);
  EXPECT_EQ(pixel(split + 2), white);
  EXPECT_EQ(pixel(g.right - 2), white);
  EXPECT_GT(inverted(blue, white, split), 10);
  wait.Advance(150);
  EXPECT_EQ(wait.Percent(), 100);
  EXPECT_EQ(pixel(g.right - 2), blue);
  // With the split at the right edge every column is compared with blue, so the inverted text must
  // show on a full gauge too.
  EXPECT_GT(inverted(blue, blue, g.right), 10);
  wait.Destroy();
  // Holds whether Destroy clears the handle or leaves the old value, since neither is a window any
  // more.
  EXPECT_FALSE(IsWindow(wait.GetHandle()));
}

}  // namespace
