/*
 * Checks menus and accelerators loaded from a resource DLL: queries and edits, keys turned into
 * commands, and the modal menu loop driven by mouse and keyboard. The fixture lays out a temporary
 * drive, loads the DLL from it and registers a window class whose procedure records into trace().
 * Tests create a window with the menu, inject input and call run(), which tries accelerators
 * before dispatching. A menu loop runs nested inside that dispatch, so a win::Script set up
 * beforehand supplies the input that arrives while it is open. Row and border sizes are written
 * into the pixel positions, so a layout change means updating them.
 */
#include <cstdlib>
#include <filesystem>

#include "user_fixture.h"
#include "winplat/gdi.h"
#include "winplat/module.h"
#include "winplat/presenter.h"
#include "winplat/resources.h"
#include "winplat/screen.h"
#include "winplat/system.h"
#include "winplat/testing.h"

namespace fs = std::filesystem;
using namespace usertest;
using Lines = std::vector<std::string>;

namespace {

// USERFIX.DLL (fixtures/user): menu 50 and accelerator table 60, loaded from a temporary machine.
class MenuTest : public UserTest {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array.
    char tmpl[] = "/tmp/vok-usermenu-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::create_directories(m_root / "C/WINDOWS/SYSTEM");
    fs::create_directories(m_root / "C/VOK");
    UserTest::SetUp();
    win::MachineConfig& mc = win::machine_mut();
    // Drives are indexed from A, so C is entry 2. The module and resource state is reset after
    // these settings and before LoadLibrary, which finds the DLL by bare name in the program
    // directory.
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.program_dir = "C:\\VOK";
    mc.run_dir = (m_root / "run").string();
    win::reset_modules();
    win::reset_resources();
    win::reset_gdi();
    // The environment variable must name the directory holding the built USERFIX.DLL. A failed
    // ASSERT in SetUp keeps the test body from running.
    const char* bin = std::getenv("VOK_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    fs::copy_file(fs::path(bin) / "USERFIX.DLL", m_root / "C/VOK/USERFIX.DLL");
    m_module = LoadLibrary("userfix.dll");
    // In this API LoadLibrary reports errors as values below 32, so a check against null would
    // miss them.
    ASSERT_GE(vok_handle_value(m_module), 32);
    WNDCLASS wc{};
    wc.lpfnWndProc = trace_proc;
    wc.hInstance = instance();
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "Main";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the base fixture first, then GDI, resources and modules, and the
    // directory last, once the module loaded from it has been reset.
    UserTest::TearDown();
    win::reset_gdi();
    win::reset_resources();
    win::reset_modules();
    fs::remove_all(m_root);
  }
  HWND main_window() {
    HMENU bar = LoadMenu(m_module, MAKEINTRESOURCE(50));
    // EXPECT, since ASSERT cannot be used in a function that returns a value. The window takes
    // over the menu and destroys it along with itself. Its place at (0, 0) is what the screen
    // positions in the tests are counted from.
    EXPECT_NE(bar, nullptr);
    return CreateWindow("Main", "Vok", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 400, nullptr,
                        bar, instance(), nullptr);
  }
  void run() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A key that becomes an accelerator must not be translated or dispatched as well, or the
      // window would get both the command and the key.
      if (!TranslateAccelerator(m_main, m_accel, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
  }
  Lines menu_trace() {
    // Drops raw keys, mouse moves, painting and idle messages, leaving the menu protocol itself.
    // Tests must set m_main first, as its messages are the ones listed.
    return names({{m_main, "M"}}, {WM_NCHITTEST, WM_SETCURSOR, WM_GETTEXT, WM_PAINT,
                                   WM_ERASEBKGND, WM_NCPAINT, WM_KEYDOWN, WM_KEYUP, WM_CHAR,
                                   WM_MOUSEMOVE, WM_ENTERIDLE, WM_SYSKEYDOWN, WM_SYSKEYUP});
  }
  fs::path m_root;
  HINSTANCE m_module = nullptr;
  HWND m_main = nullptr;
  HACCEL m_accel = nullptr;
};

TEST_F(MenuTest, TemplateQueriesAndEdits) {
  HWND w = main_window();
  HMENU bar = GetMenu(w);
  ASSERT_EQ(GetMenuItemCount(bar), 4);
  HMENU file = GetSubMenu(bar, 0), nav = GetSubMenu(bar, 2);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  // An item that opens a pop-up has no command ID and reports -1, while a separator reports 0.
  EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1));
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);  // the separator counts as a position
  EXPECT_EQ(GetMenuItemID(file, 2), 1010u);
  // For a pop-up the high byte holds its item count and the low byte its flags: four items give
  // 0x400, plus MF_POPUP.
  EXPECT_EQ(GetMenuState(bar, 2, MF_BYPOSITION), UINT(4 << 8 | MF_POPUP));
  EXPECT_EQ(GetMenuState(bar, 1001, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(bar, 1040, MF_BYCOMMAND), 0u);  // found in the nested pop-up
  EXPECT_EQ(GetMenuState(bar, 4242, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(GetMenuState(bar, 3, MF_BYPOSITION) & MF_HELP, UINT(MF_HELP));
  char buf[32];
  // The length counts the ampersand and the tab but not the terminator: 9 + 1 + 2 = 12.
  EXPECT_EQ(GetMenuString(bar, 1023, buf, sizeof buf, MF_BYCOMMAND), 12);
  EXPECT_STREQ(buf, "&Previous\tF4");

  // Enabling and checking return the state before the call, so each pair also shows that the first
  // call took effect. An unknown ID gives -1.
  EXPECT_EQ(EnableMenuItem(bar, 1022, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(bar, 1022, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(bar, 4242, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(bar, 1035, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(bar, 1035, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(bar, 4242, MF_CHECKED), DWORD(-1));
  // The ID changes along with the text, so the item must be looked up as 1007 from here on; its
  // position stays 3.
  EXPECT_TRUE(ModifyMenu(file, 1006, MF_BYCOMMAND | MF_STRING, 1007, "&Quit"));
  EXPECT_EQ(GetMenuItemID(file, 3), 1007u);
  EXPECT_TRUE(InsertMenu(file, 0, MF_BYPOSITION | MF_STRING, 999, "&New"));
  EXPECT_EQ(GetMenuItemID(file, 0), 999u);
  // The handle is fetched before the removal, because afterwards no menu leads to the pop-up.
  // RemoveMenu only detaches it; appending makes it the fourth item again, so that DeleteMenu at
  // position 3 can show the difference.
  HMENU aux = GetSubMenu(nav, 3);
  EXPECT_TRUE(RemoveMenu(nav, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(aux));  // kept
  EXPECT_TRUE(AppendMenu(nav, MF_POPUP, (UINT_PTR)aux, "&Auxiliary 1"));
  EXPECT_TRUE(DeleteMenu(nav, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(aux));  // destroyed with its item

  // The bar takes a row above the client area; a missing menu is 0.
  POINT o{0, 0};
  ClientToScreen(w, &o);
  // Frame 4, caption 20 and one menu row of 18 put the client area at y 42.
  EXPECT_EQ(o.y, 4 + 20 + 18);
  EXPECT_EQ(LoadMenu(m_module, MAKEINTRESOURCE(51)), nullptr);
  EXPECT_EQ(GetMenuCheckMarkDimensions(), DWORD(MAKELONG(13, 13)));
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));  // destroyed with its window
}

TEST_F(MenuTest, AcceleratorsReachOnlyEnabledItems) {
  m_main = main_window();
  m_accel = LoadAccelerators(m_module, MAKEINTRESOURCE(60));
  ASSERT_NE(m_accel, nullptr);
  EXPECT_EQ(LoadAccelerators(m_module, MAKEINTRESOURCE(60)), m_accel);
  EXPECT_EQ(LoadAccelerators(m_module, MAKEINTRESOURCE(61)), nullptr);
  HMENU bar = GetMenu(m_main);
  // Drains the creation messages before the first case.
  run();
  struct Case {
    const char* what;
    std::function<void()> keys;
    Lines expect;
  };
  // The character is passed separately from the virtual key; the cases pass 0 for it, so the entry
  // has to match on the key and the Control state.
  auto ctrl = [](uint16_t vk, uint8_t ch) {
    win::inject_key(VK_CONTROL, true);
    win::inject_key(vk, true, ch);
    win::inject_key(vk, false);
    win::inject_key(VK_CONTROL, false);
  };
  // INITMENU and INITMENUPOPUP come before the check for greying, giving the program its chance to
  // update the items. An enabled item then gets its command and a greyed one none. A key whose
  // command is in no menu skips both messages, and a key without an entry leaves nothing in the
  // filtered trace.
  std::vector<Case> cases = {
      {"Ctrl+O, a character entry", [&] { ctrl('O', 0); },
       {"M INITMENU", "M INITMENUPOPUP", "M COMMAND"}},
      {"F3, greyed: eaten", [] { win::press_key(VK_F3); }, {"M INITMENU", "M INITMENUPOPUP"}},
      {"F4", [] { win::press_key(VK_F4); }, {"M INITMENU", "M INITMENUPOPUP", "M COMMAND"}},
      {"F9, in no menu", [] { win::press_key(VK_F9); }, {"M COMMAND"}},
      {"Ctrl+F, greyed", [&] { ctrl('F', 0); }, {"M INITMENU", "M INITMENUPOPUP"}},
      {"F5, no entry", [] { win::press_key(VK_F5); }, {}},
  };
  for (const Case& k : cases) {
    trace().clear();
    k.keys();
    run();
    EXPECT_EQ(menu_trace(), k.expect) << k.what;
    for (const Seen& s : trace()) {
      if (s.msg == WM_COMMAND) {
        // The 1 in the high word marks a command from an accelerator; one chosen in the menu has
        // lParam 0, as the mouse test checks.
        EXPECT_EQ(LONG(s.lp), MAKELONG(0, 1)) << k.what;
      }
      if (s.msg == WM_INITMENU) {
        EXPECT_EQ(s.wp, vok_handle_value(bar)) << k.what;
      }
    }
  }
  // The pop-up holding F3 and F4 is reported at its position on the bar.
  trace().clear();
  win::press_key(VK_F4);
  run();
  for (const Seen& s : trace())
    if (s.msg == WM_INITMENUPOPUP) {
      EXPECT_EQ(s.wp, vok_handle_value(GetSubMenu(bar, 2)));
      EXPECT_EQ(LOWORD(s.lp), 2);
    }
  // A disabled window gets no menu command.
  EnableWindow(m_main, FALSE);
  trace().clear();
  // Built by hand and passed straight in, so the queue plays no part. The nonzero result means the
  // key is used up even though no command is sent.
  MSG key{m_main, WM_KEYDOWN, VK_F4, 1, 0, {}};
  EXPECT_NE(TranslateAccelerator(m_main, m_accel, &key), 0);
  EXPECT_EQ(menu_trace(), Lines{});
}

TEST_F(MenuTest, MouseMenuLoopSelectsAndCommands) {
  m_main = main_window();
  HMENU bar = GetMenu(m_main);
  HMENU nav = GetSubMenu(bar, 2);
  HBITMAP round = CreateBitmap(13, 13, 1, 1, nullptr);  // all black: the menu text colour
  ASSERT_NE(round, nullptr);
  // Item 1040 sits in the nested pop-up. The null handle is for the unchecked state, so the bitmap
  // appears only once the item is checked.
  ASSERT_TRUE(SetMenuItemBitmaps(bar, 1040, MF_BYCOMMAND, nullptr, round));
  CheckMenuItem(bar, 1040, MF_CHECKED);
  run();
  // Where "&Navigate" lies on the bar: past "&File" and "&View".
  HDC dc = GetDC(nullptr);
  auto width = [&](const char* s) { return int(LOWORD(GetTextExtent(dc, s, int(strlen(s))))); };
  // Past the 4 pixel frame, each title takes its text width plus 16 of padding, and 8 more reach
  // the text of the third. The ampersands are left out of the measurement because they are not
  // drawn.
  int nav_x = 4 + width("File") + 16 + width("View") + 16 + 8;
  ReleaseDC(nullptr, dc);
  int bar_y = 4 + 20 + 9;
  // The script steps write to these by reference while run() is inside the menu loop, so they must
  // be declared before the script and outlive it.
  HWND popup = nullptr;
  COLORREF checked_px = 0, unchecked_px = 0;
  bool shot = false;
  win::Script script;
  script
      .when([](const win::IdleInfo& i) { return i.kind == win::LoopKind::Menu; },
            [&] {
              // Pop-up menus are windows of class #32768. This handle is kept so the next step can
              // tell when the search starts to return the nested pop-up instead.
              popup = win::find_window(win::FindSpec{"#32768", std::nullopt, false,
                                                     std::nullopt, nullptr, true});
              ASSERT_NE(popup, nullptr);
              RECT pr;
              GetWindowRect(popup, &pr);
              // Over "&Auxiliary 1" (the fourth item): its nested pop-up opens on a press.
              win::inject_mouse_move(pr.left + 20, pr.top + 1 + 18 * 3 + 9);
              win::inject_mouse_button(win::MouseButton::Left, true);
              win::inject_mouse_button(win::MouseButton::Left, false);
            })
      .when([&](const win::IdleInfo&) {
              return win::find_window(win::FindSpec{"#32768", std::nullopt, false, std::nullopt,
                                                    nullptr, true}) != popup;
            },
            [&] {
              HWND sub = win::find_window(
                  win::FindSpec{"#32768", std::nullopt, false, std::nullopt, nullptr, true});
              RECT sr;
              GetWindowRect(sub, &sr);
              shot = win::SaveScreenshot(::testing::TempDir() + "user_menu_open.png").is_ok();
              // The middle of a 13 pixel check mark: 1 for the border, 2 for the gap and 6 into
              // the bitmap. Both pixels are read before the click below is queued, while the
              // nested pop-up is still on the screen.
              checked_px = win::screen_surface().rgb_at(sr.left + 1 + 2 + 6, sr.top + 1 + 9);
              unchecked_px = win::screen_surface().rgb_at(sr.left + 1 + 2 + 6, sr.top + 1 + 18 + 9);
              // "&Next" is greyed: a click on it does nothing; then "&Previous" is chosen.
              RECT pr;
              GetWindowRect(popup, &pr);
              win::click_at(pr.left + 20, pr.top + 1 + 18 + 9);
            })
      .then([&] {
        // This step can work only if the click on the greyed item left the loop running and the
        // pop-up open.
        RECT pr;
        GetWindowRect(popup, &pr);
        win::click_at(pr.left + 20, pr.top + 1 + 18 * 2 + 9);
      });
  trace().clear();
  POINT at{nav_x, bar_y};
  // This only queues the click. The loop starts when run() dispatches it, by which time the script
  // is in place.
  win::click_at(at.x, at.y);
  run();
  run();
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(shot);
  EXPECT_EQ(checked_px, RGB(0, 0, 0));          // the checked bitmap drawn in menu text colour
  EXPECT_EQ(unchecked_px, RGB(255, 255, 255));  // no unchecked bitmap: nothing drawn

  Lines got = menu_trace();
  Lines want{"M NCLBUTTONDOWN", "M SYSCOMMAND", "M INITMENU", "M MENUSELECT", "M INITMENUPOPUP"};
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(Lines(got.begin(), got.begin() + 5), want);
  EXPECT_EQ(got.back(), "M COMMAND");
  std::vector<WPARAM> selects;
  std::vector<std::pair<WPARAM, LPARAM>> popups;
  for (const Seen& s : trace()) {
    if (s.msg == WM_MENUSELECT) selects.push_back(s.wp);
    if (s.msg == WM_INITMENUPOPUP) popups.push_back({s.wp, s.lp});
    if (s.msg == WM_COMMAND) {
      EXPECT_EQ(s.wp, 1023);
      EXPECT_EQ(s.lp, 0);
    }
  }
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].first, vok_handle_value(nav));
  EXPECT_EQ(popups[0].second, MAKELPARAM(2, 0));
  EXPECT_EQ(popups[1].second, MAKELPARAM(3, 0));  // its position inside "&Navigate"
  // A pop-up is reported by its handle, a plain item by its ID. The greyed 1022 is still selected
  // when clicked, though it sends no command.
  EXPECT_EQ(selects.front(), vok_handle_value(nav));
  EXPECT_NE(std::find(selects.begin(), selects.end(), 1022), selects.end());
  EXPECT_EQ(selects.back(), 0);  // the loop's end
  EXPECT_EQ(GetCapture(), nullptr);
  // The menu does not own the bitmap, so the test deletes it itself.
  DeleteObject(round);
}

TEST_F(MenuTest, KeyboardMenuLoop) {
  m_main = main_window();
  run();
  struct Case {
    const char* what;
    std::function<void()> keys;  // typed once the loop is idle
    UINT command;                // 0: the loop ends without one
  };
  auto alt_letter = [](uint16_t vk, uint8_t ch) {
    win::inject_key(VK_MENU, true);
    win::inject_key(vk, true, ch);
    win::inject_key(vk, false);
    win::inject_key(VK_MENU, false);
  };
  // Alt+N opens the pop-up with its first item selected, which is greyed. Two Downs go from row 0
  // through the greyed row 1 to row 2, item 1023, so the arrows do stop on greyed items.
  std::vector<Case> cases = {
      {"arrows to an enabled item", [] {
         win::press_key(VK_DOWN);
         win::press_key(VK_DOWN);
         win::press_key(VK_RETURN);
       }, 1023},
      {"Enter on a greyed item, then Esc twice", [] {
         // Enter leaves the loop running, the first Esc closes the pop-up and the second leaves
         // the bar.
         win::press_key(VK_RETURN);
         win::press_key(VK_ESCAPE);
         win::press_key(VK_ESCAPE);
       }, 0},
      {"a mnemonic inside the pop-up", [] { win::type_text("p"); }, 1023},
  };
  for (const Case& k : cases) {
    trace().clear();
    // Shows that the loop was really entered. Without it, the case that expects no command would
    // also pass if Alt+N did nothing.
    bool typed = false;
    win::Script script;
    script.when([](const win::IdleInfo& i) { return i.kind == win::LoopKind::Menu; },
                [&] {
                  typed = true;
                  k.keys();
                });
    alt_letter('N', 'n');
    run();
    run();
    EXPECT_TRUE(typed) << k.what;
    UINT got = 0;
    for (const Seen& s : trace())
      if (s.msg == WM_COMMAND) got = s.wp;
    EXPECT_EQ(got, k.command) << k.what;
    // No pop-up window may outlive its loop, whichever way the loop ended.
    EXPECT_EQ(win::find_window(win::FindSpec{"#32768", std::nullopt, false, std::nullopt,
                                             nullptr, false}),
              nullptr)
        << k.what;
  }
  // Alt and a letter no item has: a beep, no loop.
  win::clear_beeps();
  alt_letter('Q', 'q');
  run();
  EXPECT_EQ(win::beeps().size(), 1u);
}

TEST_F(MenuTest, SystemMenuCopyAndGreyedClose) {
  HWND w = main_window();
  // Asking with FALSE gives the window its own copy to edit, and later calls return that same
  // copy.
  HMENU sys = GetSystemMenu(w, FALSE);
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
  ASSERT_EQ(GetMenuItemCount(sys), 9);
  EXPECT_EQ(GetMenuItemID(sys, 1), UINT(SC_MOVE));
  EXPECT_EQ(GetMenuItemID(sys, 6), UINT(SC_CLOSE));
  EXPECT_EQ(GetMenuItemID(sys, 8), UINT(SC_TASKLIST));
  // Later items move up by one, so Size takes the position of Move. Close is then greyed by
  // command, which such shifts do not affect.
  EXPECT_TRUE(DeleteMenu(sys, 1, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemID(sys, 1), UINT(SC_SIZE));
  EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  trace().clear();
  SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Alt+F4 as the default procedure sees it: F4 with bit 29 set for Alt.
  DefWindowProc(w, WM_SYSKEYDOWN, VK_F4, 0x20000000);
  EXPECT_TRUE(IsWindow(w));  // Close greyed: neither reaches WM_CLOSE
  // TRUE throws the edited copy away and returns null. Close is enabled again, so the same message
  // that was ignored above now destroys the window.
  EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
  SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
