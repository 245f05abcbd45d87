// The vector editing tool boxes.
#include "vecribn.h"

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "infoset.h"
#include "layer.h"
#include "layerdlg.h"
#include "layerlst.h"
#include "quorlib.h"
#include "tool.h"
#include "vecboxres.h"
#include "vecsel.h"
#include "vecstore.h"
#include "vectoctl.h"
#include "vokmsg.h"
#include "vokres.h"

namespace {

// Set while the ribbon exists. CmVectorEdit refuses to open a second one as long as it is not
// nullptr.
TVectorRibbon* openRibbon = nullptr;

const COLORREF LIGHTGREY = RGB(192, 192, 192);

// A range test, so the ids of the editing tools must stay consecutive between these two.
BOOL IsEditTool(short id) { return id >= TOOL_DIGITIZE && id <= TOOL_CHAINFUSION; }

// The layer table's entry of the active layer, nullptr when none.
TLayer* ActiveLayerEntry() {
  DWORD address = ActiveLayerDba();
  return address ? LayerAt(FindLayer(address)) : nullptr;
}

void RedrawMap() {
  if (CartoWnd) CartoWnd->Redraw(0, 0);
}

}  // namespace

TVectorRibbon* CurrentVectorRibbon() { return openRibbon; }

TVectorRibbon::TVectorRibbon() : TToolRibbon(0, MAKEINTRESOURCE(IDR_VECRIBBON)) {
  PreferVectorPick();
  openRibbon = this;
  Open();
}

// Needed when the window could not be created and CmVectorEdit deletes the object without Destroy:
// a pointer left behind would block the command from then on.
TVectorRibbon::~TVectorRibbon() {
  if (openRibbon == this) openRibbon = nullptr;
}

void TVectorRibbon::ShowLayer() {
  TLayer* layer = ActiveLayerEntry();
  SetDlgItemText(handle, IDC_VECLAYER, layer ? layer->name : "");
  // The samples are not drawn here. Invalidating the two controls leads to CTLN_PAINT, which reads
  // the active layer again.
  for (short id : {short(IDC_VECLINE), short(IDC_VECBRUSH)})
    if (HWND c = GetDlgItem(handle, id)) InvalidateRect(c, nullptr, TRUE);
}

void TVectorRibbon::ToggleOption(short id, WORD option) {
  HWND box = GetDlgItem(handle, id);
  // The box is inverted by hand, for clicks on the box as well as on its label. With an automatic
  // check box style a click on the box would be inverted twice and change nothing.
  BOOL on = !SendMessage(box, BM_GETCHECK, 0, 0);
  SendMessage(box, BM_SETCHECK, on, 0);
  SetVectorToolOptions(on, option);
}

void TVectorRibbon::PaintLineSample(HDC dc, const RECT& r, const TLayer& layer) {
  HPEN pen = CreatePen(layer.lineStyle, layer.PenWidth(), layer.PenColor());
  HGDIOBJ old = SelectObject(dc, pen);
  int mode = SetBkMode(dc, TRANSPARENT);
  int y = (r.bottom - r.top) / 2;
  MoveToEx(dc, 8, y, nullptr);
  LineTo(dc, (r.right - r.left) - 8, y);
  SetBkMode(dc, mode);
  // The old pen goes back first, because a pen still selected into a device context must not be
  // deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TVectorRibbon::PaintBrushSample(HDC dc, const RECT& r, const TLayer& layer) {
  BOOL hollow = layer.brushKind == LK_HOLLOW;
  LOGBRUSH lb;
  // A hollow brush would leave nothing to see, so it is shown as a solid light grey area.
  lb.lbStyle = UINT(hollow ? BS_SOLID : layer.brushKind);
  lb.lbColor = hollow ? LIGHTGREY : layer.BrushColor();
  lb.lbHatch = layer.hatch;
  HBRUSH brush = CreateBrushIndirect(&lb);
  HGDIOBJ old = SelectObject(dc, brush);
  // The background colour fills the gaps of a hatch, which works only with the OPAQUE mode set
  // next. A transparent hatch gets light grey gaps, whatever background colour the layer holds.
  COLORREF back = SetBkColor(dc, layer.bkMode == TRANSPARENT ? LIGHTGREY : layer.BrushBackColor());
  int mode = SetBkMode(dc, OPAQUE);
  Rectangle(dc, r.left + 4, r.top + 4, r.right - 4, r.bottom - 4);
  SetBkMode(dc, mode);
  SetBkColor(dc, back);
  SelectObject(dc, old);
  DeleteObject(brush);
}

