// Needs Tessary's FRTOTM: linked only into the drivers that import it.
#include "frame.h"
#include "tessary.h"

DWORD PlayerAddress(ULONG_PTR a) { return IsTimeCodeTarget(a) ? FRTOTM(FrameOf(a)) : DWORD(a); }
