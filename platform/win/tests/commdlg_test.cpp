/*
 * Tests the common dialogs in two ways. The first fixture queues answers that a dialog call takes
 * one after another in place of a user, which checks flags, error codes and returned blocks. The
 * second opens the dialogs themselves: a script is set up before the blocking call, and its steps
 * run when the dialog or message box they wait for appears. Both work on files they make under
 * drive C, where WIN.INI supplies the printers. Results come back through the caller's structure,
 * and CommDlgExtendedError tells a cancel, 0, from a failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "dos_drive_fixture.h"
#include "windows.h"
#include "winplat/commdlg.h"

namespace {

using win::commdlg::Answer;
using Kind = win::commdlg::Answer::Kind;

class CommDlgTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    win::commdlg::reset_commdlg();
    make_dir("C/WINDOWS");
    make_dir("C/VOK/MAPS");
    make_file("C/VOK/MAPS/A.BMP", "bmp");
    make_file("C/VOK/MAPS/RO.BMP", "bmp");
    ::chmod(at("C/VOK/MAPS/RO.BMP").c_str(), 0444);
  }
  void TearDown() override {
    win::commdlg::reset_commdlg();
    DosDriveTest::TearDown();
  }

  // Points at m_file, so one structure is in use at a time and each call here empties the name.
  // The buffer has 128 bytes but nMaxFile says 80, which leaves a tail that can show a write past
  // the limit.
  OPENFILENAME ofn(DWORD flags, const char* defext = "bmp") {
    OPENFILENAME o{};
    o.lStructSize = sizeof o;
    o.lpstrFilter = "Bitmap  (*.BMP)\0*.bmp\0\0";
    o.nFilterIndex = 1;
    o.lpstrFile = m_file;
    o.nMaxFile = 80;
    o.lpstrInitialDir = "C:\\VOK\\MAPS";
    o.lpstrDefExt = defext;
    o.Flags = flags;
    m_file[0] = 0;
    return o;
  }
  void answer(Kind k, const std::string& text = {}, uint32_t error = 0) {
    win::commdlg::answer_next(Answer{k, text, error});
  }

  char m_file[128];
};

// A path that a flag refuses does not end the call; the dialog takes the next answer. The
// overwrite case uses up four that way: "A", No, "A" again, Yes. "A" gets the default extension
// and becomes A.BMP, while NEW.TXT keeps its own.
TEST_F(CommDlgTest, FileDialogFlagsAgainstFileStates) {
  struct Case {
    const char* name;
    bool save;
    DWORD flags;
    std::vector<Answer> answers;
    BOOL result;
    const char* path;
  } cases[] = {
      {"open existing", false, OFN_FILEMUSTEXIST, {{Kind::Path, "a"}}, TRUE, "C:\\VOK\\MAPS\\A.BMP"},
      {"missing file, then existing", false, OFN_FILEMUSTEXIST,
       {{Kind::Path, "none"}, {Kind::Path, "A.BMP"}}, TRUE, "C:\\VOK\\MAPS\\A.BMP"},
      {"missing directory", false, OFN_PATHMUSTEXIST, {{Kind::Path, "NODIR\\X"}, {Kind::Cancel, ""}},
       FALSE, ""},
      {"overwrite: no, then yes", true, OFN_OVERWRITEPROMPT,
       {{Kind::Path, "A"}, {Kind::No, ""}, {Kind::Path, "A"}, {Kind::Yes, ""}}, TRUE, "C:\\VOK\\MAPS\\A.BMP"},
      {"read-only refused", true, OFN_NOREADONLYRETURN, {{Kind::Path, "RO.BMP"}, {Kind::Path, "NEW"}},
       TRUE, "C:\\VOK\\MAPS\\NEW.BMP"},
      {"extension kept", true, 0, {{Kind::Path, "NEW.TXT"}}, TRUE, "C:\\VOK\\MAPS\\NEW.TXT"},
      {"cancel", false, 0, {{Kind::Cancel, ""}}, FALSE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::commdlg::reset_commdlg();
    for (const auto& a : c.answers) win::commdlg::answer_next(a);
    OPENFILENAME o = ofn(c.flags | OFN_NOCHANGEDIR);
    BOOL r = c.save ? GetSaveFileName(&o) : GetOpenFileName(&o);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    if (r) {
      EXPECT_STREQ(m_file, c.path);
    }
    // Answers left over would mean that a refusal expected by the case did not happen.
    EXPECT_EQ(win::commdlg::answers_left(), 0u);
    EXPECT_EQ(win::dos::current_directory(), "C:\\");  // NOCHANGEDIR
  }
  // Without NOCHANGEDIR the current directory stays at the chosen folder.
  answer(Kind::Path, "NEW.TXT");
  OPENFILENAME o = ofn(0);
  ASSERT_TRUE(GetSaveFileName(&o));
  // The flag is set because TXT is not the default extension bmp. nFileOffset is the index after
  // the last backslash, 12 in C:\VOK\MAPS\NEW.TXT.
  EXPECT_TRUE(o.Flags & OFN_EXTENSIONDIFFERENT);
  EXPECT_STREQ(m_file + o.nFileOffset, "NEW.TXT");
  EXPECT_EQ(win::dos::current_directory(), "C:\\VOK\\MAPS");
}

TEST_F(CommDlgTest, ResultTooLongAndBadStructures) {
  std::string deep = "C/VOK/" + std::string(40, 'D').substr(0, 8);
  std::string dos = "C:\\VOK\\DDDDDDDD";
  for (int i = 0; i < 8; ++i) {
    deep += "/DIR" + std::to_string(i) + "XXXX";
    dos += "\\DIR" + std::to_string(i) + "XXXX";
  }
  make_dir(deep);
  // The full path is 15 + 8 x 9 + 13 = 100 characters, so it does not fit in 80 bytes.
  answer(Kind::Path, dos + "\\LONGNAME.BMP");
  std::memset(m_file, 'z', sizeof m_file);
  OPENFILENAME o = ofn(0);
  EXPECT_FALSE(GetSaveFileName(&o));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  WORD need = 0;
  // On this failure the first two bytes of the buffer hold the size needed: the directory's 87
  // characters, 13 for the backslash and file name, and the terminator, 101 in all.
  std::memcpy(&need, m_file, 2);
  EXPECT_EQ(need, dos.size() + 14);
  EXPECT_EQ(m_file[80], 'z');  // nothing past nMaxFile

  // These queue no answer, since each structure is refused before a dialog would ask for one.
  struct Bad { const char* name; DWORD flags; DWORD size; bool hinst; DWORD error; } bads[] = {
      {"size", 0, sizeof(OPENFILENAME) - 1, false, CDERR_STRUCTSIZE},
      {"hook flag, no hook", OFN_ENABLEHOOK, sizeof(OPENFILENAME), false, CDERR_NOHOOK},
      {"template, no instance", OFN_ENABLETEMPLATE, sizeof(OPENFILENAME), false, CDERR_NOHINSTANCE},
      {"multiselect", OFN_ALLOWMULTISELECT, sizeof(OPENFILENAME), false, CDERR_INITIALIZATION},
  };
  for (const auto& b : bads) {
    OPENFILENAME x = ofn(b.flags);
    x.lStructSize = b.size;
    EXPECT_FALSE(GetOpenFileName(&x)) << b.name;
    EXPECT_EQ(CommDlgExtendedError(), b.error) << b.name;
  }
}

TEST_F(CommDlgTest, PrintDlgDefaultsAndSetup) {
  auto win_ini = [&](const std::string& text) {
    make_file("C/WINDOWS/WIN.INI", text);
  };
  // Starts from an empty structure, because a default request is refused when the handles are
  // already set.
  auto ret_default = [](PRINTDLG* pd) {
    *pd = PRINTDLG{};
    pd->lStructSize = sizeof *pd;
    pd->Flags = PD_RETURNDEFAULT;
    return PrintDlg(pd);
  };
  // A default needs both parts: the device line in [windows] and an entry for it in [devices]. The
  // order matters, as pd keeps the blocks of the last case, the one that succeeds, for the checks
  // after the loop.
  struct Case { const char* ini; BOOL result; DWORD error; } cases[] = {
      {"[windows]\r\ndevice=Laser,LASER,LPT1:\r\n", FALSE, PDERR_NODEVICES},
      {"[devices]\r\nLaser=LASER,LPT1:\r\n", FALSE, PDERR_NODEFAULTPRN},
      {"[windows]\r\ndevice=Gone,X,LPT2:\r\n[devices]\r\nLaser=LASER,LPT1:\r\n", FALSE, PDERR_NODEFAULTPRN},
      {"[windows]\r\ndevice=Laser,LASER,LPT1:\r\n[devices]\r\nLaser=LASER,LPT1:\r\nJet=JET,COM1:\r\n",
       TRUE, 0},
  };
  PRINTDLG pd;
  for (const auto& c : cases) {
    win_ini(c.ini);
    EXPECT_EQ(ret_default(&pd), c.result) << c.ini;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.ini;
  }
  // The blocks of the last call: DEVNAMES parsed back.
  auto* b = static_cast<const uint8_t*>(GlobalLock(pd.hDevNames));
  ASSERT_NE(b, nullptr);
  DEVNAMES dn;
  std::memcpy(&dn, b, sizeof dn);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + dn.wDriverOffset), "LASER");
  EXPECT_STREQ(reinterpret_cast<const char*>(b + dn.wDeviceOffset), "Laser");
  EXPECT_STREQ(reinterpret_cast<const char*>(b + dn.wOutputOffset), "LPT1:");
  EXPECT_EQ(dn.wDefault, DN_DEFAULTPRN);
  GlobalUnlock(pd.hDevNames);
  EXPECT_STREQ(static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode))->dmDeviceName, "Laser");
  GlobalUnlock(pd.hDevMode);

  // A second default request with blocks in hand is refused.
  pd.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_RETDEFFAILURE));

  // Setup: Cancel leaves the blocks; OK replaces them; a changed default is reported first.
  pd.Flags = PD_PRINTSETUP;
  // Kept to show later that OK frees the old block: GlobalSize of a freed handle is 0.
  HGLOBAL names = pd.hDevNames;
  answer(Kind::Cancel);
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(pd.hDevNames, names);
  answer(Kind::Printer, "Jet");
  EXPECT_TRUE(PrintDlg(&pd));
  EXPECT_NE(pd.hDevNames, nullptr);
  EXPECT_EQ(GlobalSize(names), 0u);  // the old block was freed

  HGLOBAL jet = pd.hDevNames;
  PRINTDLG def;
  // The blocks are made while Laser is the default and carry DN_DEFAULTPRN. When WIN.INI then
  // names Jet, they claim a default that no longer holds, and PrintDlg fails with that error,
  // though only after the check for a missing hook.
  win_ini("[windows]\r\ndevice=Laser,LASER,LPT1:\r\n[devices]\r\nLaser=LASER,LPT1:\r\nJet=JET,COM1:\r\n");
  ASSERT_TRUE(ret_default(&def));
  win_ini("[windows]\r\ndevice=Jet,JET,COM1:\r\n[devices]\r\nLaser=LASER,LPT1:\r\nJet=JET,COM1:\r\n");
  def.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK;
  EXPECT_FALSE(PrintDlg(&def));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOHOOK));
  def.Flags = PD_PRINTSETUP;
  EXPECT_FALSE(PrintDlg(&def));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_DEFAULTDIFFERENT));
  (void)jet;
}

}  // namespace

// The file dialog itself, driven by injected input.
#include "dialog_fixture.h"
#include "winplat/testing.h"

namespace {

// Runs the real dialogs, with drive C moved to a new temporary directory. OLD gives the directory
// list a child, and B.TXT is there for the filter to leave out.
class FileDialogTest : public dlgtest::DialogTest {
 protected:
  void SetUp() override {
    dlgtest::DialogTest::SetUp();
    char tmpl[] = "/tmp/vok-cdlg-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_base = tmpl;
    win::dos::reset_files();
    win::commdlg::reset_commdlg();
    auto& d = win::machine_mut().drives['C' - 'A'];
    d.root = m_base + "/C";
    std::filesystem::create_directories(d.root + "/VOK/MAPS/OLD");
    std::ofstream(d.root + "/VOK/MAPS/A.BMP") << "a";
    std::ofstream(d.root + "/VOK/MAPS/B.TXT") << "b";
  }
  void TearDown() override {
    win::commdlg::reset_commdlg();
    win::dos::reset_files();
    dlgtest::DialogTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  OPENFILENAME ofn(DWORD flags, const char* title) {
    OPENFILENAME o{};
    o.lStructSize = sizeof o;
    o.lpstrFilter = "Bitmap  (*.BMP)\0*.bmp\0Tous (*.*)\0*.*\0\0";
    o.nFilterIndex = 1;
    o.lpstrFile = m_file;
    o.nMaxFile = 80;
    o.lpstrInitialDir = "C:\\VOK\\MAPS";
    o.lpstrTitle = title;
    o.lpstrDefExt = "bmp";
    o.Flags = flags;
    m_file[0] = 0;
    return o;
  }
  // Reads the list box in its own order. LB_GETTEXT gets no buffer size, so entries must stay
  // below 64 characters, as the short names made here do.
  static std::vector<std::string> items(HWND list) {
    std::vector<std::string> out;
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char buf[64] = {};
      SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)buf);
      out.push_back(buf);
    }
    return out;
  }

  std::string m_base;
  char m_file[128];
};

// At WM_INITDIALOG the last parameter is the caller's OPENFILENAME, so the hook can mark lCustData
// to prove it ran. It moves the dialog but keeps its size, and returning 0 leaves the messages to
// the dialog.
UINT CALLBACK centring_hook(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* o = reinterpret_cast<OPENFILENAME*>(lp);
    o->lCustData = 1;  // seen
    RECT r;
    GetWindowRect(dlg, &r);
    MoveWindow(dlg, 40, 50, r.right - r.left, r.bottom - r.top, TRUE);
  }
  return 0;
}

TEST_F(FileDialogTest, OpenByTypingANameAndOk) {
  std::vector<std::string> files, dirs;
  RECT placed{};
  win::Script script;
  // GetOpenFileName does not return until the dialog closes, so the step must be in place first.
  // It reads the lists while the window still exists, then puts the name in the edit control and
  // posts OK.
  script.when_window({"", std::string("Ouvrir")}, [&](HWND dlg) {
    files = items(GetDlgItem(dlg, 0x460));
    dirs = items(GetDlgItem(dlg, 0x461));
    GetWindowRect(dlg, &placed);
    win::set_text(GetDlgItem(dlg, 0x480), "a");
    win::post_command(dlg, IDOK);
  });
  OPENFILENAME o = ofn(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK, "Ouvrir");
  o.lpfnHook = centring_hook;
  EXPECT_TRUE(GetOpenFileName(&o));
  EXPECT_STREQ(m_file, "C:\\VOK\\MAPS\\A.BMP");
  EXPECT_EQ(files, (std::vector<std::string>{"a.bmp"}));
  EXPECT_EQ(dirs, (std::vector<std::string>{"c:\\", "vok", "maps", "old"}));
  EXPECT_EQ(o.lCustData, 1);
  EXPECT_EQ(placed.left, 40);  // the hook's placement stays
  EXPECT_EQ(placed.top, 50);
  EXPECT_EQ(win::dos::current_directory(), "C:\\VOK\\MAPS");  // no NOCHANGEDIR
}

// The steps run in turn: A.BMP exists, so OK brings up the question; N answers it and returns to
// the dialog, where Cancel ends the call. The first and third steps wait for the same title, and
// the box between them sets them apart.
TEST_F(FileDialogTest, SaveAsksBeforeReplacingAndCancelKeepsTheDirectory) {
  int boxes = 0;
  win::Script script;
  script
      .when_window({"", std::string("Copier")}, [&](HWND dlg) {
        win::set_text(GetDlgItem(dlg, 0x480), "A.BMP");
        win::post_command(dlg, IDOK);
      })
      .when([](const win::IdleInfo& i) { return i.kind == win::LoopKind::MessageBox; },
            [&] {
              ++boxes;
              win::press_key('N');  // No: back in the dialog
            })
      .when_window({"", std::string("Copier")}, [&](HWND dlg) { win::post_command(dlg, IDCANCEL); });
  OPENFILENAME o = ofn(OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, "Copier");
  EXPECT_FALSE(GetSaveFileName(&o));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(win::dos::current_directory(), "C:\\");
}

UINT CALLBACK setup_hook(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) reinterpret_cast<PRINTDLG*>(lp)->lCustData = 7;
  return 0;
}

TEST_F(FileDialogTest, PrintSetupChoosesASpecificPrinterAndOrientation) {
  std::filesystem::create_directories(m_base + "/C/WINDOWS");
  std::ofstream(m_base + "/C/WINDOWS/WIN.INI")
      << "[windows]\r\ndevice=Laser,LASER,LPT1:\r\n[devices]\r\nLaser=LASER,LPT1:\r\nJet=JET,COM1:\r\n";
  win::Script script;
  // Index 1 is Jet, second in [devices]. The first radio pair picks a specific printer instead of
  // the default, and the second picks landscape.
  script.when_window({"", std::string("Print Setup")}, [](HWND dlg) {
    SendDlgItemMessage(dlg, 0x470, CB_SETCURSEL, 1, 0);
    CheckRadioButton(dlg, 0x420, 0x421, 0x421);
    CheckRadioButton(dlg, 0x422, 0x423, 0x423);
    win::post_command(dlg, IDOK);
  });
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK;
  pd.lpfnSetupHook = setup_hook;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(pd.lCustData, 7);
  auto* b = static_cast<const uint8_t*>(GlobalLock(pd.hDevNames));
  DEVNAMES dn;
  std::memcpy(&dn, b, sizeof dn);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + dn.wDeviceOffset), "Jet");
  // Jet is not the default printer, so DN_DEFAULTPRN is not set.
  EXPECT_EQ(dn.wDefault, 0);
  GlobalUnlock(pd.hDevNames);
  EXPECT_EQ(static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode))->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  GlobalFree(pd.hDevMode);
}

}  // namespace
