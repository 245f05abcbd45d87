// The map window: a child of the main window, 696 x 470 client pixels, painted with the video key
// colour wherever the video is to show, over which the program draws the layers, the frame
// rectangle, the centre mark and the zoom target. Its mouse events go to the current tool; a click
// outside the frame rectangle moves the map there. Right after its creation it runs the start-up
// of the players, the board and the navigation index. One static object.
//
// Lifetimes: the own DC, the key-colour brush and the frame pen live from WM_CREATE to WM_DESTROY;
// the centre-mark bitmap follows the Centre Mark preference (LoadCentreMark).
#pragma once

#include <windows.h>

#include "maphost.h"
#include "winbase.h"
#include "zoomtgt.h"

class TColorDlg;
class TMapSheetsWnd;

struct TPlacement {
  short x, y, width, height;  // screen coordinates
};

// The size PlacePopup places: half the width, and the height.
struct TPopupSize {
  short halfWidth, height;
};

// Map window flags.
enum {
  MW_NAVIGATE = 0x1,    // a click outside the frame rectangle moves the map
  MW_FRAME = 0x2,       // the frame rectangle is drawn
  MW_CENTREMARK = 0x4,  // the centre mark is allowed
  MW_NOCONTEXT = 0x8,   // tools work without a valid geodesy context (never set)
  MW_LBUTTON = 0x10,    // the left button went down in the map window and has not come up
};

// Map window resources.
enum { CENTREMARK_SIZE = 11 };
#define MAP_FRAMECOLOR 0x00FF0000UL  // blue

class TCartoWnd : public TWindow {
 public:
  TCartoWnd();
  // Takes the zoom target's timers away and the geodesy library's hook, if one was installed.
  ~TCartoWnd() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short Register() override;
  // Created hidden (WS_CHILD | WS_BORDER): 0.
  short Create() override;
  // Opens the window when the main window exists and no WM_CLOSE waits for it: 1 when it exists.
  short Start();
  void SetPlacement(const TPlacement& p) { placement = p; }
  const TPlacement& GetPlacement() const { return placement; }

  // The frame rectangle in client pixels; left 0 means no frame.
  void GetFrameRect(RECT* r) const { *r = frame; }
  BOOL HasFrame() const { return frame.left != 0; }
  // No frame, and a full repaint.
  void ResetFrame();
  // Takes {left, top, right, bottom} of a 60-byte CALIBRATION record (bytes 52-59), then Redraw(0, 0).
  void SetFrameRect(const void* calibration);
  // p given: the layers drawn now; else borders: the frame's edges repainted; else a full repaint
  // that keeps the frame rectangle and the centre mark drawn now.
  void Redraw(PAINTSTRUCT* p, short borders);
  HDC GetOwnDC() const { return ownDC; }
  HBRUSH GetKeyBrush() const { return keyBrush; }
  HPEN GetFramePen() const { return framePen; }
  WORD TestFlags(WORD mask) const { return flags & mask; }
  void SetFlags(WORD mask, short on);
  // A frame is present and navigation clicks are on.
  BOOL CanNavigate() const { return HasFrame() && (flags & MW_NAVIGATE); }

  // Remembers the cursor and sets it now and as the class cursor.
  void SelectCursor(HCURSOR cursor);
  void SetClassCursor(HCURSOR cursor);
  HCURSOR GetCurrentCursor() const { return cursor; }
  // inside in the frame rectangle, else outside; selected only when it differs: 1 when it changed.
  short SetCursorAt(HCURSOR inside, HCURSOR outside, POINT* point);

  // hdc 0 means the own DC. The frame rectangle (frame display mode, valid context), then the
  // centre mark when its preference is on.
  void DrawFrame(HDC hdc);
  // The 11 x 11 mark at the centre pixel: white shows video, black is blue.
  void DrawCentreMark(HDC hdc);
  // Loads (on) or deletes (off) the centre-mark bitmap, following the preference.
  void LoadCentreMark(BOOL on);
  // For a control of a dialog over the map window. Without a DC: 1 when the control is not wholly
  // inside the map window (its client area less a 1-pixel edge is then invalidated, as also when
  // forced). With a DC: the part over the map window painted with the key colour; 1 when they meet.
  short PaintVideoBackground(HDC hdc, HWND control, short force);
  // Places a popup centred below the client point (dy pixels lower), or above it when it would
  // pass the status window's top; x kept within the map window's width. size 0: the popup's own.
  void PlacePopup(short dy, const TPopupSize* size, TWinBase* popup, POINT point);

