// Nullora: the simulated player. Sends nothing and succeeds at everything.
#include "player.h"

VOK_EXTERN_C WORD WINAPI NULLORA(WORD op, int, ULONG_PTR a, ULONG_PTR b) {
  if (op == TPlayer::opInit) {
    *(LPSTR)a = 0;
    *(WORD*)b = 0;
  } else if (op == TPlayer::opReadFrame) {
    *(WORD*)b = 1;
  }
  return TPlayer::prOk;
}
