// Whole installations from generated diskettes into an empty machine: the installed tree, the
// main program's INI keys and the Program Manager group and item; then one defect at a time in the
// diskettes, each ending the installation with its message and leaving the rest alone.
#include <functional>
#include <string>

#include "install_fixture.h"
#include "mainwnd.h"

namespace {

// Three diskettes of small payloads with known sizes, four toponym families.
const char* const TinyManifest =
    "capacity 1457664\n"
    "APPLICATION|VOK.EXE|vok.exe\n"
    "APPLICATION|EGLISE.BMP|eglise.bmp\n"
    "PILOTE|QUORLIB.DLL|quorlib.dll\n"
    "PILOTE|NULLORA.DRV|nullora.drv\n"
    "disk\n"
    "NAVIGATION|NAVIGINF.DBD|naviginf.dbd\n"
    "NAVIGATION|CDNSMP.CEL|cdnsmp.cel||plain\n"
    "disk\n"
    "BASE DE DONNEES|USR_DB.DBD|nad27.dbd|NAD27\n"
    "BASE DE DONNEES|USR_DB.DBD|nad83.dbd|NAD83\n"
    "BASE DE DONNEES|USR_DB.DBD|crk.dbd|CRK1880\n"
    "BASE DE DONNEES|USR_DB.DBD|hay.dbd|HAYFORD\n"
    "TOPONYME|HYDRO.TOP|hydro.top|Hydrographie\n"
    "TOPONYME|MUNICIP.TOP|municip.top|Municipalites\n"
    "TOPONYME|LIEUX.TOP|lieux.top|Lieux\n"
    "TOPONYME|RELIEF.TOP|relief.top|Relief\n";

// Returns the payload texts by the file names the manifest uses. The sizes matter, since the tests
// compare byte totals: the program is 400 lines of 15 fixed characters plus the digits of the line
// number, 6000 + 1090 = 7090 bytes. The four user bases are all 18 bytes long, so the chosen datum
// changes the installed text but not the space needed.
std::map<std::string, std::string> TinyPayloads() {
  std::string program;
  for (int i = 0; i < 400; ++i) program += "program line " + std::to_string(i) + "\r\n";
  return {{"vok.exe", program},
          {"eglise.bmp", std::string(600, 'B')},
          {"quorlib.dll", "control library"},
          {"nullora.drv", "simulated player driver"},
          {"naviginf.dbd", std::string(300, '\x01') + "internal base"},
          {"cdnsmp.cel", "; cells\r\n3, 2.0, 0, 1, 1, 46.7, 46.9, -71.3, -71.1\r\n"},
          {"nad27.dbd", "user base, datum 0"},
          {"nad83.dbd", "user base, datum 1"},
          {"crk.dbd", "user base, datum 2"},
          {"hay.dbd", "user base, datum 3"},
          {"hydro.top", "46.8\t-71.2\tFleuve\r\n"},
          {"municip.top", "46.81\t-71.21\tVille\r\n"},
          {"lieux.top", "46.82\t-71.22\tPlace\r\n"},
          {"relief.top", "46.83\t-71.23\tMont\r\n"}};
}

// Drives a complete run with default answers for the dialogs. A test replaces the entries of m_on
// it cares about, calls Run, then checks the recorded texts and the files on the machine.
class Installation : public InstallTest {
 public:
  void SetUp() override {
    InstallTest::SetUp();
    MakeDisks(TinyManifest, TinyPayloads());
    // TakeSourceRoot reads the current directory, so drive A: must be current before the run; the
    // base SetUp has to come first because it resets the drives.
    win::dos::set_current_drive(0);
    // The defaults: every dialog continues; each asked diskette is put in drive A:.
    m_on[IDD_WELCOME] = [](HWND d, int) { Press(d, IDOK); return true; };
    m_on[IDD_OPTIONS] = [](HWND d, int) { Press(d, IDOK); return true; };
    m_on[IDD_DATABASE] = [](HWND d, int) { Press(d, IDOK); return true; };
    // The number after the first space of the title picks the diskette: "Diskette 2" puts DISK2 in
    // the drive before OK is pressed.
    m_on[IDD_NEWDISK] = [this](HWND d, int) {
      std::string title = ItemText(d, IDC_DISK_TITLE);
      m_asked.push_back(title);
      Insert(std::atoi(title.c_str() + title.find(' ') + 1));
      Press(d, IDOK);
      return true;
    };
    // The texts are copied before the button is pressed, while the dialog still exists.
    m_on[IDD_RESULTS] = [this](HWND d, int) {
      m_resultCaption = WindowText(d);
      m_resultText = ItemText(d, IDC_RESULTS_TEXT);
      Press(d, IDOK);
      return true;
    };
  }
  // The installer's run: its main window, the sequence from its first message, its loop.
  short Run() {
    // The window object is on the stack and has no automatic deletion, so its gauge and its
    // success value can still be read after the loop has ended and the window is destroyed.
    TMainWindow main;
    EXPECT_EQ(main.Open(1), 1);
    short loop = main.RunMessageLoop();
    // The loop returns the code given to PostQuitMessage, which is 0 for failed installations too;
    // the outcome is in success.
    EXPECT_EQ(loop, 0);
    m_percent = main.wait.Percent();
    m_gaugeMax = main.wait.maximum;
    return main.success;
  }
  std::vector<std::string> m_asked;
  std::string m_resultCaption, m_resultText;
  short m_percent = -1;
  long m_gaugeMax = 0;
};

TEST_F(Installation, FromThreeDiskettesIntoAnEmptyMachine) {
  // Relief left out in dialog 1300; the NAD83 datum chosen in dialog 1400.
  std::string needed, neededAfter, families;
  // Called twice for the same dialog. The first call opens the list of families and returns false
  // to be called again; the second reads the total after the choice and continues.
  m_on[IDD_OPTIONS] = [&](HWND d, int call) {
    if (call == 0) {
      needed = ItemText(d, IDC_OPT_NEEDED);
      Press(d, IDC_OPT_CHOOSE);
      return false;
    }
    neededAfter = ItemText(d, IDC_OPT_NEEDED);
    Press(d, IDOK);
    return true;
  };
  // Notes each family with + or - for its initial selection, before changing anything, which shows
  // that all four start selected.
  m_on[IDD_LISTOPTIONS] = [&](HWND d, int) {
    HWND list = GetDlgItem(d, IDC_LIST_ITEMS);
    for (int i = 0; i < (int)SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
      char name[32];
      SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)name);
      families += std::string(name) + (SendMessage(list, LB_GETSEL, WPARAM(i), 0) ? "+ " : "- ");
    }
    // Index 3 is the fourth family, Relief, in the order of the manifest.
    SendMessage(list, LB_SETSEL, FALSE, MAKELPARAM(3, 0));
    Press(d, IDOK);
    return true;
  };
  m_on[IDD_DATABASE] = [](HWND d, int) {
    EXPECT_EQ(ItemText(d, IDC_DB_DIR), "C:\\VOK\\DB");
    // Entry 1 of the datum list is NAD83, which the installed base confirms below.
    SendDlgItemMessage(d, IDC_DB_DATUM, CB_SETCURSEL, 1, 0);
    Press(d, IDOK);
    return true;
  };
  EXPECT_EQ(Run(), 1);

  // A dialog is recorded once per window, so the options dialog appears once though its handler
  // ran twice. The new-disk dialog appears twice, since diskette 1 is in the drive from the start.
  EXPECT_EQ(m_seen, (std::vector<WORD>{IDD_WELCOME, IDD_OPTIONS, IDD_LISTOPTIONS, IDD_DATABASE,
                                       IDD_NEWDISK, IDD_NEWDISK, IDD_RESULTS}));
  EXPECT_EQ(families, "Hydrographie+ Municipalites+ Lieux+ Relief+ ");
  // 7090 + 600 + 15 + 23 + 313 + 52 + 18 + 19 + 20 + 20 + 19, thousands marked as WIN.INI says.
  EXPECT_EQ(needed, "8.189");
  // The 19 bytes of RELIEF.TOP are gone: 8189 - 19 = 8170, which is also the gauge's maximum.
  EXPECT_EQ(neededAfter, "8.170");
  EXPECT_EQ(m_asked, (std::vector<std::string>{"Diskette 2", "Diskette 3"}));
  EXPECT_EQ(m_gaugeMax, 8170);
  EXPECT_EQ(m_percent, 100);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(m_resultCaption, "Congratulations !!!");
  EXPECT_EQ(m_resultText, "Vok has been successfully installed!");

  // The tree, every file expanded.
  auto payloads = TinyPayloads();
  // Covers all four target places: the install directory, the system directory, and the
  // navigation, database and toponym subdirectories.
  const std::pair<const char*, const char*> files[] = {
      {"C:\\VOK\\VOK.EXE", "vok.exe"},
      {"C:\\VOK\\EGLISE.BMP", "eglise.bmp"},
      {"C:\\WINDOWS\\SYSTEM\\QUORLIB.DLL", "quorlib.dll"},
      {"C:\\WINDOWS\\SYSTEM\\NULLORA.DRV", "nullora.drv"},
      {"C:\\VOK\\NAVIG\\NAVIGINF.DBD", "naviginf.dbd"},
      {"C:\\VOK\\NAVIG\\CDNSMP.CEL", "cdnsmp.cel"},
      {"C:\\VOK\\DB\\USR_DB.DBD", "nad83.dbd"},
      {"C:\\VOK\\TOPONYME\\QUEBEC\\HYDRO.TOP", "hydro.top"},
      {"C:\\VOK\\TOPONYME\\QUEBEC\\LIEUX.TOP", "lieux.top"}};
  for (const auto& [installed, payload] : files) EXPECT_EQ(ReadDos(installed), payloads[payload]) << installed;
  // The deselected family must not reach the disk.
  EXPECT_FALSE(ExistsDos("C:\\VOK\\TOPONYME\\QUEBEC\\RELIEF.TOP"));
  EXPECT_EQ(ReadDos("C:\\VOK\\Install.Inf"), Read("disks/DISK1/Install.Inf"));
  EXPECT_FALSE(ExistsDos("C:\\VOK\\Vok0.$$$"));

  // Compared as a whole, so the order of keys and sections counts as well. The user base's
  // directory ends in a backslash and the navigation ones do not.
  EXPECT_EQ(Read("C/WINDOWS/Vok.Ini"),
            "[RaimaDataManager]\r\nRepertoireDatum=C:\\VOK\\Navig\r\n"
            "RepertoireNavig=C:\\VOK\\Navig\r\nRepertoireInterne=C:\\VOK\\Navig\r\n"
            "RepertoireUsager=C:\\VOK\\DB\\\r\n"
            "\r\n[CarteVideo]\r\nModele=Bravado16\r\n");

  const auto& groups = win::progman::groups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "Tolvane");
  ASSERT_EQ(groups[0].items.size(), 1u);
  EXPECT_EQ(groups[0].items[0].cmd_line, "C:\\VOK\\Vok.Exe");
  EXPECT_EQ(groups[0].items[0].name, "Vok v1.0");
  EXPECT_EQ(groups[0].items[0].icon_path, "C:\\VOK\\Vok.Exe");
  EXPECT_NE(Read("C/WINDOWS/PROGMAN.INI").find("Group1=C:\\WINDOWS\\TOLVANE.GRP"), std::string::npos);
  // The DDE exchange with Program Manager must leave no PROGMAN atom in the global table.
  EXPECT_EQ(win::global_atoms().find("PROGMAN"), 0u);
}

