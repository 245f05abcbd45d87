// The installation's state and what every step shares: the product texts, the messages, and the
// reading of the installation description "Install.Inf".
#pragma once

#include <windows.h>

#define PRODUCT_NAME "Vok"
#define PRODUCT_VERSION "1.0"
#define MAX_FAMILIES 150
#define KEY_BUFFER 1024
// Posted by the main window to itself at creation: runs the installation.
#define UM_INSTALL (WM_USER + 100)

// Installation state.
extern char SourceRoot[128];    // "A:\", always with its backslash
extern char InstallDir[128];    // upper-cased, trailing backslash
extern char DbDir[128];         // upper-cased, trailing backslash
extern char InfPath[160];       // the copy of "Install.Inf" in the install directory
extern short OptProgram, OptDatabase, OptToponyms;
extern long TotalBytes;         // the gauge's maximum
extern WORD FamilyFlags[MAX_FAMILIES];  // non-zero = family selected
extern short FamilyCount;
extern short DatumIndex;        // 0 NAD27, 1 NAD83, 2 Clarke 1880, 3 Hayford
extern char BoardModel[16];
extern HBITMAP Bitmaps[5];      // bitmaps 4, 5, 6, 1 and 2, loaded by the main window
enum { BMP_DISK, BMP_SUCCESS, BMP_FAILURE, BMP_LOGO, BMP_MAKER };

// Back to the state of a new run (frees the bitmaps).
void ResetInstallState();

// The string `id` of the installer (a static buffer, valid until the next call).
LPCSTR Text(UINT id);
// "Your system is not correctly setup for Vok 1.0" + two line feeds + the reason; caption 101,
// information icon.
void SetupWarning(HWND owner, LPCSTR reason);
// "Error: " + the run-time text of dosError + ".\n\n" + string id + detail; caption 101, stop icon.
void ErrorMessage(HWND owner, int dosError, UINT id, LPCSTR detail);

// Reads the key list of a section of the description into buf (KEY_BUFFER bytes): the number of
// keys, or -1 when the list does not fit the buffer.
short ReadKeys(UINT sectionId, char* buf);
// One entry: source name, disk number, size and (TOPONYME) family; FALSE when the value lacks a
// field or holds a bad number.
BOOL ReadEntry(UINT sectionId, LPCSTR key, char* source, int sourceSize, short* disk, long* size,
               char* family, int familySize);
// The total size of a section's entries; with flags, only those whose flag is set.
long SectionSize(UINT sectionId, const WORD* flags);
// TRUE when a key names a file inside its destination directory: a plain name, with no drive, no
// separator and not "." or "..".
BOOL PlainFileName(LPCSTR key);

// Paints a bitmap stretched over an owner-drawn button (the DRAWITEMSTRUCT of WM_DRAWITEM).
void DrawStretched(const DRAWITEMSTRUCT* item, HBITMAP bitmap);
