/*
 * Tests how tasks and databases open and close, from the result codes down to the order of the
 * engine calls behind them. The fixture swaps the message box for a recorder and turns on the
 * engine's log, which Calls() drains into a list of ordinals. A typical test builds base files
 * with MakeBase, opens the task, names the database and then opens it. Later tests drive the same
 * user database through the logic of the open dialog, without a window.
 */
#include <direct.h>

#include "dbtest.h"
#include "opendb.h"
#include "winplat/log.h"

namespace {

class Documents : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ShownBoxes().clear();
    DbUi.messageBox = RecordBox;
    win::log::enable("vista");
    // Cleared once the log is on, so the first Calls() of a test starts from an empty list.
    win::log::clear("vista");
  }
  void TearDown() override {
    win::log::reset();
    DbTest::TearDown();
  }
  // The ordinals the engine was called with since the last call.
  std::vector<int> Calls() {
    std::vector<int> out;
    // A line counts only if it starts with a digit; atoi stops at the first character that is not
    // one. An empty line has a zero byte at l[0] and is skipped.
    for (const std::string& l : win::log::lines("vista"))
      if (isdigit((unsigned char)l[0])) out.push_back(std::atoi(l.c_str()));
    win::log::clear("vista");
    return out;
  }
  // Both bases share one directory and differ by file name. Nothing is opened here, so a test can
  // try the databases with the task still closed.
  void MakeBaseBases() {
    MakeBase("VOK/INT", InternalBaseSchema());
    MakeBase("VOK/INT", NavigIndexSchema());
    InternalDb.SetName("naviginf");
    InternalDb.SetDirectory("C:\\VOK\\INT");
    NavigIndexDb.SetName("NavigNDX");
    NavigIndexDb.SetDirectory("C:\\VOK\\INT");
  }
};

using V = std::vector<int>;

TEST_F(Documents, TaskOpenAndCloseResults) {
  EXPECT_EQ(BaseTask.Files(), 3);
  EXPECT_EQ(UserTask.Files(), 6);
  // Built with 100, the task reports 64 files, so the count does not simply repeat the argument.
  EXPECT_EQ(TDbTask(100, 0).Files(), 64);
  EXPECT_EQ(BaseTask.Close(), DB_TASKCLOSED);
  ASSERT_EQ(BaseTask.Open(), 0);
  EXPECT_EQ(BaseTask.OpenCount(), 0);
  // A second Open returns the same code as closing a closed task, so DB_TASKCLOSED alone does not
  // tell which state the task is in.
  EXPECT_EQ(BaseTask.Open(), DB_TASKCLOSED);
  // Identifiers are cut to eight characters: twelve letters go in, A to H stay. A null argument
  // leaves the identifier as it was.
  BaseTask.SetNames(nullptr, "ABCDEFGHIJKL");
  EXPECT_STREQ(BaseTask.UserId(), "ABCDEFGH");
  BaseTask.SetNames("T", nullptr);
  EXPECT_STREQ(BaseTask.UserId(), "ABCDEFGH");
  EXPECT_EQ(BaseTask.Close(), 0);
  EXPECT_FALSE(BaseTask.IsOpen());
}

