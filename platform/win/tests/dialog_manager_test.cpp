// The dialog manager: creation from templates, the modal loop, the keyboard interface, the default
// push button and the item helpers.
#include "dialog_fixture.h"

using namespace dlgtest;

namespace {

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The dialog most tests share. WS_GROUP on 102 and IDOK splits it into the groups {100, 101},
// {102, 103, 104} and {IDOK, 105, 106}. 106 is disabled so that the walks have something to skip,
// and there is no IDCANCEL control. Dialog order is the order of this list, so moving an entry
// changes the tab and arrow tests.
std::vector<Item> buttons_dialog() {
  return {
      {4, 4, 60, 10, 100, kChild | SS_LEFT, "Static", "&Name:"},
      {4, 16, 60, 12, 101, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, "Button", "&Check"},
      {4, 30, 60, 12, 102, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, "Button", "One"},
      {4, 42, 60, 12, 103, kChild | BS_AUTORADIOBUTTON, "Button", "Two"},
      {4, 54, 60, 12, 104, kChild | BS_AUTORADIOBUTTON, "Button", "Three"},
      {70, 4, 40, 14, IDOK, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, "Button", "OK"},
      {70, 20, 40, 14, 105, kChild | WS_TABSTOP | BS_PUSHBUTTON, "Button", "&More"},
      {70, 36, 40, 14, 106, kChild | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, "Button", "Off"},
  };
}

TEST_F(DialogTest, CreationSendsFontThenInitAndConvertsUnits) {
  HWND owner = top("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The rectangle is given by edges, so the dialog is 130 by 80 units at (10, 8).
  HWND dlg = modeless(build(kPopup, {10, 8, 140, 88}, buttons_dialog()), owner, 0x1234);
  ASSERT_NE(dlg, nullptr);

  // The procedure's first message is WM_SETFONT, with the owner already in place; never the
  // creation messages.
  ASSERT_FALSE(seen().empty());
  EXPECT_EQ(seen()[0].msg, UINT(WM_SETFONT));
  for (const Seen& s : seen()) {
    EXPECT_NE(s.msg, UINT(WM_NCCREATE));
    EXPECT_NE(s.msg, UINT(WM_CREATE));
  }
  EXPECT_EQ(GetParent(dlg), owner);
  auto init = std::find_if(seen().begin(), seen().end(),
                           [](const Seen& s) { return s.msg == WM_INITDIALOG; });
  ASSERT_NE(init, seen().end());
  // wp names the control about to get the focus. The static 100 comes first in the template but
  // has no WS_TABSTOP, so it is 101.
  EXPECT_EQ((HWND)(UINT_PTR)init->wp, GetDlgItem(dlg, 101));  // first tab stop
  EXPECT_EQ(init->lp, 0x1234);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));

  // Base units are the 8-point bold face's metrics.
  HFONT font = (HFONT)SendMessage(dlg, WM_GETFONT, 0, 0);
  ASSERT_NE(font, nullptr);
  HDC dc = GetDC(nullptr);
  // The metrics have to be read with the dialog's font selected. The old font is put back before
  // the DC is released.
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  LOGFONT lf{};
  GetObject(font, sizeof lf, &lf);
  // At 96 dots per inch 8 points are 8 * 96 / 72 = 10.67, rounded to 11. The minus sign asks for
  // character height rather than cell height.
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  // Expected pixels are derived from the measured font, not hard-coded. With an average width of
  // 7, 10 units are 70 / 4 = 17.5, which rounds to 18.
  auto mx = [&](int v) { return MulDivRef(v, tm.tmAveCharWidth, 4); };
  auto my = [&](int v) { return MulDivRef(v, tm.tmHeight, 8); };

  RECT cr;
  GetClientRect(dlg, &cr);
  // The template size is that of the client area; caption and borders are added outside it.
  EXPECT_EQ(cr.right, mx(130));
  EXPECT_EQ(cr.bottom, my(80));
  POINT origin{0, 0}, owner_origin{0, 0};
  ClientToScreen(dlg, &origin);
  ClientToScreen(owner, &owner_origin);
  // The template position counts from the owner's client origin and places the dialog's client
  // origin, not the corner of its frame.
  EXPECT_EQ(origin.x, owner_origin.x + mx(10));
  EXPECT_EQ(origin.y, owner_origin.y + my(8));

