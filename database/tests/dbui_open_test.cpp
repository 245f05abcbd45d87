// The window-system side of the database layer: dialog 131 driven as a user would, the message
// boxes of the control library and the lock timer's warning.
#include <algorithm>
#include <functional>
#include <string>

#include "dbtest.h"
#include "dblock.h"
#include "dbsvc.h"
#include "opendb.h"
#include "quorlib.h"
#include "vokres.h"
#include "winplat/module.h"
#include "winplat/sound.h"
#include "winplat/testing.h"

namespace {

// Adds the two dialog libraries and directories to choose from: C:\VOK\DB holds an empty user
// base, while C:\VOK, where the document starts, and C:\VOK\EMPTY hold none.
class DbUiTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The copies must be in the program's directory before the loads below, which give only the
    // bare names.
    for (const char* f : {"BWCC.DLL", "QUORLIB.DLL"})
      std::filesystem::copy_file(BinDir() / f, m_root / "C/VOK" / f);
    m_bwcc = LoadLibrary("BWCC.DLL");
    m_quorlib = LoadLibrary("QUORLIB.DLL");
    ASSERT_GE((UINT_PTR)m_bwcc, 32u);
    ASSERT_GE((UINT_PTR)m_quorlib, 32u);
    MakeBase("VOK/DB", UserBaseSchema());
    std::filesystem::create_directories(m_root / "C/VOK/EMPTY");
    ASSERT_EQ(UserTask.Open(), 0);
    UserDb.SetName("usr_db");
    UserDb.SetDirectory("C:\\VOK");
  }
  // The order matters: the classes are unregistered while m_quorlib is still a valid handle, and
  // the base class, which deletes the temporary directory, comes last.
  void TearDown() override {
    // The library's classes outlive it; the next test loads it again.
    for (const char* cls : {QL_ORDERBOX, QL_PUSHBUTTON, QL_RADIOBUTTON, QL_STATIC})
      UnregisterClass(cls, m_quorlib);
    // Unloads the dialog libraries (the framework keeps its own hold on BWCC.DLL) while GDI still
    // has their objects; the next test loads them again under the same handles.
    win::reset_modules();
    DbTest::TearDown();
  }

  // Looked up afresh by template at each call, and null once the dialog has gone, which Guard
  // relies on.
  static HWND Dialog() {
    HWND d = win::find_dialog_by_template(IDD_OPENDB);
    return IsWindow(d) ? d : nullptr;
  }
  static std::string Text(HWND dlg, int id) {
    char buffer[128] = "";
    GetDlgItemText(dlg, id, buffer, sizeof buffer);
    return buffer;
  }
  static BOOL OkEnabled(HWND dlg) { return IsWindowEnabled(GetDlgItem(dlg, IDOK)); }
  // Selects an entry of the directory list and double-clicks it, as the list tells its dialog.
  static void DoubleClick(HWND dlg, const char* entry) {
    HWND list = GetDlgItem(dlg, 242);
    LRESULT i = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(entry));
    ASSERT_NE(i, LB_ERR) << entry;
    // LB_SETCURSEL sends no notification, so the double-click message is sent to the dialog by
    // hand.
    SendMessage(list, LB_SETCURSEL, WPARAM(i), 0);
    // The 16-bit form of WM_COMMAND: the control's identifier in wParam, its handle in the low
    // word of lParam and the notification code in the high word.
    SendMessage(dlg, WM_COMMAND, 242, MAKELPARAM(vok_handle_value(list), LBN_DBLCLK));
  }

  // A last step that cancels a dialog still open when it should have ended, so that a fault fails
  // the test instead of hanging it; it never runs when the dialog ends in time.
  static void Guard(win::Script& script) {
    script.then([] {
      if (HWND d = Dialog()) PostMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
  }

  HINSTANCE m_bwcc = nullptr, m_quorlib = nullptr;
};

win::FindSpec OpenWindow() {
  win::FindSpec find;
  find.text = "Open - Data Base";
  find.visible_only = true;
  return find;
}

TEST_F(DbUiTest, DialogOpensTheBaseOfTheDirectoryChosen) {
  std::string path, entries;
  // Each flag starts at the opposite of the value expected, so a step that never ran fails the
  // test.
  BOOL okAtStart = TRUE, okWithoutId = TRUE, okWithId = FALSE;
  win::Script script;
  script
      .when_window(OpenWindow(),
                   [&](HWND d) {
                     path = Text(d, 241);
                     okAtStart = OkEnabled(d);
                     HWND list = GetDlgItem(d, 242);
                     char entry[32];
                     for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                       SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(entry));
                       entries += std::string(entry) + " ";
                     }
                     // Enter in the list enters the directory selected.
                     SetFocus(list);
                     SendMessage(list, LB_SETCURSEL,
                                 WPARAM(SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1),
                                                    LPARAM("[db]"))),
                                 0);
                     win::press_key(VK_RETURN);
                   })
      .then([&] {
        HWND d = Dialog();
        // Replaces the starting path, so the check below is on the directory entered from the
        // list.
        path = Text(d, 241);
        okWithoutId = OkEnabled(d);
        SetFocus(GetDlgItem(d, 441));
        win::type_text("ANNE");
      })
      .then([&] {
        HWND d = Dialog();
        // The identifier typed in the step before has been handled by now; with files and
        // identifier both present, OK is enabled.
        okWithId = OkEnabled(d);
        win::press_key(VK_RETURN);  // the edit has the focus: OK
      });
  Guard(script);
  // The call runs the dialog to its end, so the whole script is set up before it and the results
  // are checked after.
  EXPECT_EQ(DbUi.openDialog(UserDb), 0);
  // Guard's step is the fourth; a count of three means that it was not needed.
  EXPECT_EQ(script.steps_run(), 3u);
  EXPECT_FALSE(okAtStart) << "no base in C:\\VOK, no identifier";
  EXPECT_NE(entries.find("[db]"), std::string::npos) << entries;
  EXPECT_NE(entries.find("[-c-]"), std::string::npos) << entries;
  EXPECT_EQ(path, "C:\\VOK\\DB");
  EXPECT_FALSE(okWithoutId);
  EXPECT_TRUE(okWithId);
  EXPECT_TRUE(UserDb.IsOpen());
  EXPECT_STREQ(UserDb.Directory(), "C:\\VOK\\DB");
  EXPECT_STREQ(UserDb.UserId(), "ANNE");
  // Open already: refused before anything is shown.
  win::Script none;
  none.when_window(OpenWindow(), [](HWND) { ADD_FAILURE() << "shown"; });
  EXPECT_EQ(DbUi.openDialog(UserDb), 0x7FFF);
}

