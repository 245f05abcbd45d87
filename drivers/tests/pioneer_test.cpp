/*
 * Tests the OSTREL and FENNICK drivers at two levels: the parse and build functions called
 * directly, and the loaded driver files run through their entry against a scripted player on COM1.
 * A driver test queues the expected commands with their replies, makes a call, then compares the
 * result, the output buffers and the bytes sent. The script is matched from its front, so steps
 * must be queued in the order in which the driver sends. Time comes from the virtual clock, so a
 * minute of polling can be checked against narrow limits.
 */
#include <cstring>

#include "pioneer.h"
#include "script_peer.h"

namespace drivers_test {
namespace {

// The copy stops at REPLY_SIZE - 1 bytes, and length counts only the bytes that were kept.
TReply reply_of(const Bytes& b) {
  TReply r = {};
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  if (!b.empty()) std::memcpy(r.data, b.data(), std::min(b.size(), size_t(REPLY_SIZE - 1)));
  r.length = int(std::min(b.size(), size_t(REPLY_SIZE - 1)));
  return r;
}

// An E is judged by the two digits after it: E12 gives prBadFrame, while E42, which has no result
// of its own, and the one-digit E1 end as prReadFailed. PE11 is an error although P07, with the
// same first letter, passes. A reply without a first character fails as well.
TEST(PioneerProtocol, AsciiRepliesJudgedFromTheFirstCharacter) {
  const struct {
    const char* reply;
    WORD result;
  } cases[] = {
      {"R\r", TPlayer::prOk},        {"#\r", TPlayer::prOk},          {"7\r", TPlayer::prOk},
      {"X\r", TPlayer::prOk},        {"P07\r", TPlayer::prOk},        {"PE11\r", TPlayer::prNoDisc},
      {"E00\r", TPlayer::prDiskCapacity}, {"E04\r", TPlayer::prWriteFailed}, {"E12\r", TPlayer::prBadFrame},
      {"E13\r", TPlayer::prFocus},   {"E15\r", TPlayer::prHeatDamage}, {"E16\r", TPlayer::prBufferFull},
      {"E99\r", TPlayer::prLoadFailed}, {"E42\r", TPlayer::prReadFailed}, {"E1\r", TPlayer::prReadFailed},
      {"\r", TPlayer::prReadFailed}, {"", TPlayer::prReadFailed},    {"Q\r", TPlayer::prReadFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(OstrelParse(reply_of(bytes(c.reply))), c.result) << c.reply;
}

// In these rows the second character gives 0x02 when it is '1' and 0x01 otherwise. The fourth adds
// 0x04 for '0', 0x08 for '1', 0x10 for 'X' and nothing for 'Y', so 010X becomes 0x02 + 0x10 =
// 0x12. A reply too short to have a fourth character keeps just 0x01.
TEST(PioneerProtocol, DiscStatusFlags) {
  const struct {
    const char* reply;
    WORD flags;
  } cases[] = {
      {"0000\r", 0x05}, {"0101\r", 0x0A}, {"010X\r", 0x12}, {"000Y\r", 0x01}, {"1\r", 0x01},
  };
  for (const auto& c : cases) EXPECT_EQ(OstrelDiscFlags(reply_of(bytes(c.reply))), c.flags) << c.reply;
}

// The second byte of the reply is a set of bits, and 0x10 outranks the others: 0xF3 also contains
// 0x20 and 0x01, yet gives prWriteFailed. Bit 0x08 alone is no error.
TEST(PioneerProtocol, ByteCodedRepliesAndFraming) {
  const struct {
    BYTE status;
    WORD result;
  } cases[] = {
      {0x00, TPlayer::prOk},          {0x08, TPlayer::prOk},           {0x10, TPlayer::prWriteFailed},
      {0x1F, TPlayer::prWriteFailed}, {0xF3, TPlayer::prWriteFailed},  {0x20, TPlayer::prTransmission},
      {0x8C, TPlayer::prBadFrame},    {0x40, TPlayer::prDiskCapacity}, {0x01, TPlayer::prDiskCapacity},
  };
  for (const auto& c : cases) EXPECT_EQ(FennickParse(reply_of({'e', c.status, 0})), c.result) << int(c.status);

  TCommand cmd;
  // The number holds each decimal digit once, so the whole digit table is checked: '1' goes out as
  // 0x0F, '2' as 0x8F and '0' as 0x3F. The digits come first, then the command code, then the
  // closing 0xD5.
  FennickBuild(0xF7, 1234567890, cmd);
  EXPECT_EQ(Bytes(cmd.bytes, cmd.bytes + cmd.length),
            (Bytes{0x0F, 0x8F, 0x4F, 0x2F, 0xAF, 0x6F, 0x1F, 0x9F, 0x5F, 0x3F, 0xF7, 0xD5}));
}

class OstrelTest : public DriverTest {
 protected:
  // The base set-up must run first, because it maps the drive from which load() takes the driver.
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_NE(load("OSTREL.DRV"), nullptr);
  }
  void expect(const std::string& command, const std::string& reply = "R\r", int times = 1,
              uint32_t delay_ms = 2) {
    m_peer->expect(bytes(command), bytes(reply), times, delay_ms);
  }
  // User data with the identifier at characters 120-127.
  static std::string user_data(const std::string& id) { return std::string(120, '0') + id + "\r"; }
};

// A '|' in commands separates steps that the driver sends one by one, waiting for a reply between
// them. Frames marked FRAME_TIMECODE are sent as time digits at 30 frames a second: 1859 = 1800 +
// 30 + 29 is 1 minute, 1 second, 29 frames, hence 10129. Where a play or speed operation has a
// stop frame, the SM marker goes out before the motion starts.
TEST_F(OstrelTest, MotionCommands) {
  const struct {
    WORD op;
    ULONG_PTR a, b;
    std::string commands;
  } cases[] = {
      {TPlayer::opSearch, 12345, NO_FRAME, "FR12345SE\r"},
      {TPlayer::opSearch, FRAME_TIMECODE | 1859, NO_FRAME, "FR10129SE\r"},
      {TPlayer::opPlay, 500, NO_FRAME, "FR500SM\r|PL\r"},
      {TPlayer::opPlay, FRAME_TIMECODE | 1859, NO_FRAME, "FR10129SM\r|PL\r"},
      {TPlayer::opPlay, NO_FRAME, NO_FRAME, "PL\r"},
      {TPlayer::opReversePlay, NO_FRAME, NO_FRAME, "60SP\r|MR\r"},
      {TPlayer::opSpeedForward, 30, 500, "FR500SM\r|30SP\r|MF\r"},
      {TPlayer::opSpeedReverse, 30, NO_FRAME, "30SP\r|MR\r"},
      {TPlayer::opSpeed2Forward, 90, NO_FRAME, "90SP\r|MF\r"},
      {TPlayer::opSpeed2Reverse, 15, 7, "FR7SM\r|15SP\r|MR\r"},
      {TPlayer::opStepReverse, NO_FRAME, NO_FRAME, "SR\r"},
      {TPlayer::opStepForward, NO_FRAME, NO_FRAME, "SF\r"},
      {TPlayer::opScanReverse, NO_FRAME, NO_FRAME, "NR\r"},
      {TPlayer::opScanForward, NO_FRAME, NO_FRAME, "NF\r"},
      {TPlayer::opStill, NO_FRAME, NO_FRAME, "ST\r"},
      {TPlayer::opPanelLock, 1, NO_FRAME, "1KL\r"},
      {TPlayer::opPanelLock, 0, NO_FRAME, "0KL\r"},
      {TPlayer::opOn, NO_FRAME, NO_FRAME, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    std::string all;
    size_t from = 0;
    // For "FR500SM\r|PL\r" the bar is at 8, giving the first 8 characters; from then becomes 9 and
    // the rest, "PL\r", is the second command. An empty string skips the loop, so the driver must
    // answer by itself.
    while (from < c.commands.size()) {
      size_t bar = c.commands.find('|', from);
      if (bar == std::string::npos) bar = c.commands.size();
      std::string one = c.commands.substr(from, bar - from);
      // Each part becomes its own step, since the peer replies only when the bytes received equal
      // one whole command.
      expect(one);
      all += one;
      from = bar + 1;
    }
    EXPECT_EQ(call(c.op, c.a, c.b), TPlayer::prOk);
    EXPECT_EQ(sent(), bytes(all));
    EXPECT_TRUE(m_peer->done());
  }
  // A refused stop marker ends the operation.
  expect("FR500SM\r", "E12\r");
  EXPECT_EQ(call(TPlayer::opPlay, 500), TPlayer::prBadFrame);
  EXPECT_EQ(sent(), bytes("FR500SM\r"));
  // An operation number past the known ones returns plain 0.
  EXPECT_EQ(call(19), 0);
}

// Walks through the whole start sequence, with slow replies that the driver has to wait for: 30 s
// for SA, 12 s for the user data and 4 s for the search. A shorter time-out on one of these
// commands would make the test fail.
TEST_F(OstrelTest, InitReadsIdentifierAndFlags) {
  expect("1KL\r", "E04\r");  // sent again once
  expect("1KL\r");
  expect("SA\r", "R\r", 1, 30000);
  expect("0DS\r", "R\r", 1, 4000);
  // The driver has to go on asking while P07 comes back, and goes ahead at P04.
  expect("?P\r", "P07\r", 3);
  expect("?P\r", "P04\r");
  expect("?U\r", user_data("Vok1A123"), 1, 12000);
  expect("?D\r", "110X\r");
  expect("FR1SE\r", "R\r", 1, 4000);
  // A non-empty start value shows that the driver really writes the buffer.
  char id[DISC_ID_SIZE] = "old";
  WORD flags = 0;
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prOk);
  EXPECT_STREQ(id, "Vok1A123");
  EXPECT_EQ(flags, 0x12);
  EXPECT_TRUE(m_peer->done());
  EXPECT_TRUE(m_peer->unexpected.empty());
}

// A disc without a usable identifier is no failure: the start sequence runs to its end, the old
// text is replaced by an empty string and the flags are still delivered.
TEST_F(OstrelTest, InitWithoutIdentifier) {
  const char* answers[] = {"E04\r", "R\r"};  // a refused inquiry, and data without the prefix
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    expect("1KL\r");
    expect("SA\r");
    expect("0DS\r");
    expect("?P\r", "P04\r");
    expect("?U\r", answer);
    expect("?D\r", "0000\r");
    expect("FR1SE\r");
    char id[DISC_ID_SIZE] = "old";
    WORD flags = 0;
    EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prOk);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(flags, 0x05);
    EXPECT_TRUE(m_peer->done());
  }
}

// Once the panel has been locked, a later failure must send 0KL before returning, and the result
// stays that of the failed command, not of the unlock. Both outputs are cleared, the flags from
// 0x55 to 0.
TEST_F(OstrelTest, InitFailureUnlocksThePanel) {
  expect("1KL\r");
  expect("SA\r", "E11\r");
  expect("0KL\r");
  char id[DISC_ID_SIZE] = "old";
  WORD flags = 0x55;
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prNoDisc);
  EXPECT_STREQ(id, "");
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(sent(), bytes("1KL\rSA\r0KL\r"));

