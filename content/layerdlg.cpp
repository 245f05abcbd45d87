// The layer dialogs.
#include "layerdlg.h"

#include <cstring>

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "dbsvc.h"
#include "editmode.h"
#include "framewk.h"
#include "graphsel.h"
#include "layerint.h"
#include "layerlst.h"
#include "layersres.h"
#include "ordbox.h"
#include "pending.h"
#include "quorlib.h"
#include "vokmsg.h"
#include "vokres.h"

namespace {

HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }

// A dialog template may lack the control; then nothing happens.
void Enable(HWND dlg, int id, BOOL on) {
  if (HWND w = Item(dlg, id)) EnableWindow(w, on);
}

void RepaintMap() {
  if (CartoWnd && CartoWnd->GetHandle()) InvalidateRect(CartoWnd->GetHandle(), nullptr, TRUE);
}

// Message 79 with the kind "layers" (the record-type lock was refused).
void LockRefused() { LockFailedMessage(IDS_KIND_LAYERS, 'r'); }

// The order box's item: flag word, address, name.
struct TBoxItem {
  // 0x8000 marks a shown item and 0x4000 the active one. In the graphics layout the low byte also
  // carries the type id.
  WORD flags;
  // The layer's address in the layer layout, the type id in the graphics layout.
  DWORD data;
  char name[40];
};
// Unpacks the box's packed item: flags at byte 0, data at byte 2, name from byte 6. The fields are
// copied one by one so that the padding of TBoxItem does not matter. FALSE means there is no item
// at index.
BOOL ReadBoxItem(HWND box, short index, TBoxItem& item) {
  char buffer[6 + 40] = {};
  if (SendMessage(box, LB_GETTEXT, WPARAM(index), (LPARAM)buffer) == LB_ERR) return FALSE;
  std::memcpy(&item.flags, buffer, 2);
  std::memcpy(&item.data, buffer + 2, 4);
  lstrcpyn(item.name, buffer + 6, sizeof item.name);
  return TRUE;
}

// The position in the combo box is the thickness minus 1, so the entries must stay consecutive
// from 1.
const char* const Thicknesses[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                   "11", "12", "13", "14", "15"};

}  // namespace

// --- Layout - Graphics ---

TGraphicLayoutDlg::TGraphicLayoutDlg(HWND owner) { Execute(owner, MAKEINTRESOURCE(IDD_GRAPHICLAYOUT), 0); }

// Fills the box with the two graphic types in their present order, taking the names from a
// resource of two 16-byte rows: a 2-byte type id, then 14 bytes of name. A missing resource, type
// or row gives FALSE, and the caller then closes the dialog.
BOOL TGraphicLayoutDlg::Init() {
  HRSRC res = FindResource(hInst, MAKEINTRESOURCE(IDR_GRAPHICTYPES), RT_RCDATA);
  HGLOBAL block = res ? LoadResource(hInst, res) : 0;
  const BYTE* rows = block ? static_cast<const BYTE*>(LockResource(block)) : nullptr;
  BOOL ok = rows != nullptr;
  // initial keeps the order at opening; Accept compares the box with it to detect a reordering.
  ListGraphicTypes(initial);
  HWND box = Item(handle, IDC_LAYERLIST);
  short pick = PickTypeId();
  for (int i = 0; ok && i < 2; ++i) {
    TGraphicSelect* type = initial[i] == -1 ? nullptr : FindGraphicType(initial[i]);
    const BYTE* row = nullptr;
    for (int r = 0; type && r < 2; ++r) {
      WORD id;
      std::memcpy(&id, rows + 16 * r, 2);
      if (id == WORD(initial[i])) row = rows + 16 * r;
    }
    if (!type || !row) {
      ok = FALSE;
      break;
    }
    char item[6 + 15] = {};
    // The type id shares the word with the marks: id 3, visible and picked, becomes 0xC003, and
    // Accept gets 3 back with the mask 0xFF.
    WORD flags = WORD(initial[i]);
    if (type->IsVisible(TRUE)) flags |= 0x8000;
    if (pick == initial[i]) flags |= 0x4000;
    std::memcpy(item, &flags, 2);
    DWORD data = DWORD(initial[i]);
    std::memcpy(item + 2, &data, 4);
    // The item is one byte longer than the 14 copied here and starts zeroed, so the name is
    // terminated even when it fills its row.
    std::memcpy(item + 6, row + 2, 14);
    SendMessage(box, LB_ADDSTRING, 0, (LPARAM)item);
  }
  // The loop leaves with break rather than return, so the resource is released on failure as well.
  if (block) {
    UnlockResource(block);
    FreeResource(block);
  }
  return ok;
}

