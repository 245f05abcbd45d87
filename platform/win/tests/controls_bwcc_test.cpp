// BWCC.DLL: its dialog class, colours, pattern, controls and dialog entries.
#include "dialog_fixture.h"

using namespace dlgtest;

namespace {

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_VISIBLE;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

class BwccTest : public ModuleDialogTest {
 protected:
  // Creates an ownerless dialog of the given class from a template built in memory. UpdateWindow
  // paints at once, so a caller can read pixels as soon as it has the handle. A failure is
  // recorded without stopping the test: the caller gets null, and the caller also destroys the
  // dialog.
  HWND bor_dialog(const std::vector<Item>& items, const std::string& cls = "BorDlg") {
    HWND d = modeless(build(kPopup, {10, 10, 200, 120}, items, cls), nullptr);
    EXPECT_NE(d, nullptr);
    if (d) UpdateWindow(d);
    return d;
  }
  // Gives the name the class was registered with, not the spelling used in the template, which is
  // what the spelling test depends on. The zeroed buffer yields an empty string if the call fails.
  static std::string class_of(HWND h) {
    char b[32] = {};
    GetClassName(h, b, sizeof b);
    return b;
  }
};

TEST_F(BwccTest, ClassesAnswerWithoutCaseAndKeepTheirWords) {
  for (const char* spelling : {"bordlg", "Bordlg", "BorDlg"}) {
    SCOPED_TRACE(spelling);
    HWND d = bor_dialog({{4, 4, 50, 10, 10, kChild, "borstatic", "Text"},
                         {4, 20, 50, 10, 11, kChild | BS_AUTOCHECKBOX, "BORCHECK", "Check"}},
                        spelling);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(class_of(d), "BorDlg");
    EXPECT_EQ(class_of(GetDlgItem(d, 10)), "BorStatic");
    EXPECT_EQ(class_of(GetDlgItem(d, 11)), "BorCheck");
    EXPECT_EQ((DLGPROC)GetWindowLong(d, DWL_DLGPROC), record_proc);
    DestroyWindow(d);
  }
  HWND d = bor_dialog({});
  // The style word belongs to the class and not to the window: a bit set through the first dialog
  // must show through the second, and so must its removal.
  WORD style = GetClassWord(d, GCW_STYLE);
  EXPECT_EQ(style, CS_DBLCLKS | CS_GLOBALCLASS);
  EXPECT_EQ(SetClassWord(d, GCW_STYLE, style | CS_SAVEBITS), style);
  HWND other = bor_dialog({});
  EXPECT_EQ(GetClassWord(other, GCW_STYLE), style | CS_SAVEBITS);  // one shared class
  SetClassWord(d, GCW_STYLE, style);
  EXPECT_EQ(GetClassWord(other, GCW_STYLE), style);
  DestroyWindow(other);
  DestroyWindow(d);
}

TEST_F(BwccTest, DialogBrushWinsElseStaticsAreGrey) {
  std::vector<Item> items = {{4, 4, 80, 20, 10, kChild, "BorStatic", ""}};
  HWND d = bor_dialog(items);
  HWND label = GetDlgItem(d, 10);
  EXPECT_EQ(screen_pixel(label, 5, 5), RGB(192, 192, 192));
  DestroyWindow(d);

  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  dlg_handler() = [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<BOOL> {
    // In this message the high word of lParam tells the kind of control, and the answer is the
    // brush handle as a number, so the handle is converted before it is returned.
    if (m == WM_CTLCOLOR && HIWORD(lp) == CTLCOLOR_STATIC) return BOOL(vok_handle_value(red));
    return std::nullopt;
  };
  d = bor_dialog(items);
  EXPECT_EQ(screen_pixel(GetDlgItem(d, 10), 5, 5), RGB(255, 0, 0));
  DestroyWindow(d);
  DeleteObject(red);
}

// Clicks through the input queue on a dialog of every Bor* kind.
TEST_F(BwccTest, MouseClicksOnChecksRadiosAndThroughPanels) {
  HWND d = bor_dialog({{2, 2, 120, 60, 30, kChild | WS_GROUP | 1, "BorShade", ""},
                       {8, 8, 60, 10, 13, kChild | WS_GROUP | BS_AUTORADIOBUTTON, "BorRadio", "One"},
                       {8, 20, 60, 10, 14, kChild | BS_AUTORADIOBUTTON, "BorRadio", "Two"},
                       {8, 32, 60, 10, 15, kChild | BS_AUTORADIOBUTTON, "BorRadio", "Three"},
                       {130, 8, 60, 10, 16, kChild | WS_GROUP | 0, "BorCheck", "Manual"},
                       {130, 20, 60, 10, 17, kChild | BS_AUTOCHECKBOX, "BorCheck", "Auto"}});
  CheckRadioButton(d, 13, 15, 13);
  // Neither null nor a real control: this tells a click that never sent WM_COMMAND from one that
  // sent it with no capture held.
  HWND capture_at_click = (HWND)1;
  dlg_handler() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<BOOL> {
    if (m == WM_COMMAND) capture_at_click = GetCapture();
    return std::nullopt;
  };
  // Goes through injected input and not sent messages, so hit testing decides which window gets
  // the click. The record is cleared first, and commands() then holds this click alone.
  auto click = [&](int id) {
    seen().clear();
    win::click_window(GetDlgItem(d, id));
    win::run_pending();
  };
  // The panel lies above the radios in the z-order and lets the click through.
  click(15);
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{15, BN_CLICKED}}));
  EXPECT_EQ(IsDlgButtonChecked(d, 13), 0u);
  EXPECT_EQ(IsDlgButtonChecked(d, 15), 1u);
  // The capture is still held while WM_COMMAND is handled and is gone afterwards. A standard
  // button differs: it releases the capture before it notifies.
  EXPECT_EQ(capture_at_click, GetDlgItem(d, 15));
  EXPECT_EQ(GetCapture(), nullptr);

  click(16);
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{16, BN_CLICKED}}));
  EXPECT_EQ(IsDlgButtonChecked(d, 16), 0u);  // manual: the program checks it
  EXPECT_EQ(capture_at_click, GetDlgItem(d, 16));
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 16));

  // Starting unchecked, two clicks go 0, 1, 0 and the third leaves 1; that checked state is what
  // the cancelled press below must keep.
  click(17);
  click(17);
  EXPECT_EQ(IsDlgButtonChecked(d, 17), 0u);
  click(17);
  EXPECT_EQ(IsDlgButtonChecked(d, 17), 1u);

  // Pressed while held inside; released outside: no click.
  seen().clear();
  RECT r;
  GetWindowRect(GetDlgItem(d, 17), &r);
  win::inject_mouse_move(r.left + 2, r.top + 2);
  win::inject_mouse_button(win::MouseButton::Left, true);
  win::run_pending();
  EXPECT_TRUE(SendDlgItemMessage(d, 17, BM_GETSTATE, 0, 0) & BST_PUSHED);
  win::inject_mouse_move(r.right + 40, r.bottom + 40);
  win::inject_mouse_button(win::MouseButton::Left, false);
  win::run_pending();
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(IsDlgButtonChecked(d, 17), 1u);
  // This answer is why the panel can sit on top: the system passes the hit on to the window
  // beneath it.
  EXPECT_EQ(SendMessage(GetDlgItem(d, 30), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  DestroyWindow(d);
}

// A subclass drawing after the old procedure's focus handling keeps its drawing.
WNDPROC g_old_radio = nullptr;
// Runs the old procedure first and then marks the top left 4 by 4 pixels, so the mark covers
// whatever that procedure drew during the same message. GetDC is used because the old procedure
// has already handled WM_PAINT by then, leaving BeginPaint no update region.
LRESULT CALLBACK marking_radio(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT r = CallWindowProc(g_old_radio, h, m, wp, lp);
  if (m == WM_SETFOCUS || m == WM_KILLFOCUS || m == WM_PAINT) {
    HDC dc = GetDC(h);
    RECT mark{0, 0, 4, 4};
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &mark, b);
    DeleteObject(b);
    ReleaseDC(h, dc);
  }
  return r;
}

