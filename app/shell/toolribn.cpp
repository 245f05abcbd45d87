// The ribbon slot: TToolRibbon and the navigation ribbon.
#include <cstring>

#include "appwnd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "geocontext.h"
#include "locate.h"
#include "quorlib.h"
#include "sheetwnd.h"
#include "statwnd.h"
#include "toolbox.h"
#include "toolboxp.h"
#include "toplocate.h"
#include "vokmsg.h"

namespace {

// Each label's id is its check box's id plus 1, and the label click code relies on this.
enum {
  IDC_USERID = 6400, IDC_LOCATE = 6401, IDC_TOPONYM = 6402, IDC_REFRESH = 6409,
  IDC_SHEETS = 6600, IDC_SHEETSLABEL = 6601, IDC_NAVIGATE = 6604, IDC_NAVIGATELABEL = 6605,
};
enum { NAV_RIBBON = 6050 };

// The reference can still hold a pointer whose window is gone, so the handle is tested as well.
TMapSheetsWnd* OpenSheets() {
  TMapSheetsWnd* w = CartoWnd ? *CartoWnd->GetSheetsWndRef() : 0;
  return w && IsWindow(w->GetHandle()) ? w : 0;
}

// The ribbon that replaces this one is a navigation kind of ribbon (6050 and above).
BOOL ReplacedByNavRibbon() { return ToolBoxModule().openingId[TB_RIBBON] >= NAV_RIBBON; }

}  // namespace

void TToolRibbon::Sheets(short how) {
  HWND box = GetDlgItem(handle, IDC_SHEETS);
  // The toggle sets the opposite of the present mark, so the click itself must not have changed
  // the box already.
  BOOL on = how == -1 ? TRUE : how == -2 ? FALSE : !SendMessage(box, BM_GETCHECK, 0, 0);
  SendMessage(box, BM_SETCHECK, on, 0);
  TMapSheetsWnd* open = OpenSheets();
  if (on && !open && CartoWnd && GetMainWnd()) {
    TMapSheetsWnd* w = new TMapSheetsWnd(CartoWnd->GetSheetsWndRef());
    // On success the window is found again through the map window's reference, not through a
    // pointer kept here; on failure the object is deleted at once.
    if (!w->Open(GetMainWnd()->GetHandle())) delete w;
  } else if (!on && open) {
    SendMessage(open->GetHandle(), WM_CLOSE, 0, 0);
  }
  // The bit lives in the module state and not in this object, so it outlasts the ribbon and the
  // next one can bring the Sheets box back.
  SetFlagBits(RS_SHEETS, short(on), &ToolBoxModule().ribbonState);
}

void TToolRibbon::Navigate() {
  HWND box = GetDlgItem(handle, IDC_NAVIGATE);
  BOOL on = !SendMessage(box, BM_GETCHECK, 0, 0);
  SendMessage(box, BM_SETCHECK, on, 0);
  if (!CartoWnd) return;
  // Both flags are set and cleared together; UM_TOOLBOXINIT checks the box of a new ribbon only if
  // it finds both.
  CartoWnd->SetFlags(MW_NAVIGATE | MW_FRAME, short(on));
  if (on) CartoWnd->DrawFrame(0);
  else CartoWnd->Redraw(0, 1);
}

