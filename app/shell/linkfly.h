// The link-tool flyout of the palettes (full edition): pressing and holding the link-tool button
// (6412, or the link tool it was last changed to) opens a row of the four link tools 6414-6417
// beside it; releasing over one makes it the palette's link-tool button.
#pragma once

#include "toolbox.h"

class TLinkToolFlyout : public TToolPopup {
 public:
  explicit TLinkToolFlyout(HWND ownerButton) : TToolPopup(ownerButton) {}
  LPCSTR GetTemplate() override;

  friend void LinkFlyoutPress(HWND button);
  friend short LinkFlyoutMove(HWND button, POINT point);
  friend void LinkFlyoutRelease(HWND button);
  friend void CALLBACK LinkFlyoutHoldTimer(HWND hwnd, UINT message, UINT id, DWORD time);
};

// The palette's link-tool button id: 6412 until a link tool was chosen.
short CurrentLinkTool();
// TRUE for the ids that press the flyout (6412 and 6414-6417; none in the reduced edition).
BOOL IsLinkToolButton(short id);
// CTLN_LBUTTONDOWN on a link-tool button: the hold timer starts (500 ms).
void LinkFlyoutPress(HWND button);
// CTLN_MOUSEMOVE from the pressed button (point in its client coordinates): the flyout opens when
// the pointer went more than 8 pixels away or onto another window; over the open flyout the button
// under it is highlighted. The highlighted id, 0 for none.
short LinkFlyoutMove(HWND button, POINT point);
// CTLN_LBUTTONUP: over a flyout button the palette's link-tool button becomes that tool; the
// flyout closes.
void LinkFlyoutRelease(HWND button);
// Destroys the control and creates it again with the same class, text, style, place and parent
// under newId: the new window, 0 when it could not be made.
HWND ReplaceControlId(HWND control, short newId);
// Forgets the chosen link tool and any flyout (tests; a new palette module).
void ResetLinkFlyout();
