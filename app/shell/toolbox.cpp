/*
 * Keeps a ribbon above the map and a palette left of it, each in its slot of one shared module
 * object. The constructor closes what it replaces, takes the slot and works out the placement;
 * Open registers the window class and creates the window, and WM_MOVE puts it in place and shows
 * it. CreateControls builds the child controls from resource records and subclasses some of them,
 * so that mouse moves and list keys reach the box. A dropped combo list is watched by a message
 * loop of its own, which runs until the shared drop-down handle is cleared.
 */
#include "toolbox.h"

#include <cstring>

#include "appwnd.h"
#include "framewk.h"
#include "geocontext.h"
#include "quorlib.h"
#include "statwnd.h"
#include "tool.h"
#include "toolboxp.h"
#include "winplat/log.h"

namespace {

// The subclass procedures and the timer callback are plain functions without an object; they reach
// the boxes and the dropped list through this.
TToolBoxModule module;

enum { IDS_TOOLBOXFONT = 6000, IDS_HINTBASE = 10000 };
// String ids of window class names, which are also the class ids in the template records.
enum {
  CLS_COMBOBOX = 4096, CLS_COMBOLBOX = 4097, CLS_BORCHECK = 4102, CLS_PUSHBUTTON = 4103,
  CLS_STATIC = 4105,
};

struct TSubclass {
  HWND control;
  WNDPROC previous;
};

// An entry of a library bound by ordinal; the library is loaded at the first use and kept.
FARPROC LibraryEntry(LPCSTR module, LPCSTR file, int ordinal) {
  HINSTANCE lib = GetModuleHandle(module);
  if (!lib) {
    lib = LoadLibrary(file);
    // LoadLibrary reports an error as a value below 32, so a test for null would not be enough.
    if ((UINT_PTR)lib < 32) return 0;
  }
  return GetProcAddress(lib, MAKEINTRESOURCE(ordinal));
}

template <class F>
F Entry(LPCSTR module, LPCSTR file, int ordinal) {
  // Null when the library or the ordinal is not found, so callers test the result before they call
  // it.
  return reinterpret_cast<F>(reinterpret_cast<void*>(LibraryEntry(module, file, ordinal)));
}

LRESULT BwccDefault(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto proc = Entry<LRESULT (*)(HWND, UINT, WPARAM, LPARAM)>("BWCC", "BWCC.DLL", 14))
    return proc(h, message, wParam, lParam);
  return DefWindowProc(h, message, wParam, lParam);
}

HBRUSH BwccPattern() {
  auto brush = Entry<HBRUSH (*)()>("BWCC", "BWCC.DLL", 10);
  return brush ? brush() : (HBRUSH)GetStockObject(LTGRAY_BRUSH);
}

// The tool box whose window is h.
TToolBox* BoxOfWindow(HWND h) {
  for (TToolBox* b : module.slot)
    if (b && b->GetHandle() == h) return b;
  return 0;
}

// Passes a message on to the procedure the control had before subclassing. A control whose box is
// no longer in a slot, or has no entry in the table, gets DefWindowProc.
LRESULT CallPrevious(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  TToolBox* box = BoxOfWindow(GetParent(h));
  WNDPROC previous = box ? box->PreviousProc(h) : 0;
  return previous ? CallWindowProc(previous, h, message, wParam, lParam)
                  : DefWindowProc(h, message, wParam, lParam);
}

LRESULT CALLBACK ComboSubclassProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND box = GetParent(h);
  WORD id = WORD(GetDlgCtrlID(h));
  if (h == module.dropDown &&
      (message == WM_SYSKEYDOWN || (message == WM_CHAR && (wParam == VK_ESCAPE || wParam == VK_RETURN)))) {
    if (message == WM_CHAR && wParam == VK_ESCAPE) {
      TToolBox* b = BoxOfWindow(box);
      // CB_SETCURSEL sends no notification, so the change is reported by hand below. With 0
      // selected at the drop and 2 since, Esc goes back to 0 while Enter leaves 2.
      SendMessage(h, CB_SETCURSEL, b ? b->RememberedSelection() : 0, 0);
      SendMessage(box, WM_COMMAND, id, MAKELONG(WORD((UINT_PTR)h), CBN_SELCHANGE));
    }
    // Closing makes the combo send CBN_CLOSEUP, on which OnControlCommand clears module.dropDown.
    SendMessage(h, CB_SHOWDROPDOWN, FALSE, 0);
  }
  LRESULT r = CallPrevious(h, message, wParam, lParam);
  if (message == WM_MOUSEMOVE) SendMessage(box, CTLN_MOUSEMOVE, id, lParam);
  return r;
}