TEST_F(BwccTest, FocusRepaintHappensInsideTheFocusMessage) {
  HWND d = bor_dialog({{8, 8, 60, 12, 13, kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, "BorRadio", "One"},
                       {8, 24, 60, 12, 14, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, "BorCheck", "Two"}});
  HWND radio = GetDlgItem(d, 13);
  // The previous procedure must be stored before the control's next message arrives, since
  // marking_radio calls it unconditionally.
  g_old_radio = (WNDPROC)SetWindowLong(radio, GWL_WNDPROC, (LONG_PTR)marking_radio);
  // Moves the focus away first, so that the next call really sends WM_SETFOCUS to the radio even
  // if it had the focus already.
  SetFocus(GetDlgItem(d, 14));
  SetFocus(radio);
  UpdateWindow(d);
  win::run_pending();
  EXPECT_EQ(screen_pixel(radio, 1, 1), RGB(255, 0, 0));
  EXPECT_TRUE(SendMessage(radio, BM_GETSTATE, 0, 0) & BST_FOCUS);
  SetWindowLong(radio, GWL_WNDPROC, (LONG_PTR)g_old_radio);
  DestroyWindow(d);
}

TEST_F(BwccTest, BitmapButtonsShowTheirFaces) {
  HWND d = CreateDialogParam(m_fix, MAKEINTRESOURCE(200), nullptr, record_proc, 0);
  ASSERT_NE(d, nullptr);
  UpdateWindow(d);
  HWND full = GetDlgItem(d, 101), plain = GetDlgItem(d, 102);
  RECT r;
  GetClientRect(full, &r);
  EXPECT_EQ(r.right, 24);  // sized to the normal face
  EXPECT_EQ(r.bottom, 16);
  // One pixel tells the faces apart: blue is normal, red pressed and green focused.
  EXPECT_EQ(screen_pixel(full, 8, 8), RGB(0, 0, 255));
  SendMessage(full, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(screen_pixel(full, 8, 8), RGB(255, 0, 0));
  SendMessage(full, BM_SETSTATE, FALSE, 0);
  SetFocus(full);
  EXPECT_EQ(screen_pixel(full, 8, 8), RGB(0, 255, 0));
  SendMessage(plain, BM_SETSTATE, TRUE, 0);  // no pressed face: the normal one
  EXPECT_EQ(screen_pixel(plain, 8, 8), RGB(0, 0, 255));
  screenshot(d, "dialog_bwcc");
  DestroyWindow(d);
}

// The dialog pattern continues from a tool box drawn with it into the dialog beside it.
TEST_F(BwccTest, PatternPhaseFollowsTheScreen) {
  auto brush = (HBRUSH(*)())(void*)GetProcAddress(m_bwcc, MAKEINTRESOURCE(10));
  auto def_proc = (WNDPROC)(void*)GetProcAddress(m_bwcc, MAKEINTRESOURCE(14));
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(def_proc, nullptr);
  HBRUSH pattern = brush();
  EXPECT_EQ(brush(), pattern);
  HWND d = bor_dialog({});
  POINT o{0, 0};
  ClientToScreen(d, &o);
  // The pattern's white dots lie on the same 8-pixel lattice of the screen in both windows.
  auto lattice = [](HWND h, POINT& out) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (screen_pixel(h, x, y) == RGB(255, 255, 255)) {
          POINT p{x, y};
          ClientToScreen(h, &p);
          out = POINT{p.x % 8, p.y % 8};
          return true;
        }
    return false;
  };
  POINT in_dialog{}, in_tool{};
  ASSERT_TRUE(lattice(d, in_dialog));
  // 203 is 25 * 8 + 3, so this window lies 3 pixels across and 5 down from the dialog's lattice. A
  // pattern that began at the window's own corner would fail the comparison.
  HWND tool = top("Tool", WS_POPUP | WS_VISIBLE, nullptr, RECT{o.x + 203, o.y + 5, o.x + 260, o.y + 60});
  HDC dc = GetDC(tool);
  POINT to{0, 0};
  ClientToScreen(tool, &to);
  // A brush already realized keeps its old origin, so it is unrealized before FillRect uses it
  // with the new one. The origin is the window's screen position modulo 8, which ties the pattern
  // to the screen.
  UnrealizeObject(pattern);
  SetBrushOrg(dc, to.x & 7, to.y & 7);
  RECT all{0, 0, 50, 50};
  FillRect(dc, &all, pattern);
  ReleaseDC(tool, dc);
  ASSERT_TRUE(lattice(tool, in_tool));
  EXPECT_EQ(in_tool.x, in_dialog.x);
  EXPECT_EQ(in_tool.y, in_dialog.y);
  EXPECT_EQ(CallWindowProc(def_proc, tool, WM_CTLCOLOR, 0, MAKELPARAM(0, CTLCOLOR_DLG)),
            (LRESULT)(UINT_PTR)vok_handle_value(pattern));
  DestroyWindow(tool);
  DestroyWindow(d);
}

