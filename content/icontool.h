// The icon tool boxes opened by Graphic > Icon > Edit: the icon ribbon (the active layer, the
// bitmaps shown, the picture of the selected one in both sizes) and the icon palette (the
// active-layer tool and the place tool).
// Gaps: the move tool (6114) with its drag images is not here; its button stays disabled.
#pragma once

#include <windows.h>

#include <optional>

#include "bitmaps.h"
#include "bmpdlg.h"
#include "dblock.h"
#include "graphsel.h"
#include "toolbox.h"

class TAppWindow;
class TIconRibbon;

enum { TOOL_ICONPLACE = 6113, TOOL_ICONMOVE = 6114 };

// Left button: an icon of the ribbon's bitmap placed in the active layer at the point and drawn.
class TIconPlaceTool : public TEditTool {
 public:
  TIconPlaceTool() : TEditTool(TOOL_ICONPLACE) {}
  void LButtonDown(WORD keys, POINT* point) override;
  void LButtonUp(WORD, POINT*) override {}
  void RButtonDown(WORD, POINT*) override {}
  void Activate() override {}
  short Command(WORD) override { return 0; }
  HCURSOR GetCursor() override { return CursorFromId(21); }
  void Paint(HDC) override {}
  void Reset() override {}
};

class TIconRibbon : public TToolRibbon, public TBitmapBuffer {
 public:
  // Makes the icon type the preferred pick type, then opens the tool box.
  TIconRibbon();
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Frees the BITMAP lock, puts the pick type and the size mode back, then closes.
  short Destroy() override;

 private:
  // Fills list 480 with the shown bitmaps (after a change: keeps the selected one).
  void Fill(WPARAM code, BOOL change);
  void OnSelect();
  void ShowLayerName();

  TIconPreview preview;
  short modeAtOpening = 0;
  std::optional<TLockClient> client;
  POINT lastCursor = {-1000, 0};
};

class TIconToolPalette : public TToolPalette {
 public:
  TIconToolPalette();
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  TTool* GetTool(short id) override;

 private:
  TActiveLayerTool activeLayer;
  TIconPlaceTool place;
};

// The open icon ribbon, nullptr when none.
TIconRibbon* CurrentIconRibbon();
// The icon object of the active layer, nullptr when none.
class TIconSelect;
TIconSelect* ActiveIconObject();

// Graphic > Icon > Edit: the BITMAP type held exclusive while the ribbon is open.
void CmIconEdit(TAppWindow& app, LPARAM);
