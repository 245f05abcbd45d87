#include "dbui.h"

#include "database.h"
#include "msgbox.h"
#include "opendb.h"
#include "winbase.h"

namespace {

int Box(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  return SLPMESSAGEBOX(owner, text, caption, style);
}
int OpenDialog(TUserDb& db) {
  TOpenDbDlg dlg(db);
  return dlg.Run(GetActiveWindow());
}
// The active window runs the framework's modal dialog procedure.
BOOL ModalActive() {
  HWND active = GetActiveWindow();
  return active && GetWindowLong(active, DWL_DLGPROC) == reinterpret_cast<LONG_PTR>(&ModalDlgProc);
}
BOOL InputWaiting() {
  MSG msg;
  return PeekMessage(&msg, 0, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, PM_NOREMOVE) ||
         PeekMessage(&msg, 0, WM_NCLBUTTONDOWN, WM_NCMBUTTONDBLCLK, PM_NOREMOVE) ||
         PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE);
}
UINT Timer(HWND, UINT ms, TIMERPROC proc) { return SetTimer(0, 0, ms, proc); }
void Kill(HWND, UINT id) { KillTimer(0, id); }
void Send(HWND w, UINT msg, WPARAM wp, LPARAM lp) { SendMessage(w, msg, wp, lp); }
void Post(HWND w, UINT msg, WPARAM wp, LPARAM lp) { PostMessage(w, msg, wp, lp); }
BOOL Exists(HWND w) { return IsWindow(w); }
// Three short notes on voice 1; nothing when the device is busy.
void Warning() {
  if (OpenSound() < 0) return;
  SetVoiceQueueSize(1, 18);
  for (int i = 0; i < 3; ++i) SetVoiceNote(1, 22, 4, 100);
  StartSound();
  WaitSoundState(S_QUEUEEMPTY);
  StopSound();
  CloseSound();
}
void Nothing() {}
void NoBroadcast(UINT) {}
void Title(LPCSTR title) {
  if (MainWindow && IsWindow(MainWindow->GetHandle())) SetWindowText(MainWindow->GetHandle(), title);
}

// The menus and the broadcast belong to the main window, which lives above this layer: the program
// installs them when its window exists.
const TDbUiHooks Defaults = {Box,  OpenDialog, InputWaiting, ModalActive, Timer,       Kill, Send,
                             Post, Exists,     Warning,      Nothing,     NoBroadcast, Title};

}  // namespace

TDbUiHooks DbUi = Defaults;

void ResetDbUi() { DbUi = Defaults; }

int DbMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  return DbUi.messageBox(owner, text, caption, style);
}
