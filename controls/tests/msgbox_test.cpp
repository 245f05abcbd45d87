/*
 * Tests the message box at two levels. The first tests build just the dialog template, parse it
 * back and compare buttons, sizes and caption without opening a window. The later ones open the
 * real box with SLPMESSAGEBOX, which blocks until it is answered, so a script must be registered
 * beforehand to act on the box once it appears. Results and handles seen inside those callbacks
 * are checked after the call returns.
 */
#include <string>
#include <vector>

#include "ctl_fixture.h"
#include "msgbox.h"
#include "winplat/resource_templates.h"
#include "winplat/testing.h"

namespace ctltest {
namespace {

win::FindSpec BoxSpec() {
  win::FindSpec spec;
  spec.class_name = "BorDlg";
  return spec;
}

class MsgBoxTest : public CtlTest {
 protected:
  // The memory handle belongs to the caller, so it is freed here once parsed; parsing has to
  // happen while the block is locked. A template that does not parse records a failure and comes
  // back empty, so callers need no check of their own before looping over its items.
  win::DialogTemplate Template(const char* text, unsigned type, const char* caption = "Vok") {
    HGLOBAL h = BuildMsgBoxTemplate(text, caption, type);
    EXPECT_NE(h, nullptr);
    auto t = win::parse_dialog_template(GlobalLock(h), GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_TRUE(t.is_ok());
    return t.is_ok() ? *t : win::DialogTemplate{};
  }
  // Returns a pointer into t, valid as long as t is; with a temporary template it may be used only
  // within the same expression. Null if no item has the id.
  static const win::DialogItemTemplate* Item(const win::DialogTemplate& t, WORD id) {
    for (const auto& i : t.items)
      if (i.id == id) return &i;
    return nullptr;
  }
};

TEST_F(MsgBoxTest, ButtonSetsAndDefaults) {
  const struct {
    unsigned type;
    std::vector<WORD> ids;
    int def;  // index of the default button
    int height;
  } cases[] = {
      {MB_OK, {IDOK}, 0, 24},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, 1, 24},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, 2, 40},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, 0, 24},
      {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, -1, 24},  // no third button: no default
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, 0, 40},
      {7, {}, 0, 24},
  };
  for (const auto& c : cases) {
    win::DialogTemplate t = Template("Text", c.type);
    std::vector<WORD> ids;
    int def = -1;
    for (const auto& i : t.items) {
      if (i.class_name != "SculpaPushButton") continue;
      // Taken before the id is appended, so the size of ids is this button's own index.
      if ((i.style & 0x0F) == BS_DEFPUSHBUTTON) def = int(ids.size());
      EXPECT_EQ(i.cy, c.height);
      // Tall buttons of 40 units carry 0x8000 and low ones of 24 carry 0x4000; the two bits are
      // never set together.
      EXPECT_EQ(i.style & 0xC000, c.height == 40 ? 0x8000u : 0x4000u);
      // Only the first button opens a group, so the arrow keys move through the whole row.
      EXPECT_EQ((i.style & WS_GROUP) != 0, ids.empty());
      ids.push_back(i.id);
    }
    EXPECT_EQ(ids, c.ids) << c.type;
    // Type 7 yields no buttons and so has no default to compare.
    if (!ids.empty()) {
      EXPECT_EQ(def, c.def) << c.type;
    }
    EXPECT_EQ(t.class_name, "BorDlg");
    EXPECT_EQ(t.style & DS_SYSMODAL, 0u);
  }
  EXPECT_EQ(Template("Text", MB_OK | MB_SYSTEMMODAL).style & DS_SYSMODAL, (DWORD)DS_SYSMODAL);
}

