// The palette slot: TToolPalette with its temporary tools, the navigation palette, and the tool
// popups.
#include <cstring>
#include <initializer_list>

#include "appwnd.h"
#include "contour.h"
#include "database.h"
#include "framewk.h"
#include "geocontext.h"
#include "graphsel.h"
#include "infoset.h"
#include "layerlst.h"
#include "pending.h"
#include "quorlib.h"
#include "statwnd.h"
#include "tool.h"
#include "toolbox.h"
#include "edition.h"
#include "linkfly.h"
#include "measure.h"
#include "toolboxp.h"
#include "vokmsg.h"

namespace {

// The five tool ids must stay consecutive: the command, the hint and the Destroy code test them as
// the range TOOL_SCALE to TOOL_SELECT.
enum {
  TOOL_SCALE = 6100, TOOL_THEME = 6101, TOOL_AZIMUTH = 6102, TOOL_AREA = 6103, TOOL_SELECT = 6104,
  IDC_REMOVE = 6411, IDC_LINKTOOL = 6412, IDC_CUTLINKS = 6413, IDC_COLOURWELL = 6418,
};
enum { NAV_PALETTE = 6100 };

// Reads the key state from the main window's flags, not from the keyboard; FALSE while there is no
// main window.
BOOL MainKey(WORD flag) { return GetMainWnd() && GetMainWnd()->TestFlags(flag); }

BOOL KeyDown(int key) { return GetKeyState(key) < 0; }

// The palette's own tools that Ctrl replaces for a while.
BOOL TakesTempTool(short id) { return id == TOOL_AZIMUTH || id == TOOL_AREA || id == TOOL_SELECT; }

// Finds the paint routine by ordinal in a library that must already be loaded: GetModuleHandle
// takes no reference, so nothing is freed here. The signature in the cast is unchecked by the
// compiler. Nothing is drawn when the library or the export is missing.
void PaintContour(HDC dc, const RECT* r) {
  HINSTANCE lib = GetModuleHandle("QUORLIB");
  if (!lib) return;
  auto paint = reinterpret_cast<void (*)(HDC, const RECT*, CONTOUR, unsigned long, short)>(
      reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCE(30))));
  if (paint) paint(dc, r, CT_RAISED, 0x808080, 0);
}

}  // namespace

// The scale and theme tools are members, so their addresses die with the palette. The other three
// can come back as 0, and callers test for that before they enable a button or switch.
TTool* TToolPalette::GetTool(short id) {
  switch (id) {
    case TOOL_SCALE:
      return &scaleTool;
    case TOOL_THEME:
      return &themeTool;
    case TOOL_AZIMUTH:
    case TOOL_AREA:
      return MeasureTool(id);
    case TOOL_SELECT:
      return GraphicTypeHead();
  }
  return 0;
}

// Moves the mark only: BM_SETCHECK sends no WM_COMMAND and leaves the current tool alone. Callers
// must clear the old button and change the tool themselves.
void TToolPalette::Check(short id, BOOL on) { SendDlgItemMessage(handle, id, BM_SETCHECK, on ? 1 : 0, 0); }

TTool* TToolPalette::GetTempTool(WORD key) {
  TTool* current = GetCurrentTool();
  if (key == VK_CONTROL && current && TakesTempTool(current->Id())) return &scaleTool;
  return 0;
}

// Tests the tool put aside, not the current one, because during a temporary tool the current one
// is the scale tool.
short TToolPalette::EndTempTool(WORD key) {
  TTool* aside = ToolBoxModule().putAside;
  return key == VK_CONTROL && aside && TakesTempTool(aside->Id());
}

