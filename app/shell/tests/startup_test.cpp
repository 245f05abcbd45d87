// The program's start on a copy of the generated sample machine: the refusals of the creation
// checks, the single-instance rule, the command table, the notification list, the input filter, and
// whole runs that reach the message loop and end.
#include <gtest/gtest.h>

#include "sample_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "appwnd.h"
#include "cartownd.h"
#include "commands.h"
#include "database.h"
#include "dbui.h"
#include "filter.h"
#include "framewk.h"
#include "msgbuf.h"
#include "prefs.h"
#include "shellmod.h"
#include "statwnd.h"
#include "../../resources/vokres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/machine.h"
#include "winplat/presenter.h"
#include "winplat/program.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace fs = std::filesystem;

namespace {

win::FindSpec Class(const char* name, bool visible = false) {
  win::FindSpec f;
  f.class_name = name;
  f.visible_only = visible;
  return f;
}

struct Box {
  std::string text, caption;
  UINT style;
};
std::vector<Box> boxes;
int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  boxes.push_back({text ? text : "", caption ? caption : "", style});
  return IDOK;
}

using sample::BinDir;
using sample::SampleMachine;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Startup : public sample::SampleMachineTest {
 protected:
  Startup() { m_withBwcc = false; }
  void SetUp() override {
    SampleMachineTest::SetUp();
    // Without the board's input the map shows no video: the start-up is the same.
    win::machine_mut().extra.erase("Bench.Input0");
    boxes.clear();
    MessageBoxHook = RecordBox;
    m_ini = ReadFile(IniPath());
  }
  fs::path IniPath() const { return m_root / "C/WINDOWS/vok.ini"; }
  void SetIni(const std::string& section, const std::string& key, const std::string& value) {
    WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), "vok.ini");
    m_ini = ReadFile(IniPath());
  }
  int Run(HINSTANCE prev = 0) { return RunProgram(prev); }
  std::string m_ini;
};

std::string CannotRun(const char* reason) { return std::string("Unable to run Vok!") + reason; }

// Each refused check shows its one message and ends the program before its window is shown,
// leaving the INI file as it was; a later check never runs after a failed one.
TEST_F(Startup, RefusalsShowTheirMessageAndLeaveTheIniAlone) {
  struct Case {
    const char* name;
    uint32_t winFlags;
    bool share;
    int fullWidth;       // 0: the screen's own
    const char* model;   // 0: the sample's
    std::string text, caption;
  };
  const std::string cpu = "\n\nThe computer processor must be an Intel 80386 or 80486 type.";
  const Case cases[] = {
      {"286", 0x0013, true, 0, 0, CannotRun(cpu.c_str()), "Vok"},
      {"286 and no SHARE", 0x0013, false, 0, 0, CannotRun(cpu.c_str()), "Vok"},
      {"no coprocessor", 0x0829, true, 0, 0,
       CannotRun("\n\nThe computer must have a 80x87 coprocessor."), "Vok"},
      {"no SHARE", 0x0C29, false, 0, 0, CannotRun("\n\n\"share.exe\" must be loaded before."), "Vok"},
      {"board Aucun", 0x0C29, true, 0, "Aucun",
       "The value given to the \"Model\" key under the \"VideoBoard\" application in file "
       "\"VOK.INI\" does not correspond to a known model.",
       "Video Board"},
      {"unknown board", 0x0C29, true, 0, "Matrox", "", "Video Board"},
      {"640 wide", 0x0C29, true, 640, 0,
       CannotRun("\n\nThe screen display must be 800x600 in format."), "Vok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::reset_user();
    win::reset_dialogs();
    boxes.clear();
    win::machine_mut().win_flags = c.winFlags;
    win::machine_mut().share_loaded = c.share;
    if (c.fullWidth) win::set_system_metric(SM_CXFULLSCREEN, c.fullWidth);
    SetIni("CarteVideo", "Modele", c.model ? c.model : "Bravado16");
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    if (!c.text.empty()) {
      EXPECT_EQ(boxes[0].text, c.text);
    }
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].style, UINT(MB_ICONHAND));
    EXPECT_EQ(GetMainWnd(), nullptr);
    EXPECT_EQ(win::find_window(Class("VOK:MAIN")), nullptr);
    EXPECT_EQ(ReadFile(IniPath()), m_ini);
    EXPECT_FALSE(BaseTask.IsOpen());
  }
}