// Reads order and visibility back from the box and applies only the differences. The new order is
// set before any type is shown or hidden.
void TGraphicLayoutDlg::Accept() {
  HWND box = Item(handle, IDC_LAYERLIST);
  // The third entry stays -1 after the two type ids.
  short ids[3] = {-1, -1, -1};
  BOOL shownNow[2] = {FALSE, FALSE};
  BOOL reordered = FALSE;
  for (short i = 0; i < 2; ++i) {
    TBoxItem item;
    if (!ReadBoxItem(box, i, item)) break;
    ids[i] = short(item.flags & 0xFF);
    shownNow[i] = (item.flags & 0x8000) != 0;
    if (ids[i] != initial[i]) reordered = TRUE;
  }
  if (reordered && CurrentLayerList()) CurrentLayerList()->SetTypeOrder(ids);
  BOOL shown = FALSE;
  for (short i = 0; i < 2; ++i) {
    TGraphicSelect* type = FindGraphicType(ids[i]);
    if (type && type->IsVisible(TRUE) != shownNow[i]) {
      type->Show(shownNow[i]);
      shown = TRUE;
    }
  }
  // The explicit repaint is made only for a pure reordering, when no type's visibility was
  // switched.
  if (reordered && !shown) LayerMapRepaint();
}

LRESULT TGraphicLayoutDlg::wndProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (!Init()) {
        // Result 255 tells a failed setup apart from OK (1) and Cancel (0).
        EndDialog(handle, 255);
        return TRUE;
      }
      CenterOnScreen();
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          Accept();
          EndDialog(handle, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(handle, 0);
          return TRUE;
        case IDC_LAYERHELP:
          MessageBeep(0);
          return TRUE;
      }
      return TRUE;
  }
  return FALSE;
}

// --- Layout - Layers ---

TLayoutLayersDlg::TLayoutLayersDlg(HWND owner) : list(UserDb.LayerList()) {
  Execute(owner, MAKEINTRESOURCE(IDD_LAYOUTLAYERS), 0);
}

// Activation is offered only for an item that is shown and not yet active. With no selection
// LB_GETCURSEL gives -1, and the button is disabled.
void TLayoutLayersDlg::UpdateActivate() {
  HWND box = Item(handle, IDC_LAYERLIST);
  short current = short(SendMessage(box, LB_GETCURSEL, 0, 0));
  TBoxItem item;
  BOOL on = current >= 0 && ReadBoxItem(box, current, item) && (item.flags & 0x8000) &&
            !(item.flags & 0x4000);
  Enable(handle, IDC_ACTIVATE, on);
}

// Moves the active mark to the item at index and makes its layer active in the list at once,
// before OK; Cancel has to take that back. With alsoShow a hidden item is shown as well, its flags
// going from 0 to 0xC000.
void TLayoutLayersDlg::Activate(short index, BOOL alsoShow) {
  HWND box = Item(handle, IDC_LAYERLIST);
  TBoxItem item;
  if (index < 0 || !ReadBoxItem(box, index, item)) return;
  // The previous active item loses only 0x4000; the mask keeps its shown mark.
  if (activeItem >= 0 && activeItem != index) {
    WORD old = WORD(SendMessage(box, OBM_GETMARK, WPARAM(activeItem), 0));
    SendMessage(box, OBM_SETMARK, WPARAM(activeItem), MAKELPARAM(old & 0x8000, 0));
  }
  WORD flags = WORD((item.flags & 0x8000) | 0x4000 | (alsoShow ? 0x8000 : 0));
  SendMessage(box, OBM_SETMARK, WPARAM(index), MAKELPARAM(flags, 0));
  activeItem = index;
  list.SetActive(item.data);
  SetDlgItemText(handle, IDC_ACTIVENAME, item.name);
  // The item just activated is now the active one, so the button has no further use until the
  // selection moves.
  Enable(handle, IDC_ACTIVATE, FALSE);
}

// Takes over order and marks from the box first, since the active layer and the change test below
// are read from the list.
void TLayoutLayersDlg::Accept() {
  list.ReadListBox(Item(handle, IDC_LAYERLIST));
  DWORD active = list.ActiveLayerDba();
  short index = FindLayer(active);
  // The table keeps its own active index, which must follow the list; an address not found in the
  // table leaves the index alone.
  if (index >= 0) ActiveLayerIndexRef() = index;
  // A changed selection goes through a reload cycle; otherwise a repaint of the map is enough.
  if (list.SelectionChanged()) list.Cycle(CY_RELOAD);
  else RepaintMap();
  if (active != activeAtOpen) TellRibbonActiveLayer();
}

