// Ostrel: the driver of the Pioneer LD-V8000 (ASCII commands).
#include <string.h>

#include "pioneer.h"
#include "tessary.h"

// ?P into status ("P" and two digits; empty when the reply is too long for it).
static WORD PlayerStatus(int port, char* status, int size, WORD seconds = 1) {
  // An empty status stands for a reply that does not fit; callers compare lengths or whole
  // strings, so it never passes for "P00".
  TReply reply;
  WORD r = OstrelSend(port, "?P", NO_FRAME, seconds, &reply);
  if (r != TPlayer::prOk) return r;
  if (!OstrelText(reply, status, size)) status[0] = 0;
  return r;
}

// Each step runs only while r is still prOk, so the first failure skips the rest and reaches the
// cleanup at the end with its own result kept.
static WORD Init(int port, LPSTR id, WORD* flags) {
  WORD r = OstrelSend(port, "KL", 1);
  BOOL locked = r == TPlayer::prOk;
  // KL is tried a second time before giving up; locked records whether either try succeeded, so
  // that the cleanup unlocks only what was locked here.
  if (!locked) {
    r = OstrelSend(port, "KL", 1);
    locked = r == TPlayer::prOk;
  }
  if (r == TPlayer::prOk) r = OstrelSend(port, "SA", NO_FRAME, 60);
  if (r == TPlayer::prOk) r = OstrelSend(port, "DS", 0, 5);
  if (r == TPlayer::prOk) {
    // Polls while the third character is '7', as in "P07". The length is tested first because a
    // short or emptied status has no third character; such a status ends the loop as success.
    TRepeatLimit limit(REPEAT_LIMIT_MS);
    char status[8];
    do {
      if (limit.Expired()) {
        r = TPlayer::prReadFailed;
        break;
      }
      r = PlayerStatus(port, status, sizeof status);
    } while (r == TPlayer::prOk && strlen(status) >= 3 && status[2] == '7');
  }
  if (r == TPlayer::prOk) {
    TReply reply;
    r = OstrelUserData(OstrelSend(port, "?U", NO_FRAME, 15, &reply), reply, id);
    // A disc without an identifier is no failure: id becomes empty and start-up goes on.
    if (r == TPlayer::prNoReply) {
      id[0] = 0;
      r = TPlayer::prOk;
    }
  }
  if (r == TPlayer::prOk) {
    TReply reply;
    r = OstrelSend(port, "?D", NO_FRAME, 1, &reply);
    if (r == TPlayer::prOk) *flags = OstrelDiscFlags(reply);
  }
  if (r == TPlayer::prOk) r = OstrelSend(port, "SE", 1, 5);
  // After a failure the caller gets an empty id and zero flags. The result of the unlock is
  // ignored so that r still tells the first failure.
  if (r != TPlayer::prOk) {
    id[0] = 0;
    *flags = 0;
    if (locked) OstrelSend(port, "KL", 0);
  }
  return r;
}

// The stop marker of operations 2-7, then the commands.
static WORD Move(int port, ULONG_PTR stop, DWORD speed, LPCSTR command) {
  // The marker goes out before the motion, and a refused marker or speed means no motion starts. A
  // play to 1030 sends SM with 1030, then PL; a forward speed of 2 without a stop frame sends SP
  // with 2, then MF.
  if (!IsNoFrame(stop)) {
    WORD r = OstrelSend(port, "SM", PlayerAddress(stop));
    if (r != TPlayer::prOk) return r;
  }
  if (speed != NO_FRAME) {
    WORD r = OstrelSend(port, "SP", speed);
    if (r != TPlayer::prOk) return r;
  }
  return OstrelSend(port, command);
}

static WORD OpenTray(int port) {
  char status[8];
  WORD r = PlayerStatus(port, status, sizeof status);
  if (r != TPlayer::prOk || strcmp(status, "P00") == 0) return r;
  TCommand open;
  OstrelBuild("OP", NO_FRAME, open);
  TReplyEnd end = {-1, '\r', TRUE};
  TReply reply;
  // Only a failed write ends the operation here. A missing or bad reply to OP is tolerated,
  // because the polls below decide by waiting for "P00".
  if (Exchange(port, open, 5, end, reply) == TPlayer::prWriteFailed) return TPlayer::prWriteFailed;
  TRepeatLimit limit(REPEAT_LIMIT_MS);
  do {
    if (limit.Expired()) return TPlayer::prReadFailed;
    // Each poll may take up to 25 seconds, and the limit is tested only between polls.
    r = PlayerStatus(port, status, sizeof status, 25);
  } while (r == TPlayer::prOk && strcmp(status, "P00") != 0);
  return r;
}

static WORD ReadFrame(int port, LPSTR text, WORD* length) {
  TReply reply;
  WORD r = OstrelSend(port, "?F", NO_FRAME, 1, &reply);
  // On failure the length word is left as it came; it is set only once the text is in place.
  if (r != TPlayer::prOk) return r;
  if (!OstrelText(reply, text, FRAME_TEXT_SIZE)) return TPlayer::prReadFailed;
  PutFrameCount(text, length);
  return TPlayer::prOk;
}

// The meaning of a and b depends on op: output buffers for opInit and opReadFrame, a stop frame in
// a for the plays, but the speed in a and the stop frame in b for the speed operations.
VOK_EXTERN_C WORD WINAPI OSTREL(WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  switch (op) {
    case TPlayer::opInit:
      return Init(port, (LPSTR)a, (WORD*)b);
    case TPlayer::opRelease:
      // ST is sent only if the unlock was answered, so a silent player costs one time-out, and
      // release succeeds either way.
      if (OstrelSend(port, "KL", 0) == TPlayer::prOk) OstrelSend(port, "ST");
      return TPlayer::prOk;
    case TPlayer::opReversePlay:
      // MR also serves the speed operations, so reverse play sends its own speed first.
      return Move(port, a, 60, "MR");
    case TPlayer::opPlay:
      return Move(port, a, NO_FRAME, "PL");
    case TPlayer::opSpeedReverse:
    case TPlayer::opSpeed2Reverse:
      return Move(port, b, DWORD(a), "MR");
    case TPlayer::opSpeedForward:
    case TPlayer::opSpeed2Forward:
      return Move(port, b, DWORD(a), "MF");
    case TPlayer::opStepReverse:
      return OstrelSend(port, "SR");
    case TPlayer::opStepForward:
      return OstrelSend(port, "SF");
    case TPlayer::opScanReverse:
      return OstrelSend(port, "NR", NO_FRAME, 3);
    case TPlayer::opScanForward:
      return OstrelSend(port, "NF", NO_FRAME, 3);
    case TPlayer::opSearch:
      return OstrelSend(port, "SE", PlayerAddress(a), 5);
    case TPlayer::opStill:
      return OstrelSend(port, "ST");
    case TPlayer::opPanelLock:
      return OstrelSend(port, "KL", DWORD(a));
    case TPlayer::opOpenTray:
      return OpenTray(port);
    case TPlayer::opReadFrame:
      return ReadFrame(port, (LPSTR)a, (WORD*)b);
    case TPlayer::opOn:
    case TPlayer::opOff:
      return TPlayer::prOk;
    default:
      return 0;
  }
}
