// Loading the sample index CDNSMP: its result codes and messages, the start-up choice of the index
// from the disc identifier or the INI file, the file check, start blocks and cells on other discs.
#include <cstring>
#include <fstream>
#include <functional>

#include "navdlg.h"
#include "navindex_fixture.h"
#include "navrec.h"

namespace {

namespace fs = std::filesystem;

class NavIndex : public NavIndexTest {
 protected:
  std::string IniText() {
    std::ifstream in(m_root / "C/WINDOWS/vok.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The address of the SCALE_FORMAT record of a code.
  DWORD ScaleFormat(WORD code) {
    VS_TASK* t = NavigIndexDb.Area();
    short db = NavigIndexDb.DbNumber();
    for (int s = VsRecFirst(SCALE_FORMAT, t, db); s == VS_OK; s = VsRecNext(SCALE_FORMAT, t, db)) {
      TScaleFormat sf;
      DWORD a = 0;
      if (VsRecRead(&sf, sizeof sf, t, db) == VS_OK && sf.code == code && VsCurAddr(&a, t, db) == VS_OK)
        return a;
    }
    return 0;
  }
};

TEST_F(NavIndex, LoadGoesToTheStartFrameAndWritesTheIni) {
  EXPECT_EQ(NavigIndexDb.Load(InternalDb, 7), 0);
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
  EXPECT_TRUE(NavigIndexDb.IsOpen());
  EXPECT_STREQ(NavigIndexDb.Name(), "CDNSMP");
  EXPECT_NE(NavigIndexDb.discRecord, 0u);
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 6);
  EXPECT_EQ(m_player->frame(), 6u);
  EXPECT_TRUE(m_map.HasFrame());
  std::string ini = IniText();
  EXPECT_NE(ini.find("BD_Navig=CDNSMP"), std::string::npos) << ini;
  EXPECT_NE(ini.find("RepertoireNavig=C:\\VOK\\NAVIG\r\n"), std::string::npos) << ini;
}

// An index whose name begins "E_" shows its notice once loaded.
TEST_F(NavIndex, PreliminaryIndexShowsItsNotice) {
  for (const char* ext : {"inf", "hdr", "clf", "nx1", "nx2", "nx3", "nx4", "nx5", "DLL", "CEL"})
    fs::copy_file(Navig((std::string("CDNSMP.") + ext).c_str()), Navig((std::string("E__SMP.") + ext).c_str()));
  NavigIndexDb.SetIndexName("E__SMP");
  EXPECT_EQ(NavigIndexDb.Load(InternalDb, 7), 0);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text.rfind("This navigation index is a preliminary edition", 0), 0u);
  EXPECT_EQ(s_boxes[0].style, UINT(MB_ICONINFORMATION));
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 6);
}

