// The window and dialog framework: every window and dialog of the program is an object of this class
// tree. An object learns its window handle from the first message the window receives (creation calls
// arrive before the creating function returns), every message of the window reaches the object's
// virtual wndProc, and the objects are kept in three lists, newest first: modal dialogs, registered
// windows and modeless dialogs. Heap objects with their auto-delete flag set are deleted after their
// window is gone, at the next message of any framework window.
#pragma once

#include <windows.h>

// Sent to a modal dialog after each of its paints when it asked for it (TModalDlg::HookPaint); lParam
// points to the update rectangle.
#define UM_AFTERPAINT (WM_USER + 500)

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
  // Moves the window relative to a screen point (x low word, y high word); anchors 1-6: 1 centred
  // below, 2 left below, 3 centred on it, 4 above at x, 5 centred above, 6 left above. Repaints.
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
  LRESULT wndProc(UINT, WPARAM, LPARAM) override { return 0; }

  // Runs the dialog (BWCC's modal dialog box) with the owner's top-level window as owner; the result.
  short Execute(HWND owner, LPCSTR templateName, LONG parameter);
  short GetResult() const { return result; }
  // Subclasses the dialog so that it receives UM_AFTERPAINT after each paint (from WM_INITDIALOG).
  void HookPaint();

  short result = 0;
  short focusedList = 0;
  WNDPROC savedProc = 0;
  TModalDlg* next = 0;
};

// A modal dialog with the directory list 242 and the file list 460 of file dialogs.
class TDirListDlg : public TModalDlg {
 public:
  // Rewrites the control id and notification code of the lists' WM_COMMAND (Enter in a list acts on
  // the list) and enters a double-clicked directory or drive.
  void OnListNotify(short* id, short* code);
  void ListDirs(LPSTR pathSpec, short staticId);
  void ListFiles(LPSTR pathSpec, short staticId);

  short savedDefId = -1;
};

class TWindow : public TWinBase {
 public:
  explicit TWindow(short autoDelete = 0) : autoDelete(autoDelete) {}
  // Leaves the window alone; a dead object never stays in the window list.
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
  // Creates the window (a BWCC modeless dialog with ModelessDlgProc).
  virtual void Create(LPCSTR templateName, LONG parameter) = 0;

  // 1 when the window exists.
  short Open(HWND owner, LPCSTR templateName, LONG parameter);
  // The 50 ms auto-activate timer: a popup hands the activation back when the mouse leaves it.
  void StartAutoActivate();
  void StopAutoActivate();

  BYTE dialog;
  BYTE autoDelete;
  UINT timerId = 0;
  TModelessDlg* next = 0;
};

// The procedures handed to Windows and BWCC.
LRESULT CALLBACK GenericWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ModalDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ModelessDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AfterPaintSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void CALLBACK AutoActivateTimerProc(HWND hwnd, UINT message, UINT id, DWORD time);

void DestroyAllWindows();
void DestroyModelessDialogs();

// The main window object, once its creation produced a window.
extern TMainWnd* MainWindow;

// Framework state bits.
enum { FW_BINDING = 0x1, FW_DELETING = 0x2 };
WORD FrameworkState();

// BWCC's dialog functions, bound by ordinal (2 modal, 3 modal with a parameter, 4 modeless).
int BwccDialogBox(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc);
int BwccDialogBoxParam(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND BwccCreateDialogParam(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC proc,
                           LPARAM param);

// Utilities.
// Sets (on non-zero) or clears the mask's bits of *word; the previous masked bits in the low word and
// the mask in the high word.
DWORD SetFlagBits(WORD mask, short on, WORD* word);
// 1 when the object was allocated on the heap (not static, not on the stack).
short IsHeapObject(const void* object);
// Stores the first id in [first, last] whose button is checked, or -1.
void FirstCheckedRadio(HWND dialog, short first, short last, short* out);
// 1 for a list box, 2 for a combo box, 0 otherwise or when there is no such control.
short GetListKind(HWND dialog, short id);
inline short& MinOf(short& a, short& b) { return b < a ? b : a; }
inline short& MaxOf(short& a, short& b) { return b > a ? b : a; }
inline WORD& MinOf(WORD& a, WORD& b) { return b < a ? b : a; }
inline WORD& MaxOf(WORD& a, WORD& b) { return b > a ? b : a; }
inline short AbsInt(short v) { return short(v < 0 ? -v : v); }
