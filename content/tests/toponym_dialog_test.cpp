// The toponym dialogs, scripted: the family editor, the import dialog, and locating by name with
// the multiple choice of homonyms, over a user base and a small navigation index.
#include <cstdio>
#include <cstring>
#include <string>

#include "../../database/tests/dbtest.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "topimport.h"
#include "toplocate.h"
#include "toponym.h"
#include "toponymdlg.h"
#include "toponymsres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/module.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

// Runs the toponym dialogs from scripts and checks their controls, the boxes they show and the
// store they change. A dialog's constructor runs it to its end, so each test registers its script
// steps first and reads results after the constructor returns. Message boxes never appear: the
// function here records them and answers Yes to a yes/no question and OK to the others, so merges
// and deletions go ahead. The locating tests also need a small navigation index and a current
// context, built before the dialog opens.
int Record(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  ShownBoxes().push_back({text, caption, style});
  return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

// The user base, the navigation index, the context and the box hooks are global, so what SetUp or
// a test puts in place TearDown takes back before the next test.
class ToponymDialogs : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    // The library is copied into the test's own C drive before it is loaded, because a new test
    // tree does not hold it.
    std::filesystem::copy_file(BinDir() / "BWCC.DLL", m_root / "C/VOK/BWCC.DLL");
    // LoadLibrary reports errors as values below 32, so a check against 0 would not be enough.
    ASSERT_GE((UINT_PTR)LoadLibrary("BWCC.DLL"), 32u);
    OpenUserBase();
    ShownBoxes().clear();
    DbUi.messageBox = Record;
    // Database code and dialogs show boxes through separate hooks. Both write to one list, so the
    // box counts in the tests run across the two.
    MessageBoxHook = Record;
  }
  void TearDown() override {
    MessageBoxHook = 0;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    UserDb.Toponyms().SetCurrentFamily(-1);
    UserDb.Close();
    NavigIndexDb.Close();
    InternalDb.Close();
    win::reset_user();
    DbTest::TearDown();
    win::reset_modules();
  }
  TToponymBase& Store() { return UserDb.Toponyms(); }

  // A navigation index with one theme and one scale, the context on it.
  void OpenIndex() {
    MakeBase("VOK/INT", InternalBaseSchema());
    MakeBase("VOK/INT", NavigIndexSchema());
    InternalDb.SetName("naviginf");
    InternalDb.SetDirectory("C:\\VOK\\INT");
    NavigIndexDb.SetName("NavigNDX");
    NavigIndexDb.SetDirectory("C:\\VOK\\INT");
    ASSERT_EQ(BaseTask.Open(), 0);
    ASSERT_EQ(InternalDb.Open("o"), 0);
    ASSERT_EQ(NavigIndexDb.Open("o"), 0);
    VS_TASK* t = NavigIndexDb.Area();
    short n = NavigIndexDb.DbNumber();
    int32_t scale[2] = {50000, 3};
    ASSERT_EQ(VsRecCreate(SCALE, scale, sizeof scale, InternalDb.Area(), InternalDb.DbNumber()), 0);
    char theme[50] = {};
    // The text starts at the second byte of the record; the first stays 0.
    std::strcpy(theme + 1, "Topographic");
    ASSERT_EQ(VsRecCreate(THEME, theme, sizeof theme, t, n), 0);
    uint32_t themeAddr = 0, formatAddr = 0;
    // The address is taken at once, since creating the next record moves the current position.
    VsCurAddr(&themeAddr, t, n);
    // Two bytes followed directly by a float at offset 2. A struct would normally pad the float to
    // offset 4, so the bytes are laid out by hand.
    uint8_t sf[6] = {3, 0};
    float format = 2.0f;
    std::memcpy(sf + 2, &format, 4);
    ASSERT_EQ(VsRecCreate(SCALE_FORMAT, sf, sizeof sf, t, n), 0);
    VsCurAddr(&formatAddr, t, n);
    // The entry belongs to two sets. Both owners are made current first, then the new entry is
    // connected under each of them.
    ASSERT_EQ(VsOwnerFromAddr(SCALE_FORMAT_ENTRIES, formatAddr, t, n), 0);
    ASSERT_EQ(VsOwnerFromAddr(THEME_ENTRIES, themeAddr, t, n), 0);
    uint8_t entry[8] = {};
    ASSERT_EQ(VsRecCreate(INDEX_ENTRY, entry, sizeof entry, t, n), 0);
    ASSERT_EQ(VsConnect(SCALE_FORMAT_ENTRIES, t, n), 0);
    ASSERT_EQ(VsConnect(THEME_ENTRIES, t, n), 0);
    // Cleared first so that only the fields set below differ from zero.
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    CurrentContext->valid = 1;
    CurrentContext->datum = 1;
    TNavPosition shown = {300017, 2.0f, 0};
    std::memcpy(CurrentContext->position, &shown, sizeof shown);
  }
  short Family(const char* name) {
    TFamilyRecord rec = {};
    std::strcpy(rec.name, name);
    EXPECT_EQ(Store().AddFamily(rec), 1);
    return Store().CurrentFamily();
  }
  // Selects the family, then inserts without opening an import. Longitude is fixed, so toponyms of
  // one name must differ in latitude: a repeated place would be dropped as a duplicate and fail
  // the check for 1.
  void Put(short id, const std::string& name, double lat) {
    Store().SetCurrentFamily(id);
    TToponymRecord rec = {};
    rec.family = id;
    std::strcpy(rec.name, name.c_str());
    rec.latitude = lat;
    rec.longitude = -71.2;
    rec.datum = 1;
    int status;
    ASSERT_EQ(Store().InsertToponym(rec, &status), 1);
  }
  static std::string Text(HWND d, int id) {
    char text[64] = "";
    GetDlgItemText(d, id, text, sizeof text);
    return text;
  }
  static std::string ListItem(HWND d, int id, int i) {
    char text[64] = "";
    SendDlgItemMessage(d, id, LB_GETTEXT, WPARAM(i), (LPARAM)text);
    return text;
  }
  static int Count(HWND d, int id) { return int(SendDlgItemMessage(d, id, LB_GETCOUNT, 0, 0)); }
  // Packs a control notification the 16-bit way: the id in wParam, the window handle in the low
  // word of lParam and the code in the high word.
  static void Notify(HWND d, int id, WORD code) {
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELONG(WORD((UINT_PTR)GetDlgItem(d, id)), code));
  }
  // Setting a list's selection by message sends no LBN_SELCHANGE, so the dialog has to be told
  // separately, as a mouse click would do.
  static void Select(HWND d, int id, int i) {
    SendDlgItemMessage(d, id, LB_SETCURSEL, WPARAM(i), 0);
    Notify(d, id, LBN_SELCHANGE);
  }
};

