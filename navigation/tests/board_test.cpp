// The overlay board over the simulated board library: model table, start and stop with their calls,
// the settings file, and the freeze delay on the platform clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "board.h"
#include "cartownd.h"
#include "msgbuf.h"
#include "../../app/shell/tests/shell_fixture.h"
#include "players_fixture.h"
#include "vw/board.h"
#include "winplat/clock.h"
#include "winplat/user.h"

namespace {

struct Box {
  std::string text, caption;
  UINT style;
};
std::vector<Box> boxes;
// Stands in for the message box, so a test does not wait for a user and can check what would have
// been shown.
int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  boxes.push_back({text, caption, style});
  return IDOK;
}

// Runs each test on a virtual clock and a simulated board, with Bravado16 selected. The board
// object is not created here: tests call Make after preparing files or results.
class Board : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    vw::reset_board();
    boxes.clear();
    MessageBoxHook = RecordBox;
    map.SetPlacement({102, 30, 698, 472});
    CartoWnd = &map;
    ASSERT_TRUE(SelectBoardModel("Bravado16", FALSE));
  }
  // The timer and the board are stopped while the map and the simulation still exist, since
  // stopping makes library calls.
  void TearDown() override {
    KillFreezeTimer();
    if (VideoBoard) Stop();
    CartoWnd = 0;
    MessageBoxHook = 0;
    vw::reset_board();
    win::reset_user();
    ShellTest::TearDown();
  }
  // The object is built in the fixture's own storage, so it must be ended with Stop, which calls
  // the destructor, and never with delete. After Stop the storage can be used again.
  void Make() {
    VideoBoard = new (slot) TVideoBoard();
  }
  void Stop() {
    VideoBoard->~TVideoBoard();
    VideoBoard = 0;
  }
  // Runs the timers that are due after ms.
  void Elapse(uint32_t ms) {
    // The clock moves first, because PeekMessage delivers only the timers that are already due.
    win::clock::advance(ms);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  TCartoWnd map;
  alignas(TVideoBoard) unsigned char slot[sizeof(TVideoBoard)];
};

// Two rows show that a failed lookup still changes the selection: Matrox and the incomplete name
// Bravado both end as Aucun, model 0. Aucun itself also counts as a failure.
TEST_F(Board, ModelsAreLookedUpWithoutCase) {
  struct Case {
    const char* name;
    BOOL ok;
    short model;
    const char* stored;  // the 16-byte name field
  } cases[] = {
      {"bravado8", TRUE, 1, "Bravado8\0       "},
      {"BRAVADO16", TRUE, 2, "Bravado16\0      "},
      {"Aucun", FALSE, 0, "Aucun\0          "},
      {"Matrox", FALSE, 0, "Aucun\0          "},
      {"Bravado", FALSE, 0, "Aucun\0          "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    EXPECT_EQ(SelectBoardModel(c.name, TRUE), c.ok);
    EXPECT_EQ(GetBoardModel(), c.model);
    EXPECT_EQ(GetBoardSourceStyle(), 0);
    char name[16];
    GetBoardModelName(name);
    // The lengths are explicit because the field has a NUL inside: Bravado8 takes 8 bytes, its NUL
    // 1 and the padding 7.
    EXPECT_EQ(std::string(name, 16), std::string(c.stored, 16));
    if (c.ok) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, "Video Board");
      EXPECT_NE(boxes[0].text.find("does not correspond to a known model."), std::string::npos);
    }
  }
  // With FALSE as second argument the same failure shows no message.
  boxes.clear();
  EXPECT_FALSE(SelectBoardModel("Aucun", FALSE));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Board, StartAndStopMakeTheirCallsInOrder) {
  Make();
  EXPECT_EQ(GetBoardState(), 0);
  VideoBoard->Start();
  EXPECT_EQ(GetBoardState(), 1);
  // The full sequence of library calls. Ordinal 30 comes seven times in a row, as many times as
  // there are adjustment bytes below.
  EXPECT_EQ(vw::call_ordinals(), (std::vector<uint16_t>{1, 6, 5, 2, 20, 19, 18, 24, 30, 30, 30, 30,
                                                        30, 30, 30, 35, 28, 26, 21}));
  // The simulation also judges the order by itself, apart from the list above.
  for (const vw::Call& c : vw::calls()) EXPECT_FALSE(c.out_of_order) << c.ordinal;
  vw::BoardState s = vw::state();
  EXPECT_TRUE(s.buffer_set);
  EXPECT_TRUE(s.shown);
  EXPECT_FALSE(s.frozen);
  EXPECT_EQ(s.key, PALETTEINDEX(3));
  EXPECT_EQ(s.key_rgb, 0x808000u);
  // The placement less one border on each side.
  int cx = GetSystemMetrics(SM_CXBORDER), cy = GetSystemMetrics(SM_CYBORDER);
  // With borders 1 pixel wide this is left 103, top 31, width 696 and height 470.
  EXPECT_EQ(s.rect.left, 102 + cx);
  EXPECT_EQ(s.rect.top, 30 + cy);
  EXPECT_EQ(s.rect.right - s.rect.left, 698 - 2 * cx);
  EXPECT_EQ(s.rect.bottom - s.rect.top, 472 - 2 * cy);
  // This test writes no settings file, so the built-in values apply.
  const BYTE defaults[7] = {128, 32, 32, 32, 32, 32, 32};
  EXPECT_EQ(std::memcmp(GetStartAdjustments(), defaults, 7), 0);
  EXPECT_EQ(std::memcmp(AppliedAdjustments(), defaults, 7), 0);
  EXPECT_EQ(VideoBoard->State(), 0);

  // Cleared so that the next list holds the calls of the stop alone.
  vw::clear_calls();
  Stop();
  EXPECT_EQ(vw::call_ordinals(), (std::vector<uint16_t>{24, 34, 3}));
  EXPECT_EQ(vw::calls()[0].args, std::vector<long>{0});
  EXPECT_EQ(vw::calls()[1].args, std::vector<long>{0});
  EXPECT_FALSE(vw::state().initialised);
  EXPECT_EQ(GetBoardState(), 0);
}

