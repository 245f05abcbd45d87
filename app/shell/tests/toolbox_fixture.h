// A main window without its creation checks, the status window inside it and an unopened map
// window object, for the tool boxes.
#pragma once

#include <cstring>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "cartownd.h"
#include "prefs.h"
#include "shell_fixture.h"
#include "statwnd.h"
#include "tool.h"
#include "toolbox.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/testing.h"
#include "winplat/user.h"

// The main window's class and menu without the start-up checks and the orderly end.
class TTestAppWindow : public TAppWindow {
 public:
  TTestAppWindow() { lstrcpy(GetAppName(), "VOK"); }
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CREATE || message == WM_DESTROY || message == WM_CLOSE) return 0;
    return TAppWindow::wndProc(message, wParam, lParam);
  }
};

class ToolBoxTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const char* dll : {"BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL"})
      std::filesystem::copy_file(std::filesystem::path(std::getenv("VOK_BIN_DIR")) / dll,
                                 m_root / "C/WINDOWS/SYSTEM" / dll,
                                 std::filesystem::copy_options::overwrite_existing);
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    ResetToolBoxes();
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    savedFlags = Preferences.flags;
    Preferences.flags |= PF_HINTS;
    bwcc = LoadLibrary("BWCC.DLL");
    ASSERT_GE((UINT_PTR)bwcc, 32u);
    quorlib = LoadLibrary("QUORLIB.DLL");
    ASSERT_GE((UINT_PTR)quorlib, 32u);
    ASSERT_EQ(app.Open(1), 1);
    ASSERT_EQ(GetMainWnd(), &app);
    CreateToolBoxFont();
    // The map window object is never opened: the tool boxes read its placement and flags.
    map.SetPlacement({102, 84, 698, 472});
    CartoWnd = &map;
    stat.SetPlacement({0, 560, 800, 36});
    StatWnd = &stat;
    ASSERT_EQ(stat.Open(1), 1);
    ShowToolBoxes(TRUE);
  }
  void TearDown() override {
    CloseToolBoxes();
    win::run_pending();
    SetCurrentTool(0);
    stat.Destroy();
    StatWnd = 0;
    CartoWnd = 0;
    DestroyModelessDialogs();
    app.Destroy();
    DeleteToolBoxFont();
    ResetToolBoxes();
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    Preferences.flags = savedFlags;
    // The libraries' exits need GDI: they must not wait for the process exit.
    while (HINSTANCE q = GetModuleHandle("QUORLIB")) FreeLibrary(q);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    win::reset_user();
    ShellTest::TearDown();
  }
  void ValidContext() { CurrentContext->valid = 1; }
  HWND Control(TToolBox* box, short id) { return box ? GetDlgItem(box->GetHandle(), id) : 0; }
  BOOL Checked(TToolBox* box, short id) {
    return SendMessage(Control(box, id), BM_GETCHECK, 0, 0) != 0;
  }
  // The window rectangle of a control in its tool box's client coordinates.
  RECT Place(TToolBox* box, short id) {
    RECT r;
    GetWindowRect(Control(box, id), &r);
    MapWindowPoints(0, box->GetHandle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::string Hint() {
    char text[256];
    return stat.GetPaneText(text, 0) < 0 ? "<none>" : text;
  }

  TTestAppWindow app;
  TCartoWnd map;
  TStatWnd stat;
  HINSTANCE quorlib = 0, bwcc = 0;
  WORD savedFlags = 0;
};
