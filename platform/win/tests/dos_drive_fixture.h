// A fresh temporary machine for the file tests: C: (and any further drives a test maps) are new
// directories under one temporary folder, removed afterwards; every file facility starts at power-on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "winplat/dos_path.h"
#include "winplat/machine.h"

class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vok-files-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_base = std::filesystem::canonical(tmpl);
    win::reset_machine();
    win::dos::reset_files();
    map_drive('C', "C");
  }

  void TearDown() override {
    win::dos::reset_files();
    win::reset_machine();
    std::error_code ec;
    std::filesystem::permissions(m_base, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_base, ec);
  }

  // Maps a drive letter to a new folder under the temporary base; returns its Linux path.
  std::string map_drive(char letter, const std::string& folder,
                        win::DriveType type = win::DriveType::Fixed) {
    std::filesystem::path root = m_base / folder;
    std::filesystem::create_directories(root);
    auto& d = win::machine_mut().drives[letter - 'A'];
    d.root = root.string();
    d.type = type;
    return d.root;
  }

  // Linux path of a file under the base ("C/VOK/X").
  std::string at(const std::string& rel) const { return (m_base / rel).string(); }

  void make_dir(const std::string& rel) { std::filesystem::create_directories(m_base / rel); }
  void make_file(const std::string& rel, const std::string& contents = "") {
    std::filesystem::create_directories((m_base / rel).parent_path());
    std::ofstream(m_base / rel, std::ios::binary) << contents;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(m_base / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path m_base;
};
