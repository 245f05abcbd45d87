// The message box of the system: MessageBox's contract (owner, text, caption, MB_ flags in, the
// pressed button's id out) over a dialog built in memory, sized to its text.
#pragma once

#include "ctldefs.h"

// Do not narrow the text to the width of its first line.
#define SLPMB_WIDETEXT 0x4000

// Shows the box modally: the id of the pressed button (IDOK .. IDNO), or the id of any other
// WM_COMMAND that ended it; 0 when the box cannot be built or shown. MB_SYSTEMMODAL with
// MB_ICONHAND goes to the system's own message box.
int SLPMESSAGEBOX(HWND owner, const char* text, const char* caption, unsigned type);
// While a box of task is open, its window is stored in *box (cleared at its first WM_COMMAND);
// (0, nullptr) switches this off.
void SETMSGBOXPARAM(HTASK task, HWND* box);

// The dialog template of a box (a moveable global block the caller frees), 0 without memory.
HGLOBAL BuildMsgBoxTemplate(const char* text, const char* caption, unsigned type);

class TMsgBox {
 public:
  static BOOL CALLBACK dlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Disables (and marks with the property "Enable") the enabled windows of the task that have a
  // parent or owner, and stores the first one without in *(HWND*)lParam while it is 0; with a
  // null lParam, enables again exactly the marked windows.
  static BOOL CALLBACK EnumTaskWndProc(HWND hwnd, LPARAM lParam);
};