// With the program and the toponyms switched off, only the user base is installed, into a
// directory typed by the user.
TEST_F(Installation, DatabaseAloneWritesItsKeyAndNoProgramItem) {
  m_on[IDD_OPTIONS] = [](HWND d, int) {
    // CheckDlgButton changes the box without notifying the dialog, so the click is sent by hand to
    // make it recompute.
    for (int id : {IDC_OPT_PROGRAM, IDC_OPT_TOPONYMS}) {
      CheckDlgButton(d, id, 0);
      SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(0, BN_CLICKED));
    }
    // Just one 18-byte base is left to copy.
    EXPECT_EQ(ItemText(d, IDC_OPT_NEEDED), "18");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_OPT_CHOOSE)));
    Press(d, IDOK);
    return true;
  };
  m_on[IDD_DATABASE] = [](HWND d, int) {
    // Spain has one datum.
    SendDlgItemMessage(d, IDC_DB_COUNTRY, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL sends no notification either; without this message the datum list would still
    // belong to the former country.
    SendMessage(d, WM_COMMAND, IDC_DB_COUNTRY, MAKELPARAM(0, CBN_SELCHANGE));
    EXPECT_EQ(SendDlgItemMessage(d, IDC_DB_DATUM, CB_GETCOUNT, 0, 0), 1);
    SetDlgItemText(d, IDC_DB_DIR, "c:\\data\\vok");
    Press(d, IDOK);
    return true;
  };
  EXPECT_EQ(Run(), 1);
  // The typed lower-case path is expected in upper case in the INI file, with a backslash added.
  // The base is the one marked HAYFORD in the manifest.
  EXPECT_EQ(ReadDos("C:\\DATA\\VOK\\USR_DB.DBD"), TinyPayloads()["hay.dbd"]);
  EXPECT_FALSE(ExistsDos("C:\\VOK\\VOK.EXE"));
  EXPECT_EQ(Read("C/WINDOWS/Vok.Ini"), "[RaimaDataManager]\r\nRepertoireUsager=C:\\DATA\\VOK\\\r\n");
  EXPECT_TRUE(win::progman::groups().empty());
  EXPECT_EQ(m_percent, 100);
}

