// The player manager against real drivers and the bench's simulated players: start-up from the INI
// sections, the INI written back, the call path and a failing operation, the model table.
#include "players_fixture.h"

namespace {

const char Main[] = "LecteurPrincipal";
const char Aux1[] = "LecteurAuxil_1";
const char Aux2[] = "LecteurAuxil_2";

// The Dummy gives no identifier: the user confirms the one the INI file proposes. Only the Main
// player is configured; the auxiliary players stay closed.
TEST_F(PlayersTest, DummyOnCom1StartsWithTheIdentifierTheUserConfirms) {
  AddPlayer("COM1", "Dummy");
  SetPlayerIni(Main, "Dummy", "COM1:96,n,8,1", "0", "Vok00SMP");
  std::string proposal, label, caption;
  win::Script script;
  AnswerId(script, nullptr, &proposal, &label, &caption);
  EXPECT_EQ(m_table->Start(), 0);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(proposal, "Vok00SMP");
  EXPECT_EQ(label, "Main.");
  EXPECT_EQ(caption, "Player - Main");
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;

  TPlayer& p = Player(0);
  EXPECT_TRUE(p.State(TPlayer::stReady));
  EXPECT_FALSE(p.State(TPlayer::stIdRead));
  EXPECT_STREQ(p.DiscId(), "Vok00SMP");
  EXPECT_EQ(p.Model(), 13);
  EXPECT_EQ(p.PortId(), 0);
  EXPECT_EQ(p.PortFromState(), 0);
  EXPECT_EQ(p.FreezeDelay(), 0);
  EXPECT_EQ(p.DiscFlags(), 0);
  for (short i : {1, 2}) {
    EXPECT_FALSE(Player(i).State(TPlayer::stReady)) << i;
    EXPECT_EQ(Player(i).PortId(), PLAYER_NOPORT) << i;
    EXPECT_EQ(Player(i).VideoSource(), i);
  }
  // The simulated player is silent: every operation succeeds without a byte on the line.
  EXPECT_EQ(p.Call(TPlayer::opSearch, 1859, 0), TPlayer::prOk);
  EXPECT_TRUE(win::comm::traffic_bytes(0, win::comm::TrafficKind::Out).empty());
  EXPECT_EQ(m_table->SelectVideo(0), 1);
  EXPECT_EQ(m_table->SelectVideo(1), 0);

  SaveIni();
  EXPECT_EQ(Ini(Main, "Modele"), "Dummy");
  EXPECT_EQ(Ini(Main, "Mode"), "COM1:96,n,8,1");
  EXPECT_EQ(Ini(Main, "SourceVideo"), "0");
  EXPECT_EQ(Ini(Main, "IDDisque"), "Vok00SMP");
  EXPECT_EQ(Ini(Aux1, "Modele"), "<none>");
  EXPECT_EQ(Ini(Aux2, "Mode"), "<none>");
}

// A simulated LDP-1450 reads its identifier from the disc: no question; searches reach the player;
// a failing search shows its message and leaves the player closed, after which calls fail silently.
TEST_F(PlayersTest, Ldp1450StartsSearchesAndIsClosedByAFailedOperation) {
  bench::Player& bp = AddPlayer("COM1", "LDP-1450", "Vok00A1X");
  SetPlayerIni(Main, "Sony LDP-1450", "COM1:96,n,8,1", "0", "Other");
  ASSERT_EQ(m_table->Start(), 0);
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
  TPlayer& p = Player(0);
  EXPECT_TRUE(p.State(TPlayer::stReady | TPlayer::stIdRead) ==
              (TPlayer::stReady | TPlayer::stIdRead));
  EXPECT_STREQ(p.DiscId(), "Vok00A1X");
  EXPECT_EQ(p.FreezeDelay(), 3);
  EXPECT_EQ(m_table->FindDisc("vok00a1x"), 0);

  EXPECT_EQ(p.Call(TPlayer::opSearch, 1859, 0), TPlayer::prOk);
  EXPECT_EQ(bp.frame(), 1859u);
  char text[16] = "";
  WORD length = 0;
  EXPECT_EQ(p.Call(TPlayer::opReadFrame, (ULONG_PTR)text, (ULONG_PTR)&length), TPlayer::prOk);
  EXPECT_EQ(std::atol(text), 1859);

  bp.add_fault({bench::FaultKind::Silence, 0, 0, ""});
  BYTE port = 0x77;
  EXPECT_EQ(p.Call(TPlayer::opSearch, 2000, 0, &port), TPlayer::prReadFailed);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text, "Unable to read the player's response to the last command.");
  EXPECT_EQ(s_boxes[0].caption, "Player - Main");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_ICONINFORMATION));
  EXPECT_EQ(port, 0);
  EXPECT_FALSE(p.State(TPlayer::stReady | TPlayer::stIdRead));
  EXPECT_EQ(p.PortId(), PLAYER_NOPORT);
  EXPECT_STREQ(p.DiscId(), "");
  EXPECT_FALSE(p.HasDriver());
  EXPECT_EQ(OpenComm("COM1", 0, 0), IE_MEMORY);  // present and free again
  bp.clear_faults();
  EXPECT_EQ(p.Call(TPlayer::opSearch, 1859, 0), TPlayer::prWriteFailed);
  EXPECT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(m_table->FindDisc("Vok00A1X"), -1);
}

