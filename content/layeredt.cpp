// "Edit - Layers" (122): the Add / Modify / Remove dialog of the layers.
#include <cstring>

#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "dbsvc.h"
#include "editmode.h"
#include "framewk.h"
#include "layerdlg.h"
#include "layerlst.h"
#include "layersres.h"
#include "pending.h"
#include "quorlib.h"
#include "layerint.h"
#include "vokmsg.h"
#include "vokres.h"

namespace {

// Runs the layer dialog as an edit of two copies: reference holds the layer as loaded, edited
// holds what the controls show, and Changed() compares them to enable the buttons. LoadSelection()
// or SelectEntry() fills both copies, and ShowLayer() puts them on screen. Accept() writes to the
// user base at once, according to the mode, and notes the kind of change in changes. After the
// dialog ends, End() uses those bits to bring the layer list, the graphic objects, the map and the
// ribbon up to date. A read lock on the layers is held from before the dialog until End().
enum { ModeAdd = 0, ModeModify = 1, ModeRemove = 2 };

HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
void Enable(HWND dlg, int id, BOOL on) {
  if (HWND w = Item(dlg, id)) EnableWindow(w, on);
}

// The loaded format takes up to three strings; those not given are empty.
int Show(UINT id, UINT style, LPCSTR a = "", LPCSTR b = "", LPCSTR c = "") {
  char format[160], text[300], caption[40];
  LoadString(hInst, id, format, sizeof format);
  wsprintf(text, format, a, b, c);
  LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
  return DbMessageBox(0, text, caption, style);
}

BOOL SameText(LPCSTR a, LPCSTR b) {
  // Works on upper-cased copies, so the caller's names stay unchanged: "Road" and "ROAD" are the
  // same.
  char x[LAYER_NAMELEN + 1], y[LAYER_NAMELEN + 1];
  lstrcpyn(x, a, sizeof x);
  lstrcpyn(y, b, sizeof y);
  AnsiUpper(x);
  AnsiUpper(y);
  return lstrcmp(x, y) == 0;
}

}  // namespace

// Passes the mode group's callbacks on to the dialog: a mode change loads the layer for that mode,
// a refresh sets the controls. No mode change is refused here.
class TEditLayersDlg::TModes : public TEditModeGroup {
 public:
  explicit TModes(TEditLayersDlg& d) : TEditModeGroup(IDC_ADDMODE, IDC_REMOVEMODE), d(d) {}
  short CanChangeMode(short) override { return 1; }
  void ModeChanged() override { d.LoadSelection(); }
  void RefreshDialog() override { d.SetControls(); }
  HWND GetDialog() override { return d.GetHandle(); }

 private:
  TEditLayersDlg& d;
};

TEditLayersDlg::TEditLayersDlg(HWND owner) {
  // Without the lock the dialog is not run, and End() is not called either.
  if (VsRecLock(LAYER, 'r', UserDb.Area(), UserDb.DbNumber()) != 0) {
    LockFailedMessage(IDS_KIND_LAYERS, 'r');
    result = -1;
    return;
  }
  locked = TRUE;
  TModes group(*this);
  // The group is a local object, so modes is valid only while Execute() runs. It is cleared before
  // End(), and Mode() then answers ModeAdd.
  modes = &group;
  // Add mode leaves this index alone, so the first switch to Modify or Remove starts at the layer
  // that was active.
  editedIndex = ActiveLayerIndexRef();
  Execute(owner, MAKEINTRESOURCE(IDD_EDITLAYERS), 0);
  modes = nullptr;
  End();
}

short TEditLayersDlg::Mode() const { return modes ? modes->GetMode() : short(ModeAdd); }

