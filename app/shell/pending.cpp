#include "pending.h"

#include "msgbuf.h"
#include "../../resources/vokres.h"
#include "framewk.h"
#include "graphsel.h"

BOOL BitmapsAvailable() { return FALSE; }
BOOL HasIconList() { return FALSE; }
BOOL AnyIconShown() { return FALSE; }
BOOL HasIconListCopy() { return FALSE; }
BOOL ToponymFamilyExists() { return FALSE; }
TGraphicSelect* CreateIconSelectors(WORD) { return nullptr; }
void DeleteIconSelectors(TGraphicSelect*) {}
