// The library loaded once from the build's module directory (as drive C), and a parent window
// whose procedure records what the controls tell it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "custmctl.h"
#include "qlstate.h"
#include "quorlib.h"
#include "winplat/machine.h"

namespace ctltest {

// One message as the parent received it, with its parameters unchanged.
struct Told {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

inline std::vector<Told>& told() {
  static std::vector<Told> t;
  return t;
}
// A hook with which a test can reply for the parent. While it is unset, or when it returns an
// empty optional, the notification is answered with 0.
inline std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>& answer() {
  static std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> a;
  return a;
}

inline LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The range test relies on the CTLN_ values lying between CTLN_FOCUSIN and CTLN_VSCROLL.
  if (msg == WM_COMMAND || (msg >= CTLN_FOCUSIN && msg <= CTLN_VSCROLL)) {
    // Recorded before the hook runs, so the hook finds the current message at the end of told().
    told().push_back(Told{hwnd, msg, wp, lp});
    if (answer())
      if (auto r = answer()(msg, wp, lp)) return *r;
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// Runs its work once per process. A failed ASSERT leaves this function with loaded still false, so
// the next test tries again.
inline void load_library() {
  static bool loaded = false;
  if (loaded) return;
  win::MachineConfig& mc = win::machine_mut();
  // The drive must be mapped before LoadLibrary looks for the module there.
  mc.drives['C' - 'A'].root = std::getenv("VOK_BIN_DIR");
  mc.windows_dir = mc.system_dir = mc.program_dir = "C:\\";
  HINSTANCE h = LoadLibrary("quorlib.dll");
  // Values below 32 are error codes, not handles.
  ASSERT_GE((UINT_PTR)h, 32u);
  WNDCLASS wc{};
  wc.lpfnWndProc = parent_proc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "CtlTestParent";
  ASSERT_TRUE(RegisterClass(&wc));
  // The message box's dialog classes; stand-ins where the library that has them is not built.
  if (!GetClassInfo(0, "BorDlg", &wc) && (UINT_PTR)LoadLibrary("bwcc.dll") < 32) {
    wc = WNDCLASS{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefDlgProc;
    // DefDlgProc keeps its own data in these extra window bytes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "BorDlg";
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.cbWndExtra = 0;
    wc.lpszClassName = "BorShade";
    RegisterClass(&wc);
    wc.lpszClassName = "BorBtn";
    RegisterClass(&wc);
  }
  loaded = true;
}

// Returns copies, so a result stays valid while further messages are recorded.
inline std::vector<Told> told_of(UINT msg) {
  std::vector<Told> out;
  for (const Told& t : told())
    if (t.msg == msg) out.push_back(t);
  return out;
}

class CtlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    load_library();
    told().clear();
    answer() = nullptr;
    parent = MakeParent(0, 0);
  }
  void TearDown() override {
    // Windows go before the record is cleared, so what they report while being destroyed does not
    // reach the next test. A test may have destroyed some itself, hence IsWindow.
    for (HWND w : parents)
      if (IsWindow(w)) DestroyWindow(w);
    parents.clear();
    told().clear();
    answer() = nullptr;
  }
  HWND MakeParent(int x, int y) {
    HWND w = CreateWindow("CtlTestParent", "", WS_POPUP | WS_VISIBLE, x, y, 300, 160, 0, 0, 0,
                          nullptr);
    parents.push_back(w);
    return w;
  }
  HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id,
            HWND in = 0) {
    // For a child window the menu argument carries the control id.
    return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, in ? in : parent,
                        (HMENU)(UINT_PTR)id, 0, nullptr);
  }
  // The window's pixels as the screen holds them.
  COLORREF Pixel(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  void Paint() {
    // UpdateWindow paints without waiting for a message loop.
    for (HWND w : parents)
      if (IsWindow(w)) UpdateWindow(w);
  }
  HWND parent = 0;
  std::vector<HWND> parents;
};

}  // namespace ctltest