void TEditLayersDlg::End() {
  TLayerList& list = UserDb.LayerList();
  if (changes && !LayerTableEmpty()) {
    // The table is rebuilt while the lock is still held; the selectors follow below, because they
    // depend on the rebuilt entries.
    list.Rebuild();
    if (TLayer* active = ActiveLayer()) list.SetActive(active->address);
  }
  if (locked) (void)VsRecFree(LAYER, UserDb.Area(), UserDb.DbNumber());
  // Adding or removing shifts the slots, so the objects are built anew; a modified layer only
  // needs a repaint. With changes 3 (added and modified) both happen.
  if (changes & (1 | 4)) list.BuildSelectors(TRUE);
  if ((changes & 2) && CartoWnd && CartoWnd->GetHandle())
    InvalidateRect(CartoWnd->GetHandle(), nullptr, TRUE);
  if (changes) TellRibbonActiveLayer();
}

void TEditLayersDlg::FillList() {
  HWND list = Item(handle, IDC_LAYERLIST);
  // This also drops the selection, which ShowLayer() finds again by name.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  if (onlyTable) {
    for (WORD i = 0; i < LayerCount(); ++i) {
      TLayer* l = LayerAt(short(i));
      // A removed layer stays in the table, marked as deleted, until the dialog ends, so it is
      // passed over here.
      if (l && !l->IsDeleted()) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)l->name);
    }
    return;
  }
  for (int r = FirstLayerByName(UserDb); r == 0; r = NextLayerByName(UserDb)) {
    char name[LAYER_NAMELEN + 1];
    LayerNameKey(UserDb, name);
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)name);
  }
}

void TEditLayersDlg::SetControls() {
  BOOL none = UserDb.IsKindEmpty(LAYER) == 1;
  // With no layers there is nothing to modify or remove. Once the mode is Add the test fails, so a
  // refresh caused by ForceMode() does not repeat this.
  if (none && Mode() != ModeAdd) modes->ForceMode(ModeAdd);
  short mode = Mode();
  // Changing or removing existing layers needs the base open exclusively; adding does not.
  BOOL exclusive = UserDb.OpenMode() == 'x';
  Enable(handle, IDC_MODIFYMODE, !none && exclusive);
  Enable(handle, IDC_REMOVEMODE, !none && exclusive);
  BOOL styles = mode != ModeRemove;
  for (int id : {IDC_LAYERNAME, IDC_LINESTYLE, IDC_THICKNESS, 333, 334, 335, 336, 337, 338, 339,
                 IDC_PATTERN})
    Enable(handle, id, styles);
  // Must follow the loop, which has just enabled the field. Only solid pens can be thicker than
  // one pixel.
  if (styles) Enable(handle, IDC_THICKNESS, edited.lineStyle == PS_SOLID);
  Enable(handle, IDC_LAYERLIST, mode != ModeAdd && !none);
  ShowWindow(Item(handle, IDC_SELECTED), mode == ModeAdd ? SW_HIDE : SW_SHOW);
  Enable(handle, IDC_SELECTED, !LayerTableEmpty() && mode != ModeAdd);
  if (mode == ModeRemove) {
    // Set here because Changed() does nothing in Remove mode.
    Enable(handle, IDC_ACCEPT, TRUE);
    Enable(handle, IDC_RESTORE, FALSE);
  } else {
    Changed();
  }
  if (none || mode == ModeAdd) SetFocus(Item(handle, IDC_LAYERNAME));
}

void TEditLayersDlg::LoadSelection() {
  if (Mode() == ModeAdd) {
    edited.SetDefaults();
  } else if (LayerTableEmpty() || editedIndex < 0 || !LayerAt(editedIndex)) {
    edited.SetDefaults();
    editedIndex = -1;
    // No usable table entry: the first layer by name is taken from the base instead. VsCurAddr()
    // gives the address of the record just found, and index -1 marks a layer outside the table.
    if (FirstLayerByName(UserDb) == 0) {
      uint32_t a = 0;
      VsCurAddr(&a, UserDb.Area(), UserDb.DbNumber());
      ReadLayer(UserDb, a, edited);
    }
  } else {
    edited = *LayerAt(editedIndex);
  }
  // From here on, any difference between the two copies counts as a change.
  reference = edited;
  ShowLayer();
}

