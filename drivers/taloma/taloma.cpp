// Taloma: the driver of the Sony LDP-1450, which reads the disc identifier with 'y'.
#include "sony.h"

static const TSonyModel MODEL = smTaloma;

static WORD Init(int port, LPSTR id, WORD* flags) {
  TSonyStatus status;
  TSonyOut out = {nullptr, nullptr, id};
  // Emptied before the first exchange, so a failed poll leaves an empty string as well.
  id[0] = 0;
  // This status is kept to the end, where bit 0x20 of its third byte selects flags 0x12 instead of
  // 0x11.
  WORD r = SonyStatusPoll(MODEL, port, status);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'V');
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'U');
  if (r == TPlayer::prOk) {
    r = SonySend(MODEL, port, SONY_ID, NO_FRAME, NO_FRAME, 2, out);
    if (r == TPlayer::prNoReply) {
      id[0] = 0;
      r = TPlayer::prOk;
    }
  }
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'C', 0, NO_FRAME, 2);
  if (r == TPlayer::prOk) r = SonySend(MODEL, port, 'u');
  // The identifier may already have been read when a later step fails, so it is emptied again;
  // flags stay untouched.
  if (r != TPlayer::prOk) {
    id[0] = 0;
    return r;
  }
  *flags = (status.s[2] & 0x20) ? 0x12 : 0x11;
  return TPlayer::prOk;
}

VOK_EXTERN_C WORD WINAPI TalomaEntry(WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  if (op == TPlayer::opInit) return Init(port, (LPSTR)a, (WORD*)b);
  // Only a search address is converted here: bit 31 with frame 1859 becomes 10129.
  if (op == TPlayer::opSearch) a = PlayerAddress(a);
  return SonyOperate(MODEL, op, port, a, b);
}
