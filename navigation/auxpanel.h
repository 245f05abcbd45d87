// The two panels that drive Auxiliary 1 for links to videodisc images: dialog 136 plays a linked
// image or clip, dialog 141 chooses the start and end frames of a new link. Both show Auxiliary 1's
// video while they are open and put the shown player back afterwards.
#pragma once

#include <windows.h>

#include "winbase.h"

class TAuxPanelDlg : public TModalDlg {
 public:
  // Frames of the link, -1 for none.
  LONG startFrame;
  LONG endFrame;

 protected:
  TAuxPanelDlg(LONG startFrame, LONG endFrame) : startFrame(startFrame), endFrame(endFrame) {}
  // Runs the dialog around Auxiliary 1 (refused with a message while it is not ready); hideOwner
  // hides the calling window meanwhile. The dialog's result, 0 when refused.
  short Run(HWND owner, WORD dialog, BOOL hideOwner);
  // Common controls: the frame edit, the search, stepping and scanning. TRUE when handled.
  BOOL OnCommand(WORD id, WORD code);
  // The frame of Auxiliary 1 into edit 574 (and the label of the selected radio of dialog 141).
  void ShowFrame();
  // Search to the frame in edit 574.
  void Search();
  void InitControls();
  virtual void OnFrameShown(LPCSTR) {}
  WORD Call(WORD op, LONG a = -1);
};

// Dialog 136 "Contrôle": a clip (end frame given) plays to its end with only the close button
// usable; an image gives all the controls. The result is 1.
class TAuxControlDlg : public TAuxPanelDlg {
 public:
  TAuxControlDlg(HWND owner, LONG startFrame, LONG endFrame);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Dialog 141 "Sélection": after OK (result 1) startFrame and endFrame hold the choice.
class TAuxSelectDlg : public TAuxPanelDlg {
 public:
  TAuxSelectDlg(HWND owner, LONG startFrame, LONG endFrame);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnFrameShown(LPCSTR text) override;
};
