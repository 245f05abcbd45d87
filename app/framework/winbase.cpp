/*
 * Ties C++ objects to the windows Windows creates and routes their messages. An opening method
 * links its object into a list and sets FW_BINDING before creation; the first message reaching the
 * matching procedure stores the handle in the waiting object, and later ones find it by that
 * handle. Objects that delete themselves are unlinked first, parked in a single slot, and freed
 * when a later message arrives. State, lists and slot are plain globals without locking, so this
 * must all run on one thread.
 */
#include "winbase.h"

#include <new>
#include <unordered_set>

#include "framewk.h"

TMainWnd* MainWindow = 0;

namespace {

WORD state = 0;
TWinBase* toDelete = 0;
TModalDlg* modalList = 0;
TWindow* windowList = 0;
TModelessDlg* lastActive = 0;
TModelessDlg* modelessList = 0;

// Built at the first use, so objects created during static initialisation can already be recorded.
// The set is never freed, so deletions at program exit still find it.
std::unordered_set<const void*>& HeapObjects() {
  static auto* objects = new std::unordered_set<const void*>;
  return *objects;
}

// Searching for handle 0 finds a TWindow that is linked but not yet bound, which GenericWndProc
// relies on.
template <class T>
T* Find(T* list, HWND hwnd) {
  for (T* o = list; o; o = o->next)
    if (o->GetHandle() == hwnd) return o;
  return 0;
}

template <class T>
bool InList(T* list, const T* object) {
  for (T* o = list; o; o = o->next)
    if (o == object) return true;
  return false;
}

template <class T>
void Unlink(T*& list, T* object) {
  // Walking the links themselves treats the head like any other entry. An object that is not in
  // the list changes nothing, so Destroy and the destructor may both unlink it.
  for (T** p = &list; *p; p = &(*p)->next) {
    if (*p == object) {
      *p = object->next;
      object->next = 0;
      return;
    }
  }
}

void RunPendingDeletion() {
  TWinBase* object = toDelete;
  // The slot is emptied before the delete, so a message sent from within the destructor cannot
  // start the same deletion again.
  toDelete = 0;
  state &= WORD(~FW_DELETING);
  delete object;
}

// A heap object with its auto-delete flag becomes the object to delete at the next message.
void ScheduleDeletion(TWinBase* object) {
  // There is one slot only: scheduling B while A waits deletes A at once.
  if (toDelete && toDelete != object) RunPendingDeletion();
  toDelete = object;
  state |= FW_DELETING;
}

// The owner of a dialog: a child window's parent.
HWND TopOwner(HWND owner) {
  if (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) return GetParent(owner);
  return owner;
}

using DialogBoxFn = int16_t (*)(HINSTANCE, LPCSTR, HWND, DLGPROC);
using DialogBoxParamFn = int16_t (*)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);
using CreateDialogParamFn = HWND (*)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);

// BWCC's entry of an ordinal; the library is loaded at the first use and kept (loaded again if it
// was freed meanwhile).
FARPROC Bwcc(int ordinal) {
  static HINSTANCE bwcc = 0;
  // LoadLibrary reports failure as a value below 32, so such a handle counts as not loaded and the
  // next call tries again.
  if ((UINT_PTR)bwcc < 32 || GetModuleUsage(bwcc) == 0) bwcc = LoadLibrary("BWCC.DLL");
  if ((UINT_PTR)bwcc < 32) return 0;
  return GetProcAddress(bwcc, MAKEINTRESOURCE(ordinal));
}

}  // namespace

WORD FrameworkState() { return state; }

int BwccDialogBox(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc) {
  auto fn = reinterpret_cast<DialogBoxFn>(reinterpret_cast<void*>(Bwcc(2)));
  return fn ? fn(inst, templateName, owner, proc) : -1;
}

int BwccDialogBoxParam(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc,
                       LPARAM param) {
  auto fn = reinterpret_cast<DialogBoxParamFn>(reinterpret_cast<void*>(Bwcc(3)));
  return fn ? fn(inst, templateName, owner, proc, param) : -1;
}

HWND BwccCreateDialogParam(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC proc,
                           LPARAM param) {
  auto fn = reinterpret_cast<CreateDialogParamFn>(reinterpret_cast<void*>(Bwcc(4)));
  return fn ? fn(inst, templateName, parent, proc, param) : 0;
}

void* TWinBase::operator new(size_t size) {
  void* p = ::operator new(size);
  // This address is later compared with an object's this pointer, so the TWinBase part must stay
  // at the start of derived objects.
  HeapObjects().insert(p);
  return p;
}

void TWinBase::operator delete(void* p) {
  HeapObjects().erase(p);
  ::operator delete(p);
}

