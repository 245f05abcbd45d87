#include "pending.h"

#include "msgbuf.h"
#include "../../resources/vokres.h"
#include "framewk.h"
#include "graphsel.h"

TGraphicSelect* CreateIconSelectors(WORD) { return nullptr; }
void DeleteIconSelectors(TGraphicSelect*) {}
short LayerHasIcons(DWORD) { return 3; }
