/*
 * Sends one-byte commands with optional numbers and judges the answers for four player models,
 * which differ in number format, error meanings and status bits. SonySend is the centre: it builds
 * the command, works out how many bytes to await, exchanges them and lets SonyJudge decide, which
 * falls back on SonyParse for ordinary replies. The polls, the address read and the tray sequence
 * are loops or chains of SonySend calls. No state is kept here, so model and port travel with each
 * call.
 */
#include "sony.h"

#include <string.h>

void SonyBuild(TSonyModel model, BYTE code, DWORD n1, DWORD n2, TCommand& cmd) {
  cmd.Add(code);
  DWORD numbers[2] = {n1, n2};
  for (DWORD n : numbers) {
    if (n == NO_FRAME) continue;
    if (model == smDravon)
      cmd.AddSigned(LONG(n));
    else
      cmd.AddUnsigned(n);
    cmd.Add(BYTE(SONY_ENTER));
  }
}

int SonyReplyCount(const TCommand& cmd) {
  switch (cmd.bytes[0]) {
    case SONY_STATUS:
    case SONY_ADDRESS:
      return 5;
    case SONY_ID:
      return 4;
    case SONY_LVR_ID:
      return 67;
    default:
      // As many bytes as were sent: 'C', the digits 1500 and ENTER make six.
      return cmd.length;
  }
}

WORD SonyParse(TSonyModel model, const TReply& reply) {
  int skipped = 0;
  for (int i = 0; i < REPLY_SIZE; ++i) {
    switch (reply.data[i]) {
      // The continue belongs to the for loop: leading acknowledges are passed over and the first
      // other byte decides. Five acknowledges and 0x01 give prOk, and so do two acknowledges
      // followed by 0.
      case SONY_ACK:
        ++skipped;
        continue;
      case SONY_COMPLETION:
        return TPlayer::prOk;
      case SONY_NAK:
        return TPlayer::prReadFailed;
      case 0x00:
        return skipped ? TPlayer::prOk : TPlayer::prWriteFailed;
      case 0x05:
      case 0x06:
        return TPlayer::prBadFrame;
      case 0x03:
        return model == smKestrin ? TPlayer::prPlayerOpen : TPlayer::prTransmission;
      default:
        return TPlayer::prTransmission;
    }
  }
  return TPlayer::prTransmission;
}

// "Vok" and five base-36 digits of the 24-bit number of the reply's first three bytes.
static void SonyMakeId(const TReply& reply, LPSTR id) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  DWORD rest = reply.data[0] + 256UL * reply.data[1] + 65536UL * reply.data[2];
  // 36 to the fourth is 1679616. The number is at most 16777215, so the first digit is at most 9
  // and every index stays inside the table. Bytes 0x25, 0, 0 make 37, which becomes "Vok00011".
  DWORD power = 36UL * 36 * 36 * 36;
  strcpy(id, "Vok");
  for (int j = 0; j < 5; ++j) {
    DWORD digit = rest / power;
    rest -= digit * power;
    id[3 + j] = digits[digit];
    power /= 36;
  }
  id[8] = 0;
}

WORD SonyJudge(TSonyModel model, BYTE code, WORD exchanged, const TReply& reply, const TSonyOut& out) {
  // Only a failed write or an overrun is final at this point. After it, a special reply is judged
  // by its bytes even when exchanged holds another failure, so a short answer can still count.
  if (exchanged == TPlayer::prWriteFailed || reply.overrun) return exchanged;
  const BYTE* r = reply.data;
  switch (code) {
    case SONY_STATUS:
      // Bit 7 marks a real status; SONY_NAK (0x0B) lacks it and goes on to the general rules at
      // the end.
      if (r[0] & 0x80) {
        if (out.status) memcpy(out.status->s, r, 5);
        return TPlayer::prOk;
      }
      break;
    case SONY_ADDRESS:
      // A silent player has no address to give.
      if (reply.length == 0) return TPlayer::prReadFailed;
      if (r[0] == SONY_NAK) return TPlayer::prReadFailed;
      return out.text ? PutFrameText(out.text, r, reply.length) : WORD(TPlayer::prOk);
    case SONY_ID:
      if (memcmp(r, "FFFF", 4) == 0) return TPlayer::prNoReply;
      if (r[3] == '!') {
        if (out.id) SonyMakeId(reply, out.id);
        return TPlayer::prOk;
      }
      break;
    case SONY_LVR_ID:
      if (r[1] == 5 || r[1] == 6) return TPlayer::prNoReply;
      if (memcmp(r + 2, "Vok", 3) == 0) {
        if (out.id) PutDiscId(out.id, r + 2, 8);
        return TPlayer::prOk;
      }
      // Not fatal to the caller: Dravon's Init turns prNoReply into prOk with an empty identifier.
      return TPlayer::prNoReply;
  }
  if (exchanged != TPlayer::prOk) return exchanged;
  return SonyParse(model, reply);
}

WORD SonySend(TSonyModel model, int port, BYTE code, DWORD n1, DWORD n2, WORD seconds,
              const TSonyOut& out) {
  TCommand cmd;
  SonyBuild(model, code, n1, n2, cmd);
  TReplyEnd end = {SonyReplyCount(cmd), -1, FALSE};
  TReply reply;
  WORD r = Exchange(port, cmd, seconds, end, reply);
  if (seconds == 0) return r;
  return SonyJudge(model, code, r, reply, out);
}

