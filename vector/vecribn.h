// The vector editing tool boxes opened by Graphic > Vector > Edit: the vector ribbon (the active
// layer with its line and brush samples, the snap and confirmation options, saving, closing; it
// holds the vector record locks and the lock timer) and the vector tools palette (the editing
// tools and their key-held temporary tools).
#pragma once

#include <windows.h>

#include <optional>

#include "dblock.h"
#include "digitize.h"
#include "graphsel.h"
#include "nodetool.h"
#include "polytool.h"
#include "toolbox.h"

class TAppWindow;
class TLayer;

enum {
  TOOL_DIGITIZE = 6107, TOOL_DISPLACE = 6108, TOOL_POLYGON = 6110, TOOL_NODEINSERT = 6111,
  TOOL_CHAINFUSION = 6112,
};

class TVectorRibbon : public TToolRibbon {
 public:
  // Makes vectors the preferred pick type, then opens the tool box.
  TVectorRibbon();
  ~TVectorRibbon() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Saves the pending changes, frees the vector locks, ends the editing mode, then closes.
  short Destroy() override;

  // The line sample (6407) and the brush sample (6408) of a layer in rectangle r.
  static void PaintLineSample(HDC dc, const RECT& r, const TLayer& layer);
  static void PaintBrushSample(HDC dc, const RECT& r, const TLayer& layer);
  POINT RecordedCursor() const { return lastCursor; }
  TLockClient* LockClient() { return client ? &*client : nullptr; }

 private:
  void ShowLayer();
  void ToggleOption(short id, WORD option);

  std::optional<TLockClient> client;
  POINT lastCursor = {-1000, 0};
};

class TVectorToolPalette : public TToolPalette {
 public:
  TVectorToolPalette();
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  TTool* GetTool(short id) override;
  // Shift: digitizing gives displacement, the other editing tools the active-layer tool; Ctrl:
  // any editing tool gives the Change Scale tool.
  TTool* GetTempTool(WORD key) override;
  short EndTempTool(WORD key) override;

 private:
  TActiveLayerTool activeLayer;
  TDigitizeTool digitize;
  TPolygonTool polygon;
  TNodeInsertTool nodeInsert;
  TChainFusionTool chainFusion;
};

// The open vector ribbon, nullptr when none.
TVectorRibbon* CurrentVectorRibbon();

// Graphic > Vector > Edit: the vector records held exclusive while the ribbon is open.
void CmVectorEdit(TAppWindow& app, LPARAM);
