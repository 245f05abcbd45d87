// LZEXPAND: reading files compressed in the SZDD form (LZSS over a 4096-byte ring) as their
// expanded bytes. A file without the SZDD signature reads as it stands. LZ handles lie in
// 400-415, apart from the DOS handles of OpenFile, so every call tells the two kinds apart.
#pragma once

#include "win/kernel_file.h"
#include "win/types.h"

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

// Opens a file through OpenFile. For reading (OF_READ, no create/delete/exist/parse style) a file
// with the SZDD signature gives an LZ handle yielding its expanded bytes; any other file, and every
// other style, gives OpenFile's own result. A failure is OpenFile's HFILE_ERROR with nErrCode set,
// or LZERROR_GLOBALLOC when no LZ handle is free. A damaged compressed file still opens: its error
// comes from LZCopy and LZRead.
WINAPI_DECL HFILE LZOpenFile(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle);
// Makes an LZ handle of an open DOS handle, which it then owns (LZClose closes both); a file
// without the signature returns hfSrc itself. LZERROR_BADINHANDLE for a bad handle,
// LZERROR_GLOBALLOC when no LZ handle is free.
WINAPI_DECL HFILE LZInit(HFILE hfSrc);
// Copies from hfSource (expanded when it is an LZ handle) from its current position to hfDest.
// The bytes written, or LZERROR_BADINHANDLE, LZERROR_BADOUTHANDLE, LZERROR_READ (unreadable, or
// ending before the length its header gives), LZERROR_WRITE (short write), LZERROR_BADVALUE (header
// cut short) or LZERROR_UNKNOWNALG (a mode other than 'A'). Neither handle is closed.
WINAPI_DECL LONG LZCopy(HFILE hfSource, HFILE hfDest);
// Reads up to cb expanded bytes: the count (0 at the end) or an LZERROR_ code.
WINAPI_DECL int LZRead(HFILE hf, LPSTR lpBuffer, int cb);
// Moves the position in the expanded bytes (origin 0 start, 1 current, 2 end): the new position,
// or LZERROR_BADVALUE for a position outside 0..length or a bad origin.
WINAPI_DECL LONG LZSeek(HFILE hf, LONG lOffset, int nOrigin);
// Closes an LZ handle (and the file under it) or a DOS handle; nothing for a bad or closed one.
WINAPI_DECL void LZClose(HFILE hf);
