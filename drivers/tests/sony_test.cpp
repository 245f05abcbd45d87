/*
 * Tests the four drivers KESTRIN, TESMOR, TALOMA and DRAVON, which share one protocol but differ
 * in status bits, error codes, identifiers and waits. The parse and build functions are tried
 * directly with a model; the other tests load a driver by name, script the player's answers and
 * compare result, outputs and sent bytes. Many tests go through a table and load another driver
 * for each row, so a row ends by freeing the module and clearing its handle. Queued steps must be
 * used up before the next row, because the peer and its script are shared by the whole test.
 */
#include <cstring>

#include "script_peer.h"
#include "sony.h"

namespace drivers_test {
namespace {

// The player's answer to every byte of a command: an acknowledge each, completion for the last.
Bytes ack(size_t n) {
  // A command of 3 bytes is answered by 0x0A 0x0A 0x01. n must be at least 1, since n - 1 would
  // wrap round for 0.
  Bytes r(n - 1, 0x0A);
  r.push_back(0x01);
  return r;
}

// Five-byte answers to the status inquiry 'g'. Here 0x10 in the first byte means busy, 0x20 in the
// third a time-code disc, and 0x20 in the last that the player has settled.
const Bytes kReady = {0x80, 0x00, 0x00, 0x00, 0x20};
const Bytes kReadyTimeCode = {0x80, 0x00, 0x20, 0x00, 0x20};
const Bytes kBusy = {0x90, 0x00, 0x00, 0x00, 0x00};
const Bytes kGarbled = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F};  // no status, a transmission error

// Loads no driver in its set-up, unlike the fixtures for a single driver, because the tests choose
// the file themselves.
class SonyTest : public DriverTest {
 protected:
  // Expects a command (0x40 is '@') answered by reply, by default acknowledged byte by byte.
  void expect(const std::string& command, Bytes reply = {}, int times = 1, uint32_t delay_ms = 2) {
    // An empty reply stands for the normal acknowledgement here, so this overload cannot script
    // silence. To test a silent player, leave the command out of the script.
    if (reply.empty()) reply = ack(command.size());
    m_peer->expect(bytes(command), reply, times, delay_ms);
  }
  // For commands that are not text, such as 0x60, and for these the reply is used exactly as
  // given.
  void expect(const Bytes& command, const Bytes& reply, int times = 1) {
    m_peer->expect(command, reply, times);
  }
};

// Leading 0x0A bytes are skipped and the first other byte decides; a reply of nothing but 0x0A
// passes, while an empty one is prWriteFailed. The meaning of 0x03 depends on the model:
// prPlayerOpen for smKestrin, prTransmission for smTaloma.
TEST(SonyProtocol, OrdinaryRepliesJudgedFromTheFirstByte) {
  const struct {
    Bytes reply;
    TSonyModel model;
    WORD result;
  } cases[] = {
      {{0x01}, smTesmor, TPlayer::prOk},
      {{0x0A}, smTesmor, TPlayer::prOk},  // acknowledged, then the end of what came
      {{0x0A, 0x0A, 0x01}, smTesmor, TPlayer::prOk},
      {{}, smTesmor, TPlayer::prWriteFailed},
      {{0x0B}, smTesmor, TPlayer::prReadFailed},
      {{0x0A, 0x0B}, smTesmor, TPlayer::prReadFailed},
      {{0x05}, smTesmor, TPlayer::prBadFrame},
      {{0x0A, 0x06}, smDravon, TPlayer::prBadFrame},
      {{0x03}, smKestrin, TPlayer::prPlayerOpen},
      {{0x03}, smTaloma, TPlayer::prTransmission},
      {{0x7F}, smKestrin, TPlayer::prTransmission},
  };
  for (const auto& c : cases) {
    TReply reply = {};
    if (!c.reply.empty()) std::memcpy(reply.data, c.reply.data(), c.reply.size());
    reply.length = int(c.reply.size());
    EXPECT_EQ(SonyParse(c.model, reply), c.result) << testing::PrintToString(c.reply);
  }
}

// Each number is closed by '@', and NO_FRAME leaves the number out, while 0 is a real number and
// gives "C0@". The last two rows differ in sign: 0x80000010 is 2147483664 unsigned, but smDravon
// prints it as signed, 2147483664 - 4294967296 = -2147483632.
TEST(SonyProtocol, CommandFraming) {
  const struct {
    TSonyModel model;
    BYTE code;
    DWORD n1, n2;
    std::string bytes;
  } cases[] = {
      {smTesmor, ':', NO_FRAME, NO_FRAME, ":"},
      {smTesmor, 'C', 0, NO_FRAME, "C0@"},
      {smKestrin, 'D', 1500, 1, "D1500@1@"},
      {smTaloma, 'C', 0x80000010, NO_FRAME, "C2147483664@"},
      {smDravon, 'C', 0x80000010, NO_FRAME, "C-2147483632@"},
  };
  for (const auto& c : cases) {
    TCommand cmd;
    SonyBuild(c.model, c.code, c.n1, c.n2, cmd);
    EXPECT_EQ(Bytes(cmd.bytes, cmd.bytes + cmd.length), bytes(c.bytes)) << c.bytes;
  }
}

// The operations that are one command, for each driver ("" = answered without sending anything).
TEST_F(SonyTest, SingleCommandOperations) {
  // The same operation can differ by driver: scanning forward is a command for KESTRIN and nothing
  // for TESMOR. TESMOR also drops the stop frame 500 of a play. The panel lock takes 7 as well as
  // 1 for on, and 108000 frames are one hour, sent as 1000000.
  const struct {
    const char* file;
    WORD op;
    ULONG_PTR a;
    std::string command;
  } cases[] = {
      {"KESTRIN.DRV", TPlayer::opStepReverse, NO_FRAME, ","},
      {"KESTRIN.DRV", TPlayer::opStepForward, NO_FRAME, "+"},
      {"KESTRIN.DRV", TPlayer::opScanReverse, NO_FRAME, ".200@"},
      {"KESTRIN.DRV", TPlayer::opScanForward, NO_FRAME, "-200@"},
      {"KESTRIN.DRV", TPlayer::opStill, NO_FRAME, "O"},
      {"KESTRIN.DRV", TPlayer::opPanelLock, 1, "u"},
      {"KESTRIN.DRV", TPlayer::opPanelLock, 0, "t"},
      {"KESTRIN.DRV", TPlayer::opSpeed2Forward, 3, ""},
      {"KESTRIN.DRV", TPlayer::opOff, NO_FRAME, ""},
      {"TESMOR.DRV", TPlayer::opReversePlay, 500, "J"},
      {"TESMOR.DRV", TPlayer::opPlay, 500, ":"},
      {"TESMOR.DRV", TPlayer::opSpeedReverse, 3, "}3@"},
      {"TESMOR.DRV", TPlayer::opSpeedForward, 3, "|3@"},
      {"TESMOR.DRV", TPlayer::opScanForward, NO_FRAME, ""},
      {"TESMOR.DRV", TPlayer::opSearch, 1200, "C1200@"},
      {"TESMOR.DRV", TPlayer::opSearch, FRAME_TIMECODE | 1859, "C10129@"},
      {"TALOMA.DRV", TPlayer::opSearch, FRAME_TIMECODE | 108000, "C1000000@"},
      {"TALOMA.DRV", TPlayer::opStepForward, NO_FRAME, "+"},
      {"TALOMA.DRV", TPlayer::opPanelLock, 7, "u"},
      {"DRAVON.DRV", TPlayer::opSearch, 1200, "C1200@"},
      {"DRAVON.DRV", TPlayer::opStill, NO_FRAME, "O"},
      {"DRAVON.DRV", TPlayer::opOn, NO_FRAME, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " op " + std::to_string(c.op));
    ASSERT_NE(load(c.file), nullptr);
    // An empty step would never match and would stay in front of the steps of later rows.
    if (!c.command.empty()) expect(c.command);
    EXPECT_EQ(call(c.op, c.a, NO_FRAME), TPlayer::prOk);
    EXPECT_EQ(sent(), bytes(c.command));
    EXPECT_TRUE(m_peer->done());
    EXPECT_TRUE(m_peer->unexpected.empty());
    FreeLibrary(m_module);
    // Cleared so that TearDown() does not free the module a second time.
    m_module = nullptr;
  }
}

// The drivers disagree on an unknown operation: KESTRIN reports success, TALOMA returns 0. Neither
// sends anything.
TEST_F(SonyTest, OperationsAbove18) {
  ASSERT_NE(load("KESTRIN.DRV"), nullptr);
  EXPECT_EQ(call(19), TPlayer::prOk);
  FreeLibrary(m_module);
  ASSERT_NE(load("TALOMA.DRV"), nullptr);
  EXPECT_EQ(call(19), 0);
  EXPECT_EQ(sent(), Bytes{});
}

// The same delay of 4 s is used for both commands, so the results differ only through the
// time-out: the search waits long enough, the still command gives up after about 1 s.
TEST_F(SonyTest, SearchTimeOutIsFiveSeconds) {
  ASSERT_NE(load("TESMOR.DRV"), nullptr);
  expect("C1200@", {}, 1, 4000);
  EXPECT_EQ(call(TPlayer::opSearch, 1200), TPlayer::prOk);
  // A one-second command answered as late fails.
  expect("O", {}, 1, 4000);
  uint32_t start = now_ms();
  EXPECT_EQ(call(TPlayer::opStill), TPlayer::prReadFailed);
  EXPECT_LT(now_ms() - start, 1100u);
}

// Three busy answers make the driver ask a fourth time, which explains the four 'g' in the bytes
// sent. The flags come from the status: 0x20 in the third byte gives 0x12, otherwise 0x11. The
// panel is locked last, after the search to frame 0.
TEST_F(SonyTest, InitReadsStatusAndFlags) {
  const struct {
    const char* file;
    Bytes status;
    WORD flags;
  } cases[] = {
      {"KESTRIN.DRV", kReady, 0x11},
      {"KESTRIN.DRV", kReadyTimeCode, 0x12},
      {"TESMOR.DRV", kReadyTimeCode, 0x12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_NE(load(c.file), nullptr);
    expect("g", kBusy, 3);
    expect("g", c.status);
    expect("V");
    expect("U");
    expect("C0@", {}, 1, 1500);  // within its two seconds
    expect("u");
    char id[DISC_ID_SIZE] = "old";
    WORD flags = 0;
    EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prOk);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(sent(), bytes("ggggVUC0@u"));
    EXPECT_TRUE(m_peer->done());
    FreeLibrary(m_module);
    m_module = nullptr;
  }
}

// Each driver reads the first status byte with its own bits: no disc is 0x84 for TESMOR but 0x88
// for TALOMA and DRAVON. The power-off row has 0x80 in its third byte. A bad status ends the start
// at once, so nothing is sent after the first 'g' and there is no lock to undo.
TEST_F(SonyTest, InitStatusFailures) {
  const struct {
    const char* file;
    Bytes status;
    WORD result;
  } cases[] = {
      {"KESTRIN.DRV", {0x8A, 0x00, 0x80, 0x00, 0x00}, TPlayer::prPlayerOff},
      {"KESTRIN.DRV", {0x8C, 0x00, 0x00, 0x00, 0x00}, TPlayer::prNoDisc},
      {"KESTRIN.DRV", {0x9A, 0x00, 0x00, 0x00, 0x00}, TPlayer::prPlayerOpen},  // busy does not hide it
      {"TESMOR.DRV", {0x84, 0x00, 0x00, 0x00, 0x00}, TPlayer::prNoDisc},
      {"TALOMA.DRV", {0x88, 0x00, 0x00, 0x00, 0x00}, TPlayer::prNoDisc},
      {"DRAVON.DRV", {0x88, 0x00, 0x00, 0x00, 0x00}, TPlayer::prNoDisc},
      {"DRAVON.DRV", {0x0B}, TPlayer::prReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + testing::PrintToString(c.status));
    ASSERT_NE(load(c.file), nullptr);
    expect("g", c.status);
    char id[DISC_ID_SIZE] = "old";
    WORD flags = 0x55;
    EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), c.result);
    EXPECT_EQ(flags, 0x55);  // written only on success
    EXPECT_EQ(sent(), bytes("g"));
    FreeLibrary(m_module);
    m_module = nullptr;
  }
}