  // Never locked: nothing to undo.
  expect("1KL\r", "E04\r", 2);
  // Both attempts at the lock are refused, so no 0KL may follow. sent() returns just the bytes of
  // this second call.
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prWriteFailed);
  EXPECT_EQ(sent(), bytes("1KL\r1KL\r"));
}

// A player that keeps giving the same answer must not hold the driver for ever: both status polls
// end after about 60 s with prReadFailed.
TEST_F(OstrelTest, StatusRepetitionIsBounded) {
  expect("1KL\r");
  expect("SA\r");
  expect("0DS\r");
  expect("?P\r", "P07\r", -1);  // loading for ever
  char id[DISC_ID_SIZE];
  WORD flags;
  uint32_t start = now_ms();
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prReadFailed);
  // A minute of P07, then the unlock (unanswered: one more second).
  EXPECT_GT(now_ms() - start, 61000u);
  EXPECT_LT(now_ms() - start, 61100u);
  // The endless ?P step stays at the front of the script, so the unlock command cannot match it
  // and is recorded here without a reply.
  EXPECT_EQ(m_peer->unexpected, bytes("0KL\r"));

  // The tray that never opens.
  m_peer = std::make_shared<ScriptPeer>();
  // Drops the bytes of the first half, so that a later call of sent() would not return them.
  sent();
  // Reopening the port makes it ask the provider for a peer again, which now hands out the new
  // one. The port number must stay the same because call() uses m_port.
  ASSERT_EQ(CloseComm(m_port), 0);
  ASSERT_EQ(OpenComm("COM1", 256, 256), m_port);
  expect("?P\r", "P04\r");
  expect("OP\r", "E04\r");  // not judged
  expect("?P\r", "P04\r", -1);
  // The start is taken again, since the clock runs on from the first half.
  start = now_ms();
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prReadFailed);
  EXPECT_GT(now_ms() - start, 60000u);
  EXPECT_LT(now_ms() - start, 60100u);
}

