// The control objects: one small object bound to each window of the library's classes at its first
// message, served by one window procedure for all four classes.
//
// Lifetime: an object is created by TCustmCtl::wndProc at the first message of its window (before
// WM_CREATE), kept on one list of all control objects, and deleted by wndProc after its handler has
// run for WM_NCDESTROY. It never outlives its window.
#pragma once

#include "ctldefs.h"

class TCustmBase {
 public:
  explicit TCustmBase(HWND hwnd = 0) : HWindow(hwnd) {}
  TCustmBase(const TCustmBase&) = delete;
  TCustmBase& operator=(const TCustmBase&) = delete;
  virtual ~TCustmBase() = default;
  virtual LRESULT MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) = 0;

  HWND HWindow;
};

class TCustmCtl : public TCustmBase {
 public:
  // State bit shared by every control.
  enum { CS_DISABLED = 0x01 };

  // DefWindowProc of the control's window.
  LRESULT MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The window class: "SculpaPushButton", ...
  virtual const char* ClassName() = 0;

  // The window procedure of the four classes.
  static LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Replaces the parent's font of this class (the property named by the class name) by one derived
  // from font: a positive height raised to at least leastPositive, a height of 0 or less lowered to
  // at most greatestNegative, the weight replaced unless it is -1. Without a font, or for a positive
  // height, the height is measured on the control. The character height in pixels.
  int SetFont(HFONT font, int weight, int leastPositive, int greatestNegative);
  // The parent's font of this class, 0 for none.
  HFONT Font();
  // The parent's count of live controls of this class (property named by the class name without
  // its family word): +1, and -1 which at 0 removes the count and deletes the font.
  void CountIn();
  void CountOut();

  HWND HParent = 0;
  WORD Id = 0;
  DWORD Style = 0;
  WORD State = 0;
  TCustmCtl* Next = nullptr;
};

// The object of a window, 0 when none is bound.
TCustmCtl* FindCtlObject(HWND hwnd);
// Creates the object of a new window by its class name's first letter after "Sculpa": O order box,
// P push button, R radio button, S static; 0 for any other class or without memory.
TCustmCtl* CreateCtlObject(HWND hwnd);
