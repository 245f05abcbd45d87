/*
 * Keeps the one current tool and the cursors shown over the map. SetCurrentTool swaps the pointer
 * and then has the cursor refreshed, by a posted mouse move for a new tool or directly when there
 * is none. That message is how TTool::MouseMove comes to ask the tool for its cursor. Tool
 * pointers are stored without being owned.
 */
#include "tool.h"

#include "framewk.h"
#include "maphost.h"
#include "winbase.h"
#include "../../resources/mapwndres.h"

namespace {
TTool* currentTool = 0;
HCURSOR defaultCursor = 0;
HINSTANCE defaultCursorInst = 0;
WORD cachedId = 0;
HCURSOR cachedCursor = 0;

bool IsProgramCursor(WORD id) { return id != 0 && id < 32000; }

void ClientRectOnScreen(HWND w, RECT* r) {
  POINT a = {r->left, r->top}, b = {r->right, r->bottom};
  ClientToScreen(w, &a);
  ClientToScreen(w, &b);
  SetRect(r, a.x, a.y, b.x, b.y);
}
}  // namespace

HCURSOR GetDefaultMapCursor() {
  // The module's start-up runs before the instance is known: the first use loads it.
  if (hInst && (!defaultCursor || defaultCursorInst != hInst)) {
    defaultCursor = LoadCursor(hInst, MAKEINTRESOURCE(IDC_MAPCURSOR));
    defaultCursorInst = hInst;
  }
  return defaultCursor;
}

void TTool::MouseMove(WORD, POINT* point) {
  HCURSOR c = GetCursor();
  TMapHost* map = GetMapHost();
  if (map->CanNavigate())
    map->SetCursorAt(c, GetDefaultMapCursor(), point);
  else
    map->SelectCursor(c);
}

HCURSOR TTool::CursorFromId(WORD newId) {
  // Asking for the cached id again costs no load, even when the earlier load gave 0. After id 5,
  // asking for IDC_ARROW (32512) loads the system arrow and destroys cursor 5, so a program
  // cursor's handle holds just until another id is requested.
  if (newId == cachedId) return cachedCursor;
  HCURSOR previous = cachedCursor;
  bool previousOwn = IsProgramCursor(cachedId);
  cachedId = newId;
  cachedCursor = newId < 32000 ? LoadCursor(hInst, MAKEINTRESOURCE(newId))
                               : LoadCursor(0, MAKEINTRESOURCE(newId));
  if (previousOwn && previous) DestroyCursor(previous);
  return cachedCursor;
}

void TTool::ConfineCursor() {
  TMapHost* map = GetMapHost();
  HWND w = map->Window();
  if (!w) return;
  RECT r1, r2;
  if (map->CanNavigate())
    map->GetFrameRect(&r1);
  else
    GetClientRect(w, &r1);
  ClientRectOnScreen(w, &r1);
  if (MainWindow && MainWindow->GetHandle()) {
    GetClientRect(MainWindow->GetHandle(), &r2);
    ClientRectOnScreen(MainWindow->GetHandle(), &r2);
  } else {
    // Without a main window the intersection below leaves r1 unchanged.
    r2 = r1;
  }
  RECT clip;
  IntersectRect(&clip, &r1, &r2);
  ClipCursor(&clip);
}

TTool* GetCurrentTool() { return currentTool; }

TTool* SetCurrentTool(TTool* tool) {
  TTool* previous = currentTool;
  currentTool = tool;
  TMapHost* map = GetMapHost();
  HWND w = map->Window();
  if (tool) {
    POINT p;
    GetCursorPos(&p);
    // WindowFromPoint needs screen coordinates, so the conversion to client coordinates must
    // follow this test.
    if (w && WindowFromPoint(p) == w) {
      ScreenToClient(w, &p);
      PostMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    }
  } else {
    map->SelectCursor(GetDefaultMapCursor());
  }
  return previous;
}

short SendToolCommand(WORD id) { return currentTool ? currentTool->Command(id) : 0; }