  HWND more = GetDlgItem(dlg, 105);
  RECT r;
  GetWindowRect(more, &r);
  // Treats the rectangle as two points and moves it from screen to dialog client coordinates,
  // where the template's numbers apply.
  MapWindowPoints(nullptr, dlg, (LPPOINT)&r, 2);
  EXPECT_EQ(r.left, mx(70));
  EXPECT_EQ(r.top, my(20));
  EXPECT_EQ(r.right - r.left, mx(40));
  EXPECT_EQ((HFONT)SendMessage(more, WM_GETFONT, 0, 0), font);
  // The edges of control 105: 70 + 40 = 110 and 20 + 14 = 34.
  RECT du{70, 20, 110, 34};
  MapDialogRect(dlg, &du);
  EXPECT_EQ(du.left, mx(70));
  EXPECT_EQ(du.bottom, my(34));
  // The id is in the low word, and the flag saying that there is one is in the high word.
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_TRUE(IsWindowVisible(dlg));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, InitDialogFalseLeavesFocusAndNoFontWithoutSetFont) {
  // Returning FALSE tells the dialog manager that the procedure has set the focus itself. Without
  // that answer the focus would go to 101, the first tab stop.
  dlg_handler() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<BOOL> {
    if (m != WM_INITDIALOG) return std::nullopt;
    SetFocus(GetDlgItem(h, 105));
    return FALSE;
  };
  // An empty face leaves out DS_SETFONT, so the point size of 0 is never written to the template.
  HWND dlg = modeless(build(kPopup, {0, 0, 130, 80}, buttons_dialog(), "", "T", 0, ""), nullptr);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 105));
  // Zero means that the window draws with the system font.
  EXPECT_EQ(SendMessage(dlg, WM_GETFONT, 0, 0), 0);
  EXPECT_EQ(seen()[0].msg, UINT(WM_INITDIALOG));
  // With the system font's 8 by 16 cell, 130 by 80 units become 260 by 160 pixels.
  RECT cr;
  GetClientRect(dlg, &cr);
  EXPECT_EQ(cr.right, 130 * 8 / 4);  // System font units (8, 16)
  EXPECT_EQ(cr.bottom, 80 * 16 / 8);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, FailuresGiveTheDocumentedValuesAndLeaveNoWindow) {
  HWND owner = top("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  std::vector<Item> bad = buttons_dialog();
  // The bad class comes last, so the dialog and its eight good controls precede it in the template
  // and must not survive the failure.
  bad.push_back({0, 0, 10, 10, 200, kChild, "NoSuchClass", ""});
  auto t = build(kPopup, {0, 0, 100, 50}, bad);
  // The modeless call reports failure as null, the modal one as -1, because 0 could be a genuine
  // end value.
  EXPECT_EQ(modeless(t, owner), nullptr);
  EXPECT_EQ(modal(t, owner), -1);
  // 20 bytes reach exactly to the end of the caption: 4 style, 1 count, 8 position and size, 1
  // menu, 1 class, 5 for "Test" and its terminator. The style still promises a font, but the point
  // size and face are gone.
  std::vector<uint8_t> cut(t.begin(), t.begin() + 20);
  EXPECT_EQ(modal(cut, owner), -1);
  HGLOBAL cut_block = to_block(cut);  // cut short inside a block: the parse stops at its end
  EXPECT_EQ(CreateDialogIndirect(instance(), GlobalLock(cut_block), owner, record_proc), nullptr);
  GlobalUnlock(cut_block);
  GlobalFree(cut_block);
  // The module has no dialog resource with this id, so the lookup itself fails.
  EXPECT_EQ(DialogBox(instance(), MAKEINTRESOURCE(999), owner, record_proc), -1);
  EXPECT_EQ(CreateDialog(instance(), MAKEINTRESOURCE(999), owner, record_proc), nullptr);
  // The owner must be the first top-level window and have none after it, which shows that no
  // half-built dialog was left behind.
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), nullptr);
  // A failed modal call must not leave the owner disabled.
  EXPECT_TRUE(IsWindowEnabled(owner));
  // EndDialog refuses a window that is not a dialog.
  EXPECT_FALSE(EndDialog(owner, 1));
}

