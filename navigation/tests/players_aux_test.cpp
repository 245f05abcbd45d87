// The auxiliary player panels, dialogs 136 and 141, against a simulated Auxiliary 1.
#include "auxpanel.h"
#include "players_fixture.h"
#include "quorlib.h"

namespace {

// Starts two simulated LDP-1450 players and opens each panel through its constructor, which
// returns once the dialog has closed. A win::Script therefore has to be in place before the panel
// is constructed: it waits for the dialog, copies what it shows into locals and sends the command
// that closes it. The checks then run on those locals, the panel's result and the simulated
// players.
const char Main[] = "LecteurPrincipal";
const char Aux1[] = "LecteurAuxil_1";

class AuxPanelTest : public PlayersTest {
 protected:
  // The base SetUp comes first because it creates m_root and the system directory the copies go
  // into; the copies must exist before LoadLibrary. A Win16 module handle below 32 is an error
  // code, hence the bound.
  void SetUp() override {
    PlayersTest::SetUp();
    std::filesystem::path bin(std::getenv("VOK_BIN_DIR"));
    for (const char* f : {"QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL"})
      std::filesystem::copy_file(bin / f, m_root / "C/WINDOWS/SYSTEM" / f);
    m_quorlib = LoadLibrary("QUORLIB.DLL");
    ASSERT_GE((UINT_PTR)m_quorlib, 32u);
  }
  void TearDown() override {
    // The classes go while m_quorlib still names its module; the base TearDown resets modules and
    // user state.
    for (const char* cls : {QL_ORDERBOX, QL_PUSHBUTTON, QL_RADIOBUTTON, QL_STATIC})
      UnregisterClass(cls, m_quorlib);
    PlayersTest::TearDown();
  }
  // Main and Auxiliary 1 as simulated LDP-1450 players on COM1 and COM2.
  void StartBoth() {
    m_main = &AddPlayer("COM1", "LDP-1450", "Vok00SMP");
    m_aux = &AddPlayer("COM2", "LDP-1450", "Vok00AUX");
    SetPlayerIni(Main, "Sony LDP-1450", "COM1:96,n,8,1", "0");
    SetPlayerIni(Aux1, "Sony LDP-1450", "COM2:96,n,8,1", "1");
    ASSERT_EQ(m_table->Start(), 0);
    ASSERT_TRUE(Player(1).State(TPlayer::stReady));
    // Parks Main at 640 with its picture selected, the state ControlPanelPlaysAClip expects to
    // find again after the panel has moved the video to player 1.
    ASSERT_EQ(Player(0).Call(TPlayer::opSearch, 640, 0), TPlayer::prOk);
    ASSERT_EQ(m_table->SelectVideo(0), 1);
  }
  // Packs WM_COMMAND the 16-bit way: the id alone in wParam, the control handle in the low word of
  // lParam and the notification code in its high word.
  static void Notify(HWND d, int id, WORD code) {
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(vok_handle_value(GetDlgItem(d, id)), code));
  }
  HINSTANCE m_quorlib = nullptr;
  bench::Player* m_main = nullptr;
  bench::Player* m_aux = nullptr;
};

// Both panels refuse to open while Auxiliary 1 is not ready.
TEST_F(AuxPanelTest, PanelsNeedAReadyAuxiliaryPlayer) {
  AddPlayer("COM1", "Dummy");
  SetPlayerIni(Main, "Dummy", "COM1:96,n,8,1", "0", "Vok00SMP");
  win::Script start;
  AnswerId(start, nullptr);
  ASSERT_EQ(m_table->Start(), 0);
  // Start-up boxes are dropped so that the count below covers the two panels alone.
  s_boxes.clear();
  win::Script script;
  script.when([](const win::IdleInfo&) { return Dialog(136) || Dialog(141); },
              [] { ADD_FAILURE() << "a panel opened"; });
  TAuxControlDlg control(0, 1200, 1500);
  TAuxSelectDlg select(0, 1200, 1500);
  EXPECT_EQ(control.GetResult(), 0);
  EXPECT_EQ(select.GetResult(), 0);
  ASSERT_EQ(s_boxes.size(), 2u);
  for (const RecordedBox& b : s_boxes) {
    EXPECT_EQ(b.text, "Le lecteur auxiliaire n'est pas initialis\xE9.");
    EXPECT_EQ(b.caption, "Erreur");
    EXPECT_EQ(b.style, UINT(MB_ICONHAND));
  }
}

