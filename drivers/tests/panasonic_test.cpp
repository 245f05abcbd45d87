/*
 * Checks how the Panasonic drivers frame commands, judge replies and order their exchanges. One
 * test feeds PanaParse directly; the others load a driver, script the peer's answers with
 * expect(), call the entry and compare what sent() returns. Since sent() hands over only the bytes
 * since its last call, each comparison covers the operation just made. Delays are set just inside
 * or outside a time-out to pin its length. The last test uses the same fixture for the driver that
 * sends nothing.
 */
#include <cstring>

#include "panasonic.h"
#include "script_peer.h"

namespace drivers_test {
namespace {

const uint8_t STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15;

// STX, the letters and the number's digits with ':', ETX.
Bytes frame(const std::string& letters, const std::string& number = "") {
  // frame("SR", "1200") gives STX, "SR1200:", ETX; without a number the colon is left out too.
  Bytes b{STX};
  b = b + bytes(letters);
  if (!number.empty()) b = b + bytes(number + ":");
  b.push_back(ETX);
  return b;
}
// An acknowledge, then the echo of a command's letters.
const Bytes kAck = {ACK, STX, 'P', 'F', ETX};

// An error frame after an acknowledge wins over it, and so does a NAK after complete frame data.
// An acknowledge alone is enough for success, while no bytes at all count as a failed write.
TEST(PanasonicProtocol, RepliesJudgedFromTheFirstByte) {
  const struct {
    Bytes reply;
    WORD result;
  } cases[] = {
      {kAck, TPlayer::prOk},
      {{ACK}, TPlayer::prOk},
      {{ACK, '\r', '\n', STX, 'O', 'F', ETX}, TPlayer::prOk},
      {{ACK, '\r', '\n', ETX}, TPlayer::prReadFailed},
      {{}, TPlayer::prWriteFailed},
      {{ACK, '\r', '\n', STX, 'E', '0', '3', ETX}, TPlayer::prNoDisc},
      {{STX, 'E', '0', '1', ETX}, TPlayer::prDiskCapacity},
      {{STX, 'E', '2', '1', ETX}, TPlayer::prTransmission},
      {{STX, 'E', '9', '9', ETX}, TPlayer::prReadFailed},
      {{NAK, '3', '6', ETX}, TPlayer::prBattery},
      {{NAK, '1', '2', ETX}, TPlayer::prFog},
      {{NAK, '9', '9', ETX}, TPlayer::prReadFailed},
      {{NAK, 'x', '1', ETX}, TPlayer::prReadFailed},
      {Bytes{STX} + bytes("IR*****") + Bytes{ETX}, TPlayer::prNoReply},
      {Bytes{STX} + bytes("IRVok1A123") + Bytes{ETX}, TPlayer::prOk},
      {Bytes{ACK, STX} + bytes("NO00123") + Bytes{ETX}, TPlayer::prOk},
      {Bytes{STX} + bytes("NO001") + Bytes{ETX, NAK, '0', '4'}, TPlayer::prSearchTimeout},
      {{STX, 'P', 'F', ETX}, TPlayer::prOk},  // an echo: four bytes from the STX
      {{STX, 'Z', 'E', 'J', ETX, ACK}, TPlayer::prOk},
      {{STX, 'P', 'F', 'x', ETX}, TPlayer::prReadFailed},
      {{'?'}, TPlayer::prReadFailed},
  };
  for (const auto& c : cases) {
    TReply reply = {};
    // An empty vector may have no data pointer, so it is not copied.
    if (!c.reply.empty()) std::memcpy(reply.data, c.reply.data(), c.reply.size());
    reply.length = int(c.reply.size());
    EXPECT_EQ(PanaParse(reply), c.result) << testing::PrintToString(c.reply);
  }
}

class PanasonicTest : public DriverTest {
 protected:
  void open(const char* file) { ASSERT_NE(load(file), nullptr); }
  // Without a reply: the acknowledge and the echo of the command's letters.
  void expect(const Bytes& command, Bytes reply = {}, int times = 1, uint32_t delay_ms = 2) {
    // The echo repeats the two letters after the STX, so a command without a reply of its own must
    // have at least two.
    if (reply.empty()) reply = {ACK, STX, command[1], command[2], ETX};
    m_peer->expect(command, reply, times, delay_ms);
  }
};

TEST_F(PanasonicTest, MotionCommands) {
  // An empty command means that the driver must succeed without sending anything, as Varkel does
  // for the panel lock.
  const struct {
    const char* file;
    WORD op;
    ULONG_PTR a, b;
    Bytes command;
  } cases[] = {
      {"PELLIX.DRV", TPlayer::opReversePlay, NO_FRAME, NO_FRAME, frame("PR")},
      {"PELLIX.DRV", TPlayer::opPlay, NO_FRAME, NO_FRAME, frame("PF")},
      {"PELLIX.DRV", TPlayer::opSpeedReverse, 3, 500, frame("FR", "3")},  // no stop frame sent
      {"PELLIX.DRV", TPlayer::opSpeedForward, 3, NO_FRAME, frame("FF", "3")},
      {"PELLIX.DRV", TPlayer::opSpeed2Reverse, 2, NO_FRAME, frame("LR", "2")},
      {"PELLIX.DRV", TPlayer::opSpeed2Forward, 2, NO_FRAME, frame("LF", "2")},
      {"PELLIX.DRV", TPlayer::opStepReverse, NO_FRAME, NO_FRAME, frame("TR")},
      {"PELLIX.DRV", TPlayer::opStepForward, NO_FRAME, NO_FRAME, frame("TF")},
      {"PELLIX.DRV", TPlayer::opScanReverse, NO_FRAME, NO_FRAME, frame("CR")},
      {"PELLIX.DRV", TPlayer::opScanForward, NO_FRAME, NO_FRAME, frame("CF")},
      {"PELLIX.DRV", TPlayer::opSearch, 1200, NO_FRAME, frame("SR", "1200")},
      {"PELLIX.DRV", TPlayer::opStill, NO_FRAME, NO_FRAME, frame("AC")},
      {"PELLIX.DRV", TPlayer::opOn, NO_FRAME, NO_FRAME, frame("ON", "8")},
      {"PELLIX.DRV", TPlayer::opOff, NO_FRAME, NO_FRAME, frame("OF")},
      {"PELLIX.DRV", TPlayer::opPanelLock, 1, NO_FRAME, frame("OL", "1")},
      {"VARKEL.DRV", TPlayer::opPanelLock, 1, NO_FRAME, {}},
      {"VARKEL.DRV", TPlayer::opSearch, 54000, NO_FRAME, frame("SR", "54000")},
      {"VARKEL.DRV", TPlayer::opStepForward, NO_FRAME, NO_FRAME, frame("TF")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " op " + std::to_string(c.op));
    open(c.file);
    // An empty command is not scripted: expect() would read letters that are not there.
    if (!c.command.empty()) expect(c.command);
    EXPECT_EQ(call(c.op, c.a, c.b), TPlayer::prOk);
    EXPECT_EQ(sent(), c.command);
    EXPECT_TRUE(m_peer->done());
    FreeLibrary(m_module);
    // Each row loads its driver anew; clearing the handle keeps the freed one from being freed
    // again.
    m_module = nullptr;
  }
  open("VARKEL.DRV");
  // An operation number the driver does not know gives 0.
  EXPECT_EQ(call(19), 0);
}

TEST_F(PanasonicTest, SearchWaitsThreeSeconds) {
  open("PELLIX.DRV");
  // 2.9 seconds fall just inside the three-second limit, and 3.2 just outside it.
  expect(frame("SR", "1200"), {}, 1, 2900);
  EXPECT_EQ(call(TPlayer::opSearch, 1200), TPlayer::prOk);
  expect(frame("SR", "1200"), {}, 1, 3200);
  uint32_t start = now_ms();
  EXPECT_EQ(call(TPlayer::opSearch, 1200), TPlayer::prReadFailed);
  // The call must give up at its limit and not stay for the reply due at 3.2 seconds.
  EXPECT_LT(now_ms() - start, 3100u);
}

TEST_F(PanasonicTest, PlayToAStopFrameAwaitsNothing) {
  open("PELLIX.DRV");
  // Nobody answers: the player may be off.
  EXPECT_EQ(call(TPlayer::opPlay, 4500), TPlayer::prOk);
  // The stop frame travels in the play command itself, so one frame is all that is sent.
  EXPECT_EQ(sent(), frame("PF", "4500"));
}

TEST_F(PanasonicTest, PellixInit) {
  // Asterisks mean that there is no identifier, and leading zeros are dropped, so "00Vok" becomes
  // "Vok".
  const struct {
    Bytes ir;
    const char* id;
  } cases[] = {
      {Bytes{STX} + bytes("IRVok1A123") + Bytes{ETX}, "Vok1A123"},
      {Bytes{STX} + bytes("IR*****") + Bytes{ETX}, ""},
      {Bytes{STX} + bytes("IR00Vok") + Bytes{ETX}, "Vok"},
      // Longer than the buffer: cut to its nine characters.
      {Bytes{STX, 'I', 'R'} + Bytes(30, 'W') + Bytes{ETX}, "WWWWWWWWW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    open("PELLIX.DRV");
    expect(frame("ON", "8"), {NAK, '2', '1', ETX});  // sent again once
    expect(frame("ON", "8"));
    // The delays stay below the limits of these steps: 1.5 of 2 seconds here, 15 of 20 for the
    // search and 4 of 5 for the identifier. A shorter limit in the driver would fail this test.
    expect(frame("AC"), {}, 1, 1500);
    expect(frame("SR", "1"), {}, 1, 15000);
    expect(frame("IR"), c.ir, 1, 4000);
    expect(frame("OL", "1"));
    char id[DISC_ID_SIZE + 4];
    // The buffer is longer than the driver knows, so the filler after DISC_ID_SIZE bytes shows
    // whether it was overrun.
    std::memset(id, '#', sizeof id);
    WORD flags = 0;
    EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prOk);
    EXPECT_STREQ(id, c.id);
    EXPECT_EQ(id[DISC_ID_SIZE], '#');
    EXPECT_EQ(flags, 0x11);
    EXPECT_TRUE(m_peer->done());
    EXPECT_TRUE(m_peer->unexpected.empty());
    FreeLibrary(m_module);
    m_module = nullptr;
  }
}

TEST_F(PanasonicTest, InitFailures) {
  open("PELLIX.DRV");
  // Both tries at switching on get the same error, so the driver gives up with it and sends
  // nothing more.
  expect(frame("ON", "8"), {STX, 'E', '0', '3', ETX}, 2);
  char id[DISC_ID_SIZE] = "old";
  WORD flags = 0x55;
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prNoDisc);
  // The failure comes before the flags are set, so the caller's value survives.
  EXPECT_EQ(flags, 0x55);
  EXPECT_EQ(sent(), frame("ON", "8") + frame("ON", "8"));

