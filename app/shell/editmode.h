// The Add / Modify / Remove radio group (buttons 140 + mode) of the editing dialogs. The owning
// dialog supplies whether a mode may start and how the dialog follows a change.
#pragma once

#include <windows.h>

class TEditModeGroup {
 public:
  TEditModeGroup(short firstId, short lastId) : first(firstId), last(lastId) {}
  virtual ~TEditModeGroup() = default;
  virtual short CanChangeMode(short mode) = 0;
  // The dialog's controls for the new mode, then its contents.
  virtual void ModeChanged() = 0;
  virtual void RefreshDialog() = 0;
  virtual HWND GetDialog() = 0;

  // 1 when the mode changed. Unsaved changes are lost only after the user agreed (message 77).
  short SetMode(short m);
  // Applies m whatever the current mode.
  void ForceMode(short m);
  short GetMode() const { return mode; }
  short IsModified() const { return modified; }
  void SetModified(short on) { modified = on; }

 protected:
  short mode = -1;  // -1 none, 0 Add, 1 Modify, 2 Remove
  short modified = 0;
  short first, last;
};