TEST_F(ToponymDialogs, FamilyEditorAddsAndMergesFamilies) {
  // Set near the end of the script step: without it, a dialog that closed before the step ran
  // would pass unnoticed.
  bool checked = false;
  win::Script script;
  script.when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_TOPOFAMILY) != 0; },
              [&] {
                HWND d = win::find_dialog_by_template(IDD_TOPOFAMILY);
                // No family: only Add, and Accept waits for a name.
                EXPECT_TRUE(IsDlgButtonChecked(d, 140));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 141)));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 142)));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 331)));
                SetDlgItemText(d, 552, "Hydro");
                // Setting the text makes the edit send its change notification, so the dialog
                // updates Accept without a Notify from the test.
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 331)));
                SendMessage(d, WM_COMMAND, 331, 0);
                SetDlgItemText(d, 552, "Lieux");
                SendMessage(d, WM_COMMAND, 331, 0);
                SetDlgItemText(d, 552, "Lieux");
                SendMessage(d, WM_COMMAND, 331, 0);  // the name exists
                // The first two additions showed nothing; only the repeated name brought up a box.
                ASSERT_EQ(ShownBoxes().size(), 1u);
                EXPECT_EQ(ShownBoxes()[0].text, "FAMILY = Lieux\n\nThis file already exists..  ");
                EXPECT_EQ(Count(d, 491), 2);
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 141)));
                // Modify: Lieux renamed to Hydro merges it.
                Put(1, "Place", 46.8);
                SendMessage(d, WM_COMMAND, 141, MAKELONG(WORD((UINT_PTR)GetDlgItem(d, 141)), BN_CLICKED));
                EXPECT_TRUE(IsDlgButtonChecked(d, 141));
                Select(d, 491, 1);
                EXPECT_EQ(Text(d, 552), "Lieux");
                // Accept stays disabled until the typed name differs from the selected one.
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 331)));  // the same name
                SetDlgItemText(d, 552, "Hydro");
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 331)));
                SendMessage(d, WM_COMMAND, 331, 0);
                // The recorder answers OK, so the merge is carried out before SendMessage returns
                // and the list can be checked at once.
                ASSERT_EQ(ShownBoxes().size(), 2u);
                EXPECT_EQ(ShownBoxes()[1].caption, "Merge - Toponym Family");
                EXPECT_EQ(Count(d, 491), 1);
                EXPECT_EQ(ListItem(d, 491, 0), "Hydro");
                short id;
                ASSERT_EQ(Store().FindFamily("Hydro", &id), 1);
                EXPECT_NE(Store().FindToponym("Place", TRUE), 0u);
                // The merge also built the index of Hydro, which now counts the moved Place.
                EXPECT_EQ(Store().IndexCount(id), 1);
                // Remove: the last family goes after the question, and only Add is left.
                SendMessage(d, WM_COMMAND, 142, MAKELONG(WORD((UINT_PTR)GetDlgItem(d, 142)), BN_CLICKED));
                // Changing to Remove fills in the remaining family without a new selection.
                EXPECT_EQ(Text(d, 552), "Hydro");
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 331)));
                SendMessage(d, WM_COMMAND, 331, 0);
                ASSERT_EQ(ShownBoxes().size(), 3u);
                // The question comes up because Hydro now holds Place; an empty family would go
                // without one.
                EXPECT_EQ(ShownBoxes()[2].caption, "Delete - Toponym Family");
                EXPECT_EQ(Count(d, 491), 0);
                EXPECT_TRUE(IsDlgButtonChecked(d, 140));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 142)));
                checked = true;
                SendMessage(d, WM_COMMAND, 332, 0);
              });
  TToponymFamilyDlg dialog(0);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(ToponymFamilyExists());
}