// On a time-code disc the frame arguments carry bit 31, so that the driver sends time codes: the
// player then reaches the frame asked for.
TEST_F(PlayersTest, TimeCodeDiscsAreSearchedByFrame) {
  bench::Player& bp = AddPlayer("COM1", "LDP-1450", "Vok00SMP", true);
  SetPlayerIni(Main, "Sony LDP-1450", "COM1:96,n,8,1", "0");
  ASSERT_EQ(m_table->Start(), 0);
  TPlayer& p = Player(0);
  ASSERT_TRUE(p.IsTimeCodeDisc());
  EXPECT_EQ(p.MarkTimeCode(1859), 0x80000000UL | 1859);
  EXPECT_EQ(p.Call(TPlayer::opSearch, 1859, 0), TPlayer::prOk);
  EXPECT_EQ(bp.frame(), 1859u);
  EXPECT_EQ(p.Call(TPlayer::opPlay, ULONG_PTR(-1), 0), TPlayer::prOk);  // no stop frame: untouched
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
}

// COM2:24,o,7,2 opens COM2 with those settings (a player set to them understands the commands) and
// is written back as it was read.
TEST_F(PlayersTest, ModeSettingsReachThePortAndComeBackUnchanged) {
  AddPlayer("COM1", "Dummy");
  bench::PlayerConfig config;
  config.model = "LDP-1200";
  config.line = win::comm::LineSettings{2400, 7, ODDPARITY, TWOSTOPBITS};
  auto created = bench::Player::create(config);
  created->load_disc(bench::Disc("", 54000, false));
  win::machine_mut().ports["COM2"] = "bench:LDP-1200";
  bench::Player& bp = m_bench->attach("COM2", std::move(created));
  SetPlayerIni(Main, "Sony LDP-1200", "COM2:24,o,7,2", "0", "Vok00SMP");
  win::Script script;
  AnswerId(script, nullptr);
  ASSERT_EQ(m_table->Start(), 0);
  EXPECT_TRUE(s_boxes.empty()) << s_boxes[0].text;
  TPlayer& p = Player(0);
  EXPECT_EQ(p.PortId(), 1);
  EXPECT_EQ(p.BaudRate(), 2400u);
  EXPECT_EQ(p.Parity(), ODDPARITY);
  EXPECT_EQ(p.ByteSize(), 7);
  EXPECT_EQ(p.StopBits(), TWOSTOPBITS);
  EXPECT_EQ(p.FreezeDelay(), 10);
  EXPECT_EQ(p.Call(TPlayer::opSearch, 777, 0), TPlayer::prOk);
  EXPECT_EQ(bp.frame(), 777u);
  char text[16];
  p.GetPortText(text);
  EXPECT_STREQ(text, "COM2:24,o,7,2");
  SaveIni();
  EXPECT_EQ(Ini(Main, "Mode"), "COM2:24,o,7,2");
  EXPECT_EQ(Ini(Main, "Modele"), "Sony LDP-1200");
}

