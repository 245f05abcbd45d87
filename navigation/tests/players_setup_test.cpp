// Dialog 135 driven by scripts: the start-up set-up of a Main player without model, refused
// sources and ports, Auxiliary 1 made the Main player itself, and a change that reopens nothing.
#include "players_fixture.h"
#include "plsetup.h"

namespace {

const char Main[] = "LecteurPrincipal";

class SetupTest : public PlayersTest {
 protected:
  static void Notify(HWND d, int id, WORD code) {
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(vok_handle_value(GetDlgItem(d, id)), code));
  }
  static void Click(HWND d, int id) { Notify(d, id, BN_CLICKED); }
  static void SetSource(HWND d, const char* text) {
    SetDlgItemText(d, 188, text);
    Notify(d, 188, EN_KILLFOCUS);
  }
  static void SelectModel(HWND d, int index, WORD code) {
    SendDlgItemMessage(d, 183, LB_SETCURSEL, WPARAM(index), 0);
    Notify(d, 183, code);
  }
  static std::string SelectedModel(HWND d) {
    char text[64] = "";
    LRESULT sel = SendDlgItemMessage(d, 183, LB_GETCURSEL, 0, 0);
    if (sel >= 0) SendDlgItemMessage(d, 183, LB_GETTEXT, WPARAM(sel), (LPARAM)text);
    return text;
  }
  static int Checked(HWND d, int first, int last) {
    for (int id = first; id <= last; ++id)
      if (IsDlgButtonChecked(d, id)) return id;
    return 0;
  }
  static void OnDialog(win::Script& script, std::function<void(HWND)> act) {
    script.when([](const win::IdleInfo&) { return Dialog(135) != nullptr; },
                [act] { act(Dialog(135)); });
  }
  // The Main player started as the Dummy on COM1 with video source 0.
  void StartDummy() {
    AddPlayer("COM1", "Dummy");
    AddPlayer("COM2", "Dummy");
    SetPlayerIni(Main, "Dummy", "COM1:96,n,8,1", "0", "Vok00SMP");
    win::Script script;
    AnswerId(script, nullptr);
    ASSERT_EQ(m_table->Start(), 0);
    s_boxes.clear();
  }
  size_t Opens(int port) {
    size_t n = 0;
    for (const auto& e : win::comm::traffic(port)) n += e.kind == win::comm::TrafficKind::Open;
    return n;
  }
};

