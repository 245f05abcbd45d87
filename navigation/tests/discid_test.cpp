// Disc identifiers kept complete and distinct, the disc looked up and loaded: dialogs 108, 143 and
// 123 driven by scripts, the questions answered through the message-box hook.
#include "appwnd.h"
#include "players_fixture.h"

namespace {

const char Main[] = "LecteurPrincipal";
const char Aux1[] = "LecteurAuxil_1";

class DiscIdTest : public PlayersTest {
 protected:
  // Main and Auxiliary 1 started on COM1 and COM2 with the identifiers the user confirms.
  void StartTwo(const char* mainModel, const char* mainId, const char* auxId) {
    SetPlayerIni(Main, mainModel, "COM1:96,n,8,1", "0", mainId);
    SetPlayerIni(Aux1, "Dummy", "COM2:96,n,8,1", "1", auxId);
    win::Script script;
    if (std::string(mainModel) == "Dummy") AnswerId(script, nullptr);
    AnswerId(script, nullptr);
    ASSERT_EQ(m_table->Start(), 0);
    ASSERT_TRUE(script.done());
    ASSERT_TRUE(Player(0).State(TPlayer::stReady));
    ASSERT_TRUE(Player(1).State(TPlayer::stReady));
    s_boxes.clear();
  }
};

// Both identifiers typed as ABC: dialog 143 asks which one to edit, and dialog 108 then refuses an
// identifier another player carries (in any case) before it takes a new one.
TEST_F(DiscIdTest, TwoTypedIdentifiersAskWhichOneToEdit) {
  AddPlayer("COM1", "Dummy");
  AddPlayer("COM2", "Dummy");
  StartTwo("Dummy", "ABC", "XYZ");
  Player(1).SetDiscId("ABC");
  std::string text, caption, one, two, proposal, label, idCaption;
  bool stayed = false;
  win::Script script;
  script
      .when([](const win::IdleInfo&) { return Dialog(143) != nullptr; },
            [&] {
              HWND d = Dialog(143);
              text = Text(d, 220);
              caption = Caption(d);
              one = Text(d, 221);
              two = Text(d, 222);
              SendMessage(d, WM_COMMAND, 222, 0);
            })
      .when([](const win::IdleInfo&) { return Dialog(108) != nullptr; },
            [&] {
              HWND d = Dialog(108);
              proposal = Text(d, 210);
              label = Text(d, 220);
              idCaption = Caption(d);
              SetDlgItemText(d, 210, " abc ");
              SendMessage(d, WM_COMMAND, IDOK, 0);
            })
      .then([&] {
        HWND d = Dialog(108);
        stayed = d != nullptr;
        SetDlgItemText(d, 210, "NEW1");
        SendMessage(d, WM_COMMAND, IDOK, 0);
      });
  m_table->CheckDiscIds(0, nullptr);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(caption, "Players");
  EXPECT_EQ(text,
            "Videodiscs read by the players Main and Auxiliary 1 have the same identifier.  Select "
            "one to be edited.");
  EXPECT_EQ(one, "Main");
  EXPECT_EQ(two, "Auxiliary 1");
  EXPECT_EQ(proposal, "ABC");
  EXPECT_EQ(label, "auxiliary 1.");
  EXPECT_EQ(idCaption, "Player - Auxiliary 1");
  EXPECT_TRUE(stayed);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text,
            "This identifier has already been given to the videodisc read by the player \"Main\".");
  EXPECT_EQ(s_boxes[0].caption, "Player - Auxiliary 1");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_ICONHAND));
  EXPECT_STREQ(Player(0).DiscId(), "ABC");
  EXPECT_STREQ(Player(1).DiscId(), "NEW1");
}

