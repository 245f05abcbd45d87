// Kestrin: the driver of the Sony MDP-1150.
#include <stdlib.h>
#include <string.h>

#include "sony.h"
#include "tessary.h"

static const TSonyModel MODEL = smKestrin;

// Before a play or speed command: polls 'g' until 21 replies in a row show the player ready
// (status[0] 0x80, status[4] 0x20), at most 401 times, forgiving 6 transmission errors.
static WORD WaitReady(int port) {
  TSonyStatus status;
  TSonyOut out = {&status, nullptr, nullptr};
  int ready = 0, errors = 0, polls = 0;
  while (polls < 401 && ready < 21) {
    memset(&status, 0, sizeof status);
    WORD r = SonySend(MODEL, port, SONY_STATUS, NO_FRAME, NO_FRAME, 1, out);
    ++polls;
    // errors counts over the whole wait, not in a row: six are forgiven and the seventh is
    // returned. Each one also restarts the run of ready replies.
    if (r == TPlayer::prTransmission && errors < 6) {
      ++errors;
      ready = 0;
      WAIT(2);
      continue;
    }
    if (r != TPlayer::prOk) return r;
    // Both bytes must match exactly, so one extra bit in s[0], such as busy (0x10), restarts the
    // run.
    if (status.s[0] == 0x80 && status.s[4] == 0x20)
      ++ready;
    else
      ready = 0;
  }
  // Running out of polls is not an error: after 401 the caller's command still goes out, provided
  // 'V' succeeds.
  if (polls > 1) {
    WORD r = SonySend(MODEL, port, 'V');
    if (r != TPlayer::prOk) return r;
  }
  WAIT(2);
  return TPlayer::prOk;
}

// Plays with code, then sets the stop frame when there is one.
static WORD Play(int port, BYTE code, ULONG_PTR stop) {
  WORD r = WaitReady(port);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, code);
  // NO_FRAME has the FRAME_TIMECODE bit set as well, so it must be caught before PlayerAddress is
  // given the value.
  if (r != TPlayer::prOk || IsNoFrame(stop)) return r;
  // A stop at 1500 sends 'D', 1500, ENTER, 1, ENTER, and only once the play command has been
  // accepted.
  return SonySend(MODEL, port, 'D', PlayerAddress(stop), 1);
}

static WORD Speed(int port, BYTE code, ULONG_PTR speed) {
  WORD r = WaitReady(port);
  if (r != TPlayer::prOk) return r;
  return SonySend(MODEL, port, code, DWORD(speed));
}

static WORD Init(int port, LPSTR id, WORD* flags) {
  TSonyStatus status;
  // status is filled here and read again at the end for the flags, so the commands in between must
  // not overwrite it.
  WORD r = SonyStatusPoll(MODEL, port, status);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'V');
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'U');
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'C', 0, NO_FRAME, 2);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'u');
  if (r != TPlayer::prOk) return r;
  // This driver asks for no identifier, so id is empty. Both outputs are written only after every
  // command has succeeded.
  id[0] = 0;
  *flags = (status.s[2] & 0x20) ? 0x12 : 0x11;
  return TPlayer::prOk;
}

// A step command when the target is next to the current frame, else a search.
static WORD Search(int port, ULONG_PTR target) {
  char text[FRAME_TEXT_SIZE];
  WORD length;
  // The current frame must be known before choosing; if it cannot be read, the player is not
  // moved.
  WORD r = SonyReadAddress(MODEL, port, text, &length);
  if (r != TPlayer::prOk) return r;
  if (!IsTimeCodeTarget(target)) {
    // At frame 1200 a target of 1201 sends '+' and 1199 sends ',', while 1200 itself still goes
    // out as a search. Time-code targets skip this, as their top bit would spoil the comparison.
    DWORD current = DWORD(atol(text));
    if (DWORD(target) == current + 1) return SonySend(MODEL, port, '+');
    if (DWORD(target) == current - 1) return SonySend(MODEL, port, ',');
  }
  return SonySend(MODEL, port, 'C', PlayerAddress(target), NO_FRAME, 5);
}

static WORD ReadFrame(int port, LPSTR text, WORD* length) {
  // SonySettle reports nothing, so a player that fails is noticed only through the address read
  // below.
  SonySettle(MODEL, port);
  WAIT(4);
  return SonyReadAddress(MODEL, port, text, length);
}

VOK_EXTERN_C WORD WINAPI KESTRIN(WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  switch (op) {
    case TPlayer::opInit:
      return Init(port, (LPSTR)a, (WORD*)b);
    case TPlayer::opRelease:
      SonySend(MODEL, port, 't');
      return TPlayer::prOk;
    case TPlayer::opReversePlay:
      return Play(port, 'J', a);
    case TPlayer::opPlay:
      return Play(port, ':', a);
    case TPlayer::opSpeedReverse:
      return Speed(port, '}', a);
    case TPlayer::opSpeedForward:
      return Speed(port, '|', a);
    // Steps, scans and still go out at once, without the WaitReady that play and speed commands
    // pass through.
    case TPlayer::opStepReverse:
      return SonySend(MODEL, port, ',');
    case TPlayer::opStepForward:
      return SonySend(MODEL, port, '+');
    case TPlayer::opScanReverse:
      return SonySend(MODEL, port, '.', 200);
    case TPlayer::opScanForward:
      return SonySend(MODEL, port, '-', 200);
    case TPlayer::opSearch:
      return Search(port, a);
    case TPlayer::opStill:
      return SonySend(MODEL, port, 'O');
    case TPlayer::opPanelLock:
      return SonySend(MODEL, port, DWORD(a) ? 'u' : 't');
    case TPlayer::opOpenTray:
      return SonyOpenTray(MODEL, port);
    case TPlayer::opReadFrame:
      return ReadFrame(port, (LPSTR)a, (WORD*)b);
    default:  // 6, 7, 14, 15 and codes above 18
      return TPlayer::prOk;
  }
}
