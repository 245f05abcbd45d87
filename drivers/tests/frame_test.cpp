/*
 * Checks the exchange of one command and reply that the drivers build on, and the small text and
 * address helpers around it. Most exchange tests script the peer with the bytes it expects and
 * answers, run Exchange on the open port, then compare the result, the reply and the time passed.
 * Calling sent() returns what was written since its last call, so the order of those calls
 * matters. The later tests work on plain buffers and need no port, except the one that loads every
 * driver to compare entry addresses.
 */
#include <cstring>
#include <string>

#include "frame.h"
#include "script_peer.h"
#include "windows.h"

namespace drivers_test {
namespace {

class FrameTest : public DriverTest {
 protected:
  // Builds the command from text and sends it as it stands, so a test must write the closing
  // carriage return itself.
  WORD exchange(const char* text, WORD seconds, TReplyEnd end, TReply& reply) {
    TCommand cmd;
    cmd.Add(text);
    return Exchange(m_port, cmd, seconds, end, reply);
  }
  // With -1 for the count, only a carriage return completes the reply.
  const TReplyEnd m_by_cr = {-1, '\r', TRUE};
};

TEST_F(FrameTest, CompleteRepliesByCountOrTerminator) {
  TReply reply;
  // Five bytes are offered but the count is three, so the two exclamation marks must stay out of
  // the reply.
  m_peer->expect(bytes("abc"), bytes("xyz!!"));
  EXPECT_EQ(exchange("abc", 1, TReplyEnd{3, -1, FALSE}, reply), TPlayer::prOk);
  EXPECT_EQ(reply.length, 3);
  // Comparing four bytes also checks the NUL that Exchange puts after the three counted ones.
  EXPECT_EQ(std::memcmp(reply.data, "xyz\0", 4), 0);

  // NULs are read but not kept; the terminator is kept.
  m_peer->expect(bytes("?F\r"), Bytes{'0', 0, '1', 0, '2', '\r', '9'});
  EXPECT_EQ(exchange("?F\r", 1, m_by_cr, reply), TPlayer::prOk);
  EXPECT_STREQ((const char*)reply.data, "012\r");
  EXPECT_EQ(sent(), bytes("abc?F\r"));
}

// With zero seconds the call succeeds as soon as the command is written, even though no reply was
// scripted.
TEST_F(FrameTest, NoReplyAwaitedWithTimeOutZero) {
  TReply reply;
  uint32_t start = now_ms();
  EXPECT_EQ(exchange("PL\r", 0, m_by_cr, reply), TPlayer::prOk);  // nobody answers
  EXPECT_LT(now_ms() - start, 10u);
  EXPECT_EQ(sent(), bytes("PL\r"));
}

TEST_F(FrameTest, SilenceTimesOutAfterTheGivenSeconds) {
  for (WORD seconds : {1, 5}) {
    TReply reply;
    uint32_t start = now_ms();
    EXPECT_EQ(exchange("ST\r", seconds, m_by_cr, reply), TPlayer::prReadFailed);
    EXPECT_TRUE(reply.timedOut);
    uint32_t waited = now_ms() - start;
    EXPECT_GT(waited, seconds * 1000u);
    EXPECT_LT(waited, seconds * 1000u + 20);
  }
  // A reply that starts and then stops is a time-out too, with what came kept.
  TReply reply;
  m_peer->expect(bytes("?P\r"), bytes("P0"));
  EXPECT_EQ(exchange("?P\r", 1, m_by_cr, reply), TPlayer::prReadFailed);
  EXPECT_STREQ((const char*)reply.data, "P0");
}

TEST_F(FrameTest, TheTimeOutRunsFromTheCommand) {
  // Bytes 600 ms apart: the first pause after a second ends the read, whatever came before.
  TReply reply;
  m_peer->expect(bytes("?F\r"), bytes("012345678\r"), 1, 600, 600);
  uint32_t start = now_ms();
  EXPECT_EQ(exchange("?F\r", 1, m_by_cr, reply), TPlayer::prReadFailed);
  // The first byte comes after 600 ms and the second would come at 1200, past the one-second
  // limit, so only "0" is kept. If each byte restarted the time-out, the whole reply would get
  // through.
  EXPECT_GT(now_ms() - start, 1000u);
  EXPECT_LT(now_ms() - start, 1300u);
  EXPECT_STREQ((const char*)reply.data, "0");
}

TEST_F(FrameTest, ChatteringPeerStopsAtTheBufferEnd) {
  TReply reply;
  m_peer->expect(bytes("?F\r"), Bytes(1000, 'A'));
  EXPECT_EQ(exchange("?F\r", 1, m_by_cr, reply), TPlayer::prReadFailed);
  EXPECT_TRUE(reply.overrun);
  // The last place of the buffer is kept for the NUL, so one byte fewer than its size is stored.
  EXPECT_EQ(reply.length, REPLY_SIZE - 1);
  EXPECT_EQ(reply.data[REPLY_SIZE - 2], 'A');
  EXPECT_EQ(reply.data[REPLY_SIZE - 1], 0);
}

TEST_F(FrameTest, WriteFailuresReadNothing) {
  TReply reply;
  TCommand tooLong;
  // One byte more than a command can hold sets the overflow flag, and Exchange then refuses it
  // before anything is written.
  for (int i = 0; i < COMMAND_SIZE + 1; ++i) tooLong.Add(BYTE('x'));
  EXPECT_TRUE(tooLong.overflow);
  EXPECT_EQ(Exchange(m_port, tooLong, 1, m_by_cr, reply), TPlayer::prWriteFailed);
  EXPECT_EQ(sent(), Bytes{});

  // A transmit queue too small for the command.
  ASSERT_EQ(CloseComm(m_port), 0);
  ASSERT_EQ(OpenComm("COM1", 256, 4), m_port);
  // The peer would answer the first four bytes, all that the queue can take. An empty reply
  // therefore proves that nothing was read after the short write.
  m_peer->expect(bytes("FR12"), bytes("R\r"));
  uint32_t start = now_ms();
  EXPECT_EQ(exchange("FR12345SE\r", 1, m_by_cr, reply), TPlayer::prWriteFailed);
  EXPECT_LT(now_ms() - start, 10u);
  EXPECT_EQ(reply.length, 0);

  // A port that is not open.
  ASSERT_EQ(CloseComm(m_port), 0);
  EXPECT_EQ(exchange("ST\r", 1, m_by_cr, reply), TPlayer::prWriteFailed);
}

// The main program takes the entry by ordinal 2; its name is the driver's (Tesmor and Taloma share
// one).
TEST_F(DriverTest, EntriesAtOrdinalTwoUnderTheirNames) {
  const struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"KESTRIN.DRV", "KESTRIN"}, {"TESMOR.DRV", "PRADEX"},   {"TALOMA.DRV", "PRADEX"},
      {"DRAVON.DRV", "DRAVON"},   {"OSTREL.DRV", "OSTREL"},   {"FENNICK.DRV", "FENNICK"},
      {"PELLIX.DRV", "PELLIX"},   {"VARKEL.DRV", "VARKEL"},   {"NULLORA.DRV", "NULLORA"},
  };
  TPlayer::Entry seen[9] = {};
  HINSTANCE loaded[9] = {};
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(cases[i].file);
    // All the drivers stay loaded until the end; if one were freed early, the next could land on
    // its address and the comparison would fail wrongly.
    HINSTANCE h = loaded[i] = LoadLibrary(cases[i].file);
    ASSERT_GE((UINT_PTR)h, 32u);
    FARPROC by_ordinal = GetProcAddress(h, MAKEINTRESOURCE(2));
    ASSERT_NE(by_ordinal, nullptr);
    EXPECT_EQ(GetProcAddress(h, cases[i].name), by_ordinal);
    seen[i] = reinterpret_cast<TPlayer::Entry>(reinterpret_cast<void*>(by_ordinal));
    for (size_t j = 0; j < i; ++j) EXPECT_NE(seen[j], seen[i]) << cases[j].file;
  }
  for (HINSTANCE h : loaded)
    if (h) FreeLibrary(h);
}