// The tray counts as open at P00, and then a single inquiry is all that is sent. Otherwise OP
// follows and the status is polled until P00 comes.
TEST_F(OstrelTest, OpenTray) {
  expect("?P\r", "P00\r");
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
  EXPECT_EQ(sent(), bytes("?P\r"));

  expect("?P\r", "P04\r");
  // The empty reply leaves OP unanswered, and the driver has to carry on with the status poll all
  // the same.
  expect("OP\r", "", 1);
  expect("?P\r", "P01\r", 2, 20000);  // each of these may take 25 s
  expect("?P\r", "P00\r");
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
  EXPECT_EQ(sent(), bytes("?P\rOP\r?P\r?P\r?P\r"));
}

// The second argument works both ways: it brings in the disc flags and takes back the text length.
// With 0x02 set the digits are a time code: 001000000 is one hour, 60 * 60 * 30 = 108000 frames.
// Without it only the leading zeros go. On failure both text and length stay as they were.
TEST_F(OstrelTest, ReadFrame) {
  const struct {
    WORD flags;
    std::string reply;
    WORD result;
    const char* text;
    WORD length;
  } cases[] = {
      {0x05, "0012345\r", TPlayer::prOk, "12345", 5},
      {0x06, "10129\r", TPlayer::prOk, "1859", 4},      // time code into frames
      {0x12, "001000000\r", TPlayer::prOk, "108000", 6},
      {0x05, std::string(200, '1') + "\r", TPlayer::prReadFailed, "keep", 0x05},
      {0x05, std::string(1000, 'A'), TPlayer::prReadFailed, "keep", 0x05},  // never a CR
      {0x05, "E13\r", TPlayer::prFocus, "keep", 0x05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    expect("?F\r", c.reply);
    char text[FRAME_TEXT_SIZE] = "keep";
    // The flags go in through the same word that receives the length, so it must be set again for
    // each row.
    WORD length = c.flags;
    EXPECT_EQ(call(TPlayer::opReadFrame, (ULONG_PTR)text, (ULONG_PTR)&length), c.result);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(length, c.length);
  }
}

// A refused ST does not change the result. In the second call 0KL gets no reply, and the driver
// then leaves ST out but still returns prOk.
TEST_F(OstrelTest, ReleaseAlwaysSucceeds) {
  expect("0KL\r");
  expect("ST\r", "E04\r");
  EXPECT_EQ(call(TPlayer::opRelease), TPlayer::prOk);
  EXPECT_EQ(sent(), bytes("0KL\rST\r"));
  EXPECT_EQ(call(TPlayer::opRelease), TPlayer::prOk);  // silent
  EXPECT_EQ(sent(), bytes("0KL\r"));
}

class FennickTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_NE(load("FENNICK.DRV"), nullptr);
  }
  // The default reply is a status of three bytes whose second byte, 0, reports no error.
  void expect(const Bytes& command, const Bytes& reply = {'e', 0, 0}, int times = 1,
              uint32_t delay_ms = 2) {
    m_peer->expect(command, reply, times, delay_ms);
  }
};