// One defect a run: the message it gives, and what it leaves.
TEST_F(Installation, EachDefectEndsWithItsMessage) {
  // One row of the table: spoil changes the fresh diskettes or a dialog's answer before the run,
  // message is the single box expected, and check looks at what was left on the disk.
  struct Case {
    const char* name;
    std::function<void(Installation&)> spoil;
    std::string message;  // "" none
    short success;
    std::function<void(Installation&)> check;
  };
  const std::string notCompleted = "The installation is NOT completed...";
  Case cases[] = {
      {"no marker on diskette 2",
       [](Installation& t) {
         // The marker is a file named like the diskette. The first answer continues without it and
         // returns false, because the dialog stays open after the message; the second call quits.
         fs::remove(t.m_root / "disks/DISK2/DISK2");
         // Continue with the diskette without its marker, then Quit.
         t.m_on[IDD_NEWDISK] = [&t](HWND d, int call) {
           t.Insert(2);
           Press(d, call == 0 ? IDOK : IDCANCEL);
           return call > 0;
         };
       },
       "Error: Invalid environment.\n\nYou have not inserted the requested diskette.", 0,
       [](Installation& t) {
         // Diskette 1 was already copied, and its files stay. The INI file is written only after a
         // complete copy.
         EXPECT_TRUE(t.ExistsDos("C:\\VOK\\VOK.EXE"));
         EXPECT_FALSE(t.ExistsDos("C:\\VOK\\NAVIG\\NAVIGINF.DBD"));
         EXPECT_FALSE(t.Exists("C/WINDOWS/Vok.Ini"));
       }},
      {"source file missing", [](Installation& t) { fs::remove(t.m_root / "disks/DISK1/EGLISE.BM_"); },
       "Error: No such file or directory.\n\nUnable to open the file A:\\EGLISE.BM_", 0,
       [](Installation& t) { EXPECT_FALSE(t.ExistsDos("C:\\VOK\\EGLISE.BMP")); }},
      {"compressed file cut short",
       [](Installation& t) {
         // Half the packed file still opens, so the failure comes from expanding it and not from
         // opening it.
         std::string packed = t.Read("disks/DISK1/VOK.EX_");
         t.Write("disks/DISK1/VOK.EX_", packed.substr(0, packed.size() / 2));
       },
       "Error: Unknown error.\n\nUnable to decompress the file A:\\VOK.EX_", 0,
       [](Installation& t) { EXPECT_FALSE(t.Exists("C/WINDOWS/Vok.Ini")); }},
      {"key leaving the install directory",
       [](Installation& t) {
         std::string inf = t.Read("disks/DISK1/Install.Inf");
         // Replaces the ten characters of the name and keeps the equals sign, so the line stays a
         // well-formed key whose target would be C:\EVIL.BMP.
         inf.replace(inf.find("EGLISE.BMP="), 10, "..\\EVIL.BMP");
         t.Write("disks/DISK1/Install.Inf", inf);
       },
       "Error: Invalid format.\n\nUnable to copy a file to C:\\VOK\\..\\EVIL.BMP", 0,
       [](Installation& t) {
         EXPECT_FALSE(t.ExistsDos("C:\\EVIL.BMP"));
         EXPECT_FALSE(t.ExistsDos("C:\\VOK\\EVIL.BMP"));
       }},
      {"160 toponym families",
       [](Installation& t) {
         // The toponym section is the last in the file, so appended lines fall into it: 4 + 156 =
         // 160 families, refused by CopyDescription before the options dialog appears.
         std::string inf = t.Read("disks/DISK1/Install.Inf");
         for (int i = 0; i < 156; ++i)
           inf += "T" + std::to_string(i) + ".TOP=HYDRO.TO_,3,19,Famille " + std::to_string(i) + "\r\n";
         t.Write("disks/DISK1/Install.Inf", inf);
       },
       "Error: Invalid format.\n\nThe installation file \"Install.Inf\" holds more entries than the "
       "installation can take.",
       0, [](Installation& t) { EXPECT_FALSE(t.ExistsDos("C:\\VOK\\VOK.EXE")); }},
      {"Quit in the first dialog",
       [](Installation& t) {
         // Leaves before CopyDescription, so not even the install directory is made. The results
         // dialog still appears, because WM_CLOSE follows any outcome.
         t.m_on[IDD_WELCOME] = [](HWND d, int) {
           Press(d, IDCANCEL);
           return true;
         };
       },
       "", 0,
       [](Installation& t) {
         EXPECT_EQ(t.m_resultText, "The installation is NOT completed...");
         EXPECT_FALSE(t.ExistsDos("C:\\VOK"));
       }},
      {"Install.Inf missing", [](Installation& t) { fs::remove(t.m_root / "disks/DISK1/Install.Inf"); },
       "Error: No such file or directory.\n\nUnable to find the file A:\\Install.Inf", 0,
       [](Installation& t) { EXPECT_FALSE(t.ExistsDos("C:\\VOK\\Install.Inf")); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already set up the test once, so each round first takes that machine down
    // and builds a new one. SetUp also restores the default handlers that an earlier case
    // replaced; the last machine is removed by the framework.
    TearDown();
    SetUp();
    c.spoil(*this);
    EXPECT_EQ(Run(), c.success);
    std::vector<std::string> boxes = Boxes();
    if (c.message.empty()) {
      EXPECT_EQ(boxes, std::vector<std::string>{});
    } else {
      // Stops the whole test when the count is wrong, since the checks below read the first box.
      ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "" : boxes[0]);
      EXPECT_EQ(boxes[0], c.message);
      EXPECT_EQ(win::message_boxes()[0].caption, "Warning !!!");
      EXPECT_EQ(win::message_boxes()[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
      EXPECT_EQ(m_resultText, notCompleted);
      EXPECT_EQ(m_resultCaption, "Warning !!!");
    }
    c.check(*this);
  }
}

}  // namespace

namespace {

// Behind the first dialog: the blue screen, brightest at the bottom right, the product's mark at
// (15, 15) and the maker's plate 15 pixels from the bottom-right corner.
TEST_F(Installation, MainWindowPaintsItsScreen) {
  // Pixels in the order they are read: the far corner, the near corner, then the edge and the
  // inside of each bitmap.
  std::vector<COLORREF> seen;
  m_on[IDD_WELCOME] = [&](HWND d, int) {
    // Read from the screen while the first dialog is open, as the main window is painted by then
    // and is destroyed soon after Cancel.
    HDC dc = GetDC(0);
    for (POINT p : {POINT{799, 599}, POINT{5, 5}, POINT{15, 15}, POINT{17, 17},
                    POINT{800 - 15 - 96, 600 - 15 - 32}, POINT{800 - 15 - 95, 600 - 15 - 31}})
      seen.push_back(GetPixel(dc, p.x, p.y));
    ReleaseDC(0, dc);
    Press(d, IDCANCEL);
    return true;
  };
  // Cancelling the first dialog makes the run report 0; only the painting matters here.
  EXPECT_EQ(Run(), 0);
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  // The last pixel has the full blue of step 32, and (5, 5) lies in the darkest step, expected to
  // read back as black. For the plate, 800 - 15 - 96 = 689 and 600 - 15 - 32 = 553 is its black
  // top-left corner, and one pixel further in is white.
  EXPECT_EQ(seen, (std::vector<COLORREF>{RGB(0, 0, 255), black, black, white, black, white}));
}

}  // namespace