TEST_F(ToponymDialogs, ImportDialogImportsTheChosenFile) {
  Family("Hydro");
  // A line holds latitude, longitude and name, separated by tabs. Binary mode keeps the line end
  // exactly as written.
  std::ofstream(m_root / "C/GOOD.TOP", std::ios::binary) << "46.8\t-71.2\tLac Baron\r\n";
  // With the longitude left out, the name stands in the second field, where a coordinate is
  // expected.
  std::ofstream(m_root / "C/BAD.TOP", std::ios::binary) << "46.8\tLac Baron\r\n";
  bool checked = false;
  win::Script script;
  script.when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_TOPOIMPORT) != 0; },
              [&] {
                HWND d = win::find_dialog_by_template(IDD_TOPOIMPORT);
                EXPECT_EQ(Count(d, 431), 1);
                EXPECT_EQ(Count(d, 285), 4);
                EXPECT_EQ(SendDlgItemMessage(d, 285, LB_GETCURSEL, 0, 0), 0);
                ASSERT_EQ(Count(d, 460), 2);
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
                Select(d, 460, 0);  // BAD.TOP
                // A file alone is not enough: OK also needs a family, chosen below.
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
                Select(d, 431, 0);
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
                SendMessage(d, WM_COMMAND, IDOK, 0);
                EXPECT_TRUE(IsWindow(d));  // the bad file keeps the dialog open
                ASSERT_EQ(ShownBoxes().size(), 1u);
                EXPECT_EQ(ShownBoxes()[0].text,
                          "Some toponyms have non standard coordinates in file \"bad.top\".\nTask aborted.");
                Select(d, 460, 1);  // GOOD.TOP
                // Set before OK is sent, because that message ends the dialog.
                checked = true;
                SendMessage(d, WM_COMMAND, IDOK, 0);
              });
  TImportToponymsDlg dialog(0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialog.GetResult(), 1);
  // The search goes by the current family, so Hydro is selected explicitly first.
  Store().SelectFamily("Hydro");
  EXPECT_NE(Store().FindToponym("lac baron", TRUE), 0u);
  EXPECT_EQ(UserDb.IsKindEmpty(TOPONYM), 0);
}

