// Locate by coordinates: reading the geographic and rectangular fields with their checks and
// messages, the datum list, and the dialog's run over a valid frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "../../app/shell/tests/shell_fixture.h"
#include "azulon/azulon.h"
#include "geocontext.h"
#include "locate.h"
#include "msgbuf.h"
#include "winplat/dialog.h"
#include "winplat/module.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

// Text of each message box shown since the last clear(). SetUp empties it, and the table tests
// empty it again before each case, so a count of 1 means that case alone spoke.
std::vector<std::string> boxes;
// Stands in for the message box through MessageBoxHook: it answers IDOK at once, so a refused
// field cannot block the test, and it keeps a null text as an empty string.
int RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  boxes.push_back(text ? text : "");
  return IDOK;
}

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }
// Returns FALSE for every message and forwards no WM_COMMAND, so the tests call the entry group's
// OnCommand themselves.
BOOL CALLBACK PlainDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class LocateTest : public ShellTest {
 protected:
  // The base SetUp has to run first, because BWCC.DLL is copied under m_root and must be there
  // before LoadLibrary looks for it. The Preferences and the context are globals, so they are set
  // here to fixed values on which the expected texts and signs depend.
  void SetUp() override {
    ShellTest::SetUp();
    win::reset_user();
    win::reset_dialogs();
    std::filesystem::copy_file(std::filesystem::path(std::getenv("VOK_BIN_DIR")) / "BWCC.DLL",
                               m_root / "C/WINDOWS/SYSTEM/BWCC.DLL");
    // LoadLibrary reports failure by a value below 32, not only by null.
    ASSERT_GE((UINT_PTR)LoadLibrary("BWCC.DLL"), 32u);
    saved = {Preferences.flags, Preferences.decimals, Preferences.country, Preferences.decimal,
             Preferences.thousands};
    // With PF_EAST and PF_SOUTH clear, a longitude typed without a letter is read as west: "73"
    // with "30" minutes gives -73.5. With PF_IMPERIAL clear, X and Y are in metres.
    Preferences.flags &= ~(PF_IMPERIAL | PF_EAST | PF_SOUTH | PF_LABELS);
    // Four decimals give the starting "0000" of the decimal fields and, with the space as
    // thousands separator, the "9 999 999.0000 m" of the Y message.
    Preferences.decimals = 4;
    Preferences.country = 2;
    Preferences.decimal = '.';
    Preferences.thousands = ' ';
    boxes.clear();
    MessageBoxHook = RecordBox;
    WNDCLASS wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "LocateOwner";
    RegisterClass(&wc);
    owner = CreateWindow("LocateOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, hInst, 0);
    // Zeroed first so that nothing of an earlier test's position remains; the datum set below is
    // the one the entry group is expected to take up.
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    CurrentContext->valid = 1;
    CurrentContext->datum = 1;
    CurrentContext->code_scale = 50000;
  }
  // Puts back the shared Preferences, the hook and the context. The dialog goes before its owner,
  // and is tested for 0 because a test may never have called Entry().
  void TearDown() override {
    if (dlg) DestroyWindow(dlg);
    DestroyWindow(owner);
    MessageBoxHook = 0;
    Preferences.flags = saved.flags;
    Preferences.decimals = saved.decimals;
    Preferences.country = saved.country;
    Preferences.decimal = saved.decimal;
    Preferences.thousands = saved.thousands;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    win::reset_user();
    ShellTest::TearDown();
    win::reset_modules();
  }
  // Dialog 124 without its dialog object, for the entry group alone.
  TCoordEntry& Entry() {
    dlg = BwccCreateDialogParam(hInst, MAKEINTRESOURCE(IDD_LOCATE), owner, PlainDlgProc, 0);
    EXPECT_NE(dlg, nullptr);
    // IsWindowVisible is true for a field only if its parent is visible too, so with the dialog
    // hidden each visibility expected below would be false.
    ShowWindow(dlg, SW_SHOW);
    entry = std::make_unique<TCoordEntry>(dlg);
    EXPECT_TRUE(entry->Init());
    return *entry;
  }
  void Set(int id, const char* text) { SetDlgItemText(dlg, id, text); }
  // Fills consecutive ids from IDC_LATDEG: degrees, minutes, seconds and decimals of the latitude,
  // then the same four of the longitude. A shorter list leaves the later fields as they were.
  void Geographic(const std::vector<const char*>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) Set(IDC_LATDEG + int(i), texts[i]);
  }
  // Selects a system (0 geographic, 1 UTM, 2 MTM) as the combo does.
  void System(short index) {
    SendDlgItemMessage(dlg, IDC_SYSTEM, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notification is passed by hand;
    // without it the group would stay on its former system.
    entry->OnCommand(IDC_SYSTEM, CBN_SELCHANGE);
  }
  void Rectangular(const char* x, const char* xd, const char* y, const char* yd, const char* zone,
                   bool meridian = false) {
    Set(IDC_XINT, x);
    Set(IDC_XINT + 1, xd);
    Set(IDC_XINT + 2, y);
    Set(IDC_XINT + 3, yd);
    // This sets the button's state without a click, so BN_CLICKED is not handled here.
    // ReadRectangular still has to tell a zone number from a meridian by the state it finds.
    CheckRadioButton(dlg, IDC_ZONENO, IDC_ZONECM, meridian ? IDC_ZONECM : IDC_ZONENO);
    Set(IDC_ZONE, zone);
  }
  // Values of the global Preferences before SetUp changed them, in the order of its initializer
  // list.
  struct {
    WORD flags;
    BYTE decimals;
    short country;
    char decimal, thousands;
  } saved;
  HWND owner = 0, dlg = 0;
  std::unique_ptr<TCoordEntry> entry;
};

TEST_F(LocateTest, EntryStartsGeographicWithTheContextsDatum) {
  TCoordEntry& e = Entry();
  EXPECT_EQ(e.SystemId(), -1);
  EXPECT_EQ(e.Datum(), 1);
  EXPECT_EQ(SendDlgItemMessage(dlg, IDC_DATUMLIST, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendDlgItemMessage(dlg, IDC_DATUMLIST, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessage(dlg, IDC_SYSTEM, CB_GETCOUNT, 0, 0), 3);
  char text[16];
  GetDlgItemText(dlg, IDC_LATDEG + 1, text, sizeof text);
  EXPECT_STREQ(text, "00");
  GetDlgItemText(dlg, IDC_LATDEG + 3, text, sizeof text);
  EXPECT_STREQ(text, "0000");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDC_LATDEG)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_XINT)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_ZONE)));

  // A degree field holding only a hemisphere letter is empty.
  EXPECT_FALSE(e.Complete());
  // Five texts reach only as far as the longitude degrees; the minutes, seconds and decimals after
  // them keep their starting zeros. The group is still incomplete because "N" has no digit.
  Geographic({"N", "30", "00", "0000", "73"});
  EXPECT_FALSE(e.Complete());
  Set(IDC_LATDEG, "45N");
  EXPECT_TRUE(e.Complete());

  System(2);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_LATDEG)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDC_XINT)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_ZONE)));
  EXPECT_FALSE(e.Complete());
  // The zone is needed as well: the group was incomplete just before, and becomes complete once
  // the four number fields and the zone are filled.
  Rectangular("300000", "0", "5000000", "0", "8");
  EXPECT_TRUE(e.Complete());
  // "30'" goes with a central meridian in MTM only.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_HALFDEGREE)));
  CheckRadioButton(dlg, IDC_ZONENO, IDC_ZONECM, IDC_ZONECM);
  e.OnCommand(IDC_ZONECM, BN_CLICKED);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDC_HALFDEGREE)));
  // Going back to "No" drops a trailing hemisphere letter.
  Set(IDC_ZONE, "73W");
  CheckRadioButton(dlg, IDC_ZONENO, IDC_ZONECM, IDC_ZONENO);
  e.OnCommand(IDC_ZONENO, BN_CLICKED);
  GetDlgItemText(dlg, IDC_ZONE, text, sizeof text);
  EXPECT_STREQ(text, "73");
}

