// The dialog editor's interface of the four classes: an info block per class, a style dialog per
// class and the style bits written as text.
//
// Inactive in this library, as delivered: LISTCLASSES lists no class, and the style dialogs'
// templates (100-103), the flag-name tables (RCDATA 100-103) and the tool pictures (101-104) are
// not carried. A style call therefore ends at once with 0, a flags call writes an empty text, and
// the info blocks hold null picture handles. The editor's bitmap callback is never handed over, so
// the face list of the button dialogs stays empty.
#pragma once

#include "custmctl.h"

typedef WORD(CALLBACK* LPFNSTRTOID)(LPSTR text);
typedef WORD(CALLBACK* LPFNIDTOSTR)(WORD id, LPSTR buffer, WORD size);

// The arguments of a style call, as the dialog objects keep them.
struct TStyleArgs {
  HGLOBAL styleBlock;  // control id at byte 8, style at 10, window text (94 bytes) at 34
  LPFNSTRTOID strToId;
  LPFNIDTOSTR idToStr;
};

// One running style dialog (on the stack of its style call).
class TCustmDlg : public TCustmBase {
 public:
  explicit TCustmDlg(const TStyleArgs* args) : Args(args) {}
  virtual LRESULT DlgHandler(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  LRESULT MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) override {
    return DlgHandler(message, wParam, lParam);
  }
  // The dialog procedure of every style dialog: the object whose handle is the dialog, or the one
  // starting, bound at its first message.
  static BOOL CALLBACK dlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  WORD Result = 0;
  const TStyleArgs* Args;
  TCustmDlg* Next = nullptr;
};

// The classes of the design-time calls.
enum TDesignClass { DC_PUSH, DC_RADIO, DC_ORDER, DC_STATIC };

// A zero-filled shareable block of 560 bytes describing the class; 0 when memory is short.
HGLOBAL DesignInfo(TDesignClass cls);
// Runs the class's style dialog over the style block: 1 when the user confirmed it, else 0.
int DesignStyle(TDesignClass cls, HWND window, const TStyleArgs& args);
// The names of the set style bits, from the class's table: the length written, 0 (with an empty
// text) when the buffer is too small or the table is missing.
int DesignFlags(TDesignClass cls, DWORD style, char* buffer, unsigned size);