TEST_F(DbUiTest, DialogChecksEachDirectoryAndCancelChangesNothing) {
  // Starts where the base is and with an identifier, so OK is enabled from the beginning and
  // changes only with the directory.
  UserDb.SetDirectory("C:\\VOK\\DB");
  UserTask.SetNames(nullptr, "JEAN");
  struct Seen {
    std::string path, id;
    BOOL ok;
  };
  std::vector<Seen> seen;
  // Each step first records what the double-click of the step before led to, then makes its own
  // move; the last one cancels.
  auto look = [&] {
    HWND d = Dialog();
    seen.push_back({Text(d, 241), Text(d, 441), OkEnabled(d)});
  };
  win::Script script;
  script.when_window(OpenWindow(), [&](HWND d) {
    look();
    DoubleClick(d, "[..]");
  });
  script.then([&] {
    look();
    DoubleClick(Dialog(), "[empty]");
  });
  script.then([&] {
    look();
    DoubleClick(Dialog(), "[..]");
  });
  script.then([&] {
    look();
    DoubleClick(Dialog(), "[db]");
  });
  script.then([&] {
    look();
    win::press_key(VK_ESCAPE);
  });
  Guard(script);
  EXPECT_EQ(DbUi.openDialog(UserDb), 0x7FFE);
  ASSERT_EQ(script.steps_run(), 5u);
  // OK follows the files alone here: enabled in C:\VOK\DB at both ends, disabled at the three
  // stops between, while the identifier stays.
  const Seen expected[] = {{"C:\\VOK\\DB", "JEAN", TRUE},
                           {"C:\\VOK", "JEAN", FALSE},
                           {"C:\\VOK\\EMPTY", "JEAN", FALSE},
                           {"C:\\VOK", "JEAN", FALSE},
                           {"C:\\VOK\\DB", "JEAN", TRUE}};
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].path, expected[i].path) << i;
    EXPECT_EQ(seen[i].id, expected[i].id) << i;
    EXPECT_EQ(seen[i].ok, expected[i].ok) << i;
  }
  EXPECT_FALSE(UserDb.IsOpen());
  // OnDirChange puts the directory back after each check, so walking through the list leaves the
  // document where it was.
  EXPECT_STREQ(UserDb.Directory(), "C:\\VOK\\DB");
  EXPECT_STREQ(UserDb.UserId(), "JEAN");
}