TEST_F(Documents, OpenSequenceNumbersAndRenumbering) {
  MakeBaseBases();
  // A closed task: -1000, and the engine still hears 135.
  EXPECT_EQ(InternalDb.Open("o"), DB_TASKCLOSED);
  EXPECT_EQ(Calls(), V({135}));
  ASSERT_EQ(BaseTask.Open(), 0);
  BaseTask.SetNames(nullptr, "BASE");
  // Only empties the log, so that the next list holds the calls of InternalDb.Open alone.
  Calls();
  ASSERT_EQ(InternalDb.Open("o"), 0);
  // Mode "o" with options 0: no options, no registration.
  EXPECT_EQ(Calls(), V({32, 121, 122, 31, 28, 29, 30, 72, 135}));
  EXPECT_EQ(InternalDb.DbNumber(), 0);
  EXPECT_EQ(InternalDb.OpenMode(), 'o');
  EXPECT_EQ(InternalDb.Open("o"), DB_ALREADYOPEN);
  EXPECT_EQ(Calls(), V());
  // With one database open already, the second goes through 126 and 135 only. It takes the next
  // number and becomes the head of the open list.
  ASSERT_EQ(NavigIndexDb.Open("o"), 0);
  EXPECT_EQ(Calls(), V({126, 135}));
  EXPECT_EQ(NavigIndexDb.DbNumber(), 1);
  EXPECT_EQ(FirstOpenDatabase(), &NavigIndexDb);
  EXPECT_EQ(NavigIndexDb.NextOpen(), &InternalDb);
  EXPECT_FALSE(NavigIndexDb.SetUserId("OTHER"));

  // Closing number 0 moves the other database from 1 to 0. A number kept from before the close
  // would be stale, so callers must ask DbNumber() each time.
  EXPECT_EQ(InternalDb.Close(), 0);
  EXPECT_EQ(NavigIndexDb.DbNumber(), 0);
  EXPECT_EQ(NavigIndexDb.OpenMode(), 'o');
  EXPECT_EQ(FirstOpenDatabase(), &NavigIndexDb);
  EXPECT_EQ(NavigIndexDb.NextOpen(), nullptr);
  // A closed database answers DB_TASKCLOSED too, although its task is still open here.
  EXPECT_EQ(InternalDb.Close(), DB_TASKCLOSED);
  // The number is the engine's: a read of database 0 reaches the index.
  EXPECT_EQ(VsRecFirst(INDEX_INFO, BaseTask.Area(), NavigIndexDb.DbNumber()), VS_NOTFOUND);
  EXPECT_EQ(NavigIndexDb.Close(), 0);
  EXPECT_EQ(BaseTask.OpenMode(), 0);
  EXPECT_EQ(BaseTask.OpenCount(), 0);
  EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(Documents, UserTaskRegistersItsIdentifier) {
  MakeBase("VOK/DB", UserBaseSchema());
  ASSERT_EQ(UserTask.Open(), 0);
  UserDb.SetName("usr_db");
  UserDb.SetDirectory("C:\\VOK\\DB");
  EXPECT_TRUE(UserDb.SetUserId("JEAN"));
  // Another user holds the identifier: -921 without message 73.
  VS_TASK other{};
  ASSERT_EQ(VsTaskOpen(&other), 0);
  ASSERT_EQ(VsRegisterUser("JEAN", &other), 0);
  Calls();
  EXPECT_EQ(UserDb.Open("x"), DB_USERINUSE);
  // Compared with the successful open below, 32 and 72 are absent; 135 ends both lists.
  EXPECT_EQ(Calls(), V({132, 128, 121, 122, 31, 28, 29, 30, 135}));
  EXPECT_FALSE(UserDb.IsOpen());
  EXPECT_TRUE(ShownBoxes().empty());
  // Closing the other task gives the identifier back, which is why the same Open now succeeds.
  ASSERT_EQ(VsTaskClose(&other), 0);
  Calls();
  ASSERT_EQ(UserDb.Open("x"), 0);
  EXPECT_EQ(Calls(), V({132, 128, 32, 121, 122, 31, 28, 29, 30, 72, 135}));
  EXPECT_EQ(UserDb.OpenMode(), 'x');
  // Closing the task closes its database through the document.
  EXPECT_EQ(UserTask.Close(), 0);
  EXPECT_FALSE(UserDb.IsOpen());
  EXPECT_EQ(FirstOpenDatabase(), nullptr);
}

TEST_F(Documents, MissingAndBrokenFiles) {
  MakeBase("VOK/DB", UserBaseSchema());
  ASSERT_EQ(UserTask.Open(), 0);
  UserDb.SetName("usr_db");
  UserDb.SetDirectory("C:\\VOK\\DB");
  Remove("VOK/DB/usr_db14.clf");
  Calls();
  EXPECT_EQ(UserDb.Open("x"), DB_FILESMISSING);
  // The empty list shows that the file check comes before any engine call.
  EXPECT_EQ(Calls(), V());
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text,
            "Access to the data base\n\"USR_DB\" is denied!\n\nFile \"C:\\VOK\\DB\\USR_DB14.CLF\" "
            "does not exist.");
  EXPECT_EQ(ShownBoxes()[0].caption, "Data Base");
  EXPECT_EQ(ShownBoxes()[0].style, UINT(MB_ICONSTOP));
  // All files there but a damaged dictionary: the engine's status and message 73.
  MakeBase("VOK/DB", UserBaseSchema());
  // The temporary stream is destroyed at the end of this statement, so the damaged file is written
  // and closed before Open reads it.
  std::ofstream(m_root / "C/VOK/DB/usr_db.dbd", std::ios::binary) << "garbage";
  ShownBoxes().clear();
  int r = UserDb.Open("x");
  EXPECT_LT(r, 0);
  EXPECT_NE(r, DB_FILESMISSING);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "Access to the data base\n\"usr_db\" is denied!");
  EXPECT_FALSE(UserDb.IsOpen());
}

