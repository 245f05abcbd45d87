/*
 * Runs icon editing: a ribbon that chooses a bitmap and its size, and a palette whose place tool
 * puts that bitmap on the active layer. CmIconEdit locks the bitmap record, opens the ribbon and
 * then the palette; the ribbon frees the lock in Destroy. Choosing a list entry loads its picture
 * into the ribbon's buffer, and the place tool works with the same selection and buffer. The
 * ribbon asks for its own closing by posting IDC_BMPCLOSE when there is no bitmap to show or the
 * lock times out.
 */
#include "icontool.h"

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "iconsel.h"
#include "icons.h"
#include "iconsres.h"
#include "layerlst.h"
#include "quorlib.h"
#include "vokmsg.h"
#include "vokres.h"
#include "vista/vista.h"

namespace {

TIconRibbon* openRibbon = nullptr;

HWND MainWindowHandle() { return GetMainWnd() ? GetMainWnd()->GetHandle() : 0; }

}  // namespace

TIconRibbon* CurrentIconRibbon() { return openRibbon; }

TIconSelect* ActiveIconObject() {
  TLayerList* l = CurrentLayerList();
  TGraphicSelect* type = FindGraphicType(GT_ICON);
  if (!l || !type) return nullptr;
  DWORD layer = 0;
  // The active entry's slot in the layer list also selects the icon object, so list entries and
  // objects must stay in step.
  short slot = l->ActiveEntry(&layer);
  if (slot < 0 || !layer) return nullptr;
  return static_cast<TIconSelect*>(type->ObjectAt(WORD(slot)));
}

// --- the place tool ---

void TIconPlaceTool::LButtonDown(WORD, POINT* point) {
  TIconRibbon* ribbon = CurrentIconRibbon();
  TIconSelect* object = ActiveIconObject();
  DWORD bitmap = SelectedBitmapAddress();
  if (!ribbon || !object || !bitmap || !point) return;
  if (!PlaceIcon(bitmap, *point, ActiveLayerDba(), object)) return;
  // The icon is drawn at once from the picture already in the ribbon's buffer; later repaints draw
  // it from the object's found array.
  if (CartoWnd && ribbon->Buffer()) DrawBitmapIcon(CartoWnd->GetOwnDC(), point, IconSizeMode(), ribbon->Buffer());
}

// --- the ribbon ---

TIconRibbon::TIconRibbon()
    : TToolRibbon(0, MAKEINTRESOURCE(IDR_ICONRIBBON)), preview(TIconPreview::FromBuffer) {
  PreferIconPick();
  openRibbon = this;
  Open();
}

void TIconRibbon::ShowLayerName() {
  TLayerList* l = CurrentLayerList();
  SetDlgItemText(handle, IDC_ICONLAYER, l ? l->LayerName(ActiveLayerDba()) : "");
}

void TIconRibbon::Fill(WPARAM code, BOOL change) {
  // The address is kept before FillBitmapList renews the entries, because an index may then name
  // another bitmap. If the bitmap is no longer listed, index 0 is selected.
  DWORD before = change ? SelectedBitmapAddress() : 0;
  HWND list = GetDlgItem(handle, IDC_BMPLIST);
  short r = FillBitmapList(FB_SHOWN, IDC_BMPLIST, handle);
  if (r == 1) {
    short index = 0;
    for (WORD i = 0; before && i < BitmapEntryCount(); ++i)
      if (BitmapEntryAddress(i) == before) index = short(i);
    SendMessage(list, CB_SETCURSEL, WPARAM(index), 0);
    OnSelect();
    return;
  }
  if (!(change && code == 2)) {
    char text[96], caption[32];
    LoadString(hInst, IDS_NOICONSHOWN, text, sizeof text);
    LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
    DbMessageBox(MainWindowHandle(), text, caption, MB_ICONINFORMATION);
  }
  // Posted, not sent: Fill also runs inside WM_CREATE, and that message must be finished before
  // the ribbon closes.
  PostMessage(handle, WM_COMMAND, IDC_BMPCLOSE, 0);
}

void TIconRibbon::OnSelect() {
  // The picture stays off while the buffer is replaced and remains off when the load fails, so the
  // preview does not paint a bitmap that is not the selected one.
  preview.SetFlags(TIconPreview::Picture, FALSE);
  short index = short(SendDlgItemMessage(handle, IDC_BMPLIST, CB_GETCURSEL, 0, 0));
  SelectBitmapEntry(index);
  if (!LoadSelectedBitmap(Buffer())) {
    PostMessage(handle, WM_COMMAND, IDC_BMPCLOSE, 0);
    return;
  }
  SetRibbonBitmap(SelectedBitmapAddress());
  preview.SetFlags(TIconPreview::Picture, TRUE);
}

