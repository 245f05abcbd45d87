/*
 * Constructing the object runs the dialog, and wndProc answers its messages until a command ends
 * it. The picture control reports its painting with CTLN_PAINT, whose lParam carries the paint
 * structure that PaintPicture draws through.
 */
#include "aboutdlg.h"

#include "framewk.h"
#include "msgbuf.h"
#include "quorlib.h"
#include "smalldlgres.h"

TAboutDlg::TAboutDlg(HWND owner) { Execute(owner, MAKEINTRESOURCE(IDD_ABOUT), 0); }

LRESULT TAboutDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CenterOnScreen();
      return TRUE;
    case WM_CTLCOLOR:
      if (HIWORD(lParam) == CTLCOLOR_STATIC) return (LRESULT)(UINT_PTR)GetStockObject(LTGRAY_BRUSH);
      return 0;
    case WM_COMMAND:
      // Every command closes the box, with its id as the dialog's result, so no button needs a
      // case of its own.
      EndDialog(handle, short(wParam));
      return TRUE;
    case CTLN_PAINT:
      if (wParam == IDC_ABOUTPICTURE) PaintPicture(reinterpret_cast<const PAINTSTRUCT*>(lParam));
      return TRUE;
  }
  return FALSE;
}

// The contour, then the picture centred in the static.
void TAboutDlg::PaintPicture(const PAINTSTRUCT* ps) {
  HWND picture = GetDlgItem(handle, IDC_ABOUTPICTURE);
  if (!ps || !picture) return;
  RECT rc;
  GetClientRect(picture, &rc);
  RECT frame = {rc.left, rc.top, rc.right - 1, rc.bottom - 1};
  PaintContour(ps->hdc, frame, 1, 0x808080, 0);
  HBITMAP bitmap = LoadBitmap(hInst, MAKEINTRESOURCE(IDB_PRODUCT));
  if (!bitmap) return;
  BITMAP bm;
  GetObject(bitmap, sizeof bm, &bm);
  HDC mem = CreateCompatibleDC(ps->hdc);
  if (mem) {
    HGDIOBJ was = SelectObject(mem, bitmap);
    // Half the difference centres the picture: a 100-pixel static and a 60-pixel bitmap give an
    // offset of 20.
    BitBlt(ps->hdc, (rc.right - bm.bmWidth) / 2, (rc.bottom - bm.bmHeight) / 2, bm.bmWidth,
           bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before DeleteObject can free it.
    SelectObject(mem, was);
    DeleteDC(mem);
  }
  DeleteObject(bitmap);
}