TEST_F(Documents, EmptyDirectoryOpensInTheCurrentOne) {
  MakeBase("VOK/DB", UserBaseSchema());
  ASSERT_EQ(UserTask.Open(), 0);
  UserDb.SetName("usr_db");
  // This test gives UserDb no directory, so it is this change of the current directory that lets
  // Open find the files.
  ASSERT_EQ(vok_dos_chdir("C:\\VOK\\DB"), 0);
  EXPECT_EQ(UserDb.Open("x"), 0);
  char dir[80];
  UserDb.DirectoryPath(dir, sizeof dir);
  EXPECT_STREQ(dir, "");
}

TEST_F(Documents, InternalBaseLooksForItsDictionaryInTheInstallTreeOnly) {
  MakeBase("VOK/INT", InternalBaseSchema());
  InternalDb.SetName("naviginf");
  InternalDb.SetDirectory("C:\\ELSEWHERE");
  // Only outside the install tree (C:\VOK, where the program's module is): not adopted.
  std::filesystem::create_directories(m_root / "C/TEMP");
  std::filesystem::rename(m_root / "C/VOK/INT", m_root / "C/TEMP/INT");
  EXPECT_FALSE(InternalDb.CheckFiles(TRUE));
  EXPECT_STREQ(InternalDb.Directory(), "C:\\ELSEWHERE");
  ASSERT_EQ(ShownBoxes().size(), 1u);
  // The first 50 characters are compared, up to the space after the quoted file name; the rest of
  // the message is not tested.
  EXPECT_EQ(ShownBoxes()[0].text.substr(0, 50),
            "Unable to run Vok!  Initialization file \"Vok.INI\" ");
  // Inside it: adopted, the check goes on. The search runs once per start.
  std::filesystem::rename(m_root / "C/TEMP/INT", m_root / "C/VOK/INT");
  // Without this the next check would not search again and the restored folder would go unnoticed.
  InternalDb.ResetSearch();
  ShownBoxes().clear();
  EXPECT_TRUE(InternalDb.CheckFiles(TRUE));
  EXPECT_STREQ(InternalDb.Directory(), "C:\\VOK\\INT");
  EXPECT_TRUE(ShownBoxes().empty());
  // A later file missing: string 32 and 130 with the path in capitals.
  Remove("VOK/INT/calibrat.clf");
  EXPECT_FALSE(InternalDb.CheckFiles(TRUE));
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text,
            "Unable to run Vok!\n\nNavigation file \"C:\\VOK\\INT\\CALIBRAT.CLF\" does not exist.");
}

// File > Open through the dialog's logic, as dialog 131 will drive it.
struct Dialog {
  static std::string dir, id;
  static int result;
  static int Run(TUserDb& db) {
    TOpenDbDlg dlg(db);
    if (int r = dlg.Init(dir.c_str()); r) return r;
    dlg.OnIdChange(id.c_str());
    if (!dlg.OkEnabled()) return 0x7FFE;
    return result = dlg.OnOk(dir.c_str());
  }
};
std::string Dialog::dir, Dialog::id;
int Dialog::result;