LRESULT TIconRibbon::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == IDC_BMPCLOSE) {
    OpenNavToolBoxes();
    return 1;
  }
  LRESULT handled = TToolRibbon::wndProc(message, wParam, lParam);
  // The base answers the start-up message itself: the lock client starts after it.
  if (message == UM_TOOLBOXINIT) {
    if (!client) client.emplace(IDS_KIND_BITMAPS, handle);
    client->Start();
    return handled;
  }
  if (handled) return handled;
  switch (message) {
    case WM_CREATE:
      preview.Attach(GetDlgItem(handle, IDC_BMPPREVIEW), Buffer());
      modeAtOpening = IconSizeMode();
      // The point marker shows no bitmap, so the ribbon asks for 32 x 32 instead; Destroy sends
      // modeAtOpening to bring the former mode back.
      if (modeAtOpening == ISM_POINT && MainWindowHandle())
        SendMessage(MainWindowHandle(), WM_COMMAND, CM_ICON32, -2);
      if (!(IconFlags() & IF_SHOWN)) SetIconFlags(IF_SHOWN, TRUE);
      PurgeIconList(0);
      ShowLayerName();
      Fill(0, FALSE);
      return 0;
    case WM_COMMAND:
      if (wParam == IDC_BMPLIST && HIWORD(lParam) == CBN_SELCHANGE) OnSelect();
      return 0;
    case UM_ICONLISTCHANGED:
      Fill(wParam, TRUE);
      return 0;
    case UM_ACTIVELAYERCHANGED:
      ShowLayerName();
      return 0;
    case CTLN_PAINT:
      if (wParam == IDC_BMPPREVIEW) preview.Paint((const PAINTSTRUCT*)lParam);
      return 0;
    case CTLN_LBUTTONDOWN: {
      // A click on one of the two pictures chooses its size.
      if ((HWND)(UINT_PTR)wParam != preview.Control()) return 0;
      POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      POINT a = preview.At32(), b = preview.At16();
      RECT r32 = {a.x, a.y, a.x + 32, a.y + 32}, r16 = {b.x, b.y, b.x + 16, b.y + 16};
      // The right and bottom edges do not count: with a.x 10, x from 10 to 41 hits the large
      // picture. A click beside both pictures changes nothing.
      short mode = PtInRect(&r16, p) ? ISM_16 : PtInRect(&r32, p) ? ISM_32 : -1;
      if (mode < 0) return 0;
      SetIconSizeMode(mode, FALSE);
      InvalidateRect(preview.Control(), nullptr, TRUE);
      if (MainWindowHandle()) SendMessage(MainWindowHandle(), WM_COMMAND, WPARAM(CM_ICON32 + mode), -2);
      return 0;
    }
    case UM_LOCKTICK: {
      POINT p;
      GetCursorPos(&p);
      // A move along one axis only is not an operation of the user.
      if (client && p.x != lastCursor.x && p.y != lastCursor.y) {
        lastCursor = p;
        client->ResetIdle();
      }
      return 0;
    }
    case UM_LOCKTIMEOUT:
      PostMessage(handle, WM_COMMAND, IDC_BMPCLOSE, 0);
      return 0;
  }
  return TToolBox::wndProc(message, wParam, lParam);
}

short TIconRibbon::Destroy() {
  if (client) client->Stop();
  // This gives back the lock that CmIconEdit took before the ribbon opened.
  if (UserDb.IsOpen()) VsRecFree(BITMAP_RECORD, UserDb.Area(), UserDb.DbNumber());
  ClearPickType();
  if (IconSizeMode() != modeAtOpening && MainWindowHandle())
    SendMessage(MainWindowHandle(), WM_COMMAND, WPARAM(CM_ICON32 + modeAtOpening), -2);
  if (GetMainWnd()) GetMainWnd()->EnableMenus(3);
  SetRibbonBitmap(0);
  preview.Release();
  FreeBitmapEntries();
  if (openRibbon == this) openRibbon = nullptr;
  short r = TToolRibbon::Destroy();
  if (MainWindowHandle()) UpdateWindow(MainWindowHandle());
  return r;
}

// --- the palette ---

TIconToolPalette::TIconToolPalette() : TToolPalette(0, MAKEINTRESOURCE(IDR_ICONPALETTE)) { Open(); }

TTool* TIconToolPalette::GetTool(short id) {
  switch (id) {
    case TOOL_ACTIVELAYER:
      return &activeLayer;
    case TOOL_ICONPLACE:
      return &place;
  }
  return TToolPalette::GetTool(id);
}

LRESULT TIconToolPalette::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && (wParam == TOOL_ACTIVELAYER || wParam == TOOL_ICONPLACE)) {
    TTool* tool = GetTool(short(wParam));
    // Choosing the current tool again does not activate it a second time, but the command still
    // counts as handled.
    if (tool && GetCurrentTool() != tool) {
      SendToolCommand(WORD(wParam));
      SetCurrentTool(tool);
      tool->Activate();
    }
    return 1;
  }
  if (LRESULT r = TToolPalette::wndProc(message, wParam, lParam)) return r;
  if (message == WM_CREATE) {
    EnableWindow(GetDlgItem(handle, TOOL_ICONMOVE), FALSE);
    if (GetMainWnd()) GetMainWnd()->EnableMenus(3);
  }
  return TToolBox::wndProc(message, wParam, lParam);
}

void CmIconEdit(TAppWindow& app, LPARAM) {
  // An open ribbon keeps the lock it holds.
  if (!UserDb.IsOpen() || openRibbon) return;
  if (VsRecLock(BITMAP_RECORD, 'x', UserDb.Area(), UserDb.DbNumber()) != 0) {
    LockFailedMessage(IDS_KIND_BITMAPS, 'r');
    return;
  }
  TToolBox* ribbon = new TIconRibbon;
  // Without a window the lock is still this function's to free; once the window exists, the ribbon
  // keeps it until Destroy. A palette that fails to open is dropped and the ribbon stays.
  if (!IsWindow(ribbon->GetHandle())) {
    delete ribbon;
    VsRecFree(BITMAP_RECORD, UserDb.Area(), UserDb.DbNumber());
    return;
  }
  TToolBox* palette = new TIconToolPalette;
  if (!IsWindow(palette->GetHandle())) delete palette;
  (void)app;
}
