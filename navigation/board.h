// The overlay board: model setting, start and stop through the board library, input selection,
// live and frozen picture with the freeze delay after a search.
// TODO: this is the interface only; the board comes with its module.
#pragma once

#include <windows.h>

// Looks the model up without case among "Aucun", "Bravado8", "Bravado16"; FALSE for "Aucun" or an
// unknown name, with showMessage after message 193.
BOOL SelectBoardModel(LPCSTR name, BOOL showMessage);
short GetBoardModel();
// Copies the selected row's 16-byte name field as stored: the NUL-terminated name, padded with
// blanks after the NUL. buffer holds at least 16 bytes.
void GetBoardModelName(LPSTR buffer);
short GetBoardSourceStyle();
// The last result of the board library's initialisation: 1 ready, 0 not initialised.
short GetBoardState();
COLORREF GetVideoKeyColor();

class TVideoBoard {
 public:
  ~TVideoBoard();
  void Start();
  void SelectInput(BYTE input);
  void SetInputMode(BYTE flag);
  void Live();
  void Freeze();
  void SetAdjustment(short index, BYTE value);
  BYTE Input() const;
  BYTE InputMode() const;
  void GetAdjustmentRanges(BYTE ranges[7]) const;
};

extern TVideoBoard* VideoBoard;

// Freezes the picture after seconds (0: now), replacing a pending delay.
void StartFreezeDelay(WORD seconds);
// Kills a pending freeze and returns to live video.
void CancelFreeze();
void KillFreezeTimer();
