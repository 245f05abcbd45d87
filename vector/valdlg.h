// The validation dialog of the editing operations: "Accept" (1) or "Cancel" (2). While it is up
// the vector lock's timer runs; its expiry cancels the dialog.
#pragma once

#include <windows.h>

#include <optional>

#include "dblock.h"
#include "winbase.h"

class TValidationDlg : public TModalDlg {
 public:
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Runs the dialog over the main window: 1 accepted, else refused.
  static short Run();

 private:
  void End(short answer);

  std::optional<TLockClient> lock;  // from WM_INITDIALOG, told the dialog's ticks
  WORD oldClassStyle = 0;
};
