// The drag image: the picture that follows the mouse while an icon is moved or placed. It keeps a
// copy of the screen under itself (the save-under), composes its layers over a fresh grab off
// screen and puts the screen back when it moves on or ends, so it never flickers.
//
// A drag starts at the first MoveTo: the cursor is hidden, a callback is registered with the map
// window (its UM_RUNCALLBACKS ends the drag with code 8), the tick timer starts, and either the
// keyboard is locked (DI_LOCKKEYBOARD) or the drag runs its own message loop until it ends; a key
// of another window or any system key then ends it with code 12. Only one drag runs at a time.
#pragma once

#include <windows.h>

class TZoomTarget;

// Called with a DC and a code: 1 each tick (on the window, clipped to the image), 2 while composing
// (on the memory DC); (0, code) when the drag ends with code.
typedef void (*TDragCallback)(HDC hdc, short code);

struct TDragLayer {
  HBITMAP bitmap;
  DWORD rop;  // the raster operation it is drawn with
};

enum { DI_LOCKKEYBOARD = 0x1 };
enum { DRAG_TICK = 1, DRAG_COMPOSE = 2, DRAG_MAPEVENT = 8, DRAG_KEY = 12 };

class TDragImage {
 public:
  // owner: the window of the coordinates (0: the screen); source: keys addressed to it do not
  // end the drag. layers (not owned) must live until the drag ends.
  TDragImage(HWND owner, HWND source, TDragCallback callback, WORD tickMs, short hotX, short hotY,
             short width, short height, short layerCount, const TDragLayer* layers,
             TZoomTarget* target, WORD flags);
  // Ends the drag (code 0) and deletes the save-under.
  ~TDragImage();
  TDragImage(const TDragImage&) = delete;
  TDragImage& operator=(const TDragImage&) = delete;

  // Moves the image to a point of the owner window.
  void MoveTo(POINT p);
  // Ends a running drag (the callback gets (0, code)); in every case the screen under the image
  // is restored and the save-under deleted.
  void End(short code);
  BOOL IsActive() const { return active != 0; }

  static void CALLBACK TickProc(HWND hwnd, UINT message, UINT id, DWORD time);
  static void MapEvent(WORD wParam, WORD data);

 private:
  void Start();
  void RunLoop();
  void RestoreUnder(const RECT* keep);
  HDC OwnerDC();
  void ReleaseOwnerDC(HDC dc);
  POINT ToOwner(int x, int y) const;

  HWND owner;
  HWND source;
  TDragCallback callback;
  WORD tickMs;
  short hotX, hotY;
  short width, height;
  short layerCount;
  const TDragLayer* layers;
  TZoomTarget* target;
  short lastX = 0, lastY = -1;  // screen; lastY -1: nothing saved
  HBITMAP saveUnder = 0;
  UINT active = 0;
  UINT timer = 0;
  WORD flags;
};

// The drag running now, 0 when none.
TDragImage* GetActiveDrag();

// Copies the screen rectangle {x, y, width, height} (in left, top, right, bottom) into a new
// bitmap compatible with the screen: TRUE, or FALSE with *out 0.
BOOL GrabScreen(const RECT* area, HBITMAP* out);
