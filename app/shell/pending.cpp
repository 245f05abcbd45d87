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
WORD RibbonTemplate() { return 0; }
WORD PaletteTemplate() { return 0; }
BOOL ToponymFamilyExists() { return FALSE; }
BOOL ColorsWindowOpen() { return FALSE; }
void DrawLayers(HDC) {}
BOOL LayersCycling() { return FALSE; }
void GetAppliedAdjustments(BYTE adjustments[7]) {
  for (int i = 0; i < 7; ++i) adjustments[i] = 0;
}
void ApplyAdjustments(const BYTE*) {}

BOOL ColorDlgCanClose() { return TRUE; }
short ApplyAdjustments(LONG_PTR, short) { return 0; }
void RefreshLayerDisplay() {}
TTool* SavedPaletteTool() { return 0; }
