// The notes editor: what it shows, what it keeps between editings and what Cancel gives back.
#include <string>

#include "features_fixture.h"
#include "featuresres.h"

namespace {

class NotesEditor : public FeaturesTest {
 protected:
  HWND Dialog() { return win::find_dialog_by_template(IDD_NOTES); }
  HWND Edit() { return GetDlgItem(Dialog(), IDC_NOTESEDIT); }
  // Runs dialog 130 on the record: act sees the dialog's edit, then the dialog ends with command.
  short Run(TNotes& notes, DWORD record, std::function<void(HWND)> act, WPARAM command,
            BOOL readOnly = FALSE) {
    win::Script script;
    script.when(Shown(IDD_NOTES), [&] {
      act(Edit());
      PostMessage(Dialog(), WM_COMMAND, command, 0);
    });
    short r = notes.Edit(0, record, readOnly);
    EXPECT_TRUE(script.done());
    return r;
  }
};

TEST_F(NotesEditor, OkKeepsTheTypedTextUntilItIsStoredAndCancelStoresNothing) {
  uint32_t chain = NewRecord(CHAIN, 35);
  TNotes notes(INFO_CHAIN);
  // Typed then cancelled: nothing changed, nothing to store.
  EXPECT_EQ(Run(notes, chain, [](HWND e) { win::set_text(e, "lost"); }, IDCANCEL), 0);
  EXPECT_FALSE(notes.IsChanged());
  EXPECT_EQ(notes.TextLength(), 0);
  EXPECT_FALSE(HasNotes(chain));

  EXPECT_EQ(Run(notes, chain, [](HWND e) { win::set_text(e, "Old mill"); }, IDOK), 1);
  EXPECT_TRUE(notes.IsChanged());
  EXPECT_EQ(notes.TextLength(), 8);
  EXPECT_FALSE(HasNotes(chain)) << "the caller stores";

  // Opened again before storing: the held text, not the stored one; a Cancel keeps it changed.
  std::string seen;
  EXPECT_EQ(Run(notes, chain, [&](HWND e) {
              seen = Text(e);
              win::set_text(e, "Old mill, burnt");
            }, IDCANCEL), 0);
  EXPECT_EQ(seen, "Old mill");
  EXPECT_TRUE(notes.IsChanged()) << "changed before this dialog";
  EXPECT_EQ(notes.TextLength(), 8);

  ASSERT_EQ(notes.Save(chain), 0);
  EXPECT_FALSE(notes.IsChanged());
  EXPECT_EQ(StoredNotes(chain), "Old mill");

  // Another record: the held text is forgotten and that record's notes are read.
  uint32_t other = NewRecord(CHAIN, 35);
  ASSERT_EQ(DeleteNotes(other), 0);
  EXPECT_EQ(Run(notes, other, [&](HWND e) { seen = Text(e); }, IDCANCEL), 0);
  EXPECT_EQ(seen, "");
  TNotes fresh(INFO_CHAIN);
  EXPECT_EQ(Run(fresh, chain, [&](HWND e) { seen = Text(e); }, IDOK), 1);
  EXPECT_EQ(seen, "Old mill");
  EXPECT_FALSE(fresh.IsChanged()) << "OK without typing changes nothing";
}

TEST_F(NotesEditor, TheEditHoldsAtMostTheLongestNote) {
  uint32_t chain = NewRecord(CHAIN, 35);
  TNotes notes(INFO_CHAIN);
  const std::string full(TNotes::MaxText, 'x');
  EXPECT_EQ(Run(notes, chain, [&](HWND e) {
              SendMessage(e, EM_REPLACESEL, 0, (LPARAM)full.c_str());
              SendMessage(e, EM_REPLACESEL, 0, (LPARAM) "y");
            }, IDOK), 1);
  EXPECT_EQ(notes.TextLength(), TNotes::MaxText) << "the 8344th character is refused";
  ASSERT_EQ(notes.Save(chain), 0);
  EXPECT_EQ(StoredNotes(chain), full);
  // The longest note opens again, also beside a file link in the same set.
  ASSERT_TRUE(SetFileLink(chain, 0, "C:\\PICTURES\\MILL.BMP"));
  TNotes again(INFO_CHAIN);
  size_t shown = 0;
  EXPECT_EQ(Run(again, chain, [&](HWND e) { shown = Text(e).size(); }, IDOK), 1);
  EXPECT_EQ(shown, full.size());
}

TEST_F(NotesEditor, NotesTooLongToEditEndTheDialogUnchanged) {
  uint32_t chain = NewRecord(CHAIN, 35);
  // 29 chunks of 298 bytes: more than the edit can hold.
  ASSERT_EQ(BeginTransaction(UserDb, TR_WRITE_NOTES), 0);
  ASSERT_EQ(VsOwnerFromAddr(INFO_CHAIN, chain, T(), N()), 0);
  std::string chunk(298, 'z');
  for (int i = 0; i < 29; ++i)
    ASSERT_EQ(WriteNotesChunk(NOTE298_1, INFO_CHAIN, chunk.data(), 298), 0);
  ASSERT_EQ(EndTransaction(UserDb, FALSE), 0);
  TNotes notes(INFO_CHAIN);
  EXPECT_EQ(notes.Edit(0, chain, FALSE), -1);
  EXPECT_FALSE(notes.IsChanged());
  EXPECT_EQ(notes.TextLength(), 0);
}

TEST_F(NotesEditor, ReadOnlyNotesCannotBeTyped) {
  uint32_t layer = NewRecord(LAYER, 46);
  TNotes stored;
  ASSERT_TRUE(stored.SetText("Roads of 1950"));
  ASSERT_EQ(stored.Save(layer), 0);
  TNotes notes(INFO_LAYER);
  std::string seen;
  DWORD style = 0;
  EXPECT_EQ(Run(notes, layer, [&](HWND e) {
              seen = Text(e);
              style = DWORD(GetWindowLong(e, GWL_STYLE));
              SetFocus(e);
              win::type_text("more");
            }, IDOK, TRUE), 1);
  EXPECT_EQ(seen, "Roads of 1950");
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_FALSE(notes.IsChanged());
}

TEST_F(NotesEditor, ClosingAsksAboutChangesAndTheLockTimeoutCancels) {
  uint32_t chain = NewRecord(CHAIN, 35);
  struct Case {
    int answer;
    short result;
    BOOL changed;
  };
  for (Case c : {Case{IDYES, 1, TRUE}, Case{IDNO, 0, FALSE}}) {
    TNotes notes(INFO_CHAIN);
    Answer() = c.answer;
    Boxes().clear();
    win::Script script;
    script.when(Shown(IDD_NOTES), [&] {
      win::set_text(Edit(), "typed");
      PostMessage(Dialog(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(notes.Edit(0, chain, FALSE), c.result) << c.answer;
    EXPECT_EQ(notes.IsChanged(), c.changed) << c.answer;
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Do you want to save your changes?");
  }
  // Cancel in the question keeps the dialog open; the lock timer's end then cancels it (-2).
  TNotes notes(INFO_CHAIN, TRUE);
  Answer() = IDCANCEL;
  win::Script script;
  script.when(Shown(IDD_NOTES), [&] {
    win::set_text(Edit(), "typed");
    SendMessage(Dialog(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(Dialog()));
    PostMessage(Dialog(), UM_LOCKTIMEOUT, 0, 0);
  });
  EXPECT_EQ(notes.Edit(0, chain, FALSE), -2);
  EXPECT_FALSE(notes.IsChanged());
}

}  // namespace