// Each fault of the index or its surroundings gives its code and its one message; only a missing
// calibration leaves the index open.
TEST_F(NavIndex, LoadFailures) {
  struct Case {
    const char* name;
    std::function<void()> spoil, mend;
    int code;
    std::string text, caption;
    UINT style;
    bool open;
  };
  const fs::path nx3 = Navig("CDNSMP.nx3"), dll = Navig("CDNSMP.DLL"), cel = Navig("CDNSMP.CEL");
  auto aside = [](fs::path p) { return [p] { fs::rename(p, p.string() + ".x"); }; };
  auto back = [](fs::path p) { return [p] { fs::rename(p.string() + ".x", p); }; };
  const Case cases[] = {
      {"other disc", [&] { Player(0).SetDiscId("Vok00XYZ"); }, [&] { Player(0).SetDiscId("Vok00SMP"); },
       32763,
       "The navigation index\"CDNSMP\" does not control the videodisc with the indentifier "
       "\"Vok00XYZ\".",
       "Data Base", MB_ICONINFORMATION, false},
      {"data file missing", aside(nx3), back(nx3), 32765,
       "Unable to navigate on this territory!\n\nNavigation file \"C:\\VOK\\NAVIG\\CDNSMP.NX3\" does "
       "not exist.",
       "Data Base", MB_ICONSTOP, false},
      {"library missing", aside(dll), back(dll), 32765,
       "Unable to navigate on this territory!\n\nThe programme directory\n\" "
       "C:\\VOK\\NAVIG\\CDNSMP.DLL \" has not been located.",
       "Data Base", MB_ICONSTOP, false},
      {"library unusable", [&] { aside(dll)(); std::ofstream(dll) << "not a module"; },
       [&] { fs::remove(dll); back(dll)(); }, 32766, "", "", 0, false},
      {"listed file missing", aside(cel), back(cel), 32762,
       "Access to the data base\n\"CDNSMP\" is denied!\n\nFile \"C:\\VOK\\NAVIG\\CDNSMP.CEL\" does "
       "not exist.",
       "Data Base", MB_ICONSTOP, false},
      {"no calibration", [&] { m_map.SetPlacement({0, 0, 696, 470}); },
       [&] { m_map.SetPlacement({0, 0, 698, 472}); }, 0x7FFF, "", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_boxes.clear();
    c.spoil();
    std::string ini = IniText();
    uint32_t frame = m_player->frame();
    EXPECT_EQ(NavigIndexDb.Load(InternalDb, 7), c.code);
    if (c.text.empty()) {
      EXPECT_TRUE(s_boxes.empty());
    } else {
      ASSERT_EQ(s_boxes.size(), 1u);
      EXPECT_EQ(s_boxes[0].text, c.text);
      EXPECT_EQ(s_boxes[0].caption, c.caption);
      EXPECT_EQ(s_boxes[0].style, c.style);
    }
    EXPECT_EQ(NavigIndexDb.IsOpen(), c.open);
    EXPECT_FALSE(m_map.HasFrame());
    EXPECT_FALSE(GetGeoContext()->IsValid());
    EXPECT_EQ(IniText(), ini);
    EXPECT_EQ(m_player->frame(), frame);
    NavigIndexDb.Close();
    NavigIndexDb.SetName("CDNSMP");
    c.mend();
  }
  EXPECT_EQ(NavigIndexDb.Load(InternalDb, 7), 0);
}

// A start block sets the position, its scale format and coordinates; a first move that fails
// closes the index with 32764.
TEST_F(NavIndex, StartBlockGivesTheFirstMove) {
  ASSERT_EQ(NavigIndexDb.Load(InternalDb, 0), 0);
  DWORD code4 = ScaleFormat(4);
  ASSERT_NE(code4, 0u);
  NavigIndexDb.Close();
  NavigIndexDb.SetName("CDNSMP");
  TCalibRequest block = {1, {46.80, -71.20}, 0, code4};
  EXPECT_EQ(NavigIndexDb.Load(InternalDb, 7, &block), 0);
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 20);
  DWORD current = 0;
  EXPECT_EQ(VsMemberAddr(INDEX_SCALE_FORMATS, &current, NavigIndexDb.Area(), NavigIndexDb.DbNumber()), 0);
  EXPECT_EQ(current, code4);

  block.latLong[0] = 46.8035;
  EXPECT_EQ(NavigIndexDb.Load(InternalDb, 7, &block), 32764);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text, "This territory is not covered.");
  EXPECT_FALSE(NavigIndexDb.IsOpen());
  EXPECT_FALSE(GetGeoContext()->IsValid());
}

