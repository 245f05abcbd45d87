// The status window along the bottom of the main window: up to six panes showing the theme, the
// datum, the scale and the cursor's coordinates while navigation runs, a single text during long
// operations, or the hint of the tool-box control under the mouse.
#pragma once

#include <windows.h>

#include "cartownd.h"

// Label ids of the standard panes (string ids; the value widths follow from them).
enum {
  SP_IMAGENUMBER = 290,
  SP_SCALE = 291,
  SP_DATUMNAMES = 292,  // 292 + datum: "NAD27", "NAD83", "CRK1880", "HAYFORD"
  SP_PHI = 296,         // drawn in the Symbol font
  SP_LAMBDA = 297,
  SP_LAT = 298,
  SP_LONG = 299,
  SP_UTMCM = 300,
  SP_MTMCM = 301,
  SP_X = 302,
  SP_Y = 303,
};

// Pane kinds.
enum { PK_EMPTY = 0, PK_TEXT = 1, PK_VALUE = 2 };

struct TStatPane {
  short kind;        // PK_EMPTY ends the list of panes
  short label;       // string id of the text or label, -1 for a literal text
  short frameLeft, frameRight;
  RECT textBox;      // the text (kind 1) or the label (kind 2)
  HLOCAL text;
  short textLength;
  POINT textPos;
  // Kind 2 only.
  HLOCAL value;      // valueSize bytes, at most valueSize - 1 characters
  short valueSize;
  short valueLength;
  RECT valueBox;
  POINT valuePos;    // the right end of the value (drawn TA_RIGHT)
  HFONT labelFont;   // not owned: the pane font or the Symbol font
};

class TStatWnd : public TWindow {
 public:
  enum { MaxPanes = 6, HintShown = 0x1, HintHadScale = 0x2 };

  TStatWnd();
  // Frees what WM_DESTROY did not (the window may outlive nothing of it).
  ~TStatWnd() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short Register() override;
  short Create() override;
  // Opens the window when the main window exists and no WM_CLOSE waits for it.
  short Start();
  void SetPlacement(const TPlacement& p) { placement = p; }
  const TPlacement& GetPlacement() const { return placement; }

  // Adds a pane of kind 1 (text: a literal of up to 255 characters or a string id given in its
  // place, MAKEINTRESOURCE) or 2 (label and value: a string id only) after the last one, and
  // repaints it. The pane index; -1 when all six are used (also for a literal or an id without a
  // value width in kind 2, or another kind); -2 when memory ran out (WM_CLOSE is then posted to
  // the main window).
  short AddPane(LPCSTR text, short kind);
  // Frees the panes from index from (-1 and -2 mean 0, without rebuilding); from 0 exactly
  // rebuilds the standard panes when the geodesy context is valid. Repaints the whole window.
  // 1; 0 when a standard pane could not be added.
  short ResetPanes(short from);
  // The label id of a pane: its string id, -1 for a literal or a pane not in use.
  short GetPaneId(short pane) const;
  // Kind 2 only: sets the value text (cut to the pane's width); 1, or 0 for another pane.
  short SetPaneText(LPCSTR value, short pane);
  // Draws the pane's value now (kind 2) or repaints its text (kind 1).
  void RedrawPane(short pane);
  // Copies the text (label for kind 2) or the value into out (256 bytes are enough): its length,
  // or -1 when the pane has no such text.
  short GetPaneText(LPSTR out, short pane) const;
  short GetPaneValue(LPSTR out, short pane) const;
  BOOL IsHintShown() const { return (hintState & HintShown) != 0; }
  LPCSTR GetNoValueText() const { return noValueText; }
  HFONT GetPaneFont() const { return paneFont; }
  // text given (a literal or a string id): while the Information Window preference is on, the
  // text replaces the panes (pane index | 0x8000), 0 when nothing changed. text 0: the hint ends
  // (the standard panes come back when the scale was shown before), or without a hint the
  // coordinate values are blanked. control and companion are the hinted control and its check box.
  short ShowHint(LPCSTR text, HWND control, HWND companion);
  // The cursor's position in the map window (client pixels) shown as coordinates in the display
  // and datum of the preferences; nothing unless pane 2 shows the scale.
  void ShowCoordinates(short x, short y);
  // The map window's callback: wParam the window the event came from.
  void OnMapEvent(WORD wParam);

 private:
  void FreePane(TStatPane& pane);
  short AddStandardPanes();
  short FirstEmpty() const;
  BOOL PaneHas(short pane, short kind) const;
  // Writes a value and redraws it; onlyChanged: nothing when the text is the same.
  void PutValue(short pane, LPCSTR value, BOOL onlyChanged);
  void DrawValue(HDC dc, const TStatPane& pane);
  void Paint(HDC dc);

  TPlacement placement = {0, 0, 0, 0};
  WORD hintState = 0;
  const char* noValueText;
  HWND hintControl = 0;
  HWND hintCompanion = 0;
  TStatPane panes[MaxPanes];
  HFONT paneFont = 0;
};

extern TStatWnd* StatWnd;

// The value width (characters of the value font) of a kind 2 label, 0 for another id.
short PaneValueWidth(short label);

// Lengths between metres and feet by the country code of the preferences: the survey foot
// (0.304800609601 m) for country 1, else the foot of 0.3048 m.
double MetresToFeet(double metres);
double FeetToMetres(double feet);
