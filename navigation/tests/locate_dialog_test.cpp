// The Locate dialog over a small index: its themes, scales and formats, and OK with a position the
// index does not cover.
#include <cstring>

#include "../../database/tests/dbtest.h"
#include "geocontext.h"
#include "locate.h"
#include "msgbuf.h"
#include "prefs.h"
#include "winplat/dialog.h"
#include "winplat/module.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

// Builds two small databases in one directory, a current position and fixed number preferences, so
// that the dialog's texts are predictable. The context, preferences and message hook are globals,
// hence the restoring in TearDown.
class LocateDialog : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    win::reset_user();
    win::reset_dialogs();
    std::filesystem::copy_file(BinDir() / "BWCC.DLL", m_root / "C/VOK/BWCC.DLL");
    ASSERT_GE((UINT_PTR)LoadLibrary("BWCC.DLL"), 32u);
    MakeBase("VOK/INT", InternalBaseSchema());
    MakeBase("VOK/INT", NavigIndexSchema());
    InternalDb.SetName("naviginf");
    InternalDb.SetDirectory("C:\\VOK\\INT");
    NavigIndexDb.SetName("NavigNDX");
    NavigIndexDb.SetDirectory("C:\\VOK\\INT");
    ASSERT_EQ(BaseTask.Open(), 0);
    ASSERT_EQ(InternalDb.Open("o"), 0);
    ASSERT_EQ(NavigIndexDb.Open("o"), 0);
    // Links each scale denominator to the code that index entries carry: code 3 is 1:50 000, code
    // 2 is 1:250 000.
    for (auto [denominator, code] : {std::pair{250000, 2}, {50000, 3}}) {
      int32_t rec[2] = {denominator, code};
      ASSERT_EQ(VsRecCreate(SCALE, rec, sizeof rec, InternalDb.Area(), InternalDb.DbNumber()), 0);
    }
    AddTheme("Topographic");
    AddTheme("Aerial");
    // Theme numbers follow the order of the AddTheme calls: theme 0, Topographic, gets both scales
    // and theme 1, Aerial, only code 3. The scale count of 2 expected later comes from this.
    AddEntry(0, 3, 2.0f);
    AddEntry(0, 2, 2.0f);
    AddEntry(1, 3, 2.0f);
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    CurrentContext->valid = 1;
    CurrentContext->datum = 1;
    TNavPosition shown = {300017, 2.0f, 0};
    std::memcpy(CurrentContext->position, &shown, sizeof shown);
    saved = {Preferences.thousands, Preferences.decimals};
    // The space gives the "50 000" expected in the scale list.
    Preferences.thousands = ' ';
    Preferences.decimals = 4;
    ShownBoxes().clear();
    MessageBoxHook = RecordBox;
  }
  void TearDown() override {
    MessageBoxHook = 0;
    Preferences.thousands = saved.thousands;
    Preferences.decimals = saved.decimals;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    NavigIndexDb.Close();
    InternalDb.Close();
    win::reset_user();
    DbTest::TearDown();
    win::reset_modules();
  }
  VS_TASK* T() { return NavigIndexDb.Area(); }
  short N() { return NavigIndexDb.DbNumber(); }
  // Address of the current record, or 0 when the call fails. Creating a record makes it current,
  // so call this before creating another.
  uint32_t Cur() {
    uint32_t a = 0;
    return VsCurAddr(&a, T(), N()) == 0 ? a : 0;
  }
  void AddTheme(const char* name) {
    // The name starts at offset 1, after a zero byte; the zero fill ends it, which leaves room for
    // 48 characters.
    char rec[50] = {};
    std::strcpy(rec + 1, name);
    ASSERT_EQ(VsRecCreate(THEME, rec, sizeof rec, T(), N()), 0);
    themes.push_back(Cur());
  }
  void AddEntry(short theme, uint16_t code, float format) {
    // Packed by hand to six bytes, the code at 0 and the float at 2; a plain struct would normally
    // pad the float to offset 4.
    uint8_t sf[6];
    std::memcpy(sf, &code, 2);
    std::memcpy(sf + 2, &format, 4);
    ASSERT_EQ(VsRecCreate(SCALE_FORMAT, sf, sizeof sf, T(), N()), 0);
    // Both owners are set before the entry is created, because Cur() must still mean the scale and
    // format record. The two VsConnect calls then attach the new entry to these owners.
    ASSERT_EQ(VsOwnerFromAddr(SCALE_FORMAT_ENTRIES, Cur(), T(), N()), 0);
    ASSERT_EQ(VsOwnerFromAddr(THEME_ENTRIES, themes[theme], T(), N()), 0);
    uint8_t entry[8] = {};
    ASSERT_EQ(VsRecCreate(INDEX_ENTRY, entry, sizeof entry, T(), N()), 0);
    ASSERT_EQ(VsConnect(SCALE_FORMAT_ENTRIES, T(), N()), 0);
    ASSERT_EQ(VsConnect(THEME_ENTRIES, T(), N()), 0);
  }
  static std::string Item(HWND d, int id) {
    char text[64] = "";
    GetDlgItemText(d, id, text, sizeof text);
    return text;
  }
  struct {
    char thousands;
    BYTE decimals;
  } saved;
  std::vector<uint32_t> themes;
};

