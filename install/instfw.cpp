/*
 * Binds window handles to C++ objects and passes each window's messages to its object's wndProc.
 * Modal dialogs, windows and modeless dialogs have a linked list each; an object joins its list
 * before its window is created, and FW_BINDING tells the callback that a window still has to be
 * matched to it. Destroying a window unlinks its object, and a heap object with autoDelete is then
 * parked for deletion at a later message, as its own method may still be running. RunMessageLoop
 * offers messages to the modeless dialogs before normal dispatch.
 */
#include "instfw.h"

#include <new>
#include <unordered_set>

HINSTANCE hInst = 0;

namespace {

WORD state = 0;
TWinBase* toDelete = 0;
TModalDlg* modalList = 0;
TWindow* windowList = 0;
TModelessDlg* lastActive = 0;
TModelessDlg* modelessList = 0;

std::unordered_set<const void*>& HeapObjects() {
  // The set is never destroyed, so objects deleted during program exit can still be removed from
  // it.
  static auto* objects = new std::unordered_set<const void*>;
  return *objects;
}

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
  // Walking the links themselves treats the head like any other node. An object not in the list
  // changes nothing, so Destroy and the destructor can both call this.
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
  // Slot and flag are cleared before the delete, so a message sent by the destructor cannot start
  // the same deletion again.
  toDelete = 0;
  state &= WORD(~FW_DELETING);
  delete object;
}

void ScheduleDeletion(TWinBase* object) {
  // There is one slot only: a different object still waiting is deleted now to make room.
  if (toDelete && toDelete != object) RunPendingDeletion();
  toDelete = object;
  state |= FW_DELETING;
}

HWND TopOwner(HWND owner) {
  if (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) return GetParent(owner);
  return owner;
}

void Forget(TWinBase* object) {
  // An object deleted directly while it waits must leave the slot, or it would be deleted twice.
  if (toDelete == object) {
    toDelete = 0;
    state &= WORD(~FW_DELETING);
  }
}

}  // namespace

WORD FrameworkState() { return state; }

// Records the address so that IsHeapObject can tell objects made with new from those on the stack
// or inside another object, which must not be auto-deleted.
void* TWinBase::operator new(size_t size) {
  void* p = ::operator new(size);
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
  // Rounds to the nearest multiple of 8: a margin of 307 becomes 311, then 304.
  int x = (((GetSystemMetrics(SM_CXSCREEN) - w) >> 1) + 4) & ~7;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) >> 1;
  MoveWindow(handle, x, y, w, h, FALSE);
}

void TWinBase::MoveToPoint(DWORD point, short anchor) {
  if (!IsWindow(handle)) return;
  RECT r;
  GetWindowRect(handle, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // The signed casts keep coordinates left of or above the screen negative.
  int x = (short)LOWORD(point), y = (short)HIWORD(point);
  // The point is the middle of the top edge (1), the top right corner (2), the centre (3) or the
  // middle of the bottom edge (4); other values move nothing.
  switch (anchor) {
    case 1: x -= w >> 1; break;
    case 2: x -= w; break;
    case 3: x -= w >> 1; y -= h >> 1; break;
    case 4: x -= w >> 1; y -= h; break;
    default: return;
  }
  MoveWindow(handle, x & ~2, y & ~2, w, h, TRUE);
}

void TWinBase::RemoveMoveCommand() {
  if (!(GetWindowLong(handle, GWL_STYLE) & WS_SYSMENU)) return;
  // Positions count from 0, so this removes the second entry; a second call would remove the one
  // after it.
  DeleteMenu(GetSystemMenu(handle, FALSE), 1, MF_BYPOSITION);
}

TModalDlg::~TModalDlg() {
  Unlink(modalList, this);
  Forget(this);
}

TWindow::~TWindow() {
  Unlink(windowList, this);
  Forget(this);
}

TModelessDlg::~TModelessDlg() {
  Unlink(modelessList, this);
  if (lastActive == this) lastActive = 0;
  Forget(this);
}

LRESULT TModalDlg::wndProc(UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    if (!InitDialog()) {
      EndDialog(handle, -1);
      return 1;
    }
    return 1;
  }
  return 0;
}

short TModalDlg::Execute(HWND owner, LPCSTR templateName, LONG parameter) {
  owner = TopOwner(owner);
  // Until the dialog is bound, handle holds the owner's, which lets ModalDlgProc find this object
  // through the new window's parent.
  handle = owner;
  next = modalList;
  modalList = this;
  state |= FW_BINDING;
  result = short(parameter ? DialogBoxParam(hInst, templateName, owner, ModalDlgProc, parameter)
                           : DialogBox(hInst, templateName, owner, ModalDlgProc));
  // Still set if no dialog came up, in which case the next window would be bound wrongly.
  state &= WORD(~FW_BINDING);
  Unlink(modalList, this);
  handle = 0;
  return result;
}