// The rows with an empty command list are operations answered without sending anything. Play
// ignores its stop frame: 500 does not appear in the bytes. The time code for 30 frames is 1
// second and 0 frames, so the digits 1, 0, 0 go out as 0x0F, 0x3F, 0x3F.
TEST_F(FennickTest, MotionCommands) {
  const struct {
    WORD op;
    ULONG_PTR a;
    Bytes commands;
  } cases[] = {
      {TPlayer::opSearch, 8, {0x9F, 0xF7, 0xD5}},
      {TPlayer::opSearch, FRAME_TIMECODE | 30, {0x0F, 0x3F, 0x3F, 0xF7, 0xD5}},
      {TPlayer::opReversePlay, NO_FRAME, {0xFA, 0xD5}},
      {TPlayer::opPlay, 500, {0xF2, 0xD5}},
      {TPlayer::opStepReverse, NO_FRAME, {0xFE, 0xD5}},
      {TPlayer::opStepForward, NO_FRAME, {0xF6, 0xD5}},
      {TPlayer::opScanReverse, NO_FRAME, {0xF8, 0xD5}},
      {TPlayer::opScanForward, NO_FRAME, {0xF0, 0xD5}},
      {TPlayer::opStill, NO_FRAME, {0xFB, 0xD5}},
      {TPlayer::opPanelLock, 1, {}},
      {TPlayer::opRelease, NO_FRAME, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.commands));
    // An empty step could not match any received byte and would block the steps of the later rows.
    if (!c.commands.empty()) expect(c.commands);
    EXPECT_EQ(call(c.op, c.a), TPlayer::prOk);
    EXPECT_EQ(sent(), c.commands);
  }
  // Speeds: the speed command, then the direction.
  expect({0x2F, 0xEC, 0xD5});
  expect({0xF2, 0xD5});
  EXPECT_EQ(call(TPlayer::opSpeedForward, 4, 500), TPlayer::prOk);
  expect({0x0F, 0xED, 0xD5});
  expect({0xFA, 0xD5});
  EXPECT_EQ(call(TPlayer::opSpeed2Reverse, 1), TPlayer::prOk);
  EXPECT_EQ(sent(), (Bytes{0x2F, 0xEC, 0xD5, 0xF2, 0xD5, 0x0F, 0xED, 0xD5, 0xFA, 0xD5}));
  // 0x84 refuses the speed, so the direction command must not follow; otherwise the player would
  // run at its old speed.
  expect({0x2F, 0xEC, 0xD5}, {'e', 0x84, 0});
  EXPECT_EQ(call(TPlayer::opSpeedReverse, 4), TPlayer::prBadFrame);
  EXPECT_EQ(sent(), (Bytes{0x2F, 0xEC, 0xD5}));
  EXPECT_EQ(call(19), 0);
}

