// A fresh USER for each test: virtual clock, no windows, and a "Trace" class whose procedure
// records every message (and lets a test answer some of them).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/clock.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/user.h"

namespace usertest {

// One entry for each message that reaches trace_proc, in order of arrival. An lp that is a pointer
// may no longer be valid when the test reads it, so the position flags are copied out while the
// message is being handled.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  UINT pos_flags;  // WINDOWPOS flags of WM_WINDOWPOSCHANGING / CHANGED
};

// A static inside an inline function is a single list for every source file that includes this
// header. It grows until it is cleared.
inline std::vector<Seen>& trace() {
  static std::vector<Seen> t;
  return t;
}

// Answers a message instead of DefWindowProc when it returns a value.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
// Empty by default. A lambda that captures locals by reference has to be removed before they go
// out of scope.
inline Handler& handler() {
  static Handler h;
  return h;
}

inline LRESULT CALLBACK trace_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  UINT flags = 0;
  // The lParam is a WINDOWPOS pointer only for these two messages.
  if (msg == WM_WINDOWPOSCHANGING || msg == WM_WINDOWPOSCHANGED) flags = ((WINDOWPOS*)lp)->flags;
  // Recorded before the handler runs, so an answered message is traced too, and the flags are
  // those from before any change the handler makes. Messages sent from inside the handler or
  // DefWindowProc come after this entry.
  trace().push_back(Seen{hwnd, msg, wp, lp, flags});
  // The test is on the optional, not on its value, so a result of 0 also counts as an answer and
  // keeps DefWindowProc out.
  if (handler())
    if (auto r = handler()(hwnd, msg, wp, lp)) return *r;
  return DefWindowProc(hwnd, msg, wp, lp);
}

// A message without a case here gives null and is left out by names(), so it needs a case before
// an expected list can contain it.
inline const char* msg_name(UINT m) {
  switch (m) {
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_MOVE: return "MOVE";
    case WM_SIZE: return "SIZE";
    case WM_ACTIVATE: return "ACTIVATE";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_ENABLE: return "ENABLE";
    case WM_SHOWWINDOW: return "SHOWWINDOW";
    case WM_ACTIVATEAPP: return "ACTIVATEAPP";
    case WM_GETMINMAXINFO: return "GETMINMAXINFO";
    case WM_WINDOWPOSCHANGING: return "POSCHANGING";
    case WM_WINDOWPOSCHANGED: return "POSCHANGED";
    case WM_NCCREATE: return "NCCREATE";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_NCCALCSIZE: return "NCCALCSIZE";
    case WM_NCACTIVATE: return "NCACTIVATE";
    case WM_PARENTNOTIFY: return "PARENTNOTIFY";
    case WM_CLOSE: return "CLOSE";
    case WM_TIMER: return "TIMER";
    case WM_MOUSEACTIVATE: return "MOUSEACTIVATE";
    case WM_SETCURSOR: return "SETCURSOR";
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    case WM_LBUTTONDOWN: return "LBUTTONDOWN";
    case WM_LBUTTONUP: return "LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "LBUTTONDBLCLK";
    case WM_NCLBUTTONDOWN: return "NCLBUTTONDOWN";
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_CHAR: return "CHAR";
    case WM_SYSKEYDOWN: return "SYSKEYDOWN";
    case WM_SYSKEYUP: return "SYSKEYUP";
    case WM_SYSCHAR: return "SYSCHAR";
    case WM_PAINT: return "PAINT";
    case WM_ERASEBKGND: return "ERASEBKGND";
    case WM_NCPAINT: return "NCPAINT";
    case WM_COMMAND: return "COMMAND";
    case WM_SYSCOMMAND: return "SYSCOMMAND";
    case WM_INITMENU: return "INITMENU";
    case WM_INITMENUPOPUP: return "INITMENUPOPUP";
    case WM_MENUSELECT: return "MENUSELECT";
    case WM_ENTERIDLE: return "ENTERIDLE";
    case WM_SYSCOLORCHANGE: return "SYSCOLORCHANGE";
  }
  return nullptr;
}

// "name MSG" for each traced message of the named windows (others and unnamed messages skipped);
// position messages carry their flags ("A POSCHANGING 0x43").
inline std::vector<std::string> names(const std::vector<std::pair<HWND, std::string>>& windows,
                                      const std::vector<UINT>& skip = {WM_NCHITTEST, WM_SETCURSOR,
                                                                       WM_GETTEXT}) {
  // Lines come out in the order of the trace, whatever the order of the window list.
  std::vector<std::string> out;
  for (const Seen& s : trace()) {
    // A list passed by the caller replaces the default one. Of the defaults only WM_SETCURSOR has
    // a name above; the other two would be dropped anyway.
    if (std::find(skip.begin(), skip.end(), s.msg) != skip.end()) continue;
    const char* n = msg_name(s.msg);
    if (!n) continue;
    for (auto& [h, label] : windows)
      if (h == s.hwnd) {
        std::string line = label + " " + n;
        if (s.msg == WM_WINDOWPOSCHANGING || s.msg == WM_WINDOWPOSCHANGED) {
          // Enough for " 0x", eight hex digits and the NUL, 12 bytes; flags of 19 give " 0x13".
          char b[16];
          std::snprintf(b, sizeof b, " 0x%X", s.pos_flags);
          line += b;
        }
        out.push_back(line);
      }
  }
  return out;
}

// Base for tests that need windows. Machine, clock, log and USER state are shared by the process,
// so they are reset both before and after each test.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::reset_machine();
    // Set after reset_machine so that the virtual clock belongs to the fresh machine state.
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::log::reset();
    win::reset_user();
    trace().clear();
    handler() = nullptr;
    WNDCLASS wc{};
    // Without CS_DBLCLKS a window is not sent WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = trace_proc;
    wc.cbClsExtra = 4;
    wc.cbWndExtra = 8;
    wc.hInstance = instance();
    wc.lpszClassName = "Trace";
    // The class is registered after reset_user, and a fatal failure here keeps the test body from
    // running.
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    // Cleared first, because the test's locals are gone by now and a message sent during the
    // resets must not reach a lambda that refers to them.
    handler() = nullptr;
    win::reset_user();
    win::clock::reset_clock();
    win::reset_machine();
    win::log::reset();
  }
  // The class and its windows are given this same handle.
  static HINSTANCE instance() { return vok_make_handle<HINSTANCE>(0x1234); }
  HWND top(const char* title, DWORD style = WS_OVERLAPPEDWINDOW, HWND owner = nullptr,
           RECT r = RECT{10, 10, 310, 210}) {
    // The rectangle holds edges while CreateWindow takes a size: the default 10, 10, 310, 210
    // becomes 300 by 200. The default style lacks WS_VISIBLE, so such a window starts hidden.
    return CreateWindow("Trace", title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        owner, nullptr, instance(), nullptr);
  }
  HWND child(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE) {
    // For a child window the menu argument carries its id, and the position is relative to the
    // parent's client area. Unlike top(), the default style makes it visible.
    return CreateWindow("Trace", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        parent, (HMENU)(UINT_PTR)id, instance(), nullptr);
  }
};

}  // namespace usertest