// A data of 0 marks a call made by the code itself and skips the test for a second modifier key,
// which keeps OnKeyDown and OnKeyUp from calling each other endlessly.
void TToolPalette::OnKeyDown(WORD key, LONG data) {
  TToolBoxModule& m = ToolBoxModule();
  TTool* current = GetCurrentTool();
  if (key == VK_ESCAPE) {
    if (!current || current->Id() != TOOL_AZIMUTH) return;
    if (m.putAside) OnKeyUp(VK_CONTROL, 0);
    if (GetCurrentTool()) Check(GetCurrentTool()->Id(), FALSE);
    Check(TOOL_SCALE, TRUE);
    // Check has moved only the mark; the posted command does the real switch, after this key
    // message is finished.
    PostMessage(handle, WM_COMMAND, TOOL_SCALE, 0);
    return;
  }
  if (key == VK_DELETE) {
    // The button's enabled state decides, so Delete works just when a click on Remove would, and
    // it takes the same WM_COMMAND path.
    if (IsWindowEnabled(GetDlgItem(handle, IDC_REMOVE))) SendMessage(handle, WM_COMMAND, IDC_REMOVE, 0);
    return;
  }
  // While a modifier is held, another key first ends its temporary tool. With Ctrl down, pressing
  // Shift gives release = VK_CONTROL and restores the tool put aside; letting Shift go while Ctrl
  // is still down makes OnKeyUp call OnKeyDown(VK_CONTROL, 0), which starts the temporary tool
  // again.
  if ((MainKey(AW_CTRL) || MainKey(AW_SHIFT)) && data != 0) {
    WORD release = key == VK_CONTROL ? VK_SHIFT
                   : key == VK_SHIFT ? VK_CONTROL
                   : MainKey(AW_CTRL) ? VK_CONTROL : VK_SHIFT;
    if (MainKey(release == VK_CONTROL ? AW_CTRL : AW_SHIFT)) {
      OnKeyUp(release, 0);
      return;
    }
  }
  // There is room for one put-aside tool. This test also swallows the repeated key-downs of a held
  // Ctrl, which would otherwise put the temporary tool itself aside.
  if (m.putAside || !current) return;
  TTool* temp = GetTempTool(key);
  if (!temp) return;
  // The old tool gets its command while it is still current. With 6103 current, Ctrl leaves
  // putAside at 6103, the current tool at 6100 and the mark on 6100.
  current->Command(6002);
  m.putAside = current;
  SetCurrentTool(temp);
  Check(current->Id(), FALSE);
  Check(temp->Id(), TRUE);
}

void TToolPalette::OnKeyUp(WORD key, LONG data) {
  TToolBoxModule& m = ToolBoxModule();
  if (data != 0 && (key == VK_CONTROL || key == VK_SHIFT)) {
    WORD other = key == VK_CONTROL ? VK_SHIFT : VK_CONTROL;
    if (MainKey(other == VK_CONTROL ? AW_CTRL : AW_SHIFT)) {
      OnKeyDown(other, 0);
      return;
    }
  }
  if (!m.putAside || !EndTempTool(key)) return;
  TTool* temp = GetCurrentTool();
  TTool* restored = m.putAside;
  // Undoes OnKeyDown: the put-aside tool becomes current and the slot is emptied before the
  // temporary tool gets its command.
  SetCurrentTool(restored);
  m.putAside = 0;
  if (temp) {
    temp->Command(WORD(temp->Id()));
    // The mark goes back only if it is still on the temporary tool's button. If a click has
    // already moved it to another button, it stays there.
    if (SendDlgItemMessage(handle, temp->Id(), BM_GETCHECK, 0, 0)) {
      Check(temp->Id(), FALSE);
      Check(restored->Id(), TRUE);
    }
  }
}

