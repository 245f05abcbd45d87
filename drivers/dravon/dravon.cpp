// Dravon: the driver of the Sony LVR, which reads the disc identifier with 0xE2. Addresses by frame
// only: search targets go out unchanged.
#include "sony.h"

static const TSonyModel MODEL = smDravon;

static WORD Init(int port, LPSTR id, WORD* flags) {
  TSonyStatus status;
  TSonyOut out = {nullptr, nullptr, id};
  id[0] = 0;
  WORD r = SonyStatusPoll(MODEL, port, status);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'V');
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'U');
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 0xEA);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'C', 90001, NO_FRAME, 3);
  if (r == TPlayer::prOk) {
    r = SonySend(MODEL, port, SONY_LVR_ID, NO_FRAME, NO_FRAME, 2, out);
    if (r == TPlayer::prNoReply) {
      id[0] = 0;
      r = TPlayer::prOk;
    }
  }
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'C', 0, NO_FRAME, 2);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'u');
  if (r != TPlayer::prOk) {
    id[0] = 0;
    return r;
  }
  *flags = 0x11;
  return TPlayer::prOk;
}

VOK_EXTERN_C WORD WINAPI DRAVON(WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  if (op == TPlayer::opInit) return Init(port, (LPSTR)a, (WORD*)b);
  return SonyOperate(MODEL, op, port, a, b);
}
