// Printing the map window's picture: the print dialog, its abort window and the printer choice.
#include <cstring>

#include "appwnd.h"
#include "cartownd.h"
#include "framewk.h"
#include "grab.h"
#include "msgbuf.h"
#include "../resources/boardres.h"

namespace {

// Global memory blocks that PrintDlg hands over; this code owns them and keeps them between
// prints. A nonzero devNames means that a printer is known, while devMode can still be 0.
HGLOBAL devMode = 0;
HGLOBAL devNames = 0;
// An abort procedure receives only a DC and a code, so it finds its print through this pointer,
// which is 0 outside a print.
TPrintDlg* currentPrint = 0;  // the one print the abort procedure serves

const COLORREF LightGrey = RGB(192, 192, 192);

UINT CALLBACK SetupHook(HWND dlg, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CenterDialog(dlg);
  return TRUE;
}

// Zeroing the handles makes the next EnsurePrinter fetch the default printer again instead of
// using freed blocks.
void DropPrinterChoice() {
  if (devMode) GlobalFree(devMode);
  if (devNames) GlobalFree(devNames);
  devMode = devNames = 0;
}

HWND MainHandle() { return GetMainWnd() ? GetMainWnd()->GetHandle() : 0; }

}  // namespace

HGLOBAL GetPrinterDevMode() { return devMode; }
HGLOBAL GetPrinterDevNames() { return devNames; }
void FreePrinterChoice() { DropPrinterChoice(); }

// PD_RETURNDEFAULT makes PrintDlg fill in the default printer without showing a dialog. It
// requires both handles to be 0 on entry, which the memset provides. A choice already held is kept
// as it is.
BOOL EnsurePrinter() {
  if (devNames) return TRUE;
  PRINTDLG pd;
  std::memset(&pd, 0, sizeof pd);
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = MainHandle();
  pd.Flags = PD_RETURNDEFAULT;
  if (!PrintDlg(&pd)) return FALSE;
  devMode = pd.hDevMode;
  devNames = pd.hDevNames;
  return devNames != 0;
}

// Codes without a text of their own, SP_ERROR among them, get the general failure text. The
// message is built in the shared TextPart3 buffer, so whatever was there is lost.
void ShowPrintError(short code) {
  UINT id = IDS_PRINTFAILED;
  switch (code) {
    case SP_APPABORT: id = IDS_PRINTAPPABORT; break;
    case SP_USERABORT: id = IDS_PRINTUSERABORT; break;
    case SP_OUTOFDISK: id = IDS_PRINTNODISK; break;
    case SP_OUTOFMEMORY: id = IDS_PRINTNOMEMORY; break;
  }
  LoadString(hInst, id, TextPart3(), 256);
  LoadString(hInst, IDS_PRINTCAPTION, CaptionBuffer, sizeof CaptionBuffer);
  ShellMessageBox(GetActiveWindow(), TextPart3(), CaptionBuffer, MB_ICONHAND);
}