// A missing internal base is refused by the database layer's own message; nothing is written.
TEST_F(Startup, MissingInternalBaseEndsTheProgram) {
  fs::create_directories(m_root / "C/EMPTY");
  SetIni("RaimaDataManager", "RepertoireInterne", "C:\\EMPTY");
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(boxes.empty());
  EXPECT_EQ(ReadFile(IniPath()), m_ini);
  EXPECT_FALSE(InternalDb.IsOpen());
  EXPECT_FALSE(BaseTask.IsOpen());
}

TEST_F(Startup, SecondInstanceEndsSilently) {
  auto lock = win::plant_previous_instance("VOK", vok_make_handle<HINSTANCE>(0x55));
  ASSERT_TRUE(lock) << lock.status().message();
  const VOKSTARTUP table[] = {VOK_PROGRAM_MODULES, {NULL, NULL, NULL}};
  win::ProgramLaunch launch;
  launch.linux_path = (m_root / "VOK.EXE").string();
  launch.startup = table;
  launch.win_main = WinMain;
  EXPECT_EQ(win::run_program(launch), -1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(win::find_window(Class("VOK:MAIN")), nullptr);
  EXPECT_EQ(ReadFile(IniPath()), m_ini);
}

// Every item of menu 50 has its entry in the command table, and every entry is an item.
void MenuIds(HMENU menu, std::multiset<WORD>& ids) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      MenuIds(sub, ids);
    } else if (UINT id = GetMenuItemID(menu, i); id != 0 && id != UINT(-1)) {
      ids.insert(WORD(id));
    }
  }
}

TEST_F(Startup, CommandTableMatchesTheMenu) {
  HMENU menu = LoadMenu(m_res, MAKEINTRESOURCE(IDM_MAIN));
  ASSERT_NE(menu, nullptr);
  std::multiset<WORD> items;
  MenuIds(menu, items);
  DestroyMenu(menu);
  std::multiset<WORD> table;
  for (int i = 0; i < CommandCount; ++i) table.insert(CommandTable[i].id);
  EXPECT_EQ(items, table);
  for (WORD id : table) {
    EXPECT_EQ(table.count(id), 1u) << id;
  }
  EXPECT_EQ(FindCommand(1052), nullptr);
}

// Notification windows: a test class that counts what it is sent.
std::vector<std::pair<HWND, UINT>> told;
LRESULT CALLBACK Listener(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 7) told.push_back({h, m});
  return DefWindowProc(h, m, w, l);
}

