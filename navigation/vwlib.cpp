/*
 * Forwards board calls to VW.DLL, looking up the entry by ordinal on every call. A wrapper names
 * the signature and ordinal, Bind casts the address Entry finds, and the wrapper calls it or
 * answers 0. The only state kept is the handle of a library loaded here.
 */
#include "vwlib.h"

namespace {

// The entry of an ordinal: the library loaded with the program, else loaded here and kept.
FARPROC Entry(int ordinal) {
  static HINSTANCE loaded = 0;
  HINSTANCE lib = GetModuleHandle("VW");
  if (!lib) {
    // Handles below 32 count as failure, as with 16-bit LoadLibrary error codes; null falls under
    // this too. After a failure, say 2, the next call tries the load again.
    if ((UINT_PTR)loaded < 32) loaded = LoadLibrary("VW.DLL");
    if ((UINT_PTR)loaded < 32) return 0;
    lib = loaded;
  }
  return GetProcAddress(lib, MAKEINTRESOURCE(ordinal));
}

// F must match the entry's real signature, since the cast checks nothing. A null address stays
// null, which the wrappers test.
template <class F>
F Bind(int ordinal) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(Entry(ordinal)));
}

}  // namespace

namespace VwLib {

int SetConfigBuf(LPBYTE buffer) {
  auto f = Bind<int (*)(LPBYTE)>(1);
  return f ? f(buffer) : 0;
}
int Init() {
  auto f = Bind<int (*)(int)>(2);
  return f ? f(0) : 0;
}
int Cleanup() {
  auto f = Bind<int (*)()>(3);
  return f ? f() : 0;
}
int SetDefaultConfiguration() {
  auto f = Bind<int (*)(int)>(5);
  return f ? f(0) : 0;
}
int LoadConfig(LPCSTR path) {
  auto f = Bind<int (*)(LPCSTR)>(6);
  return f ? f(path) : 0;
}
int SetOverlayRect(int x, int y, int width, int height) {
  auto f = Bind<int (*)(int, int, int, int, int)>(18);
  // The fifth argument is fixed at 0 and hidden from callers.
  return f ? f(x, y, width, height, 0) : 0;
}
int KeyDone() {
  auto f = Bind<int (*)(int, int)>(19);
  return f ? f(0, 0) : 0;
}
int SetKeyIndex(DWORD paletteIndex) {
  auto f = Bind<int (*)(DWORD)>(20);
  return f ? f(paletteIndex) : 0;
}
int Freeze(int freeze) {
  auto f = Bind<int (*)(int)>(21);
  return f ? f(freeze) : 0;
}
int ShowVideo(int show) {
  auto f = Bind<int (*)(int)>(24);
  return f ? f(show) : 0;
}
int GetFlag() {
  auto f = Bind<int (*)()>(26);
  return f ? f() : 0;
}
int SetInput1Mode(int mode) {
  auto f = Bind<int (*)(int)>(27);
  return f ? f(mode) : 0;
}
int GetInput1Mode() {
  auto f = Bind<int (*)()>(28);
  return f ? f() : 0;
}
int SetAdjustment(int index, int value) {
  auto f = Bind<int (*)(int, int)>(29);
  return f ? f(index, value) : 0;
}
int GetAdjustment(int index) {
  auto f = Bind<int (*)(int)>(30);
  return f ? f(index) : 0;
}
int SelectInput(int input) {
  auto f = Bind<int (*)(int)>(34);
  return f ? f(input) : 0;
}
int GetInput() {
  auto f = Bind<int (*)()>(35);
  // A 0 may be the library's own answer or mean a missing entry; callers cannot tell which.
  return f ? f() : 0;
}
int ConvertRow(LPVOID source, LPVOID dest, int width, int depth) {
  auto f = Bind<int (*)(LPVOID, LPVOID, int, int)>(61);
  return f ? f(source, dest, width, depth) : 0;
}
int ReadRow(LPVOID buffer, int x, int row, int width, int count) {
  auto f = Bind<int (*)(LPVOID, int, int, int, int)>(64);
  // Sizes pass through unchecked, so the caller must provide a large enough buffer.
  return f ? f(buffer, x, row, width, count) : 0;
}
int SetKeyColor(DWORD rgb) {
  auto f = Bind<int (*)(DWORD)>(69);
  return f ? f(rgb) : 0;
}

}  // namespace VwLib
