// Fennick: the driver of the Pioneer LD-V6000A (byte codes). Reply byte 0 of a status request is
// the player's state: 'd' loaded, 'e' settled on a frame, 'x' or '|' no disc or tray open.
#include "pioneer.h"
#include "tessary.h"

// The repeated requests below give up after REPEAT_LIMIT_MS with prReadFailed.
static WORD Init(int port, LPSTR id, WORD* flags) {
  BYTE state[3];
  // Neither of these two commands awaits a reply, so the player's own verdict is not known; the
  // pause FennickSend makes after each stands in for it.
  WORD r = FennickSend(port, 0x3D, NO_FRAME, 0);
  if (r == TPlayer::prOk) r = FennickSend(port, 0xE7, NO_FRAME, 0);
  if (r == TPlayer::prOk) {
    TRepeatLimit limit(REPEAT_LIMIT_MS);
    do {
      if (limit.Expired()) return TPlayer::prReadFailed;
      // Repeated while bit 0 of state[2] is set. A failed request ends the loop too, and the
      // checks of r below carry it out.
      r = FennickSend(port, 0xF1, 0, 1, state);
    } while (r == TPlayer::prOk && (state[2] & 1));
  }
  if (r == TPlayer::prOk) r = FennickSend(port, 0xFD);
  if (r == TPlayer::prOk) {
    TRepeatLimit limit(REPEAT_LIMIT_MS);
    for (int requests = 1;; ++requests) {
      if (limit.Expired()) return TPlayer::prReadFailed;
      r = FennickSend(port, FENNICK_STATUS, NO_FRAME, 1, state);
      if (r != TPlayer::prOk || state[0] == 'd') break;
      // 'x' and '|' are ignored for the first 100 requests, which leaves the player time to reach
      // 'd'; from the 101st they mean prNoDisc.
      if (requests > 100 && (state[0] == 'x' || state[0] == '|')) return TPlayer::prNoDisc;
    }
  }
  if (r != TPlayer::prOk) return r;
  // state still holds the last status reply, the one that showed 'd'.
  BOOL timeCode = state[2] & 1;
  // Goes to address 8, allowing 8 seconds on a time-code disc and 3 on others.
  r = FennickSend(port, 0xF7, 8, timeCode ? 8 : 3);
  if (r != TPlayer::prOk) return r;
  // No identifier is asked for, so id is empty. Of the two flag values, 0x12 contains
  // DISC_TIMECODE and 0x11 DISC_FRAMES.
  id[0] = 0;
  *flags = timeCode ? 0x12 : 0x11;
  return TPlayer::prOk;
}

// Status requests until reply byte 0 is the wanted state.
static WORD AwaitState(int port, BYTE wanted) {
  BYTE state[3];
  // The loop has no count, so this limit is what ends it when the wanted state does not come.
  TRepeatLimit limit(REPEAT_LIMIT_MS);
  for (;;) {
    if (limit.Expired()) return TPlayer::prReadFailed;
    WORD r = FennickSend(port, FENNICK_STATUS, NO_FRAME, 1, state);
    if (r != TPlayer::prOk || state[0] == wanted) return r;
  }
}

static WORD OpenTray(int port) {
  BYTE state[3];
  WORD r = FennickSend(port, FENNICK_STATUS, NO_FRAME, 1, state);
  // A player already in state 'x' gives prOk without being sent 0xF9.
  if (r != TPlayer::prOk || state[0] == 'x') return r;
  r = FennickSend(port, 0xF9);
  if (r != TPlayer::prOk) return r;
  return AwaitState(port, 'x');
}

static WORD ReadFrame(int port, LPSTR text, WORD* length) {
  // The number is asked for only once the player has settled. *length must hold the disc flags on
  // entry, as PutFrameCount tests them before overwriting them.
  WORD r = AwaitState(port, 'e');
  if (r == TPlayer::prOk) r = FennickReadFrame(port, text);
  if (r == TPlayer::prOk) PutFrameCount(text, length);
  return r;
}

static WORD Speed(int port, BYTE speedCode, ULONG_PTR speed, BYTE direction) {
  // The speed goes first, then the code that opPlay or opReversePlay sends; if the speed is
  // refused, the direction is not sent.
  WORD r = FennickSend(port, speedCode, DWORD(speed));
  return r == TPlayer::prOk ? FennickSend(port, direction) : r;
}

VOK_EXTERN_C WORD WINAPI FENNICK(WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  switch (op) {
    case TPlayer::opInit: return Init(port, (LPSTR)a, (WORD*)b);
    case TPlayer::opReversePlay: return FennickSend(port, 0xFA);
    case TPlayer::opPlay: return FennickSend(port, 0xF2);
    case TPlayer::opSpeedReverse: return Speed(port, 0xEC, a, 0xFA);
    case TPlayer::opSpeedForward: return Speed(port, 0xEC, a, 0xF2);
    case TPlayer::opSpeed2Reverse: return Speed(port, 0xED, a, 0xFA);
    case TPlayer::opSpeed2Forward: return Speed(port, 0xED, a, 0xF2);
    case TPlayer::opStepReverse: return FennickSend(port, 0xFE);
    case TPlayer::opStepForward: return FennickSend(port, 0xF6);
    case TPlayer::opScanReverse: return FennickSend(port, 0xF8, NO_FRAME, 3);
    case TPlayer::opScanForward: return FennickSend(port, 0xF0, NO_FRAME, 3);
    // The only number here that may be a time-code target, hence the conversion.
    case TPlayer::opSearch: return FennickSend(port, 0xF7, PlayerAddress(a), 5);
    case TPlayer::opStill: return FennickSend(port, 0xFB, NO_FRAME, 3);
    case TPlayer::opOpenTray: return OpenTray(port);
    case TPlayer::opReadFrame: return ReadFrame(port, (LPSTR)a, (WORD*)b);
    case TPlayer::opRelease:
    case TPlayer::opOn:
    case TPlayer::opOff:
    case TPlayer::opPanelLock:
      return TPlayer::prOk;
    default:
      return 0;
  }
}
