// Picture adjustments: the sets stored per image in the navigation index (IMAGE_COLORS), their
// application to the board, the attenuated-signal switch and the Colours window.
#pragma once

#include <windows.h>

#include "navpos.h"
#include "winbase.h"

class TAppWindow;

// Record IMAGE_COLORS: 8 bytes kept as they are, the key {u16 image, f32 format, u8 theme} and
// the seven adjustments.
enum { IC_SIZE = 22, IC_KEY = 8, IC_KEYSIZE = 7, IC_VALUES = 15 };

// UM_IMAGECOLORS carries, in lParam, the set just applied: its record and database address.
struct TImageColorsNote {
  const BYTE* record;
  DWORD address;
};

// The record of the image at position (null: the frame shown) for the signal kind of the
// preferences: 1 found, 0 not (recordOut then holds the key only).
short FindImageColors(BYTE* recordOut, const TNavPosition* position, DWORD* addressOut);
// kind 0: arg 0 the board's start values, else the stored set of the position arg points to;
// kind 1: one value, index in the low byte of arg, value in the next; kind 2: arg points to 7
// values. 1 when a set was applied.
short ApplyAdjustments(LONG_PTR arg, short kind);
inline void ApplyAdjustments(const BYTE adjustments[7]) {
  ApplyAdjustments(reinterpret_cast<LONG_PTR>(adjustments), 2);
}
// The 7 values last applied.
void GetAppliedAdjustments(BYTE adjustments[7]);

class TColorDlg : public TModelessDlg {
 public:
  TColorDlg() : TModelessDlg(1, 1) {}
  ~TColorDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Destroy() override;
  void Create(LPCSTR templateName, LONG parameter) override;

  // record null: the stored set of the frame shown. Given the dialog's own stored record, its
  // values are applied again.
  void Load(const BYTE* record, DWORD recordAddress);
  // flag -1: Restore and Accept enabled when the working copy differs from the stored record.
  void EnableSave(short flag);
  // Asks to save pending changes: FALSE only when the user cancels.
  BOOL CanClose();

  BYTE stored[IC_SIZE] = {};
  BYTE working[IC_SIZE] = {};
  DWORD address = 0;
  BYTE maxima[7] = {};
  HWND restoreButton = 0;
  HWND acceptButton = 0;

 private:
  void OnInitDialog();
  void OnScroll(WORD code, WORD thumb, HWND bar);
  void ShowValue(short index, short position);
  void Accept();
};

// The open Colours window, or null.
TColorDlg* GetColorDlg();
BOOL ColorsWindowOpen();
// TRUE when no Colours window is open or it agrees to close its pending changes.
BOOL ColorDlgCanClose();

// The menu command: opens the window (or brings the open one forward).
void CmColors(TAppWindow& app, LPARAM lParam);
// CM_ATTENUATED for the main window: lParam -1 sets the menu check from the preference only; -2
// comes from the Colours window, which has agreed already; else the open window must agree. The
// preference is toggled and the set of the new kind applied to the frame shown.
void AttenuatedSignal(HWND main, LPARAM lParam);