// The index of a disc: "Vok" + two base-36 digits choosing the prefix + the rest of the identifier,
// chosen without a question; other identifiers ask for the INI file's index; no index offers the
// Navigation Index panel.
TEST_F(NavIndex, ChoiceAtStartup) {
  const std::string load = "Do you want to load\nthe navigation index \"CDNSMP\"?";
  const std::string panel =
      "In order to navigate on the main videodisc, the navigation index must be loaded using the "
      "\"Navigation Index\" control panel.\n\nProceed?";
  const std::string other =
      "The navigation index\"CDNSMP\" does not control the videodisc with the indentifier \"ABC\".";
  struct Case {
    const char* id;
    BOOL askIni;
    std::deque<int> answers;
    BOOL loaded;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"Vok00SMP", TRUE, {}, TRUE, {}},
      {"vok00smp", FALSE, {}, TRUE, {}},
      {"Vok04SMP", TRUE, {IDNO}, FALSE, {panel}},  // k = 4: no prefix
      {"Vok01SMP", TRUE, {IDNO}, FALSE, {panel}},  // F__SMP has no files: no message of them
      {"ABC", TRUE, {IDYES}, FALSE, {load, other}},
      {"ABC", TRUE, {IDNO, IDNO}, FALSE, {load, panel}},
      {"ABC", FALSE, {IDNO}, FALSE, {panel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + (c.askIni ? " ini" : ""));
    s_boxes.clear();
    s_answers = c.answers;
    WritePrivateProfileString("RaimaDataManager", "BD_Navig", "CDNSMP", "vok.ini");
    Player(0).SetDiscId(c.id);
    EXPECT_EQ(NavigIndexDb.ChooseAtStartup(InternalDb, c.askIni), c.loaded);
    std::vector<std::string> texts;
    for (const RecordedBox& b : s_boxes) texts.push_back(b.text);
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(NavigIndexDb.IsOpen(), c.loaded);
    EXPECT_EQ(GetGeoContext()->FrameNumber(), c.loaded ? 6 : -1);
    EXPECT_FALSE(NavigIndexDb.TestFlags(TNavigIndexDb::NoMissingMessage));
    NavigIndexDb.Close();
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    GetGeoContext()->SetMapSize(MAKELONG(696, 470));
  }
}

// The engine is given the index's file names only while they are still to be given.
TEST_F(NavIndex, FileNamesGivenToTheEngineOnce) {
  win::log::enable("vista");
  auto renames = [] {
    int n = 0;
    for (const std::string& l : win::log::lines("vista")) n += l.rfind("86", 0) == 0;
    win::log::clear("vista");
    return n;
  };
  win::log::clear("vista");
  ASSERT_TRUE(NavigIndexDb.CheckFiles(TRUE));
  EXPECT_EQ(renames(), 8);
  EXPECT_FALSE(NavigIndexDb.TestFlags(TNavigIndexDb::RenameFiles));
  ASSERT_TRUE(NavigIndexDb.CheckFiles(TRUE));
  EXPECT_EQ(renames(), 0);
  EXPECT_STREQ(NavigIndexDb.Name(), "CDNSMP");
  NavigIndexDb.SetIndexName("CDNSMP");
  ASSERT_TRUE(NavigIndexDb.CheckFiles(TRUE));
  EXPECT_EQ(renames(), 8);
  EXPECT_TRUE(s_boxes.empty());
}

// A cell whose frames are also on another disc: the disc of the navigation player decides which
// base frame the frame is counted from.
TEST_F(NavIndex, CellOnOtherDiscs) {
  ASSERT_EQ(NavigIndexDb.Load(InternalDb, 1), 0);
  VS_TASK* t = NavigIndexDb.Area();
  short db = NavigIndexDb.DbNumber();
  TNavPosition key = {300001, 2.0f, 0};
  ASSERT_EQ(VsKeyFind(NAVIG_CELL_NUMBER, &key, sizeof key, t, db), 0);
  DWORD cellAddress = 0;
  ASSERT_EQ(VsCurAddr(&cellAddress, t, db), 0);
  TNavigCell cell;
  ASSERT_EQ(VsRecRead(&cell, sizeof cell, t, db), 0);
  cell.discFlags = TNavigCell::OtherDiscs;
  ASSERT_EQ(VsRecWrite(&cell, sizeof cell, t, db), 0);
  TCellDisc other = {"Vok00SM2", 501, {}, cellAddress};
  ASSERT_EQ(VsRecCreate(CELL_DISC, &other, sizeof other, t, db), 0);

  double latLong[2] = {46.80, -71.20};
  TNavPosition p = {3, 2.0f, 0};
  EXPECT_EQ(NavigIndexDb.GoTo(latLong, 1, p, InternalDb, 12), 6);
  Player(0).SetDiscId("Vok00SM2");
  p.key = 3;
  EXPECT_EQ(NavigIndexDb.GoTo(latLong, 1, p, InternalDb, 12), 506);
  EXPECT_EQ(m_player->frame(), 506u);

  TNavigCell copy = cell;
  EXPECT_TRUE(NavigIndexDb.ResolveOtherDisc(cellAddress, copy, nullptr));
  EXPECT_STREQ(copy.disc, "Vok00SM2");
  EXPECT_EQ(copy.baseFrame, 501);
  Player(0).SetDiscId("Vok00XYZ");
  copy = cell;
  EXPECT_FALSE(NavigIndexDb.ResolveOtherDisc(cellAddress, copy, nullptr));
  short holder = -1;
  EXPECT_FALSE(NavigIndexDb.ResolveOtherDisc(cellAddress, copy, &holder));
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
}

}  // namespace