// The current theme and scale are chosen; OK on a place the index does not cover keeps the dialog
// open after the engine's message; Cancel ends it without a target.
TEST_F(LocateDialog, ListsThePositionAndStaysOpenWhenNotCovered) {
  bool checked = false;
  win::Script script;
  // The script must be ready before the TLocateDlg below, whose constructor runs the dialog and
  // returns only once it has ended.
  script.when([](const win::IdleInfo&) { return win::find_dialog_by_template(IDD_LOCATE) != 0; },
              [&] {
                HWND d = win::find_dialog_by_template(IDD_LOCATE);
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_THEMES)));
                EXPECT_EQ(Item(d, IDC_THEMES), "Topographic");
                EXPECT_EQ(SendDlgItemMessage(d, IDC_SCALES, CB_GETCOUNT, 0, 0), 2);
                EXPECT_EQ(Item(d, IDC_SCALES), "50 000");
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
                // The eight fields have consecutive ids from IDC_LATDEG: four for latitude 45
                // degrees 30 minutes north, then four for longitude 73 degrees 30 minutes.
                const char* fields[8] = {"45N", "30", "00", "0000", "73", "30", "00", "0000"};
                for (int i = 0; i < 8; ++i) SetDlgItemText(d, IDC_LATDEG + i, fields[i]);
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
                // SendMessage returns after the command is handled, so the message box is already
                // recorded when the next lines look.
                SendMessage(d, WM_COMMAND, IDOK, 0);
                EXPECT_TRUE(IsWindow(d));
                ASSERT_EQ(ShownBoxes().size(), 1u);
                EXPECT_EQ(ShownBoxes()[0].text, "This territory is not covered.");
                // Set after the checks: a failed ASSERT leaves only this lambda, and checked then
                // stays false.
                checked = true;
                SendMessage(d, WM_COMMAND, IDCANCEL, 0);
              });
  TLocateDlg locate(0);
  EXPECT_TRUE(checked);
  // Cancel gives 0, unlike the -1 of a dialog that could not start; target.x stays -1 as no place
  // was found.
  EXPECT_EQ(locate.GetResult(), 0);
  EXPECT_EQ(locate.target.x, -1);
}

// Without an index there is no theme to choose: the dialog fails at once.
TEST_F(LocateDialog, FailsWithoutAnIndex) {
  ASSERT_EQ(NavigIndexDb.Close(), 0);
  // No script is needed, since the constructor returns without waiting for input.
  TLocateDlg locate(0);
  EXPECT_EQ(locate.GetResult(), -1);
}

}  // namespace