// GDI calls this while it spools. Handling messages here is what lets the Cancel button work,
// because Print does not return to the main loop until the job ends. Returning FALSE cancels the
// job.
BOOL CALLBACK PrintAbortProc(HDC, int code) {
  TPrintDlg* print = currentPrint;
  if (!print) return TRUE;
  MSG msg;
  // The abort flag is tested before each message, so the loop stops right after the one that
  // carried Cancel. By then the window handle is 0, which is why it is read anew for each message.
  while (!print->Aborted() && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    HWND abortWnd = print->abortDlg.window;
    if (!abortWnd || !IsDialogMessage(abortWnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  if (code != 0) ShowPrintError(short(code));
  return !print->Aborted();
}

void TPrintAbortDlg::Create(LPCSTR templateName, LONG parameter) {
  BwccCreateDialogParam(hInst, templateName, handle, ModelessDlgProc, parameter);
}

LRESULT TPrintAbortDlg::wndProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // The abort procedure uses this copy for IsDialogMessage; Destroy zeroes it again.
      window = handle;
      char caption[64];
      LoadString(hInst, IDS_TOPRINT, caption, sizeof caption);
      SetWindowText(handle, caption);
      CenterOnScreen();
      EnableMenuItem(GetSystemMenu(handle, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      ShowWindow(handle, SW_SHOW);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDCANCEL) {
        printDlg->SetAborted();
        // The owner is enabled before the dialog goes. If it were still disabled, Windows would
        // activate some other window, perhaps another program's.
        EnableWindow(GetParent(handle), TRUE);
        Destroy();
        return TRUE;
      }
      break;
  }
  return 0;
}

void TPrintAbortDlg::Destroy() {
  TModelessDlg::Destroy();
  window = 0;
}

TPrintDlg::TPrintDlg(HWND owner) : abortDlg(this), owner(owner) {}

LRESULT TPrintDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOnScreen();
      TextPart3()[0] = 0;
      if (EnsurePrinter()) {
        // DEVNAMES holds offsets from the start of its own block, so the strings can be used only
        // while the block is locked.
        const BYTE* names = static_cast<const BYTE*>(GlobalLock(devNames));
        const DEVNAMES* dn = reinterpret_cast<const DEVNAMES*>(names);
        wsprintf(TextPart3(), "%s sur %s", (LPCSTR)(names + dn->wDeviceOffset),
                 (LPCSTR)(names + dn->wOutputOffset));
        GlobalUnlock(devNames);
      }
      SetDlgItemText(handle, IDC_PRINTER, TextPart3());
      return TRUE;
    }
    // Gives the dialog and its static texts a light grey ground. The text background colour has to
    // match the brush, or the texts would stand in boxes of another colour. Buttons and scroll
    // bars keep their default colours.
    case WM_CTLCOLOR: {
      WORD type = HIWORD(lParam);
      if (type == CTLCOLOR_BTN || type == CTLCOLOR_SCROLLBAR) return 0;
      SetBkColor((HDC)(UINT_PTR)wParam, LightGrey);
      return (LRESULT)(UINT_PTR)GetStockObject(LTGRAY_BRUSH);
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        EndDialog(handle, IDOK);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(handle, -1);
        return TRUE;
      }
      break;
  }
  return 0;
}

// Returns 1 after a print, or a negative value. A cancelled dialog gives -1, which is also the
// value of SP_ERROR.
short TPrintDlg::Run() {
  if (Execute(owner, MAKEINTRESOURCE(IDD_PRINT), 0) != IDOK) return -1;
  // Repaints what the closed dialog uncovered before printing starts.
  if (HWND main = MainHandle()) UpdateWindow(main);
  return Print();
}

