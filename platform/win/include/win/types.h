// Base types, handles and packing macros of our Windows 3.1 API.
//
// Widths: BYTE, WORD, DWORD and LONG are the Win16 8-, 16-, 32- and 32-bit types (never C++ long,
// which is 64-bit here). UINT and WPARAM are 16-bit, because the system packs and wraps them at 16
// bits. LPARAM and LRESULT are signed and pointer-sized, because messages also carry pointers;
// LOWORD, HIWORD and MAKELONG work on their low 32 bits. Compare an LPARAM or LRESULT with a 32-bit
// constant (-1, 0xFFFF0000) through (LONG), as the 32-bit value the system means.
//
// Handles are 16-bit numbers carried in pointers to incomplete structs (STRICT style): distinct types,
// comparable with 0, castable from ids ((HMENU)id), packable with (WORD)(UINT_PTR)h. No real object
// lies below 64 KB on Linux, so a pointer below 0x10000 is always an integer (MAKEINTRESOURCE).
#pragma once

#include <cstddef>
#include <cstdint>

#define FAR
#define NEAR
#define far
#define near
#define huge
#define _huge
#define _far
#define _near
#define PASCAL
#define _pascal
#define CDECL
#define _cdecl
#define WINAPI
#define CALLBACK
#define EXPORT
#define _export
#define _loadds
#define APIENTRY

#ifdef __cplusplus
#define VOK_EXTERN_C extern "C"
#else
#define VOK_EXTERN_C
#endif

// Every API entry point has C linkage and default visibility.
#define WINAPI_DECL VOK_EXTERN_C __attribute__((visibility("default")))

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t UINT;
typedef char CHAR;
typedef uint8_t UCHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint32_t ULONG;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;

typedef UINT WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef char* PSTR;
typedef char* NPSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef int* LPINT;
typedef UINT* LPUINT;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef int INT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

#define DECLARE_HANDLE(name) \
  struct name##__;           \
  typedef struct name##__* name

// Generic handles convert from any specific handle, as in STRICT code.
typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE GLOBALHANDLE;
typedef HANDLE LOCALHANDLE;
typedef void* HGDIOBJ;

DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
DECLARE_HANDLE(HTASK);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HACCEL);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HHOOK);
DECLARE_HANDLE(HDRVR);
typedef HICON HCURSOR;
typedef UINT ATOM;
typedef int HFILE;
#define HFILE_ERROR ((HFILE)-1)

typedef DWORD COLORREF;
typedef int (*FARPROC)();
typedef int (*NEARPROC)();

#define LOBYTE(w) ((BYTE)((WORD)(w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define LOWORD(l) ((WORD)((DWORD)(ULONG_PTR)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(ULONG_PTR)(l) >> 16) & 0xFFFF))
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | ((DWORD)((WORD)(hi))) << 16))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)MAKELONG(lo, hi))
#define MAKEINTRESOURCE(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define MAKEINTATOM(i) ((LPCSTR)(ULONG_PTR)((WORD)(i)))
#define MAKELP(sel, off) ((void*)(ULONG_PTR)MAKELONG(off, sel))

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000UL | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000UL | (DWORD)(WORD)(i)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))


// POINT, RECT and SIZE keep C++ int fields (values stay in the Win16 16-bit range): 16-bit fields
// would turn every braced initialiser from an int into a narrowing error. Stored and packed forms
// have their own 16-bit structures (POINTS, MAKEPOINT).
typedef struct tagPOINT {
  int x;
  int y;
} POINT, *PPOINT, *NPPOINT, *LPPOINT;

typedef struct tagRECT {
  int left;
  int top;
  int right;
  int bottom;
} RECT, *PRECT, *NPRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagSIZE {
  int cx;
  int cy;
} SIZE, *PSIZE, *LPSIZE;

// A point packed in the two halves of an LPARAM (mouse messages).
typedef struct tagPOINTS {
  int16_t x;
  int16_t y;
} POINTS;
#define MAKEPOINT(l) (POINT{(int)(int16_t)LOWORD(l), (int)(int16_t)HIWORD(l)})

#ifdef __cplusplus
// max and min as the system's code calls them, without macros that would break the C++ library.
template <class A, class B>
constexpr auto max(A a, B b) -> decltype(a + b) { return a > b ? a : b; }
template <class A, class B>
constexpr auto min(A a, B b) -> decltype(a + b) { return a < b ? a : b; }

// Handle numbers: the 16-bit value a handle carries, and the handle of a given value.
inline constexpr WORD vok_handle_value(const void* h) { return (WORD)(ULONG_PTR)h; }
template <class H>
inline H vok_make_handle(WORD value) { return reinterpret_cast<H>((ULONG_PTR)value); }
#endif
