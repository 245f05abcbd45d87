// The layer dialogs. Each object runs its dialog in its constructor (owned by owner's top-level
// window); GetResult() is then 1 (OK or Close with changes applied), 2 (Cancel) or -1 (it could not
// start; 255 for Layout - Graphics).
#pragma once

#include <windows.h>

#include "dbconst.h"
#include "dbsvc.h"
#include "layer.h"
#include "rgbsel.h"
#include "winbase.h"

class TLayerList;

// "Layout - Graphics" (132): the order of the graphic types and whether each is shown.
class TGraphicLayoutDlg : public TModalDlg {
 public:
  explicit TGraphicLayoutDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL Init();
  void Accept();
  short initial[3] = {-1, -1, -1};
};

// "Layout - Layers" (134): display order, shown layers and the active layer.
class TLayoutLayersDlg : public TModalDlg {
 public:
  explicit TLayoutLayersDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdateActivate();
  void Activate(short item, BOOL alsoShow);
  void Accept();
  TLayerList& list;
  short activeItem = -1;
  DWORD activeAtOpen = 0;
};

// "Select - Layers" (142): the layers of the layer table.
class TSelectLayersDlg : public TModalDlg {
 public:
  explicit TSelectLayersDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();
  void Move(short from, short to);
  void UpdateButtons();
  void Accept();
  char activeName[LAYER_NAMELEN + 1] = "";
};

// "Brush Selection" (104) on target: with write, the brush is written to the user base at OK.
class TBrushDlg : public TModalDlg {
 public:
  TBrushDlg(HWND owner, TLayer& target, BOOL write);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The brush kind and hatch of a grid cell (column x 4 + row); FALSE for cells without a brush.
  static BOOL CellBrush(short cell, short* kind, short* hatch);
  static short BrushCell(const TLayer& layer);

 private:
  void PaintGrid(HDC dc);
  void PaintSwatch(WORD id, HDC dc);
  void Choose(BOOL foreground);
  TLayer& target;
  BOOL foreground = TRUE;
  TLayer work;
  TRgbSelector selector{this};
  BOOL noWrite;
};

// The style controls shared by dialogs 122 and 144: line styles, thickness, pen colour, samples.
class TLayerStyleDlg : public TModalDlg {
 protected:
  void InitStyleControls();
  void ShowStyle();
  void DrawStyleItem(const DRAWITEMSTRUCT* item);
  void PaintLineSample(HDC dc, HWND sample);
  void PaintPatternSample(HDC dc, HWND sample);
  // Handles a style control's command: TRUE when it changed the edited layer.
  BOOL StyleCommand(WORD id, WORD code);
  // The owner-drawn styles, the samples' and selector's paint and clicks, the spins: TRUE when the
  // message was one of these.
  BOOL StyleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Opens the notes of the edited layer (dialog 130); TRUE when they changed.
  BOOL EditNotes(BOOL readOnly);
  TLayer reference;
  TLayer edited;
  TRgbSelector selector{this};
  TNotes notes{INFO_LAYER, TRUE};
};

// "Attributes - Vectors" (144) on the active layer (only with the user base open exclusively).
class TVectorAttributesDlg : public TLayerStyleDlg {
 public:
  explicit TVectorAttributesDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Changed();
  BOOL Save();
};

// "Edit - Layers" (122): creates, modifies and removes layers.
class TEditLayersDlg : public TLayerStyleDlg {
 public:
  explicit TEditLayersDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The mode of the Add / Modify / Remove group: 0, 1, 2.
  short Mode() const;

 private:
  class TModes;
  BOOL Init();
  void SetControls();
  void FillList();
  void LoadSelection();
  void ShowLayer();
  void SelectEntry();
  void Changed();
  BOOL Accept();
  BOOL AcceptAdd();
  BOOL AcceptModify();
  BOOL AcceptRemove();
  BOOL CanClose();
  void End();
  BOOL NameInUse(LPCSTR name);
  TModes* modes = nullptr;
  short editedIndex = -1;
  WORD changes = 0;  // 1 added, 2 modified, 4 removed
  BOOL onlyTable = FALSE;
  BOOL locked = FALSE;
};

// The menu commands.
void LayerEditCommand(HWND owner);
void LayerSelectCommand(HWND owner);
void LayerOrderCommand(HWND owner);
void GraphicLayoutCommand(HWND owner);
// The vector ribbon's buttons 6407 and 6408 on the active layer.
void VectorAttributesCommand(HWND owner);
void ActiveBrushCommand(HWND owner);
