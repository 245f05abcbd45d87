// The overlay board: model setting, start and stop through the board library, input selection,
// live and frozen picture with the freeze delay after a search.
#pragma once

#include <windows.h>

// Looks the model up without case among the rows of RCDATA 74 ("Aucun", "Bravado8", "Bravado16");
// FALSE for "Aucun" or an unknown name, with showMessage after message 193.
BOOL SelectBoardModel(LPCSTR name, BOOL showMessage);
short GetBoardModel();
// Copies the selected row's 16-byte name field as stored: the NUL-terminated name, padded with
// blanks after the NUL. buffer holds at least 16 bytes.
void GetBoardModelName(LPSTR buffer);
// The letter flag of the selected row: video sources shown and saved as letters 'A'...
short GetBoardSourceStyle();
// The last result of the board library's initialisation: 1 ready, 0 not initialised, any other
// value not detected.
short GetBoardState();
COLORREF GetVideoKeyColor();

// State bits of TVideoBoard.
enum {
  VB_INPUT = 0x03,       // the board's current input
  VB_INPUT1MODE = 0x04,  // input-1 mode of the 16-bit board
  VB_FLAG = 0x08,        // the board flag read at start
  VB_FROZEN = 0x10,
};

class TVideoBoard {
 public:
  // Stops the board when it is running.
  ~TVideoBoard();
  void Start();
  // The settings file path into TextPart3(); loadIt 0: the library loads it and its answer is
  // returned (0 not loaded); 1: the path only, 1.
  short ConfigPath(short loadIt);
  void SelectInput(BYTE input);
  void SetInputMode(BYTE flag);
  void Live();
  void Freeze();
  void SetAdjustment(short index, BYTE value);
  BYTE Input() const;
  BYTE InputMode() const;
  BYTE State() const { return state; }
  void GetAdjustmentRanges(BYTE ranges[7]) const;

 private:
  BYTE lead = 0;
  BYTE config[360] = {};  // the library keeps its settings here
  BYTE state = 0;
};

extern TVideoBoard* VideoBoard;

// The board's adjustments read at start (hue, brightness, saturation, contrast, red, green, blue).
const BYTE* GetStartAdjustments();
// The values last given to the board.
BYTE* AppliedAdjustments();

// Freezes the picture after seconds (0: now), replacing a pending delay.
void StartFreezeDelay(WORD seconds);
// Kills a pending freeze and returns to live video.
void CancelFreeze();
void CALLBACK FreezeTimerProc(HWND hwnd, UINT message, UINT id, DWORD time);
UINT GetFreezeTimer();
void KillFreezeTimer();
