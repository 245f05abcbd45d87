#include "pending.h"

#include "msgbuf.h"
#include "../../resources/vokres.h"
#include "framewk.h"
#include "graphsel.h"

TGraphicSelect* CreateVectorSelectors(WORD) { return nullptr; }
void DeleteVectorSelectors(TGraphicSelect*) {}
TGraphicSelect* CreateIconSelectors(WORD) { return nullptr; }
void DeleteIconSelectors(TGraphicSelect*) {}
BOOL LayerHasVectors(DWORD) { return FALSE; }
short LayerHasIcons(DWORD) { return 3; }
