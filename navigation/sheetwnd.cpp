/*
 * Keeps four text fields in step with a point on the map. Open creates the window, registers a
 * file-level callback with the map window and restores the last position. Update converts the
 * point from pixels to geographic coordinates, has the four texts computed and passes them to
 * Show, which touches only the fields that changed. Destroying the window undoes the registration
 * and clears the pointers to it, while the position stays in a static member for the next Open.
 */
#include "sheetwnd.h"

#include <cstring>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "cartownd.h"
#include "framewk.h"
#include "pending.h"
#include "statwnd.h"
#include "vokmsg.h"
#include "../resources/vokres.h"

POINT TMapSheetsWnd::lastPosition = {0x7FFF, 0};

namespace {

// The open window, for the map window's callback.
TMapSheetsWnd* OpenSheets = 0;

void SheetsEvent(WORD, WORD) {
  if (OpenSheets) OpenSheets->OnMapEvent();
}

LPCSTR NoValue() { return StatWnd ? StatWnd->GetNoValueText() : "N/A"; }

}  // namespace

TMapSheetsWnd::TMapSheetsWnd(TMapSheetsWnd** ref) : TModelessDlg(1, 1), ref(ref) {
  std::memset(texts, 0, sizeof texts);
}

TMapSheetsWnd::~TMapSheetsWnd() {
  if (OpenSheets == this) OpenSheets = 0;
  if (ref && *ref == this) *ref = 0;
}

void TMapSheetsWnd::Create(LPCSTR templateName, LONG parameter) {
  BwccCreateDialogParam(hInst, templateName, handle, ModelessDlgProc, parameter);
}

short TMapSheetsWnd::Open(HWND owner) {
  if (!TModelessDlg::Open(owner, MAKEINTRESOURCE(IDD_MAPSHEETS), 0)) return 0;
  OpenSheets = this;
  if (ref) *ref = this;
  MapAddCallback(SheetsEvent, 0);
  // Right edges are aligned: a map at x 102, 698 wide, and a window 300 wide give x 500. Without a
  // map window the position stays unset and the window is not moved.
  if (lastPosition.x == 0x7FFF && CartoWnd) {
    RECT r;
    GetWindowRect(handle, &r);
    const TPlacement& map = CartoWnd->GetPlacement();
    lastPosition.x = map.x + map.width - (r.right - r.left);
    lastPosition.y = map.y;
  }
  placed = TRUE;
  if (lastPosition.x != 0x7FFF)
    SetWindowPos(handle, 0, lastPosition.x, lastPosition.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(handle, SW_SHOWNA);
  std::memset(texts, 0, sizeof texts);
  // Set directly, because Show would skip texts equal to the zeroed copies.
  for (int i = 0; i < 4; ++i) SetDlgItemText(handle, IDC_SHEET1M + i, "");
  return 1;
}

void TMapSheetsWnd::Show(int i, LPCSTR text) {
  // Skipping equal texts avoids a repaint on each cursor move within the same sheet.
  if (!lstrcmp(texts[i], text)) return;
  lstrcpyn(texts[i], text, MAPSHEET_TEXT);
  if (handle) SetDlgItemText(handle, IDC_SHEET1M + i, texts[i]);
}

void TMapSheetsWnd::Update(const POINT* point) {
  char now[4][MAPSHEET_TEXT];
  std::memset(now, 0, sizeof now);
  if (point) {
    double p[2] = {double(point->x), double(point->y)};
    if (PixelToGround(p, 0, azulon::kSystemGeographic, 0, 0) != azulon::kConverted) {
      for (auto& t : now) lstrcpyn(t, NoValue(), MAPSHEET_TEXT);
    } else {
      const char* names = 0;
      // A resource that is missing or too short gives null names. The block is released only after
      // the computation that reads it.
      HRSRC found = FindResource(hInst, MAKEINTRESOURCE(IDR_SHEETNAMES), RT_RCDATA);
      HGLOBAL res = found && SizeofResource(hInst, found) >= MAPSHEET_NAMES * MAPSHEET_NAME
                        ? LoadResource(hInst, found)
                        : 0;
      if (res) names = static_cast<const char*>(LockResource(res));
      ComputeMapSheets(p[0], p[1], names, NoValue(), now);
      if (res) {
        UnlockResource(res);
        FreeResource(res);
      }
    }
  }
  for (int i = 0; i < 4; ++i) Show(i, now[i]);
}

LRESULT TMapSheetsWnd::wndProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return 1;
    case WM_MOVE: {
      // Moves made while the window is being created must not overwrite the remembered position.
      if (!placed) return 0;
      RECT r;
      GetWindowRect(handle, &r);
      lastPosition.x = r.left;
      lastPosition.y = r.top;
      return 0;
    }
    case WM_ACTIVATE:
      if (wParam != WA_INACTIVE) StartAutoActivate();
      return 0;
    case WM_CLOSE:
      // A heap object may be gone after this call, so no member is used below it.
      Destroy();
      if (GetMainWnd()) GetMainWnd()->NotifyWindows(UM_SHEETSCLOSED, 0, 0);
      return 1;
    case WM_DESTROY:
      MapRemoveCallback(SheetsEvent);
      if (OpenSheets == this) OpenSheets = 0;
      if (ref && *ref == this) *ref = 0;
      return 0;
  }
  return 0;
}
