/*
 * Builds a message box as a dialog template in memory and runs it modally. SLPMESSAGEBOX finds the
 * owner, disables the task's windows for a task-modal box, and lets BuildMsgBoxTemplate measure
 * the text and write header, frame, icon, text field and buttons in the order the dialog manager
 * reads them. dlgProc then places the window, fills in the text and ends with the pressed button's
 * id, after which the windows are enabled again. Ql() carries the class style to restore and the
 * variable that reports the open window.
 */
#include "msgbox.h"

#include <cmath>
#include <cstring>
#include <string>

#include "btncapt.h"
#include "qlstate.h"

// The system's own message box, when USER has one.
// TODO: call it directly once USER declares it.
extern "C" int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) __attribute__((weak));

namespace {

struct Layout {
  int wdu = 0, hdu = 0;  // the text block in dialog units
  int k = 0;             // icon index, 0 for none
};

Layout Measure(const char* text, unsigned type) {
  Layout l;
  DWORD base = GetDialogBaseUnits();
  // A dialog unit is a quarter of the base width and an eighth of the base height, so these are
  // pixels per unit: a base of 8 by 16 gives 2 and 2.
  double fx = LOWORD(base) / 4.0, fy = HIWORD(base) / 8.0;
  // The icon bits are the second hex digit of type: 0x30 gives 3. The remainder keeps k within 0
  // to 4, so a digit of 5 means no icon.
  l.k = ((type >> 4) & 0x0F) % 5;
  bool icon = l.k != 0;
  int W = 0, H = 0;
  const int wmin = int((icon ? 84 : 121) * fx);
  bool has_text = text && *text;
  HDC dc = has_text ? GetDC(0) : 0;
  if (has_text) {
    int len = lstrlen(text);
    DWORD ext = GetTextExtent(dc, text, len);
    double w = LOWORD(ext), h = HIWORD(ext);
    if (w > 0 && h > 0) {
      // Chooses the width at which the wrapped text is about 3 (with icon) or 5 times as wide as
      // high. One line of 1200 by 16 pixels without icon gives s = sqrt(1200 / 80) = 3.87 and W =
      // 309, which is about four lines or 62 pixels.
      double s = std::sqrt(w / ((icon ? 3.0 : 5.0) * h));
      W = int(w / s);
    }
    const char* lf = std::strchr(text, '\n');
    if (!(type & SLPMB_WIDETEXT) && lf) {
      // A short first line sets the width for the whole text. One that begins with the line break
      // measures 0 and is raised to wmin below.
      int first = LOWORD(GetTextExtent(dc, text, int(lf - text)));
      if (first < W) W = first;
    }
  }
  if (W < wmin) W = wmin;
  if (has_text) {
    RECT rc = {0, 0, W, 0};
    DrawText(dc, text, -1, &rc, DT_CALCRECT | DT_WORDBREAK);
    H = rc.bottom - rc.top;
    // A single word wider than W cannot be wrapped; DrawText then returns a wider rectangle, and
    // the block follows it.
    if (rc.right - rc.left > W) W = rc.right - rc.left;
    if (W < wmin) W = wmin;
    ReleaseDC(0, dc);
  }
  // Adds a twentieth of the width and 4 units of room, then rounds: W = 309 with fx = 2 gives 15 +
  // 154.5 + 4.5 = 174.
  l.wdu = int(W / 20 + W / fx + 4.5);
  l.hdu = int(H / fy + 0.5);
  if (l.hdu < 42) l.hdu = 42;
  return l;
}

// Writes the template's fields in order.
class Writer {
 public:
  // Fields are written bytewise, low byte first, because strings of odd length leave the following
  // words at odd addresses.
  explicit Writer(BYTE* p) : m_p(p) {}
  void Byte(BYTE b) { *m_p++ = b; }
  void Word(WORD w) {
    Byte(BYTE(w & 0xFF));
    Byte(BYTE(w >> 8));
  }
  void Long(DWORD d) {
    Word(WORD(d & 0xFFFF));
    Word(WORD(d >> 16));
  }
  void String(const char* s) {
    size_t n = std::strlen(s) + 1;
    std::memcpy(m_p, s, n);
    m_p += n;
  }
  void Item(int x, int y, int cx, int cy, WORD id, DWORD style, const char* cls, const char* text) {
    Word(WORD(x));
    Word(WORD(y));
    Word(WORD(cx));
    Word(WORD(cy));
    Word(id);
    Long(style);
    String(cls);
    String(text);
    Byte(0);  // no creation data
  }