// The modal run: owner disabled while it runs and enabled before the dialog goes, the message
// filter before each message, the idle point, and the EndDialog value.
TEST_F(DialogTest, ModalRunFiltersEachMessageAndReturnsTheEndValue) {
  HWND owner = top("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Static because the hook below must be a captureless lambda to convert to a plain function
  // pointer. It keeps its contents between runs, hence the clear.
  static std::vector<UINT> filtered;
  filtered.clear();
  // For MSGF_DIALOGBOX, lp points to the message the loop has just fetched. Returning 0 lets the
  // message go on to the dialog.
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM, LPARAM lp) -> LRESULT {
        if (code == MSGF_DIALOGBOX) filtered.push_back(((MSG*)lp)->message);
        return 0;
      },
      nullptr, nullptr);
  // Both flags start at the value that would fail, so the checks also fail if the step or the
  // WM_DESTROY branch never runs.
  bool owner_enabled_in_run = true;
  bool owner_enabled_at_destroy = false;
  HWND dlg_seen = nullptr;
  dlg_handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<BOOL> {
    if (m == WM_INITDIALOG) {
      dlg_seen = h;
      // Posted rather than sent, so it waits in the queue until the modal loop fetches it and
      // passes it through the filter.
      PostMessage(h, WM_USER + 7, 0, 0);
    }
    // Sampled during destruction. Were the owner still disabled at this moment, activation could
    // pass to some other window.
    if (m == WM_DESTROY) owner_enabled_at_destroy = IsWindowEnabled(owner);
    return std::nullopt;
  };
  int idles = 0;
  step([&](const win::IdleInfo& info) {
    if (info.kind != win::LoopKind::DialogBox || info.modal != dlg_seen) return false;
    owner_enabled_in_run = IsWindowEnabled(owner) != 0;
    // The first idle point lets the loop continue; the second ends it. The value -3 also shows
    // that negative results come back unchanged.
    if (++idles == 2) EndDialog(dlg_seen, -3);
    return true;
  });
  EXPECT_EQ(modal(build(kPopup, {0, 0, 130, 80}, buttons_dialog()), owner), -3);
  // Removed before the checks so that the hook does not see messages from later tests.
  UnhookWindowsHookEx(hook);
  EXPECT_FALSE(owner_enabled_in_run);
  EXPECT_TRUE(owner_enabled_at_destroy);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(dlg_seen));
  // The posted message must turn up in both places: in the filter and in the dialog procedure.
  EXPECT_NE(std::find(filtered.begin(), filtered.end(), UINT(WM_USER + 7)), filtered.end());
  EXPECT_NE(std::find_if(seen().begin(), seen().end(),
                         [](const Seen& s) { return s.msg == WM_USER + 7; }),
            seen().end());
}

TEST_F(DialogTest, EndDialogInInitDialogNeverShowsAndQuitEndsTheLoop) {
  HWND owner = top("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  bool shown = false;
  dlg_handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<BOOL> {
    // Ends the dialog while it is still being initialised, before the modal loop would show it.
    // The end value must still reach the caller.
    if (m == WM_INITDIALOG) EndDialog(h, 254);
    if (m == WM_SHOWWINDOW && m) shown = true;
    return std::nullopt;
  };
  EXPECT_EQ(modal(build(kPopup, {0, 0, 100, 50}, buttons_dialog()), owner), 254);
  EXPECT_FALSE(shown);

  dlg_handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<BOOL> {
    // Quits the application from inside the dialog, without any EndDialog.
    if (m == WM_INITDIALOG) PostQuitMessage(3);
    (void)h;
    return std::nullopt;
  };
  // A loop ended by WM_QUIT gives 0, as no end value was set.
  EXPECT_EQ(modal(build(kPopup, {0, 0, 100, 50}, buttons_dialog()), owner), 0);
  MSG m{};
  // GetMessage returns FALSE only for WM_QUIT. The modal loop has to put the quit back for the
  // outer loop, exit code 3 included, or the program would go on running.
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));  // the quit is still there
  EXPECT_EQ(m.wParam, 3);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, SystemModalDisablesEveryOtherTopLevelWindow) {
  HWND owner = top("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND other = top("Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Disabled from the start, to check that the dialog afterwards re-enables only the windows it
  // disabled itself.
  HWND off = top("Off", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_DISABLED);
  bool other_enabled = true;
  step([&](const win::IdleInfo& info) {
    if (info.kind != win::LoopKind::DialogBox) return false;
    // Sampled while the dialog runs, since the state is restored by the time modal() returns.
    other_enabled = IsWindowEnabled(other) != 0;
    EndDialog(info.modal, 9);
    return true;
  });
  EXPECT_EQ(modal(build(kPopup | DS_SYSMODAL, {0, 0, 100, 50}, buttons_dialog()), owner), 9);
  EXPECT_FALSE(other_enabled);
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindowEnabled(off));  // it was disabled before
}