// Two ways of not getting ready. With no script 'g' is unanswered and the driver fails after its
// time-out of one second; with a player that stays busy it must stop by count, and the result is
// then prWriteFailed.
TEST_F(SonyTest, InitOfASilentOrEverBusyPlayer) {
  ASSERT_NE(load("TESMOR.DRV"), nullptr);
  char id[DISC_ID_SIZE];
  WORD flags = 0;
  uint32_t start = now_ms();
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prReadFailed);
  EXPECT_GT(now_ms() - start, 1000u);
  EXPECT_LT(now_ms() - start, 1100u);
  sent();

  // Busy for ever: the poll gives up after 1000 status requests.
  expect("g", kBusy, -1);
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prWriteFailed);
  // Parentheses are needed here, because braces would make a vector of two elements.
  EXPECT_EQ(sent(), Bytes(1000, 'g'));
}

// The first three bytes form a number, low byte first, written after "Vok" as five digits in base
// 36. 0x24 is 36, hence 00010, and 0xFFFFFF = 9 * 36^4 + 35 * 36^3 + 21 * 36^2 + 13 * 36 + 27
// gives 9ZLDR. The reply FFFF means no identifier, which is not an error.
TEST_F(SonyTest, Ldp1450Identifiers) {
  const struct {
    Bytes reply;
    const char* id;
  } cases[] = {
      {{0x01, 0x00, 0x00, '!'}, "Vok00001"},
      {{0x24, 0x00, 0x00, '!'}, "Vok00010"},
      {{0xFF, 0xFF, 0xFF, '!'}, "Vok9ZLDR"},  // 16777215 in base 36
      {bytes("FFFF"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(load("TALOMA.DRV"), nullptr);
    expect("g", kReady);
    expect("V");
    expect("U");
    expect("y", c.reply);
    expect("C0@");
    expect("u");
    char id[DISC_ID_SIZE] = "old";
    WORD flags = 0;
    EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prOk);
    EXPECT_STREQ(id, c.id);
    EXPECT_EQ(flags, 0x11);
    EXPECT_TRUE(m_peer->done());
    FreeLibrary(m_module);
    m_module = nullptr;
  }
  // A refused inquiry fails the initialisation and empties the identifier.
  ASSERT_NE(load("TALOMA.DRV"), nullptr);
  // The script ends at 'y', since the driver is expected to stop there instead of going on to the
  // search.
  expect("g", kReady);
  expect("V");
  expect("U");
  expect("y", {0x0B});
  char id[DISC_ID_SIZE] = "old";
  WORD flags = 0;
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prReadFailed);
  EXPECT_STREQ(id, "");
}

