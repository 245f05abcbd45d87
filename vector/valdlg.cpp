/*
 * Asks the user to confirm an edit in a modal dialog that starts the vector lock client as it
 * opens. A button and the lock's timeout both leave through End, which undoes the setup before
 * closing.
 */
#include "valdlg.h"

#include "appwnd.h"
#include "dbui.h"
#include "veditres.h"
#include "vokres.h"

namespace {
constexpr WORD kVectorsKind = 85;  // "vectors"
}

void TValidationDlg::End(short answer) {
  SetClassWord(handle, GCW_STYLE, oldClassStyle);
  if (lock) lock->Stop();
  EndDialog(handle, answer);
}

LRESULT TValidationDlg::wndProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      oldClassStyle = WORD(GetClassWord(handle, GCW_STYLE));
      // The style belongs to the window class and not to this one window, so the old value is kept
      // for End to put back.
      SetClassWord(handle, GCW_STYLE, WORD(oldClassStyle | CS_SAVEBITS));
      lock.emplace(kVectorsKind, handle);
      lock->Start();
      CenterOnScreen();
      return TRUE;
    case WM_COMMAND:
      End(short(wParam));
      return TRUE;
    case UM_LOCKTIMEOUT:
      End(IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

short TValidationDlg::Run() {
  TValidationDlg dlg;
  TAppWindow* app = GetMainWnd();
  return dlg.Execute(app ? app->GetHandle() : 0, MAKEINTRESOURCE(IDD_VALIDATION), 0);
}