LRESULT CALLBACK CheckSubclassProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND box = GetParent(h);
  LRESULT r = CallPrevious(h, message, wParam, lParam);
  // The box reports the id one above its own, that of its label: 6600 reports 6601, and the hint
  // shown is the label's.
  if (message == WM_MOUSEMOVE) SendMessage(box, CTLN_MOUSEMOVE, WORD(GetDlgCtrlID(h) + 1), lParam);
  return r;
}

// Input that closes a dropped list when it goes elsewhere than the list or its combo box.
BOOL IsInput(UINT message) {
  // Plain mouse moves are left out of both mouse ranges, so passing over another window does not
  // close the list.
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEMOVE) ||
         (message >= WM_NCMOUSEMOVE + 1 && message <= WM_NCMBUTTONDBLCLK);
}

// The drop-down watch: a loop of its own while the list is dropped.
void CALLBACK DropDownWatch(HWND, UINT, UINT, DWORD) {
  // The timer must go before the loop starts: the loop dispatches timer messages too, and another
  // tick would start a second watch inside this one.
  if (module.dropTimer) KillTimer(0, module.dropTimer);
  module.dropTimer = 0;
  char listClass[16] = "";
  LoadString(hInst, CLS_COMBOLBOX, listClass, sizeof listClass);
  MSG msg;
  // Ends once OnControlCommand or Destroy has cleared the handle, which happens while messages are
  // fetched or dispatched here.
  while (module.dropDown) {
    if (!GetMessage(&msg, 0, 0, 0)) {
      // The program's own loop must see the quit too.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    // Read again after GetMessage, which can let sent messages through that close the list.
    HWND combo = module.dropDown;
    if (combo && msg.hwnd && msg.hwnd != combo && IsInput(msg.message)) {
      char name[16] = "";
      GetClassName(msg.hwnd, name, sizeof name);
      // The dropped list is a window apart from its combo and is told by its class name. Input
      // elsewhere closes the list and is still dispatched below, so the click also takes effect
      // where it landed.
      if (lstrcmpi(name, listClass) != 0) SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

TToolBoxModule& ToolBoxModule() { return module; }

HWND MainHandle() { return GetMainWnd() ? GetMainWnd()->GetHandle() : 0; }

TToolBox* GetRibbon() { return module.slot[TB_RIBBON]; }
TToolBox* GetPalette() { return module.slot[TB_PALETTE]; }
WORD RibbonTemplate() { return GetRibbon() ? WORD(GetRibbon()->GetTemplateId()) : 0; }
WORD PaletteTemplate() { return GetPalette() ? WORD(GetPalette()->GetTemplateId()) : 0; }
WORD ToolBoxState() { return module.state; }
TTool* SavedPaletteTool() { return module.putAside; }

// Forgets the boxes without destroying them, so CloseToolBoxes belongs before it. The timer is
// killed first because the assignment wipes its id.
void ResetToolBoxes() {
  if (module.dropTimer) KillTimer(0, module.dropTimer);
  module = TToolBoxModule();
}

// ---- slots ----------------------------------------------------------------------------------------

TToolBox::TToolBox(short side, short replace, LPCSTR templateName)
    : TWindow(1), side(side), templateName(templateName) {
  TToolBox*& slot = module.slot[side];
  if (slot || replace) {
    // Read before CloseToolBoxes empties the slot.
    WORD old = slot ? WORD(slot->GetTemplateId()) : 0;
    // The bit spares the other side: a new ribbon without replace keeps the palette and the
    // reverse, while with replace neither is kept.
    WORD keep = replace ? 0 : side == TB_RIBBON ? WORD(TS_KEEPPALETTE) : WORD(TS_KEEPRIBBON);
    module.state |= WORD(TS_REPLACING | keep);
    // Set only while the old boxes close, so that code run by their closing can tell which
    // template comes next.
    module.openingId[side] = WORD(GetTemplateId());
    CloseToolBoxes();
    module.openingId[side] = 0;
    module.replacedId[side] = old;
    if (replace) module.replacedId[1 - side] = 0;
  }
  slot = this;
  // The keep bits must not outlive the replacement, or the next plain close would spare a box.
  module.state &= WORD(~(TS_REPLACING | TS_KEEPPALETTE | TS_KEEPRIBBON));

  const TPlacement& map = CartoWnd ? CartoWnd->GetPlacement() : TPlacement{0, 0, 0, 0};
  if (side == TB_RIBBON) {
    short y = short(GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
    // From below the menu bar down to the map's top, across to its right edge: a map at 102,84 and
    // 698 wide gives a ribbon 800 wide and 84 - y high.
    placement = {0, y, short(map.x + map.width), short(map.y - y)};
  } else {
    placement = {0, map.y, map.x, map.height};
  }
}

// Clears the slot also for a box deleted without Destroy, as OpenNavToolBoxes does when no window
// was made.
TToolBox::~TToolBox() {
  for (TToolBox*& b : module.slot)
    if (b == this) b = 0;
  if (subclassTable) LocalFree(subclassTable);
  subclassTable = 0;
}

void CloseToolBoxes() {
  BOOL replacing = (module.state & TS_REPLACING) != 0;
  // Marks a plain close, as opposed to a replacement, for code that runs during Destroy.
  if (!replacing) module.state |= TS_CLOSING;
  if (TToolBox* p = module.slot[TB_PALETTE]; p && !(module.state & TS_KEEPPALETTE)) {
    p->Destroy();
    module.slot[TB_PALETTE] = 0;
    if (!replacing) module.replacedId[TB_PALETTE] = 0;
  }
  if (TToolBox* r = module.slot[TB_RIBBON]; r && !(module.state & TS_KEEPRIBBON)) {
    r->Destroy();
    module.slot[TB_RIBBON] = 0;
    // A plain close leaves no predecessor on record; in a replacement the constructor writes these
    // ids itself afterwards.
    if (!replacing) module.replacedId[TB_RIBBON] = 0;
  }
  if (!replacing) module.state &= WORD(~TS_CLOSING);
}

void ShowToolBoxes(BOOL show) {
  // Stored even with no box open, since WM_MOVE shows a box only while this bit is set.
  SetFlagBits(TS_SHOW, short(show), &module.state);
  for (TToolBox* b : module.slot) {
    if (!b || !IsWindow(b->GetHandle())) continue;
    if (!!IsWindowVisible(b->GetHandle()) != !!show) ShowWindow(b->GetHandle(), show ? SW_SHOW : SW_HIDE);
  }
}

void OpenNavToolBoxes() {
  if (GetGeoContext()->IsValid()) {
    // A tool box whose window could not be made is not kept.
    TToolBox* ribbon = new TNavRibbon;
    // The destructor empties the slot again.
    if (!IsWindow(ribbon->GetHandle())) delete ribbon;
    TToolBox* palette = new TNavPalette;
    if (!IsWindow(palette->GetHandle())) delete palette;
    if (StatWnd) StatWnd->ResetPanes(0);
  } else {
    CloseToolBoxes();
    if (StatWnd) StatWnd->ResetPanes(-1);
  }
}

void CreateToolBoxFont() {
  char face[32] = "";
  LoadString(hInst, IDS_TOOLBOXFONT, face, sizeof face);
  if (ToolBoxFont) DeleteObject(ToolBoxFont);
  // A negative height asks for the character height without the internal leading.
  ToolBoxFont = CreateFont(-8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
}

void DeleteToolBoxFont() {
  if (ToolBoxFont) DeleteObject(ToolBoxFont);
  ToolBoxFont = 0;
}

void ToolBoxesKeyDown(WORD key, LONG data) {
  if (TToolBox* r = GetRibbon()) r->OnKeyDown(key, data);
  // The palette is looked up only after the ribbon has handled the key, in case that changed the
  // slots.
  if (TToolBox* p = GetPalette()) p->OnKeyDown(key, data);
}

void ToolBoxesKeyUp(WORD key, LONG data) {
  if (TToolBox* r = GetRibbon()) r->OnKeyUp(key, data);
  if (TToolBox* p = GetPalette()) p->OnKeyUp(key, data);
}

void CloseToolBoxDropDown() {
  if (module.dropDown && IsWindow(module.dropDown)) SendMessage(module.dropDown, CB_SHOWDROPDOWN, FALSE, 0);
}

void HideToolBoxesForMove() {
  for (TToolBox* b : module.slot) {
    if (b && IsWindow(b->GetHandle()) && IsWindowVisible(b->GetHandle())) {
      ShowWindow(b->GetHandle(), SW_HIDE);
      // Posted so that the box returns after the messages now being handled; WM_MOVE places it and
      // shows it again if TS_SHOW is set.
      PostMessage(b->GetHandle(), WM_MOVE, 0, 0);
    }
  }
}

// ---- the window -----------------------------------------------------------------------------------

short TToolBox::GetTemplateId() const {
  return IS_INTRESOURCE(templateName) ? short((UINT_PTR)templateName) : 0;
}

short TToolBox::Open() {
  // Registered once; again only when the class went with its module's windows.
  char name[32];
  lstrcpy(name, GetMainWnd() ? GetMainWnd()->GetAppName() : "VOK");
  lstrcat(name, ":TOOLS");
  WNDCLASS existing;
  short first = !module.registered || !GetClassInfo(hInst, name, &existing);
  short r = TWindow::Open(first);
  // Create returns 0 even when the window was made, so a handle counts as success too.
  if (first && (r || handle)) module.registered = TRUE;
  return r;
}

short TToolBox::Register() {
  char name[32];
  lstrcpy(name, GetMainWnd() ? GetMainWnd()->GetAppName() : "VOK");
  lstrcat(name, ":TOOLS");
  WNDCLASS wc;
  // Leaves the class without a background brush; wndProc paints the background on WM_ERASEBKGND.
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GenericWndProc;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = name;
  return RegisterClass(&wc) ? 1 : 0;
}

short TToolBox::Create() {
  HWND main = MainHandle();
  if (!main) return 0;
  char name[32];
  lstrcpy(name, GetMainWnd()->GetAppName());
  lstrcat(name, ":TOOLS");
  // Made hidden and with no size; WM_MOVE gives it its placement and shows it.
  CreateWindow(name, 0, WS_CHILD | WS_BORDER | 0x0004, 0, 0, 0, 0, main, 0, hInst, 0);
  return 0;
}

short TToolBox::Destroy() {
  // Done while the window still exists, as GetParent needs it. Clearing the handle also ends a
  // running watch.
  if (module.dropDown && GetParent(module.dropDown) == handle) module.dropDown = 0;
  if (module.dropTimer && !module.dropDown) {
    KillTimer(0, module.dropTimer);
    module.dropTimer = 0;
  }
  // The window goes before the table: its controls still get messages while they are destroyed,
  // and CallPrevious looks their procedures up there.
  short r = TWindow::Destroy();
  if (subclassTable) LocalFree(subclassTable);
  subclassTable = 0;
  subclassCount = 0;
  if (module.slot[side] == this) module.slot[side] = 0;
  return r;
}

WNDPROC TToolBox::PreviousProc(HWND control) const {
  if (!subclassTable) return 0;
  const TSubclass* t = static_cast<const TSubclass*>(LocalLock(subclassTable));
  WNDPROC p = 0;
  for (WORD i = 0; t && i < subclassCount; ++i)
    if (t[i].control == control) p = t[i].previous;
  if (t) LocalUnlock(subclassTable);
  return p;
}

void TToolBox::SubclassControl(HWND control, WORD classId) {
  WNDPROC procedure = classId == CLS_COMBOBOX ? ComboSubclassProc
                      : classId == CLS_BORCHECK ? CheckSubclassProc : 0;
  if (!procedure) return;
  if (!subclassTable) subclassTable = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, capacity * sizeof(TSubclass));
  // Once the table is full, further controls keep their own procedure.
  if (!subclassTable || subclassCount >= capacity) return;
  // A table shrunk after the template grows back for a control added later.
  if (LocalSize(subclassTable) < (subclassCount + 1) * sizeof(TSubclass)) {
    // After a template with one subclassed control the block holds one entry; a second needs two,
    // so it grows back to full capacity.
    HLOCAL grown = LocalReAlloc(subclassTable, capacity * sizeof(TSubclass), LMEM_MOVEABLE);
    if (!grown) return;
    subclassTable = grown;
  }
  TSubclass* t = static_cast<TSubclass*>(LocalLock(subclassTable));
  if (!t) return;
  t[subclassCount].control = control;
  t[subclassCount].previous =
      reinterpret_cast<WNDPROC>(SetWindowLong(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  // Counted only when the entry is complete, so PreviousProc never reads a half-filled one.
  ++subclassCount;
  LocalUnlock(subclassTable);
}

void TToolBox::CreateControls() {
  HRSRC res = FindResource(hInst, templateName, RT_RCDATA);
  HGLOBAL h = res ? LoadResource(hInst, res) : 0;
  const BYTE* data = h ? static_cast<const BYTE*>(LockResource(h)) : 0;
  if (!data) {
    if (h) FreeResource(h);
    WIN_LOG("shell", "tool box %d: no template", GetTemplateId());
    return;
  }
  // The main window makes the font at its creation; a tool box opened before that makes it here.
  if (!ToolBoxFont) CreateToolBoxFont();
  // A remainder shorter than a record is ignored.
  DWORD records = SizeofResource(hInst, res) / sizeof(TToolRecord);
  short rx = 0, ry = 0;
  for (DWORD i = 0; i < records; ++i) {
    TToolRecord rec;
    std::memcpy(&rec, data + i * sizeof rec, sizeof rec);
    short x = short(rec.x + ((rec.flags & TR_RELX) ? rx : 0));
    short y = short(rec.y + ((rec.flags & TR_RELY) ? ry : 0));
    // Palette records are centred across, ribbon records down, rounded down to an even pixel. In a
    // palette 102 wide, a width of 88 gives 13 / 2 = 6, and 86 gives 15 / 2 = 7, made 6.
    if (rec.flags & TR_CENTRE) {
      if (side == TB_PALETTE) x = short(((placement.width - rec.width - 1) / 2) & ~1);
      else y = short(((placement.height - rec.height - 1) / 2) & ~1);
    }
    // Kept before any record is skipped, so a control that is not made still positions the
    // relative ones after it.
    rx = x;
    ry = y;
    char className[32], caption[64];
    if (!LoadString(hInst, rec.classId, className, sizeof className)) continue;
    caption[0] = 0;
    if (rec.caption == 0xFFFF) {
      auto getCaption = Entry<int (*)(HINSTANCE, int, char*)>("QUORLIB", "QUORLIB.DLL", 27);
      // A control whose caption the library does not supply is left out altogether.
      if (!getCaption || !getCaption(0, rec.id, caption) || !caption[0]) continue;
    } else if (rec.caption) {
      if (!LoadString(hInst, rec.caption, caption, sizeof caption)) continue;
    }
    HWND control = CreateWindow(className, caption, rec.style, x, y, rec.width, rec.height, handle,
                                (HMENU)(UINT_PTR)WORD(rec.id), hInst, 0);
    if (!control) continue;
    switch (rec.classId) {
      case CLS_COMBOBOX:
      case CLS_BORCHECK:
        SubclassControl(control, rec.classId);
        break;
      case CLS_PUSHBUTTON:
        if ((rec.style & 0xC000) != 0xC000) SendMessage(control, WM_SETFONT, (WPARAM)(UINT_PTR)ToolBoxFont, 0);
        break;
      case CLS_STATIC:
        if (StatWnd && StatWnd->GetPaneFont())
          SendMessage(control, WM_SETFONT, (WPARAM)(UINT_PTR)StatWnd->GetPaneFont(), 0);
        break;
    }
  }
  UnlockResource(h);
  FreeResource(h);
  if (subclassTable) {
    // Gives back the unused entries but keeps room for at least one; if this fails, the larger
    // block stays in use.
    if (HLOCAL shrunk = LocalReAlloc(subclassTable, (subclassCount ? subclassCount : 1) * sizeof(TSubclass), LMEM_MOVEABLE))
      subclassTable = shrunk;
  }
}

void TToolBox::OnControlCommand(HWND control, WORD code) {
  if (code != 0 && code != CBN_SETFOCUS && code != CBN_DROPDOWN && code != CBN_CLOSEUP) return;
  char name[32] = "", combo[16] = "", check[16] = "";
  GetClassName(control, name, sizeof name);
  LoadString(hInst, CLS_COMBOBOX, combo, sizeof combo);
  LoadString(hInst, CLS_BORCHECK, check, sizeof check);
  if (lstrcmpi(name, combo) == 0) {
    if (code == CBN_SETFOCUS) {
      SendToolCommand(6003);
    } else if (code == CBN_DROPDOWN) {
      // What ComboSubclassProc restores on Esc.
      comboSelection = short(SendMessage(control, CB_GETCURSEL, 0, 0));
      module.dropDown = control;
      // CBN_DROPDOWN comes before the list is visible, and a loop run here would hold it back, so
      // a timer starts the watch 200 ms later.
      if (!module.dropTimer) module.dropTimer = SetTimer(0, 0, 200, DropDownWatch);
    } else if (code == CBN_CLOSEUP) {
      module.dropDown = 0;
      // Only while the main window is active, so a list closed by a switch to another window does
      // not pull the focus back.
      if (GetActiveWindow() == MainHandle()) SetFocus(MainHandle());
    }
  } else if (lstrcmpi(name, check) == 0 && code == 0) {
    if (GetCapture() == control) {
      // The click arrives while the box still holds the mouse. The notice is posted again until
      // the capture is gone, with 0 for the id so that it no longer names the control's command.
      PostMessage(handle, WM_COMMAND, 0, MAKELONG(WORD((UINT_PTR)control), 0));
      return;
    }
    if (MainHandle()) SetFocus(MainHandle());
  }
}

void TToolBox::ShowControlHint(short id) {
  if (!StatWnd) return;
  HWND control = GetDlgItem(handle, id);
  // For a label the control one id below goes along, as 6600 does for 6601.
  HWND companion = id >= 6601 && id <= 6609 ? GetDlgItem(handle, id - 1) : 0;
  StatWnd->ShowHint(MAKEINTRESOURCE(IDS_HINTBASE + id), control, companion);
}

LRESULT TToolBox::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_PAINT:
    case WM_CTLCOLOR:
    case WM_SETFONT:
    case WM_NCCREATE:
    case WM_NCDESTROY:
      // Covers a window that is destroyed without Destroy, for instance together with its parent.
      if (message == WM_NCDESTROY && module.slot[side] == this) module.slot[side] = 0;
      return BwccDefault(handle, message, wParam, lParam);
    case WM_MOVE:
      if (placement.width || placement.height) {
        POINT pt = {placement.x, placement.y};
        // The placement is in screen coordinates, whereas MoveWindow wants a child's position in
        // its parent's client area.
        ScreenToClient(GetParent(handle), &pt);
        MoveWindow(handle, pt.x, pt.y, placement.width, placement.height, FALSE);
        if (module.state & TS_SHOW) ShowWindow(handle, SW_SHOWNA);
      }
      return 0;
    case WM_ERASEBKGND: {
      HDC dc = (HDC)(UINT_PTR)wParam;
      HBRUSH brush = BwccPattern();
      // GDI takes up a new brush origin only for an unrealized brush. The origin follows the
      // window's place on the screen, so the pattern does not depend on where the box lies.
      UnrealizeObject(brush);
      POINT origin = {0, 0};
      ClientToScreen(handle, &origin);
      SetBrushOrg(dc, origin.x, origin.y);
      RECT r;
      GetClientRect(handle, &r);
      FillRect(dc, &r, brush);
      return 1;
    }
    case CTLN_FOCUSIN:
      // Hands the focus straight back, so that keys go to the main window and not to a control.
      if (MainHandle()) SetFocus(MainHandle());
      return 0;
  }
  return DefWindowProc(handle, message, wParam, lParam);
}
