#include "pending.h"

#include "msgbuf.h"
#include "../../resources/vokres.h"
#include "framewk.h"

TPlayerTable* PlayerTable = 0;
TVideoBoard* VideoBoard = 0;

namespace {
const char* const BoardModels[3] = {"Aucun", "Bravado8", "Bravado16"};
short boardModel = 0;
short boardState = 0;
}  // namespace

void TVideoBoard::Start() { boardState = 1; }

BOOL SelectBoardModel(LPCSTR name, BOOL showMessage) {
  for (short i = 1; i < 3; ++i) {
    if (lstrcmpi(name, BoardModels[i]) == 0) {
      boardModel = i;
      return TRUE;
    }
  }
  boardModel = 0;
  if (showMessage) {
    LoadString(hInst, IDS_BOARDMODEL, TextPart3(), 256);
    LoadString(hInst, IDS_BOARDCAPTION, CaptionBuffer, sizeof CaptionBuffer);
    ShellMessageBox(0, TextPart3(), CaptionBuffer, MB_ICONHAND);
  }
  return FALSE;
}

short GetBoardModel() { return boardModel; }
LPCSTR GetBoardModelName() { return BoardModels[boardModel]; }
short GetBoardState() { return boardState; }

void ChooseNavigIndexAtStartup() {}

void SendToolCommand(WORD) {}
BOOL ZoomTargetShown() { return FALSE; }
void EraseZoomTarget() {}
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