LRESULT TVectorRibbon::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND main = GetMainWnd() ? GetMainWnd()->GetHandle() : 0;
  // A click on a label counts only while its box is enabled.
  if (message == CTLN_LBUTTONDOWN) {
    short id = short(GetDlgCtrlID((HWND)(UINT_PTR)wParam));
    if (id == IDC_VECSNAPLABEL || id == IDC_VECCONFIRMLABEL) {
      // The label's id must be one above that of its check box, since id - 1 is used to reach the
      // box.
      if (IsWindowEnabled(GetDlgItem(handle, id - 1))) ToggleOption(short(id - 1), id == IDC_VECSNAPLABEL ? VO_AUTOSNAP : VO_CONFIRM);
      return 1;
    }
  }
  LRESULT handled = TToolRibbon::wndProc(message, wParam, lParam);
  // The lock client is created in WM_CREATE but started only here, after the base class has
  // handled the message.
  if (message == UM_TOOLBOXINIT) {
    if (client) client->Start();
    return handled;
  }
  if (handled) return handled;
  switch (message) {
    case WM_CREATE:
      client.emplace(IDS_KIND_VECTORS, handle);
      ShowLayer();
      SendDlgItemMessage(handle, IDC_VECSNAP, BM_SETCHECK, (VectorToolOptions() & VO_AUTOSNAP) != 0, 0);
      SendDlgItemMessage(handle, IDC_VECCONFIRM, BM_SETCHECK, (VectorToolOptions() & VO_CONFIRM) != 0, 0);
      return 0;
    case WM_COMMAND:
      switch (wParam) {
        case IDC_VECCLOSE:
          OpenNavToolBoxes();
          return 1;
        case IDC_VECSAVE:
          SaveVectorLayers(FALSE);
          return 1;
        case IDC_VECSNAP:
          ToggleOption(IDC_VECSNAP, VO_AUTOSNAP);
          return 1;
        case IDC_VECCONFIRM:
          ToggleOption(IDC_VECCONFIRM, VO_CONFIRM);
          return 1;
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (main) SendMessage(main, WM_COMMAND, CM_LAYERSELECT, 0);
      return 0;
    case CTLN_LBUTTONDBLCLK:
      switch (wParam) {
        case IDC_VECLAYER:
          if (main) SendMessage(main, WM_COMMAND, CM_LAYERORDER, 0);
          return 1;
        case IDC_VECLINE:
        case IDC_VECBRUSH:
          // Without an active layer there is nothing to edit, so the double click is used up
          // without opening a dialog.
          if (!ActiveLayerEntry()) return 1;
          if (wParam == IDC_VECLINE) VectorAttributesCommand(main);
          else ActiveBrushCommand(main);
          // The dialog may have changed the layer's pen or brush, so both the samples and the map
          // are drawn again.
          ShowLayer();
          RedrawMap();
          return 1;
      }
      return 0;
    case CTLN_PAINT: {
      const PAINTSTRUCT* ps = reinterpret_cast<const PAINTSTRUCT*>(lParam);
      TLayer* layer = ActiveLayerEntry();
      if (!ps || !layer || (wParam != IDC_VECLINE && wParam != IDC_VECBRUSH)) return 0;
      RECT r;
      GetClientRect(GetDlgItem(handle, short(wParam)), &r);
      if (wParam == IDC_VECLINE) PaintLineSample(ps->hdc, r, *layer);
      else PaintBrushSample(ps->hdc, r, *layer);
      return 1;
    }
    case CTLN_MOUSEMOVE:
      switch (wParam) {
        case IDC_VECCLOSE:
        case IDC_VECLAYER:
        case IDC_VECLINE:
        case IDC_VECBRUSH:
        case IDC_VECSAVE:
        case IDC_VECSNAPLABEL:
        case IDC_VECCONFIRMLABEL:
          ShowControlHint(short(wParam));
          return 1;
      }
      return 0;
    case UM_LOCKTICK: {
      POINT p;
      GetCursorPos(&p);
      // A move along one axis only is not an operation of the user.
      if (client && p.x != lastCursor.x && p.y != lastCursor.y) {
        // The stored position changes only with a move that counts. From (100, 100) a move to
        // (140, 100) leaves it alone, and a later one to (140, 101) differs on both axes, resets
        // the idle time and is stored.
        lastCursor = p;
        client->ResetIdle();
      }
      return 0;
    }
    case UM_LOCKTIMEOUT: {
      SendToolCommand(6001);
      HWND close = GetDlgItem(handle, IDC_VECCLOSE);
      // Takes the same way out as the close button. Posting lets this handler return before the
      // closing starts.
      PostMessage(handle, WM_COMMAND, IDC_VECCLOSE, MAKELONG(WORD((UINT_PTR)close), 0xFFFF));
      return 0;
    }
    case UM_ACTIVELAYERCHANGED:
      ShowLayer();
      return 0;
  }
  return TToolBox::wndProc(message, wParam, lParam);
}

// The order matters: the layers are saved while the vector records are still locked, then the lock
// is given back, and the menus are updated only after the edit flag is cleared. Clearing
// openRibbon lets the command open the ribbon again.
short TVectorRibbon::Destroy() {
  if (client) client->Stop();
  SaveVectorLayers(FALSE);
  FreeVectorRecords();
  SetVectorEditOpen(FALSE);
  ClearPickType();
  if (GetMainWnd()) GetMainWnd()->EnableMenus(3);
  if (openRibbon == this) openRibbon = nullptr;
  return TToolRibbon::Destroy();
}

// --- the palette ---