// DRAVON finds the identifier in a block of user data: the second byte must be 0 and the text must
// begin with "Vok". Eight characters are taken, so the "xyz" of the first row is dropped. If
// either condition fails, the start still succeeds with an empty identifier.
TEST_F(SonyTest, LvrIdentifiers) {
  auto reply = [](Bytes head) {
    // Fills the reply with blanks to the 67 bytes of a full answer, so that the driver does not
    // wait for more.
    head.resize(67, ' ');
    return head;
  };
  const struct {
    Bytes reply;
    const char* id;
  } cases[] = {
      {reply(Bytes{0x01, 0x00} + bytes("Vok1A123xyz")), "Vok1A123"},
      {reply(Bytes{0x01, 0x05} + bytes("Vok1A123")), ""},
      {reply(Bytes{0x01, 0x00} + bytes("ABC1A123")), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(load("DRAVON.DRV"), nullptr);
    // The status claims a time-code disc, so that the flags checked below show that this driver
    // does not use it.
    expect("g", kReadyTimeCode);
    expect("V");
    expect("U");
    expect(Bytes{0xEA}, {0x01});
    // The player has to go to this address before the user data is requested, and the driver must
    // wait more than 2.5 s for it.
    expect("C90001@", {}, 1, 2500);
    expect(Bytes{0xE2}, c.reply);
    expect("C0@");
    expect("u");
    char id[DISC_ID_SIZE] = "old";
    WORD flags = 0;
    EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prOk);
    EXPECT_STREQ(id, c.id);
    EXPECT_EQ(flags, 0x11);  // frame addressing whatever the status says
    EXPECT_TRUE(m_peer->done());
    FreeLibrary(m_module);
    m_module = nullptr;
  }
}

