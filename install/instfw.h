// The installer's window and dialog framework: objects bound to their windows at the first message,
// every message of a window reaching the object's virtual wndProc, three lists (modal dialogs,
// registered windows, modeless dialogs, newest first) and deferred deletion of heap objects. The
// dialogs are standard Windows dialogs; a modal dialog class answers WM_INITDIALOG through its
// InitDialog, and a modeless dialog has no auto-activation.
#pragma once

#include <windows.h>

// Sent to a modal dialog after each of its paints when it asked for it (TModalDlg::HookPaint); lParam
// points to the update rectangle.
#define UM_AFTERPAINT (WM_USER + 500)

// The installer's instance handle, for every resource load; set by WinMain.
extern HINSTANCE hInst;

class TWinBase {
 public:
  TWinBase() = default;
  TWinBase(const TWinBase&) = delete;
  TWinBase& operator=(const TWinBase&) = delete;
  virtual ~TWinBase() = default;
  virtual LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

  HWND GetHandle() const { return handle; }
  void SetHandle(HWND h) { handle = h; }
  // Centres the window on the screen (x rounded down to a multiple of 8), without repainting.
  void CenterOnScreen();
  // Moves the window relative to a screen point (x low word, y high word): anchor 1 centre x on the
  // point, 2 right edge on it, 3 centred on it, 4 centre x with the bottom edge on it; any other
  // anchor leaves the window. Bit 1 of both coordinates is cleared; repaints.
  void MoveToPoint(DWORD point, short anchor);
  // Deletes the Move item of the system menu.
  void RemoveMoveCommand();

  // Heap objects are recorded so that the framework knows which it may delete.
  static void* operator new(size_t size);
  static void operator delete(void* p);

 protected:
  HWND handle = 0;
};

class TModalDlg : public TWinBase {
 public:
  TModalDlg() = default;
  ~TModalDlg() override;
  // Calls InitDialog at WM_INITDIALOG and ends the dialog with -1 when it answers 0; 0 otherwise.
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Fills the dialog: 0 when it cannot run.
  virtual short InitDialog() { return 1; }

  // Runs the dialog (DialogBox, or DialogBoxParam with a non-zero parameter) owned by the owner's
  // top-level window; the EndDialog value, or -1 when the dialog could not be made.
  short Execute(HWND owner, LPCSTR templateName, LONG parameter);
  short GetResult() const { return result; }
  // Subclasses the dialog so that it receives UM_AFTERPAINT after each paint (from WM_INITDIALOG).
  void HookPaint();

  short result = 0;
  short focusedList = 0;
  WNDPROC savedProc = 0;
  TModalDlg* next = 0;
};

class TWindow : public TWinBase {
 public:
  explicit TWindow(short autoDelete = 0) : autoDelete(autoDelete) {}
  ~TWindow() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Destroys the window and unlinks the object; 0 when there was no window.
  virtual short Destroy();
  // Registers the window class: 0 when that failed.
  virtual short Register() = 0;
  // Creates the window; the ShowWindow command to apply, 0 = do not show.
  virtual short Create() = 0;

  // Registers the class when asked, creates the window and shows it: 1 when the window exists.
  short Open(short registerFirst);

  short autoDelete;
  TWindow* next = 0;
};

class TMainWnd : public TWindow {
 public:
  using TWindow::TWindow;
  // The program's message loop; the wParam of WM_QUIT.
  short RunMessageLoop();

  HACCEL accelerators = 0;
};

class TModelessDlg : public TWinBase {
 public:
  TModelessDlg(BYTE dialog, BYTE autoDelete) : dialog(dialog), autoDelete(autoDelete) {}
  ~TModelessDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void Destroy();
  // Creates the window (a dialog with ModelessDlgProc).
  virtual void Create(LPCSTR templateName, LONG parameter) = 0;

  // 1 when the window exists.
  short Open(HWND owner, LPCSTR templateName, LONG parameter);

  BYTE dialog;
  BYTE autoDelete;
  TModelessDlg* next = 0;
};

// The procedures handed to Windows.
LRESULT CALLBACK GenericWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ModalDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ModelessDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AfterPaintSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void DestroyAllWindows();
void DestroyModelessDialogs();

// Framework state bits.
enum { FW_BINDING = 0x1, FW_DELETING = 0x2 };
WORD FrameworkState();

// 1 when the object was allocated on the heap (not static, not on the stack).
short IsHeapObject(const void* object);