TEST_F(Startup, NotificationListKeepsOrderSkipsDeadWindowsAndDiesWithTheWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Listener;
  wc.hInstance = m_res;
  wc.lpszClassName = "Listener";
  ASSERT_TRUE(RegisterClass(&wc));
  TAppWindow app;
  std::vector<HWND> w;
  for (int i = 0; i < 10; ++i) {
    w.push_back(CreateWindow("Listener", "", WS_POPUP, 0, 0, 10, 10, 0, 0, m_res, 0));
    ASSERT_EQ(app.AddNotifyWindow(w.back()), 1);  // past 8: the block grows
  }
  EXPECT_EQ(app.RemoveNotifyWindow(w[1]), 1);
  EXPECT_EQ(app.RemoveNotifyWindow(w[1]), 0);
  EXPECT_EQ(app.RemoveNotifyWindow(w[2]), 1);  // 8 left: the block shrinks
  DestroyWindow(w[5]);
  told.clear();
  app.NotifyWindows(WM_USER + 7, 0, 0);
  std::vector<HWND> expected = {w[0], w[3], w[4], w[6], w[7], w[8], w[9]};
  ASSERT_EQ(told.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(told[i].first, expected[i]) << i;
  // Freed with the window: later broadcasts and menu refreshes find nothing to touch.
  app.Destroy();
  EXPECT_EQ(app.NotifyCount(), 0);
  told.clear();
  app.NotifyWindows(WM_USER + 7, 0, 0);
  app.EnableMenus(-1);
  EXPECT_TRUE(told.empty());
  for (HWND h : w) DestroyWindow(h);
}

TEST(InputFilter, AcceptsAndRefusesByInputType) {
  struct Case {
    WORD type;
    char c;
    const char* text;
    short selStart, selEnd;
    short accept;
  };
  const Case cases[] = {
      {IT_DIGITS, '5', "", 0, 0, 1},
      {IT_DIGITS, 'a', "", 0, 0, 0},
      {IT_DIGITS, 8, "1", 1, 1, 1},
      {IT_LATITUDE, 'n', "45", 2, 2, 1},   // upper-cased, at the end of digits
      {IT_LATITUDE, '3', "45", 2, 2, 0},   // a third digit
      {IT_LATITUDE, 'N', "", 0, 0, 0},     // a letter needs digits before it
      {IT_LATITUDE, '1', "45N", 3, 3, 0},  // nothing after the letter
      {IT_LATITUDE, 'S', "45N", 2, 3, 1},  // unless the letter is selected
      {IT_LATITUDE, 8, "45N", 3, 3, 1},
      {IT_LATITUDE, '7', "45N", 0, 1, 1},  // a digit replacing a selected digit
      {IT_LATITUDE, 'E', "45", 2, 2, 0},
      {IT_LONGITUDE, 'o', "075", 3, 3, 1},
      {IT_LONGITUDE, 'W', "75", 2, 2, 1},
      {IT_LONGITUDE, '1', "075", 3, 3, 0},
      {IT_LONGITUDE, 'N', "75", 2, 2, 0},
      {IT_ALNUM, 'z', "", 0, 0, 1},
      {IT_ALNUM, '-', "", 0, 0, 0},
      {IT_LETTERS, '1', "", 0, 0, 0},
      {IT_LETTERS, 'Q', "", 0, 0, 1},
      {IT_NAME, ' ', "", 0, 0, 0},
      {IT_NAME, ' ', "ab", 2, 2, 1},
      {IT_NAME, ' ', "ab", 0, 2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AcceptInputChar(c.type, c.c, c.text, c.selStart, c.selEnd), c.accept)
        << "type " << c.type << " char " << int(c.c) << " text '" << c.text << "'";
}

// Through the hook: a refused character of a dialog's edit is eaten; others and other loops pass.
TEST_F(Startup, InputFilterHookEatsRefusedCharactersOfDialogs) {
  HWND edit = CreateWindow("Edit", "45", WS_POPUP | WS_VISIBLE, 0, 0, 80, 20, 0, 0, m_res, 0);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(2, 2));
  ASSERT_EQ(InstallInputFilter(), 1);
  MSG m{};
  m.hwnd = edit;
  m.message = WM_CHAR;
  InputType = IT_LATITUDE;
  m.wParam = '3';
  EXPECT_TRUE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  m.wParam = 'N';
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  m.wParam = '3';
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_MENU));
  InputType = IT_NONE;
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  RemoveInputFilter();
  InputType = IT_LATITUDE;
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  InputType = IT_NONE;
  DestroyWindow(edit);
}

