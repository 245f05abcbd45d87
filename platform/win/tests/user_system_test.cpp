/*
 * Tests state that windows or processes share: system metrics, system colours, the end of the
 * session, the clipboard and the activation of a first program instance by a second. Most tests
 * set handler() to decide how a window answers a system message, make the call, then check trace()
 * or the counters the handler kept. The last test uses no fixture: it runs a real program twice
 * and follows both through their output.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "user_fixture.h"
#include "winplat/memory.h"

using namespace usertest;

namespace {

class SystemTest : public UserTest {};

TEST_F(SystemTest, MainWindowLayoutFromTheMetricsProfile) {
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 1, "&File");
  HWND main = CreateWindow("Trace", "Vok", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, bar, instance(), nullptr);
  // A maximised window lets its sizing frame hang off the screen edges, so the client area starts
  // at x 0 and fills the full width.
  ShowWindow(main, SW_SHOWMAXIMIZED);
  RECT c;
  GetClientRect(main, &c);
  POINT o{0, 0};
  ClientToScreen(main, &o);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(o.y + c.bottom, 600);
  EXPECT_EQ(c.right, 800);
  // One expected child window. The right and bottom fields of screen hold a width and a height, so
  // they are added to left and top before use.
  struct Pane {
    const char* name;
    RECT screen;  // x, y, width, height
    DWORD style;
    int client_w, client_h;
  };
  // The panes meet edge to edge: the ribbon ends at 38 + 58 = 96, where the map and palette begin,
  // and those end at 96 + 472 = 568, where the status pane begins. The map's border takes one
  // pixel on each side, so 698 leaves 696.
  const Pane panes[] = {
      {"status", {0, 568, 800, 32}, 0, 800, 32},
      {"map", {102, 96, 698, 472}, WS_BORDER, 696, 470},
      {"ribbon", {0, 38, 800, 58}, 0, 800, 58},
      {"palette", {0, 96, 102, 472}, 0, 102, 472},
  };
  for (const Pane& p : panes) {
    // A child is placed in its parent's client coordinates, so the client origin is subtracted.
    // With an origin of (0, 38), the map's top of 96 becomes 58.
    HWND h = child(main, 1, RECT{p.screen.left - o.x, p.screen.top - o.y,
                                 p.screen.left - o.x + p.screen.right,
                                 p.screen.top - o.y + p.screen.bottom},
                   WS_CHILD | WS_VISIBLE | p.style);
    RECT r, cr;
    GetWindowRect(h, &r);
    GetClientRect(h, &cr);
    EXPECT_EQ(r.left, p.screen.left) << p.name;
    EXPECT_EQ(r.top, p.screen.top) << p.name;
    EXPECT_EQ(r.right - r.left, p.screen.right) << p.name;
    EXPECT_EQ(r.bottom - r.top, p.screen.bottom) << p.name;
    EXPECT_EQ(cr.right, p.client_w) << p.name;
    EXPECT_EQ(cr.bottom, p.client_h) << p.name;
  }
  // The low word is the base width, 8, and the high word the base height, 16.
  EXPECT_EQ(GetDialogBaseUnits(), DWORD(MAKELONG(8, 16)));
  win::set_system_metric(SM_CXSCREEN, 640);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
}

TEST_F(SystemTest, SysColorsBroadcastBeforeReturning) {
  HWND a = top("A");
  HWND b = top("B");
  HWND c = child(a, 1, RECT{0, 0, 5, 5});
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
  EXPECT_EQ(GetSysColor(99), 0u);
  int nested = 0;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    // SetSysColors sends this message again while a is still handling it. The counter lets only
    // the first one set a colour; otherwise the calls would nest without end.
    if (m == WM_SYSCOLORCHANGE && h == a && nested++ == 0) {
      EXPECT_EQ(lp, 0);
      int i = COLOR_WINDOW;
      COLORREF v = RGB(1, 2, 3);
      SetSysColors(1, &i, &v);  // a handler may set colours again
    }
    return std::nullopt;
  };
  // The unknown index 77 must not keep the valid one beside it from being set.
  int idx[] = {COLOR_GRAYTEXT, 77};
  COLORREF val[] = {RGB(128, 128, 128), RGB(9, 9, 9)};
  trace().clear();
  SetSysColors(2, idx, val);
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(128, 128, 128));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  int to_b = 0, to_c = 0;
  for (const Seen& s : trace()) {
    if (s.msg != WM_SYSCOLORCHANGE) continue;
    to_b += s.hwnd == b;
    to_c += s.hwnd == c;
  }
  // One message comes from the outer call and one from the call nested in a's handler.
  EXPECT_EQ(to_b, 2);
  EXPECT_EQ(to_c, 0);  // top-level windows only

  // WIN.INI changes reach every top-level window with the section.
  std::string section;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    // A null section must not be assigned to a std::string, so it is replaced by a marker text.
    if (m == WM_WININICHANGE && h == b) section = lp ? (const char*)lp : "(null)";
    return std::nullopt;
  };
  win::announce_win_ini_change("intl");
  EXPECT_EQ(section, "intl");
  win::announce_win_ini_change(nullptr);
  EXPECT_EQ(section, "(null)");
}

TEST_F(SystemTest, SessionEndAsksEveryWindow) {
  HWND a = top("A");
  HWND b = top("B");
  bool refuse = true;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The handler reads refuse by reference, so clearing it later changes the answer without a new
    // handler.
    if (m == WM_QUERYENDSESSION && h == a) return refuse ? 0 : 1;
    return std::nullopt;
  };
  trace().clear();
  EXPECT_FALSE(win::end_session());
  // B is on top: asked first, then told the session goes on.
  EXPECT_EQ(trace().front().hwnd, b);
  int ends_true = 0, ends = 0;
  for (const Seen& s : trace())
    if (s.msg == WM_ENDSESSION) {
      ++ends;
      ends_true += s.wp == TRUE;
    }
  // Only b had agreed before a refused, so a single WM_ENDSESSION goes out, with a wParam of
  // FALSE.
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(ends_true, 0);
  refuse = false;
  trace().clear();
  EXPECT_TRUE(win::end_session());
  ends = ends_true = 0;
  for (const Seen& s : trace())
    if (s.msg == WM_ENDSESSION) {
      ++ends;
      ends_true += s.wp == TRUE;
    }
  // Now both windows agree, and each is told that the session really ends.
  EXPECT_EQ(ends_true, 2);
  EXPECT_EQ(ends, 2);
}

// Follows two formats through the clipboard: text handed over at once and a DIB only promised.
// Window a fills the clipboard and owns it; b then opens it, reads both formats and empties it,
// which frees the data and makes b the owner.
TEST_F(SystemTest, ClipboardOwnsWhatItHolds) {
  HWND a = top("A");
  HWND b = top("B");
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(a));
  EXPECT_FALSE(OpenClipboard(b));
  EXPECT_TRUE(EmptyClipboard());
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(text), "hello", 6);
  GlobalUnlock(text);
  // From here the block belongs to the clipboard, so the test does not free it.
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
  // Null is also what a failure returns; the count of 2 below shows that the promise was accepted.
  EXPECT_EQ(SetClipboardData(CF_DIB, nullptr), nullptr);  // rendered on demand
  UINT mine = RegisterClipboardFormat("CF_CARTOFRAME");
  EXPECT_GE(mine, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("cf_cartoframe"), mine);
  char name[32];
  // The length leaves out the terminator, and the name keeps the spelling of the first
  // registration.
  EXPECT_EQ(GetClipboardFormatName(mine, name, sizeof name), 13);
  EXPECT_STREQ(name, "CF_CARTOFRAME");
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardOwner(), a);
  EXPECT_EQ(CountClipboardFormats(), 2);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, 40);
  int renders = 0, destroys = 0;
  handler() = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (h == a && m == WM_RENDERFORMAT) {
      ++renders;
      // The owner delivers a promised format without opening the clipboard, because b, the window
      // asking for the data, has it open.
      SetClipboardData(UINT(wp), dib);
    }
    if (h == a && m == WM_DESTROYCLIPBOARD) ++destroys;
    return std::nullopt;
  };
  ASSERT_TRUE(OpenClipboard(b));
  // Enumeration starts from 0, goes on from the format returned last and ends with 0.
  EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_TEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), UINT(CF_DIB));
  EXPECT_EQ(EnumClipboardFormats(CF_DIB), 0u);
  // This call sends WM_RENDERFORMAT to a, and the handler stores dib before the call returns it.
  EXPECT_EQ(GetClipboardData(CF_DIB), dib);
  EXPECT_EQ(renders, 1);
  EXPECT_STREQ((const char*)GlobalLock(GetClipboardData(CF_TEXT)), "hello");
  GlobalUnlock(text);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  EXPECT_TRUE(EmptyClipboard());  // the data is freed, the old owner told
  EXPECT_EQ(destroys, 1);
  // A size of 0 shows that the handle no longer names a block.
  EXPECT_EQ(GlobalSize(text), 0u);
  EXPECT_EQ(GetClipboardOwner(), b);
  CloseClipboard();
  EXPECT_FALSE(CloseClipboard());
}

}  // namespace

namespace {

// The real process entry, twice: the second instance reaches the first through the machine's run
// directory (under TMPDIR for the default machine).
TEST(SecondInstance, ActivatesTheFirstAcrossProcesses) {
  const char* bin = std::getenv("VOK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/vok-userinst-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  // Both processes get the same new TMPDIR, so they find each other there.
  std::string cmd = "VOK_MACHINE= TMPDIR=" + root + " " + bin + "/USERINST.EXE";
  FILE* first = popen(cmd.c_str(), "r");
  ASSERT_NE(first, nullptr);
  char line[128] = "";
  // Blocks until the first instance reports that it is up. Without this wait the second could
  // start too early and take itself for the first.
  ASSERT_NE(fgets(line, sizeof line, first), nullptr);
  EXPECT_STREQ(line, "ready\n");
  FILE* second = popen(cmd.c_str(), "r");
  ASSERT_NE(second, nullptr);
  std::string out;
  while (fgets(line, sizeof line, second)) out += line;
  EXPECT_EQ(pclose(second), 0);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(out.rfind("asked ", 0), 0u) << out;
  // The first instance should print one more line once activated; reading to the end of its output
  // also waits until it closes the pipe.
  std::string rest;
  while (fgets(line, sizeof line, first)) rest += line;
  // pclose returns a wait status, not an exit code, so it is taken apart with the macros below.
  int status = pclose(first);
  EXPECT_EQ(rest, "activated\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string rm = "rm -rf " + root;
  EXPECT_EQ(std::system(rm.c_str()), 0);
}

}  // namespace