 private:
  BYTE* m_p;
};

// The buttons of a button set, 0 ends.
const WORD* Buttons(unsigned set) {
  // The row number is the button set's value in MB_TYPEMASK. Places not filled are zero, and with
  // at most three ids in four places every row has its end mark.
  static const WORD sets[6][4] = {{IDOK},
                                  {IDOK, IDCANCEL},
                                  {IDABORT, IDRETRY, IDIGNORE},
                                  {IDYES, IDNO, IDCANCEL},
                                  {IDYES, IDNO},
                                  {IDRETRY, IDCANCEL}};
  static const WORD none[1] = {0};
  return set < 6 ? sets[set] : none;
}

}  // namespace

HGLOBAL BuildMsgBoxTemplate(const char* text, const char* caption, unsigned type) {
  Layout l = Measure(text, type);
  bool icon = l.k != 0;
  unsigned set = type & MB_TYPEMASK;
  const WORD* ids = Buttons(set);
  int n = 0;
  while (n < 3 && ids[n]) ++n;
  int btn_h = (set == MB_ABORTRETRYIGNORE || set == MB_RETRYCANCEL) ? 40 : 24;
  int def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;

  char title[16] = "";
  HINSTANCE user = LoadLibrary("user.exe");
  // Values below 32 are error codes of LoadLibrary, not handles, and must not be freed.
  bool have_user = (UINT_PTR)user >= 32;
  std::string cap = caption ? caption : "";
  if (!caption && have_user && LoadString(user, 78, title, 16)) cap = title;

  // The header states this number before the items follow, so it must match the Item calls below:
  // two shades and the text field, the icon if there is one, and n buttons.
  int items = n + (icon ? 1 : 0) + 3;
  DWORD size = DWORD(items) * 34 + DWORD(cap.size() + 1) + 28;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  BYTE* p = h ? (BYTE*)GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    if (have_user) FreeLibrary(user);
    return 0;
  }
  // An icon shifts everything by 37 units, its 29 plus a gap of 8. The pairs 63/26, 49/12 and
  // 53/16 all contain this shift and have to change together.
  int sep_w = (icon ? 63 : 26) + l.wdu;
  int width = sep_w + 1;
  DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
  if (type & MB_SYSTEMMODAL) style |= DS_SYSMODAL;
  Writer w(p);
  w.Long(style);
  w.Byte(BYTE(items));
  w.Word(0);
  w.Word(0);
  w.Word(WORD(width));
  w.Word(WORD(l.hdu + btn_h + 44));
  w.Byte(0);  // no menu
  w.String("BorDlg");
  w.String(cap.c_str());
  w.Word(8);
  w.String("Helv");

  w.Item(8, 8, (icon ? 49 : 12) + l.wdu, l.hdu + 8, 0xFFFF, 0x50020001, "BorShade", "");
  if (icon) w.Item(16, (l.hdu - 45) / 2 + 12, 29, 45, WORD(900 + l.k), 0x50008000, "BorBtn", "");
  w.Item(icon ? 53 : 16, 12, l.wdu, l.hdu, 100, 0x50000000, "Static", "");
  w.Item(0, l.hdu + 26, sep_w, 2, 0xFFFF, 0x50000002, "BorShade", "");
  // Spreads the space left by the 40-unit buttons evenly: width 201 with two buttons gives a gap
  // of 40 and positions 40 and 120. Measure's minimum width stays above the 120 units of three
  // buttons, so the unsigned subtraction does not wrap.
  unsigned gap = (unsigned(width) - unsigned(n) * 40) / unsigned(n + 1);
  for (int i = 0; i < n; ++i) {
    DWORD bs = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (btn_h == 40 ? 0x8000 : 0x4000);
    if (i == 0) bs |= WS_GROUP;
    if (i == def) bs |= BS_DEFPUSHBUTTON;
    char label[16] = "";
    if (have_user) GETBTNCAPTION(user, ids[i], label);
    w.Item(int(gap + unsigned(i) * (gap + 40)), l.hdu + 36, 40, btn_h, ids[i], bs,
           "SculpaPushButton", label);
  }
  GlobalUnlock(h);
  if (have_user) FreeLibrary(user);
  return h;
}