short TPrintDlg::Print() {
  if (!EnsurePrinter()) {
    ShowPrintError(SP_ERROR);
    return SP_ERROR;
  }
  const BYTE* names = static_cast<const BYTE*>(GlobalLock(devNames));
  const DEVNAMES* dn = reinterpret_cast<const DEVNAMES*>(names);
  const void* mode = devMode ? GlobalLock(devMode) : 0;
  printerDC = CreateDC((LPCSTR)(names + dn->wDriverOffset), (LPCSTR)(names + dn->wDeviceOffset),
                       (LPCSTR)(names + dn->wOutputOffset), mode);
  if (devMode) GlobalUnlock(devMode);
  GlobalUnlock(devNames);
  if (!printerDC) {
    ShowPrintError(SP_ERROR);
    return SP_ERROR;
  }

  short width, height;
  GetGrabSize(&width, &height);
  int dpiX = GetDeviceCaps(printerDC, LOGPIXELSX), dpiY = GetDeviceCaps(printerDC, LOGPIXELSY);
  // Isotropic mapping keeps the picture's proportions, and the window extent must be set before
  // the viewport extent for the scale to come out right. The 4 extra units and the origin at -2
  // leave room for the frame. With 300 dpi and 2400 dots across, the viewport is 2100 dots wide
  // and starts at dot 150, a margin of half an inch on each side.
  SetMapMode(printerDC, MM_ISOTROPIC);
  SetWindowExt(printerDC, width + 4, height + 4);
  SetWindowOrg(printerDC, -2, -2);
  SetViewportExt(printerDC, GetDeviceCaps(printerDC, HORZRES) - dpiX,
                 GetDeviceCaps(printerDC, VERTRES) - dpiY);
  SetViewportOrg(printerDC, dpiX / 2, dpiY / 2);
  // Clip regions are in device units, so the frame's corners are converted once the mapping is
  // complete.
  POINT corners[2] = {{-2, -2}, {width + 2, height + 2}};
  LPtoDP(printerDC, corners, 2);
  HRGN clip = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  SelectClipRgn(printerDC, clip);

  HWND main = MainHandle();
  // With the main window disabled, the messages handled during the print cannot start another
  // command there. It must be enabled again on every way out below.
  if (main) EnableWindow(main, FALSE);
  aborted = FALSE;
  currentPrint = this;
  abortDlg.Open(main, MAKEINTRESOURCE(IDD_PRINTABORT), 0);
  SetAbortProc(printerDC, PrintAbortProc);

  char docName[64];
  LoadString(hInst, IDS_PRINTDOC, docName, sizeof docName);
  DOCINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.lpszDocName = docName;
  info.lpszOutput = 0;
  int r = StartDoc(printerDC, &info);
  // EndDoc is called only when the page ended without error; otherwise AbortDoc discards the job.
  // If StartDoc fails, there is nothing to end.
  if (r > 0) {
    StartPage(printerDC);
    Render(printerDC);
    r = EndPage(printerDC);
    if (r >= 0)
      r = EndDoc(printerDC);
    else
      AbortDoc(printerDC);
  }

  // After a Cancel the abort window has already enabled the main window and destroyed itself.
  if (!aborted) {
    if (main) EnableWindow(main, TRUE);
    abortDlg.Destroy();
  }
  currentPrint = 0;
  DeleteDC(printerDC);
  printerDC = 0;
  if (clip) DeleteObject(clip);
  // The error is shown last, when the main window is usable again and the DC is gone.
  if (r < 0) {
    ShowPrintError(short(r));
    return short(r);
  }
  return 1;
}

// Draws in picture units and leaves the scaling to the DC's mapping. The overlay and the frame are
// drawn even when the grab fails.
void TPrintDlg::Render(HDC dc) {
  short width, height;
  GetGrabSize(&width, &height);
  if (grab.Grab(width, height)) grab.DrawRows(dc, width, height);
  if (DrawMapOverlay) DrawMapOverlay(dc);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, -2, -2, width + 2, height + 2);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  grab.Free();
}

void CmPrint(TAppWindow& app, LPARAM) {
  TPrintDlg dlg(app.GetHandle());
  dlg.Run();
}

void CmPrinterSetup(TAppWindow& app, LPARAM) {
  EnsurePrinter();
  // A dialog that keeps failing is not shown again more than twice.
  for (int attempt = 0; attempt < 3; ++attempt) {
    PRINTDLG pd;
    std::memset(&pd, 0, sizeof pd);
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = app.GetHandle();
    // The current choice goes in so that the dialog opens on it. PrintDlg may replace the blocks,
    // so the handles are taken back on success.
    pd.hDevMode = devMode;
    pd.hDevNames = devNames;
    pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK;
    pd.lpfnSetupHook = SetupHook;
    if (PrintDlg(&pd)) {
      devMode = pd.hDevMode;
      devNames = pd.hDevNames;
      break;
    }
    DWORD error = CommDlgExtendedError();
    // Error 0 means the user cancelled. Without a printer or a default printer, another attempt
    // would fail the same way.
    if (error == 0 || error == PDERR_NODEVICES || error == PDERR_NODEFAULTPRN) break;
    // The saved names claim to be the default printer, but the default has changed since. Clearing
    // the flag lets the next attempt look the printer up by name, so the user's choice is kept.
    if (error == PDERR_DEFAULTDIFFERENT && devNames) {
      DEVNAMES* dn = static_cast<DEVNAMES*>(GlobalLock(devNames));
      dn->wDefault &= WORD(~DN_DEFAULTPRN);
      GlobalUnlock(devNames);
    } else {
      // Any other failure discards the saved choice, and the next attempt starts from the default
      // printer.
      DropPrinterChoice();
      EnsurePrinter();
    }
  }
  PostMessage(app.GetHandle(), WM_ACTIVATEAPP, TRUE, (LPARAM)(UINT_PTR)GetCurrentTask());
}
