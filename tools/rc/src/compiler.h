// The resource compiler: a script in, its resources in the Windows 3.x forms out.
//
// Statements: name DIALOG, MENU, ACCELERATORS, RCDATA, BITMAP, CURSOR, ICON and STRINGTABLE, with
// the classic memory options (PRELOAD, MOVEABLE, DISCARDABLE, ...) accepted and ignored. A name is
// an id (a constant expression, 1-65535) or a word or string kept upper-cased. Expressions take
// numbers, | & + - * / ~ and parentheses; styles also take NOT to clear bits.
//
// Forms, as the classic compiler wrote them:
// - DIALOG: STYLE, CAPTION (adds WS_CAPTION), FONT (adds DS_SETFONT), CLASS, MENU; without STYLE
//   the style is WS_POPUP | WS_BORDER | WS_SYSMENU. CONTROL takes any class name; the six
//   predefined names (BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR, COMBOBOX, any case, quoted or not)
//   become their class bytes. Every control gets WS_CHILD | WS_VISIBLE unless NOT removes them.
//   Short forms and their added styles: LTEXT/CTEXT/RTEXT (WS_GROUP), PUSHBUTTON, DEFPUSHBUTTON,
//   CHECKBOX, AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON (WS_TABSTOP), GROUPBOX, EDITTEXT
//   (WS_BORDER | WS_TABSTOP), LISTBOX (LBS_NOTIFY | WS_BORDER), COMBOBOX (CBS_SIMPLE | WS_TABSTOP),
//   SCROLLBAR, ICON (SS_ICON). A text written as a number is stored as 0xFF and that ordinal.
// - MENU: POPUP, MENUITEM, MENUITEM SEPARATOR; options GRAYED, INACTIVE, CHECKED, MENUBREAK,
//   MENUBARBREAK, HELP.
// - ACCELERATORS: "c", "^C" (control character) or a number; VIRTKEY, ASCII, NOINVERT, SHIFT,
//   CONTROL, ALT. A VIRTKEY letter is taken in upper case (its virtual-key code).
// - RCDATA: numbers are 16-bit words, 32-bit with an L; strings give their bytes without a NUL
//   (write "\0" for one); byte values go in strings ("\x01\377"). Or RCDATA "file": its bytes.
// - STRINGTABLE: id, "text" (at most 255 bytes), ids merged across tables into blocks of 16.
// - BITMAP "file.bmp" or "file.pxm"; ICON and CURSOR "file.pxm" (art.h); a cursor is monochrome.
// Guesses: the short forms' added styles above; SHIFT and CONTROL on an ASCII key are refused (the
// accelerator would never match); numbers with a leading 0 are decimal; adjacent strings are not
// joined.
#pragma once

#include <string>
#include <vector>

#include "preprocessor.h"
#include "resource.h"

namespace rc {

struct CompileOutput {
  std::vector<Resource> resources;     // in script order; string blocks last, by block id
  std::vector<std::string> dependencies;  // every file read, the script first
};

// Throws CompileError ("file:line: message") at the first fault.
CompileOutput compile(const std::string& script_path, const PreprocessOptions& options);

}  // namespace rc
