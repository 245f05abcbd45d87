// Tesmor: the driver of the Sony LDP-1200.
#include "sony.h"

static const TSonyModel MODEL = smTesmor;

// Both outputs are written only after every exchange succeeded; on failure the caller's id and
// flags keep their old contents.
static WORD Init(int port, LPSTR id, WORD* flags) {
  TSonyStatus status;
  // The third status byte from this poll decides the flags at the end: 0x12 with bit 0x20 set,
  // otherwise 0x11.
  WORD r = SonyStatusPoll(MODEL, port, status);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'V');
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'U');
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'C', 0, NO_FRAME, 2);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'u');
  if (r != TPlayer::prOk) return r;
  id[0] = 0;
  *flags = (status.s[2] & 0x20) ? 0x12 : 0x11;
  return TPlayer::prOk;
}

VOK_EXTERN_C WORD WINAPI TesmorEntry(WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  if (op == TPlayer::opInit) return Init(port, (LPSTR)a, (WORD*)b);
  // The search target may carry the time-code bit, so it is turned into a player address before
  // the shared code sees it.
  if (op == TPlayer::opSearch) a = PlayerAddress(a);
  return SonyOperate(MODEL, op, port, a, b);
}