// A clip 1200-1500 is searched and played; only the close button stays usable. Afterwards the Main
// player is shown again at the frame it had.
TEST_F(AuxPanelTest, ControlPanelPlaysAClip) {
  StartBoth();
  std::string edit;
  uint32_t frame = 0;
  bench::Motion motion = bench::Motion::Still;
  // -1 is no player index, so a script that never ran cannot pass the check for 1.
  short shown = -1;
  bool controlsOff = false, closeOn = false;
  win::Script script;
  script.when([](const win::IdleInfo&) { return Dialog(136) != nullptr; },
              [&] {
                HWND d = Dialog(136);
                edit = Text(d, 574);
                frame = m_aux->frame();
                motion = m_aux->motion();
                shown = m_table->VideoPlayer();
                controlsOff = true;
                for (int id : {563, 564, 565, 566, 567, 568, 569, 574})
                  controlsOff = controlsOff && !IsWindowEnabled(GetDlgItem(d, id));
                closeOn = IsWindowEnabled(GetDlgItem(d, IDOK));
                SendMessage(d, WM_COMMAND, IDOK, 0);
              });
  TAuxControlDlg dlg(0, 1200, 1500);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(dlg.GetResult(), 1);
  EXPECT_EQ(std::atol(edit.c_str()), 1200);  // the driver's frame text
  EXPECT_GE(frame, 1200u);
  EXPECT_EQ(motion, bench::Motion::Play);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(controlsOff);
  EXPECT_TRUE(closeOn);
  EXPECT_EQ(m_table->VideoPlayer(), 0);
  EXPECT_EQ(m_main->frame(), 640u);
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
}

// In dialog 141 "Fin :" searches the end frame, stepping forward updates its label, and OK hands
// both frames back.
TEST_F(AuxPanelTest, SelectPanelChoosesStartAndEnd) {
  StartBoth();
  std::string start, end, edit, endAfterStep;
  uint32_t atEnd = 0;
  win::Script script;
  script.when([](const win::IdleInfo&) { return Dialog(141) != nullptr; },
              [&] {
                HWND d = Dialog(141);
                start = Text(d, 573);
                end = Text(d, 572);
                edit = Text(d, 574);
                // CheckRadioButton changes the marks without notifying the dialog, so the click is
                // sent separately; that notification starts the search to 1500.
                CheckRadioButton(d, 570, 571, 570);
                Notify(d, 570, BN_CLICKED);
                atEnd = m_aux->frame();
                // One step forward from 1500 gives 1501, which the label shows and OK then returns
                // as endFrame; startFrame stays 1200.
                SendMessage(d, WM_COMMAND, 566, 0);
                endAfterStep = Text(d, 572);
                SendMessage(d, WM_COMMAND, IDOK, 0);
              });
  TAuxSelectDlg dlg(0, 1200, 1500);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(dlg.GetResult(), 1);
  EXPECT_EQ(std::atol(start.c_str()), 1200);
  EXPECT_EQ(end, "1500");
  EXPECT_EQ(std::atol(edit.c_str()), 1200);
  EXPECT_EQ(atEnd, 1500u);
  EXPECT_EQ(std::atol(endAfterStep.c_str()), 1501);
  EXPECT_EQ(dlg.startFrame, 1200);
  EXPECT_EQ(dlg.endFrame, 1501);
  EXPECT_EQ(m_aux->motion(), bench::Motion::Still);
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
}

}  // namespace
