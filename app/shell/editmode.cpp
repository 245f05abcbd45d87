/*
 * Moves an editing dialog between its modes: the user's consent and the dialog's are obtained
 * first, and only then is the mode recorded and shown.
 */
#include "editmode.h"

#include "framewk.h"
#include "msgbuf.h"
#include "smalldlgres.h"
#include "vokres.h"

enum { MODE_BUTTON = 140 };

short TEditModeGroup::SetMode(short m) {
  short changed = m != mode;
  HWND dialog = GetDialog();
  if (changed) {
    // Focus returns to the old mode's button first, so a refusal leaves it there.
    if (mode != -1) SetFocus(GetDlgItem(dialog, MODE_BUTTON + mode));
    if (modified) {
      LoadString(hInst, IDS_LOSECHANGES, TextPart3(), 256);
      LoadString(hInst, IDS_DATABASE, CaptionBuffer, sizeof CaptionBuffer);
      if (ShellMessageBox(GetActiveWindow(), TextPart3(), CaptionBuffer,
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    }
    if (!CanChangeMode(m)) return 0;
  }
  if (changed) {
    // Set before the virtual calls, which may read GetMode.
    mode = m;
    modified = 0;
    CheckRadioButton(dialog, first, last, MODE_BUTTON + m);
    SetFocus(GetDlgItem(dialog, MODE_BUTTON + m));
    ModeChanged();
    RefreshDialog();
  }
  return changed;
}

void TEditModeGroup::ForceMode(short m) {
  mode = -1;
  SetMode(m);
}
