// Dialog 112 "Edit - Toponym Family": adds, renames or merges, and removes toponym families.
#pragma once

#include <windows.h>

#include "editmode.h"
#include "progress.h"
#include "winbase.h"

class TToponymBase;

class TToponymFamilyDlg : public TModalDlg, public TEditModeGroup {
 public:
  // Runs the dialog over owner.
  explicit TToponymFamilyDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The mode group's owner: the list selection is kept while in Add.
  short CanChangeMode(short mode) override;
  // Buttons, list and edit for the mode.
  void ModeChanged() override;
  // The selected family's name in the edit (Modify, Remove), or nothing selected (Add).
  void RefreshDialog() override;
  HWND GetDialog() override { return handle; }

 private:
  void Open();
  void UpdateAccept();
  void Accept();
  void Close();
  short Selected() const;
  void SelectedName(LPSTR name) const;

  TToponymBase& store;
  TProgressDlg progress{0};
  short savedIndex = -1;  // the list selection while in Add
  BOOL guard = FALSE;     // mode changes of the dialog itself
  BOOL listed = FALSE;
};
