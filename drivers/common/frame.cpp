/*
 * Builds player commands, runs one exchange over the serial port, and copies reply text into
 * caller buffers. A driver fills a TCommand with the Add methods, and Exchange sends it and
 * gathers a TReply; PutFrameText and PutDiscId bound what is copied out. A command that grows too
 * long is only marked while being built, and Exchange refuses it before touching the port.
 */
#include "frame.h"

#include <string.h>

void TCommand::Add(BYTE b) {
  if (length < COMMAND_SIZE)
    bytes[length++] = b;
  else
    overflow = TRUE;
}

void TCommand::Add(LPCSTR text) {
  while (*text) Add(BYTE(*text++));
}

// Digits come out last first, hence the reversal; testing n after the loop body makes 0 print as
// one digit.
int FormatUnsigned(LPSTR out, DWORD n) {
  char reversed[10];
  int count = 0;
  do {
    reversed[count++] = char('0' + n % 10);
    n /= 10;
  } while (n);
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  out[count] = 0;
  return count;
}

void TCommand::AddUnsigned(DWORD n) {
  char digits[11];
  FormatUnsigned(digits, n);
  Add(digits);
}

void TCommand::AddSigned(LONG n) {
  if (n < 0) Add(BYTE('-'));
  // Negating as unsigned avoids overflow at the lowest LONG: -2147483648 gives the digits
  // 2147483648.
  AddUnsigned(n < 0 ? 0u - DWORD(n) : DWORD(n));
}

WORD Exchange(int port, const TCommand& cmd, WORD seconds, const TReplyEnd& end, TReply& reply) {
  memset(reply.data, 0, sizeof reply.data);
  reply.length = 0;
  reply.timedOut = FALSE;
  reply.overrun = FALSE;
  if (cmd.overflow || cmd.length == 0) return TPlayer::prWriteFailed;

  FlushComm(port, 0);
  FlushComm(port, 1);
  DWORD t0 = GetCurrentTime();
  DWORD now = t0;
  if (WriteComm(port, cmd.bytes, cmd.length) != cmd.length) return TPlayer::prWriteFailed;
  if (seconds == 0) return TPlayer::prOk;

  DWORD limit = DWORD(seconds) * 1000;
  for (;;) {
    if (end.count >= 0 && reply.length >= end.count) return TPlayer::prOk;
    if (end.terminator >= 0 && reply.length > 0 && reply.data[reply.length - 1] == end.terminator)
      return TPlayer::prOk;
    if (reply.length >= REPLY_SIZE - 1) {
      reply.overrun = TRUE;
      return TPlayer::prReadFailed;
    }
    BYTE b;
    // A latched line error makes ReadComm answer minus the count; the byte still came.
    int n = ReadComm(port, &b, 1);
    if (n == 1 || n == -1) {
      if (!(end.skipNul && b == 0)) reply.data[reply.length++] = b;
      continue;
    }
    now = GetCurrentTime();
    // The unsigned difference stays right when the tick counter wraps, which comparing against a
    // precomputed end time would not.
    if (now - t0 > limit) {
      reply.timedOut = TRUE;
      return TPlayer::prReadFailed;
    }
  }
}

void BusyWait(DWORD ms) {
  DWORD start = GetCurrentTime();
  while (GetCurrentTime() - start <= ms) {
  }
}

TRepeatLimit::TRepeatLimit(DWORD ms) : m_start(GetCurrentTime()), m_ms(ms) {}

BOOL TRepeatLimit::Expired() const { return GetCurrentTime() - m_start > m_ms; }

WORD PutFrameText(LPSTR dst, const BYTE* src, int len) {
  int n = 0;
  while (n < len && src[n]) ++n;
  // A text of exactly FRAME_TEXT_SIZE bytes is refused too, as the NUL needs one.
  if (n >= FRAME_TEXT_SIZE) return TPlayer::prReadFailed;
  memcpy(dst, src, n);
  dst[n] = 0;
  return TPlayer::prOk;
}

void PutDiscId(LPSTR dst, const BYTE* src, int len) {
  int n = 0;
  while (n < len && n < DISC_ID_SIZE - 1 && src[n]) ++n;
  memcpy(dst, src, n);
  dst[n] = 0;
}