// The settings file in the Windows directory is read: its values are what the board reports back.
TEST_F(Board, SettingsFileIsReadFromTheWindowsDirectory) {
  Write("WINDOWS/VOK.CFG", "[Board]\r\nInput=2\r\nInput1Mode=1\r\nFlag=1\r\nBrightness=20\r\n");
  Make();
  // ConfigPath leaves the path it built in the shared TextPart3 buffer, where the next line reads
  // it.
  EXPECT_EQ(VideoBoard->ConfigPath(1), 1);
  EXPECT_STREQ(TextPart3(), "C:\\WINDOWS\\Vok.CFG");
  VideoBoard->Start();
  std::vector<uint16_t> ords = vw::call_ordinals();
  // Stops the test here if the list is too short for the indexes below.
  ASSERT_GE(ords.size(), 3u);
  EXPECT_EQ(ords[1], 6);
  EXPECT_EQ(ords[2], 2);  // loaded: no default configuration
  EXPECT_EQ(VideoBoard->Input(), 2);
  EXPECT_EQ(VideoBoard->InputMode(), 1);
  // The state byte holds the input number in its low bits and the flags above them, all three
  // taken from the file.
  EXPECT_EQ(VideoBoard->State(), 2 | VB_INPUT1MODE | VB_FLAG);
  EXPECT_EQ(GetStartAdjustments()[1], 20);
}

// A board that does not answer ready: its state is kept, nothing more is asked of it, and the stop
// leaves it alone.
TEST_F(Board, BoardNotReadyStopsAfterInit) {
  // Only 1 means ready, so values on both sides of it are tried.
  for (int result : {0, 2, 7}) {
    SCOPED_TRACE(result);
    vw::reset_board();
    vw::set_init_result(result);
    Make();
    VideoBoard->Start();
    EXPECT_EQ(GetBoardState(), result);
    // These are the first four calls of a full start; the result is judged only after them.
    EXPECT_EQ(vw::call_ordinals(), (std::vector<uint16_t>{1, 6, 5, 2}));
    vw::clear_calls();
    Stop();
    EXPECT_TRUE(vw::calls().empty());
  }
}

TEST_F(Board, InputModeAndFreezeKeepTheirStateBits) {
  Make();
  VideoBoard->Start();
  VideoBoard->SelectInput(1);
  VideoBoard->SetInputMode(1);
  VideoBoard->Freeze();
  EXPECT_EQ(VideoBoard->State(), 1 | VB_INPUT1MODE | VB_FROZEN);
  EXPECT_EQ(vw::state().input, 1);
  EXPECT_EQ(vw::state().input1_mode, 1);
  EXPECT_TRUE(vw::state().frozen);
  VideoBoard->SetInputMode(0);
  VideoBoard->Live();
  // An adjustment reaches the library but leaves the state byte alone: only input 1 remains in it.
  VideoBoard->SetAdjustment(3, 50);
  EXPECT_EQ(VideoBoard->State(), 1);
  EXPECT_FALSE(vw::state().frozen);
  EXPECT_EQ(vw::state().adjustments[3], 50);
  BYTE ranges[7];
  VideoBoard->GetAdjustmentRanges(ranges);
  EXPECT_EQ(ranges[0], 255);
  EXPECT_EQ(ranges[6], 63);
}