// The Main player reads Vok00A1X from its disc; Auxiliary 1 typed the same is told so and asked
// again, without dialog 143.
TEST_F(DiscIdTest, IdentifierReadFromTheDiscWins) {
  AddPlayer("COM1", "LDP-1450", "Vok00A1X");
  AddPlayer("COM2", "Dummy");
  StartTwo("Sony LDP-1450", "", "Other");
  Player(1).SetDiscId("Vok00A1X");
  std::string proposal;
  win::Script script;
  AnswerId(script, "Vok00A2Y", &proposal);
  m_table->CheckDiscIds(0, nullptr);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(Dialog(143), nullptr);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_NE(s_boxes[0].text.find("read by the player \"Main\""), std::string::npos);
  EXPECT_EQ(s_boxes[0].caption, "Player - Auxiliary 1");
  EXPECT_EQ(proposal, "Vok00A1X");
  EXPECT_STREQ(Player(0).DiscId(), "Vok00A1X");
  EXPECT_STREQ(Player(1).DiscId(), "Vok00A2Y");
  // Nothing left to settle: a second check asks nothing.
  m_table->CheckDiscIds(0, nullptr);
  EXPECT_EQ(s_boxes.size(), 1u);
}

// With only the Main player ready the user is asked whether to load the disc there: No leaves the
// player alone; Yes opens its tray, asks for the loading and takes the identifier expected.
TEST_F(DiscIdTest, EnsureDiscAsksForTheOnlyPlayer) {
  AddPlayer("COM1", "Dummy");
  SetPlayerIni(Main, "Dummy", "COM1:96,n,8,1", "0", "Vok00SMP");
  win::Script start;
  AnswerId(start, nullptr);
  ASSERT_EQ(m_table->Start(), 0);
  short changed = 7;
  EXPECT_EQ(m_table->EnsureDisc("Vok00SMP", TRUE, FALSE, &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(m_table->EnsureDisc("Vok00XYZ", FALSE, FALSE, &changed), -1);
  EXPECT_EQ(m_table->EnsureDisc("Vok00XYZ", TRUE, TRUE, &changed), -1);  // no auxiliary player
  EXPECT_TRUE(s_boxes.empty());

  s_answers = {IDNO};
  EXPECT_EQ(m_table->EnsureDisc("Vok00XYZ", TRUE, FALSE, &changed), -1);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text,
            "The videodisc with the identifier \"Vok00XYZ\" must be loaded in player Main.\n\n"
            "Proceed?");
  EXPECT_EQ(s_boxes[0].caption, "Player - Main");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL));
  EXPECT_TRUE(Player(0).State(TPlayer::stReady));
  EXPECT_STREQ(Player(0).DiscId(), "Vok00SMP");

  s_boxes.clear();
  s_answers = {IDYES, IDOK};
  EXPECT_EQ(m_table->EnsureDisc("Vok00XYZ", TRUE, FALSE, &changed), 0);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(s_boxes.size(), 2u);
  EXPECT_EQ(s_boxes[1].text, "Confirm the Vok00XYZ videodisc loading.");
  EXPECT_EQ(s_boxes[1].style, UINT(MB_OKCANCEL));
  EXPECT_TRUE(Player(0).State(TPlayer::stReady));
  EXPECT_STREQ(Player(0).DiscId(), "Vok00XYZ");

  // Cancelled: the player keeps its former identifier and nothing is loaded.
  s_boxes.clear();
  s_answers = {IDYES, IDCANCEL};
  EXPECT_EQ(m_table->EnsureDisc("Vok00QQQ", TRUE, FALSE, &changed), -1);
  EXPECT_EQ(changed, 0);
  EXPECT_STREQ(Player(0).DiscId(), "Vok00XYZ");
}