// The address is requested only after a status with 0x20 in the last byte, so two moving answers
// and one settled answer give "ggg" before 0x60. The five digits are passed on as they come, with
// their leading zeros. On failure the text is left alone.
TEST_F(SonyTest, ReadFrameAfterTheSettlePoll) {
  const struct {
    const char* file;
    Bytes address;
    WORD result;
    const char* text;
  } cases[] = {
      {"TESMOR.DRV", bytes("01234"), TPlayer::prOk, "01234"},
      {"DRAVON.DRV", bytes("54000"), TPlayer::prOk, "54000"},
      {"TALOMA.DRV", {0x0B}, TPlayer::prReadFailed, "keep"},
      {"TESMOR.DRV", {}, TPlayer::prReadFailed, "keep"},  // a silent player reads no frame
      {"KESTRIN.DRV", bytes("00007"), TPlayer::prOk, "00007"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + testing::PrintToString(c.address));
    ASSERT_NE(load(c.file), nullptr);
    expect("g", {0x80, 0, 0, 0, 0x00}, 2);  // still moving
    expect("g", kReady);
    // Without this step 0x60 is still sent, but gets no reply.
    if (!c.address.empty()) expect(Bytes{0x60}, c.address);
    char text[FRAME_TEXT_SIZE] = "keep";
    // Carries the disc flags in and the text length out.
    WORD length = 0x11;
    uint32_t start = now_ms();
    EXPECT_EQ(call(TPlayer::opReadFrame, (ULONG_PTR)text, (ULONG_PTR)&length), c.result);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(sent(), bytes("ggg") + Bytes{0x60});
    if (c.result == TPlayer::prOk) {
      EXPECT_EQ(length, 5);
      // Kestrin waits four ticks, the others 110 ms, before asking.
      EXPECT_GT(now_ms() - start, c.file[0] == 'K' ? 220u : 110u);
    }
    FreeLibrary(m_module);
    m_module = nullptr;
  }
}

