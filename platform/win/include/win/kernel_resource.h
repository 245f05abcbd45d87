// Resources: the compiled resource table every module carries (tools/rc writes it from the module's
// script). Types and names are integer ids (MAKEINTRESOURCE) or strings matched without regard to
// case (the ANSI case map); the string "#n" is the id n. Resources hold the Windows 3.x binary forms.
//
// Reproduced: FindResource, LoadResource (a writable copy in a moveable global block, shared while
// loaded: loading again gives the same handle and one more use), LockResource, UnlockResource,
// FreeResource, SizeofResource (the exact size, never rounded), LoadString. Not provided:
// AccessResource, AllocResource, SetResourceHandler. A bad handle gets the failure value and a line
// on the "resource" log channel.
#pragma once

#include "win/types.h"

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// The resource of a loaded module, or 0 when the module handle is bad (0 or below 32), the module
// has no such resource, or the name or type is NULL, "" or an id of 0. Finding the same resource
// again gives the same handle.
WINAPI_DECL HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpName, LPCSTR lpType);

// A moveable global block holding a writable copy of the resource. While the copy is loaded, loading
// it again gives the same handle and one more use. 0 for a bad handle pair, or when memory fails.
WINAPI_DECL HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo);

// The address of a loaded resource, with one more lock (GlobalLock); NULL for a bad handle.
WINAPI_DECL void* LockResource(HGLOBAL hResData);

// One lock less (GlobalUnlock): non-zero while the block stays locked.
WINAPI_DECL BOOL UnlockResource(HGLOBAL hResData);

// One use less; the copy is freed with the last. 0 on success, non-zero when hResData is not a
// loaded resource.
WINAPI_DECL BOOL FreeResource(HGLOBAL hResData);

// The exact size of the resource in bytes; 0 for a bad handle pair.
WINAPI_DECL DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo);

// Copies string uID (CP1252 bytes) into lpBuffer, cut to nBufferMax - 1 bytes, with a NUL; returns
// the count copied. 0 when the string is missing or empty, the module handle is bad, lpBuffer is
// NULL or nBufferMax <= 0; lpBuffer[0] is then 0 whenever lpBuffer is not NULL and nBufferMax > 0.
WINAPI_DECL int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax);