short IsHeapObject(const void* object) { return HeapObjects().count(object) ? 1 : 0; }

void TWinBase::CenterOnScreen() {
  RECT r;
  GetWindowRect(handle, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // Adding 4 before masking rounds to the nearest multiple of 8: 167 becomes 171, then 168.
  int x = (((GetSystemMetrics(SM_CXSCREEN) - w) >> 1) + 4) & ~7;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) >> 1;
  MoveWindow(handle, x, y, w, h, FALSE);
}

void TWinBase::MoveToPoint(DWORD point, short anchor) {
  if (!IsWindow(handle)) return;
  RECT r;
  GetWindowRect(handle, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // The casts keep the sign, so points left of or above the screen origin work.
  int x = (short)LOWORD(point), y = (short)HIWORD(point);
  // Anchors 4 to 6 put the window above the point, and the next tests shift it left by half or all
  // of its width. A 100 by 40 window at (200, 100) with anchor 5 lands at (150, 60).
  if (anchor > 3) y -= h;
  if (anchor == 1 || anchor == 5) x -= w >> 1;
  if (anchor == 2 || anchor == 6) x -= w;
  if (anchor == 3) {
    x -= w >> 1;
    y -= h >> 1;
  }
  // Clearing the lowest bit makes both coordinates even: 151 becomes 150 and -3 becomes -4.
  MoveWindow(handle, x & ~1, y & ~1, w, h, TRUE);
}

void TWinBase::RemoveMoveCommand() {
  if (!(GetWindowLong(handle, GWL_STYLE) & WS_SYSMENU)) return;
  // Deletion goes by position, so a second call would remove the item that has moved up into this
  // place.
  DeleteMenu(GetSystemMenu(handle, FALSE), 1, MF_BYPOSITION);
}

// An object that dies is taken out of its list, and out of the pending deletion.
static void Forget(TWinBase* object) {
  // A pointer left in the slot would be deleted a second time at the next message.
  if (toDelete == object) {
    toDelete = 0;
    state &= WORD(~FW_DELETING);
  }
}

TModalDlg::~TModalDlg() {
  Unlink(modalList, this);
  Forget(this);
}

TWindow::~TWindow() {
  Unlink(windowList, this);
  if (MainWindow == this) MainWindow = 0;
  Forget(this);
}

TModelessDlg::~TModelessDlg() {
  StopAutoActivate();
  Unlink(modelessList, this);
  if (lastActive == this) lastActive = 0;
  Forget(this);
}

short TModalDlg::Execute(HWND owner, LPCSTR templateName, LONG parameter) {
  owner = TopOwner(owner);
  // Until the dialog exists, the handle holds its owner: ModalDlgProc recognises the waiting
  // object by comparing it with the new window's parent. The call below returns only when the
  // dialog has ended, or with -1 when BWCC's entry is not available.
  handle = owner;
  next = modalList;
  modalList = this;
  state |= FW_BINDING;
  result = short(parameter ? BwccDialogBoxParam(hInst, templateName, owner, ModalDlgProc, parameter)
                           : BwccDialogBox(hInst, templateName, owner, ModalDlgProc));
  // If no message ever arrived the bit is still set, and the next unknown dialog window would be
  // bound by mistake.
  state &= WORD(~FW_BINDING);
  Unlink(modalList, this);
  handle = 0;
  return result;
}

void TModalDlg::HookPaint() {
  if (!handle) return;
  savedProc = reinterpret_cast<WNDPROC>(
      SetWindowLong(handle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfterPaintSubclassProc)));
}

LRESULT CALLBACK AfterPaintSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TModalDlg* dlg = Find(modalList, hwnd);
  if (!dlg) return 0;
  RECT update = {0, 0, 0, 0};
  // The rectangle has to be read before the saved procedure runs, because painting validates the
  // update region and empties it.
  if (message == WM_PAINT) GetUpdateRect(hwnd, &update, FALSE);
  LRESULT r = dlg->savedProc ? CallWindowProc(dlg->savedProc, hwnd, message, wParam, lParam) : 0;
  // The message is sent, not posted, since it points to a local variable; a receiver must not keep
  // the pointer.
  if (message == WM_PAINT) SendMessage(hwnd, UM_AFTERPAINT, 0, reinterpret_cast<LPARAM>(&update));
  return r;
}