// At start-up without a Main model the dialog proposes the LD-V8000; the user picks the Dummy on
// COM1, and the player is opened and asked its identifier. Cancel without a ready Main player asks
// first, and ends the program when confirmed.
TEST_F(SetupTest, StartupModeSetsUpTheMainPlayer) {
  AddPlayer("COM1", "Dummy");
  SetPlayerIni(Main, "Aucun", "COM1:96,n,8,1", "0");
  s_answers = {IDYES};
  ASSERT_EQ(m_table->Start(), 1);
  EXPECT_FALSE(Player(0).State(TPlayer::stReady));
  s_boxes.clear();

  std::string proposed, caption;
  int port = 0, aux2Enabled = 1, noneFirst = 1;
  win::Script script;
  OnDialog(script, [&](HWND d) {
    caption = Caption(d);
    proposed = SelectedModel(d);
    port = Checked(d, 184, 187);
    aux2Enabled = IsWindowEnabled(GetDlgItem(d, 182));
    char first[32] = "";
    SendDlgItemMessage(d, 183, LB_GETTEXT, 0, (LPARAM)first);
    noneFirst = std::string(first) == "Aucun";
    SelectModel(d, 12, LBN_KILLFOCUS);  // Dummy, row 13 (no "Aucun" for the Main player)
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  AnswerId(script, "Vok00SMP");
  TPlayerSetupDlg dlg(0, LONG(0xFFFF0000));
  EXPECT_TRUE(script.done());
  EXPECT_EQ(dlg.GetResult(), 0);
  EXPECT_EQ(caption, "Videodisc Player - Parameters");
  EXPECT_EQ(proposed, "Pioneer\t\tLD-V8000");
  EXPECT_EQ(port, 184);
  EXPECT_FALSE(aux2Enabled);
  EXPECT_FALSE(noneFirst);
  EXPECT_TRUE(Player(0).State(TPlayer::stReady));
  EXPECT_EQ(Player(0).Model(), 13);
  EXPECT_EQ(Player(0).PortId(), 0);
  EXPECT_STREQ(Player(0).DiscId(), "Vok00SMP");
  // The navigation index is chosen afterwards; the players themselves said nothing.
  for (const RecordedBox& b : s_boxes) EXPECT_EQ(b.caption.find("Player"), std::string::npos) << b.text;

  // Again without a ready Main player: Cancel asks; OK keeps the dialog, Cancel ends it with -1.
  m_table = std::make_unique<TPlayerTable>();
  PlayerTable = m_table.get();
  s_answers = {IDYES};
  ASSERT_EQ(m_table->Start(), 1);
  s_boxes.clear();
  s_answers = {IDOK, IDCANCEL};
  bool stayed = false;
  win::Script cancel;
  OnDialog(cancel, [&](HWND d) {
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    stayed = Dialog(135) != nullptr;
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  TPlayerSetupDlg again(0, LONG(0xFFFF0000));
  EXPECT_EQ(again.GetResult(), -1);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(s_boxes.size(), 2u);
  EXPECT_EQ(s_boxes[0].text.substr(s_boxes[0].text.size() - 13), "must be open!");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_OKCANCEL | MB_ICONINFORMATION));
  EXPECT_FALSE(Player(0).State(TPlayer::stReady));
}

// A source of 3 is refused before any player is touched; Cancel then leaves the players as they
// were (result 1).
TEST_F(SetupTest, SourceOutOfRangeIsRefused) {
  StartDummy();
  bool stayed = false;
  win::Script script;
  OnDialog(script, [&](HWND d) {
    SetSource(d, "3");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    stayed = Dialog(135) != nullptr;
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  size_t opens = Opens(0);
  TPlayerSetupDlg dlg(0, 0);
  EXPECT_EQ(dlg.GetResult(), 1);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text,
            "The video source number (boardBravado16) must be set between  0 (min) and 2 (max).");
  EXPECT_EQ(s_boxes[0].caption, "Player - Main");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_ICONINFORMATION));
  EXPECT_TRUE(Player(0).State(TPlayer::stReady));
  EXPECT_EQ(Player(0).VideoSource(), 0);
  EXPECT_EQ(Opens(0), opens);
}

// Changing only the video source reopens no port; the identifiers are confirmed afterwards.
TEST_F(SetupTest, SourceChangeKeepsThePortOpen) {
  StartDummy();
  win::Script script;
  OnDialog(script, [&](HWND d) {
    SetSource(d, "1");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  std::string proposal;
  AnswerId(script, nullptr, &proposal);
  size_t opens = Opens(0);
  TPlayerSetupDlg dlg(0, 0);
  EXPECT_EQ(dlg.GetResult(), 0);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(proposal, "Vok00SMP");
  EXPECT_EQ(Opens(0), opens);
  EXPECT_TRUE(Player(0).State(TPlayer::stReady));
  EXPECT_EQ(Player(0).VideoSource(), 1);
}

// Auxiliary 1 on the Main player's port with another source is refused; set exactly like the Main
// player it becomes the Main player itself, opening no second port; on COM2 it is a player of its own.
TEST_F(SetupTest, AuxiliaryOneSharesOrConflicts) {
  StartDummy();
  std::string conflict;
  int aux1Port = 0;
  win::Script script;
  OnDialog(script, [&](HWND d) {
    Click(d, 181);
    SelectModel(d, 13, LBN_SELCHANGE);  // "Aucun" heads the list: Dummy is line 13
    aux1Port = Checked(d, 184, 187);
    Click(d, 184);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    conflict = s_boxes.empty() ? "" : s_boxes.back().text;
    SetSource(d, "0");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  AnswerId(script, nullptr);
  size_t opens = Opens(0);
  TPlayerSetupDlg dlg(0, 0);
  EXPECT_EQ(dlg.GetResult(), 0);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(aux1Port, 185);  // the first port no player uses
  EXPECT_EQ(conflict, "The same communication port has been selected for players Main and Auxiliary 1!");
  ASSERT_GE(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].caption, "Players");
  EXPECT_TRUE(m_table->Flags() & TPlayerTable::tfAux1IsMain);
  EXPECT_TRUE(Player(1).State(TPlayer::stReady));
  EXPECT_EQ(Player(1).PortId(), 0);
  EXPECT_STREQ(Player(1).DiscId(), "Vok00SMP");
  EXPECT_EQ(Opens(0), opens);
  EXPECT_EQ(Opens(1), 0u);

  // Moved to COM2 with source 1: detached from the Main player and opened on its own port.
  win::Script own;
  OnDialog(own, [&](HWND d) {
    Click(d, 181);
    Click(d, 185);
    SetSource(d, "1");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  AnswerId(own, nullptr);
  AnswerId(own, "Vok00B2");
  TPlayerSetupDlg second(0, 0);
  EXPECT_EQ(second.GetResult(), 0);
  EXPECT_FALSE(m_table->Flags() & TPlayerTable::tfAux1IsMain);
  EXPECT_TRUE(Player(0).State(TPlayer::stReady));
  EXPECT_EQ(Player(0).PortId(), 0);
  EXPECT_TRUE(Player(1).State(TPlayer::stReady));
  EXPECT_EQ(Player(1).PortId(), 1);
  EXPECT_STREQ(Player(1).DiscId(), "Vok00B2");
}

}  // namespace