void TModalDlg::HookPaint() {
  if (!handle) return;
  // Call this once per window: a second call would save the hook as its own predecessor, and it
  // would call itself without end.
  savedProc = reinterpret_cast<WNDPROC>(
      SetWindowLong(handle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfterPaintSubclassProc)));
}

LRESULT CALLBACK AfterPaintSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TModalDlg* dlg = Find(modalList, hwnd);
  if (!dlg) return 0;
  RECT update = {0, 0, 0, 0};
  // Read before the dialog paints, because painting validates the region and empties it. The
  // rectangle is on the stack, so UM_AFTERPAINT's receiver may use it only during that message.
  if (message == WM_PAINT) GetUpdateRect(hwnd, &update, FALSE);
  LRESULT r = dlg->savedProc ? CallWindowProc(dlg->savedProc, hwnd, message, wParam, lParam) : 0;
  if (message == WM_PAINT) SendMessage(hwnd, UM_AFTERPAINT, 0, reinterpret_cast<LPARAM>(&update));
  return r;
}

BOOL CALLBACK ModalDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TModalDlg* dlg = Find(modalList, hwnd);
  if ((state & FW_BINDING) && !dlg) {
    // Binding happens at the first message, whichever it is; if no object holds the parent's
    // handle, the newest one is taken.
    dlg = Find(modalList, GetParent(hwnd));
    if (!dlg) dlg = modalList;
    if (dlg) dlg->SetHandle(hwnd);
    state &= WORD(~FW_BINDING);
  }
  return dlg ? BOOL(dlg->wndProc(message, wParam, lParam)) : 0;
}

short TWindow::Open(short registerFirst) {
  if (registerFirst && !Register()) return 0;
  // The object must be listed before Create, since CreateWindow sends messages before it returns
  // and GenericWndProc looks for an object with a null handle.
  next = windowList;
  windowList = this;
  state |= FW_BINDING;
  short show = Create();
  if (handle && IsWindow(handle)) {
    if (show) ShowWindow(handle, show);
    return 1;
  }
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
  // The object stays listed during this call so that WM_DESTROY still reaches its wndProc.
  DestroyWindow(handle);
  Unlink(windowList, this);
  handle = 0;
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
    state &= WORD(~FW_BINDING);
  }
  if (state & FW_DELETING) RunPendingDeletion();
  return w ? w->wndProc(message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

short TMainWnd::RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (modelessList) {
      // lastActive may point to a dialog already gone, so it is looked up in the list by address
      // before its handle is read.
      TModelessDlg* d = InList(modelessList, lastActive) && msg.hwnd == lastActive->GetHandle()
                            ? lastActive
                            : modelessList;
      bool taken = false;
      for (; d && !taken; d = d->next) {
        lastActive = d;
        taken = IsDialogMessage(d->GetHandle(), &msg);
      }
      // IsDialogMessage has already dispatched the message; going on would handle it twice.
      if (taken) continue;
    }
    if (accelerators && TranslateAccelerator(handle, accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return short(msg.wParam);
}

void DestroyAllWindows() {
  for (TWindow* w = windowList; w;) {
    // Taken first, because Destroy unlinks the window and clears its next pointer.
    TWindow* next = w->next;
    w->Destroy();
    w = next;
  }
}

LRESULT TModelessDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A dialog procedure returns 0 to leave the default handling to the dialog manager; an ordinary
  // window has to call DefWindowProc itself.
  return dialog ? 0 : DefWindowProc(handle, message, wParam, lParam);
}

short TModelessDlg::Open(HWND owner, LPCSTR templateName, LONG parameter) {
  owner = TopOwner(owner);
  handle = owner;
  next = modelessList;
  modelessList = this;
  state |= FW_BINDING;
  Create(templateName, parameter);
  // The handle starts as the owner's, so a different, live one proves that ModelessDlgProc bound
  // the dialog.
  if (handle && handle != owner && IsWindow(handle)) return 1;
  state &= WORD(~FW_BINDING);
  Unlink(modelessList, this);
  if (lastActive == this) lastActive = 0;
  handle = 0;
  return 0;
}

void TModelessDlg::Destroy() {
  if (!IsWindow(handle)) return;
  lastActive = this;
  DestroyWindow(handle);
  Unlink(modelessList, this);
  if (lastActive == this) lastActive = 0;
  handle = 0;
  if (autoDelete && IsHeapObject(this)) ScheduleDeletion(this);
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
  // Goes through lastActive rather than dlg, because the deletion just above clears lastActive if
  // it was the deleted object.
  return lastActive ? BOOL(lastActive->wndProc(message, wParam, lParam)) : 0;
}

void DestroyModelessDialogs() {
  for (TModelessDlg* d = modelessList; d;) {
    TModelessDlg* next = d->next;
    d->Destroy();
    d = next;
  }
}
