// The test dialogs driven by injected keyboard and mouse input through their modal loops, with the
// notifications traced.
#include "dialog_fixture.h"

using namespace dlgtest;

namespace {

using Trace = std::vector<std::pair<int, int>>;

// Every WM_COMMAND as (id, notification code), in order. It is global because the dialog procedure
// is a plain callback; run() empties it before each dialog.
Trace g_trace;

// Fills the controls, traces each command and ends the dialog on IDOK alone. IDCANCEL is merely
// traced, which lets the test press Escape and carry on with the same dialog.
BOOL CALLBACK test_dialog_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      // With a limit of 5, typing "abcdefg" leaves "abcde" and refuses two characters.
      SendDlgItemMessage(h, 11, EM_LIMITTEXT, 5, 0);
      for (const char* s : {"Beta", "Alpha", "Gamma"}) SendDlgItemMessage(h, 17, LB_ADDSTRING, 0, (LPARAM)s);
      for (const char* s : {"Red", "Green", "Blue"}) SendDlgItemMessage(h, 18, CB_ADDSTRING, 0, (LPARAM)s);
      // Starts the group 13 to 15 with 13 checked, so Tab enters it there and the Down key moves
      // to 14.
      CheckRadioButton(h, 13, 15, 13);
      return TRUE;
    case WM_COMMAND:
      g_trace.push_back({int(wp), int(HIWORD(lp))});
      if (wp == IDOK) EndDialog(h, 77);
      return TRUE;
    default:
      return FALSE;
  }
}

// Finds the list of an open combo box, or null when none is open. Restricting the search to
// visible windows is what lets the test tell a dropped list from a closed one.
HWND dropped_list() {
  win::FindSpec wanted;
  wanted.class_name = "ComboLBox";
  wanted.visible_only = true;
  return win::find_window(wanted);
}

// A point inside an item, in the screen coordinates that click_at needs: 4 pixels from the left
// and halfway down. An item at {0, 16, 100, 32} gives (4, 24) before conversion.
POINT item_point(HWND list, int index) {
  RECT r;
  SendMessage(list, LB_GETITEMRECT, WPARAM(index), (LPARAM)&r);
  return win::client_to_screen(list, POINT{r.left + 4, (r.top + r.bottom) / 2});
}

class DialogInputTest : public ModuleDialogTest {
 protected:
  // Runs dialog `id` through the steps; returns its end value.
  int run(WORD id, std::vector<std::function<void(HWND)>> steps) {
    g_trace.clear();
    win::Script script;
    HWND dlg = nullptr;
    // The script waits for a modal dialog loop whose window is already visible, and notes that
    // window for the steps that follow.
    script.when([&](const win::IdleInfo& info) {
      if (info.kind != win::LoopKind::DialogBox || !IsWindowVisible(info.modal)) return false;
      dlg = info.modal;
      return true;
    }, [] {});
    // The step is copied into the closure, but dlg is captured by reference because it is still
    // null here and is set only once the dialog is running.
    for (auto& s : steps) script.then([&dlg, s] { s(dlg); });
    // Blocks until EndDialog, so the steps run from inside this call and the locals they refer to
    // stay alive.
    int r = DialogBoxParam(m_fix, MAKEINTRESOURCE(id), nullptr, test_dialog_proc, 0);
    // Catches a dialog that ended before every step had its turn.
    EXPECT_TRUE(script.done());
    return r;
  }
  static HWND item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
};

TEST_F(DialogInputTest, StandardDialogByKeyboardAndMouse) {
  std::string typed, list_text, combo_text;
  std::vector<int> focus;
  // Called at the start of a step, because input injected by one step has taken effect only when
  // the next one runs.
  auto note_focus = [&](HWND) { focus.push_back(GetDlgCtrlID(GetFocus())); };
  int r = run(100, {
      [&](HWND d) { note_focus(d); win::type_text("abcdefg"); },
      [&](HWND d) {
        char b[16];
        GetDlgItemText(d, 11, b, sizeof b);
        typed = b;
        win::press_key(VK_TAB);
      },
      [&](HWND d) { note_focus(d); win::press_key(VK_DOWN); },
      [&](HWND d) { note_focus(d); win::press_key(VK_TAB); },
      [&](HWND d) { note_focus(d); win::press_key(VK_SPACE); },
      [&](HWND d) { POINT p = item_point(item(d, 17), 2); win::click_at(p.x, p.y); },
      [&](HWND d) { note_focus(d); win::click_window(item(d, 18)); },
      [&](HWND) {
        HWND l = dropped_list();
        ASSERT_NE(l, nullptr);
        POINT p = item_point(l, 0);
        win::click_at(p.x, p.y);
      },
      [&](HWND d) {
        EXPECT_EQ(dropped_list(), nullptr);
        screenshot(d, "dialog_standard");
        note_focus(d);
        // Shift is held around the Tab to walk backwards, from the combo box 18 to the list box
        // 17.
        win::inject_key(VK_SHIFT, true);
        win::press_key(VK_TAB);
        win::inject_key(VK_SHIFT, false);
      },
      [&](HWND d) { note_focus(d); win::press_key(VK_ESCAPE); },
      [&](HWND d) {
        char b[16];
        // The inner call supplies the selected index, so this reads the text of whichever item the
        // click selected.
        SendDlgItemMessage(d, 17, LB_GETTEXT, SendDlgItemMessage(d, 17, LB_GETCURSEL, 0, 0), (LPARAM)b);
        list_text = b;
        GetDlgItemText(d, 18, b, sizeof b);
        combo_text = b;
        win::press_key(VK_RETURN);
      },
  });
  EXPECT_EQ(r, 77);
  EXPECT_EQ(typed, "abcde");
  EXPECT_EQ(list_text, "Gamma");
  EXPECT_EQ(combo_text, "Red");  // unsorted: the first added
  // 11 at the start, 13 after Tab, 14 after Down, 16 after Tab, 17 and 18 by click, then 17 again
  // after Shift+Tab.
  EXPECT_EQ(focus, (std::vector<int>{11, 13, 14, 16, 17, 18, 17}));
  Trace expect = {{11, EN_SETFOCUS}};
  // Each of the five accepted characters gives EN_UPDATE and then EN_CHANGE; the refused "f" and
  // "g" give one EN_MAXTEXT each instead.
  for (int i = 0; i < 5; ++i) {
    expect.push_back({11, EN_UPDATE});
    expect.push_back({11, EN_CHANGE});
  }
  Trace rest = {{11, EN_MAXTEXT},     {11, EN_MAXTEXT},     {11, EN_KILLFOCUS},
                {14, BN_CLICKED},     {16, BN_CLICKED},     {17, LBN_SETFOCUS},
                {17, LBN_SELCHANGE},  {17, LBN_KILLFOCUS},  {18, CBN_SETFOCUS},
                {18, CBN_DROPDOWN},   {18, CBN_SELENDOK},   {18, CBN_CLOSEUP},
                {18, CBN_SELCHANGE},  {18, CBN_KILLFOCUS},  {17, LBN_SETFOCUS},
                {IDCANCEL, BN_CLICKED}, {IDOK, BN_CLICKED}, {17, LBN_KILLFOCUS}};
  expect.insert(expect.end(), rest.begin(), rest.end());
  // The whole sequence is compared, so an extra, missing or reordered notification fails. The list
  // box losing the focus comes after IDOK, as the dialog goes away.
  EXPECT_EQ(g_trace, expect);
}

}  // namespace
