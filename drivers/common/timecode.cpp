// The frame helpers that need Tessary; linked only into the drivers that import it.
#include <string.h>

#include "frame.h"
#include "tessary.h"

DWORD PlayerAddress(ULONG_PTR a) { return IsTimeCodeTarget(a) ? FRTOTM(FrameOf(a)) : DWORD(a); }

void PutFrameCount(LPSTR text, WORD* lengthOut) {
  if (*lengthOut & DISC_FRAMES)
    *lengthOut = WORD(strlen(text));
  else
    *lengthOut = TMTOFR(text);
}
