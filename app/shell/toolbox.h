// The tool boxes: the ribbon (a band under the menu bar, above the map window) and the palette (a
// column left of the map window). Each slot holds at most one tool box; opening one for a slot
// closes the one that was there. A tool box builds its controls from an RCDATA template of 20-byte
// records, sends their clicks to its own handler, shows their hints in the status window, gives the
// focus back to the main window and watches the drop-down lists of its combo boxes.
//
// Lifetimes: tool boxes are heap objects (auto-delete): CloseToolBoxes or a replacement destroys
// the window, and the framework deletes the object at its next message. The slot is emptied by
// TToolBox::Destroy. The palette owns its tools; closing it clears the current tool first.
//
// The other modules' boxes (the calibration box 6000, the icon and vector ribbons and palettes) are
// further TToolRibbon / TToolPalette classes of their modules.
#pragma once

#include <windows.h>

#include "cartownd.h"
#include "themes.h"

// Sides of the tool boxes.
enum { TB_RIBBON = 0, TB_PALETTE = 1 };

// Tool-box state word.
enum {
  TS_SHOW = 0x1,          // tool boxes are to be shown
  TS_REPLACING = 0x2,     // a replacement is running
  TS_CLOSING = 0x4,       // a closing is running
  TS_KEEPPALETTE = 0x8,   // the palette is protected from closing
  TS_KEEPRIBBON = 0x10,   // the ribbon is protected from closing
};

// One template record (RCDATA 6000 and above), as stored.
#pragma pack(push, 1)
struct TToolRecord {
  WORD classId;   // string id of the window class (4096-4105)
  WORD caption;   // 0 none, 0xFFFF the control library's standard caption, else a string id
  DWORD style;
  short x, y, width, height;
  short id;       // -1 for decorations
  WORD flags;     // TR_CENTRE, TR_RELX, TR_RELY
};
#pragma pack(pop)
static_assert(sizeof(TToolRecord) == 20, "template record");
enum { TR_CENTRE = 0x1, TR_RELX = 0x2, TR_RELY = 0x4 };

class TToolBox : public TWindow {
 public:
  // Takes the slot of side (closing the tool box there, or both with replace) and computes the
  // placement. The concrete constructors then call Open.
  TToolBox(short side, short replace, LPCSTR templateName);
  ~TToolBox() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // TWindow::Destroy, the subclass table freed, the drop-down watch stopped, the slot emptied.
  short Destroy() override;
  // Class application name + ":TOOLS" (once per program run): 0 when that failed.
  short Register() override;
  // A hidden child of the main window: 0 (it shows itself on WM_MOVE).
  short Create() override;
  virtual void OnKeyDown(WORD key, LONG data) = 0;
  virtual void OnKeyUp(WORD key, LONG data) = 0;

  // TWindow::Open, registering the class the first time only: 1 when the window exists.
  short Open();
  // Builds the controls from the template; records that cannot be used are skipped.
  void CreateControls();
  // The part of WM_COMMAND common to all tool boxes (combo focus, drop-down, close-up, check box).
  void OnControlCommand(HWND control, WORD code);
  // The template's integer id, 0 for a named template.
  short GetTemplateId() const;
  short Side() const { return side; }
  const TPlacement& GetPlacement() const { return placement; }
  // The window procedure a subclassed control had, 0 when it is not in the table.
  WNDPROC PreviousProc(HWND control) const;
  WORD SubclassCount() const { return subclassCount; }
  // The selection of the open drop-down list when it dropped.
  short RememberedSelection() const { return comboSelection; }

 protected:
  // Shows the hint of control id (string 10000 + id); labels 6601-6609 have their check box as
  // companion.
  void ShowControlHint(short id);

  TPlacement placement = {0, 0, 0, 0};
  short side;
  LPCSTR templateName;
  HLOCAL subclassTable = 0;  // {HWND control, WNDPROC previous}
  WORD subclassCount = 0;
  WORD capacity = 32;
  short comboSelection = -1;

 protected:
  // Subclasses a combo box (4096) or a check box (4102) with the tool box's procedure for it; at
  // most capacity controls are subclassed.
  void SubclassControl(HWND control, WORD classId);
};

