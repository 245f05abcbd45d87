// Pellix: the driver of the Panasonic LQ-3031T, LQ-3032T, TQ-3031F and TQ-3032F, which read the
// disc identifier with IR.
#include "panasonic.h"

static WORD Init(int port, LPSTR id, WORD* flags) {
  WORD r = PanaPowerOn(port);
  if (r == TPlayer::prOk) r = PanaSend(port, "AC", NO_FRAME, 2);
  if (r == TPlayer::prOk) r = PanaSend(port, "SR", 1, 20);
  if (r == TPlayer::prOk) {
    TReply reply;
    r = PanaSend(port, "IR", NO_FRAME, 5, &reply);
    if (r == TPlayer::prOk) {
      // Identifiers longer than the buffer are cut to its 9 characters.
      PanaText(reply, 'R', id, DISC_ID_SIZE, TRUE);
    } else if (r == TPlayer::prNoReply) {
      id[0] = 0;
      r = TPlayer::prOk;
    }
  }
  if (r != TPlayer::prOk) return r;
  *flags = 0x11;
  return PanaSend(port, "OL", 1);
}

VOK_EXTERN_C WORD WINAPI PELLIX(WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  if (op == TPlayer::opInit) return Init(port, (LPSTR)a, (WORD*)b);
  return PanaOperate(op, port, a, b, TRUE);
}