TEST(FrameText, Digits) {
  const struct {
    DWORD n;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {1859, "1859"}, {4294967295u, "4294967295"}};
  for (auto c : cases) {
    // The largest value has ten digits, which with the NUL fill all eleven bytes.
    char text[11];
    EXPECT_EQ(FormatUnsigned(text, c.n), int(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
  }
  TCommand cmd;
  // The smallest 32-bit number has no positive counterpart, so a plain negation would overflow; it
  // is written as a difference because 2147483648 does not fit an int.
  cmd.AddSigned(-2147483647 - 1);
  cmd.Add(BYTE(' '));
  cmd.AddSigned(90001);
  EXPECT_EQ(std::string((const char*)cmd.bytes, cmd.length), "-2147483648 90001");
}

TEST(FrameText, FitsTheFrameBufferOrFails) {
  char text[FRAME_TEXT_SIZE + 4];
  std::memset(text, '#', sizeof text);
  // Fifteen characters and the NUL just fit; the sixteenth below makes the call fail without
  // touching the text.
  EXPECT_EQ(PutFrameText(text, (const BYTE*)"012345678901234", 15), TPlayer::prOk);
  EXPECT_STREQ(text, "012345678901234");
  std::strcpy(text, "keep");
  EXPECT_EQ(PutFrameText(text, (const BYTE*)"0123456789012345", 16), TPlayer::prReadFailed);
  EXPECT_STREQ(text, "keep");
  // The literal is split so that the digits after the NUL are not taken as part of the octal
  // escape.
  EXPECT_EQ(PutFrameText(text, (const BYTE*)"12\0" "34", 5), TPlayer::prOk);
  EXPECT_STREQ(text, "12");

  char id[DISC_ID_SIZE + 4];
  std::memset(id, '#', sizeof id);
  // Unlike a frame text, an identifier that is too long is cut to nine characters.
  PutDiscId(id, (const BYTE*)"VokAB123456789", 14);
  EXPECT_STREQ(id, "VokAB1234");
}

TEST(FrameArguments, TimeCodeTargetsBecomeTimeCodes) {
  EXPECT_EQ(PlayerAddress(1859), 1859u);
  // At 30 frames a second, 1859 is 61 seconds and 29 frames, or 1:01:29, written 10129; 108000 is
  // one full hour, written 1000000.
  EXPECT_EQ(PlayerAddress(FRAME_TIMECODE | 1859), 10129u);
  EXPECT_EQ(PlayerAddress(FRAME_TIMECODE | 108000), 1000000u);
  // -1 is "no frame" whether it comes as 32 or as pointer-sized bits.
  EXPECT_TRUE(IsNoFrame(NO_FRAME));
  EXPECT_TRUE(IsNoFrame(ULONG_PTR(-1)));
  EXPECT_FALSE(IsNoFrame(FRAME_TIMECODE | 1859));
}

}  // namespace
}  // namespace drivers_test
