// The two editions of the program, built from one source: the full edition, and the reduced one
// without links to external files and to videodisc image sequences (their tools, windows, dialogs
// and the link-tool flyout). Each program links the object that says which it is; a library or test
// without one is the full edition.
#pragma once

#include <windows.h>

BOOL IsFullEdition();
