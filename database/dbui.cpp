#include "dbui.h"

namespace {

int NoBox(HWND, LPCSTR, LPCSTR, UINT style) {
  return (style & 0x0F) == MB_YESNO || (style & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
}
int NoDialog(TUserDb&) { return 0x7FFE; }
BOOL No() { return FALSE; }
UINT NoTimer(HWND, UINT, void (*)()) { return 0; }
void NoKill(HWND, UINT) {}
void NoMessage(HWND, UINT, WPARAM, LPARAM) {}
BOOL Exists(HWND w) { return w != 0; }
void Nothing() {}
void NoBroadcast(UINT) {}
void NoTitle(LPCSTR) {}

const TDbUiHooks Defaults = {NoBox, NoDialog, No, No, NoTimer, NoKill, NoMessage, NoMessage,
                             Exists, Nothing, Nothing, NoBroadcast, NoTitle};

}  // namespace

TDbUiHooks DbUi = Defaults;

void ResetDbUi() { DbUi = Defaults; }

int DbMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  return DbUi.messageBox(owner, text, caption, style);
}