// Makes the temporary tool permanent when its own button is clicked. Example: 6102 is put aside
// and 6100 is temporary; a click on 6100 makes 6102 current again, so the WM_COMMAND code that
// follows finds a different tool and performs a full switch to 6100. Without this step it would
// see 6100 as current already and do nothing.
void TToolPalette::EndTempOnClick(short id) {
  TToolBoxModule& m = ToolBoxModule();
  TTool* current = GetCurrentTool();
  if (m.putAside && current && current->Id() == id) {
    current->Command(WORD(m.putAside->Id()));
    SetCurrentTool(m.putAside);
    m.putAside = 0;
  }
  HWND main = MainHandle();
  if (!main) return;
  // A held modifier is released for the main window at once, so the command runs without a
  // temporary tool. The key-down is posted and arrives after the command, when it can start a
  // temporary tool over the newly chosen one.
  if (KeyDown(VK_CONTROL)) {
    SendMessage(main, WM_KEYUP, VK_CONTROL, 0);
    PostMessage(main, WM_KEYDOWN, VK_CONTROL, 1);
  }
  if (KeyDown(VK_SHIFT)) {
    SendMessage(main, WM_KEYUP, VK_SHIFT, 0);
    PostMessage(main, WM_KEYDOWN, VK_SHIFT, 1);
  }
}

void TToolPalette::Start() {
  TToolBoxModule& m = ToolBoxModule();
  m.paletteState |= PS_STARTING;
  if (GetMainWnd()) GetMainWnd()->AddNotifyWindow(handle);
  TNavPosition position;
  std::memset(&position, 0, sizeof position);
  GetGeoContext()->GetPosition(&position);
  scaleTool.List().SelectTheme(position.theme);
  // The button takes the id of the current link tool, so later lookups must use CurrentLinkTool()
  // and not 6412.
  if (IsFullEdition() && CurrentLinkTool() != IDC_LINKTOOL)
    ReplaceControlId(GetDlgItem(handle, IDC_LINKTOOL), CurrentLinkTool());
  CreateInfoSet();
  // Skipped when the palette replaced another one with template 6100 or above.
  if (m.replacedId[TB_PALETTE] < NAV_PALETTE) RefreshLayerDisplay();
  if (GetMainWnd()) GetMainWnd()->EnableMenus(-1);
  EnableWindow(GetDlgItem(handle, TOOL_THEME), GetThemeCount() > 1);
  for (short id : {TOOL_AZIMUTH, TOOL_AREA, TOOL_SELECT})
    if (HWND b = GetDlgItem(handle, id)) EnableWindow(b, GetTool(id) != 0);
  short start = TOOL_SCALE;
  // Destroy of the replaced palette left this id; it counts only if this palette has such a tool
  // too.
  if ((m.paletteState & PS_RESELECT) && GetTool(m.rememberedTool)) start = m.rememberedTool;
  // The scale tool is made current first. If start is 6100, the command below finds it current and
  // changes nothing; if it is 6103, the command makes a full switch from a known tool.
  SetCurrentTool(&scaleTool);
  m.putAside = 0;
  Check(start, TRUE);
  SendMessage(handle, WM_COMMAND, start, 0);
}