// Without a usable Main player the user chooses between the set-up (1) and the end (-1); a Mode
// that cannot be read falls back to COM1.
TEST_F(PlayersTest, MainPlayerThatCannotBeUsedAsksOrEnds) {
  AddPlayer("COM1", "Dummy");
  AddPlayer("COM2", "Dummy");
  const std::string ask =
      "To complete the Vok programme launching, the communication between the main videodisc "
      "player and the computer must be open with the help of the control panel.\n\nProceed?";
  struct Case {
    const char* name;
    const char* model;
    const char* mode;
    int answer;
    short result;
    const char* box;  // 0: the question above, "": none, else that message
  };
  const Case cases[] = {
      {"port beyond the ports", "Dummy", "COM3:96,n,8,1", IDYES, 1, 0},
      {"model unknown", "Pioneer", "COM1:96,n,8,1", IDNO, -1, 0},
      {"no model", "Aucun", "COM1:96,n,8,1", IDYES, 1, 0},
      {"mode unreadable", "Dummy", "COM9,x", 0, 0, ""},
      {"driver missing", "Sony LVR", "COM1:96,n,8,1", 0, -1,
       "Unable to load the player driver Dravon.DRV."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_table = std::make_unique<TPlayerTable>();
    PlayerTable = m_table.get();
    s_boxes.clear();
    s_answers = {c.answer};
    SetPlayerIni(Main, c.model, c.mode, "0", "Vok00SMP");
    win::Script script;
    if (c.result == 0) AnswerId(script, nullptr);
    EXPECT_EQ(m_table->Start(), c.result);
    if (c.box && !*c.box) {
      EXPECT_TRUE(s_boxes.empty());
    } else if (c.box) {
      ASSERT_EQ(s_boxes.size(), 1u);
      EXPECT_EQ(s_boxes[0].text, c.box);
      EXPECT_EQ(s_boxes[0].style, UINT(MB_ICONHAND));
    } else {
      ASSERT_EQ(s_boxes.size(), 1u);
      EXPECT_EQ(s_boxes[0].text, ask);
      EXPECT_EQ(s_boxes[0].caption, "Vok");
      EXPECT_EQ(s_boxes[0].style, UINT(MB_YESNO | MB_ICONQUESTION));
    }
    EXPECT_EQ(Player(0).State(TPlayer::stReady) != 0, c.result == 0);
    if (c.result == 0) {
      EXPECT_EQ(Player(0).PortId(), 0);
    }
    if (c.result != 0) {
      EXPECT_EQ(OpenComm("COM1", 0, 0), IE_MEMORY);
    }
  }
}

// A port that cannot be opened gives message 229 and ends the program; a failing opInit of the
// Main player asks whether to reconfigure.
TEST_F(PlayersTest, PortAndInitFailuresOfTheMainPlayer) {
  SetPlayerIni(Main, "Dummy", "COM2:96,n,8,1", "0");
  AddPlayer("COM1", "Dummy");
  bench::Player& other = AddPlayer("COM2", "Dummy");
  (void)other;
  ASSERT_GE(OpenComm("COM2", 16, 16), 0);  // taken by someone else
  EXPECT_EQ(m_table->Start(), -1);
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text, "Unable to open communication port COM2:");
  EXPECT_EQ(s_boxes[0].style, UINT(MB_ICONHAND));
  CloseComm(1);

  struct Case {
    int answer;
    short result;
  };
  for (const Case& c : {Case{IDYES, 1}, Case{IDNO, -1}}) {
    m_table = std::make_unique<TPlayerTable>();
    PlayerTable = m_table.get();
    bench::Player& bp = AddPlayer("COM1", "LDP-1450");
    bp.add_fault({bench::FaultKind::Silence, 0, 0, ""});
    SetPlayerIni(Main, "Sony LDP-1450", "COM1:96,n,8,1", "0");
    s_boxes.clear();
    s_answers = {IDOK, c.answer};
    EXPECT_EQ(m_table->Start(), c.result);
    ASSERT_EQ(s_boxes.size(), 2u);
    EXPECT_EQ(s_boxes[0].caption, "Player - Main");
    EXPECT_NE(s_boxes[1].text.find("reconfigure the communication port"), std::string::npos);
    EXPECT_EQ(s_boxes[1].style, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Player(0).PortId(), PLAYER_NOPORT);
    EXPECT_EQ(Player(0).PortFromState(), 0);
  }
}

