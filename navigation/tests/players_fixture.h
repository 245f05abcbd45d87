// A fresh machine for the player manager: the program's resources as hInst, BWCC for the dialogs,
// the drivers in the system directory, simulated players of the bench on the COM ports, the virtual
// clock running while a driver waits, and the message boxes recorded and answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "bench/bench.h"
#include "board.h"
#include "framewk.h"
#include "winbase.h"
#include "msgbuf.h"
#include "players.h"
#include "prefs.h"
#include "winplat/clock.h"
#include "winplat/comm.h"
#include "winplat/dialog.h"
#include "winplat/machine.h"
#include "winplat/module.h"
#include "winplat/testing.h"
#include "winplat/user.h"

// Builds a simulated machine in a temporary directory for each test. SetUp resets the simulated
// state, copies and loads the modules, then creates the bench and finally the player table; a test
// next adds players, writes their INI sections and calls Start. Message boxes go through
// RecordBox, which stores them in s_boxes and answers from s_answers, while dialogs are answered
// by scripts on idle. The static members outlive a test, so they are cleared between tests.
struct RecordedBox {
  std::string text, caption;
  UINT style;
};

class PlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/vok-players-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    std::filesystem::create_directories(m_root / "C/WINDOWS/SYSTEM");
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.windows_dir = "C:\\WINDOWS";
    mc.system_dir = mc.program_dir = "C:\\WINDOWS\\SYSTEM";
    mc.clock_mode = win::ClockMode::Virtual;
    mc.clock_auto = true;
    win::clock::reset_clock();
    win::comm::reset_comm();
    win::reset_user();
    win::reset_dialogs();
    std::filesystem::path bin(std::getenv("VOK_BIN_DIR"));
    for (const char* f : {"VOKRES.DLL", "BWCC.DLL", "NULLORA.DRV", "TALOMA.DRV", "TESMOR.DRV",
                          "TESSARY.DLL"})
      std::filesystem::copy_file(bin / f, m_root / "C/WINDOWS/SYSTEM" / f);
    hInst = LoadLibrary("VOKRES.DLL");
    ASSERT_GE((UINT_PTR)hInst, 32u);
    m_bench = std::make_unique<bench::Bench>();
    s_boxes.clear();
    s_answers.clear();
    // A window handle could come round again in the next test; a stale one would make AnswerId
    // ignore a new dialog.
    s_answered = nullptr;
    MessageBoxHook = RecordBox;
    Preferences.flags |= PF_DETECTCOM;
    SelectBoardModel("Bravado16", FALSE);
    m_table = std::make_unique<TPlayerTable>();
    // A plain alias of m_table: a test that replaces the table has to set this again.
    PlayerTable = m_table.get();
  }
  void TearDown() override {
    // The table goes first, while the ports, drivers and simulated players it closes still exist.
    m_table.reset();
    PlayerTable = 0;
    MessageBoxHook = 0;
    s_onBox = nullptr;
    DestroyAllWindows();
    win::comm::reset_comm();
    m_bench.reset();
    FreeLibrary(hInst);
    hInst = 0;
    win::reset_modules();
    win::reset_user();
    win::reset_machine();
    std::filesystem::remove_all(m_root);
  }

  // A simulated player of the model on the port, with a disc (an empty identifier: none).
  bench::Player& AddPlayer(const char* port, const char* model, const char* id = "Vok00SMP",
                           bool timeCode = false) {
    bench::PlayerConfig config;
    config.model = model;
    auto created = bench::Player::create(config);
    EXPECT_NE(created, nullptr) << model;
    created->load_disc(bench::Disc(id, 54000, timeCode));
    win::machine_mut().ports[port] = std::string("bench:") + model;
    // The bench takes ownership; the reference is good until TearDown resets m_bench.
    return m_bench->attach(port, std::move(created));
  }
  void SetIni(const char* section, const char* key, const char* value) {
    WritePrivateProfileString(section, key, value, "vok.ini");
  }
  void SetPlayerIni(const char* section, const char* model, const char* mode, const char* source,
                    const char* id = 0) {
    SetIni(section, "Modele", model);
    SetIni(section, "Mode", mode);
    SetIni(section, "SourceVideo", source);
    // Without an id the key is left as it was, not erased.
    if (id) SetIni(section, "IDDisque", id);
  }
  std::string Ini(const char* section, const char* key) {
    char buffer[64];
    // The default text tells a missing key from an empty one.
    GetPrivateProfileString(section, key, "<none>", buffer, sizeof buffer, "vok.ini");
    return buffer;
  }
  TPlayer& Player(short i) { return m_table->Player(i); }
  // Writes the players' keys as the main window does when it is destroyed.
  void SaveIni() {
    TIniNameTable names(hInst);
    ASSERT_TRUE(names.Loaded());
    m_table->SaveToIni(names);
  }

  static int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
    s_boxes.push_back({text ? text : "", caption ? caption : "", style});
    if (s_onBox) s_onBox(s_boxes.back());
    // s_onBox has run before the queue is looked at, so it may still push the answer to this very
    // box. With no answer queued, the low four bits of the style decide: MB_YESNO |
    // MB_ICONQUESTION is 0x24, masked to 4, giving IDYES; MB_ICONHAND alone masks to 0 and gives
    // IDOK.
    if (s_answers.empty()) return (style & 0xF) == MB_YESNO ? IDYES : IDOK;
    int a = s_answers.front();
    s_answers.pop_front();
    return a;
  }
  static HWND Dialog(WORD id) {
    HWND d = win::find_dialog_by_template(id);
    return IsWindow(d) ? d : nullptr;
  }
  static std::string Text(HWND dlg, int id) {
    char buffer[256] = "";
    if (dlg) GetDlgItemText(dlg, id, buffer, sizeof buffer);
    return buffer;
  }
  static std::string Caption(HWND w) {
    char buffer[64] = "";
    GetWindowText(w, buffer, sizeof buffer);
    return buffer;
  }
  // Answers dialog 108 with the text given (the proposal kept when null).
  static void AnswerId(win::Script& script, const char* text, std::string* proposal = nullptr,
                       std::string* label = nullptr, std::string* caption = nullptr) {
    // The step waits for a dialog 108 other than the last one answered, so two AnswerId calls in
    // one script serve two dialogs in turn and not the same one twice.
    script.when([](const win::IdleInfo&) {
                  HWND d = Dialog(108);
                  return d && d != s_answered;
                },
                [=] {
                  HWND d = Dialog(108);
                  // Marked before IDOK is sent, so that idle steps run while the dialog closes do
                  // not take it for a new one.
                  s_answered = d;
                  // The closure copied these pointers, so their targets must live until the script
                  // has run.
                  if (proposal) *proposal = Text(d, 210);
                  if (label) *label = Text(d, 220);
                  if (caption) *caption = Caption(d);
                  if (text) SetDlgItemText(d, 210, text);
                  SendMessage(d, WM_COMMAND, IDOK, 0);
                });
  }

  std::filesystem::path m_root;
  std::unique_ptr<bench::Bench> m_bench;
  std::unique_ptr<TPlayerTable> m_table;
  static inline std::vector<RecordedBox> s_boxes;
  static inline std::deque<int> s_answers;
  // Runs at each message box, before it is answered (the user acting meanwhile).
  static inline std::function<void(const RecordedBox&)> s_onBox;
  static inline HWND s_answered = nullptr;  // the last dialog 108 answered
};
