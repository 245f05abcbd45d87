// Bitmap push and radio buttons with a bevelled frame. Faces are bitmaps id + 1000 + 2000 x state
// (0 normal, 1 pressed or checked, 2 disabled, 3 focused), found by LoadCtlBitmap.
#pragma once

#include "custmctl.h"

class TCustmBtn : public TCustmCtl {
 public:
  // State bits beyond CS_DISABLED.
  enum : WORD {
    QB_FOCUS = 0x02,     // push button has the focus
    QB_KEYDOWN = 0x04,   // pressed by the space bar or BM_SETSTATE
    QB_CAPTURED = 0x08,  // the left button went down on it
    QB_OUTSIDE = 0x10,   // the pointer left it while captured
    QB_NEW = 0x20,       // created, not laid out yet
    QB_DEFAULT = 0x40,   // default push button / automatic radio button
    QB_FOCUSFACE = 0x80, // push button: a focused face exists
    QB_DOTS = 0x100,     // push button: focus dots drawn
    QB_CHECKED = 0x100,  // radio button: checked
  };

  // The common messages (enable, paint, space bar, release, BM_SETSTATE); the others go to the
  // class's own handler.
  LRESULT MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Tells the parent: WM_COMMAND(id, MAKELONG(control, BN_CLICKED)).
  virtual void Click();
  // Draws the button on dc (its own DC when 0); without force only what changed.
  virtual void Paint(BOOL force, HDC dc) = 0;

  // Sets or clears bits, repainting when any changed. The previous value of those bits.
  WORD SetState(WORD bits, BOOL on);

 protected:
  // This class's messages, after the common ones.
  virtual LRESULT OwnHandler(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  BOOL Pressed() const { return (State & (QB_KEYDOWN | QB_CAPTURED)) && !(State & QB_OUTSIDE); }
  WORD FaceId(int state) const { return WORD(Id + 1000 + 2000 * state); }
  // Outside the client rectangle inset by 1.
  BOOL Outside(LPARAM point);
  // Gives the mouse capture back to the window that held it before.
  void GiveBackCapture();
  // The press that starts a mouse click; the focus taken when takeFocus.
  void ButtonDown(UINT message, LPARAM point, BOOL takeFocus);
  void Notify(UINT code, WPARAM wParam, LPARAM lParam);
  // Blits a face bitmap; false when there is none.
  static BOOL DrawFace(HDC dc, HBITMAP face, int x, int y, int cx, int cy);
};

class TPushButton : public TCustmBtn {
 public:
  ~TPushButton() override;
  const char* ClassName() override { return "SculpaPushButton"; }
  void Click() override;
  void Paint(BOOL force, HDC dc) override;

  void OnSize();
  void Layout();

 protected:
  LRESULT OwnHandler(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Saves the pixels under the focus dots; false without memory.
  BOOL SaveFocusBackground(HDC dc);
  void FreeFocusBackground();
  // Draws (focused) or wipes (restores the saved pixels) the focus dots.
  void DrawDots(HDC dc, BOOL focused);
  void DrawFrame(HDC dc, BOOL force);
  HBITMAP Face(int state);

  RECT faceRect{};
  BYTE lastFace = 0xFF;
  BYTE faces = 0;        // faces found
  BYTE faceMask = 0;     // bit per face state found
  int faceW = 0, faceH = 0;
  int faceX = 0, faceY = 0;
  int captionLen = 0;
  RECT captionRect{};
  HGLOBAL colours = 0;   // up to 16 COLORREF under the dots
  HGLOBAL dots = 0;      // a byte per dot pair: two 4-bit colour indexes
};

class TRadioButton : public TCustmBtn {
 public:
  const char* ClassName() override { return "SculpaRadioButton"; }
  void Click() override;
  void Paint(BOOL force, HDC dc) override;
  // Sizes the window to its face plus the frame.
  void Measure();

 protected:
  LRESULT OwnHandler(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawFrame(HDC dc, int kind);

  RECT window{};  // in parent coordinates: left, top, width, height
  int lastDrawn = -1;
  BYTE faces = 0;
  int faceW = 0, faceH = 0;
  int faceX = 0, faceY = 0;
};