// The ribbon slot's base: user base state, Sheets and Navigate boxes, Locate buttons, Refresh.
class TToolRibbon : public TToolBox {
 public:
  TToolRibbon(short replace, LPCSTR templateName) : TToolBox(TB_RIBBON, replace, templateName) {}
  // Non-zero when it handled the message.
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short Destroy() override;
  void OnKeyDown(WORD, LONG) override {}
  void OnKeyUp(WORD, LONG) override {}

  // The Sheets box: -1 on, -2 off, otherwise a toggle.
  void Sheets(short how);
  void Navigate();

 protected:
  HWND toponymButton = 0;  // 6402
};

// The palette slot's base: the navigation tools as radio buttons, Ctrl for a temporary tool.
class TToolPalette : public TToolBox {
 public:
  TToolPalette(short replace, LPCSTR templateName) : TToolBox(TB_PALETTE, replace, templateName) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short Destroy() override;
  void OnKeyDown(WORD key, LONG data) override;
  void OnKeyUp(WORD key, LONG data) override;
  // TRUE for Ctrl when the tool put aside is one of 6102-6104.
  virtual short EndTempTool(WORD key);
  // For Ctrl while 6102-6104 is current: the Change Scale tool; else 0.
  virtual TTool* GetTempTool(WORD key);
  // The palette's tool of an id, 0 for none (6102-6104 come with their modules).
  virtual TTool* GetTool(short id);

  TScaleTool& ScaleTool() { return scaleTool; }
  TThemeTool& ThemeTool() { return themeTool; }

 protected:
  // The first step of every WM_COMMAND: a click on the temporary tool's button ends it.
  void EndTempOnClick(short id);
  void Start();
  void Check(short id, BOOL on);

  TThemeTool themeTool;
  TScaleTool scaleTool;
};

class TNavRibbon : public TToolRibbon {
 public:
  TNavRibbon();
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TNavPalette : public TToolPalette {
 public:
  TNavPalette();
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A popup of tool buttons beside its owner button (modeless, BWCC): placed right of and below the
// button, flipped left or up at the desktop's edges, shown without activation.
class TToolPopup : public TModelessDlg {
 public:
  explicit TToolPopup(HWND ownerButton) : TModelessDlg(1, 1), ownerButton(ownerButton) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Create(LPCSTR templateName, LONG parameter) override;
  virtual void OnInitDialog();
  virtual void OnDestroy() { open = 0; }
  virtual void OnCommand(WPARAM, LPARAM) {}
  virtual LPCSTR GetTemplate() = 0;

  // Opens the popup owned by the main window: 1 when it exists.
  short Show();
  BOOL IsOpen() const { return open != 0; }
  // Flips allowed: 0 both, else bit 0x1 x and bit 0x4 y.
  static WORD placementRestrictions;

 protected:
  HWND ownerButton;
  short open = 0;
  HWND highlighted = 0;
  UINT holdTimer = 0;
  POINT pressPoint = {-1, -1};
};

// The tool boxes in the slots, 0 when empty.
TToolBox* GetRibbon();
TToolBox* GetPalette();
// The template id of the tool box in the ribbon / palette slot, 0 when none.
WORD RibbonTemplate();
WORD PaletteTemplate();
WORD ToolBoxState();
// The tool a temporary tool put aside in the palette, 0 for none.
TTool* SavedPaletteTool();

// Opens the navigation ribbon and palette with a valid geodesy context and rebuilds the status
// panes; without one closes both and removes all panes.
void OpenNavToolBoxes();
// Closes every open tool box (the palette first); the current tool is cleared.
void CloseToolBoxes();
// Hides (FALSE) or shows again (TRUE) the open tool boxes.
void ShowToolBoxes(BOOL show);
// The tool-box font ("MS Sans Serif", string 6000, height -8, weight 400) in ToolBoxFont; created
// at the main window's creation, deleted at its destruction.
void CreateToolBoxFont();
void DeleteToolBoxFont();

// Key routing from the main window: the ribbon's, then the palette's OnKeyDown / OnKeyUp.
void ToolBoxesKeyDown(WORD key, LONG data);
void ToolBoxesKeyUp(WORD key, LONG data);
// Closes a tool-box combo box's dropped list (the main window's WM_NCLBUTTONDOWN).
void CloseToolBoxDropDown();
// Hides each visible tool box and posts it WM_MOVE (the main window's WM_WINDOWPOSCHANGING).
void HideToolBoxesForMove();

// Resets the module's state (tests): slots, state words, the put-aside tool, the drop-down.
void ResetToolBoxes();