TEST_F(BwccTest, DialogEntriesByOrdinal) {
  using Modal = int16_t (*)(HINSTANCE, LPCSTR, HWND, DLGPROC);
  using ModalParam = int16_t (*)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);
  using Modeless = HWND (*)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);
  auto modal = (Modal)(void*)GetProcAddress(m_bwcc, MAKEINTRESOURCE(2));
  auto modal_param = (ModalParam)(void*)GetProcAddress(m_bwcc, MAKEINTRESOURCE(3));
  auto modeless_entry = (Modeless)(void*)GetProcAddress(m_bwcc, MAKEINTRESOURCE(4));
  ASSERT_TRUE(modal && modal_param && modeless_entry);
  // The result tells which lParam arrived: 42 gives 253 and 0 gives 254, so the entry without a
  // parameter must pass 0. The 7 used for the modeless dialog would match neither.
  dlg_handler() = [](HWND h, UINT m, WPARAM, LPARAM lp) -> std::optional<BOOL> {
    if (m == WM_INITDIALOG && lp == 42) EndDialog(h, 253);
    if (m == WM_INITDIALOG && lp == 0) EndDialog(h, 254);
    return std::nullopt;
  };
  EXPECT_EQ(modal(m_fix, MAKEINTRESOURCE(200), nullptr, record_proc), 254);
  EXPECT_EQ(modal_param(m_fix, MAKEINTRESOURCE(200), nullptr, record_proc, 42), 253);
  EXPECT_EQ(modal(m_fix, MAKEINTRESOURCE(999), nullptr, record_proc), -1);
  dlg_handler() = nullptr;
  HWND d = modeless_entry(m_fix, MAKEINTRESOURCE(200), nullptr, record_proc, 7);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(IsWindowVisible(d));
  EXPECT_EQ(modeless_entry(m_fix, MAKEINTRESOURCE(999), nullptr, record_proc, 7), nullptr);
  DestroyWindow(d);
}