BOOL CALLBACK ModalDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TModalDlg* dlg = Find(modalList, hwnd);
  if ((state & FW_BINDING) && !dlg) {
    // First message of a new dialog: the object still holds the owner's handle, which is this
    // window's parent. If that finds nothing, the newest object is taken, as Execute has just put
    // it at the head.
    dlg = Find(modalList, GetParent(hwnd));
    if (!dlg) dlg = modalList;
    if (dlg) dlg->SetHandle(hwnd);
    state &= WORD(~FW_BINDING);
  }
  return dlg ? BOOL(dlg->wndProc(message, wParam, lParam)) : 0;
}

short TWindow::Open(short registerFirst) {
  if (registerFirst && !Register()) return 0;
  // The object must be linked with handle 0 before Create, because creating a window sends
  // messages to GenericWndProc before the handle is returned.
  next = windowList;
  windowList = this;
  state |= FW_BINDING;
  short show = Create();
  if (handle && IsWindow(handle)) {
    if (show) ShowWindow(handle, show);
    return 1;
  }
  // Creation failed, perhaps before any message came, so the binding request is withdrawn and the
  // object can be opened again.
  state &= WORD(~FW_BINDING);
  Unlink(windowList, this);
  handle = 0;
  return 0;
}

LRESULT TWindow::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(handle, message, wParam, lParam);
}

short TWindow::Destroy() {
  if (!IsWindow(handle)) return 0;
  DestroyWindow(handle);
  // Unlinking follows DestroyWindow so that the messages sent during destruction still reach the
  // object's wndProc.
  Unlink(windowList, this);
  handle = 0;
  // The object cannot be deleted here, while its own method is running; objects not made by
  // operator new are left to their owner.
  if (autoDelete && IsHeapObject(this)) ScheduleDeletion(this);
  return 1;
}

LRESULT CALLBACK GenericWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindow* w = Find(windowList, hwnd);
  if (state & FW_BINDING) {
    if (!w) {
      w = Find(windowList, HWND(0));
      if (w) w->SetHandle(hwnd);
    }
    // The first message ends the binding whether or not a waiting object was found.
    state &= WORD(~FW_BINDING);
  }
  // The object waiting for deletion was unlinked before it was scheduled, so w is not that object.
  if (state & FW_DELETING) RunPendingDeletion();
  return w ? w->wndProc(message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

short TMainWnd::RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (modelessList) {
      // A message for the last active dialog itself starts the search there; otherwise, including
      // for that dialog's controls, it starts at the newest dialog.
      TModelessDlg* d = InList(modelessList, lastActive) && msg.hwnd == lastActive->GetHandle()
                            ? lastActive
                            : modelessList;
      bool taken = false;
      for (; d && !taken; d = d->next) {
        lastActive = d;
        taken = IsDialogMessage(d->GetHandle(), &msg);
      }
      // Dialogs come before the accelerators, so a key that a dialog handles does not also trigger
      // a main window command.
      if (taken) continue;
    }
    if (accelerators && TranslateAccelerator(handle, accelerators, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return short(msg.wParam);
}

void DestroyAllWindows() {
  for (TWindow* w = windowList; w;) {
    // The successor is read first because Destroy unlinks w and thereby clears its next pointer.
    TWindow* next = w->next;
    w->Destroy();
    w = next;
  }
}

LRESULT TModelessDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // For a dialog, 0 tells the dialog manager that the message was not handled, so its default
  // processing goes on.
  return dialog ? 0 : DefWindowProc(handle, message, wParam, lParam);
}

short TModelessDlg::Open(HWND owner, LPCSTR templateName, LONG parameter) {
  owner = TopOwner(owner);
  // The owner's handle marks the waiting object, as in TModalDlg::Execute, and ModelessDlgProc
  // replaces it.
  handle = owner;
  next = modelessList;
  modelessList = this;
  state |= FW_BINDING;
  Create(templateName, parameter);
  // The stored owner is no sign of a created window.
  if (handle && handle != owner && IsWindow(handle)) return 1;
  state &= WORD(~FW_BINDING);
  Unlink(modelessList, this);
  if (lastActive == this) lastActive = 0;
  handle = 0;
  return 0;
}

void TModelessDlg::Destroy() {
  if (IsWindow(handle)) {
    lastActive = this;
    DestroyWindow(handle);
    Unlink(modelessList, this);
    if (lastActive == this) lastActive = 0;
    handle = 0;
    if (autoDelete && IsHeapObject(this)) ScheduleDeletion(this);
  }
  StopAutoActivate();
}

void TModelessDlg::StartAutoActivate() {
  // The timer has no window, so its ticks go straight to the procedure, which must work out the
  // dialog itself. A running timer is not started twice.
  if (!timerId) timerId = SetTimer(0, 0, 50, AutoActivateTimerProc);
}

void TModelessDlg::StopAutoActivate() {
  if (timerId) KillTimer(0, timerId);
  timerId = 0;
}

BOOL CALLBACK ModelessDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TModelessDlg* dlg = Find(modelessList, hwnd);
  lastActive = dlg;
  if ((state & FW_BINDING) && !dlg) {
    dlg = Find(modelessList, GetParent(hwnd));
    if (!dlg) dlg = modelessList;
    if (dlg) dlg->SetHandle(hwnd);
    lastActive = dlg;
    state &= WORD(~FW_BINDING);
  }
  if (state & FW_DELETING) RunPendingDeletion();
  // lastActive is read again instead of dlg: the deletion above may have run that dialog's
  // destructor, which sets lastActive to 0.
  return lastActive ? BOOL(lastActive->wndProc(message, wParam, lParam)) : 0;
}

