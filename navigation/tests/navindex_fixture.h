// The sample machine's internal base and index CDNSMP (with its navigation library) in C:\VOK\NAVIG
// of a fresh machine, the base task and the internal base open, a simulated LDP-1450 on COM1 playing
// the sample disc as the Main player, and a map window object with the sample's placement.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "dbui.h"
#include "geocontext.h"
#include "players_fixture.h"
#include "vista/vista.h"
#include "winplat/log.h"

class NavIndexTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    std::filesystem::path sample =
        std::filesystem::path(std::getenv("VOK_BIN_DIR")).parent_path() / "machine/drives/C/VOK/NAVIG";
    ASSERT_TRUE(std::filesystem::exists(sample / "CDNSMP.DLL")) << "no sample machine";
    std::filesystem::create_directories(m_root / "C/VOK");
    std::filesystem::copy(sample, m_root / "C/VOK/NAVIG", std::filesystem::copy_options::recursive);
    setenv("VOK_VISTA_USERS", (m_root / "users").c_str(), 1);
    m_player = &AddPlayer("COM1", "LDP-1450");
    SetPlayerIni("LecteurPrincipal", "Sony LDP-1450", "COM1:96,n,8,1", "0", "Vok00SMP");
    ASSERT_EQ(m_table->Start(), 0);
    ASSERT_STREQ(Player(0).DiscId(), "Vok00SMP");
    m_map.SetPlacement({0, 0, 698, 472});
    CartoWnd = &m_map;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    GetGeoContext()->SetMapSize(MAKELONG(696, 470));
    InternalDb.SetName("naviginf");
    InternalDb.SetDirectory("C:\\VOK\\NAVIG");
    NavigIndexDb.SetDirectory("C:\\VOK\\NAVIG");
    NavigIndexDb.SetIndexName("CDNSMP");
    ASSERT_EQ(BaseTask.Open(), 0);
    ASSERT_EQ(InternalDb.Open("o"), 0);
    DbUi.messageBox = RecordBox;
    s_boxes.clear();
  }
  void TearDown() override {
    NavigIndexDb.Close();
    NavigIndexDb.SetName("");
    NavigIndexDb.flags = 0;
    NavigIndexDb.player = 0;
    InternalDb.FreeCalibrations();
    InternalDb.flags = 0;
    BaseTask.Close();
    BaseTask.SetNames("", "");
    InternalDb.SetDirectory("");
    NavigIndexDb.SetDirectory("");
    InternalDb.ResetSearch();
    CartoWnd = 0;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    win::log::reset();
    ResetDbUi();
    PlayersTest::TearDown();
  }
  std::filesystem::path Navig(const char* file) const { return m_root / "C/VOK/NAVIG" / file; }
  TGeoContextRecord& Context() { return *CurrentContext; }
  // Opens the index with its library, without moving: 0 or Load's code.
  int OpenIndex() { return NavigIndexDb.Load(InternalDb, 1); }

  TCartoWnd m_map;
  bench::Player* m_player = nullptr;
};
