// The dialog manager: dialog boxes from templates, modal and modeless runs, the default dialog
// procedure, the keyboard interface and the item helpers. GetDlgItem and GetDlgCtrlID are USER's
// (win/user_window.h).
//
// A dialog's window is of the template's class ("#32770" when none) with DLGWINDOWEXTRA bytes:
// DWL_MSGRESULT, DWL_DLGPROC and DWL_USER. Its procedure ends in DefDlgProc.
#pragma once

#include "win/user_defs.h"

typedef BOOL (CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog template styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

// Default push button messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Standard control ids.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// MessageBox types.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_MODEMASK 0x3000
#define MB_NOFOCUS 0x8000

// DlgDirList attributes.
#define DDL_READWRITE 0x0000
#define DDL_READONLY 0x0001
#define DDL_HIDDEN 0x0002
#define DDL_SYSTEM 0x0004
#define DDL_DIRECTORY 0x0010
#define DDL_ARCHIVE 0x0020
#define DDL_POSTMSGS 0x2000
#define DDL_DRIVES 0x4000
#define DDL_EXCLUSIVE 0x8000

// Modal runs: the EndDialog value (i16), -1 when the dialog cannot be created (no template, a bad
// template, a control that fails). The owner (hwndParent's top-level window) is disabled for the
// run and enabled again before the dialog is destroyed. WH_MSGFILTER sees every message of the loop
// with MSGF_DIALOGBOX. A WM_QUIT read by the loop is posted again and ends it with 0.
WINAPI_DECL int DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndParent,
                          DLGPROC lpDialogFunc);
WINAPI_DECL int DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndParent,
                               DLGPROC lpDialogFunc, LPARAM lParamInit);
// hDialogTemplate: a global block holding a template.
WINAPI_DECL int DialogBoxIndirect(HINSTANCE hInstance, HGLOBAL hDialogTemplate, HWND hwndParent,
                                  DLGPROC lpDialogFunc);
WINAPI_DECL int DialogBoxIndirectParam(HINSTANCE hInstance, HGLOBAL hDialogTemplate,
                                       HWND hwndParent, DLGPROC lpDialogFunc, LPARAM lParamInit);
// Modeless: the dialog, shown when the template has WS_VISIBLE; 0 on failure.
WINAPI_DECL HWND CreateDialog(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndParent,
                              DLGPROC lpDialogFunc);
WINAPI_DECL HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hwndParent,
                                   DLGPROC lpDialogFunc, LPARAM lParamInit);
// lpTemplate: the template's bytes.
WINAPI_DECL HWND CreateDialogIndirect(HINSTANCE hInstance, const void* lpTemplate, HWND hwndParent,
                                      DLGPROC lpDialogFunc);
WINAPI_DECL HWND CreateDialogIndirectParam(HINSTANCE hInstance, const void* lpTemplate,
                                           HWND hwndParent, DLGPROC lpDialogFunc,
                                           LPARAM lParamInit);
// Ends a modal run with nResult once the current message returns; a modeless dialog is hidden.
// FALSE for a window that is not a dialog.
WINAPI_DECL BOOL EndDialog(HWND hDlg, int nResult);
WINAPI_DECL LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// FALSE when lpMsg is not for hDlg or one of its descendants; otherwise the message was handled
// (the message filter, the dialog keys) or dispatched, and TRUE.
WINAPI_DECL BOOL IsDialogMessage(HWND hDlg, MSG* lpMsg);

// A modal box of USER's with the text, the caption (0: USER's string 78) and the buttons of the
// type; the id of the button chosen (IDOK .. IDNO), 0 when the box cannot be made. Escape gives
// IDCANCEL when there is a Cancel button, IDOK for MB_OK, nothing otherwise. Its loop filters with
// MSGF_MESSAGEBOX. MB_TASKMODAL without an owner disables the task's top-level windows for the run.
WINAPI_DECL int MessageBox(HWND hwndOwner, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

WINAPI_DECL LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT msg, WPARAM wParam,
                                       LPARAM lParam);
WINAPI_DECL void SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
WINAPI_DECL int GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int nMaxCount);
WINAPI_DECL void SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL fSigned);
// Leading blanks, an optional '-' when signed, then decimal digits to the end; anything else, an
// empty text or a value out of the 16-bit range gives 0 and *lpTranslated FALSE.
WINAPI_DECL UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL fSigned);
WINAPI_DECL void CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
WINAPI_DECL UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
WINAPI_DECL void CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton,
                                  int nIDCheckButton);
// Next (previous) visible enabled WS_TABSTOP child, wrapping; hCtl when there is none.
WINAPI_DECL HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL fPrevious);
// Next (previous) visible enabled control of hCtl's WS_GROUP group, wrapping.
WINAPI_DECL HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL fPrevious);
// Dialog units to pixels with the dialog's base units.
WINAPI_DECL void MapDialogRect(HWND hDlg, LPRECT lpRect);

// Fills list idList (and static idStatic with the current path) from lpPath
// ("[drive:][dir\]pattern"), which becomes the current drive and directory; lpPath is left
// holding the pattern. 0 for a bad drive or directory (nothing changed).
WINAPI_DECL int DlgDirList(HWND hDlg, LPSTR lpPath, int nIDListBox, int nIDStaticPath,
                           UINT uFileType);
// The selection of idList: TRUE for a directory ("name\") or a drive ("x:"), FALSE for a file.
WINAPI_DECL BOOL DlgDirSelect(HWND hDlg, LPSTR lpString, int nIDListBox);
WINAPI_DECL int DlgDirListComboBox(HWND hDlg, LPSTR lpPath, int nIDComboBox,
                                   int nIDStaticPath, UINT uFileType);
WINAPI_DECL BOOL DlgDirSelectComboBox(HWND hDlg, LPSTR lpString, int nIDComboBox);