// With two ready players dialog 123 asks where to load the disc; a disc that turns out to carry
// another identifier than the one expected is not taken as loaded.
TEST_F(DiscIdTest, EnsureDiscLetsTheUserChooseThePlayer) {
  bench::Player& bp = AddPlayer("COM1", "LDP-1450", "Vok00SMP");
  AddPlayer("COM2", "Dummy");
  StartTwo("Sony LDP-1450", "", "Vok00B2");
  std::string text;
  BOOL enabled[3] = {FALSE, FALSE, TRUE};
  win::Script script;
  script.when([](const win::IdleInfo&) { return Dialog(123) != nullptr; },
              [&] {
                HWND d = Dialog(123);
                text = Text(d, 220);
                for (int i = 0; i < 3; ++i) enabled[i] = IsWindowEnabled(GetDlgItem(d, 221 + i));
                SendMessage(d, WM_COMMAND, 222, 0);
              });
  short changed = 0;
  EXPECT_EQ(m_table->EnsureDisc("Vok00C3", TRUE, FALSE, &changed), 1);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(text,
            "The videodisc with the identifier \"Vok00C3\" must be loaded.\nPoint out in which "
            "player.");
  EXPECT_TRUE(enabled[0]);
  EXPECT_TRUE(enabled[1]);
  EXPECT_FALSE(enabled[2]);
  EXPECT_EQ(changed, 1);
  EXPECT_STREQ(Player(1).DiscId(), "Vok00C3");

  // The Main player's tray opens, the user puts another disc in and confirms the one expected.
  s_boxes.clear();
  s_onBox = [&](const RecordedBox& b) {
    if (b.text.rfind("Confirm", 0) != 0) return;
    EXPECT_TRUE(bp.tray_open());
    bp.load_disc(bench::Disc("Vok00NEW", 54000, false));
    bp.set_tray_open(false);
  };
  win::Script choose;
  choose.when([](const win::IdleInfo&) { return Dialog(123) != nullptr; },
              [&] { SendMessage(Dialog(123), WM_COMMAND, 221, 0); });
  EXPECT_EQ(m_table->EnsureDisc("Vok00D4", TRUE, FALSE, &changed), -1);
  EXPECT_TRUE(choose.done());
  EXPECT_EQ(changed, 0);
  ASSERT_EQ(s_boxes.size(), 1u) << s_boxes[1].text;
  EXPECT_TRUE(Player(0).State(TPlayer::stReady | TPlayer::stIdRead));
  EXPECT_STREQ(Player(0).DiscId(), "Vok00NEW");
}

// A tray that does not open on the navigation player sends the user to the set-up of that player,
// preselected on its port, in start-up mode.
TEST_F(DiscIdTest, FailedTrayOpensThePlayerSetup) {
  bench::Player& bp = AddPlayer("COM1", "LDP-1450", "Vok00SMP");
  SetPlayerIni(Main, "Sony LDP-1450", "COM1:96,n,8,1", "0");
  ASSERT_EQ(m_table->Start(), 0);
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {}
  bp.add_fault({bench::FaultKind::Silence, 0, 0, "*"});  // the eject command
  EXPECT_EQ(m_table->EnsureDisc("Vok00XYZ", TRUE, FALSE), -1);
  ASSERT_EQ(s_boxes.size(), 2u);  // the question, then the driver's message
  EXPECT_EQ(s_boxes[1].caption, "Player - Main");
  EXPECT_FALSE(Player(0).State(TPlayer::stReady));
  bool posted = false;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
    if (m.message == WM_COMMAND && m.wParam == 1051) {
      posted = true;
      EXPECT_EQ(DWORD(m.lParam), 0xFFFF8000u);
    }
  EXPECT_TRUE(posted);
}

// Navigate > Main > Change Videodisc: the loading is confirmed without an identifier, and the user
// types the new disc's identifier, proposed the former one.
TEST_F(DiscIdTest, ChangeDiscCommandAsksTheNewIdentifier) {
  AddPlayer("COM1", "Dummy");
  SetPlayerIni(Main, "Dummy", "COM1:96,n,8,1", "0", "Vok00SMP");
  win::Script start;
  AnswerId(start, nullptr);
  ASSERT_EQ(m_table->Start(), 0);
  std::string proposal;
  win::Script script;
  AnswerId(script, "Vok00NEW", &proposal);
  TAppWindow app;
  ChangeMainDisc(app, 0);
  EXPECT_TRUE(script.done());
  // No index of the new disc is at hand: the start-up choice offers the Navigation Index panel.
  ASSERT_EQ(s_boxes.size(), 2u);
  EXPECT_EQ(s_boxes[1].text.rfind("In order to navigate on the main videodisc", 0), 0u);
  EXPECT_EQ(s_boxes[0].text, "Confirm the videodisc loading.");
  EXPECT_EQ(s_boxes[0].caption, "Player - Main");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_OK));
  EXPECT_EQ(proposal, "Vok00SMP");
  EXPECT_STREQ(Player(0).DiscId(), "Vok00NEW");
  EXPECT_TRUE(Player(0).State(TPlayer::stReady));
}

}  // namespace
