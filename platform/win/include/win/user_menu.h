// USER menus and accelerators: menu objects and their queries, menu bars, the system menu, the
// modal menu loop, and accelerator tables.
//
// Menus are owned by the window they are attached to (destroyed with it) or by the caller.
// MF_BYCOMMAND searches nested pop-ups depth first; MF_BYPOSITION counts separators.
#pragma once

#include "win/user_defs.h"

#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_USECHECKBITMAPS 0x0200
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000
#define MF_END 0x0080

#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

// Accelerator flags.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

WINAPI_DECL HMENU CreateMenu(void);
WINAPI_DECL HMENU CreatePopupMenu(void);
// Destroys the menu and its pop-ups; FALSE for a bad handle.
WINAPI_DECL BOOL DestroyMenu(HMENU hMenu);
WINAPI_DECL BOOL IsMenu(HMENU hMenu);
// A menu template resource of the module; 0 when missing or corrupt.
WINAPI_DECL HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName);
WINAPI_DECL HMENU LoadMenuIndirect(const void* lpMenuTemplate);
WINAPI_DECL HMENU GetMenu(HWND hwnd);
// Attaches (or with 0 detaches) a top-level window's menu bar and redraws the frame.
WINAPI_DECL BOOL SetMenu(HWND hwnd, HMENU hMenu);
WINAPI_DECL void DrawMenuBar(HWND hwnd);
WINAPI_DECL HMENU GetSubMenu(HMENU hMenu, int nPos);
// -1 for a bad menu.
WINAPI_DECL int GetMenuItemCount(HMENU hMenu);
// -1 for a pop-up or a bad position; 0 for a separator.
WINAPI_DECL UINT GetMenuItemID(HMENU hMenu, int nPos);
// The item's MF_ flags (pop-ups: item count << 8 in the high byte); -1 when missing.
WINAPI_DECL UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
WINAPI_DECL int GetMenuString(HMENU hMenu, UINT uId, LPSTR lpsz, int cbMax, UINT uFlags);
WINAPI_DECL BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIdNewItem, LPCSTR lpNewItem);
WINAPI_DECL BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIdNewItem,
                            LPCSTR lpNewItem);
WINAPI_DECL BOOL ModifyMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIdNewItem,
                            LPCSTR lpNewItem);
// DeleteMenu destroys a pop-up it removes; RemoveMenu keeps it.
WINAPI_DECL BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
WINAPI_DECL BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// The previous MF_GRAYED | MF_DISABLED state, or -1 when the item is missing.
WINAPI_DECL BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// The previous MF_CHECKED state, or -1 when the item is missing.
WINAPI_DECL DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
WINAPI_DECL BOOL HiliteMenuItem(HWND hwnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite);
// Check-mark bitmaps of an item (0 and 0 restore the default mark).
WINAPI_DECL BOOL SetMenuItemBitmaps(HMENU hMenu, UINT uPosition, UINT uFlags,
                                    HBITMAP hBitmapUnchecked, HBITMAP hBitmapChecked);
// MAKELONG(cx, cy) of the check-mark area: 13 x 13.
WINAPI_DECL DWORD GetMenuCheckMarkDimensions(void);
// The window's own copy of the system menu (made at the first call); bRevert TRUE drops the copy
// and returns 0.
WINAPI_DECL HMENU GetSystemMenu(HWND hwnd, BOOL bRevert);
// TODO: not provided (no Part uses it): FALSE.
WINAPI_DECL BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hwnd,
                                const RECT* prcRect);

// Accelerator tables (the module's resource); the same handle for the same resource.
WINAPI_DECL HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName);
// Non-zero when the key message matched an entry (and was consumed).
WINAPI_DECL int TranslateAccelerator(HWND hwnd, HACCEL hAccel, MSG* lpMsg);
