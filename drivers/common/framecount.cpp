// Needs Tessary's TMTOFR: linked only into the drivers that import it.
#include <string.h>

#include "frame.h"
#include "tessary.h"

void PutFrameCount(LPSTR text, WORD* lengthOut) {
  if (*lengthOut & DISC_FRAMES)
    *lengthOut = WORD(strlen(text));
  else
    *lengthOut = TMTOFR(text);
}