// The state of a status reply that ends the busy poll of opInit, or 0.
static WORD SonyStateFailure(TSonyModel model, const TSonyStatus& st) {
  BYTE s0 = st.s[0];
  switch (model) {
    case smKestrin:
      // Bit 3 alone is no failure: 0x0C gives prNoDisc and 0x0A prPlayerOpen, while bit 7 of s[2]
      // overrides both with prPlayerOff.
      if ((s0 & 0x06) && (s0 & 0x08)) {
        if (st.s[2] & 0x80) return TPlayer::prPlayerOff;
        return (s0 & 0x04) ? TPlayer::prNoDisc : TPlayer::prPlayerOpen;
      }
      return 0;
    case smTesmor:
    case smTaloma:
      return (s0 & 0x0C) ? TPlayer::prNoDisc : 0;
    case smDravon:
      return (s0 & 0x08) ? TPlayer::prNoDisc : 0;
  }
  return 0;
}

WORD SonyStatusPoll(TSonyModel model, int port, TSonyStatus& status) {
  TSonyOut out = {&status, nullptr, nullptr};
  for (int polls = 0; polls < 1000; ++polls) {
    memset(&status, 0, sizeof status);
    WORD r = SonySend(model, port, SONY_STATUS, NO_FRAME, NO_FRAME, 1, out);
    if (r != TPlayer::prOk) return r;
    // Looked at before the busy bit, so a missing disc ends the poll even while the player still
    // reports busy.
    if (WORD failure = SonyStateFailure(model, status)) return failure;
    if (!(status.s[0] & 0x10)) return TPlayer::prOk;
  }
  return TPlayer::prWriteFailed;
}

void SonySettle(TSonyModel model, int port) {
  TSonyStatus status;
  TSonyOut out = {&status, nullptr, nullptr};
  for (int polls = 0; polls < 1001; ++polls) {
    memset(&status, 0, sizeof status);
    if (SonySend(model, port, SONY_STATUS, NO_FRAME, NO_FRAME, 1, out) != TPlayer::prOk) return;
    // Either bit of 0x60 is enough, but on Kestrin 0x40 in s[0] cancels it for this poll.
    BOOL settled = (status.s[4] & 0x60) != 0;
    if (model == smKestrin && (status.s[0] & 0x40)) settled = FALSE;
    if (settled) return;
  }
}

WORD SonyReadAddress(TSonyModel model, int port, LPSTR text, WORD* length) {
  TSonyOut out = {nullptr, text, nullptr};
  WORD r = SonySend(model, port, SONY_ADDRESS, NO_FRAME, NO_FRAME, 1, out);
  // On failure *length keeps what the caller had in it.
  if (r == TPlayer::prOk) *length = WORD(strlen(text));
  return r;
}

WORD SonyOpenTray(TSonyModel model, int port) {
  WORD r = SonySend(model, port, 't');
  if (r == TPlayer::prOk) r = SonySend(model, port, '*');
  // SonyParse gives prPlayerOpen only for Kestrin. When it already comes from 't', '*' is not sent
  // and the result is still prOk.
  return r == TPlayer::prPlayerOpen ? WORD(TPlayer::prOk) : r;
}

WORD SonyOperate(TSonyModel model, WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  switch (op) {
    case TPlayer::opRelease:
      SonySend(model, port, 't');
      return TPlayer::prOk;
    case TPlayer::opReversePlay:
      return SonySend(model, port, 'J');
    case TPlayer::opPlay:
      return SonySend(model, port, ':');
    case TPlayer::opSpeedReverse:
      return SonySend(model, port, '}', DWORD(a));
    case TPlayer::opSpeedForward:
      return SonySend(model, port, '|', DWORD(a));
    // Accepted without sending anything, so the caller sees no error.
    case TPlayer::opSpeed2Reverse:
    case TPlayer::opSpeed2Forward:
    case TPlayer::opScanReverse:
    case TPlayer::opScanForward:
    case TPlayer::opOn:
    case TPlayer::opOff:
      return TPlayer::prOk;
    case TPlayer::opStepReverse:
      return SonySend(model, port, ',');
    case TPlayer::opStepForward:
      return SonySend(model, port, '+');
    case TPlayer::opSearch:
      return SonySend(model, port, 'C', DWORD(a), NO_FRAME, 5);
    case TPlayer::opStill:
      return SonySend(model, port, 'O');
    case TPlayer::opPanelLock:
      return SonySend(model, port, DWORD(a) ? 'u' : 't');
    case TPlayer::opOpenTray:
      return SonyOpenTray(model, port);
    case TPlayer::opReadFrame:
      // The address is read only after the settle poll and a pause, so that it is not that of a
      // passing frame.
      SonySettle(model, port);
      BusyWait(110);
      return SonyReadAddress(model, port, (LPSTR)a, (WORD*)b);
    // opInit lands here too; 0 is not one of the TPlayer results.
    default:
      return 0;
  }
}