namespace {

// Dialog 129: the indexes of the directory, the one shown proposed with its title and territory;
// OK loads it, and stays open when the index does not control the disc; Cancel reloads the index
// shown before.
TEST_F(NavIndex, NavigationIndexDialog) {
  ASSERT_EQ(NavigIndexDb.Load(InternalDb, 7), 0);
  ASSERT_EQ(GetGeoContext()->FrameNumber(), 6);
  std::ofstream(Navig("OTHER.nx5")) << "";  // an index without its other files
  std::vector<std::string> listed;
  std::string title, territory, path;
  BOOL okEnabled = FALSE, stayed = FALSE;
  win::Script script;
  script
      .when([](const win::IdleInfo&) { return Dialog(129) != nullptr; },
            [&] {
              HWND d = Dialog(129);
              EXPECT_FALSE(NavigIndexDb.IsOpen());
              EXPECT_FALSE(GetGeoContext()->IsValid());
              int n = int(SendDlgItemMessage(d, 240, LB_GETCOUNT, 0, 0));
              for (int i = 0; i < n; ++i) {
                char text[32] = "";
                SendDlgItemMessage(d, 240, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                listed.push_back(text);
              }
              title = Text(d, 243);
              territory = Text(d, 244);
              path = Text(d, 241);
              okEnabled = IsWindowEnabled(GetDlgItem(d, IDOK));
              // The other index has no title: OK is disabled while it is selected.
              SendDlgItemMessage(d, 240, LB_SETCURSEL, 1, 0);
              SendMessage(d, WM_COMMAND, 240, MAKELPARAM(vok_handle_value(GetDlgItem(d, 240)), LBN_SELCHANGE));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
              EXPECT_EQ(Text(d, 243), "");
              SendDlgItemMessage(d, 240, LB_SETCURSEL, 0, 0);
              SendMessage(d, WM_COMMAND, 240, MAKELPARAM(vok_handle_value(GetDlgItem(d, 240)), LBN_SELCHANGE));
              // The disc in the player is not the index's: OK meets 32763 and the dialog stays.
              Player(0).SetDiscId("Vok00XYZ");
              SendMessage(d, WM_COMMAND, IDOK, 0);
              stayed = Dialog(129) != nullptr;
              Player(0).SetDiscId("Vok00SMP");
              SendMessage(d, WM_COMMAND, IDOK, 0);
            });
  TNavIndexDlg dlg(NavigIndexDb, InternalDb);
  EXPECT_EQ(dlg.Run(0), IDOK);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(listed, std::vector<std::string>({"CDNSMP", "OTHER"}));
  EXPECT_EQ(title, "Sample territory");
  EXPECT_EQ(territory, "Test area");
  EXPECT_EQ(path, "C:\\VOK\\NAVIG");
  EXPECT_TRUE(okEnabled);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text.rfind("The navigation index\"CDNSMP\" does not control", 0), 0u);
  EXPECT_TRUE(NavigIndexDb.IsOpen());
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 6);

  // Cancel: the index shown before is loaded again, without a move, and navigation resumes.
  s_boxes.clear();
  win::Script cancel;
  cancel.when([](const win::IdleInfo&) { return Dialog(129) != nullptr; },
              [&] { SendMessage(Dialog(129), WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(dlg.Run(0), IDCANCEL);
  EXPECT_TRUE(cancel.done());
  EXPECT_TRUE(NavigIndexDb.IsOpen());
  EXPECT_TRUE(GetGeoContext()->IsValid());
  EXPECT_EQ(GetGeoContext()->FrameNumber(), 6);
  EXPECT_TRUE(s_boxes.empty());
}

}  // namespace
