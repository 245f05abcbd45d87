// Library start and exit, the face library and the face lookup.
#include "quorlib.h"

#include "custmbtn.h"
#include "ordbox.h"
#include "qlstate.h"
#include "static.h"
#include "winplat/program.h"

TQuorlibState& Ql() {
  static TQuorlibState state;
  return state;
}

HINSTANCE TaskInstance() { return win::program_instance(); }

HINSTANCE QuorlibInstance() { return Ql().instance; }
HINSTANCE ButtonFaceLibrary() { return Ql().faceLib; }

// The letter after the family word picks the C++ class: "SculpaOrderBox" has 'O' at index 6. An
// unknown letter or a failed allocation returns nullptr before the object list is touched.
TCustmCtl* CreateCtlObject(HWND hwnd) {
  char name[20] = "";
  GetClassName(hwnd, name, sizeof name);
  TCustmCtl* obj = nullptr;
  switch (name[CLASS_LETTER]) {
    case 'P': obj = new (std::nothrow) TPushButton; break;
    case 'R': obj = new (std::nothrow) TRadioButton; break;
    case 'S': obj = new (std::nothrow) TStatic; break;
    case 'O': obj = new (std::nothrow) TOrderBox; break;
    default: return nullptr;
  }
  if (!obj) return nullptr;
  obj->HWindow = hwnd;
  obj->HParent = GetParent(hwnd);
  obj->Id = GetWindowWord(hwnd, GWW_ID);
  obj->Style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  if (obj->Style & WS_DISABLED) obj->State |= TCustmCtl::CS_DISABLED;
  // Linking at the head keeps the list newest first.
  obj->Next = Ql().objects;
  Ql().objects = obj;
  return obj;
}

char* GETBTNLIBNAME(char* buffer) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  HDC dc = GetDC(0);
  int colours = GetDeviceCaps(dc, NUMCOLORS);
  ReleaseDC(0, dc);
  UINT id = GetSystemMetrics(SM_CYSCREEN) >= 480 && colours >= 16 ? 101 : 100;
  // The 14 counts the NUL and matches name[14] in QuorlibMain, so the two must change together.
  if (!LoadString(Ql().instance, id, buffer, 14)) buffer[0] = 0;
  return buffer;
}

int ADDRESLIB(HINSTANCE library) {
  TQuorlibState& s = Ql();
  if (s.resLibCount >= 8) return 0;
  s.resLibs[s.resLibCount++] = {TaskInstance(), library};
  return 1;
}

int REMOVERESLIB(HINSTANCE library) {
  TQuorlibState& s = Ql();
  for (int i = 0; i < s.resLibCount; ++i) {
    if (s.resLibs[i].library != library) continue;
    // Closing the gap keeps the live entries at 0 to resLibCount - 1, where ADDRESLIB appends and
    // FindResLib searches. Removing entry 1 of 4 moves 2 and 3 down and clears slot 3.
    for (int j = i + 1; j < s.resLibCount; ++j) s.resLibs[j - 1] = s.resLibs[j];
    s.resLibs[--s.resLibCount] = {};
    return 1;
  }
  return 0;
}

// The first match wins, so a task's later registrations stay hidden until its earlier ones are
// removed.
HINSTANCE FindResLib() {
  TQuorlibState& s = Ql();
  HINSTANCE task = TaskInstance();
  for (int i = 0; i < s.resLibCount; ++i)
    if (s.resLibs[i].task == task) return s.resLibs[i].library;
  return 0;
}

BOOL IsInResourceEditor(HWND control) {
  HWND top = control;
  // The climb ends at the first window without WS_CHILD, so it does not go on to the owner of a
  // popup dialog.
  while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD)) {
    HWND up = GetParent(top);
    if (!up) break;
    top = up;
  }
  char name[20] = "";
  return top && GetClassName(top, name, sizeof name) && lstrcmpi(name, "rwswnd") == 0;
}

HBITMAP LoadCtlBitmap(WORD faceId, HINSTANCE module, HWND control) {
  if (module) {
    if (HBITMAP b = LoadBitmap(module, MAKEINTRESOURCE(faceId))) return b;
  }
  // TODO: the dialog editor's own faces; the editor is not part of this system's build.
  if (IsInResourceEditor(control)) return 0;
  HINSTANCE from = FindResLib();
  // The task's own instance stands in only when no library is registered. A face absent from the
  // registered library gives 0, with no second try.
  if (!from) from = TaskInstance();
  return from ? LoadBitmap(from, MAKEINTRESOURCE(faceId)) : 0;
}

extern "C" int QuorlibMain(HINSTANCE instance, WORD, WORD, LPSTR) {
  TQuorlibState& s = Ql();
  s.instance = instance;
  char name[14];
  HINSTANCE lib = LoadLibrary(GETBTNLIBNAME(name));
  // 16-bit LoadLibrary reports failure as a value below 32, stored here as 0. The return value
  // below does not depend on it, so the controls can start without a face library.
  s.faceLib = (UINT_PTR)lib >= 32 ? lib : 0;

  static const char* const classes[] = {QL_ORDERBOX, QL_PUSHBUTTON, QL_RADIOBUTTON, QL_STATIC};
  int registered = 0;
  for (const char* cls : classes) {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TCustmCtl::wndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // This compares pointers, which works because cls is copied from the array. The order box must
    // stay first to keep its white background.
    wc.hbrBackground = cls == classes[0] ? (HBRUSH)GetStockObject(WHITE_BRUSH) : 0;
    wc.lpszClassName = cls;
    if (!RegisterClass(&wc)) break;
    ++registered;
  }
  LOGFONT lf{};
  lf.lfHeight = -8;
  lf.lfWeight = 400;
  lstrcpy(lf.lfFaceName, "MS Sans Serif");
  s.listFont = CreateFontIndirect(&lf);
  // The 4 must equal the number of entries in classes.
  return registered == 4 && s.listFont ? 1 : 0;
}

extern "C" int QuorlibExit(int) {
  TQuorlibState& s = Ql();
  if ((UINT_PTR)s.faceLib >= 32) FreeLibrary(s.faceLib);
  s.faceLib = 0;
  if (s.listFont) DeleteObject(s.listFont);
  s.listFont = 0;
  return 1;
}