LRESULT TLayoutLayersDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND box = Item(handle, IDC_LAYERLIST);
      activeItem = list.FillListBox(box);
      // Remembered for two uses: Cancel restores it, and Accept informs the ribbon only if the
      // active layer differs from it.
      activeAtOpen = list.ActiveLayerDba();
      if (activeItem >= 0) SendMessage(box, LB_SETCURSEL, WPARAM(activeItem), 0);
      SetDlgItemText(handle, IDC_ACTIVENAME, list.LayerName(activeAtOpen));
      UpdateActivate();
      CenterOnScreen();
      return TRUE;
    }
    case WM_COMMAND: {
      // The whole wParam is the control id and the high word of lParam the notification code, the
      // 16-bit Windows packing of WM_COMMAND, which the other dialogs here use too.
      WORD code = HIWORD(lParam);
      switch (wParam) {
        case IDC_LAYERLIST:
          if (code == 1 || code == 2) UpdateActivate();
          // This notification activates the current item and shows it if it was hidden, whereas
          // the Activate button works only on items already shown.
          if (code == 4) {
            short current = short(SendMessage(Item(handle, IDC_LAYERLIST), LB_GETCURSEL, 0, 0));
            if (current >= 0 && current != activeItem) Activate(current, TRUE);
          }
          return TRUE;
        case IDC_ACTIVATE:
          Activate(short(SendMessage(Item(handle, IDC_LAYERLIST), LB_GETCURSEL, 0, 0)), FALSE);
          return TRUE;
        case IDOK:
          Accept();
          EndDialog(handle, 1);
          return TRUE;
        case IDCANCEL:
          // Activate has already changed the list, so leaving without OK must set the earlier
          // layer active again.
          list.SetActive(activeAtOpen);
          EndDialog(handle, 2);
          return TRUE;
        case IDC_LAYERHELP:
          MessageBeep(0);
          return TRUE;
      }
      return TRUE;
    }
  }
  return FALSE;
}

// --- Select - Layers ---

TSelectLayersDlg::TSelectLayersDlg(HWND owner) {
  // The read lock on the layer record type is held for as long as the dialog runs and freed after
  // Execute. If it is refused, no dialog appears and the result is -1.
  if (VsRecLock(LAYER, 'r', UserDb.Area(), UserDb.DbNumber()) != 0) {
    LockRefused();
    result = -1;
    return;
  }
  Execute(owner, MAKEINTRESOURCE(IDD_SELECTLAYERS), 0);
  (void)VsRecFree(LAYER, UserDb.Area(), UserDb.DbNumber());
}

// Puts all layer names into the left list, then takes out those already in the table. The active
// layer goes into neither list: its name is kept in activeName and shown on its own, so Move
// cannot unselect it.
void TSelectLayersDlg::Fill() {
  HWND from = Item(handle, IDC_LAYERLIST), to = Item(handle, IDC_SELECTEDLIST);
  BOOL any = FALSE;
  for (int r = FirstLayerByName(UserDb); r == 0; r = NextLayerByName(UserDb)) {
    char name[LAYER_NAMELEN + 1];
    LayerNameKey(UserDb, name);
    SendMessage(from, LB_ADDSTRING, 0, (LPARAM)name);
    any = TRUE;
  }
  TLayer* active = ActiveLayer();
  for (WORD i = 0; i < LayerCount(); ++i) {
    TLayer* l = LayerAt(short(i));
    if (!l || l->IsDeleted()) continue;
    LRESULT at = SendMessage(from, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)l->name);
    if (at != LB_ERR) SendMessage(from, LB_DELETESTRING, WPARAM(at), 0);
    // Both pointers refer to elements of the same table, so comparing them identifies the active
    // layer.
    if (l == active) lstrcpy(activeName, l->name);
    else SendMessage(to, LB_ADDSTRING, 0, (LPARAM)l->name);
  }
  SetDlgItemText(handle, IDC_ACTIVENAME, activeName);
  if (!any) Enable(handle, IDOK, FALSE);
}

