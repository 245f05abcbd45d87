// The tool boxes' module state, shared by the tool-box sources only.
#pragma once

#include <windows.h>

class TToolBox;
class TTool;

enum { RS_STARTING = 0x1, RS_SHEETS = 0x4 };     // ribbon state
enum { PS_STARTING = 0x1, PS_RESELECT = 0x2 };   // palette state

struct TToolBoxModule {
  TToolBox* slot[2] = {0, 0};      // ribbon, palette
  WORD replacedId[2] = {0, 0};     // the template the last new tool box replaced
  WORD openingId[2] = {0, 0};      // the template being opened while the old one closes
  WORD state = 0x1;                // TS_SHOW: shown until ShowToolBoxes(FALSE)
  WORD ribbonState = 0;
  WORD paletteState = 0;
  TTool* putAside = 0;             // the tool a temporary tool replaced
  short rememberedTool = 0;        // the tool to re-select in a palette replacing another
  HWND dropDown = 0;               // the combo box whose list is dropped
  UINT dropTimer = 0;
  BOOL registered = FALSE;
};

TToolBoxModule& ToolBoxModule();
HWND MainHandle();
