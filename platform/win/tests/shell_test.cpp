/*
 * Runs FindExecutable, ShellExecute, the task walk and WinHelp against files made on the DOS drive
 * fixture, with an association source of the test's own. That source goes by extension: a .txt
 * document starts a real shell process that writes its arguments to argv.txt and then sleeps. The
 * tests poll for that output and for the child's end in real time, so both waits are bounded.
 * TearDown has to kill and reap the children before the shell state is reset.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "dos_drive_fixture.h"
#include "windows.h"
#include "winplat/shell.h"
#include "winplat/toolhelp.h"
#include "winplat/user.h"
#include "winplat/winhelp.h"

namespace {

class ShellTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    win::reset_user();
    win::reset_shell();
    win::reset_toolhelp();
    win::reset_winhelp();
    m_out = at("argv.txt");
    // The test application writes its arguments, one a line, then waits to be closed.
    std::string script = "printf '%%s\\n' \"$@\" > " + m_out + "; exec sleep 30";
    // The script is captured by value because the source is called after SetUp has returned.
    win::set_association_source([this, script](const std::string& path) {
      win::Association a;
      // Four characters or fewer give an empty extension and so SE_ERR_NOASSOC; a path ending in
      // NOTE.TXT gives ".TXT", lowered to ".txt".
      std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
      for (auto& ch : ext) ch = char(std::tolower(ch));
      if (ext == ".txt") {
        a.program = "/bin/sh";
        // With sh -c the word after the script becomes $0, so "sh" fills that place and the
        // document put in for %f is the first thing in "$@".
        a.exec = {"/bin/sh", "-c", script, "sh", "%f"};
      } else if (ext == ".big") {
        // 9 + 90 = 99 characters, more than the 80-byte result buffer in FindExecutableCodes can
        // hold.
        a.program = "/usr/bin/" + std::string(90, 'x');
        a.exec = {a.program, "%f"};
      } else {
        a.error = SE_ERR_NOASSOC;
      }
      return a;
    });
  }
  void TearDown() override {
    // The script's exec keeps the pid, so this kills the sleep itself; otherwise wait_reaped would
    // run to its limit.
    for (const auto& c : win::shell_children()) ::kill(c.pid, SIGKILL);
    wait_reaped();
    win::reset_shell();
    win::reset_toolhelp();
    win::reset_winhelp();
    win::reset_user();
    DosDriveTest::TearDown();
  }

  // Waits (real time, bounded) until every started child is reaped.
  void wait_reaped() {
    // 500 turns of 10 ms give about 5 seconds. Running out is not reported, so callers check the
    // state themselves.
    for (int i = 0; i < 500 && !win::shell_children().empty(); ++i) {
      win::reap_children();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string wait_output() {
    // The shell creates the file before printf fills it, so an empty or unfinished file means
    // wait; a final newline ends the wait.
    for (int i = 0; i < 500; ++i) {
      std::string s = read("argv.txt");
      if (!s.empty() && s.back() == '\n') return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the empty string makes the caller's comparison fail.
    return {};
  }
  // The child task of an instance, found as the program does: TaskFirst/TaskNext.
  bool task_listed(HINSTANCE inst) {
    TASKENTRY te{};
    // TaskFirst refuses an entry whose size is not set exactly.
    te.dwSize = sizeof te;
    for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te))
      if (te.hInst == inst && te.hTaskParent == GetCurrentTask()) return true;
    return false;
  }

  std::string m_out;
};

TEST_F(ShellTest, FindExecutableCodes) {
  make_file("C/VOK/NOTE.TXT", "n");
  make_file("C/VOK/PIC.XYZ", "p");
  make_file("C/VOK/LONG.BIG", "p");
  // This file and the next carry the associated extension but begin like programs, one with a "#!"
  // line and no execute bit, one with the ELF mark. SE_ERR_NOASSOC is expected for both, so the
  // content outweighs the extension.
  make_file("C/VOK/RUN.TXT", "#!/bin/sh\n");
  ::chmod(at("C/VOK/RUN.TXT").c_str(), 0644);
  // The literal is split because E would otherwise be read as another hex digit of \x7f.
  make_file("C/VOK/ELF.TXT", std::string("\x7f" "ELF", 4));
  // A code of 33 stands for any success, since only values above 32 mean success; the error codes
  // are compared exactly.
  struct Case { const char* file; const char* dir; int code; } cases[] = {
      {"C:\\VOK\\NOTE.TXT", "", 33},     {"note.txt", "C:\\VOK", 33},
      {"C:\\VOK\\NONE.TXT", "", SE_ERR_FNF}, {"C:\\NODIR\\A.TXT", "", SE_ERR_PNF},
      {"C:\\VOK\\PIC.XYZ", "", SE_ERR_NOASSOC}, {"C:\\VOK\\LONG.BIG", "", SE_ERR_NOASSOC},
      {"C:\\VOK\\RUN.TXT", "", SE_ERR_NOASSOC}, {"C:\\VOK\\ELF.TXT", "", SE_ERR_NOASSOC},
  };
  for (const auto& c : cases) {
    // The old text shows that a failed lookup empties the buffer.
    char result[80] = "junk";
    HINSTANCE h = FindExecutable(c.file, c.dir, result);
    if (c.code > 32) {
      EXPECT_GT(vok_handle_value(h), 32) << c.file;
      EXPECT_STREQ(result, "/bin/sh");
    } else {
      EXPECT_EQ(vok_handle_value(h), c.code) << c.file;
      EXPECT_STREQ(result, "");
    }
  }
  EXPECT_EQ(vok_handle_value(ShellExecute(nullptr, "print", "C:\\VOK\\NOTE.TXT", nullptr, "", 5)),
            SE_ERR_NOASSOC);
  EXPECT_TRUE(win::shell_children().empty());
}

TEST_F(ShellTest, StartedApplicationGetsThePathAsOneArgumentAndIsATaskUntilClosed) {
  // The space, quote and semicolon would split the name or change the command if the path were
  // pasted into script text instead of passed as an argument.
  make_file("C/VOK/A B';rm -rf x.txt", "doc");
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Ours";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND ours = CreateWindow("Ours", "ours", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(ours, nullptr);
  SetActiveWindow(ours);
  HINSTANCE inst = ShellExecute(ours, nullptr, "C:\\VOK\\A B';rm -rf x.txt", nullptr, "", SW_SHOW);
  ASSERT_GT(vok_handle_value(inst), 32);
  EXPECT_EQ(wait_output(), at("C/VOK/A B';rm -rf x.txt") + "\n");

  // The proxy handle is kept from here because the list is empty once the child is reaped.
  auto children = win::shell_children();
  ASSERT_EQ(children.size(), 1u);
  HWND proxy = children[0].proxy;
  EXPECT_EQ(GetActiveWindow(), proxy);
  EXPECT_TRUE(task_listed(inst));

  // The child sleeps for 30 seconds and wait_reaped gives up after about 5, so the checks below
  // pass only if closing the proxy ends the process.
  SendMessage(proxy, WM_SYSCOMMAND, SC_CLOSE, 0);
  wait_reaped();
  EXPECT_FALSE(IsWindow(proxy));
  EXPECT_FALSE(task_listed(inst));
  EXPECT_TRUE(IsWindow(ours));
}

TEST_F(ShellTest, TaskWalkListsTheProgramFirstAndRefusesABadSize) {
  TASKENTRY te{};
  te.dwSize = sizeof te - 1;
  EXPECT_FALSE(TaskFirst(&te));
  te.dwSize = sizeof te;
  ASSERT_TRUE(TaskFirst(&te));
  EXPECT_EQ(te.hTask, GetCurrentTask());
  EXPECT_EQ(te.hTaskParent, nullptr);
  HTASK a = win::add_task(nullptr, nullptr, nullptr, "progmanager");
  HTASK b = win::add_task(GetCurrentTask(), nullptr, nullptr, "child");
  ASSERT_TRUE(TaskFirst(&te));
  ASSERT_TRUE(TaskNext(&te));
  EXPECT_EQ(te.hTask, a);
  // The module name is cut to 8 characters and put in capitals: "progmanager" gives "PROGMANA".
  EXPECT_STREQ(te.szModule, "PROGMANA");
  win::remove_task(b);  // ended between calls: skipped
  EXPECT_FALSE(TaskNext(&te));
}

TEST_F(ShellTest, WinHelpRecordsAndFindsTheHtmlPage) {
  EXPECT_TRUE(WinHelp(nullptr, "vok.hlp", HELP_CONTEXT, 3));
  ASSERT_EQ(win::help_calls().size(), 1u);
  EXPECT_EQ(win::help_calls()[0].file, "vok.hlp");
  EXPECT_EQ(win::help_calls()[0].command, HELP_CONTEXT);
  EXPECT_EQ(win::help_calls()[0].data, 3u);
  EXPECT_EQ(win::help_calls()[0].opened, "");  // headless: nothing opened
  make_file("C/VOK/VOK.HTM", "<html></html>");
  // The page has the help file's base name with .HTM, found whatever the case; with no such page
  // the answer is empty.
  EXPECT_EQ(win::find_help_page("C:\\VOK\\vok.hlp"), at("C/VOK/VOK.HTM"));
  EXPECT_EQ(win::find_help_page("C:\\VOK\\none.hlp"), "");
}

}  // namespace