// The first answer has the settled bit 0x20 in its last byte, yet bit 6 of the first byte says the
// disc is playing, so one settled bit is not enough and a second inquiry must follow.
TEST_F(SonyTest, KestrinSettlesOnlyWhenNotPlaying) {
  ASSERT_NE(load("KESTRIN.DRV"), nullptr);
  expect("g", {0xC0, 0, 0, 0, 0x20});  // bit 6: still playing
  expect("g", kReady);
  expect(Bytes{0x60}, bytes("00100"));
  char text[FRAME_TEXT_SIZE];
  WORD length = 0x11;
  EXPECT_EQ(call(TPlayer::opReadFrame, (ULONG_PTR)text, (ULONG_PTR)&length), TPlayer::prOk);
  EXPECT_EQ(sent(), bytes("gg") + Bytes{0x60});
}

// KESTRIN asks for the current frame first and replaces a search by a single step when the target
// is one frame away. The current frame itself still gets a full search. For the time code, 101
// frames are 3 seconds and 11 frames, hence 311, even though 101 is next to 100 as a number.
TEST_F(SonyTest, KestrinSearchStepsToNeighbours) {
  const struct {
    const char* current;
    ULONG_PTR target;
    std::string command;
  } cases[] = {
      {"00100", 101, "+"},
      {"00100", 99, ","},
      {"00100", 100, "C100@"},
      {"00100", 5000, "C5000@"},
      {"00000", 1, "+"},
      {"00100", FRAME_TIMECODE | 101, "C311@"},  // time codes never step
  };
  ASSERT_NE(load("KESTRIN.DRV"), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    expect(Bytes{0x60}, bytes(c.current));
    expect(c.command);
    EXPECT_EQ(call(TPlayer::opSearch, c.target), TPlayer::prOk);
    EXPECT_EQ(sent(), Bytes{0x60} + bytes(c.command));
  }
  // Without an address there is no search: a silent player gets no '+'.
  EXPECT_EQ(call(TPlayer::opSearch, 1), TPlayer::prReadFailed);
  EXPECT_EQ(sent(), Bytes{0x60});
}