void TEditLayersDlg::ShowLayer() {
  SetDlgItemText(handle, IDC_LAYERNAME, edited.name);
  HWND list = Item(handle, IDC_LAYERLIST);
  // An empty name is not searched for and clears the selection.
  LRESULT at = edited.name[0] ? SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)edited.name) : LB_ERR;
  SendMessage(list, LB_SETCURSEL, at == LB_ERR ? WPARAM(-1) : WPARAM(at), 0);
  ShowStyle();
  notes.ClearChanged(FALSE);
  // Comes last, because setting the name text can send EN_CHANGE, whose handler runs Changed() and
  // sets this mark.
  if (modes) modes->SetModified(0);
}

void TEditLayersDlg::SelectEntry() {
  HWND list = Item(handle, IDC_LAYERLIST);
  if (modes->IsModified() && ConfirmLoseChanges()) {
    ShowLayer();  // No: the old selection back
    return;
  }
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return;
  char name[LAYER_NAMELEN + 1] = "";
  SendMessage(list, LB_GETTEXT, WPARAM(at), (LPARAM)name);
  editedIndex = -1;
  // The list box holds only names, so the table index is found by comparing them. It stays -1 for
  // a layer that is not in the table.
  for (WORD i = 0; i < LayerCount(); ++i) {
    TLayer* l = LayerAt(short(i));
    if (l && !l->IsDeleted() && lstrcmp(l->name, name) == 0) editedIndex = short(i);
  }
  // When all layers are listed the record is read from the base, even if the table has it too.
  if (!onlyTable || editedIndex < 0) ReadLayer(UserDb, FindLayerByName(UserDb, name), edited);
  else edited = *LayerAt(editedIndex);
  reference = edited;
  ShowLayer();
  SetControls();
}

void TEditLayersDlg::Changed() {
  if (Mode() == ModeRemove) return;
  BOOL changed = !edited.SameStyle(reference) || notes.IsChanged();
  // A new layer also needs a name: with only the pen changed in Add mode, Restore is enabled and
  // Accept is not.
  BOOL accept = changed && (Mode() != ModeAdd || edited.name[0]);
  Enable(handle, IDC_ACCEPT, accept);
  Enable(handle, IDC_RESTORE, changed);
  if (modes) modes->SetModified(changed ? 1 : 0);
}

BOOL TEditLayersDlg::NameInUse(LPCSTR name) {
  // Searches the whole base, not just the table. On a hit the user has been told and the focus
  // moved, so callers simply return FALSE.
  if (!FindLayerByName(UserDb, name)) return FALSE;
  FileExistsMessage(IDS_KIND_LAYER, name);
  SendMessage(Item(handle, IDC_LAYERNAME), EM_SETSEL, 0, MAKELPARAM(0, -1));
  SetFocus(Item(handle, IDC_LAYERNAME));
  return TRUE;
}

BOOL TEditLayersDlg::AcceptAdd() {
  if (!edited.name[0] || NameInUse(edited.name)) return FALSE;
  TLayer created = edited;
  created.address = 0;
  created.flags = 0;
  if (!CreateLayer(UserDb, created, &notes)) return FALSE;
  // SetControls() reads this mark; while it is set, Modify and Remove stay disabled.
  if (UserDb.IsKindEmpty(LAYER) == 1) UserDb.SetKindEmpty(LAYER, FALSE);
  short index = AppendLayer(created);
  // The new layer becomes the active one. If it could not be appended it still exists in the base,
  // and the active layer stays.
  if (index >= 0) ActiveLayerIndexRef() = index;
  changes |= 1;
  // Back to defaults, ready for the next layer to be added.
  edited.SetDefaults();
  reference = edited;
  FillList();
  ShowLayer();
  return TRUE;
}