  // The lock fails after the rest succeeded: its result is the result.
  expect(frame("ON", "8"));
  expect(frame("AC"));
  expect(frame("SR", "1"));
  expect(frame("IR"), Bytes{STX} + bytes("IR*****") + Bytes{ETX});
  expect(frame("OL", "1"), {NAK, '0', '8', ETX});
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prHeadLocked);
  // Discards what was sent so far.
  sent();
  FreeLibrary(m_module);

  open("VARKEL.DRV");
  expect(frame("ON", "8"));
  expect(frame("AC"));
  expect(frame("PF", "1"));
  // Varkel never asks for an identifier, and its first search must be allowed at least 19 seconds.
  expect(frame("SR", "1"), {}, 1, 19000);
  // Old contents show that the driver empties the identifier itself.
  std::strcpy(id, "old");
  EXPECT_EQ(call(TPlayer::opInit, (ULONG_PTR)id, (ULONG_PTR)&flags), TPlayer::prOk);
  EXPECT_STREQ(id, "");
  EXPECT_EQ(flags, 0x11);
  EXPECT_TRUE(m_peer->done());
}

TEST_F(PanasonicTest, Release) {
  open("PELLIX.DRV");
  // The first command of a release has more than 3.5 seconds, longer than the three allowed for an
  // ordinary search.
  expect(frame("AC"), {}, 1, 3500);
  expect(frame("OL", "0"));
  expect(frame("OF"));
  EXPECT_EQ(call(TPlayer::opRelease), TPlayer::prOk);
  EXPECT_EQ(sent(), frame("AC") + frame("OL", "0") + frame("OF"));
  // With no answer to the first command the unlock and switch-off are not sent, yet the release
  // still succeeds.
  EXPECT_EQ(call(TPlayer::opRelease), TPlayer::prOk);  // silent
  EXPECT_EQ(sent(), frame("AC"));
  FreeLibrary(m_module);

  // Varkel has no panel lock, so its release goes from AC straight to OF.
  open("VARKEL.DRV");
  expect(frame("AC"));
  expect(frame("OF"));
  EXPECT_EQ(call(TPlayer::opRelease), TPlayer::prOk);
  EXPECT_EQ(sent(), frame("AC") + frame("OF"));
}

