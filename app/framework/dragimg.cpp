/*
 * Moves a picture over the screen by saving and restoring what lies beneath it. Each MoveTo puts
 * the old area back, grabs the new one as the next save-under and draws the layers over it; the
 * first one then calls Start, which may run a message loop until End. Positions are kept in screen
 * coordinates and converted by ToOwner just before drawing. The timer and map callbacks carry no
 * object pointer, so they reach the drag through activeDrag, which Start sets and End clears.
 */
#include "dragimg.h"

#include "maphost.h"
#include "winbase.h"
#include "zoomtgt.h"

namespace {
TDragImage* activeDrag = 0;
enum { TICK_AREA = 32 };
}  // namespace

TDragImage* GetActiveDrag() { return activeDrag; }

BOOL GrabScreen(const RECT* area, HBITMAP* out) {
  *out = 0;
  HDC screen = CreateDC("DISPLAY", 0, 0, 0);
  if (!screen) return FALSE;
  HDC mem = CreateCompatibleDC(screen);
  // Here right and bottom hold a width and a height, not edges. The caller owns the resulting
  // bitmap.
  HBITMAP bitmap = mem ? CreateCompatibleBitmap(screen, area->right, area->bottom) : 0;
  if (bitmap) {
    HBITMAP old = (HBITMAP)SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, area->right, area->bottom, screen, area->left, area->top, SRCCOPY);
    SelectObject(mem, old);
  }
  if (mem) DeleteDC(mem);
  DeleteDC(screen);
  *out = bitmap;
  return bitmap != 0;
}

TDragImage::TDragImage(HWND owner, HWND source, TDragCallback callback, WORD tickMs, short hotX,
                       short hotY, short width, short height, short layerCount,
                       const TDragLayer* layers, TZoomTarget* target, WORD flags)
    : owner(owner), source(source), callback(callback), tickMs(tickMs), hotX(hotX), hotY(hotY),
      width(width), height(height), layerCount(layerCount), layers(layers), target(target),
      flags(flags) {}

TDragImage::~TDragImage() {
  if (active || saveUnder) End(0);
}

POINT TDragImage::ToOwner(int x, int y) const {
  POINT p = {x, y};
  if (owner) ScreenToClient(owner, &p);
  return p;
}

HDC TDragImage::OwnerDC() { return GetDC(owner); }
void TDragImage::ReleaseOwnerDC(HDC dc) { ReleaseDC(owner, dc); }