BOOL TEditLayersDlg::AcceptModify() {
  // The search is skipped when the name is the same or differs only in case, since it could find
  // the layer's own record.
  if (!SameText(reference.name, edited.name) && NameInUse(edited.name)) return FALSE;
  if (ModifyLayer(UserDb, reference.address, edited, &notes) != 0) {
    SetFocus(Item(handle, IDC_LAYERNAME));
    return FALSE;
  }
  // The table copy is updated in place; a layer that is not in the table gives -1 and is skipped.
  short index = FindLayer(reference.address);
  if (index >= 0) *LayerAt(index) = edited;
  reference = edited;
  changes |= 2;
  FillList();
  ShowLayer();
  SetFocus(Item(handle, IDC_LAYERLIST));
  return TRUE;
}

BOOL TEditLayersDlg::AcceptRemove() {
  DWORD address = reference.address;
  if (!address) return FALSE;
  TLayer* active = ActiveLayer();
  if (active && active->address == address) {
    Show(IDS_ACTIVELAYERDELETE, MB_OK | MB_ICONHAND);
    return FALSE;
  }
  BOOL vectors = LayerHasVectors(address);
  short icons = LayerHasIcons(address);
  // Of the icon results, 3 lets the removal go on, 2 means icons were found and 4 that the check
  // failed. With vectors and result 2, the message gets all three parts; with result 2 alone, only
  // the last.
  if (vectors || icons != 3) {
    char v[40] = "", a[16] = "", i[40] = "";
    if (icons == 4) {
      // The icon check could not be made: the three parts stay empty.
    } else {
      if (vectors) LoadString(hInst, IDS_KIND_VECTORS, v, sizeof v);
      if (vectors && icons == 2) LoadString(hInst, IDS_AND, a, sizeof a);
      if (icons == 2) LoadString(hInst, IDS_KIND_ICONS, i, sizeof i);
    }
    Show(IDS_LAYERNOTEMPTY, MB_OK | MB_ICONINFORMATION, v, a, i);
    return FALSE;
  }
  short index = FindLayer(address);
  // The entry is only marked, so the indexes of the others still hold. The mark is taken back if
  // the base refuses the deletion.
  if (index >= 0) LayerAt(index)->flags |= TLayer::Deleted;
  if (DeleteLayer(UserDb, address) != 0) {
    if (index >= 0) LayerAt(index)->flags &= BYTE(~TLayer::Deleted);
    return FALSE;
  }
  changes |= 4;
  HWND list = Item(handle, IDC_LAYERLIST);
  LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)reference.name);
  if (at != LB_ERR) SendMessage(list, LB_DELETESTRING, WPARAM(at), 0);
  LRESULT left = SendMessage(list, LB_GETCOUNT, 0, 0);
  if (left <= 0) {
    UserDb.SetKindEmpty(LAYER, TRUE);
    modes->ForceMode(ModeAdd);
    return TRUE;
  }
  // The next entry moves up into the freed position and is selected. If the last of three is
  // removed, at is 2 and left is 2, so entry 1 is taken.
  if (at == LB_ERR || at >= left) at = left - 1;
  SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
  char name[LAYER_NAMELEN + 1] = "";
  SendMessage(list, LB_GETTEXT, WPARAM(at), (LPARAM)name);
  ReadLayer(UserDb, FindLayerByName(UserDb, name), edited);
  editedIndex = FindLayer(edited.address);
  reference = edited;
  ShowLayer();
  return TRUE;
}

BOOL TEditLayersDlg::Accept() {
  switch (Mode()) {
    case ModeAdd: return AcceptAdd();
    case ModeModify: return AcceptModify();
    default: return AcceptRemove();
  }
}

// TRUE when the dialog may close.
BOOL TEditLayersDlg::CanClose() {
  // Remove mode has no unsaved edits to ask about.
  if (Mode() == ModeRemove || !modes->IsModified()) return TRUE;
  // A layer without a name cannot be saved, so the user is only asked whether to drop the changes.
  if (!edited.name[0]) return !ConfirmLoseChanges();
  int answer = AskSaveChanges();
  // If saving fails, Accept() returns FALSE and the dialog stays open; so it does when the
  // question is cancelled.
  if (answer == IDYES) return Accept();
  return answer == IDNO;
}