// The disc byte decides the flags, 0 giving 0x11 and 1 giving 0x12. The longer search delay in the
// second row makes sure that the driver waits at least 7 s for the first frame.
TEST_F(FennickTest, InitSequence) {
  const struct {
    BYTE disc;
    WORD flags;
    uint32_t search_delay_ms;
  } cases[] = {{0x00, 0x11, 2500}, {0x01, 0x12, 7000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // The two resets get no reply, so the driver has to rely on a fixed pause after each.
    expect({0x3D, 0xD5}, {});
    expect({0xE7, 0xD5}, {});
    // The inquiry is repeated while the third byte is 1 and ends when it is 0.
    expect({0x3F, 0xF1, 0xD5}, {'d', 0, 1}, 2);
    expect({0x3F, 0xF1, 0xD5}, {'d', 0, 0});
    expect({0xFD, 0xD5});
    // An 'x' means that the disc is not ready yet, and the poll goes on until a 'd' arrives.
    expect({0xD5}, {'x', 0, 0}, 3);
    expect({0xD5}, {'d', 0, c.disc});
    expect({0x9F, 0xF7, 0xD5}, {'e', 0, 0}, 1, c.search_delay_ms);
    char id[DISC_ID_SIZE] = "old";
    WORD flags = 0;
    uint32_t start = now_ms();
    EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prOk);
    EXPECT_GT(now_ms() - start, 880u);  // the two resets are each followed by 440 ms
    EXPECT_STREQ(id, "");
    EXPECT_EQ(flags, c.flags);
    EXPECT_TRUE(m_peer->done());
    EXPECT_TRUE(m_peer->unexpected.empty());
    sent();
  }
}

// Here 'x' comes back for ever, and the driver must stop by count with prNoDisc. The flags keep
// their 0x55, since they are written only when the start succeeds.
TEST_F(FennickTest, InitGivesUpOnAnEmptyPlayer) {
  expect({0x3D, 0xD5}, {});
  expect({0xE7, 0xD5}, {});
  expect({0x3F, 0xF1, 0xD5}, {'x', 0, 0});
  expect({0xFD, 0xD5});
  expect({0xD5}, {'x', 0, 0}, -1);
  char id[DISC_ID_SIZE] = "old";
  WORD flags = 0x55;
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prNoDisc);
  EXPECT_EQ(flags, 0x55);
  Bytes out = sent();
  // The first 7 bytes are the two resets and the first inquiry, which hold three 0xD5 of their
  // own. After them come one for the 0xFD command and 101 polls.
  EXPECT_EQ(std::count(out.begin() + 7, out.end(), 0xD5), 101 + 1);  // with the one after 0xFD
}

