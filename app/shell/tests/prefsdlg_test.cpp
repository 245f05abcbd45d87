// The Set Preferences dialog: what it shows of the preferences and what OK stores.
#include <filesystem>
#include <string>

#include "prefs.h"
#include "prefsdlg.h"
#include "shell_fixture.h"
#include "../../resources/prefsdlgres.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

// Adds to ShellTest what a dialog needs: a virtual clock, clean window and dialog state, and the
// control libraries. Preferences is a global that OK changes, so the parts these tests touch are
// saved here and put back in TearDown.
class SetPrefs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    for (const char* dll : {"BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL"})
      std::filesystem::copy_file(std::filesystem::path(std::getenv("VOK_BIN_DIR")) / dll,
                                 m_root / "C/WINDOWS/SYSTEM" / dll,
                                 std::filesystem::copy_options::overwrite_existing);
    quorlib = LoadLibrary("QUORLIB.DLL");
    // LoadLibrary reports failure with a value below 32 instead of a module handle.
    ASSERT_GE((UINT_PTR)quorlib, 32u);
    saved = Preferences.flags;
    savedDatum = Preferences.datum;
    savedIndex = Preferences.coordSys.GetIndex();
  }
  // The libraries are freed in loops because each may hold more than one reference, and this is
  // done before the base class resets the machine and deletes their files.
  void TearDown() override {
    Preferences.flags = saved;
    Preferences.datum = savedDatum;
    Preferences.coordSys.SetIndex(savedIndex);
    while (HINSTANCE q = GetModuleHandle("QUORLIB")) FreeLibrary(q);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    win::reset_user();
    ShellTest::TearDown();
  }
  HINSTANCE quorlib = 0;
  WORD saved = 0;
  short savedDatum = 0, savedIndex = 0;
};

// CheckRadioButton only moves the mark and tells the dialog nothing, so the WM_COMMAND of a real
// click is sent after it, with the control's handle in the low word and notification code 0 in the
// high word.
void Click(HWND dlg, int id) {
  CheckRadioButton(dlg, IDC_NO_TARGET, IDC_TEMPORARY, id);
  SendMessage(dlg, WM_COMMAND, WPARAM(id), MAKELPARAM(vok_handle_value(GetDlgItem(dlg, id)), 0));
}

TEST_F(SetPrefs, TheZoomTargetDurationAndTheDisplay) {
  // The text shows one more than the stored delay: 5 appears as "6". The stored values 0 (no
  // target) and 15 (permanent) are not durations; for them the dialog shows "4", and choosing
  // temporary from 0 therefore stores 3.
  struct Case {
    int delay;     // stored before
    int click;     // duration button pressed, 0 none
    const char* shown;
    bool scrollEnabled;  // after the click
    int after;     // stored by OK
  } const cases[] = {
      {5, 0, "6", true, 5},
      {5, IDC_PERMANENT, "6", false, 15},
      {15, IDC_NO_TARGET, "4", false, 0},
      {0, IDC_TEMPORARY, "4", true, 3},
  };
  for (const Case& c : cases) {
    // The delay sits in the flags from bit 5 up, so the old field is cleared before the new one is
    // put in; 5 becomes 160.
    Preferences.flags = WORD((Preferences.flags & ~PF_ZOOMDELAY) | (c.delay << 5));
    std::string shown;
    bool enabled = false;
    win::Script script;
    // The script is registered before the dialog is created, because the dialog runs its own modal
    // loop and the test can act only from inside it.
    script.when(
        [](const win::IdleInfo& i) {
          HWND d = win::find_dialog_by_template(IDD_SETPREFS);
          return i.modal && d && IsWindowVisible(d);
        },
        [&] {
          HWND dlg = win::find_dialog_by_template(IDD_SETPREFS);
          char text[8];
          GetDlgItemText(dlg, IDC_DURATIONTEXT, text, sizeof text);
          shown = text;
          if (c.click) Click(dlg, c.click);
          enabled = IsWindowEnabled(GetDlgItem(dlg, IDC_DURATION)) != 0;
          // UTM, and the Lat - Long labels.
          CheckRadioButton(dlg, IDC_GEOGRAPHIC, IDC_GEOGRAPHIC + 2, IDC_GEOGRAPHIC + 1);
          CheckRadioButton(dlg, IDC_SYMBOLS, IDC_LATLONG, IDC_LATLONG);
          // Posted, not sent, so that this callback returns before the dialog handles OK and
          // closes.
          PostMessage(dlg, WM_COMMAND, IDOK, 0);
        });
    TSetPrefsDlg dlg(0);
    EXPECT_EQ(dlg.GetResult(), 1) << c.delay;
    EXPECT_EQ(shown, c.shown) << c.delay;
    EXPECT_EQ(enabled, c.scrollEnabled) << c.delay;
    EXPECT_EQ(Preferences.ZoomDelay(), c.after) << c.delay << " " << c.click;
    EXPECT_EQ(Preferences.coordSys.GetIndex(), 1);
    EXPECT_TRUE(Preferences.flags & PF_LABELS);
  }
}

TEST_F(SetPrefs, CancelChangesNothing) {
  WORD before = Preferences.flags;
  win::Script script;
  script.when(
      [](const win::IdleInfo& i) {
        HWND d = win::find_dialog_by_template(IDD_SETPREFS);
        return i.modal && d && IsWindowVisible(d);
      },
      [&] {
        HWND dlg = win::find_dialog_by_template(IDD_SETPREFS);
        // The box is set to the opposite of the stored flag, so a value stored in spite of Cancel
        // would differ whatever the flag was at the start.
        CheckDlgButton(dlg, IDC_SAVEPREFS, !(before & PF_SAVE));
        PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
      });
  TSetPrefsDlg dlg(0);
  EXPECT_EQ(dlg.GetResult(), 0);
  EXPECT_EQ(Preferences.flags, before);
}

}  // namespace