// A new number format reformats the decimal fields and the separators.
TEST_F(LocateTest, NumberFormatChangeReformatsTheDecimals) {
  // The digits count from the decimal point, so with two decimals "5" is filled on the right to
  // "50", keeping its value of five tenths, and "1234" keeps its first two digits, "12".
  TCoordEntry& e = Entry();
  Set(IDC_LATDEG + 3, "5");
  Set(IDC_XINT + 1, "1234");
  Preferences.decimals = 2;
  Preferences.decimal = ',';
  e.OnIntlChanged();
  char text[16];
  GetDlgItemText(dlg, IDC_LATDEG + 3, text, sizeof text);
  EXPECT_STREQ(text, "50");
  GetDlgItemText(dlg, IDC_XINT + 1, text, sizeof text);
  EXPECT_STREQ(text, "12");
  GetDlgItemText(dlg, IDC_SEPARATOR1, text, sizeof text);
  EXPECT_STREQ(text, ",");
}

// Degrees, minutes, seconds and their decimals with the hemisphere letters or the default
// hemisphere; a field out of range shows its message, takes the focus and zeroes the result.
TEST_F(LocateTest, ReadsGeographicFields) {
  TCoordEntry& e = Entry();
  // The sign comes from the letter or the default and not from the degrees: "0S" with 30 minutes
  // is -0.5, although zero degrees has no sign of its own. In the last case each field is within
  // its own range, but 180 degrees and 1 second passes the limit, so the second is the field
  // reported.
  const struct {
    std::vector<const char*> fields;
    bool ok;
    double lat, lon;
    const char* message;
    int focus;
  } cases[] = {
      {{"45N", "30", "00", "0000", "73", "30", "00", "0000"}, true, 45.5, -73.5, 0, 0},
      {{"45", "30", "00", "0000", "73E", "30", "00", "0000"}, true, 45.5, 73.5, 0, 0},
      {{"0S", "30", "00", "0000", "0", "15", "00", "0000"}, true, -0.5, -0.25, 0, 0},
      // Decimals are digits after the seconds' point: "05" is 0.05 s, "5" 0.5 s.
      {{"45", "00", "10", "05", "73", "00", "00", "5"}, true, 45 + 10.05 / 3600, -0.5 / 3600 - 73,
       0, 0},
      {{"91", "00", "00", "0000", "73", "00", "00", "0000"}, false, 0, 0,
       "Degree = 91\n\nThis angular measure is in error.", IDC_LATDEG},
      {{"45", "60", "00", "0000", "73", "00", "00", "0000"}, false, 0, 0,
       "Minute = 60\n\nThis angular measure is in error.", IDC_LATDEG + 1},
      {{"45", "00", "00", "0000", "180", "00", "01", "0000"}, false, 0, 0,
       "Second = 1\n\nThis angular measure is in error.", IDC_LONGDEG + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fields[0]) + " " + c.fields[4]);
    boxes.clear();
    Geographic(c.fields);
    // Starts at 9 so that a refused case proves the result was really set to zero, not just left
    // alone.
    double out[2] = {9, 9};
    EXPECT_EQ(e.ReadGeographic(out), c.ok);
    EXPECT_NEAR(out[0], c.lat, 1e-9);
    EXPECT_NEAR(out[1], c.lon, 1e-9);
    if (c.message) {
      // ASSERT, not EXPECT, because boxes[0] is read next and must exist.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.message);
      EXPECT_EQ(GetFocus(), GetDlgItem(dlg, c.focus));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

// X and Y in metres or feet (survey foot for country code 1), Y tested before X and X against
// the zone's extent at that Y, then the zone number or central meridian.
TEST_F(LocateTest, ReadsRectangularFields) {
  TCoordEntry& e = Entry();
  // UTM central meridians lie 6 degrees apart, at 6 x zone - 183: zone 18 gives -75, so "75W"
  // yields 18, while 74 falls between two meridians and is refused. Half a zone, 3 degrees, is
  // about 235 km wide near 45 N but about 330 km near 9 N, which is why X = 200 000 m, 300 km west
  // of the meridian, passes only at the smaller Y.
  const struct {
    short system;
    bool imperial;
    short country;
    const char *x, *xd, *y, *yd, *zone;
    bool meridian;
    bool ok;
    // Expected metres and zone. A refusal zeroes all three, even those already found good: zone
    // "61" also clears a valid X and Y. For a million feet the two foot lengths differ by 0.61 m,
    // far above the tolerance used below.
    double ox, oy, oz;
    // Only the start of the message is compared, so "X =" leaves the limits that follow unchecked;
    // 0 means no message is expected.
    const char* message;
  } cases[] = {
      {1, false, 2, "500000", "5", "5000000", "25", "18", false, true, 500000.5, 5000000.25, 18, 0},
      {1, false, 2, "500000", "0", "5000000", "0", "75W", true, true, 500000, 5000000, 18, 0},
      {2, false, 2, "304800", "0", "5000000", "0", "73", true, true, 304800, 5000000, 8, 0},
      {1, true, 1, "1000000", "0", "10000000", "0", "18", false, true, 1000000 * 0.304800609601,
       10000000 * 0.304800609601, 18, 0},
      {1, true, 2, "1000000", "0", "10000000", "0", "18", false, true, 304800, 3048000, 18, 0},
      // X = 200 000 m is beyond the zone at 5 000 000 m north, not at 1 000 000 m.
      {1, false, 2, "200000", "0", "1000000", "0", "18", false, true, 200000, 1000000, 18, 0},
      {1, false, 2, "200000", "0", "5000000", "0", "18", false, false, 0, 0, 0, "X ="},
      {1, false, 2, "500000", "0", "9999999", "0", "18", false, false, 0, 0, 0,
       "Y = 9 999 999.0000 m\n\nThis Y-axis UTM is off the projection limits which run from "
       "\n\n0 m (min) to \n9 350 000 m (max).\n"},
      {1, false, 2, "500000", "0", "5000000", "0", "61", false, false, 0, 0, 0,
       "No = 61\n\nThis value does not correspond to a zone number of a UTM projection."},
      {1, false, 2, "500000", "0", "5000000", "0", "74", true, false, 0, 0, 0,
       "CM = 74\xB0 O\n\nThis value does not correspond to a central meridian of a UTM "
       "projection."},
      {2, false, 2, "304800", "0", "5000000", "0", "190", true, false, 0, 0, 0,
       "Degree = 190\n\nThis angular measure is in error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.system << " " << c.x << " " << c.y << " " << c.zone);
    boxes.clear();
    Preferences.country = c.country;
    // Set or cleared for each case, since the flag would otherwise carry over from the cases in
    // feet to the metric ones after them.
    if (c.imperial) Preferences.flags |= PF_IMPERIAL;
    else Preferences.flags &= ~PF_IMPERIAL;
    System(c.system);
    Rectangular(c.x, c.xd, c.y, c.yd, c.zone, c.meridian);
    double out[3] = {9, 9, 9};
    EXPECT_EQ(e.ReadRectangular(out), c.ok);
    EXPECT_NEAR(out[0], c.ox, 1e-6);
    EXPECT_NEAR(out[1], c.oy, 1e-6);
    EXPECT_NEAR(out[2], c.oz, 1e-9);
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].substr(0, std::strlen(c.message)), c.message);
    } else {
      // The streamed text is evaluated only when the expectation fails, so boxes[0] is not touched
      // while the list is empty.
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    }
  }
}

}  // namespace