// A disabled radio or check box writes its caption greyed: the same glyphs, in a grey that shows on
// the face grey (the shadow grey, since the default grey text colour is the face's).
TEST_F(BwccTest, DisabledChoicesShowTheirCaptionsGreyed) {
  // Enabled and disabled controls come in pairs with the same caption and size, the disabled one
  // having the next id, so their pixels can be compared one to one.
  HWND d = bor_dialog({{8, 8, 60, 10, 13, kChild | WS_GROUP | BS_AUTORADIOBUTTON, "BorRadio", "Com 1"},
                       {8, 20, 60, 10, 14, kChild | WS_DISABLED | BS_AUTORADIOBUTTON, "BorRadio", "Com 1"},
                       {8, 32, 60, 10, 15, kChild | BS_AUTOCHECKBOX, "BorCheck", "Com 1"},
                       {8, 44, 60, 10, 16, kChild | WS_DISABLED | BS_AUTOCHECKBOX, "BorCheck", "Com 1"}});
  UpdateWindow(d);
  // The caption's pixels: where the enabled one has ink, the disabled one has grey text.
  auto caption = [&](int id) {
    HWND h = GetDlgItem(d, id);
    RECT r;
    GetClientRect(h, &r);
    std::vector<COLORREF> px;
    // Columns start at 16 to leave out the round or square mark to the left of the caption.
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 16; x < r.right; ++x) px.push_back(screen_pixel(h, x, y));
    return px;
  };
  for (int enabled : {13, 15}) {
    SCOPED_TRACE(enabled);
    std::vector<COLORREF> on = caption(enabled), off = caption(enabled + 1);
    ASSERT_EQ(on.size(), off.size());
    // The last pixel, at the bottom right, stands for the background; the caption is too short to
    // reach it.
    COLORREF bg = on.back();
    size_t ink = 0;
    for (size_t i = 0; i < on.size(); ++i) {
      if (on[i] == bg) {
        EXPECT_EQ(off[i], bg) << i;
        continue;
      }
      ++ink;
      EXPECT_EQ(off[i], RGB(128, 128, 128)) << i;
    }
    EXPECT_GT(ink, 20u);
  }
  DestroyWindow(d);
}

}  // namespace