void CALLBACK AutoActivateTimerProc(HWND, UINT, UINT, DWORD) {
  HWND active = GetActiveWindow();
  TModelessDlg* popup = active ? Find(modelessList, active) : 0;
  // Once another kind of window is active there is nothing to hand back, so every modeless
  // dialog's timer stops.
  if (!popup) {
    for (TModelessDlg* d = modelessList; d; d = d->next) d->StopAutoActivate();
    return;
  }
  POINT pt;
  RECT r;
  GetCursorPos(&pt);
  GetWindowRect(popup->GetHandle(), &r);
  if (PtInRect(&r, pt)) return;
  popup->StopAutoActivate();
  // The newest modal dialog gets the activation if one is open, otherwise the popup's parent.
  SetActiveWindow(modalList ? modalList->GetHandle() : GetParent(popup->GetHandle()));
}

void DestroyModelessDialogs() {
  for (TModelessDlg* d = modelessList; d;) {
    // Read before Destroy, which clears the link.
    TModelessDlg* next = d->next;
    d->Destroy();
    d = next;
  }
}

void TDirListDlg::OnListNotify(short* id, short* code) {
  // While a list has the focus the default id is -1, so Enter arrives with that id and is turned
  // into a double-click on the focused list.
  if (*id == -1) {
    if (focusedList != 242 && focusedList != 460) return;
    *id = focusedList;
    *code = LBN_DBLCLK;
  }
  if (*id != 242 && *id != 460) return;
  if (*code == LBN_SETFOCUS) {
    // The default button is recorded once only; on a later focus change the dialog may already
    // report the -1 set below.
    if (savedDefId == -1) {
      LRESULT def = SendMessage(handle, DM_GETDEFID, 0, 0);
      if (HIWORD(def) == DC_HASDEFID) savedDefId = short(LOWORD(def));
    }
    SendMessage(handle, DM_SETDEFID, WPARAM(-1), 0);
    SendDlgItemMessage(handle, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    focusedList = *id;
  } else if (*code == LBN_KILLFOCUS) {
    SendMessage(handle, DM_SETDEFID, WPARAM(savedDefId), 0);
    focusedList = 0;
  } else if (*code == LBN_DBLCLK && *id == 242) {
    // TODO: into the path part of the shared text buffer once the shell has it.
    char path[128];
    if (DlgDirSelect(handle, path, 242)) {}
    DlgDirList(handle, path, 242, 241, 0xC010);
  }
}

void TDirListDlg::ListDirs(LPSTR pathSpec, short staticId) {
  DlgDirList(handle, pathSpec, 242, staticId, 0xC010);
}

void TDirListDlg::ListFiles(LPSTR pathSpec, short staticId) {
  DlgDirList(handle, pathSpec, 460, staticId, 0);
}

DWORD SetFlagBits(WORD mask, short on, WORD* word) {
  // With mask 6, word 3 and on 0, the previous bits are 2, the word becomes 1 and the result is
  // 0x00060002.
  WORD previous = *word & mask;
  if (on) *word |= mask;
  else *word &= WORD(~mask);
  return MAKELONG(previous, mask);
}

void FirstCheckedRadio(HWND dialog, short first, short last, short* out) {
  for (short id = first; id <= last; ++id) {
    if (IsDlgButtonChecked(dialog, id)) {
      *out = id;
      return;
    }
  }
  *out = -1;
}

short GetListKind(HWND dialog, short id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return 0;
  char name[32], listBox[16], comboBox[16];
  GetClassName(control, name, sizeof name);
  // The class names to compare with come from string resources, and case is ignored. A control
  // whose class has another name counts as neither kind.
  LoadString(hInst, 4099, listBox, sizeof listBox);
  LoadString(hInst, 4096, comboBox, sizeof comboBox);
  if (lstrcmpi(name, listBox) == 0) return 1;
  if (lstrcmpi(name, comboBox) == 0) return 2;
  return 0;
}