// A modeless dialog has no modal loop to destroy it after EndDialog, so the window remains,
// hidden, until the test calls DestroyWindow.
TEST_F(DialogTest, EndDialogOnAModelessDialogHidesIt) {
  HWND dlg = modeless(build(kPopup, {0, 0, 100, 50}, buttons_dialog()), nullptr);
  ASSERT_TRUE(IsWindowVisible(dlg));
  EXPECT_TRUE(EndDialog(dlg, 5));
  EXPECT_TRUE(IsWindow(dlg));
  EXPECT_FALSE(IsWindowVisible(dlg));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, TabAndArrowsWalkStopsAndGroups) {
  HWND dlg = modeless(build(kPopup, {0, 0, 130, 80}, buttons_dialog()), nullptr);
  auto item = [&](int id) { return GetDlgItem(dlg, id); };
  ASSERT_EQ(GetFocus(), item(101));
  // Tab: 101 -> radio group (lands on the checked one) -> OK -> More -> (106 disabled) -> 101.
  SendMessage(item(103), BM_SETCHECK, 1, 0);
  std::vector<int> order;
  // Five presses go once around the stops and one further, which proves the wrap back to 101.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(key(dlg, WM_KEYDOWN, VK_TAB));
    order.push_back(GetDlgCtrlID(GetFocus()));
  }
  EXPECT_EQ(order, (std::vector<int>{103, IDOK, 105, 101, 103}));
  // Backwards from 101 the walk wraps to the end, passes the disabled 106 and stops at 105.
  EXPECT_EQ(GetNextDlgTabItem(dlg, item(101), TRUE), item(105));
  // With no starting control the search begins at the first tab stop.
  EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), item(101));

  // Arrows stay inside the group, wrap, and check the auto radio button they land on.
  seen().clear();
  // From 103 the Down key goes to 104, then wraps to 102, the first of the group, and does not run
  // on into IDOK.
  EXPECT_TRUE(key(dlg, WM_KEYDOWN, VK_DOWN));
  EXPECT_EQ(GetFocus(), item(104));
  EXPECT_TRUE(key(dlg, WM_KEYDOWN, VK_DOWN));
  EXPECT_EQ(GetFocus(), item(102));
  EXPECT_EQ(SendMessage(item(102), BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(item(103), BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(item(104), BM_GETCHECK, 0, 0), 0);
  // Each arrow move onto an auto radio button also clicks it, so the dialog procedure gets one
  // notification per step.
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{104, BN_CLICKED}, {102, BN_CLICKED}}));
  // Up from the first member wraps to the last.
  EXPECT_TRUE(key(dlg, WM_KEYDOWN, VK_UP));
  EXPECT_EQ(GetFocus(), item(104));
  EXPECT_EQ(GetNextDlgGroupItem(dlg, item(IDOK), FALSE), item(105));  // 106 disabled
  EXPECT_EQ(GetNextDlgGroupItem(dlg, item(105), FALSE), item(IDOK));
  // Group walking ignores WS_TABSTOP: from 101 it wraps to 100, although that is a static.
  EXPECT_EQ(GetNextDlgGroupItem(dlg, item(101), FALSE), item(100));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, DefaultButtonFollowsTheFocus) {
  HWND dlg = modeless(build(kPopup, {0, 0, 130, 80}, buttons_dialog()), nullptr);
  HWND ok = GetDlgItem(dlg, IDOK), more = GetDlgItem(dlg, 105);
  // The button type is in the low four bits of the style; the rest must be masked off before
  // comparing.
  auto type = [&](HWND h) { return style(h) & 0x0F; };
  // TRUE in lParam means that wParam holds the handle of the control to focus. With FALSE it would
  // be a direction flag.
  SendMessage(dlg, WM_NEXTDLGCTL, (WPARAM)(UINT_PTR)vok_handle_value(more), TRUE);
  EXPECT_EQ(GetFocus(), more);
  // The default look moves by rewriting the styles of both buttons, so just one of them has it at
  // a time.
  EXPECT_EQ(type(more), DWORD(BS_DEFPUSHBUTTON));
  EXPECT_EQ(type(ok), DWORD(BS_PUSHBUTTON));
  // Enter presses the focused push button.
  seen().clear();
  key(dlg, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{105, BN_CLICKED}}));
  // Away from push buttons the default id's button has the look again.
  SendMessage(dlg, WM_NEXTDLGCTL, (WPARAM)(UINT_PTR)vok_handle_value(GetDlgItem(dlg, 101)), TRUE);
  // A check box cannot take the default look, so it returns to the button of the default id. That
  // id stayed IDOK throughout.
  EXPECT_EQ(type(more), DWORD(BS_PUSHBUTTON));
  EXPECT_EQ(type(ok), DWORD(BS_DEFPUSHBUTTON));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, EnterAndEscapeCommands) {
  HWND dlg = modeless(build(kPopup, {0, 0, 130, 80}, buttons_dialog()), nullptr);
  // The focus rests on a check box so that Enter goes by the default id; on a push button it would
  // press that button instead.
  HWND check = GetDlgItem(dlg, 101);
  // One key press and what it must cause. The cases share a dialog and DM_SETDEFID persists, so
  // their order matters: "default id" has to come before the cases that change it.
  struct Case {
    const char* what;
    std::function<void()> setup;
    WPARAM vk;
    std::vector<std::pair<int, int>> expect;
    size_t beeps;
  } cases[] = {
      {"default id", [] {}, VK_RETURN, {{IDOK, BN_CLICKED}}, 0},
      {"set to -1", [&] { SendMessage(dlg, DM_SETDEFID, WPARAM(-1), 0); }, VK_RETURN,
       {{0xFFFF, BN_CLICKED}}, 0},
      {"set to 105", [&] { SendMessage(dlg, DM_SETDEFID, 105, 0); }, VK_RETURN,
       {{105, BN_CLICKED}}, 0},
      {"disabled default", [&] { SendMessage(dlg, DM_SETDEFID, 106, 0); }, VK_RETURN, {}, 1},
      {"escape without cancel", [] {}, VK_ESCAPE, {{IDCANCEL, BN_CLICKED}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record and the beeps are cleared after the setup and the focus change, so only the
    // effects of the key itself are counted.
    c.setup();
    SetFocus(check);
    seen().clear();
    win::clear_beeps();
    EXPECT_TRUE(key(dlg, WM_KEYDOWN, c.vk));
    // An id of -1 arrives as the 16-bit 0xFFFF even though no control has it, and Escape sends
    // IDCANCEL without a Cancel button. A disabled default button sends nothing and beeps once.
    EXPECT_EQ(commands(), c.expect);
    EXPECT_EQ(win::beeps().size(), c.beeps);
  }
  // -1 does not mean "no default": it is kept as 0xFFFF and still reported with DC_HASDEFID.
  SendMessage(dlg, DM_SETDEFID, WPARAM(-1), 0);
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(0xFFFF, DC_HASDEFID));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, MnemonicsAndForeignMessages) {
  HWND dlg = modeless(build(kPopup, {0, 0, 130, 80}, buttons_dialog()), nullptr);
  HWND other = top("Other");
  // Starts away from 101, so the focus change checked below can only come from the mnemonic.
  SetFocus(GetDlgItem(dlg, IDOK));
  seen().clear();
  // Alt+C clicks the auto check box; Alt+N, on a static, moves to the next tab stop after it.
  EXPECT_TRUE(key(dlg, WM_SYSCHAR, 'c'));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 101), 1u);
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{101, BN_CLICKED}}));
  // The capital N matches "&Name:" here, and the small c matched "&Check" above, so case does not
  // matter. The static 100 cannot take the focus and hands it to 101.
  SetFocus(GetDlgItem(dlg, 105));
  EXPECT_TRUE(key(dlg, WM_SYSCHAR, 'N'));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
  // A plain character works too when the focus wants no characters.
  EXPECT_TRUE(key(dlg, WM_CHAR, 'm'));
  // The focus was on the check box 101, which does not ask for characters, so a plain "m" serves
  // as the mnemonic of "&More". In an edit control it would be typed as text.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 105));

  // Even a Tab is left alone when its target window does not belong to the dialog, so the caller's
  // loop must still dispatch it.
  MSG m{};
  m.hwnd = other;
  m.message = WM_KEYDOWN;
  m.wParam = VK_TAB;
  EXPECT_FALSE(IsDialogMessage(dlg, &m));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, CloseSendsCancelAndCheckHelpers) {
  HWND dlg = modeless(build(kPopup, {0, 0, 130, 80}, buttons_dialog()), nullptr);
  seen().clear();
  SendMessage(dlg, WM_CLOSE, 0, 0);
  // WM_CLOSE posts the cancel command instead of sending it, so the queue has to be emptied before
  // the command can be seen.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
  // Closing merely asks: it is up to the dialog procedure to end the dialog, and this one does
  // nothing with IDCANCEL.
  EXPECT_TRUE(IsWindow(dlg));

  // Clears the range 102 to 104 and checks 103.
  CheckRadioButton(dlg, 102, 104, 103);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 103), 1u);
  CheckRadioButton(dlg, 100, 110, 104);  // ids without a control are skipped
  EXPECT_EQ(IsDlgButtonChecked(dlg, 103), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 104), 1u);
  CheckDlgButton(dlg, 101, 1);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 101), 1u);
  // A missing control reads as unchecked.
  EXPECT_EQ(IsDlgButtonChecked(dlg, 999), 0u);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, DlgItemIntReadsOnlyWholeNumbers) {
  HWND dlg = modeless(build(kPopup, {0, 0, 130, 80}, buttons_dialog()), nullptr);
  // A text, how to read it, and the expected value and success flag. Leading blanks are accepted,
  // trailing ones are not. The range is 16 bits wide: 0 to 65535 unsigned, -32768 to 32767 signed;
  // one step outside, as with 65536 or 32768, fails. A minus sign needs a signed read and at least
  // one digit.
  struct Case {
    const char* text;
    BOOL is_signed;
    UINT value;
    BOOL ok;
  } cases[] = {
      {"42", FALSE, 42, TRUE},       {"  7", FALSE, 7, TRUE},      {"-5", TRUE, UINT(-5), TRUE},
      {"-5", FALSE, 0, FALSE},       {"", FALSE, 0, FALSE},        {"12 ", FALSE, 0, FALSE},
      {"12a", FALSE, 0, FALSE},      {"65535", FALSE, 65535, TRUE}, {"65536", FALSE, 0, FALSE},
      {"32767", TRUE, 32767, TRUE},  {"32768", TRUE, 0, FALSE},    {"-32768", TRUE, UINT(-32768), TRUE},
      {"-", TRUE, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The static 100 merely holds the text; the item functions work on any control with a window
    // text.
    SetDlgItemText(dlg, 100, c.text);
    // 2 is neither TRUE nor FALSE, so the check below also proves that the call wrote the flag.
    BOOL ok = 2;
    // A failed read returns 0, the same as a genuine "0", so only the flag tells them apart.
    EXPECT_EQ(GetDlgItemInt(dlg, 100, &ok, c.is_signed), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  // The same bits are written twice: signed they read -12, unsigned only the low 16 bits count,
  // 65536 - 12 = 65524.
  SetDlgItemInt(dlg, 100, UINT(-12), TRUE);
  char b[16];
  GetDlgItemText(dlg, 100, b, sizeof b);
  EXPECT_STREQ(b, "-12");
  SetDlgItemInt(dlg, 100, UINT(-12), FALSE);
  GetDlgItemText(dlg, 100, b, sizeof b);
  EXPECT_STREQ(b, "65524");
  DestroyWindow(dlg);
}

}  // namespace