TEST_F(ToponymDialogs, TypedPrefixSelectsItsIndexBlockAndName) {
  OpenIndex();
  short id = Family("Municip");
  // 450 names make three index blocks, starting at 001, 201 and 401.
  for (int i = 1; i <= 450; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Name %03d", i);
    Put(id, name, 46.0 + i * 0.0001);
  }
  ASSERT_EQ(Store().BuildIndex(id, 450, nullptr), 0);
  Family("Other");
  bool checked = false;
  win::Script script;
  script.when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_TOPOLOCATE) != 0; },
              [&] {
                HWND d = win::find_dialog_by_template(IDD_TOPOLOCATE);
                EXPECT_EQ(SendDlgItemMessage(d, 491, CB_GETCOUNT, 0, 0), 2);
                // Adding Other left it current, yet the dialog opens on Municip.
                EXPECT_EQ(Text(d, 491), "Municip");
                ASSERT_EQ(Count(d, 240), 3);
                EXPECT_EQ(ListItem(d, 240, 2), "Name 401");
                EXPECT_EQ(Count(d, 431), 200);
                EXPECT_EQ(GetFocus(), GetDlgItem(d, 490));
                SetDlgItemText(d, 490, "name 3");
                // "name 3" sorts after Name 299 and before Name 300. The last block start not
                // after it is Name 201, so index entry 1 is selected, its 200 names are listed,
                // and Name 300 is the one picked.
                EXPECT_EQ(SendDlgItemMessage(d, 240, LB_GETCURSEL, 0, 0), 1);
                EXPECT_EQ(ListItem(d, 431, 0), "Name 201");
                short sel = short(SendDlgItemMessage(d, 431, LB_GETCURSEL, 0, 0));
                EXPECT_EQ(ListItem(d, 431, sel), "Name 300");
                SetDlgItemText(d, 490, "");
                // An emptied text goes back to the first block and its first name.
                EXPECT_EQ(SendDlgItemMessage(d, 240, LB_GETCURSEL, 0, 0), 0);
                EXPECT_EQ(SendDlgItemMessage(d, 431, LB_GETCURSEL, 0, 0), 0);
                checked = true;
                SendMessage(d, WM_COMMAND, IDCANCEL, 0);
              });
  TLocateToponymDlg dialog(0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialog.GetResult(), 0);
  // After Cancel no place is reported: x is -1.
  EXPECT_EQ(dialog.located.x, -1);
}

