// A fresh machine in a temporary directory: drive C, the Windows directory, the program's resources
// as hInst, and empty databases made from the built dictionaries.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "database.h"
#include "dbconst.h"
#include "dbschema.h"
#include "dbui.h"
#include "spatial.h"
#include "framewk.h"
#include "vista/vista.h"
#include "winplat/env.h"
#include "winplat/machine.h"

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vok-db-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    std::filesystem::create_directories(m_root / "C/WINDOWS/SYSTEM");
    setenv("VOK_VISTA_USERS", (m_root / "users").c_str(), 1);
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.windows_dir = "C:\\WINDOWS";
    mc.system_dir = "C:\\WINDOWS\\SYSTEM";
    mc.program_dir = "C:\\VOK";
    std::filesystem::create_directories(m_root / "C/VOK");
    // The program's module lives in its installation directory C:\VOK.
    std::filesystem::copy_file(BinDir() / "VOKRES.DLL", m_root / "C/VOK/VOKRES.DLL");
    hInst = LoadLibrary("VOKRES.DLL");
    ASSERT_GE((UINT_PTR)hInst, 32u);
  }
  void TearDown() override {
    UserTask.Close();
    BaseTask.Close();
    UserTask.SetNames("", "");
    BaseTask.SetNames("", "");
    for (TDatabase* db : {(TDatabase*)&UserDb, (TDatabase*)&InternalDb, (TDatabase*)&NavigIndexDb}) {
      db->SetDirectory("");
    }
    InternalDb.ResetSearch();
    FreeQueryCells();
    ResetDbUi();
    FreeLibrary(hInst);
    hInst = 0;
    win::reset_machine();
    win::set_env(nullptr);
    unsetenv("VOK_VISTA_USERS");
    std::filesystem::remove_all(m_root);
  }

  static std::filesystem::path BinDir() {
    const char* d = std::getenv("VOK_BIN_DIR");
    return d ? d : "";
  }

  // Creates an empty database of the schema in C:\<rel> (a Linux directory of the drive), with
  // the dictionary written by the build; returns the Linux directory.
  std::string MakeBase(const std::string& rel, const vista::Schema& schema) {
    std::filesystem::path dir = m_root / "C" / rel;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(vista::create_database(dir.string(), schema));
    std::filesystem::copy_file(BinDir() / "dict" / (schema.name + ".dbd"),
                               dir / (schema.name + ".dbd"),
                               std::filesystem::copy_options::overwrite_existing);
    // An index opened under its dictionary's name also needs its navigation library's file.
    if (schema.name == "NavigNDX") std::ofstream(dir / "NavigNDX.dll");
    return dir.string();
  }
  // The user base in C:\VOK\DB, opened "x" through its document in the user task; with root, its
  // ROOT record (datum 1).
  void OpenUserBase(bool root = true) {
    MakeBase("VOK/DB", UserBaseSchema());
    ASSERT_EQ(UserTask.Open(), 0);
    UserDb.SetName("usr_db");
    ASSERT_TRUE(UserDb.SetDirectory("C:\\VOK\\DB"));
    ASSERT_EQ(UserDb.Open("x"), 0);
    if (root) {
      uint8_t rec[16] = {1, 0, 'R', 'O', 'O', 'T'};
      ASSERT_EQ(VsRecCreate(SAVED_LIST, rec, sizeof rec, UserDb.Area(), UserDb.DbNumber()), 0);
    }
  }
  VS_TASK* T() { return UserDb.Area(); }
  short N() { return UserDb.DbNumber(); }
  uint32_t Cur() {
    uint32_t a = 0;
    return VsCurAddr(&a, T(), N()) == 0 ? a : 0;
  }

  void Remove(const std::string& rel) { std::filesystem::remove(m_root / "C" / rel); }
  bool Exists(const std::string& rel) { return std::filesystem::exists(m_root / "C" / rel); }

  std::filesystem::path m_root;
};

// The message boxes shown since the last Clear.
struct ShownBox {
  std::string text, caption;
  UINT style;
};
inline std::vector<ShownBox>& ShownBoxes() {
  static std::vector<ShownBox> boxes;
  return boxes;
}
inline int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  ShownBoxes().push_back({text, caption, style});
  return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
}
