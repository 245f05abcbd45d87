// The "Please wait" dialog 147 with its percentage gauge (static 530).
#pragma once

#include "winbase.h"

class TProgressDlg : public TModelessDlg {
 public:
  explicit TProgressDlg(BYTE autoDelete) : TModelessDlg(1, autoDelete) {}
  ~TProgressDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Destroy() override;
  void Create(LPCSTR templateName, LONG parameter) override;

  // Opens dialog 147 owned by the main window: 1 when it exists.
  short Open();
  // Shows the dialog with its title and the gauge at first.
  void Begin(LPCSTR title, LONG first, LONG last);
  // The gauge at position: dark blue up to the fraction done, light grey after, the percentage
  // over both in inverse colours.
  void SetPos(LONG position);

  short open = 0;

 private:
  void Release();

  LONG first = 0, last = 0;
  HCURSOR savedCursor = 0;
  HWND gauge = 0;
  RECT gaugeRect = {};
  RECT textBox = {};
  HDC memDC = 0;
  HBITMAP memBitmap = 0;
  short textX = 0;
  HGDIOBJ savedBitmap = 0, savedBrush = 0;
};
