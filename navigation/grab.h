// The picture of the map window taken from the board: the frozen video read row by row into a
// 24-bit DIB, the layers drawn over it, and its printing, copying and saving as a BMP file.
#pragma once

#include <windows.h>

#include "winbase.h"

class TAppWindow;

class TFrameGrab {
 public:
  TFrameGrab() = default;
  ~TFrameGrab() { Free(); }
  TFrameGrab(const TFrameGrab&) = delete;
  TFrameGrab& operator=(const TFrameGrab&) = delete;

  // Reads height rows of width pixels (rounded up to a multiple of 4, given back) from the frozen
  // board picture into a packed DIB, bottom row first: its size in bytes, 0 when the block could not
  // be had or the board gave no rows (no DIB then).
  DWORD Grab(short& width, short height);
  // Every pixel the layers draw (not the key colour) replaces the DIB's pixel at its place.
  void MergeOverlay(short width, short height);
  // Writes the map window's picture as a BMP file; without a path the user is asked for one. TRUE
  // when the file was written.
  BOOL SaveAsBmp(LPCSTR path, BOOL withOverlay);
  // Puts the picture on the clipboard as CF_DIB, CF_PALETTE and CF_BITMAP: TRUE when done.
  BOOL CopyToClipboard();
  void Free();
  HGLOBAL GetDib() const { return dib; }
  // Draws the DIB of the grab just made (width x height) one row at a time, top row at y 0.
  void DrawRows(HDC dc, short width, short height) const;

 private:
  HGLOBAL dib = 0;
};

// Centres a dialog on the screen (x rounded down to a multiple of 8).
void CenterDialog(HWND dlg);

// The size the map window's picture is grabbed at: its placement less the border on each side.
void GetGrabSize(short* width, short* height);

// What is drawn over the video: the layers of the map window. Tests may put their own drawing here.
using TOverlayProc = void (*)(HDC dc);
extern TOverlayProc DrawMapOverlay;

// The fixed 256-colour palette a 24-bit picture is shown through.
HPALETTE MakeTrueColorPalette();

class TPrintDlg;

class TPrintAbortDlg : public TModelessDlg {
 public:
  explicit TPrintAbortDlg(TPrintDlg* owner) : TModelessDlg(1, 0), printDlg(owner) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Destroy() override;
  void Create(LPCSTR templateName, LONG parameter) override;

  TPrintDlg* printDlg;
  HWND window = 0;
};

class TPrintDlg : public TModalDlg {
 public:
  explicit TPrintDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Dialog 138, then the page: 1 printed, -1 cancelled, a negative spooler code on failure.
  short Run();
  short Print();
  void Render(HDC dc);
  BOOL Aborted() const { return aborted; }
  void SetAborted() { aborted = TRUE; }

  TFrameGrab grab;
  HDC printerDC = 0;
  TPrintAbortDlg abortDlg;
  BOOL aborted = FALSE;

 private:
  HWND owner;
};

BOOL CALLBACK PrintAbortProc(HDC dc, int code);
// The spooler's message for a negative code (caption string 647, stop icon).
void ShowPrintError(short code);

// The kept printer choice: 0 until the first use, then the default printer's or the chosen one.
HGLOBAL GetPrinterDevMode();
HGLOBAL GetPrinterDevNames();
// Takes the default printer when no printer was chosen yet: FALSE when there is none.
BOOL EnsurePrinter();
// Forgets the printer choice (at the program's end).
void FreePrinterChoice();

// The menu commands.
void CmPrint(TAppWindow& app, LPARAM lParam);
void CmPrinterSetup(TAppWindow& app, LPARAM lParam);
void CmCopy(TAppWindow& app, LPARAM lParam);
void CmCopyTo(TAppWindow& app, LPARAM lParam);