// The first delay would end at 3 s. Restarted at 2 s, it has to run until 5 s, so the picture is
// still live at 4 s and frozen at 5 s, when the timer is also gone.
TEST_F(Board, FreezeDelayRunsOnTheClockAndRestartsWithEachSearch) {
  Make();
  VideoBoard->Start();
  StartFreezeDelay(3);
  EXPECT_NE(GetFreezeTimer(), 0u);
  Elapse(2000);
  EXPECT_FALSE(vw::state().frozen);
  StartFreezeDelay(3);  // a second search restarts the delay
  Elapse(2000);
  EXPECT_FALSE(vw::state().frozen);
  Elapse(1000);
  EXPECT_TRUE(vw::state().frozen);
  EXPECT_TRUE(VideoBoard->State() & VB_FROZEN);
  EXPECT_EQ(GetFreezeTimer(), 0u);

  CancelFreeze();
  EXPECT_FALSE(vw::state().frozen);
  // A delay of 0 freezes within the call, with no timer and no need to run the clock.
  StartFreezeDelay(0);  // at once
  EXPECT_TRUE(vw::state().frozen);
  EXPECT_EQ(GetFreezeTimer(), 0u);

  CancelFreeze();
  StartFreezeDelay(2);
  CancelFreeze();  // a play before the delay ran out
  EXPECT_EQ(GetFreezeTimer(), 0u);
  // Well past the 2 s delay, so a timer that survived the cancel would have frozen the picture by
  // now.
  Elapse(5000);
  EXPECT_FALSE(vw::state().frozen);
}

// Without a board model the delay and its cancel leave the board alone.
TEST_F(Board, NoBoardModelNoFreeze) {
  Make();
  VideoBoard->Start();
  // The board is already started, so the missing model is the only thing that can hold the calls
  // back. A delay of 0 would otherwise act at once.
  SelectBoardModel("Aucun", FALSE);
  vw::clear_calls();
  StartFreezeDelay(0);
  CancelFreeze();
  EXPECT_TRUE(vw::calls().empty());
}

// The board's input follows the Main player's video source at start; on the 16-bit board input 1
// also takes the input-1 mode.
class BoardPlayers : public PlayersTest {};

TEST_F(BoardPlayers, StartFollowsTheMainPlayersSource) {
  struct Case {
    const char* model;
    const char* source;
    int input, mode;
  } cases[] = {{"Bravado16", "1", 1, 1}, {"Bravado8", "1", 1, 0}, {"Bravado16", "2", 2, 0}};
  // The second row changes only the model and the third only the source, which shows that the
  // input-1 mode needs both Bravado16 and source 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << c.source);
    vw::reset_board();
    // The player table has to be started before the board, because the board's start takes the
    // source from it.
    m_table = std::make_unique<TPlayerTable>();
    PlayerTable = m_table.get();
    AddPlayer("COM1", "Dummy");
    SetPlayerIni("LecteurPrincipal", "Dummy", "COM1:96,n,8,1", c.source, "Vok00SMP");
    {
      win::Script script;
      AnswerId(script, nullptr);
      ASSERT_EQ(m_table->Start(), 0);
    }
    ASSERT_TRUE(Player(0).State(TPlayer::stReady));
    ASSERT_TRUE(SelectBoardModel(c.model, FALSE));
    alignas(TVideoBoard) unsigned char slot[sizeof(TVideoBoard)];
    VideoBoard = new (slot) TVideoBoard();
    VideoBoard->Start();
    EXPECT_EQ(vw::state().input, c.input);
    EXPECT_EQ(vw::state().input1_mode, c.mode);
    EXPECT_EQ(VideoBoard->Input(), c.input);
    // Taken down in reverse order: the board, then the table. The ports are then reset and a new
    // bench is made, so the next row can open COM1 afresh.
    VideoBoard->~TVideoBoard();
    VideoBoard = 0;
    m_table.reset();
    PlayerTable = 0;
    win::comm::reset_comm();
    m_bench = std::make_unique<bench::Bench>();
  }
  vw::reset_board();
}

}  // namespace
