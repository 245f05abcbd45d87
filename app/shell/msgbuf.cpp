/*
 * Holds the shared message buffers and reaches the control library's functions by ordinal at run
 * time, so the shell also works without that library. A wrapper asks Entry for its function, Entry
 * goes through Quorlib, which finds or loads the library, and a null result leads to the wrapper's
 * fallback. ShellMessageBox tries the hook first, then the library, then the log.
 */
#include "msgbuf.h"

#include "winplat/log.h"

char TextBuffer[512];
char CaptionBuffer[64];

MessageBoxProc MessageBoxHook = 0;

namespace {

HINSTANCE loadedQuorlib = 0;  // the load this module made, freed by FreeControlLibrary

// The control library's entry of an ordinal; the library is loaded at the first use and kept.
FARPROC Quorlib(int ordinal) {
  HINSTANCE lib = GetModuleHandle("QUORLIB");
  if (!lib) {
    lib = LoadLibrary("QUORLIB.DLL");
    // LoadLibrary reports a failure as a value below 32; nothing is recorded then, so the next
    // call tries again.
    if ((UINT_PTR)lib < 32) return 0;
    // Only a load made here is recorded; a library found already loaded is not this module's to
    // free.
    loadedQuorlib = lib;
  }
  return GetProcAddress(lib, MAKEINTRESOURCE(ordinal));
}

template <class F>
F Entry(int ordinal) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(Quorlib(ordinal)));
}

}  // namespace

int ShellMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  if (MessageBoxHook) return MessageBoxHook(owner, text, caption, style);
  if (auto box = Entry<int (*)(HWND, const char*, const char*, unsigned)>(37))
    return box(owner, text, caption, style);
  WIN_LOG("shell", "message [%s] %s", caption ? caption : "", text ? text : "");
  return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

void SetMsgBoxParam(HTASK task, HWND* box) {
  if (auto set = Entry<void (*)(HTASK, HWND*)>(38)) set(task, box);
}

char* GetBtnLibName(char* buffer) {
  buffer[0] = 0;
  if (auto name = Entry<char* (*)(char*)>(28)) name(buffer);
  return buffer;
}

void PaintContour(HDC hdc, const RECT& rc, WORD kind, COLORREF colour, short inset) {
  if (auto paint = Entry<void (*)(HDC, const RECT*, WORD, unsigned long, short)>(30))
    paint(hdc, &rc, kind, colour, inset);
}

void FreeControlLibrary() {
  if (loadedQuorlib) FreeLibrary(loadedQuorlib);
  loadedQuorlib = 0;
}