BOOL TEditLayersDlg::Init() {
  InitStyleControls();
  onlyTable = FALSE;
  // Filled before the mode is set, because showing a layer looks up its name in the list.
  FillList();
  modes->ForceMode(ModeAdd);
  CenterOnScreen();
  return TRUE;
}

LRESULT TEditLayersDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (StyleMessage(message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      Init();
      return FALSE;  // the focus was set
    case UM_COLORCHANGED:
      if (Mode() == ModeRemove) return TRUE;
      edited.SetPenColor(selector.Color());
      InvalidateRect(Item(handle, IDC_LINESAMPLE), nullptr, TRUE);
      Changed();
      return TRUE;
    case WM_COMMAND: {
      WORD code = HIWORD(lParam);
      switch (wParam) {
        case IDC_ADDMODE:
        case IDC_MODIFYMODE:
        case IDC_REMOVEMODE:
          // The three ids must follow each other in mode order, as the difference is the mode. If
          // the change is refused, the button of the current mode is checked again.
          if (!modes->SetMode(short(wParam - IDC_ADDMODE)))
            CheckRadioButton(handle, IDC_ADDMODE, IDC_REMOVEMODE, IDC_ADDMODE + Mode());
          return TRUE;
        case IDC_LAYERLIST:
          if (code == LBN_SELCHANGE) SelectEntry();
          return TRUE;
        case IDC_SELECTED:
          onlyTable = IsDlgButtonChecked(handle, IDC_SELECTED);
          FillList();
          ShowLayer();
          return TRUE;
        case IDC_LAYERNAME:
          if (code == EN_CHANGE && Mode() != ModeRemove) {
            char text[LAYER_NAMELEN + 2] = "";
            GetDlgItemText(handle, IDC_LAYERNAME, text, sizeof text);
            // Blanks trimmed at both ends.
            char* p = text;
            while (*p == ' ') ++p;
            int n = lstrlen(p);
            while (n > 0 && p[n - 1] == ' ') p[--n] = 0;
            // Only the copy is trimmed, not the field: "  Road 1 " is stored as "Road 1", and a
            // name of blanks alone counts as empty.
            lstrcpyn(edited.name, p, sizeof edited.name);
            Changed();
          }
          return TRUE;
        case IDC_PATTERN: {
          // Without write, the choice goes only into edited and reaches the base when the layer is
          // accepted.
          TBrushDlg brush(handle, edited, FALSE);
          if (brush.GetResult() == 1) InvalidateRect(Item(handle, IDC_PATTERNSAMPLE), nullptr, TRUE);
          Changed();
          return TRUE;
        }
        case IDC_NOTES:
          EditNotes(Mode() == ModeRemove);
          Changed();
          return TRUE;
        case IDC_ACCEPT:
          Accept();
          // Needed after success and failure alike, since the mode, the empty mark and the buttons
          // may have changed.
          SetControls();
          return TRUE;
        case IDC_RESTORE:
          if (Mode() == ModeModify) {
            TLayer stored;
            // Modify goes back to the record in the base; if it cannot be read, the last loaded
            // copy serves.
            if (ReadLayer(UserDb, reference.address, stored)) reference = stored;
            edited = reference;
          } else {
            edited.SetDefaults();
            reference = edited;
          }
          ShowLayer();
          Changed();
          return TRUE;
        case IDC_CLOSE:
        case IDCANCEL:
          // Accepted changes are already in the base, so closing by IDCANCEL also gives 1 once
          // something was accepted.
          if ((wParam == IDCANCEL && code == 0xFFFF) || CanClose()) EndDialog(handle, changes ? 1 : 2);
          return TRUE;
        case IDC_LAYERHELP:
          MessageBeep(0);
          return TRUE;
        default:
          if (StyleCommand(WORD(wParam), code)) Changed();
          return TRUE;
      }
    }
  }
  return FALSE;
}

void LayerEditCommand(HWND owner) { TEditLayersDlg dialog(owner); }