// Puts the screen under the image at its last position back, except keep (screen coordinates).
void TDragImage::RestoreUnder(const RECT* keep) {
  if (!saveUnder || lastY == -1) return;
  HDC dc = OwnerDC();
  HDC mem = CreateCompatibleDC(dc);
  if (dc && mem) {
    POINT at = ToOwner(lastX, lastY);
    if (keep) {
      POINT k = ToOwner(keep->left, keep->top);
      // Leaves out the part the new image will cover, so it does not flash the background before
      // being redrawn.
      ExcludeClipRect(dc, k.x, k.y, k.x + (keep->right - keep->left),
                      k.y + (keep->bottom - keep->top));
    }
    HBITMAP old = (HBITMAP)SelectObject(mem, saveUnder);
    BitBlt(dc, at.x, at.y, width, height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    SelectClipRgn(dc, 0);
  }
  if (mem) DeleteDC(mem);
  if (dc) ReleaseOwnerDC(dc);
}

void TDragImage::MoveTo(POINT p) {
  if (owner) ClientToScreen(owner, &p);
  // The zoom target must be off the screen before the grab, or it would be saved as background.
  if (target) target->Erase(0);
  RECT n = {p.x - hotX, p.y - hotY, p.x - hotX + width, p.y - hotY + height};
  RECT o = {0, 0, 0, 0}, inter = {0, 0, 0, 0};
  BOOL overlap = FALSE;
  if (saveUnder && lastY != -1) {
    SetRect(&o, lastX, lastY, lastX + width, lastY + height);
    overlap = IntersectRect(&inter, &o, &n);
  }
  RestoreUnder(overlap ? &inter : 0);

  // Pending paints are carried out now, so that the grab below saves current window contents.
  if (MainWindow && MainWindow->GetHandle()) UpdateWindow(MainWindow->GetHandle());
  if (owner) UpdateWindow(owner);
  RECT area = {n.left, n.top, width, height};
  HBITMAP grab = 0;
  GrabScreen(&area, &grab);

  HDC dc = OwnerDC();
  HDC mem = dc ? CreateCompatibleDC(dc) : 0;
  HDC work = mem ? CreateCompatibleDC(dc) : 0;
  POINT at = ToOwner(n.left, n.top);
  if (grab && mem && work) {
    HBITMAP oldMem = (HBITMAP)SelectObject(mem, grab);
    // The overlap still showed the old image on the screen: take it from the old save-under.
    if (overlap) {
      HBITMAP oldWork = (HBITMAP)SelectObject(work, saveUnder);
      // Example with owner 0, a 16 x 16 image and hot spot 8,8 moving from 110,110 to 115,112: o
      // starts at 102,102, n at 107,104, and inter is 107,104 to 118,118. So 11 x 14 pixels go
      // from 5,2 in the old save-under to 0,0 in the new grab.
      BitBlt(mem, inter.left - n.left, inter.top - n.top, inter.right - inter.left,
             inter.bottom - inter.top, work, inter.left - o.left, inter.top - o.top, SRCCOPY);
      SelectObject(work, oldWork);
    }
    // Composed off screen over a copy of the grab, which stays the clean save-under.
    HBITMAP picture = CreateCompatibleBitmap(dc, width, height);
    HDC pic = CreateCompatibleDC(dc);
    HBITMAP oldPic = (HBITMAP)SelectObject(pic, picture);
    BitBlt(pic, 0, 0, width, height, mem, 0, 0, SRCCOPY);
    for (short i = 0; i < layerCount; ++i) {
      HBITMAP oldWork = (HBITMAP)SelectObject(work, layers[i].bitmap);
      BitBlt(pic, 0, 0, width, height, work, 0, 0, layers[i].rop);
      SelectObject(work, oldWork);
    }
    // The callback draws after the layers, with 0,0 at the image's top left corner.
    if (callback) callback(pic, DRAG_COMPOSE);
    BitBlt(dc, at.x, at.y, width, height, pic, 0, 0, SRCCOPY);
    SelectObject(pic, oldPic);
    DeleteDC(pic);
    DeleteObject(picture);
    SelectObject(mem, oldMem);
  } else if (dc) {
    // Without memory DCs the image is drawn straight on the window.
    for (short i = 0; i < layerCount && work; ++i) {
      HBITMAP oldWork = (HBITMAP)SelectObject(work, layers[i].bitmap);
      BitBlt(dc, at.x, at.y, width, height, work, 0, 0, layers[i].rop);
      SelectObject(work, oldWork);
    }
    if (callback) {
      // Clip regions are in device units, so the viewport change below does not shift this one.
      HRGN clip = CreateRectRgn(at.x, at.y, at.x + TICK_AREA, at.y + TICK_AREA);
      SelectClipRgn(dc, clip);
      DWORD origin = SetViewportOrg(dc, at.x, at.y);
      callback(dc, DRAG_COMPOSE);
      // The old origin comes back packed in two words; the short casts keep negative coordinates
      // negative.
      SetViewportOrg(dc, short(LOWORD(origin)), short(HIWORD(origin)));
      SelectClipRgn(dc, 0);
      DeleteObject(clip);
    }
  }
  if (work) DeleteDC(work);
  if (mem) DeleteDC(mem);
  if (dc) ReleaseOwnerDC(dc);

  // The old save-under can go only now, since both RestoreUnder and the overlap copy read it.
  if (saveUnder) DeleteObject(saveUnder);
  saveUnder = grab;
  lastX = short(n.left);
  // After a failed grab, -1 makes the next RestoreUnder and the ticks skip this position.
  lastY = grab ? short(n.top) : -1;

  // Comes last because Start may not return until the drag ends. Later moves then arrive from
  // messages dispatched inside that loop and find active already set.
  if (!active) Start();
}

void TDragImage::Start() {
  activeDrag = this;
  timer = tickMs ? SetTimer(0, 0, tickMs, TickProc) : 0;
  // Stays non-zero without a timer, because active is also the running flag that RunLoop tests.
  active = timer ? timer : 1;
  TMapHost* map = GetMapHost();
  if (flags & DI_LOCKKEYBOARD) map->LockKeyboard(1);
  map->AddCallback(MapEvent, 0);
  // ShowCursor keeps a counter, so this call is balanced by exactly one ShowCursor(TRUE) in End.
  ShowCursor(FALSE);
  if (!(flags & DI_LOCKKEYBOARD)) RunLoop();
}

// The drag's own loop: every message dispatched until the drag ends; keys of other windows and
// system keys end it.
void TDragImage::RunLoop() {
  MSG msg;
  while (active) {
    if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) {
      // Posts the quit again, as this loop has taken it from the queue and the program's outer
      // loop still needs it.
      PostQuitMessage(int(msg.wParam));
      End(DRAG_KEY);
      break;
    }
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
      BOOL system = msg.message >= WM_SYSKEYDOWN && msg.message <= WM_SYSDEADCHAR;
      // The key that ends the drag is still dispatched below; the loop stops at its next test of
      // active.
      if (system || msg.hwnd != source) End(DRAG_KEY);
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void TDragImage::End(short code) {
  if (active) {
    // The callback hears of the end while the image is still on the screen and IsActive is still
    // TRUE.
    if (callback) callback(0, code);
    ShowCursor(TRUE);
    TMapHost* map = GetMapHost();
    map->RemoveCallback(MapEvent);
    if (flags & DI_LOCKKEYBOARD) map->LockKeyboard(0);
    if (timer) KillTimer(0, timer);
    timer = 0;
    active = 0;
    if (activeDrag == this) activeDrag = 0;
  }
  // Runs even when no drag is active; with no save-under it does nothing.
  RestoreUnder(0);
  if (saveUnder) DeleteObject(saveUnder);
  saveUnder = 0;
  lastY = -1;
}

void CALLBACK TDragImage::TickProc(HWND, UINT, UINT id, DWORD) {
  TDragImage* d = activeDrag;
  // Ignores a tick whose id is not the running drag's timer, or one that comes while no position
  // is saved.
  if (!d || !d->timer || d->timer != id || !d->callback || d->lastY == -1) return;
  HDC dc = d->OwnerDC();
  if (!dc) return;
  POINT at = d->ToOwner(d->lastX, d->lastY);
  HRGN clip = CreateRectRgn(at.x, at.y, at.x + TICK_AREA, at.y + TICK_AREA);
  SelectClipRgn(dc, clip);
  d->callback(dc, DRAG_TICK);
  SelectClipRgn(dc, 0);
  DeleteObject(clip);
  d->ReleaseOwnerDC(dc);
}

void TDragImage::MapEvent(WORD, WORD) {
  if (activeDrag) activeDrag->End(DRAG_MAPEVENT);
}
