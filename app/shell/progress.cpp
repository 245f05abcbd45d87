/*
 * Shows a modeless wait dialog whose percentage gauge is painted by hand. Open creates it, and
 * WM_INITDIALOG measures the gauge and prepares a small monochrome bitmap for the text; Begin then
 * sets the range, and SetPos paints each new position directly on the gauge. Destroy and the
 * destructor both go through Release, which frees the drawing objects and restores the cursor.
 */
#include "progress.h"

#include "framewk.h"
#include "smalldlgres.h"

TProgressDlg::~TProgressDlg() { Release(); }

void TProgressDlg::Create(LPCSTR templateName, LONG parameter) {
  BwccCreateDialogParam(hInst, templateName, handle, ModelessDlgProc, parameter);
}

short TProgressDlg::Open() {
  open = TModelessDlg::Open(MainWindow ? MainWindow->GetHandle() : 0,
                            MAKEINTRESOURCE(IDD_PROGRESS), 0);
  return open;
}

LRESULT TProgressDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return TModelessDlg::wndProc(message, wParam, lParam);
  savedCursor = SetCursor(LoadCursor(0, IDC_WAIT));
  CenterOnScreen();
  gauge = GetDlgItem(handle, IDC_GAUGE);
  if (gauge) GetClientRect(gauge, &gaugeRect);
  SetRect(&textBox, 0, 0, 50, gaugeRect.bottom);
  // Centres the 50 pixel text box: a gauge 250 wide puts it at 100.
  textX = short((gaugeRect.right - 50) / 2);
  HDC dc = gauge ? GetDC(gauge) : 0;
  if (dc) {
    memDC = CreateCompatibleDC(dc);
    ReleaseDC(gauge, dc);
  }
  if (memDC) memBitmap = CreateBitmap(50, gaugeRect.bottom ? gaugeRect.bottom : 1, 1, 1, nullptr);
  if (memDC && memBitmap) {
    savedBitmap = SelectObject(memDC, memBitmap);
    savedBrush = SelectObject(memDC, GetStockObject(BLACK_BRUSH));
    PatBlt(memDC, 0, 0, 50, gaugeRect.bottom, PATCOPY);
    SetBkMode(memDC, TRANSPARENT);
    SetTextColor(memDC, RGB(255, 255, 255));
  }
  return 0;
}

void TProgressDlg::Begin(LPCSTR title, LONG firstCount, LONG lastCount) {
  if (!handle) return;
  // The dialog is shown and painted before SetPos draws, because SetPos paints straight on the
  // gauge rather than through WM_PAINT.
  ShowWindow(handle, SW_SHOW);
  UpdateWindow(handle);
  SetWindowText(handle, title);
  first = firstCount;
  last = lastCount;
  SetPos(first);
}

void TProgressDlg::SetPos(LONG position) {
  if (!gauge) return;
  double f = 0.0;
  // Equal ends would divide by zero and count as 0%. Position 30 in a range of 0 to 120 gives
  // 0.25, so 62 of 250 pixels are blue.
  if (position != 0 && last != first) f = double(position - first) / double(last - first);
  if (f < 0.0) f = 0.0;
  if (f > 1.0) f = 1.0;
  HDC dc = GetDC(gauge);
  if (!dc) return;
  int w = gaugeRect.right, h = gaugeRect.bottom;
  int done = int(w * f);
  HPEN pen = (HPEN)GetStockObject(NULL_PEN);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HBRUSH blue = CreateSolidBrush(0x00800000);
  HBRUSH grey = CreateSolidBrush(0x00C0C0C0);
  HGDIOBJ oldBrush = SelectObject(dc, blue);
  // With a null pen Rectangle stops one pixel short, hence done + 1.
  if (done > 0) Rectangle(dc, 0, 0, done + 1, h);
  SelectObject(dc, grey);
  Rectangle(dc, done, gaugeRect.top, gaugeRect.right, gaugeRect.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(blue);
  DeleteObject(grey);
  if (memDC && memBitmap) {
    PatBlt(memDC, 0, 0, 50, h, PATCOPY);
    char text[8];
    wsprintf(text, "%d%%", int(f * 100.0));
    RECT box = textBox;
    DrawText(memDC, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // White bits invert the gauge and black bits leave it alone, so the digits stay readable
    // across the blue and grey parts. This relies on the bar having just been repainted.
    BitBlt(dc, textX, 0, 50, h, memDC, 0, 0, SRCINVERT);
  }
  ReleaseDC(gauge, dc);
}

void TProgressDlg::Release() {
  if (memDC) {
    // A bitmap still selected in a DC cannot be deleted, so the old objects go back first. The
    // handles are zeroed below, which lets Release run twice.
    if (savedBitmap) SelectObject(memDC, savedBitmap);
    if (savedBrush) SelectObject(memDC, savedBrush);
    DeleteDC(memDC);
  }
  if (memBitmap) DeleteObject(memBitmap);
  memDC = 0;
  memBitmap = 0;
  savedBitmap = savedBrush = 0;
  if (savedCursor) SetCursor(savedCursor);
  savedCursor = 0;
}

void TProgressDlg::Destroy() {
  TModelessDlg::Destroy();
  Release();
  open = 0;
}