  // The callback table (6 entries), run on UM_RUNCALLBACKS in order. Add: 0 when full.
  // Remove: the first entry of the procedure; 0 when not found.
  short AddCallback(TMapCallback procedure, WORD data);
  short RemoveCallback(TMapCallback procedure);
  short CallbackCount() const { return callbackCount; }

  TZoomTarget& GetZoomTarget() { return zoomTarget; }
  TColorDlg** GetColorsDlgRef() { return &colorsDlg; }
  TMapSheetsWnd** GetSheetsWndRef() { return &sheetsWnd; }

 private:
  // The framework's view of this window.
  class THost : public TMapHost {
   public:
    explicit THost(TCartoWnd& w) : w(w) {}
    HWND Window() override { return w.handle; }
    HDC OwnDC() override { return w.ownDC; }
    HBRUSH KeyBrush() override { return w.keyBrush; }
    HPEN FramePen() override { return w.framePen; }
    BOOL CanNavigate() override { return w.CanNavigate(); }
    void GetFrameRect(RECT* r) override { w.GetFrameRect(r); }
    void SelectCursor(HCURSOR c) override { w.SelectCursor(c); }
    short SetCursorAt(HCURSOR in, HCURSOR out, POINT* p) override {
      return w.SetCursorAt(in, out, p);
    }
    BOOL ContextValid() override;
    DWORD CentrePixel() override;
    void DrawCentreMark() override { w.DrawCentreMark(0); }
    short ZoomDelay() override;
    BOOL DynamicZoom() override;
    BOOL CentreMark() override;
    short AddCallback(TMapCallback p, WORD data) override { return w.AddCallback(p, data); }
    short RemoveCallback(TMapCallback p) override { return w.RemoveCallback(p); }
    void LockKeyboard(short on) override;

   private:
    TCartoWnd& w;
  };
  // Removes the geodesy library's hook when it goes.
  struct THookHolder {
    ~THookHolder();
  };
  struct TCallback {
    TMapCallback procedure;
    WORD data;
  };
  enum { MAX_CALLBACKS = 6 };

  BOOL CanDrawCentreMark() const;
  void RunStartup();
  void OnCreate();
  void OnPaint();
  void OnLButtonDown(WPARAM keys, POINT point);
  void OnMouseMove(WPARAM keys, POINT point);
  void Navigate(POINT point);
  void RunCallbacks(WPARAM wParam);

  TPlacement placement = {0, 0, 0, 0};
  RECT frame = {0, 0, 0, 0};
  HDC ownDC = 0;
  HBRUSH keyBrush = 0;
  HPEN framePen = 0;
  HBITMAP centreMark = 0;
  HCURSOR cursor = 0;
  THookHolder hookHolder;  // its address is given to the geodesy library
  TCallback callbacks[MAX_CALLBACKS] = {};
  short callbackCount = 0;
  TZoomTarget zoomTarget;
  TColorDlg* colorsDlg = 0;
  TMapSheetsWnd* sheetsWnd = 0;
  WORD flags = MW_NAVIGATE | MW_FRAME | MW_CENTREMARK;
  THost host{*this};
};

extern TCartoWnd* CartoWnd;

// The DC the drawing code draws into (the map window's own DC once it exists); the previous one.
HDC SetDrawDC(HDC hdc);
HDC GetDrawDC();

// Navigation state: 0x1 enabled, 0x4 also open or close the navigation tool boxes, 0x8 act even
// when the state does not change. 0 when nothing changed, else 1.
short SetNavigationState(WORD flags);

// 1 when a WM_CLOSE for the main window is waiting in the queue.
short IsCloseQueued();

// The map window's zoom target is shown; erase it (without saving).
BOOL ZoomTargetShown();
void EraseZoomTarget();