TEST_F(MsgBoxTest, SizeFollowsTheText) {
  win::DialogTemplate empty = Template("", MB_OK);
  const auto* text = Item(empty, 100);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->cy, 42);  // the least height
  EXPECT_EQ(text->x, 16);
  EXPECT_EQ(empty.items.size(), 4u);  // panel, text, separator, button

  win::DialogTemplate iconic = Template("", MB_OK | MB_ICONQUESTION);
  ASSERT_NE(Item(iconic, 902), nullptr);
  EXPECT_EQ(Item(iconic, 902)->class_name, "BorBtn");
  // The icon moves the text from 16 to 53 units.
  EXPECT_EQ(Item(iconic, 100)->x, 53);
  const auto* ok = Item(iconic, IDOK);
  ASSERT_NE(ok, nullptr);
  int right_gap = iconic.cx - (ok->x + ok->cx);
  // One unit of difference is allowed, since an odd remainder cannot be halved in whole units.
  EXPECT_LE(std::abs(right_gap - ok->x), 1);  // one button, centred

  // A blank at every eighth place makes words of seven letters, giving the text places to wrap.
  std::string second(300, 'x');
  for (size_t i = 7; i < second.size(); i += 8) second[i] = ' ';
  std::string joined = "Short\n" + second;
  const char* lines = joined.c_str();
  int narrow = Item(Template(lines, MB_OK), 100)->cx;
  int wide = Item(Template(lines, MB_OK | SLPMB_WIDETEXT), 100)->cx;
  EXPECT_LT(narrow, wide);
  // The same text in a narrower column takes more lines and so more height.
  EXPECT_GT(Item(Template(lines, MB_OK), 100)->cy, Item(Template(lines, MB_OK | SLPMB_WIDETEXT), 100)->cy);

  char title[16] = "";
  HINSTANCE user = LoadLibrary("user.exe");
  LoadString(user, 78, title, sizeof title);
  FreeLibrary(user);
  EXPECT_EQ(Template("x", MB_OK, nullptr).caption, title);  // the system's default caption
}

TEST_F(MsgBoxTest, KeysAndCommandsEndTheBox) {
  HWND box = 0;
  // From here on box holds the window handle while a message box is open and is null again after
  // it closes.
  SETMSGBOXPARAM(GetCurrentTask(), &box);
  struct Case {
    unsigned type;
    std::vector<UINT> keys;
    int result;
  } cases[] = {
      {MB_OK, {VK_ESCAPE, VK_RETURN}, IDOK},           // Escape does nothing without Cancel
      {MB_YESNO | MB_DEFBUTTON2, {VK_ESCAPE, VK_RETURN}, IDNO},
      {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
  };
  for (const auto& c : cases) {
    win::Script script;
    // One step per key, each waiting for an open box. In the first case Escape leaves the box
    // open, so the second step finds it again and Return ends it.
    for (UINT key : c.keys)
      script.when_window(BoxSpec(), [key](HWND) { win::press_key(WORD(key)); });
    EXPECT_EQ(SLPMESSAGEBOX(parent, "Question?", "Vok", c.type), c.result) << c.type;
    EXPECT_TRUE(script.done());
    EXPECT_EQ(box, nullptr);
  }

  // The lock timer closes an open box through the variable.
  HWND seen = 0;
  win::Script script;
  script.when_window(BoxSpec(), [&](HWND d) {
    seen = box;
    EXPECT_EQ(seen, d);
    // The command number becomes the result, even though no button has the id 255.
    PostMessage(box, WM_COMMAND, 255, 0);
  });
  EXPECT_EQ(SLPMESSAGEBOX(parent, "Locked", "Vok", MB_OK), 255);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(box, nullptr);
  // box is a local variable, so its address must not stay registered after the test.
  SETMSGBOXPARAM(0, nullptr);
}

TEST_F(MsgBoxTest, TaskModalKeepsDisabledWindowsDisabled) {
  HWND main = CreateWindow("CtlTestParent", "main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, 0,
                           0, 0, nullptr);
  parents.push_back(main);
  HWND on = CreateWindow("CtlTestParent", "on", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, main, 0, 0,
                         nullptr);
  HWND off = CreateWindow("CtlTestParent", "off", WS_POPUP | WS_VISIBLE | WS_DISABLED, 60, 0, 50,
                          50, main, 0, 0, nullptr);
  // Starts as true, so the check below fails as well if the callback never runs.
  bool during = true;
  win::Script script;
  script.when_window(BoxSpec(), [&](HWND d) {
    during = IsWindowEnabled(on);
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(SLPMESSAGEBOX(0, "Task", "Vok", MB_OK | MB_TASKMODAL), IDOK);
  EXPECT_FALSE(during);
  EXPECT_TRUE(IsWindowEnabled(on));
  // This window was disabled before the call; enabling everything afterwards would wrongly wake it
  // up.
  EXPECT_FALSE(IsWindowEnabled(off));
  EXPECT_EQ(GetProp(on, "Enable"), nullptr);
  DestroyWindow(on);
  DestroyWindow(off);
}

}  // namespace
}  // namespace ctltest
