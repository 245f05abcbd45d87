#include "board.h"

#include <cstring>

#include "msgbuf.h"
#include "framewk.h"
#include "../resources/vokres.h"

// TODO: the board library calls, the freeze delay and the adjustments come with the board.
TVideoBoard* VideoBoard = 0;

namespace {
const char BoardModels[3][17] = {"Aucun\0          ", "Bravado8\0       ", "Bravado16\0      "};
short boardModel = 0;
short boardState = 0;
}  // namespace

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
void GetBoardModelName(LPSTR buffer) { std::memcpy(buffer, BoardModels[boardModel], 16); }
short GetBoardSourceStyle() { return 0; }
short GetBoardState() { return boardState; }
COLORREF GetVideoKeyColor() { return PALETTEINDEX(3); }

TVideoBoard::~TVideoBoard() {}
void TVideoBoard::Start() { boardState = 1; }
void TVideoBoard::SelectInput(BYTE) {}
void TVideoBoard::SetInputMode(BYTE) {}
void TVideoBoard::Live() {}
void TVideoBoard::Freeze() {}
void TVideoBoard::SetAdjustment(short, BYTE) {}
BYTE TVideoBoard::Input() const { return 0; }
BYTE TVideoBoard::InputMode() const { return 0; }
void TVideoBoard::GetAdjustmentRanges(BYTE ranges[7]) const {
  ranges[0] = 255;
  for (int i = 1; i < 7; ++i) ranges[i] = 63;
}

void StartFreezeDelay(WORD) {}
void CancelFreeze() {}
void KillFreezeTimer() {}
