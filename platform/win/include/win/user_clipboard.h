// USER clipboard: one in-process store of formats and handles. The clipboard owns every handle
// put into it (memory blocks are freed with GlobalFree, bitmaps and palettes with DeleteObject
// when emptied). Log channel "clipboard": "set FORMAT", "empty".
#pragma once

#include "win/user_defs.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_DSPMETAFILEPICT 0x0083
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

// FALSE while another window has it open.
WINAPI_DECL BOOL OpenClipboard(HWND hwnd);
WINAPI_DECL BOOL CloseClipboard(void);
// Frees the data, sends WM_DESTROYCLIPBOARD to the previous owner; the opener owns it. FALSE when
// the clipboard is not open.
WINAPI_DECL BOOL EmptyClipboard(void);
// The handle (0 = rendered later, on WM_RENDERFORMAT); 0 when the clipboard is not open.
WINAPI_DECL HANDLE SetClipboardData(UINT uFormat, HANDLE hData);
// 0 when not open or the format is absent.
WINAPI_DECL HANDLE GetClipboardData(UINT uFormat);
WINAPI_DECL BOOL IsClipboardFormatAvailable(UINT uFormat);
WINAPI_DECL int CountClipboardFormats(void);
// The format after uFormat (0 = the first); 0 at the end or when not open.
WINAPI_DECL UINT EnumClipboardFormats(UINT uFormat);
WINAPI_DECL HWND GetClipboardOwner(void);
WINAPI_DECL HWND GetOpenClipboardWindow(void);
// 0xC000-0xFFFF, shared with the global atoms; 0 for a bad name.
WINAPI_DECL UINT RegisterClipboardFormat(LPCSTR lpszFormat);
WINAPI_DECL int GetClipboardFormatName(UINT uFormat, LPSTR lpszFormatName, int cchMaxCount);
