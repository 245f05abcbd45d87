// The map window as the framework's tools, zoom target and drag image see it. The framework is
// built below the shell, so it reaches the map window, the preferences and the geodesy context
// through this one object; the map window installs its own at construction (SetMapHost). The
// default host answers as a program without a map window: no window, no frame, nothing drawn.
#pragma once

#include <windows.h>

// A procedure of the map window's callback table: the wParam of UM_RUNCALLBACKS and its data word.
typedef void (*TMapCallback)(WORD wParam, WORD data);

class TMapHost {
 public:
  virtual ~TMapHost() = default;
  // The map window, 0 when none.
  virtual HWND Window() { return 0; }
  // Its own DC (kept for the window's life), the key-colour brush and the frame pen; 0 when none.
  virtual HDC OwnDC() { return 0; }
  virtual HBRUSH KeyBrush() { return 0; }
  virtual HPEN FramePen() { return 0; }
  // A frame is present and navigation clicks are on.
  virtual BOOL CanNavigate() { return FALSE; }
  // The frame rectangle in client pixels (left 0: no frame).
  virtual void GetFrameRect(RECT* r) { SetRectEmpty(r); }
  // Remembers and sets the cursor (now and as the class cursor).
  virtual void SelectCursor(HCURSOR) {}
  // The inside cursor in the frame rectangle, else the outside one; 1 when the cursor changed.
  virtual short SetCursorAt(HCURSOR, HCURSOR, POINT*) { return 0; }
  // The geodesy context is valid; its centre pixel (x low word, y high word).
  virtual BOOL ContextValid() { return FALSE; }
  virtual DWORD CentrePixel() { return 0; }
  // Draws the centre mark in the own DC (when allowed, valid and loaded).
  virtual void DrawCentreMark() {}
  // Preferences: the zoom target's delay (0 none, 15 permanent, 1-14 seconds), its dynamic bit,
  // the centre mark.
  virtual short ZoomDelay() { return 0; }
  virtual BOOL DynamicZoom() { return FALSE; }
  virtual BOOL CentreMark() { return FALSE; }
  // The map window's callback table: 0 when full / not found.
  virtual short AddCallback(TMapCallback, WORD) { return 0; }
  virtual short RemoveCallback(TMapCallback) { return 0; }
  // The main window's keyboard lock (drags).
  virtual void LockKeyboard(short) {}
};

// Never null: the installed host, or the default one.
TMapHost* GetMapHost();
// Installs host (0: the default one) and returns the previous host. The host is not owned.
TMapHost* SetMapHost(TMapHost* host);