int SLPMESSAGEBOX(HWND owner, const char* text, const char* caption, unsigned type) {
  // The last condition tests an address: a weak function that nothing defines is null, and the box
  // is then built here.
  if ((type & MB_SYSTEMMODAL) && (type & MB_ICONMASK) == MB_ICONHAND && MessageBox)
    return MessageBox(owner, text, caption, type);
  // Read before windows are disabled, so that the previous active window can be restored at the
  // end.
  HWND active = GetActiveWindow();
  bool disabled = false;
  if ((type & MB_TASKMODAL) && !owner) {
    // One pass does two things: it disables the task's owned windows and fills owner with the
    // first window that has no parent or owner.
    EnumTaskWindows(GetCurrentTask(), TMsgBox::EnumTaskWndProc, (LPARAM)&owner);
    disabled = true;
  } else if (!owner) {
    owner = active;
  }
  int result = 0;
  if (HGLOBAL h = BuildMsgBoxTemplate(text, caption, type)) {
    result = DialogBoxIndirectParam(Ql().instance, h, owner, TMsgBox::dlgProc,
                                    (LPARAM)(text ? text : ""));
    if (result == -1) result = 0;
    GlobalFree(h);
  }
  if (disabled) {
    // Enabling comes first, so that the window activated next can take input again.
    EnumTaskWindows(GetCurrentTask(), TMsgBox::EnumTaskWndProc, 0);
    if (owner != active && active && IsWindow(active)) SetActiveWindow(active);
  }
  return result;
}

void SETMSGBOXPARAM(HTASK task, HWND* box) {
  Ql().boxTask = task;
  Ql().boxVariable = box;
}

BOOL CALLBACK TMsgBox::dlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TQuorlibState& s = Ql();
  switch (message) {
    case WM_INITDIALOG: {
      RECT rc;
      GetWindowRect(hwnd, &rc);
      // Centres the box and rounds x to the nearest multiple of 8: 119 becomes 123 and then 120.
      int x = ((GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2 + 4) & ~7;
      int y = (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2;
      SetWindowPos(hwnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
      // The style belongs to the window class, not to this window, so it is saved here and put
      // back before the dialog ends.
      s.savedClassStyle = GetClassWord(hwnd, GCW_STYLE);
      SetClassWord(hwnd, GCW_STYLE, WORD(s.savedClassStyle | CS_SAVEBITS));
      SetDlgItemText(hwnd, 100, (LPCSTR)lParam);
      if (s.boxTask && s.boxTask == GetCurrentTask() && s.boxVariable) *s.boxVariable = hwnd;
      LRESULT def = SendMessage(hwnd, DM_GETDEFID, 0, 0);
      if (HIWORD(def) == DC_HASDEFID) {
        SetFocus(GetDlgItem(hwnd, LOWORD(def)));
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose
        // the control itself.
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (s.boxVariable && *s.boxVariable) *s.boxVariable = 0;
      // Escape arrives as IDCANCEL even if the box has no such button; it then must not end the
      // box.
      if (!(wParam == IDCANCEL && !GetDlgItem(hwnd, IDCANCEL))) {
        SetClassWord(hwnd, GCW_STYLE, s.savedClassStyle);
        EndDialog(hwnd, wParam);
      }
      return TRUE;
  }
  return FALSE;
}

BOOL CALLBACK TMsgBox::EnumTaskWndProc(HWND hwnd, LPARAM lParam) {
  HWND* owner = (HWND*)lParam;
  if (GetParent(hwnd) || GetWindow(hwnd, GW_OWNER)) {
    if (owner) {
      if (IsWindowEnabled(hwnd)) {
        // A window that was disabled before gets no mark, so the second pass leaves it disabled.
        SetProp(hwnd, "Enable", (HANDLE)1);
        EnableWindow(hwnd, FALSE);
      }
    } else if (RemoveProp(hwnd, "Enable")) {
      EnableWindow(hwnd, TRUE);
    }
  } else if (owner && !*owner) {
    *owner = hwnd;
  }
  return TRUE;
}
