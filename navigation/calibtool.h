// The calibration tool: the calibration tool box (a ribbon of template 6000: the discs of the
// navigation index found in ready players, their formats, Calibrate, OK, Cancel, Help) and the
// calibration window (dialog 105), where the user places the four corners and the centre of a
// format's calibration frame on the live picture. OK writes one CALIBRATION record per listed
// disc, with a CALIB_FORMAT per format, into the internal base.
//
// Lifetimes: the box is a heap object (auto-delete) that owns its disc and format blocks and the
// calibration request it was created with (freed with FreeCalibrationRequest). Closing it, by OK,
// Cancel or any CloseToolBoxes, runs TCalibrationBox::Destroy once, which reloads the calibration
// and reopens the navigation tool boxes (OK, Cancel) or closes them.
#pragma once

#include <windows.h>

#include "calibstore.h"
#include "toolbox.h"

class TAppWindow;

enum { CALIB_MAXDISCS = 3, CALIB_POINTS = 5 };

// The result of the calibration window's checks on five points in map-window pixels.
struct TCalibCheck {
  UINT message;   // 0 passed, 38 a corner pair differs by more than 4 pixels, 37 the centre does
  char axis;      // 'X' or 'Y'
  short first;    // indexes (0-4) of the points concerned; second -1 for the centre alone
  short second;
};
// Corner pairs first (1-3 and 2-4 in x, 1-2 and 3-4 in y), then the crossing of the diagonals
// (2 to 3 and 1 to 4, single precision, truncated) against point 5, within 4 pixels. Parallel
// diagonals fail the centre check in x.
TCalibCheck CheckCalibrationPoints(const POINT points[CALIB_POINTS]);

// One disc of the index held by a ready player.
struct TCalibDisc {
  DWORD videodisc;     // its VIDEODISC record in the index
  short player;        // the player that holds it
  short firstFormat;   // its format items
  short lastFormat;
  BYTE key[52];        // CALIBRATION_SETUP of this disc, board, player model and map window
  DWORD calibration;   // its CALIBRATION record, 0 none
};

class TCalibrationBox : public TToolBox {
 public:
  // Flags.
  enum { HadFrame = 1, Closed = 2, Closing = 4 };
  // Opens at once in the ribbon slot (closing both tool boxes). creationValue: a calibration
  // request block (PostCalibrationRequest) handed to the index loading when the box closes, or 0.
  TCalibrationBox(TAppWindow* owner, LPARAM creationValue);
  ~TCalibrationBox() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Once (flag Closing): the calibration reloaded, the frame rectangle set again or the index
  // reloaded, the position restored, then the navigation tool boxes reopened or all closed.
  short Destroy() override;
  void OnKeyDown(WORD, LONG) override {}
  void OnKeyUp(WORD, LONG) override {}

  WORD Flags() const { return flags; }
  BYTE DiscCount() const { return discCount; }
  BYTE SelectedDisc() const { return selectedDisc; }
  short FormatCount() const { return formatCount; }
  short SelectedFormat() const { return selectedFormat; }
  short FormatsSet() const { return formatsSet; }
  // A copy of format item i: FALSE when there is none.
  BOOL GetItem(short i, TCalibItem& item) const;

 private:
  // The opening; FALSE closes the box.
  BOOL Start();
  void FillFormats();
  void ChooseDisc();
  BOOL ChooseFormat();
  void Calibrate();
  // Writes every disc's calibration: FALSE when a write failed (message shown).
  BOOL Save();
  void Close();
  // The closing's second half, after the window went (no member is used).
  static void CloseDown(WORD closing, LPARAM request);
  void EnableOk();
  TCalibDisc* LockDiscs() const;
  TCalibItem* LockItems() const;

  WORD flags = 0;
  HLOCAL discs = 0;
  BYTE discCount = 0;
  BYTE selectedDisc = 255;
  LPARAM creationValue;
  HLOCAL items = 0;
  short formatCount = 0;
  short selectedFormat = -1;
  short formatsSet = 0;
};

// The calibration window over the map window. points: the five points in map-window pixels, x -1
// when not set (all set or none). After OK (1) the caller copies Points() back; Cancel gives 0.
class TCalibrationDlg : public TModalDlg {
 public:
  TCalibrationDlg(HWND owner, const short points[CALIB_POINTS][2]);
  // Frees the brush, the bitmap and the cursor.
  ~TCalibrationDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const short (*Points() const)[2] { return result == 1 ? mapPoints : nullptr; }

 private:
  enum { SetBefore = 1, Dragging = 2 };
  enum { NotPlaced = 0x8000 };
  void OnInit();
  void Layout();
  void OnPaintPane(short i, const PAINTSTRUCT* ps);
  void OnFocus(short i, BOOL in);
  void Scroll(short i, short bar, WORD code, short position);
  void Move(short i, short x, short y);
  void OnButtonDown(HWND pane, POINT p);
  void OnButtonUp(HWND pane, POINT p);
  void OnOk();
  // The pane's point in pane pixels, its flag bit cleared.
  POINT PanePoint(short i) const;
  POINT PaneOrigin(short i) const;  // the pane's client origin in map-window pixels
  short PaneOf(HWND h) const;
  short Limit(short bar) const;     // the largest scroll position
  void Redraw(short i);
  void EnableOk();

  short mapPoints[CALIB_POINTS][2];
  HWND panes[CALIB_POINTS] = {};
  short points[CALIB_POINTS][2] = {};   // pane pixels; bit 15 of x while not placed
  COLORREF colours[CALIB_POINTS] = {};
  BYTE state = 0;
  short focus = -1;
  COLORREF red = RGB(255, 0, 0), green = RGB(0, 128, 0), key = 0, magenta = RGB(255, 0, 255);
  HBITMAP pattern = 0;
  HBRUSH patternBrush = 0;
  HBRUSH keyBrush = 0;
  HCURSOR dragCursor = 0;
  HCURSOR paneCursor = 0;
  SIZE paneSize = {0, 0};
  SIZE scrollSize = {0, 0};
};
