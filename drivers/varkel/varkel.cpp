// Varkel: the driver of the Panasonic TQ-2026F and TQ-2027F (no identifier, no panel lock).
#include "panasonic.h"

static WORD Init(int port, LPSTR id, WORD* flags) {
  WORD r = PanaPowerOn(port);
  if (r == TPlayer::prOk) r = PanaSend(port, "AC", NO_FRAME, 2);
  if (r == TPlayer::prOk) r = PanaSend(port, "PF", 1, 20);
  if (r == TPlayer::prOk) r = PanaSend(port, "SR", 1, 20);
  if (r != TPlayer::prOk) return r;
  id[0] = 0;
  *flags = 0x11;
  return TPlayer::prOk;
}

VOK_EXTERN_C WORD WINAPI VARKEL(WORD op, int port, ULONG_PTR a, ULONG_PTR b) {
  if (op == TPlayer::opInit) return Init(port, (LPSTR)a, (WORD*)b);
  return PanaOperate(op, port, a, b, FALSE);
}
