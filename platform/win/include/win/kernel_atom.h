// Atoms: 16-bit values standing for strings. String atoms lie in 0xC000-0xFFFF, are matched without
// regard to case (ANSI case map) and are reference-counted; integer atoms 1-0xBFFF ("#n" or
// MAKEINTATOM(n)) need no entry. Names are at most 255 bytes. The global table is one per process;
// the local table is a second, separate one.
#pragma once

#include "win/types.h"

// Adds a reference to the atom of name (a string, "#n" or MAKEINTATOM(n)); returns the atom, or 0
// for NULL, "", an integer outside 1-0xBFFF, a name over 255 bytes or a full table.
WINAPI_DECL ATOM GlobalAddAtom(LPCSTR name);
// Drops a reference (the entry goes with the last). 0 on success, also for an integer atom; the atom
// itself when it is unknown.
WINAPI_DECL ATOM GlobalDeleteAtom(ATOM atom);
// The atom of name without adding a reference; 0 when there is none.
WINAPI_DECL ATOM GlobalFindAtom(LPCSTR name);
// Copies the atom's name ("#n" for an integer atom), cut to size - 1 bytes, with a NUL; returns the
// count copied. 0 for an unknown atom (buf[0] = 0), a NULL buffer or size <= 0.
WINAPI_DECL UINT GlobalGetAtomName(ATOM atom, LPSTR buf, int size);

// The same over the local table.
WINAPI_DECL ATOM AddAtom(LPCSTR name);
WINAPI_DECL ATOM DeleteAtom(ATOM atom);
WINAPI_DECL ATOM FindAtom(LPCSTR name);
WINAPI_DECL UINT GetAtomName(ATOM atom, LPSTR buf, int size);
