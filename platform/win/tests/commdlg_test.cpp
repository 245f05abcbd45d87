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
      {"missing directory", false, OFN_PATHMUSTEXIST, {{Kind::Path, "NODIR\\X"}, {Kind::Cancel}},
       FALSE, ""},
      {"overwrite: no, then yes", true, OFN_OVERWRITEPROMPT,
       {{Kind::Path, "A"}, {Kind::No}, {Kind::Path, "A"}, {Kind::Yes}}, TRUE, "C:\\VOK\\MAPS\\A.BMP"},
      {"read-only refused", true, OFN_NOREADONLYRETURN, {{Kind::Path, "RO.BMP"}, {Kind::Path, "NEW"}},
       TRUE, "C:\\VOK\\MAPS\\NEW.BMP"},
      {"extension kept", true, 0, {{Kind::Path, "NEW.TXT"}}, TRUE, "C:\\VOK\\MAPS\\NEW.TXT"},
      {"cancel", false, 0, {{Kind::Cancel}}, FALSE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::commdlg::reset_commdlg();
    for (const auto& a : c.answers) win::commdlg::answer_next(a);
    OPENFILENAME o = ofn(c.flags | OFN_NOCHANGEDIR);
    BOOL r = c.save ? GetSaveFileName(&o) : GetOpenFileName(&o);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    if (r) EXPECT_STREQ(m_file, c.path);
    EXPECT_EQ(win::commdlg::answers_left(), 0u);
    EXPECT_EQ(win::dos::current_directory(), "C:\\");  // NOCHANGEDIR
  }
  // Without NOCHANGEDIR the current directory stays at the chosen folder.
  answer(Kind::Path, "NEW.TXT");
  OPENFILENAME o = ofn(0);
  ASSERT_TRUE(GetSaveFileName(&o));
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
  answer(Kind::Path, dos + "\\LONGNAME.BMP");
  std::memset(m_file, 'z', sizeof m_file);
  OPENFILENAME o = ofn(0);
  EXPECT_FALSE(GetSaveFileName(&o));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  WORD need = 0;
  std::memcpy(&need, m_file, 2);
  EXPECT_EQ(need, dos.size() + 14);
  EXPECT_EQ(m_file[80], 'z');  // nothing past nMaxFile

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
  OPENFILENAME none = ofn(0);
  EXPECT_FALSE(GetOpenFileName(&none));  // no answer queued: the dialog cannot run
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_DIALOGFAILURE));
}

TEST_F(CommDlgTest, PrintDlgDefaultsAndSetup) {
  auto win_ini = [&](const std::string& text) {
    make_file("C/WINDOWS/WIN.INI", text);
  };
  auto ret_default = [](PRINTDLG* pd) {
    *pd = PRINTDLG{};
    pd->lStructSize = sizeof *pd;
    pd->Flags = PD_RETURNDEFAULT;
    return PrintDlg(pd);
  };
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