TEST_F(DbUiTest, IdentifierInUseKeepsTheDialogWithTheTextSelected) {
  UserDb.SetDirectory("C:\\VOK\\DB");
  UserTask.SetNames(nullptr, "ANNE");
  // A second task registers ANNE with the engine, so that opening under the same name is answered
  // with DB_USERINUSE.
  VS_TASK other{};
  ASSERT_EQ(VsTaskOpen(&other), 0);
  ASSERT_EQ(VsRegisterUser("ANNE", &other), 0);
  // Records the box and answers at once; a real one would wait for a button.
  DbUi.messageBox = RecordBox;
  ShownBoxes().clear();
  BOOL focused = FALSE;
  DWORD selection = 0;
  win::Script script;
  script
      .when_window(OpenWindow(),
                   [&](HWND d) {
                     // The focus is put on the list first, so that finding it in the edit
                     // afterwards shows that the dialog moved it.
                     SetFocus(GetDlgItem(d, 242));
                     win::click_window(GetDlgItem(d, IDOK));
                   })
      .then([&] {
        HWND d = Dialog();
        ASSERT_NE(d, nullptr) << "the dialog stays";
        HWND edit = GetDlgItem(d, 441);
        focused = GetFocus() == edit;
        selection = DWORD(SendMessage(edit, EM_GETSEL, 0, 0));
        win::type_text("BOB");  // replaces the selected identifier
      })
      .then([&] { win::press_key(VK_RETURN); });
  Guard(script);
  EXPECT_EQ(DbUi.openDialog(UserDb), 0);
  EXPECT_EQ(script.steps_run(), 3u);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "ID = ANNE\n\nThis identifier is presently used.");
  EXPECT_TRUE(focused);
  // EM_GETSEL gives the start in the low word and the end in the high one: 0 to 4 is the whole of
  // ANNE.
  EXPECT_EQ(LOWORD(selection), 0);
  EXPECT_EQ(HIWORD(selection), 4);
  EXPECT_STREQ(UserDb.UserId(), "BOB");
  ASSERT_EQ(VsTaskClose(&other), 0);
}

TEST_F(DbUiTest, ADirectoryThatCannotBeListedRefusesTheDialog) {
  UserDb.SetDirectory("C:\\VOK\\GONE");
  win::Script script;
  // The only step is Guard's; a count of 0 shows that no dialog came up for it to run in.
  Guard(script);
  EXPECT_EQ(DbUi.openDialog(UserDb), 0x7FFF);
  EXPECT_EQ(script.steps_run(), 0u);
  EXPECT_FALSE(UserDb.IsOpen());
  EXPECT_STREQ(UserDb.Directory(), "C:\\VOK\\GONE");
}

// The default message hook shows the control library's box with the layer's texts and flags.
TEST_F(DbUiTest, MessagesAppearInTheControlLibrarysBox) {
  // result is what the function returns, which need not be the button: ConfirmLoseChanges is
  // expected to give TRUE when No is pressed.
  struct Case {
    std::function<int()> show;
    std::string text;
    WORD press;
    int result;
  } cases[] = {
      {[] { return LockFailedMessage(IDS_KIND_LAYERS, 'w'); },
       "Updating of information related to layers cannot be done presently!", IDOK, IDOK},
      {[] { return int(ConfirmLoseChanges()); },
       "All changes will be lost with this operation.\n\nProceed?", IDNO, TRUE},
      {[] { return AskSaveChanges(); }, "Do you want to save your changes?", IDCANCEL, IDCANCEL},
  };
  for (const Case& c : cases) {
    std::string caption, text;
    std::vector<WORD> buttons;
    win::FindSpec find;
    find.class_name = "BorDlg";
    win::Script script;
    script.when_window(find, [&](HWND box) {
      char buffer[256] = "";
      GetWindowText(box, buffer, sizeof buffer);
      caption = buffer;
      GetDlgItemText(box, 100, buffer, sizeof buffer);
      text = buffer;
      // The command posted below does not need its button to exist, so the buttons are listed here
      // and the one pressed is looked for afterwards.
      for (WORD id : {IDOK, IDCANCEL, IDYES, IDNO})
        if (GetDlgItem(box, id)) buttons.push_back(id);
      // Posted, not sent, so that this callback returns before the box acts on the command.
      PostMessage(box, WM_COMMAND, c.press, 0);
    });
    EXPECT_EQ(c.show(), c.result) << c.text;
    EXPECT_TRUE(script.done());
    EXPECT_EQ(caption, "Data Base");
    EXPECT_EQ(text, c.text);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), c.press), buttons.end()) << c.text;
  }
}

TEST_F(DbUiTest, WarningPlaysThreeNotesAndLeavesABusyDeviceAlone) {
  win::reset_sound();
  DbUi.playWarning();
  const auto& notes = win::played_notes();
  ASSERT_EQ(notes.size(), 3u);
  for (const auto& n : notes) {
    EXPECT_EQ(n.value, 22);
    EXPECT_EQ(n.length, 4);
    EXPECT_EQ(n.cdots, 100);
  }
  // The device is closed again; held by someone else, nothing is played.
  ASSERT_GE(OpenSound(), 0);
  DbUi.playWarning();
  // Still the three notes of the first call; a second warning would have made six.
  EXPECT_EQ(win::played_notes().size(), 3u);
  CloseSound();
  win::reset_sound();
}

}  // namespace