// The whole start on the sample machine: the main window maximised with its menu bar, the status
// and map windows at their placements, the grey-text colour changed; Quit ends it cleanly with the
// INI written and the colour restored.
TEST_F(Startup, SampleMachineReachesItsLoopAndQuits) {
  COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  ASSERT_EQ(grey, RGB(0xC0, 0xC0, 0xC0));
  HWND main = 0;
  bool checked = false;
  win::Script script;
  script
      .when([](const win::IdleInfo& i) {
              HWND m = win::find_window(Class("VOK:CARTO", true));
              return m && i.kind == win::LoopKind::Main && i.idle_count > 1;
            },
            [&] {
              main = win::find_window(Class("VOK:MAIN"));
              ASSERT_NE(main, nullptr);
              EXPECT_TRUE(IsZoomed(main));
              HMENU bar = GetMenu(main);
              ASSERT_NE(bar, nullptr);
              EXPECT_EQ(GetMenuItemCount(bar), 6);
              EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(0x80, 0x80, 0x80));
              HWND stat = win::find_window(Class("VOK:STAT", true));
              HWND map = win::find_window(Class("VOK:CARTO", true));
              ASSERT_NE(stat, nullptr);
              RECT s, m;
              GetWindowRect(stat, &s);
              GetWindowRect(map, &m);
              EXPECT_EQ(s.left, 0);
              EXPECT_EQ(s.right, 800);
              EXPECT_EQ(m.right, 800);
              EXPECT_EQ(m.bottom, s.top);
              RECT mc;
              GetClientRect(map, &mc);
              EXPECT_EQ(mc.right, 696);
              EXPECT_EQ(mc.bottom, 470);
              // Greyed in the resource and by the state: no base open, no context.
              EXPECT_TRUE(GetMenuState(bar, CM_FILECLOSE, MF_BYCOMMAND) & MF_GRAYED);
              EXPECT_FALSE(GetMenuState(bar, CM_FILEOPEN, MF_BYCOMMAND) & MF_GRAYED);
              EXPECT_TRUE(GetMenuState(bar, CM_AUX1PANEL, MF_BYCOMMAND) & MF_GRAYED);
              const char* shot = std::getenv("VOK_SHELL_SCREENSHOT");
              std::string path = shot ? shot : (fs::temp_directory_path() / "vok-main.png").string();
              EXPECT_TRUE(win::SaveScreenshot(path));
              checked = true;
              PostMessage(main, WM_COMMAND, CM_QUIT, 0);
            });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), grey);
  std::string ini = ReadFile(IniPath());
  EXPECT_NE(ini.find("RepertoireUsager=C:\\VOK\\DB\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("IDUsager="), std::string::npos);
  EXPECT_FALSE(BaseTask.IsOpen());
}

// Keys: Ctrl and Shift are followed until the focus goes; while the keyboard is locked keys and
// accelerator commands are dropped, menu commands are not;
// WM_ENDSESSION(TRUE) closes at once, writing the INI before anything more is dispatched.
TEST_F(Startup, LockedKeyboardDropsAcceleratorsAndSessionEndWritesTheIni) {
  bool done = false;
  win::Script script;
  script
      .when([](const win::IdleInfo& i) {
              return win::find_window(Class("VOK:CARTO", true)) &&
                     i.kind == win::LoopKind::Main;
            },
            [&] {
              TAppWindow* app = GetMainWnd();
              ASSERT_NE(app, nullptr);
              HWND h = app->GetHandle();
              SendMessage(h, WM_KEYDOWN, VK_CONTROL, 0);
              EXPECT_TRUE(app->TestFlags(AW_CTRL));
              SendMessage(h, WM_KEYUP, VK_SHIFT, 0);  // Shift was not down: Ctrl stays
              EXPECT_TRUE(app->TestFlags(AW_CTRL));
              SendMessage(h, WM_KILLFOCUS, 0, 0);
              EXPECT_FALSE(app->TestFlags(AW_CTRL | AW_SHIFT));
              app->LockKeyboard(1);
              SendMessage(h, WM_KEYDOWN, VK_SHIFT, 0);
              EXPECT_FALSE(app->TestFlags(AW_SHIFT));
              SendMessage(app->GetHandle(), WM_COMMAND, CM_ATTENUATED, MAKELPARAM(0, 1));
              EXPECT_FALSE(Preferences.flags & PF_ATTENUATED);
              SendMessage(app->GetHandle(), WM_COMMAND, CM_ATTENUATED, 0);
              EXPECT_TRUE(Preferences.flags & PF_ATTENUATED);
              EXPECT_TRUE(GetMenuState(GetMenu(app->GetHandle()), CM_ATTENUATED, MF_BYCOMMAND) &
                          MF_CHECKED);
              app->LockKeyboard(0);
              EXPECT_TRUE(win::end_session());
              std::string ini = ReadFile(IniPath());
              EXPECT_NE(ini.find("SignalAttenue=1"), std::string::npos) << ini;
              EXPECT_NE(ini.find("RepertoireUsager=C:\\VOK\\DB\r\n"), std::string::npos);
              EXPECT_EQ(GetMainWnd(), nullptr);
              done = true;
            });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(done);
}

// With the user base open the menus follow it, and Quit closes it after the windows are gone: its
// menu refresh and broadcast then find no window and no list.
TEST_F(Startup, QuitWithTheUserBaseOpen) {
  HWND listener = 0;
  bool done = false;
  win::Script script;
  script
      .when([](const win::IdleInfo& i) {
              return win::find_window(Class("VOK:CARTO", true)) && i.kind == win::LoopKind::Main;
            },
            [&] {
              TAppWindow* app = GetMainWnd();
              ASSERT_NE(app, nullptr);
              ASSERT_EQ(UserDb.Open("x"), 0);
              app->EnableMenus(-1);
              HMENU bar = GetMenu(app->GetHandle());
              EXPECT_TRUE(GetMenuState(bar, CM_FILEOPEN, MF_BYCOMMAND) & MF_GRAYED);
              EXPECT_FALSE(GetMenuState(bar, CM_FILECLOSE, MF_BYCOMMAND) & MF_GRAYED);
              EXPECT_FALSE(GetMenuState(bar, CM_TOPONYMFAMILY, MF_BYCOMMAND) & MF_GRAYED);
              listener = CreateWindow("Static", "", WS_POPUP, 0, 0, 1, 1, 0, 0, m_res, 0);
              app->AddNotifyWindow(listener);
              done = true;
              PostMessage(app->GetHandle(), WM_COMMAND, CM_QUIT, 0);
            });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(done);
  EXPECT_FALSE(UserDb.IsOpen());
  EXPECT_NE(ReadFile(IniPath()).find("IDUsager=TEST"), std::string::npos);
  DestroyWindow(listener);
}

// While running: a grey-text colour the program did not set is left alone; WIN.INI changes of
// [intl] or of no named section reach the notification list, others do not; moving the main window
// hides the status and map windows, which come back at their placements.
TEST_F(Startup, RunningWindowFollowsSettingsAndMoves) {
  int index = COLOR_GRAYTEXT;
  COLORREF odd = RGB(1, 2, 3);
  SetSysColors(1, &index, &odd);
  std::vector<const char*> sections;
  bool done = false;
  win::Script script;
  script
      .when([](const win::IdleInfo& i) {
              return win::find_window(Class("VOK:CARTO", true)) && i.kind == win::LoopKind::Main;
            },
            [&] {
              TAppWindow* app = GetMainWnd();
              ASSERT_NE(app, nullptr);
              EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), odd);
              WNDCLASS wc{};
              wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == WM_USER + 102) told.push_back({h, m});
                return DefWindowProc(h, m, w, l);
              };
              wc.hInstance = m_res;
              wc.lpszClassName = "IntlListener";
              RegisterClass(&wc);
              HWND listener = CreateWindow("IntlListener", "", WS_POPUP, 0, 0, 1, 1, 0, 0, m_res, 0);
              app->AddNotifyWindow(listener);
              told.clear();
              for (const char* section : {"windows", "intl", "INTL", (const char*)nullptr, ""})
                SendMessage(app->GetHandle(), WM_WININICHANGE, 0, (LPARAM)section);
              EXPECT_EQ(told.size(), 4u);
              app->RemoveNotifyWindow(listener);
              DestroyWindow(listener);

              HWND stat = StatWnd->GetHandle();
              RECT before, after;
              GetWindowRect(stat, &before);
              SetWindowPos(app->GetHandle(), 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
              EXPECT_TRUE(IsWindowVisible(stat));
              ShowWindow(app->GetHandle(), SW_RESTORE);
              EXPECT_FALSE(IsWindowVisible(stat));
              win::run_pending();
              EXPECT_TRUE(IsWindowVisible(stat));
              GetWindowRect(stat, &after);
              EXPECT_EQ(after.left, before.left);
              EXPECT_EQ(after.top, before.top);
              EXPECT_EQ(after.right - after.left, 800);
              done = true;
              PostMessage(app->GetHandle(), WM_COMMAND, CM_QUIT, 0);
            });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(done);
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), odd);
}

