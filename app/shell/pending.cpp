#include "pending.h"

#include "msgbuf.h"
#include "../../resources/vokres.h"
#include "framewk.h"

BOOL LayerTableEmpty() { return TRUE; }
BOOL IsVectorEditOpen() { return FALSE; }
WORD VectorDisplayFlags() { return 0; }
BOOL BitmapsAvailable() { return FALSE; }
BOOL HasIconList() { return FALSE; }
BOOL AnyIconShown() { return FALSE; }
DWORD ActiveLayerDba() { return 0; }
BOOL HasIconListCopy() { return FALSE; }
BOOL ToponymFamilyExists() { return FALSE; }
void DrawLayers(HDC) {}
BOOL LayersCycling() { return FALSE; }

void RefreshLayerDisplay() {}
