// The system message box: scripted answers, and the real box driven through its modal loop.
#include "dialog_fixture.h"

using namespace dlgtest;

namespace {

class MessageBoxTest : public DialogTest {};

TEST_F(MessageBoxTest, ScriptedAnswersAndRecords) {
  HWND owner = top("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Only the first box has a scripted answer. The later ones return their default button: the
  // second of Yes, No and Cancel gives IDNO, and a lone OK gives IDOK.
  win::script_message_boxes(true, {IDRETRY});
  EXPECT_EQ(MessageBox(owner, "Disc?", nullptr, MB_RETRYCANCEL | MB_ICONHAND), IDRETRY);
  EXPECT_EQ(MessageBox(owner, "Save?", "Vok", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Done", "Vok", MB_OK), IDOK);
  const auto& r = win::message_boxes();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].owner, owner);
  EXPECT_EQ(r[0].text, "Disc?");
  // The null caption passed above is recorded already replaced by the default title.
  EXPECT_EQ(r[0].caption, "Error");
  EXPECT_EQ(r[0].type, UINT(MB_RETRYCANCEL | MB_ICONHAND));
  EXPECT_EQ(r[1].caption, "Vok");
  EXPECT_EQ(r[1].result, IDNO);
}

TEST_F(MessageBoxTest, RealBoxButtonsEscapeAndModality) {
  HWND owner = top("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Keys go in order until the box closes. Escape does nothing in a Yes/No box, which has no
  // Cancel, so Return then takes the default No; Tab moves from Abort to Retry before Return.
  struct Case {
    UINT type;
    std::vector<std::string> captions;
    std::vector<WORD> keys;
    int result;
  } cases[] = {
      {MB_OKCANCEL, {"OK", "Cancel"}, {VK_ESCAPE}, IDCANCEL},
      {MB_OK, {"OK"}, {VK_ESCAPE}, IDOK},
      {MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"}, {VK_ESCAPE, VK_RETURN}, IDNO},
      {MB_ABORTRETRYIGNORE, {"&Abort", "&Retry", "&Ignore"}, {VK_TAB, VK_RETURN}, IDRETRY},
  };
  // Static because the hook procedure is a plain function pointer, so its lambda can capture
  // nothing.
  static int filtered;
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM, LPARAM) -> LRESULT {
        if (code == MSGF_MESSAGEBOX) ++filtered;
        return 0;
      },
      nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    filtered = 0;
    std::vector<std::string> captions;
    bool owner_disabled = false;
    win::Script script;
    // Queued before the call, since MessageBox does not return until its box closes; the steps run
    // from the modal loop.
    script.when([](const win::IdleInfo& info) {
      return info.kind == win::LoopKind::MessageBox && IsWindowVisible(info.modal);
    }, [&] {
      HWND box = GetActiveWindow();
      if (c.type == MB_ABORTRETRYIGNORE) screenshot(box, "message_box");
      // Must be read while the box is up: the owner is enabled again once MessageBox returns.
      owner_disabled = !IsWindowEnabled(owner);
      for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char cls[16], b[32];
        GetClassName(h, cls, sizeof cls);
        GetWindowText(h, b, sizeof b);
        if (std::string(cls) == "Button") captions.push_back(b);
      }
    });
    for (WORD k : c.keys) script.then([k] { win::press_key(k); });
    EXPECT_EQ(MessageBox(owner, "A question\nof two lines", "Vok", c.type), c.result);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(captions, c.captions);
    EXPECT_TRUE(owner_disabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_GT(filtered, 0);
  }
  UnhookWindowsHookEx(hook);
}

}  // namespace
