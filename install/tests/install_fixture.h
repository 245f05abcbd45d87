// An empty machine to install into: drive C: with only its Windows and system directories and
// WIN.INI, the diskettes of a manifest generated into disks/ (drive A: holds diskette 1, drive D:
// the whole set), the installer's resources as hInst, VW.DLL among the system's drivers, and
// Program Manager running. Dialogs are answered by a responder: one handler per dialog template,
// called each time that dialog is the innermost modal one and the loop goes idle.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "diskset.h"
#include "install.h"
#include "instfw.h"
#include "instres.h"
#include "vw/board.h"
#include "winplat/atom.h"
#include "winplat/clock.h"
#include "winplat/dde.h"
#include "winplat/dialog.h"
#include "winplat/dos_path.h"
#include "winplat/machine.h"
#include "winplat/module.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace fs = std::filesystem;

class InstallTest : public ::testing::Test {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/vok-install-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::create_directories(m_root / "C/WINDOWS/SYSTEM");
    fs::create_directories(m_root / "disks");
    fs::create_directories(m_root / "run");
    Write("C/WINDOWS/WIN.INI", "[intl]\r\nsThousand=.\r\nsDecimal=,\r\n");
    fs::path bin = std::getenv("VOK_BIN_DIR");
    for (const char* dll : {"INSTRES.DLL", "VW.DLL"})
      fs::copy_file(bin / dll, m_root / "C/WINDOWS/SYSTEM" / dll);
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.drives['C' - 'A'].free_bytes_override = 8 << 20;
    mc.drives['A' - 'A'].root = (m_root / "disks/DISK1").string();
    mc.drives['A' - 'A'].type = win::DriveType::Removable;
    mc.drives['D' - 'A'].root = (m_root / "disks").string();
    mc.windows_dir = "C:\\WINDOWS";
    mc.system_dir = "C:\\WINDOWS\\SYSTEM";
    mc.run_dir = (m_root / "run").string();
    mc.clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    win::reset_atoms();
    win::dos::reset_files();
    win::script_message_boxes(true);
    vw::reset_board();
    win::progman::reset();
    win::progman::set_launcher_dir("");
    win::progman::start();
    hInst = LoadLibrary("INSTRES.DLL");
    ASSERT_GE((UINT_PTR)hInst, 32u);
    ResetInstallState();
    m_responder = win::add_idle_step([this](const win::IdleInfo& info) { return Respond(info); });
  }
  void TearDown() override {
    win::remove_idle_step(m_responder);
    ResetInstallState();
    win::progman::reset();
    win::reset_modules();
    hInst = 0;
    win::reset_user();
    win::reset_dialogs();
    win::dos::reset_files();
    win::reset_machine();
    fs::remove_all(m_root);
  }

  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((m_root / rel).parent_path());
    std::ofstream(m_root / rel, std::ios::binary) << text;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(m_root / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& rel) const { return fs::exists(m_root / rel); }
  // The same through the machine's drives, by DOS path (names found without regard to case).
  std::string ReadDos(const std::string& dos) const {
    auto r = win::dos::resolve(dos);
    if (!r.ok() || !r.path.exists) return "(missing " + dos + ")";
    std::ifstream in(r.path.linux_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool ExistsDos(const std::string& dos) const {
    auto r = win::dos::resolve(dos);
    return r.ok() && r.path.exists;
  }

  // Writes the payload files a manifest names (under payload/) and generates the diskettes.
  void MakeDisks(const std::string& manifest, const std::map<std::string, std::string>& payloads) {
    for (const auto& [name, text] : payloads) Write("payload/" + name, text);
    mkdisks::Manifest m;
    ASSERT_EQ(mkdisks::parse_manifest(manifest, (m_root / "payload").string(), &m), "");
    ASSERT_EQ(mkdisks::write_disks(m, (m_root / "disks").string()), "");
  }
  // "Inserts" diskette n in drive A:.
  void Insert(int n) {
    win::dos::remap_drive(0, (m_root / ("disks/DISK" + std::to_string(n))).string());
  }

  // Handlers by dialog template: called with the dialog and how many times before (0 the first);
  // true when the handler ended the dialog (it is not called for it again).
  using Handler = std::function<bool(HWND dialog, int call)>;
  std::map<WORD, Handler> m_on;
  std::vector<WORD> m_seen;  // the dialogs met, in order

  // Presses a button at once (a posted press could be overtaken by the next idle pass).
  static void Press(HWND dialog, int id) { SendMessage(dialog, WM_COMMAND, WPARAM(id), 0); }
  static std::string ItemText(HWND dialog, int id) {
    char text[256] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  static std::string WindowText(HWND w) {
    char text[256] = "";
    GetWindowText(w, text, sizeof text);
    return text;
  }
  // The texts of the message boxes shown so far.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : win::message_boxes()) out.push_back(b.text);
    return out;
  }

  fs::path m_root;

 private:
  bool Respond(const win::IdleInfo& info) {
    if (!info.modal || !IsWindow(info.modal)) return false;
    WORD id = win::dialog_template_id(info.modal);
    auto it = m_on.find(id);
    if (it == m_on.end()) return false;
    for (auto c = m_calls.begin(); c != m_calls.end();)
      c = IsWindow(c->first) ? std::next(c) : m_calls.erase(c);
    auto [calls, first] = m_calls.try_emplace(info.modal, 0);
    if (first) m_seen.push_back(id);
    else if (calls->second < 0) return false;  // ended, not yet gone
    else ++calls->second;
    if (calls->second > 5) {
      ADD_FAILURE() << "dialog " << id << " does not end";
      EndDialog(info.modal, 0);
      return true;
    }
    if (it->second(info.modal, calls->second)) calls->second = -1;
    return true;
  }
  int m_responder = -1;
  std::map<HWND, int> m_calls;  // by dialog window: handler calls so far, -1 once ended
};
