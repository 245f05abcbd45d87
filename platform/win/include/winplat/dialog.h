// Dialog manager and control internals for the other platform areas (BWCC, the message box) and
// tests: the class registration, a dialog's base units, the focus move with default-button
// tracking, and the reset.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "win/dialog.h"

namespace win {

// Registers "#32770" and the standard control classes when they are missing (after reset_user()).
void register_dialog_classes();

// Base units of a dialog (its DS_SETFONT font's average width and height, else the System font's);
// GetDialogBaseUnits for a window that is not a dialog.
SIZE dialog_base_units(HWND dlg);

// Moves the focus to ctl inside dlg with default push-button tracking (BM_SETSTYLE 1 / 0). With
// select_all a DLGC_HASSETSEL control gets EM_SETSEL(0, MAKELONG(0, -1)).
void dialog_set_focus(HWND dlg, HWND ctl, bool select_all);

// The button looks brought in line with the focus being on ctl (the focus is not moved).
void dialog_track_default(HWND dlg, HWND ctl);

// The template id (or 0 for a template by name or from memory) a dialog was made from.
uint16_t dialog_template_id(HWND dlg);

// Message boxes as tests see them: each box asked for, and, when answering is scripted, the
// answers given instead of showing the box (an empty queue answers with the default button).
struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string text;
  std::string caption;  // as shown (the default caption filled in)
  UINT type = 0;
  int result = 0;
};
const std::vector<MessageBoxRecord>& message_boxes();
void script_message_boxes(bool on, std::deque<int> answers = {});

// Back to power-on: dialog records and message-box records dropped, scripting off, classes
// registered again. Call after reset_user().
void reset_dialogs();

}  // namespace win