// The built program itself, on a copy of the sample machine: it reaches its message loop and ends
// cleanly when the session ends (SIGTERM), having written its INI file.
TEST_F(Startup, ProgramRunsAndEndsWithTheSession) {
  fs::path bin = BinDir();
  ASSERT_TRUE(fs::exists(bin / "VOK.EXE"));
  std::string machine = ReadFile(SampleMachine() / "vok-machine.ini");
  std::string drives = "[Drives]\nC=" + (m_root / "C").string() + "\nP=" + bin.string() +
                       "\nType.P=fixed\n";
  machine.replace(machine.find("[Drives]"), machine.find("[Windows]") - machine.find("[Drives]"),
                  drives);
  machine.replace(machine.find("RunDir=run"), 10, "RunDir=" + (m_root / "run").string());
  machine += "[Log]\nshell=1\nEcho=1\n";
  std::ofstream(m_root / "machine.ini") << machine;

  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(err[1], 2);
    close(err[0]);
    setenv("VOK_MACHINE", (m_root / "machine.ini").c_str(), 1);
    execl((bin / "VOK.EXE").c_str(), "VOK.EXE", (char*)nullptr);
    _exit(127);
  }
  close(err[1]);
  std::string out;
  char buf[512];
  bool running = false;
  FILE* in = fdopen(err[0], "r");
  while (!running && fgets(buf, sizeof buf, in)) {
    out += buf;
    running = out.find("message loop") != std::string::npos;
  }
  EXPECT_TRUE(running) << out;
  kill(pid, SIGTERM);
  while (fgets(buf, sizeof buf, in)) out += buf;
  fclose(in);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  std::string ini = ReadFile(IniPath());
  EXPECT_NE(ini.find("RepertoireUsager=C:\\VOK\\DB\r\n"), std::string::npos) << ini;
}

}  // namespace
