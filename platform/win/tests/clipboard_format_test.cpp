// Registered clipboard formats are the machine's: every process of one run directory gets one number
// per name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/clipboard_formats.h"
#include "winplat/env.h"
#include "winplat/machine.h"

namespace fs = std::filesystem;

namespace {

class ClipboardFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vok-clipfmt-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    win::reset_machine();
    win::machine_mut().run_dir = (m_root / "run").string();  // made on first registration
    win::reset_clipboard_formats();
  }
  void TearDown() override {
    win::set_env(nullptr);
    win::reset_clipboard_formats();
    win::reset_machine();
    fs::remove_all(m_root);
  }
  std::string table_text() {
    std::ifstream in(m_root / "run" / "clipfmt.tbl", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string name_of(UINT format) {
    char buf[300] = "?";
    int n = GetClipboardFormatName(format, buf, sizeof buf);
    return n ? std::string(buf) : std::string();
  }

  fs::path m_root;
};

TEST_F(ClipboardFormats, NumbersAreKeptInTheRunDirectoryAndOutliveTheProcess) {
  UINT frame = RegisterClipboardFormat("CF_CARTOFRAME");
  UINT param = RegisterClipboardFormat("CF_CARTOPARAM");
  EXPECT_EQ(frame, 0xC000u);
  EXPECT_EQ(param, 0xC001u);
  EXPECT_EQ(RegisterClipboardFormat("cf_cartoframe"), frame);
  EXPECT_EQ(name_of(frame), "CF_CARTOFRAME");  // the first spelling
  EXPECT_EQ(table_text(), "CF_CARTOFRAME\nCF_CARTOPARAM\n");

  // A later process reads the same numbers, by name and by number.
  win::reset_clipboard_formats();
  EXPECT_EQ(name_of(param), "CF_CARTOPARAM");
  EXPECT_EQ(name_of(0xC002), "");
  EXPECT_EQ(RegisterClipboardFormat("CF_CartoFrame"), frame);
  EXPECT_EQ(RegisterClipboardFormat("CF_VIDEOFILE"), 0xC002u);

  // What another process appends is seen without registering it here.
  std::ofstream(m_root / "run" / "clipfmt.tbl", std::ios::app) << "CF_OTHER\n";
  EXPECT_EQ(name_of(0xC003), "CF_OTHER");
  EXPECT_EQ(RegisterClipboardFormat("cf_other"), 0xC003u);
}

TEST_F(ClipboardFormats, RefusedNamesAndFailuresGiveZero) {
  for (const char* name : {"", "#12", "#0", "two\nlines", "cr\r"})
    EXPECT_EQ(RegisterClipboardFormat(name), 0u) << name;
  EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);
  EXPECT_EQ(RegisterClipboardFormat(std::string(256, 'x').c_str()), 0u);
  EXPECT_EQ(RegisterClipboardFormat(std::string(255, 'x').c_str()), 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("#"), 0xC001u);  // not an integer atom
  EXPECT_EQ(name_of(CF_TEXT), "");

  // A table that cannot be written registers nothing and keeps what it had.
  win::FaultEnv faults(win::posix_env());
  faults.fail_open_substring = "clipfmt";
  win::set_env(&faults);
  win::reset_clipboard_formats();
  EXPECT_EQ(RegisterClipboardFormat("CF_NEW"), 0u);
  win::set_env(nullptr);
  EXPECT_EQ(table_text(), std::string(255, 'x') + "\n#\n");

  // A half-written last line is not an entry, and the next registration replaces it.
  std::ofstream(m_root / "run" / "clipfmt.tbl", std::ios::app) << "CF_HA";
  win::reset_clipboard_formats();
  EXPECT_EQ(name_of(0xC002), "");
  EXPECT_EQ(RegisterClipboardFormat("CF_NEW"), 0xC002u);
  EXPECT_EQ(table_text(), std::string(255, 'x') + "\n#\nCF_NEW\n");
}

TEST_F(ClipboardFormats, ProcessesRegisteringAtOnceAgree) {
  // Each child registers the same names in its own order and writes "name=number" lines.
  constexpr int kChildren = 4, kNames = 12;
  std::vector<pid_t> pids;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = ::fork();
    if (pid == 0) {
      win::reset_clipboard_formats();
      std::ofstream out(m_root / ("child" + std::to_string(c)));
      for (int i = 0; i < kNames; ++i) {
        int n = (i * (2 * c + 1) + c) % kNames;
        std::string name = "CF_N" + std::to_string(n);
        out << name << "=" << RegisterClipboardFormat(name.c_str()) << "\n";
      }
      out.close();
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  std::set<std::string> lines;
  for (int c = 0; c < kChildren; ++c) {
    std::ifstream in(m_root / ("child" + std::to_string(c)));
    for (std::string line; std::getline(in, line);) lines.insert(line);
  }
  std::set<UINT> numbers;
  for (int n = 0; n < kNames; ++n) {
    std::string name = "CF_N" + std::to_string(n);
    UINT mine = RegisterClipboardFormat(name.c_str());
    EXPECT_GE(mine, 0xC000u);
    EXPECT_LT(mine, 0xC000u + kNames);
    numbers.insert(mine);
    EXPECT_TRUE(lines.count(name + "=" + std::to_string(mine))) << name;
  }
  EXPECT_EQ(numbers.size(), size_t(kNames));
  EXPECT_EQ(lines.size(), size_t(kNames));  // no child saw another number for a name
}

}  // namespace