// Moves the selected names between the two lists, in either direction.
void TSelectLayersDlg::Move(short fromId, short toId) {
  HWND from = Item(handle, fromId), to = Item(handle, toId);
  // Runs from the last item down because deleting an item shifts those after it: with 2 and 5
  // selected, 5 goes first and 2 keeps its index.
  for (short i = short(SendMessage(from, LB_GETCOUNT, 0, 0)); i-- > 0;) {
    if (SendMessage(from, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
    char name[LAYER_NAMELEN + 1] = "";
    SendMessage(from, LB_GETTEXT, WPARAM(i), (LPARAM)name);
    SendMessage(from, LB_DELETESTRING, WPARAM(i), 0);
    SendMessage(to, LB_ADDSTRING, 0, (LPARAM)name);
  }
  UpdateButtons();
}

// Each move button follows the selection in its source list, and OK needs an active layer or at
// least one selected name.
void TSelectLayersDlg::UpdateButtons() {
  HWND focus = GetFocus();
  for (short id : {IDC_LAYERLIST, IDC_SELECTEDLIST}) {
    short button = id == IDC_LAYERLIST ? IDC_MOVETOSELECTED : IDC_MOVETOUNSELECTED;
    BOOL on = SendMessage(Item(handle, id), LB_GETSELCOUNT, 0, 0) > 0;
    // The focus moves to the list before the button is disabled; otherwise it would stay on a
    // disabled window and the keyboard would stop working.
    if (!on && focus == Item(handle, button)) SetFocus(Item(handle, id));
    Enable(handle, button, on);
  }
  BOOL ok = activeName[0] || SendMessage(Item(handle, IDC_SELECTEDLIST), LB_GETCOUNT, 0, 0) > 0;
  Enable(handle, IDOK, ok);
}

// Rebuilds the table from the names in the dialog, active layer first, then brings the layer list
// and its selectors into line. The names serve as keys because freeing the table destroys the old
// elements.
void TSelectLayersDlg::Accept() {
  FreeLayerTable();
  if (activeName[0]) {
    TLayer l;
    // A name no longer found yields address 0, which ReadLayer rejects, so that layer is left out.
    if (ReadLayer(UserDb, FindLayerByName(UserDb, activeName), l)) ActiveLayerIndexRef() = AppendLayer(l);
  }
  HWND to = Item(handle, IDC_SELECTEDLIST);
  short last = -1;
  for (short i = 0, n = short(SendMessage(to, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    char name[LAYER_NAMELEN + 1] = "";
    SendMessage(to, LB_GETTEXT, WPARAM(i), (LPARAM)name);
    TLayer l;
    if (ReadLayer(UserDb, FindLayerByName(UserDb, name), l)) last = AppendLayer(l);
  }
  // Freeing the table reset the index to -1. If no active layer was put back, the last one
  // appended takes its place.
  if (ActiveLayerIndexRef() < 0) ActiveLayerIndexRef() = last;
  TLayerList& list = UserDb.LayerList();
  list.Rebuild();
  // Set after Rebuild and before the selectors are built, so that they are built with the active
  // layer known.
  if (TLayer* active = ActiveLayer()) list.SetActive(active->address);
  list.BuildSelectors(TRUE);
}

LRESULT TSelectLayersDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Fill();
      UpdateButtons();
      CenterOnScreen();
      return TRUE;
    case WM_COMMAND: {
      WORD code = HIWORD(lParam);
      switch (wParam) {
        case IDC_LAYERLIST:
        case IDC_SELECTEDLIST:
          if (code == LBN_SELCHANGE) UpdateButtons();
          if (code == LBN_DBLCLK) {
            short button = wParam == IDC_LAYERLIST ? IDC_MOVETOSELECTED : IDC_MOVETOUNSELECTED;
            // A double click takes the same path as the button and is ignored while the button is
            // disabled.
            if (IsWindowEnabled(Item(handle, button))) SendMessage(handle, WM_COMMAND, button, 0);
          }
          return TRUE;
        case IDC_MOVETOSELECTED:
          Move(IDC_LAYERLIST, IDC_SELECTEDLIST);
          return TRUE;
        case IDC_MOVETOUNSELECTED:
          Move(IDC_SELECTEDLIST, IDC_LAYERLIST);
          return TRUE;
        case IDOK:
          Accept();
          EndDialog(handle, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(handle, 2);
          return TRUE;
        case IDC_LAYERHELP:
          MessageBeep(0);
          return TRUE;
      }
      return TRUE;
    }
  }
  return FALSE;
}

// --- Brush Selection ---

TBrushDlg::TBrushDlg(HWND owner, TLayer& target, BOOL write) : target(target), noWrite(!write) {
  // Only a dialog that writes to the base needs the exclusive lock on the record type. If it is
  // refused, the dialog does not run, target is untouched and the result is -1.
  if (write && VsRecLock(LAYER, 'x', UserDb.Area(), UserDb.DbNumber()) != 0) {
    LockRefused();
    result = -1;
    return;
  }
  // Editing happens on a copy, so Cancel needs no undo; target changes only on OK.
  work = target;
  Execute(owner, MAKEINTRESOURCE(IDD_BRUSH), 0);
}

// Cells 0 and 1 are hollow and solid, cells 2 to 7 the six hatches, so cell 5 is hatch 3. Other
// cells give FALSE and leave the outputs unset. BrushCell is the inverse, and both must change
// together.
BOOL TBrushDlg::CellBrush(short cell, short* kind, short* hatch) {
  if (cell < 0 || cell > 7) return FALSE;
  *kind = cell == 0 ? LK_HOLLOW : cell == 1 ? LK_SOLID : LK_HATCHED;
  *hatch = cell >= 2 ? short(cell - 2) : 0;
  return TRUE;
}

short TBrushDlg::BrushCell(const TLayer& l) {
  if (l.brushKind == LK_HOLLOW) return 0;
  if (l.brushKind == LK_SOLID) return 1;
  return short(2 + l.hatch);
}

// Draws a 4 by 4 grid numbered down the columns: cell 6 is in column 1, row 2. Cells 8 to 15 are
// plain grey and cannot be chosen. The hit test in wndProc relies on the same numbering.
void TBrushDlg::PaintGrid(HDC dc) {
  RECT rc;
  GetClientRect(Item(handle, IDC_BRUSHGRID), &rc);
  int w = (rc.right - rc.left) / 4, h = (rc.bottom - rc.top) / 4;
  // Background mode and colour decide how the gaps between hatch lines are filled, so the cells
  // preview the current settings. The old values are put back at the end.
  int bk = SetBkMode(dc, work.bkMode);
  COLORREF back = SetBkColor(dc, work.BrushBackColor());
  for (short cell = 0; cell < 16; ++cell) {
    RECT c = {(cell / 4) * w, (cell % 4) * h, (cell / 4 + 1) * w, (cell % 4 + 1) * h};
    HBRUSH brush;
    if (cell == 0) brush = CreateSolidBrush(RGB(255, 255, 255));
    else if (cell == 1) brush = CreateSolidBrush(work.BrushColor());
    else if (cell < 8) brush = CreateHatchBrush(cell - 2, work.BrushColor());
    else brush = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &c, brush);
    DeleteObject(brush);
    if (cell == BrushCell(work)) InvertRect(dc, &c);
  }
  SetBkColor(dc, back);
  SetBkMode(dc, bk);
}

void TBrushDlg::PaintSwatch(WORD id, HDC dc) {
  RECT rc;
  GetClientRect(Item(handle, id), &rc);
  HBRUSH brush = CreateSolidBrush(id == IDC_FORESWATCH ? work.BrushColor() : work.BrushBackColor());
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// Selects which of the two brush colours the colour selector edits; UM_COLORCHANGED reads the
// foreground flag to store the colour in the right one.
void TBrushDlg::Choose(BOOL fore) {
  foreground = fore;
  CheckRadioButton(handle, IDC_FOREGROUND, IDC_BACKGROUNDCOL, fore ? IDC_FOREGROUND : IDC_BACKGROUNDCOL);
  selector.ShowColor(fore ? work.BrushColor() : work.BrushBackColor(), TRUE);
}

LRESULT TBrushDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(handle, IDC_TRANSPARENT, IDC_OPAQUE,
                       work.bkMode == OPAQUE ? IDC_OPAQUE : IDC_TRANSPARENT);
      Choose(TRUE);
      CenterOnScreen();
      return TRUE;
    case CTLN_PAINT: {
      const PAINTSTRUCT* ps = reinterpret_cast<const PAINTSTRUCT*>(lParam);
      if (!ps) return TRUE;
      HDC dc = ps->hdc;
      if (wParam == IDC_BRUSHGRID) PaintGrid(dc);
      else if (wParam == IDC_FORESWATCH || wParam == IDC_BACKSWATCH) PaintSwatch(WORD(wParam), dc);
      else if (wParam == 339) selector.DrawSwatches(339, &dc);
      return TRUE;
    }
    case CTLN_LBUTTONDOWN: {
      HWND control = (HWND)(UINT_PTR)wParam;
      POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      if (control == Item(handle, IDC_BRUSHGRID)) {
        RECT rc;
        GetClientRect(control, &rc);
        int w = rc.right / 4, h = rc.bottom / 4;
        short kind, hatch;
        // Turns the click into a cell by column times 4 plus row: with 20-pixel cells, point (25,
        // 45) gives 1 * 4 + 2 = 6, which is hatch 4. The size test prevents a division by zero in
        // a tiny control.
        if (w > 0 && h > 0 && CellBrush(short((p.x / w) * 4 + p.y / h), &kind, &hatch)) {
          work.brushKind = kind;
          work.hatch = hatch;
          InvalidateRect(control, nullptr, FALSE);
        }
      } else if (control == Item(handle, 339)) {
        selector.OnSwatchClick(control, p);
      }
      return TRUE;
    }
    case WM_VSCROLL:
      selector.OnSpin(short(wParam), lParam);
      return TRUE;
    case UM_COLORCHANGED:
      if (foreground) work.SetBrushColor(selector.Color());
      else work.SetBrushBackColor(selector.Color());
      // The grid is redrawn too, because its cells are painted with both colours.
      for (int id : {IDC_FORESWATCH, IDC_BACKSWATCH, IDC_BRUSHGRID})
        InvalidateRect(Item(handle, id), nullptr, FALSE);
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDC_TRANSPARENT:
        case IDC_OPAQUE:
          work.bkMode = wParam == IDC_OPAQUE ? OPAQUE : TRANSPARENT;
          InvalidateRect(Item(handle, IDC_BRUSHGRID), nullptr, FALSE);
          return TRUE;
        case IDC_FOREGROUND:
        case IDC_BACKGROUNDCOL:
          Choose(wParam == IDC_FOREGROUND);
          return TRUE;
        case 333:
        case 334:
        case 335:
          selector.OnEditNotify(short(HIWORD(lParam)));
          return TRUE;
        case IDOK:
          // With noWrite the record is left alone and the choice goes back only through target.
          if (!noWrite) {
            WriteLayerBrush(UserDb, target.address, work);
            TellRibbonActiveLayer();
          }
          target = work;
          EndDialog(handle, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(handle, 2);
          return TRUE;
        case IDC_LAYERHELP:
          MessageBeep(0);
          return TRUE;
      }
      return TRUE;
  }
  return FALSE;
}

// --- the style controls of 122 and 144 ---

void TLayerStyleDlg::InitStyleControls() {
  HWND styles = Item(handle, IDC_LINESTYLE);
  RECT rc;
  GetClientRect(styles, &rc);
  // Each of the five styles gets a fifth of the list's height, but at least 1 pixel.
  SendMessage(styles, LB_SETITEMHEIGHT, 0, MAKELPARAM(rc.bottom / 5 > 0 ? rc.bottom / 5 : 1, 0));
  // The value added is the style number itself, not a text. Added in order, each item's index
  // equals its Windows pen style, on which DrawStyleItem and StyleCommand rely.
  for (int i = 0; i < 5; ++i) SendMessage(styles, LB_ADDSTRING, 0, (LPARAM)i);
  HWND thickness = Item(handle, IDC_THICKNESS);
  for (const char* t : Thicknesses) SendMessage(thickness, CB_ADDSTRING, 0, (LPARAM)t);
}

// Brings the controls into line with edited. Setting a selection by message sends no change
// notification, so this does not come back through StyleCommand.
void TLayerStyleDlg::ShowStyle() {
  SendMessage(Item(handle, IDC_LINESTYLE), LB_SETCURSEL, edited.lineStyle, 0);
  // Thickness 2 selects entry 1. A thickness without an entry, such as 0, clears the selection.
  SendMessage(Item(handle, IDC_THICKNESS), CB_SETCURSEL, WPARAM(edited.thickness - 1), 0);
  // Other line styles are drawn 1 pixel wide, so thickness matters only for the solid one.
  Enable(handle, IDC_THICKNESS, edited.lineStyle == PS_SOLID);
  selector.ShowColor(edited.PenColor(), TRUE);
  InvalidateRect(Item(handle, IDC_LINESAMPLE), nullptr, TRUE);
  // The pattern sample is optional: not each dialog sharing these controls needs to have it.
  if (HWND p = Item(handle, IDC_PATTERNSAMPLE)) InvalidateRect(p, nullptr, TRUE);
}

void TLayerStyleDlg::DrawStyleItem(const DRAWITEMSTRUCT* d) {
  // Windows sends item -1 when an empty list gets the focus; there is no style to draw then.
  if (!d || d->itemID == UINT(-1)) return;
  BOOL selected = (d->itemState & ODS_SELECTED) != 0;
  COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(192, 192, 192);
  COLORREF line = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(d->hDC, &d->rcItem, brush);
  DeleteObject(brush);
  // The item index serves directly as the pen style. Width 1 is required, as Windows draws wider
  // pens of the dashed and dotted styles solid.
  HPEN pen = CreatePen(int(d->itemID), 1, line);
  HGDIOBJ old = SelectObject(d->hDC, pen);
  int y = (d->rcItem.top + d->rcItem.bottom) / 2;
  int bk = SetBkMode(d->hDC, TRANSPARENT);
  MoveTo(d->hDC, d->rcItem.left + 5, y);
  LineTo(d->hDC, d->rcItem.right - 5, y);
  SetBkMode(d->hDC, bk);
  SelectObject(d->hDC, old);
  DeleteObject(pen);
  // Frames the item with every second pixel. Selected without focus, the dots have the
  // background's colour and vanish; with focus they get its complement, so a highlight of 0x800000
  // gives dots of 0x7FFFFF.
  if (d->itemState & ODS_FOCUS || selected) {
    COLORREF dots;
    if (selected && (d->itemState & ODS_FOCUS)) dots = GetSysColor(COLOR_HIGHLIGHT) ^ 0xFFFFFF;
    else if (selected) dots = GetSysColor(COLOR_HIGHLIGHT);
    else dots = RGB(128, 128, 128);
    const RECT& r = d->rcItem;
    for (int x = r.left; x < r.right; x += 2) {
      SetPixel(d->hDC, x, r.top, dots);
      SetPixel(d->hDC, x, r.bottom - 1, dots);
    }
    for (int yy = r.top; yy < r.bottom; yy += 2) {
      SetPixel(d->hDC, r.left, yy, dots);
      SetPixel(d->hDC, r.right - 1, yy, dots);
    }
  }
}

// Draws a line with the edited pen, on light grey or, if the box is checked, on the map window's
// video background.
void TLayerStyleDlg::PaintLineSample(HDC dc, HWND sample) {
  RECT rc;
  GetClientRect(sample, &rc);
  if (!IsDlgButtonChecked(handle, IDC_VIDEOBACK)) FillRect(dc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
  else if (CartoWnd) CartoWnd->PaintVideoBackground(dc, sample, 1);
  HPEN pen = CreatePen(edited.lineStyle, edited.PenWidth(), edited.PenColor());
  HGDIOBJ old = SelectObject(dc, pen);
  int bk = SetBkMode(dc, TRANSPARENT);
  int y = rc.bottom / 2;
  MoveTo(dc, 10, y);
  LineTo(dc, rc.right - 10, y);
  SetBkMode(dc, bk);
  // The pen must be selected out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TLayerStyleDlg::PaintPatternSample(HDC dc, HWND sample) {
  RECT rc;
  GetClientRect(sample, &rc);
  // The video background can show through only a transparent brush, so an opaque one is previewed
  // on grey.
  if (IsDlgButtonChecked(handle, IDC_VIDEOBACK) && edited.bkMode == TRANSPARENT && CartoWnd)
    CartoWnd->PaintVideoBackground(dc, sample, 1);
  else FillRect(dc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
  // The brush kinds have the values of the Windows brush styles, so no conversion is needed here.
  LOGBRUSH lb = {UINT(edited.brushKind), edited.BrushColor(), UINT_PTR(edited.hatch)};
  HBRUSH brush = CreateBrushIndirect(&lb);
  int bk = SetBkMode(dc, edited.bkMode);
  COLORREF back = SetBkColor(dc, edited.BrushBackColor());
  RECT inner = {rc.left + 2, rc.top + 2, rc.right - 3, rc.bottom - 3};
  FillRect(dc, &inner, brush);
  SetBkColor(dc, back);
  SetBkMode(dc, bk);
  DeleteObject(brush);
}

// TRUE means that line style or thickness in edited has changed. Colour edits return FALSE because
// the pen colour is taken over later, on UM_COLORCHANGED.
BOOL TLayerStyleDlg::StyleCommand(WORD id, WORD code) {
  switch (id) {
    case IDC_LINESTYLE:
      if (code != LBN_SELCHANGE) return FALSE;
      edited.lineStyle = BYTE(SendMessage(Item(handle, IDC_LINESTYLE), LB_GETCURSEL, 0, 0));
      Enable(handle, IDC_THICKNESS, edited.lineStyle == PS_SOLID);
      InvalidateRect(Item(handle, IDC_LINESAMPLE), nullptr, TRUE);
      return TRUE;
    case IDC_THICKNESS:
      if (code != CBN_SELCHANGE) return FALSE;
      // Reverses the offset used by ShowStyle: entry 0 is thickness 1.
      edited.thickness = BYTE(SendMessage(Item(handle, IDC_THICKNESS), CB_GETCURSEL, 0, 0) + 1);
      InvalidateRect(Item(handle, IDC_LINESAMPLE), nullptr, TRUE);
      return TRUE;
    case 333:
    case 334:
    case 335:
      selector.OnEditNotify(short(code));
      return FALSE;
    case IDC_VIDEOBACK:
      InvalidateRect(Item(handle, IDC_LINESAMPLE), nullptr, TRUE);
      if (HWND p = Item(handle, IDC_PATTERNSAMPLE)) InvalidateRect(p, nullptr, TRUE);
      return FALSE;
  }
  return FALSE;
}

// Handles the drawing, swatch and spin messages common to the style dialogs. A derived wndProc
// calls it first and goes on only when it returns FALSE, as it does for WM_INITDIALOG, WM_COMMAND
// and UM_COLORCHANGED.
BOOL TLayerStyleDlg::StyleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      DrawStyleItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case CTLN_PAINT: {
      const PAINTSTRUCT* ps = reinterpret_cast<const PAINTSTRUCT*>(lParam);
      if (!ps) return TRUE;
      HDC dc = ps->hdc;
      if (wParam == IDC_LINESAMPLE) PaintLineSample(dc, Item(handle, IDC_LINESAMPLE));
      else if (wParam == IDC_PATTERNSAMPLE) PaintPatternSample(dc, Item(handle, IDC_PATTERNSAMPLE));
      else if (wParam == 339) selector.DrawSwatches(339, &dc);
      return TRUE;
    }
    case CTLN_LBUTTONDOWN:
      if ((HWND)(UINT_PTR)wParam == Item(handle, 339))
        selector.OnSwatchClick(Item(handle, 339), POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      return TRUE;
    case WM_VSCROLL:
      selector.OnSpin(short(wParam), lParam);
      return TRUE;
  }
  return FALSE;
}

// --- Attributes - Vectors ---

TVectorAttributesDlg::TVectorAttributesDlg(HWND owner) {
  TLayer* active = ActiveLayer();
  // Editing needs the base open in mode 'x' and an active layer; otherwise it beeps and the result
  // is -1 without a dialog.
  if (UserDb.OpenMode() != 'x' || !active) {
    MessageBeep(0);
    result = -1;
    return;
  }
  // reference is the state to compare with and restore, edited the working copy; the table's layer
  // stays unchanged until Save succeeds.
  reference = *active;
  edited = *active;
  Execute(owner, MAKEINTRESOURCE(IDD_VECTORATTR), 0);
  if (result == 1) RepaintMap();
}

// Returns whether the notes carry a change, which may also stem from an earlier call, since the
// same notes object is kept for the dialog's lifetime.
BOOL TLayerStyleDlg::EditNotes(BOOL readOnly) {
  notes.Edit(handle, edited.address, readOnly);
  return notes.IsChanged();
}

// Has to follow each edit: OK and Restore are enabled only while style or notes differ from the
// reference.
void TVectorAttributesDlg::Changed() {
  BOOL changed = !edited.SameStyle(reference) || notes.IsChanged();
  Enable(handle, IDOK, changed);
  Enable(handle, IDC_RESTORE, changed);
}

// Without a change it succeeds and starts no transaction. FALSE means the engine refused; the
// callers then leave the dialog open with the edits intact.
BOOL TVectorAttributesDlg::Save() {
  if (edited.SameStyle(reference) && !notes.IsChanged()) return TRUE;
  if (ModifyLayer(UserDb, edited.address, edited, &notes) != 0) return FALSE;
  // The table holds its own copy of the layer, so it is updated once the record is stored.
  if (TLayer* active = ActiveLayer()) *active = edited;
  return TRUE;
}

LRESULT TVectorAttributesDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (StyleMessage(message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      InitStyleControls();
      ShowStyle();
      Changed();
      CenterOnScreen();
      return TRUE;
    case UM_COLORCHANGED:
      edited.SetPenColor(selector.Color());
      InvalidateRect(Item(handle, IDC_LINESAMPLE), nullptr, TRUE);
      Changed();
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          if (Save()) EndDialog(handle, 1);
          return TRUE;
        case IDCANCEL:
          // A changed style brings up a question: Cancel returns to the dialog, Yes saves and
          // closes only if that succeeds, and another answer closes without saving.
          if (!edited.SameStyle(reference)) {
            int answer = AskSaveChanges();
            if (answer == IDCANCEL) return TRUE;
            if (answer == IDYES) {
              if (Save()) EndDialog(handle, 1);
              return TRUE;
            }
          }
          EndDialog(handle, 2);
          return TRUE;
        case IDC_RESTORE: {
          TLayer stored;
          // Prefers the record as it is stored now. If it cannot be read, the copy made at opening
          // serves instead.
          if (ReadLayer(UserDb, reference.address, stored)) reference = stored;
          edited = reference;
          ShowStyle();
          Changed();
          return TRUE;
        }
        case IDC_NOTES:
          EditNotes(FALSE);
          Changed();
          return TRUE;
        // The remaining controls all end in Changed, so the result of StyleCommand is not needed
        // here.
        default:
          StyleCommand(WORD(wParam), HIWORD(lParam));
          Changed();
          return TRUE;
      }
  }
  return FALSE;
}

// --- commands ---

void LayerSelectCommand(HWND owner) { TSelectLayersDlg dialog(owner); }
// These dialogs run inside their constructors, so declaring the object is the whole command.
void LayerOrderCommand(HWND owner) { TLayoutLayersDlg dialog(owner); }
void GraphicLayoutCommand(HWND owner) { TGraphicLayoutDlg dialog(owner); }
void VectorAttributesCommand(HWND owner) { TVectorAttributesDlg dialog(owner); }

void ActiveBrushCommand(HWND owner) {
  TLayer* active = ActiveLayer();
  if (!active) {
    MessageBeep(0);
    return;
  }
  // The dialog gets the table's own element by reference, so OK changes the active layer in place.
  // The map is repainted for result 1 only, not after Cancel (2) or a refused lock (-1).
  TBrushDlg dialog(owner, *active, TRUE);
  if (dialog.GetResult() == 1) RepaintMap();
}