// Before a motion the driver wants 21 ready answers in a row, then sends 'V'. The stop frame
// follows the motion command here, so ':' comes before "D1500@1@". The commands are kept in a
// vector because '|' is itself a command of this player.
TEST_F(SonyTest, KestrinPlaysAfterTheReadinessWait) {
  const struct {
    WORD op;
    ULONG_PTR a;
    std::vector<std::string> commands;
  } cases[] = {
      {TPlayer::opPlay, 1500, {":", "D1500@1@"}},
      {TPlayer::opPlay, FRAME_TIMECODE | 1859, {":", "D10129@1@"}},
      {TPlayer::opPlay, NO_FRAME, {":"}},
      {TPlayer::opReversePlay, 200, {"J", "D200@1@"}},
      {TPlayer::opSpeedForward, 3, {"|3@"}},
  };
  ASSERT_NE(load("KESTRIN.DRV"), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands.back());
    expect("g", kReady, 21);
    expect("V");
    std::string all;
    for (const std::string& command : c.commands) {
      // Each command is a step of its own, so the stop frame is answered separately from the
      // motion.
      expect(command);
      all += command;
    }
    EXPECT_EQ(call(c.op, c.a), TPlayer::prOk);
    EXPECT_EQ(sent(), Bytes(21, 'g') + bytes("V" + all));
    EXPECT_TRUE(m_peer->done());
  }
}

// The 38 inquiries are 10 ready, 1 unsettled, 6 garbled and the full run of 21. Had the first 10
// still counted, the driver would have stopped 10 inquiries earlier.
TEST_F(SonyTest, KestrinReadinessWaitCountsInARow) {
  ASSERT_NE(load("KESTRIN.DRV"), nullptr);
  // A break in the run starts the count again; six transmission errors are forgiven.
  expect("g", kReady, 10);
  expect("g", {0x80, 0, 0, 0, 0x00});
  expect("g", kGarbled, 6);
  expect("g", kReady, 21);
  expect("V");
  expect(":");
  EXPECT_EQ(call(TPlayer::opPlay, NO_FRAME), TPlayer::prOk);
  EXPECT_EQ(sent(), Bytes(38, 'g') + bytes("V:"));

  // The seventh ends the operation.
  expect("g", kGarbled, 7);
  EXPECT_EQ(call(TPlayer::opPlay, NO_FRAME), TPlayer::prTransmission);
  EXPECT_EQ(sent(), Bytes(7, 'g'));
}

// The panel has to be unlocked with 't' before '*' opens the tray. A refused 't' ends the
// operation with its own error, and '*' is not sent.
TEST_F(SonyTest, OpenTrayAndRelease) {
  ASSERT_NE(load("KESTRIN.DRV"), nullptr);
  expect("t");
  expect("*", {0x03});  // open already counts as done
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
  EXPECT_EQ(sent(), bytes("t*"));
  expect("t", {0x05});
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prBadFrame);
  EXPECT_EQ(sent(), bytes("t"));
  // Release succeeds whatever the player says, even nothing.
  EXPECT_EQ(call(TPlayer::opRelease), TPlayer::prOk);
  EXPECT_EQ(sent(), bytes("t"));
}

}  // namespace
}  // namespace drivers_test