// Auxiliary 1 set exactly like the Main player is the Main player itself: one port, its identifier
// copied without a question, no IDDisque of its own; the port is closed once at the end. Auxiliary 2
// on a port of its own starts; Auxiliary 1 set on a port in use moves to the first free one.
TEST_F(PlayersTest, AuxiliaryPlayersShareOrFindTheirPorts) {
  AddPlayer("COM1", "Dummy");
  AddPlayer("COM2", "Dummy");
  AddPlayer("COM3", "Dummy");
  SetPlayerIni(Main, "Dummy", "COM1:96,n,8,1", "0", "Vok00SMP");
  SetPlayerIni(Aux1, "Dummy", "COM1:96,n,8,1", "0", "Stale");
  SetPlayerIni(Aux2, "Dummy", "COM3:96,n,8,1", "2", "Vok00B2");
  win::Script script;
  AnswerId(script, nullptr);
  AnswerId(script, nullptr);
  ASSERT_EQ(m_table->Start(), 0);
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(m_table->Flags() & TPlayerTable::tfAux1IsMain);
  EXPECT_TRUE(Player(1).State(TPlayer::stReady));
  EXPECT_EQ(Player(1).PortId(), 0);
  EXPECT_EQ(Player(1).Number(), 1);
  EXPECT_STREQ(Player(1).DiscId(), "Vok00SMP");
  EXPECT_TRUE(Player(2).State(TPlayer::stReady));
  EXPECT_EQ(Player(2).PortId(), 2);
  EXPECT_EQ(Player(2).VideoSource(), 2);
  EXPECT_STREQ(Player(2).DiscId(), "Vok00B2");
  // The same disc is found in the Main player first.
  EXPECT_EQ(m_table->FindDisc("Vok00SMP"), 0);
  short last = 1;
  EXPECT_EQ(m_table->FindDisc("Vok00B2", &last), 2);
  SaveIni();
  EXPECT_EQ(Ini(Aux1, "Mode"), "COM1:96,n,8,1");
  EXPECT_EQ(Ini(Aux1, "IDDisque"), "<none>");
  EXPECT_EQ(Ini(Aux2, "IDDisque"), "Vok00B2");
  m_table.reset();
  PlayerTable = 0;
  for (const char* port : {"COM1", "COM2", "COM3"}) EXPECT_EQ(OpenComm(port, 0, 0), IE_MEMORY) << port;

  // Another source: Auxiliary 1 is a player of its own and COM1 is taken, so it gets COM2.
  m_table = std::make_unique<TPlayerTable>();
  PlayerTable = m_table.get();
  SetPlayerIni(Aux1, "Dummy", "COM1:96,n,8,1", "1", "Vok00C3");
  SetPlayerIni(Aux2, "Aucun", "COM3:96,n,8,1", "2");
  win::Script again;
  AnswerId(again, nullptr);
  AnswerId(again, nullptr);
  ASSERT_EQ(m_table->Start(), 0);
  EXPECT_FALSE(m_table->Flags() & TPlayerTable::tfAux1IsMain);
  EXPECT_EQ(Player(1).PortId(), 1);
  EXPECT_STREQ(Player(1).DiscId(), "Vok00C3");
  EXPECT_FALSE(Player(2).State(TPlayer::stReady));
  SaveIni();
  EXPECT_EQ(Ini(Aux1, "Mode"), "COM2:96,n,8,1");
  EXPECT_EQ(Ini(Aux2, "Modele"), "<none>");
}

