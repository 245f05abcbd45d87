#include "pending.h"

#include "msgbuf.h"
#include "../../resources/vokres.h"
#include "framewk.h"
#include "graphsel.h"

BOOL IsVectorEditOpen() { return FALSE; }
WORD VectorDisplayFlags() { return 0; }
BOOL BitmapsAvailable() { return FALSE; }
BOOL HasIconList() { return FALSE; }
BOOL AnyIconShown() { return FALSE; }
BOOL HasIconListCopy() { return FALSE; }
BOOL ToponymFamilyExists() { return FALSE; }
BOOL ColorsWindowOpen() { return FALSE; }
void GetAppliedAdjustments(BYTE adjustments[7]) {
  for (int i = 0; i < 7; ++i) adjustments[i] = 0;
}
void ApplyAdjustments(const BYTE*) {}

BOOL ColorDlgCanClose() { return TRUE; }
short ApplyAdjustments(LONG_PTR, short) { return 0; }
void DrawNodeMarkers(HDC) {}
TGraphicSelect* CreateVectorSelectors(WORD) { return nullptr; }
void DeleteVectorSelectors(TGraphicSelect*) {}
TGraphicSelect* CreateIconSelectors(WORD) { return nullptr; }
void DeleteIconSelectors(TGraphicSelect*) {}
