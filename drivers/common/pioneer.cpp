/*
 * Talks two player protocols, one of text lines and one of code bytes, and turns both kinds of
 * answer into TPlayer results. In each, a Send function builds the command, runs Exchange and
 * passes the reply to its Parse function unless the time-out was 0. The text side also picks the
 * frame text, disc flags and identifier out of a reply the caller kept. FennickReadFrame goes
 * round FennickSend for its first exchange, because that reply holds a number and no status.
 */
#include "pioneer.h"

#include <string.h>

void OstrelBuild(LPCSTR command, DWORD n, TCommand& cmd) {
  if (n != NO_FRAME) {
    // n = 1500 with "SE" gives "FR1500SE" and CR; other commands take the bare number in front.
    if (strcmp(command, "SM") == 0 || strcmp(command, "SE") == 0) cmd.Add("FR");
    cmd.AddUnsigned(n);
  }
  cmd.Add(command);
  cmd.Add(BYTE('\r'));
}

static BOOL IsDigit(BYTE c) { return c >= '0' && c <= '9'; }

static WORD OstrelError(int number) {
  switch (number) {
    case 0: return TPlayer::prDiskCapacity;
    case 4: return TPlayer::prWriteFailed;
    case 11: return TPlayer::prNoDisc;
    case 12: return TPlayer::prBadFrame;
    case 13: return TPlayer::prFocus;
    case 15: return TPlayer::prHeatDamage;
    case 16: return TPlayer::prBufferFull;
    case 99: return TPlayer::prLoadFailed;
    default: return TPlayer::prReadFailed;
  }
}

WORD OstrelParse(const TReply& reply) {
  const BYTE* r = reply.data;
  int i = 0;
  while (i < reply.length && r[i] == 'P') ++i;
  BYTE c = r[i];
  // "E04" gives number 4, hence prWriteFailed; an 'E' without two digits falls through to
  // prReadFailed.
  if (c == 'E' && IsDigit(r[i + 1]) && IsDigit(r[i + 2]))
    return OstrelError((r[i + 1] - '0') * 10 + (r[i + 2] - '0'));
  if (c == 'R' || c == '#' || c == 'X' || IsDigit(c)) return TPlayer::prOk;
  return TPlayer::prReadFailed;
}

WORD OstrelSend(int port, LPCSTR command, DWORD n, WORD seconds, TReply* replyOut) {
  TCommand cmd;
  OstrelBuild(command, n, cmd);
  TReplyEnd end = {-1, '\r', TRUE};
  TReply local;
  TReply& reply = replyOut ? *replyOut : local;
  WORD r = Exchange(port, cmd, seconds, end, reply);
  if (r != TPlayer::prOk || seconds == 0) return r;
  return OstrelParse(reply);
}

BOOL OstrelText(const TReply& reply, LPSTR text, int size) {
  int from = 0, to = reply.length;
  if (to > 0 && reply.data[to - 1] == '\r') --to;
  while (from < to && reply.data[from] == '0') ++from;
  if (to - from >= size) return FALSE;
  memcpy(text, reply.data + from, to - from);
  text[to - from] = 0;
  return TRUE;
}

WORD OstrelDiscFlags(const TReply& reply) {
  // The base is DISC_TIMECODE or DISC_FRAMES, and data[3] adds at most one more bit: '1' with 'X'
  // gives 2 + 0x10 = 0x12.
  WORD flags = reply.data[1] == '1' ? 2 : 1;
  switch (reply.data[3]) {
    case '0': flags += 4; break;
    case '1': flags += 8; break;
    case 'X': flags += 0x10; break;
  }
  return flags;
}

WORD OstrelUserData(WORD result, const TReply& reply, LPSTR id) {
  // A write failure here counts as a disc without an identifier, not as an error.
  if (result == TPlayer::prWriteFailed) return TPlayer::prNoReply;
  if (result != TPlayer::prOk) return result;
  if (reply.data[120] != 'V' || reply.data[121] != 'o') return TPlayer::prNoReply;
  PutDiscId(id, reply.data + 120, 8);
  return TPlayer::prOk;
}

void FennickBuild(BYTE code, DWORD n, TCommand& cmd) {
  static const BYTE digits[10] = {0x3F, 0x0F, 0x8F, 0x4F, 0x2F, 0xAF, 0x6F, 0x1F, 0x9F, 0x5F};
  if (n != NO_FRAME) {
    // Room for the ten digits of 4294967295 and the NUL.
    char text[11];
    FormatUnsigned(text, n);
    for (char* p = text; *p; ++p) cmd.Add(digits[*p - '0']);
  }
  cmd.Add(code);
  if (code != FENNICK_STATUS && code != FENNICK_FRAME) cmd.Add(BYTE(FENNICK_STATUS));
}

WORD FennickParse(const TReply& reply) {
  BYTE s = reply.data[1];
  if (s == 0x00 || s == 0x08) return TPlayer::prOk;
  // Apart from 0x00 and 0x08, the high four bits choose the result: 0x83 gives prBadFrame, while
  // 0x01 matches no group and ends as prDiskCapacity.
  if ((s & 0xF0) == 0x10 || (s & 0xF0) == 0xF0) return TPlayer::prWriteFailed;
  if ((s & 0xF0) == 0x20) return TPlayer::prTransmission;
  if ((s & 0xF0) == 0x80) return TPlayer::prBadFrame;
  return TPlayer::prDiskCapacity;
}

WORD FennickSend(int port, BYTE code, DWORD n, WORD seconds, BYTE* state) {
  TCommand cmd;
  FennickBuild(code, n, cmd);
  TReplyEnd end = {code == FENNICK_FRAME ? 2 : 3, -1, FALSE};
  TReply reply;
  WORD r = Exchange(port, cmd, seconds, end, reply);
  if (r == TPlayer::prOk && seconds != 0) r = FennickParse(reply);
  if (code == 0x3D || code == 0xE7) BusyWait(440);
  if (state) {
    if (r == TPlayer::prOk)
      memcpy(state, reply.data, 3);
    else
      memset(state, 0, 3);
  }
  return r;
}

WORD FennickReadFrame(int port, LPSTR text) {
  TCommand cmd;
  FennickBuild(FENNICK_FRAME, NO_FRAME, cmd);
  TReplyEnd end = {2, -1, FALSE};
  TReply reply;
  WORD r = Exchange(port, cmd, 1, end, reply);
  if (r != TPlayer::prOk) return r;
  // High byte first: 0x01 0x2C is frame 300. The text stays written even if the status request
  // after it fails.
  FormatUnsigned(text, DWORD(reply.data[0]) << 8 | reply.data[1]);
  return FennickSend(port, FENNICK_STATUS);
}
