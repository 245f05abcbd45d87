#include "dbui.h"

namespace {

int NoBox(HWND, LPCSTR, LPCSTR, UINT style) {
  return (style & 0x0F) == MB_YESNO || (style & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
}
int NoDialog(TUserDb&) { return 0x7FFE; }
BOOL No() { return FALSE; }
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
void Nothing() {}
void NoBroadcast(UINT) {}
void NoTitle(LPCSTR) {}

// TODO: a modal dialog test once the dialog manager is there.
const TDbUiHooks Defaults = {NoBox, NoDialog, InputWaiting, No, Timer, Kill, Send, Post,
                             Exists, Nothing, Nothing, NoBroadcast, NoTitle};

}  // namespace

TDbUiHooks DbUi = Defaults;

void ResetDbUi() { DbUi = Defaults; }

int DbMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  return DbUi.messageBox(owner, text, caption, style);
}
