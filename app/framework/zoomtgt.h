// The zoom target: rings growing around the place a navigation landed on, then a small inverted
// cross, shown for the preferred delay or permanently. It draws straight on the map window with
// inverting operations (drawing twice removes it), so it is taken off and put back around every
// repaint of the map window (PreparePaint, Erase with a save, Restore).
#pragma once

#include <windows.h>

class TZoomTarget;

// Two bars centred on pos + (dx, dy), (t + 10) x t and t x (t + 10), painted with a solid brush of
// colour, or inverted when colour is (COLORREF)-1. A non-zero (dx, dy) first paints the cross at the
// plain position with the map window's key-colour brush.
void DrawCross(HDC dc, POINT pos, short dx, short dy, short thickness, COLORREF colour);
// The circle of radius r around the target and, when step is not 0, the circle of radius r + step,
// inverted with the map window's frame pen.
void DrawRings(HDC dc, const TZoomTarget* target, short r, short step);

class TZoomTarget {
 public:
  // What Erase keeps and Restore puts back.
  struct TSaved {
    short x, y;
    short timers;  // animation running 1 + timeout running 1
    short radius;
    short timeout;  // the timeout was running
  };
  enum { ZT_ONETIMER = 0x10, ZT_TWOTIMERS = 0x20, ZT_RESTORING = 0x40 };

  // Probes for two free timers.
  TZoomTarget();
  // Kills its timers; no window work.
  ~TZoomTarget();
  TZoomTarget(const TZoomTarget&) = delete;
  TZoomTarget& operator=(const TZoomTarget&) = delete;

  // Shows the target at a client point for the preferred delay: nothing for the delay None, nor for
  // a temporary target without two timers.
  void Show(POINT p);
  // Starts the target at p: animated with a timer, else the cross at once.
  void Start(POINT p);
  // Takes the target off (saving its state into save when given); x becomes -1.
  void Erase(TSaved* save);
  // Puts a saved target back when none is shown: 1 when none was shown before, else 0.
  short Restore(const TSaved* save);
  // Before a paint of the map window: leaves the painted part ready for Erase(save).
  void PreparePaint(const PAINTSTRUCT* ps);
  // x low word (-1: no target), y high word.
  LONG GetPos() const { return MAKELONG(x, y); }
  BOOL IsShown() const { return x != -1; }
  short X() const { return x; }
  short Y() const { return y; }
  short Radius() const { return radius; }
  BYTE Flags() const { return flags; }
  // The timers' procedure (both timers).
  static void CALLBACK TimerProc(HWND hwnd, UINT message, UINT id, DWORD time);

 private:
  void Tick();
  void RedrawCentreMarkWithin(short dist);
  short x = -1, y = 0;
  BYTE flags = 0;
  short dynamic = 0;
  short radius = 0;
  short limit = 14;
  UINT animTimer = 0;
  UINT timeoutTimer = 0;
};
