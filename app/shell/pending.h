// What the main window asks of modules that are not built yet, each answered as a system without
// them would answer: no players, no layers, no icons, no vectors, no tool boxes.
// TODO: each of these moves to its module (players, overlay board, navigation index, layers, icons,
// vectors, tools, zoom target) and is then called there.
#pragma once

#include <windows.h>

// The player table. Start: 0 ready, 1 the user agreed to configure the main player, -1 refused.
class TPlayerTable {
 public:
  short Start() { return 0; }
  BOOL MainReady() const { return TRUE; }
  void WriteIni() {}
};

// The overlay board: model rows 0 "Aucun", 1 "Bravado8", 2 "Bravado16".
class TVideoBoard {
 public:
  // The board library is not there: the board is taken as started.
  void Start();
  void KillFreezeTimer() {}
};
// Looks the model up without case; false for "Aucun" or an unknown name, with showMessage after
// message 193.
BOOL SelectBoardModel(LPCSTR name, BOOL showMessage);
short GetBoardModel();
LPCSTR GetBoardModelName();
short GetBoardState();

extern TPlayerTable* PlayerTable;
extern TVideoBoard* VideoBoard;

// The navigation index chosen and loaded at start-up.
void ChooseNavigIndexAtStartup();

// Tools, zoom target, layers, icons and vectors.
void SendToolCommand(WORD id);
BOOL ZoomTargetShown();
void EraseZoomTarget();
BOOL LayerTableEmpty();
BOOL IsVectorEditOpen();
WORD VectorDisplayFlags();
BOOL BitmapsAvailable();
BOOL HasIconList();
BOOL AnyIconShown();
DWORD ActiveLayerDba();
BOOL HasIconListCopy();
WORD RibbonTemplate();   // the template of the tool box in the ribbon slot, 0 when none
WORD PaletteTemplate();
BOOL ToponymFamilyExists();
BOOL ColorsWindowOpen();