// Runs three polls that have no end of their own, each against a player stuck in one state, and
// expects each to stop after about a minute without touching the text buffer.
TEST_F(FennickTest, RepetitionsAreBounded) {
  struct Case {
    const char* what;
    Bytes prefix;
    Bytes repeated;
    Bytes answer;
    WORD op;
  } cases[] = {
      {"tray", {0xD5}, {0xD5}, {'e', 0, 0}, TPlayer::opOpenTray},
      {"frame", {}, {0xD5}, {'f', 0, 0}, TPlayer::opReadFrame},
      {"init", {}, {0x3F, 0xF1, 0xD5}, {'d', 0, 1}, TPlayer::opInit},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A step with times -1 is not removed from the script, so each case needs a new peer and a
    // reopened port.
    m_peer = std::make_shared<ScriptPeer>();
    ASSERT_EQ(CloseComm(m_port), 0);
    ASSERT_EQ(OpenComm("COM1", 256, 256), m_port);
    // The tray and init cases need their opening steps before the endless one, or the driver would
    // not get as far as the poll under test.
    if (c.op == TPlayer::opOpenTray) {
      expect({0xD5}, {'e', 0, 0});
      expect({0xF9, 0xD5});
    }
    if (c.op == TPlayer::opInit) {
      expect({0x3D, 0xD5}, {});
      expect({0xE7, 0xD5}, {});
    }
    expect(c.repeated, c.answer, -1);
    char buf[FRAME_TEXT_SIZE] = "keep";
    WORD word = 0x11;
    uint32_t start = now_ms();
    EXPECT_EQ(call(c.op, (ULONG_PTR)buf, (ULONG_PTR)&word), TPlayer::prReadFailed);
    EXPECT_GT(now_ms() - start, 60000u);
    // The upper limit leaves room for the two reset pauses of init, 880 ms in all, on top of the
    // minute.
    EXPECT_LT(now_ms() - start, 62000u);
    EXPECT_STREQ(buf, "keep");
  }
}

// Status 'x' means the tray is open, so the first call sends just the inquiry. From 'e' the driver
// sends 0xF9 and asks again through two '|' replies until 'x' comes.
TEST_F(FennickTest, OpenTray) {
  expect({0xD5}, {'x', 0, 0});
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
  EXPECT_EQ(sent(), (Bytes{0xD5}));
  expect({0xD5}, {'e', 0, 0});
  expect({0xF9, 0xD5});
  expect({0xD5}, {'|', 0, 0}, 2);
  expect({0xD5}, {'x', 0, 0});
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
  EXPECT_EQ(sent(), (Bytes{0xD5, 0xF9, 0xD5, 0xD5, 0xD5, 0xD5}));
}

// The frame arrives as two bytes, high byte first: 0x01 0x02 is 256 + 2 = 258, and 0x27 0x91 is
// 10129, which flag 0x02 turns into 1859 frames. While the status is 'f' the driver waits before
// asking.
TEST_F(FennickTest, ReadFrame) {
  const struct {
    WORD flags;
    Bytes frame;
    Bytes status;
    WORD result;
    const char* text;
    WORD length;
  } cases[] = {
      {0x11, {0x01, 0x02}, {'e', 0, 0}, TPlayer::prOk, "258", 3},
      {0x11, {0xFF, 0xFF}, {'e', 0, 0}, TPlayer::prOk, "65535", 5},
      {0x12, {0x27, 0x91}, {'e', 0, 0}, TPlayer::prOk, "1859", 4},  // 10129 as a time code
      {0x11, {0x01, 0x02}, {'e', 0x20, 0}, TPlayer::prTransmission, "258", 0x11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expect({0xD5}, {'f', 0, 0}, 2);
    expect({0xD5}, {'e', 0, 0});
    expect({0xD3}, c.frame);
    // This status is checked after the text has been written, so the last row shows "258" in the
    // buffer although the call fails and the length keeps its 0x11.
    expect({0xD5}, c.status);
    char text[FRAME_TEXT_SIZE] = "keep";
    WORD length = c.flags;
    EXPECT_EQ(call(TPlayer::opReadFrame, (ULONG_PTR)text, (ULONG_PTR)&length), c.result);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(sent(), (Bytes{0xD5, 0xD5, 0xD5, 0xD3, 0xD5}));
  }
}

}  // namespace
}  // namespace drivers_test