TEST_F(PanasonicTest, OpenTray) {
  open("VARKEL.DRV");
  // The player reports that it is playing, so EJ is sent. No reply to it is scripted, and the
  // operation succeeds without one.
  expect(frame("PS"), Bytes{STX, 'Z', 'P', 'L', ETX});
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
  EXPECT_EQ(sent(), frame("PS") + frame("EJ"));
  // A player that already reports EJ gets no second command, and an error reply to the query is
  // passed on without one.
  expect(frame("PS"), Bytes{STX, 'Z', 'E', 'J', ETX});
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prOk);
  EXPECT_EQ(sent(), frame("PS"));
  expect(frame("PS"), Bytes{STX, 'E', '0', '3', ETX});
  EXPECT_EQ(call(TPlayer::opOpenTray), TPlayer::prNoDisc);
  EXPECT_EQ(sent(), frame("PS"));
}

TEST_F(PanasonicTest, ReadFrame) {
  // On success leading zeros are dropped and length counts what is left: "00123" gives "123" and
  // 3. On each failure the text and the length word keep what they held before.
  const struct {
    Bytes reply;
    WORD result;
    const char* text;
    WORD length;
  } cases[] = {
      {Bytes{STX} + bytes("NO00123") + Bytes{ETX}, TPlayer::prOk, "123", 3},
      {Bytes{ACK, '\r', '\n', STX} + bytes("NO54000") + Bytes{ETX}, TPlayer::prOk, "54000", 5},
      {Bytes{STX} + bytes("NO") + Bytes(200, '7') + Bytes{ETX}, TPlayer::prReadFailed, "keep", 0x11},
      {Bytes{STX, 'E', '0', '2', ETX}, TPlayer::prUnreadableDisc, "keep", 0x11},
      {bytes("NO123"), TPlayer::prReadFailed, "keep", 0x11},  // never ends: a time-out
  };
  // One loaded driver serves all the rows, as reading a frame leaves nothing behind for the next.
  open("PELLIX.DRV");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expect(frame("NO@"), c.reply);
    char text[FRAME_TEXT_SIZE] = "keep";
    WORD length = 0x11;
    EXPECT_EQ(call(TPlayer::opReadFrame, (ULONG_PTR)text, (ULONG_PTR)&length), c.result);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(sent(), frame("NO@"));
  }
}

TEST_F(DriverTest, NulloraSucceedsWithoutSending) {
  ASSERT_NE(load("NULLORA.DRV"), nullptr);
  // Runs past the last known operation, because this driver accepts unknown numbers too.
  for (WORD op = 0; op <= 19; ++op) {
    SCOPED_TRACE(op);
    char text[FRAME_TEXT_SIZE] = "keep";
    // Both arguments point to real memory for every operation, so that an unwanted write would
    // show as a changed value.
    WORD word = 0x55;
    EXPECT_EQ(call(op, (ULONG_PTR)text, (ULONG_PTR)&word), TPlayer::prOk);
    if (op == TPlayer::opInit) {
      EXPECT_STREQ(text, "");
      EXPECT_EQ(word, 0);
    } else {
      EXPECT_STREQ(text, "keep");
      // Reading a frame sets only the length, to 1, and leaves the text as it was.
      EXPECT_EQ(word, op == TPlayer::opReadFrame ? 1 : 0x55);
    }
  }
  // Checked once after the loop, so it covers all twenty calls.
  EXPECT_EQ(sent(), Bytes{});
}

}  // namespace
}  // namespace drivers_test