// A result of 0 lets the derived class pass the message on to TToolBox::wndProc, so WM_CREATE and
// WM_ERASEBKGND are seen there as well.
LRESULT TToolPalette::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  TToolBoxModule& m = ToolBoxModule();
  switch (message) {
    case WM_CREATE:
      CreateControls();
      Start();
      [[fallthrough]];
    case WM_ERASEBKGND:
      // Posted, so the starting state ends only after the messages being handled now. Several may
      // be queued; each just clears the same bits.
      if (m.paletteState & PS_STARTING) PostMessage(handle, UM_TOOLBOXINIT, WPARAM(-1), 0);
      return 0;
    case WM_COMMAND: {
      short id = short(wParam);
      EndTempOnClick(id);
      // Commands sent by Start and the key handlers have lParam 0 and no control. For a real click
      // the low word is the control and the high word its notification code.
      if (lParam) OnControlCommand((HWND)(UINT_PTR)LOWORD(lParam), HIWORD(lParam));
      if (id >= TOOL_SCALE && id <= TOOL_SELECT) {
        TTool* tool = GetTool(id);
        if (tool && GetCurrentTool() != tool) {
          SendToolCommand(WORD(id));
          SetCurrentTool(tool);
          tool->Activate();
        }
        return 1;
      }
      if (id == IDC_REMOVE) {
        if (HasCurrentItem() && CurrentObject() && CurrentObject()->CanDelete()) {
          // The links go first, while CurrentItem() still names the item to be deleted.
          RemoveElementLinks(&UserDb, CurrentItem());
          CurrentObject()->DeleteCurrent();
        }
        return 1;
      }
      return InfoSetCommand(id) ? 1 : 0;
    }
    case UM_SCALEWNDCLOSED:
      // A tool still put aside with Ctrl no longer down means that the key's release never reached
      // the palette. The simulated key pair makes up for it: the key-down is ignored because of
      // putAside, and the key-up restores the tool.
      if (m.putAside && !KeyDown(VK_CONTROL) && MainHandle()) {
        SendMessage(MainHandle(), WM_KEYDOWN, VK_CONTROL, 0);
        SendMessage(MainHandle(), WM_KEYUP, VK_CONTROL, 0);
      }
      return 1;
    case UM_TOOLBOXINIT:
      m.paletteState &= WORD(~(PS_STARTING | PS_RESELECT));
      return 1;
    case UM_ENABLESELECT: {
      TTool* select = GetTool(TOOL_SELECT);
      // Only a checked Select button affects the current tool. When selecting is switched off, the
      // scale tool takes over before the button is disabled.
      if (SendDlgItemMessage(handle, TOOL_SELECT, BM_GETCHECK, 0, 0)) {
        if (wParam && select) {
          SetCurrentTool(select);
        } else if (!wParam) {
          Check(TOOL_SELECT, FALSE);
          Check(TOOL_SCALE, TRUE);
          SendMessage(handle, WM_COMMAND, TOOL_SCALE, 0);
        }
      }
      EnableWindow(GetDlgItem(handle, TOOL_SELECT), wParam && select);
      return 1;
    }
    case UM_CURRENTITEMCHANGED: {
      TTool* current = GetCurrentTool();
      if (!current || current->Id() != TOOL_SELECT) return 1;
      InfoSetItemChanged(wParam, lParam);
      // The object itself becomes the current tool. The next change passes the test above only if
      // its Id() is 6104 too.
      if (wParam && CurrentObject()) SetCurrentTool(CurrentObject());
      if (IsFullEdition()) {
        EnableWindow(GetDlgItem(handle, CurrentLinkTool()), wParam != 0);
      } else {
        for (short id : {short(6414), short(6415)}) EnableWindow(GetDlgItem(handle, id), wParam != 0);
      }
      return 1;
    }
    case CTLN_LBUTTONDOWN: {
      // For the button messages wParam is the control's window; for CTLN_MOUSEMOVE it is the
      // control's id.
      HWND control = (HWND)(UINT_PTR)wParam;
      short id = short(GetDlgCtrlID(control));
      if (IsLinkToolButton(id)) {
        LinkFlyoutPress(control);
        return 1;
      }
      return InfoSetClick(id) ? 1 : 0;
    }
    case CTLN_LBUTTONUP: {
      HWND control = (HWND)(UINT_PTR)wParam;
      if (!IsLinkToolButton(short(GetDlgCtrlID(control)))) return 0;
      LinkFlyoutRelease(control);
      UpdateWindow(handle);
      return 1;
    }
    case CTLN_MOUSEMOVE: {
      short id = short(wParam);
      if (IsLinkToolButton(id)) {
        // The casts to short keep the sign for a pointer left of or above the button: 65531
        // becomes -5.
        POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
        short over = LinkFlyoutMove(GetDlgItem(handle, id), p);
        ShowControlHint(over ? over : id);
        return 1;
      }
      if ((id >= TOOL_SCALE && id <= TOOL_SELECT) || id == IDC_REMOVE || id == IDC_CUTLINKS ||
          (id >= 6419 && id <= 6423) || id == IDC_LINKTOOL || (id >= 6414 && id <= 6417)) {
        ShowControlHint(id);
        return 1;
      }
      if (id >= 6601 && id <= 6609) {
        ShowControlHint(id);
        return 1;
      }
      return 0;
    }
    case CTLN_PAINT:
      if (wParam == IDC_COLOURWELL && lParam) {
        const PAINTSTRUCT* ps = reinterpret_cast<const PAINTSTRUCT*>(lParam);
        RECT r;
        GetClientRect(GetDlgItem(handle, IDC_COLOURWELL), &r);
        // A 24 by 24 well gives the rectangle 0, 0, 23, 23, the coordinates of its last column and
        // row.
        --r.right;
        --r.bottom;
        PaintContour(ps->hdc, &r);
        return 1;
      }
      if (lParam && InfoSetPaint(short(wParam), reinterpret_cast<const PAINTSTRUCT*>(lParam)->hdc))
        return 1;
      return 0;
  }
  return 0;
}

