// The player setup dialog (dialog 135): model, serial settings and video source of the three
// players; the changed players are opened at once.
#pragma once

#include <windows.h>

#include "players.h"
#include "winbase.h"

class TAppWindow;

class TPlayerSetupDlg : public TModalDlg {
 public:
  // Flag bits.
  enum { fCurrent = 7, fNoneListed = 8, fAux1WasMain = 16, fReapplying = 32, fStartup = 64 };

  // Runs the dialog. parameter: high word 0xFFFF start-up mode; bit 15 a preselected player (its
  // number in bits 8-14, the port to show for it in the low byte). The result afterwards: 0
  // settings applied, 1 left with the starting players, -1 cancelled in start-up mode, -2 the dialog
  // could not be initialised.
  TPlayerSetupDlg(HWND owner, LONG parameter);
  // The working and starting copies share the live players' ports and drivers: they are detached.
  ~TPlayerSetupDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL Open();
  void Refresh();
  void SetModelFromList();
  void OnOk(BOOL realClick);
  void OnCancel();
  void End(short result);
  short Current() const { return short(flags & fCurrent); }
  void Select(short player);
  void FocusControl(short player, int id);

  LONG parameter;
  TPlayer working[3];
  TPlayer starting[3];
  char noneName[22];
  BYTE flags;
};

// Setup > Player (and the start-up and failure paths that post it): the dialog; a negative result
// closes the main window.
void PlayerSetupCommand(TAppWindow& app, LPARAM lParam);
