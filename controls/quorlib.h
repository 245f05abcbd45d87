// The control library: its window classes, notifications and exported calls.
#pragma once

#include "ctldefs.h"

// Classes registered at library start (global classes, dialog templates name them).
#define QL_PUSHBUTTON "SculpaPushButton"
#define QL_RADIOBUTTON "SculpaRadioButton"
#define QL_STATIC "SculpaStatic"
#define QL_ORDERBOX "SculpaOrderBox"

// Notifications the controls send to their parent.
#define CTLN_FOCUSIN (WM_USER + 300)      // wParam id; lParam MAKELONG(other window, control)
#define CTLN_FOCUSOUT (WM_USER + 301)     // the same
#define CTLN_MOUSEMOVE (WM_USER + 302)    // wParam id; lParam point
#define CTLN_SETCURSOR (WM_USER + 303)    // WM_SETCURSOR's parameters; the answer is the control's
#define CTLN_PAINT (WM_USER + 304)        // wParam id; lParam PAINTSTRUCT*
#define CTLN_KEYDOWN (WM_USER + 305)      // wParam key; lParam MAKELONG(key data, id)
#define CTLN_LBUTTONDOWN (WM_USER + 306)  // wParam control; lParam point
#define CTLN_LBUTTONUP (WM_USER + 307)    // wParam control; lParam point
#define CTLN_LBUTTONDBLCLK (WM_USER + 308)  // wParam id; lParam point
#define CTLN_HSCROLL (WM_USER + 309)      // wParam code; lParam MAKELONG(position, id)
#define CTLN_VSCROLL (WM_USER + 310)

// Writes the file name of the button-face library for this display ("lumbra.dll" below 480 lines
// or 16 colours, else "vantrel.dll"; at most 13 characters and the NUL) and returns buffer. An empty
// name when the library's strings cannot be read.
char* GETBTNLIBNAME(char* buffer);

// Registers a module whose bitmaps are searched for faces on behalf of the calling task: 1, or 0
// when the table (8 entries) is full. Duplicates are not looked for.
int ADDRESLIB(HINSTANCE library);
// Removes the first entry holding library, whoever registered it: 1, or 0 when none does.
int REMOVERESLIB(HINSTANCE library);

// The face bitmap id (control id + 1000 + 2000 x state) of a control: from module when given and
// holding it, else from the calling task's registered library or its own instance. 0 when none.
// The caller deletes the bitmap.
HBITMAP LoadCtlBitmap(WORD faceId, HINSTANCE module, HWND control);
// The module the calling task registered with ADDRESLIB, 0 for none.
HINSTANCE FindResLib();
// True when the control's top-level window is the dialog editor's (class "rwswnd").
BOOL IsInResourceEditor(HWND control);

// The library instance and the face library loaded at start (0 when none could be loaded).
HINSTANCE QuorlibInstance();
HINSTANCE ButtonFaceLibrary();

extern "C" {
// Library start: loads the face library, registers the four classes, creates the list font. 1 when
// all of that succeeded, else 0 (the library fails to load).
int QuorlibMain(HINSTANCE instance, WORD dataSeg, WORD heapSize, LPSTR cmdLine);
// Library exit: frees the face library and deletes the list font. Always 1.
int QuorlibExit(int exitType);
}