// The current tool is cleared before the base class destroys the window, since the scale and theme
// tools go away with this object. If 6103 is current and a palette with template 6100 or above is
// opening, 6103 is remembered and Start of the new palette selects it.
short TToolPalette::Destroy() {
  TToolBoxModule& m = ToolBoxModule();
  if (HWND box = scaleTool.ScaleBox()) SendMessage(box, WM_COMMAND, IDCANCEL, 0);
  if (TTool* current = GetCurrentTool()) {
    current->Command(TOOL_SCALE);
    if (m.openingId[TB_PALETTE] >= NAV_PALETTE && current->Id() >= TOOL_SCALE &&
        current->Id() <= TOOL_SELECT) {
      m.paletteState |= PS_RESELECT;
      m.rememberedTool = current->Id();
    }
  }
  m.putAside = 0;
  SetCurrentTool(0);
  if (GetMainWnd()) GetMainWnd()->RemoveNotifyWindow(handle);
  // The info set is kept when another palette of this kind takes over.
  if (m.openingId[TB_PALETTE] < NAV_PALETTE) DestroyInfoSet();
  return TToolBox::Destroy();
}

// Open is called here and not in a base constructor, because virtual calls made during base
// construction would not reach TNavPalette::wndProc.
TNavPalette::TNavPalette() : TToolPalette(0, MAKEINTRESOURCE(NAV_PALETTE)) { Open(); }

LRESULT TNavPalette::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r = TToolPalette::wndProc(message, wParam, lParam)) return r;
  return TToolBox::wndProc(message, wParam, lParam);
}

// ---- tool popups ----------------------------------------------------------------------------------

WORD TToolPopup::placementRestrictions = 0;

void TToolPopup::Create(LPCSTR templateName, LONG parameter) {
  BwccCreateDialogParam(hInst, templateName, handle, ModelessDlgProc, parameter);
}

short TToolPopup::Show() {
  HWND main = MainHandle();
  if (!main) return 0;
  // An override of OnDestroy must clear open itself, or IsOpen stays TRUE after the popup has
  // gone.
  open = TModelessDlg::Open(main, GetTemplate(), 0);
  return open;
}

void TToolPopup::OnInitDialog() {
  RECT button, popup;
  GetWindowRect(ownerButton, &button);
  GetWindowRect(handle, &popup);
  int w = popup.right - popup.left, h = popup.bottom - popup.top;
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  BOOL flipX = placementRestrictions == 0 || (placementRestrictions & 0x1);
  BOOL flipY = placementRestrictions == 0 || (placementRestrictions & 0x4);
  int x = button.right, y = button.bottom;
  // With a desktop 1024 wide, a button from 980 to 1010 and a popup 60 wide, 1010 + 60 passes the
  // edge, so x becomes 980 - 60 = 920.
  if (flipX && x + w > desktop.right) x = button.left - w;
  if (flipY && y + h > desktop.bottom) y = button.top - h;
  MoveWindow(handle, x, y, w, h, FALSE);
  ShowWindow(handle, SW_SHOWNA);
}

// These three messages end in the virtual hooks and do not reach TModelessDlg::wndProc.
LRESULT TToolPopup::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 1;
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return 1;
  }
  return TModelessDlg::wndProc(message, wParam, lParam);
}
