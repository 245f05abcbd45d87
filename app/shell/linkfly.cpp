/*
 * Lets the user pick a link tool from a popup that opens while its button is held down or dragged.
 * A press creates the flyout and starts a timer, moves open it early or highlight the tool under
 * the cursor, and the release takes that tool and ends the flyout. All of them share the single
 * flyout pointer, and moves and releases from a button other than its owner are ignored.
 */
#include "linkfly.h"

#include "edition.h"
#include "framewk.h"
#include "../../resources/linkflyres.h"

namespace {

const UINT HOLD_MS = 500;
const UINT HOLD_TIMER = 1;
const int DRAG_SLOP = 8;

TLinkToolFlyout* flyout = 0;  // one at a time
BOOL choosingAllowed = TRUE;
short currentLinkTool = 6412;

// The pointer is cleared first, so code that runs during Destroy finds no flyout.
void Forget() {
  if (!flyout) return;
  TLinkToolFlyout* f = flyout;
  flyout = 0;
  if (f->GetHandle()) f->Destroy();  // deleted at the next message
  else delete f;
}

}  // namespace

LPCSTR TLinkToolFlyout::GetTemplate() { return MAKEINTRESOURCE(IDD_LINKFLYOUT); }

short CurrentLinkTool() { return currentLinkTool; }

// 6413 lies in the gap and is not a link tool.
BOOL IsLinkToolButton(short id) { return IsFullEdition() && (id == 6412 || (id >= 6414 && id <= 6417)); }

void CALLBACK LinkFlyoutHoldTimer(HWND hwnd, UINT, UINT id, DWORD) {
  // Windows timers repeat, so this one is stopped at its first tick.
  KillTimer(hwnd, id);
  if (!flyout) return;
  flyout->holdTimer = 0;
  if (!flyout->IsOpen()) flyout->Show();
}

void LinkFlyoutPress(HWND button) {
  if (!IsFullEdition() || !button) return;
  Forget();
  flyout = new TLinkToolFlyout(button);
  GetCursorPos(&flyout->pressPoint);
  // If no timer could be set, holdTimer stays 0 and dragging can still open the flyout.
  flyout->holdTimer = SetTimer(button, HOLD_TIMER, HOLD_MS, LinkFlyoutHoldTimer) ? HOLD_TIMER : 0;
}

short LinkFlyoutMove(HWND button, POINT point) {
  if (!flyout || flyout->ownerButton != button) return 0;
  POINT screen = point;
  ClientToScreen(button, &screen);
  if (!flyout->IsOpen()) {
    BOOL pressed = (SendMessage(button, BM_GETSTATE, 0, 0) & 0x8) != 0;
    int dx = screen.x - flyout->pressPoint.x, dy = screen.y - flyout->pressPoint.y;
    // A move of 8 pixels on either axis is tolerated and 9 opens the flyout, as does leaving the
    // button.
    if (pressed && (dx > DRAG_SLOP || dx < -DRAG_SLOP || dy > DRAG_SLOP || dy < -DRAG_SLOP ||
                    WindowFromPoint(screen) != button)) {
      if (flyout->holdTimer) KillTimer(button, HOLD_TIMER);
      flyout->holdTimer = 0;
      flyout->Show();
    }
    return 0;
  }
  HWND box = flyout->GetHandle();
  POINT in = screen;
  ScreenToClient(box, &in);
  HWND under = ChildWindowFromPoint(box, in);
  // ChildWindowFromPoint returns the parent itself when the point is over none of its children.
  if (under == box) under = 0;
  if (under != flyout->highlighted) {
    if (flyout->highlighted) SendMessage(flyout->highlighted, BM_SETSTATE, FALSE, 0);
    if (under) SendMessage(under, BM_SETSTATE, TRUE, 0);
    flyout->highlighted = under;
  }
  return under ? short(GetDlgCtrlID(under)) : 0;
}

void LinkFlyoutRelease(HWND button) {
  if (!flyout || flyout->ownerButton != button) return;
  // The timer belongs to the button, so it is stopped before ReplaceControlId can destroy that
  // window.
  if (flyout->holdTimer) KillTimer(button, HOLD_TIMER);
  flyout->holdTimer = 0;
  if (flyout->IsOpen()) {
    POINT screen;
    GetCursorPos(&screen);
    HWND box = flyout->GetHandle();
    POINT in = screen;
    ScreenToClient(box, &in);
    HWND under = ChildWindowFromPoint(box, in);
    if (under && under != box && choosingAllowed) {
      currentLinkTool = short(GetDlgCtrlID(under));
      // The button's handle is dead after this call; its successor has the chosen tool's id.
      ReplaceControlId(button, currentLinkTool);
    }
  }
  flyout->pressPoint = POINT{-1, -1};
  flyout->highlighted = 0;
  Forget();
}

HWND ReplaceControlId(HWND control, short newId) {
  if (!control || !IsWindow(control)) return 0;
  char cls[32] = "", text[80] = "";
  // Everything the new control needs is read before the old one is destroyed.
  GetClassName(control, cls, sizeof cls);
  GetWindowText(control, text, sizeof text);
  DWORD style = DWORD(GetWindowLong(control, GWL_STYLE));
  HWND parent = GetParent(control);
  RECT r;
  GetWindowRect(control, &r);
  POINT p = {r.left, r.top};
  // GetWindowRect gives screen coordinates, but a child window is placed in its parent's client
  // coordinates.
  ScreenToClient(parent, &p);
  HINSTANCE inst = (HINSTANCE)(UINT_PTR)GetWindowWord(control, GWW_HINSTANCE);
  DestroyWindow(control);
  HWND made = CreateWindow(cls, text, style, p.x, p.y, r.right - r.left, r.bottom - r.top, parent,
                           (HMENU)(UINT_PTR)newId, inst, 0);
  if (made) UpdateWindow(made);
  return made;
}

void ResetLinkFlyout() {
  Forget();
  currentLinkTool = 6412;
  choosingAllowed = TRUE;
}