TEST_F(Documents, FileOpenChecksTheRootRecord) {
  ASSERT_EQ(UserTask.Open(), 0);
  UserDb.SetName("usr_db");
  DbUi.openDialog = [](TUserDb&) { return 0x7FFE; };
  EXPECT_EQ(UserDb.OpenFromMenu(), 0x7FFE) << "cancelled";
  DbUi.openDialog = Dialog::Run;
  Dialog::dir = "C:\\VOK\\DB";
  Dialog::id = "JEAN";
  std::string lastTitle;
  // The lambda below captures nothing and reaches the test's string through this pointer, which is
  // set again on each run because lastTitle dies with the test.
  static std::string* title;
  title = &lastTitle;
  DbUi.setTitle = [](LPCSTR t) { *title = t; };
  const struct {
    const char* name;  // of the first SAVED_LIST, nullptr for none
    int result;
  } cases[] = {{"ROOT", 0}, {"ROOT ", 0x7FFD}, {"root", 0x7FFD}, {nullptr, 0x7FFD}};
  for (auto c : cases) {
    MakeBase("VOK/DB", UserBaseSchema());
    // The base is written in another task, as the data tools would.
    VS_TASK w{};
    ASSERT_EQ(VsTaskOpen(&w), 0);
    ASSERT_EQ(VsOpen((m_root / "C/VOK/DB/usr_db").c_str(), "x", &w), 0);
    if (c.name) {
      // The record starts with 2, low byte first, the value Datum() is expected to give once the
      // base is open. The name follows at byte 2 and zeros fill the rest.
      uint8_t rec[16] = {2, 0};
      std::memcpy(rec + 2, c.name, std::strlen(c.name));
      ASSERT_EQ(VsRecCreate(SAVED_LIST, rec, sizeof rec, &w, 0), 0);
    }
    ASSERT_EQ(VsCloseDb(&w, 0), 0);
    ASSERT_EQ(VsTaskClose(&w), 0);
    ShownBoxes().clear();
    EXPECT_EQ(UserDb.OpenFromMenu(), c.result) << (c.name ? c.name : "none");
    if (c.result == 0) {
      EXPECT_TRUE(UserDb.IsOpen());
      EXPECT_EQ(UserDb.Datum(), 2);
      EXPECT_EQ(lastTitle, "Vok - C:\\VOK\\DB");
      EXPECT_EQ(UserDb.OpenFromMenu(), 0x7FFF) << "already open";
      EXPECT_EQ(UserDb.Close(), 0);
      EXPECT_EQ(UserDb.Datum(), -1);
      EXPECT_EQ(lastTitle, "Vok");
    } else {
      // A refused root leaves the base closed, so the next pass can rebuild its files.
      EXPECT_FALSE(UserDb.IsOpen());
      ASSERT_EQ(ShownBoxes().size(), 1u);
      EXPECT_EQ(ShownBoxes()[0].text,
                "Access to the data base\n\"usr_db\" is denied.\n\nFile root of  \"Meta-Couche\" "
                "does not exist.");
    }
  }
}

TEST_F(Documents, FileOpenDialogResults) {
  MakeBase("VOK/DB", UserBaseSchema());
  ASSERT_EQ(UserTask.Open(), 0);
  UserDb.SetName("usr_db");
  UserDb.SetDirectory("C:\\VOK");
  TOpenDbDlg dlg(UserDb);
  ASSERT_EQ(dlg.Init("C:\\VOK"), 0);
  EXPECT_FALSE(dlg.OkEnabled());
  dlg.OnDirChange("C:\\VOK\\DB");
  // OK needs the files and an identifier; the directory change has supplied only the first.
  EXPECT_EQ(dlg.EnableBits(), TOpenDbDlg::FilesPresent);
  EXPECT_STREQ(UserDb.Directory(), "C:\\VOK") << "restored after the check";
  dlg.OnIdChange("ANNE");
  EXPECT_TRUE(dlg.OkEnabled());
  // The identifier in use: message 74, nothing changed, the dialog stays.
  VS_TASK other{};
  ASSERT_EQ(VsTaskOpen(&other), 0);
  ASSERT_EQ(VsRegisterUser("ANNE", &other), 0);
  EXPECT_EQ(dlg.OnOk("C:\\VOK\\DB"), -1);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "ID = ANNE\n\nThis identifier is presently used.");
  EXPECT_EQ(ShownBoxes()[0].style, UINT(MB_ICONINFORMATION));
  EXPECT_STREQ(UserDb.Directory(), "C:\\VOK");
  EXPECT_STREQ(UserDb.UserId(), "");
  ASSERT_EQ(VsTaskClose(&other), 0);
  // The same dialog succeeds once the identifier is free, and only now do the directory and
  // identifier reach UserDb.
  EXPECT_EQ(dlg.OnOk("C:\\VOK\\DB"), 0);
  EXPECT_STREQ(UserDb.Directory(), "C:\\VOK\\DB");
  EXPECT_STREQ(UserDb.UserId(), "ANNE");
  dlg.OnDirChange("C:\\VOK");
  EXPECT_FALSE(dlg.OkEnabled()) << "files missing there";
  // The menu test gets this code for a base already open, so OnOk has left the base open.
  EXPECT_EQ(TOpenDbDlg(UserDb).Init("C:\\VOK\\DB"), 0x7FFF);
}

}  // namespace