// A failed operation on the Main player closes Auxiliary 1 sharing it too: its calls then fail
// silently instead of reaching a freed driver.
TEST_F(PlayersTest, FailureClosesBothTwins) {
  bench::Player& bp = AddPlayer("COM1", "LDP-1450", "Vok00SMP");
  SetPlayerIni(Main, "Sony LDP-1450", "COM1:96,n,8,1", "0");
  SetPlayerIni(Aux1, "Sony LDP-1450", "COM1:96,n,8,1", "0");
  ASSERT_EQ(m_table->Start(), 0);
  ASSERT_TRUE(m_table->Flags() & TPlayerTable::tfAux1IsMain);
  ASSERT_TRUE(Player(1).State(TPlayer::stReady));
  bp.add_fault({bench::FaultKind::Silence, 0, 0, ""});
  EXPECT_EQ(Player(0).Call(TPlayer::opSearch, 100, 0), TPlayer::prReadFailed);
  EXPECT_FALSE(Player(1).State(TPlayer::stReady));
  EXPECT_FALSE(Player(1).HasDriver());
  EXPECT_EQ(Player(1).PortId(), PLAYER_NOPORT);
  EXPECT_EQ(Player(1).Call(TPlayer::opSearch, 100, 0), TPlayer::prWriteFailed);
  EXPECT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(OpenComm("COM1", 0, 0), IE_MEMORY);
}

// Auxiliary 2 is never started while Auxiliary 1 is not ready.
TEST_F(PlayersTest, AuxiliaryTwoNeedsAuxiliaryOne) {
  AddPlayer("COM1", "Dummy");
  AddPlayer("COM2", "Dummy");
  SetPlayerIni(Main, "Dummy", "COM1:96,n,8,1", "0", "Vok00SMP");
  SetPlayerIni(Aux1, "Aucun", "COM2:96,n,8,1", "1");
  SetPlayerIni(Aux2, "Dummy", "COM2:96,n,8,1", "2", "Vok00B2");
  win::Script script;
  AnswerId(script, nullptr);
  ASSERT_EQ(m_table->Start(), 0);
  EXPECT_FALSE(Player(1).State(TPlayer::stReady));
  EXPECT_FALSE(Player(2).State(TPlayer::stReady));
  EXPECT_EQ(Player(2).Model(), 0);
  EXPECT_EQ(Player(2).PortId(), PLAYER_NOPORT);
  EXPECT_EQ(OpenComm("COM2", 0, 0), IE_MEMORY);
}

TEST_F(PlayersTest, ModelNamesAreFoundWithoutCase) {
  struct Case {
    const char* name;
    short model;
    BYTE delay;
  };
  const Case cases[] = {{"sony lvr", 11, 3},        {"SONY LDP-1450", 10, 3},
                        {"Panasonic TQ-3032F", 6, 2}, {"Pioneer LD-V6000A", 7, 4},
                        {"Sony MDP-1150", 12, 10},    {"Dummy", 13, 0},
                        {"Aucun", 0, 0},              {"Sony", 0, 0},
                        {"", 0, 0}};
  for (const Case& c : cases) {
    TPlayer p;
    TPlayerModel row;
    EXPECT_EQ(p.SetModel(c.name, &row), c.model) << c.name;
    p.SetModelTiming(1);
    EXPECT_EQ(p.FreezeDelay(), c.delay) << c.name;
    char name[22];
    p.GetModelName(name);
    EXPECT_EQ(std::memcmp(name, row.name, 21), 0);
    EXPECT_EQ(name[21], ' ');
  }
  TPlayerModel row;
  TPlayer p;
  p.SetModel("Panasonic TQ-3031F", &row);
  EXPECT_EQ(row.receiveQueue, 256);
  EXPECT_EQ(row.transmitQueue, 512);
  EXPECT_EQ(row.blank, 9);
}

TEST(PlayerPorts, ComPortNamesAreCaseSensitive) {
  for (const char* yes : {"COM1", "COM2", "COM3", "COM4"}) EXPECT_TRUE(IsComPortName(yes)) << yes;
  for (const char* no : {"com1", "COM5", "COM0", "COM1:", "LPT1", "", "COM"})
    EXPECT_FALSE(IsComPortName(no)) << no;
}

}  // namespace