// Three toponyms of one name: the choice dialog steps through them; step forward while stepping
// backward only stops the stepping.
TEST_F(ToponymDialogs, HomonymsAreSteppedThrough) {
  OpenIndex();
  short id = Family("Hydro");
  for (double lat : {46.78, 46.79, 46.80}) Put(id, "Lac Baron", lat);
  Put(id, "Lac Caron", 46.8);
  // Four toponyms but only two names, so the list in the dialog has two entries.
  ASSERT_EQ(Store().BuildIndex(id, 4, nullptr), 0);
  std::vector<std::string> seen;
  auto choice = [] { return win::find_dialog_by_template(IDD_TOPOCHOICE); };
  win::Script script;
  // The steps run in this order, each waiting for its own condition, so a step can leave the
  // dialogs to work on until the state it needs is reached.
  script
      .when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_TOPOLOCATE) != 0; },
            [&] {
              HWND d = win::find_dialog_by_template(IDD_TOPOLOCATE);
              ASSERT_EQ(Count(d, 431), 2);
              EXPECT_EQ(ListItem(d, 431, 0), "Lac Baron...");
              SendDlgItemMessage(d, 431, LB_SETCURSEL, 0, 0);
              // Posted, not sent: OK opens the choice dialog, and a sent message would keep this
              // step from returning while that dialog runs.
              PostMessage(d, WM_COMMAND, IDOK, 0);
            })
      .when([&](const win::IdleInfo&) { return choice() != 0; },
            [&] {
              HWND c = choice();
              // The locating dialog is hidden, not closed, while the choice is open; the last step
              // waits for it to show again.
              EXPECT_FALSE(IsWindowVisible(win::find_dialog_by_template(IDD_TOPOLOCATE)));
              EXPECT_EQ(Text(c, 552), "Lac Baron");
              seen.push_back(Text(c, 320));
              PostMessage(c, WM_COMMAND, 565, 0);  // play forward
            })
      .when([&](const win::IdleInfo&) { return Text(choice(), 320) == "3 / 3"; },
            [&] {
              HWND c = choice();
              EXPECT_EQ(GetScrollPos(GetDlgItem(c, 562), SB_CTL), 3);
              // Stepping backward moves one place at once, from 3 to 2, before any further step is
              // timed.
              SendMessage(c, WM_COMMAND, 564, 0);  // play backward: 2 / 3, stepping on
              seen.push_back(Text(c, 320));
              SendMessage(c, WM_COMMAND, 566, 0);  // stops without moving
              seen.push_back(Text(c, 320));
              // The index scroll bar: bottom, then a page back (clamped).
              SendMessage(c, WM_HSCROLL, SB_BOTTOM, MAKELONG(0, WORD((UINT_PTR)GetDlgItem(c, 562))));
              // Taken to the last toponym, so the page back below has the whole range to cross and
              // ends at 1.
              seen.push_back(Text(c, 320));
              SendMessage(c, WM_HSCROLL, SB_PAGELEFT, MAKELONG(0, WORD((UINT_PTR)GetDlgItem(c, 562))));
              seen.push_back(Text(c, 320));
              // The high word of lParam tells the dialog which scroll bar moved; this one is 560,
              // and its value appears in 561.
              SendMessage(c, WM_HSCROLL, SB_LINELEFT, MAKELONG(0, WORD((UINT_PTR)GetDlgItem(c, 560))));
              EXPECT_EQ(Text(c, 561), "4");
              PostMessage(c, WM_COMMAND, IDCANCEL, 0);
            })
      .when([](const win::IdleInfo&) {
              HWND d = win::find_dialog_by_template(IDD_TOPOLOCATE);
              // Both conditions matter: the choice dialog has to be gone and the locating dialog
              // visible before Cancel is posted to it.
              return d && IsWindowVisible(d) && !win::find_dialog_by_template(IDD_TOPOCHOICE);
            },
            [] { PostMessage(win::find_dialog_by_template(IDD_TOPOLOCATE), WM_COMMAND, IDCANCEL, 0); });
  TLocateToponymDlg dialog(0);
  EXPECT_TRUE(script.done());
  // In order: opened at 1, one step back from 3, stopped at 2 without moving, bottom, then the
  // page back held at 1.
  EXPECT_EQ(seen, (std::vector<std::string>{"1 / 3", "2 / 3", "2 / 3", "3 / 3", "1 / 3"}));
  EXPECT_EQ(dialog.GetResult(), 0);
}

}  // namespace