TVectorToolPalette::TVectorToolPalette() : TToolPalette(0, MAKEINTRESOURCE(IDR_VECPALETTE)) { Open(); }

// The tools are members of the palette, so the pointers returned for them last only as long as the
// palette. Other ids, TOOL_DISPLACE among them, are left to the base class, which may have no tool
// for them.
TTool* TVectorToolPalette::GetTool(short id) {
  switch (id) {
    case TOOL_ACTIVELAYER:
      return &activeLayer;
    case TOOL_DIGITIZE:
      return &digitize;
    case TOOL_POLYGON:
      return &polygon;
    case TOOL_NODEINSERT:
      return &nodeInsert;
    case TOOL_CHAINFUSION:
      return &chainFusion;
  }
  return TToolPalette::GetTool(id);
}

TTool* TVectorToolPalette::GetTempTool(WORD key) {
  TTool* current = GetCurrentTool();
  short id = current ? current->Id() : 0;
  // Shift depends on the current tool: from digitizing it leads to the displace tool, from the
  // tools in the next test to the choice of the active layer. Control gives the scale tool for
  // each editing tool.
  if (key == VK_SHIFT && id == TOOL_DIGITIZE) return GetTool(TOOL_DISPLACE);
  if (key == VK_SHIFT && (id == TOOL_DISPLACE || (id >= TOOL_POLYGON && id <= TOOL_CHAINFUSION)))
    return &activeLayer;
  if (key == VK_CONTROL && IsEditTool(id)) return &ScaleTool();
  return TToolPalette::GetTempTool(key);
}

short TVectorToolPalette::EndTempTool(WORD key) {
  // While a temporary tool is in use the current tool is the temporary one, so the decision rests
  // on the tool put aside. The tests below mirror the keys accepted in GetTempTool.
  TTool* aside = SavedPaletteTool();
  short id = aside ? aside->Id() : 0;
  if (key == VK_SHIFT && IsEditTool(id) && id != TOOL_ACTIVELAYER) return 1;
  if (key == VK_CONTROL && IsEditTool(id)) return 1;
  return TToolPalette::EndTempTool(key);
}

LRESULT TVectorToolPalette::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT handled = TToolPalette::wndProc(message, wParam, lParam);
  if (message == UM_CURRENTITEMCHANGED) {
    const DWORD* addresses = reinterpret_cast<const DWORD*>(lParam);
    TInfoSet* set = GetInfoSet();
    // The address array is read only when wParam is 1 and the pointer is set. The button is then
    // enabled if that element is a polygon, chain or multichain, and disabled in every other case.
    BOOL removable = wParam == 1 && addresses && set &&
                     set->ElementMatches(addresses[0], IK_POLYGON | IK_CHAIN | IK_MULTICHAIN);
    EnableWindow(GetDlgItem(handle, 6411), removable);
    return 1;
  }
  if (handled) return handled;
  switch (message) {
    case WM_CREATE:
      // Tools not built in this edition keep their buttons disabled.
      for (short id : {short(TOOL_DISPLACE), short(TOOL_POLYGON)})
        EnableWindow(GetDlgItem(handle, id), GetTool(id) != 0);
      break;
    case WM_COMMAND:
      if (IsEditTool(short(wParam))) {
        TTool* tool = GetTool(short(wParam));
        // Choosing the tool already in use does not activate it again, and an id without a tool is
        // ignored. The command counts as handled either way.
        if (tool && GetCurrentTool() != tool) {
          SendToolCommand(WORD(wParam));
          SetCurrentTool(tool);
          tool->Activate();
        }
        return 1;
      }
      return 0;
    case CTLN_MOUSEMOVE:
      if (IsEditTool(short(wParam))) {
        ShowControlHint(short(wParam));
        return 1;
      }
      return 0;
  }
  return TToolBox::wndProc(message, wParam, lParam);
}

void CmVectorEdit(TAppWindow& app, LPARAM) {
  if (!UserDb.IsOpen() || openRibbon) return;
  // The lock comes before any change of state, so a refusal needs only a message and nothing has
  // to be undone.
  if (!LockVectorRecords('x')) {
    LockFailedMessage(IDS_KIND_VECTORS, 'x');
    return;
  }
  if (!VectorDisplayFlags(VD_SHOWN)) SetVectorDisplayFlags(VD_SHOWN, TRUE, TRUE);
  SetVectorEditOpen(TRUE);
  // Follows the change of the edit flag, as it does on every path that sets or clears it.
  app.EnableMenus(3);
  TToolBox* ribbon = new TVectorRibbon;
  // Without a window Destroy does not do the cleaning up, so the lock, the edit flag, the pick
  // type and the menus are put back here. Nothing has been edited yet, so there is nothing to
  // save.
  if (!IsWindow(ribbon->GetHandle())) {
    delete ribbon;
    FreeVectorRecords();
    SetVectorEditOpen(FALSE);
    ClearPickType();
    app.EnableMenus(3);
    return;
  }
  TToolBox* palette = new TVectorToolPalette;
  // A missing palette does not end the editing: the ribbon stays open and keeps the lock.
  if (!IsWindow(palette->GetHandle())) delete palette;
}
