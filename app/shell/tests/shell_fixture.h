// A fresh machine in a temporary directory with the program's resources loaded as hInst.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

#include "framewk.h"
#include "winplat/machine.h"
#include "winplat/module.h"

// A fixture that extends this one calls this SetUp first and this TearDown last, since its own
// files and libraries live on the machine set up here.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array.
    char tmpl[] = "/tmp/vok-shell-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    std::filesystem::create_directories(m_root / "C/WINDOWS/SYSTEM");
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.windows_dir = "C:\\WINDOWS";
    mc.system_dir = "C:\\WINDOWS\\SYSTEM";
    mc.program_dir = "C:\\WINDOWS\\SYSTEM";
    // The copy has to be in the system directory before LoadLibrary looks for it.
    std::filesystem::copy_file(std::filesystem::path(std::getenv("VOK_BIN_DIR")) / "VOKRES.DLL",
                               m_root / "C/WINDOWS/SYSTEM/VOKRES.DLL");
    hInst = LoadLibrary("VOKRES.DLL");
    ASSERT_GE((UINT_PTR)hInst, 32u);
  }
  void TearDown() override {
    // The library goes first, while the machine and its drive still exist.
    FreeLibrary(hInst);
    hInst = 0;
    win::reset_machine();
    std::filesystem::remove_all(m_root);
  }
  // Replaces the whole file; binary mode keeps the \r\n line ends exactly as given.
  void Write(const char* rel, const std::string& text) {
    std::ofstream(m_root / "C" / rel, std::ios::binary) << text;
  }
  std::string Read(const char* rel) {
    std::ifstream in(m_root / "C" / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path m_root;
};