LRESULT TToolRibbon::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  TToolBoxModule& m = ToolBoxModule();
  switch (message) {
    case WM_CREATE:
      CreateControls();
      m.ribbonState |= RS_STARTING;
      // The button must be looked up after CreateControls and before the user base message below,
      // which enables or disables it. It stays 0 if the template has no such button.
      toponymButton = GetDlgItem(handle, IDC_TOPONYM);
      if (GetMainWnd()) GetMainWnd()->AddNotifyWindow(handle);
      // Sent to the window rather than handled here, so that a derived ribbon updates its own
      // controls too.
      SendMessage(handle, UserDb.IsOpen() ? UM_USERBASEOPENED : UM_USERBASECLOSED, 0, 0);
      if (CartoWnd) CartoWnd->Redraw(0, 0);
      return 0;
    case WM_ERASEBKGND:
      if (m.ribbonState & RS_STARTING) PostMessage(handle, UM_TOOLBOXINIT, WPARAM(-1), 0);
      return 0;
    case WM_COMMAND:
      OnControlCommand((HWND)(UINT_PTR)LOWORD(lParam), HIWORD(lParam));
      switch (wParam) {
        case IDC_LOCATE:
          // The dialog object lives for this one statement, so its whole run falls within its
          // construction and destruction.
          if (GetMainWnd()) TLocateDlg dialog(GetMainWnd()->GetHandle());
          return 1;
        case IDC_TOPONYM:
          if (GetMainWnd() && UserDb.IsOpen()) TLocateToponymDlg dialog(GetMainWnd()->GetHandle());
          return 1;
        case IDC_REFRESH:
          if (CartoWnd) CartoWnd->Redraw(0, 0);
          return 1;
        case IDC_SHEETS:
          Sheets(0);
          return 1;
        case IDC_NAVIGATE:
          Navigate();
          return 1;
      }
      return 0;
    case UM_USERBASEOPENED:
    case UM_USERBASECLOSED: {
      TGeoContext* c = GetGeoContext();
      BOOL on = UserDb.IsOpen() && UserDb.IsKindEmpty(TOPONYM) != 1 && c->IsValid();
      if (toponymButton) EnableWindow(toponymButton, on);
      // The 0 is needed: TNavRibbon goes on to its user id field only when this class reports the
      // message as not handled.
      return 0;
    }
    case UM_TOPONYMSADDED:
      if (toponymButton && !IsWindowEnabled(toponymButton)) EnableWindow(toponymButton, TRUE);
      return 1;
    case UM_SHEETSCLOSED:
      // Forces the box off; a toggle would depend on the present mark and could open the window
      // again.
      Sheets(-2);
      return 1;
    case UM_TOOLBOXINIT:
      m.ribbonState &= WORD(~RS_STARTING);
      // RS_SHEETS may come from the ribbon before this one. Sheets(-1) then sets the mark and
      // opens the window only if none is open.
      if (m.ribbonState & RS_SHEETS) Sheets(-1);
      if (CartoWnd && CartoWnd->TestFlags(MW_NAVIGATE | MW_FRAME) == (MW_NAVIGATE | MW_FRAME))
        SendDlgItemMessage(handle, IDC_NAVIGATE, BM_SETCHECK, 1, 0);
      return 1;
    case CTLN_MOUSEMOVE:
      switch (wParam) {
        case IDC_LOCATE:
        case IDC_TOPONYM:
        case IDC_REFRESH:
        case IDC_SHEETSLABEL:
        case IDC_NAVIGATELABEL:
          ShowControlHint(short(wParam));
          return 1;
      }
      return 0;
    case CTLN_LBUTTONDOWN: {
      HWND label = (HWND)(UINT_PTR)wParam;
      short id = short(GetDlgCtrlID(label));
      // Only the odd ids are labels. A click on 6605 is sent on as a click on 6604, with the box
      // in the low word and BN_CLICKED in the high word of lParam, and so takes the box's normal
      // path.
      if (id >= 6601 && id <= 6609 && (id & 1)) {
        HWND check = GetDlgItem(handle, id - 1);
        SendMessage(handle, WM_COMMAND, WPARAM(id - 1), MAKELONG(WORD((UINT_PTR)check), BN_CLICKED));
        return 1;
      }
      return 0;
    }
  }
  return 0;
}

// When a ribbon with template 6050 or above is opening, the Sheets window and the status panes
// stay for it. With openingId 0, a plain closing, both are cleared away. The notify entry is
// removed while the handle is still valid.
short TToolRibbon::Destroy() {
  BOOL keep = ReplacedByNavRibbon();
  if (TMapSheetsWnd* w = OpenSheets(); w && !keep) SendMessage(w->GetHandle(), WM_CLOSE, 0, 0);
  if (GetMainWnd()) GetMainWnd()->RemoveNotifyWindow(handle);
  if (!keep && StatWnd) {
    StatWnd->ResetPanes(-1);
    // TODO: the layers' graphic types are flushed here once layers exist.
  }
  return TToolBox::Destroy();
}

TNavRibbon::TNavRibbon() : TToolRibbon(0, MAKEINTRESOURCE(NAV_RIBBON)) { Open(); }

LRESULT TNavRibbon::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class runs first, so at WM_CREATE the controls already exist when the user id is
  // written below.
  if (LRESULT r = TToolRibbon::wndProc(message, wParam, lParam)) return r;
  switch (message) {
    case WM_CREATE:
    case UM_USERBASEOPENED:
      if (UserDb.IsOpen()) SetDlgItemText(handle, IDC_USERID, UserDb.UserId());
      if (message == UM_USERBASEOPENED) return 0;
      // WM_CREATE still goes on to TToolBox::wndProc, whereas the user base messages end here.
      break;
    case UM_USERBASECLOSED:
      SetDlgItemText(handle, IDC_USERID, "");
      return 0;
    case CTLN_MOUSEMOVE:
      if (wParam == IDC_USERID) {
        ShowControlHint(IDC_USERID);
        return 0;
      }
      break;
  }
  return TToolBox::wndProc(message, wParam, lParam);
}
