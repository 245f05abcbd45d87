/*
 * Holds the choices and results that the installation steps share, and reads the description file.
 * InfPath has to be set before ReadKeys, ReadEntry or SectionSize is called, as they read that
 * file. ReadKeys gives the key list, ReadEntry splits one key's value into fields, and SectionSize
 * combines the two into a byte total. Text serves messages and section names from one static
 * buffer, so a result needed after the next call must be copied.
 */
#include "install.h"

#include <dos.h>

#include <cstdlib>
#include <cstring>

#include "instfw.h"
#include "instres.h"

char SourceRoot[128];
char InstallDir[128];
char DbDir[128];
char InfPath[160];
short OptProgram, OptDatabase, OptToponyms;
long TotalBytes;
WORD FamilyFlags[MAX_FAMILIES];
short FamilyCount;
short DatumIndex;
char BoardModel[16] = "Bravado16";
HBITMAP Bitmaps[5];

void ResetInstallState() {
  SourceRoot[0] = InstallDir[0] = DbDir[0] = InfPath[0] = 0;
  OptProgram = OptDatabase = OptToponyms = 0;
  TotalBytes = 0;
  std::memset(FamilyFlags, 0, sizeof FamilyFlags);
  FamilyCount = 0;
  DatumIndex = 0;
  lstrcpy(BoardModel, "Bravado16");
  for (HBITMAP& b : Bitmaps) {
    if (b) DeleteObject(b);
    // Cleared so that a second reset does not delete the same bitmap again.
    b = 0;
  }
}

LPCSTR Text(UINT id) {
  static char buffer[512];
  if (!LoadString(hInst, id, buffer, sizeof buffer)) buffer[0] = 0;
  return buffer;
}

void SetupWarning(HWND owner, LPCSTR reason) {
  char text[512], caption[64];
  wsprintf(text, "Your system is not correctly setup for %s %s\n\n%s", (LPCSTR)PRODUCT_NAME,
           (LPCSTR)PRODUCT_VERSION, reason);
  lstrcpy(caption, Text(IDS_WARNING));
  MessageBox(owner, text, caption, MB_OK | MB_ICONINFORMATION);
}

void ErrorMessage(HWND owner, int dosError, UINT id, LPCSTR detail) {
  char text[640], caption[64];
  wsprintf(text, "Error: %s.\n\n%s", dos_strerror(dosError), Text(id));
  // The detail is added whole or not at all: 600 characters plus 39 fit with the terminator, 600
  // plus 40 do not.
  if (detail && lstrlen(text) + lstrlen(detail) < (int)sizeof text) lstrcat(text, detail);
  lstrcpy(caption, Text(IDS_WARNING));
  MessageBox(owner, text, caption, MB_OK | MB_ICONSTOP);
}

short ReadKeys(UINT sectionId, char* buf) {
  char section[32];
  lstrcpy(section, Text(sectionId));
  int n = GetPrivateProfileString(section, NULL, "", buf, KEY_BUFFER, InfPath);
  // For a key list, a return of the buffer size less 2 (1022 here) signals truncation.
  if (n == KEY_BUFFER - 2) return -1;
  short count = 0;
  // Each key ends in a zero and an empty one closes the list: "A\0BC\0\0" counts 2.
  for (char* k = buf; *k; k += lstrlen(k) + 1) ++count;
  return count;
}

BOOL ReadEntry(UINT sectionId, LPCSTR key, char* source, int sourceSize, short* disk, long* size,
               char* family, int familySize) {
  char section[32], value[256];
  lstrcpy(section, Text(sectionId));
  GetPrivateProfileString(section, key, "", value, sizeof value, InfPath);
  char* fields[4] = {0, 0, 0, 0};
  int n = 0;
  // Splits the value in place: "A.DAT,2,4096,Lakes" gives four fields, and anything after a fourth
  // comma is dropped.
  for (char* p = value; n < 4;) {
    fields[n++] = p;
    char* comma = std::strchr(p, ',');
    if (!comma) break;
    *comma = 0;
    p = comma + 1;
  }
  if (n < 3 || !fields[0][0]) return FALSE;
  char* end = 0;
  long d = std::strtol(fields[1], &end, 10);
  // The first test catches a field without digits, the second trailing characters, as in "2x".
  if (end == fields[1] || *end || d < 1 || d > 999) return FALSE;
  long s = std::strtol(fields[2], &end, 10);
  if (end == fields[2] || *end || s < 0) return FALSE;
  // The outputs are written only after all checks, so FALSE leaves the caller's variables
  // untouched.
  lstrcpyn(source, fields[0], sourceSize);
  *disk = short(d);
  *size = s;
  if (family) lstrcpyn(family, n > 3 ? fields[3] : "", familySize);
  return TRUE;
}

long SectionSize(UINT sectionId, const WORD* flags) {
  char keys[KEY_BUFFER];
  short count = ReadKeys(sectionId, keys);
  long total = 0;
  short i = 0;
  // The index advances for skipped and invalid keys too, so flags[i] matches the i-th key of the
  // section; flags 1, 0, 1 add the first and third sizes.
  for (char* k = keys; count > 0 && *k; k += lstrlen(k) + 1, ++i) {
    if (flags && (i >= MAX_FAMILIES || !flags[i])) continue;
    char source[128];
    short disk;
    long size;
    if (ReadEntry(sectionId, k, source, sizeof source, &disk, &size, 0, 0)) total += size;
  }
  return total;
}

BOOL PlainFileName(LPCSTR key) {
  if (!key[0] || !lstrcmp(key, ".") || !lstrcmp(key, "..")) return FALSE;
  for (LPCSTR p = key; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') return FALSE;
  return TRUE;
}

void DrawStretched(const DRAWITEMSTRUCT* item, HBITMAP bitmap) {
  if (!item || !bitmap) return;
  BITMAP bm;
  GetObject(bitmap, sizeof bm, &bm);
  HDC mem = CreateCompatibleDC(item->hDC);
  HGDIOBJ old = SelectObject(mem, bitmap);
  const RECT& r = item->rcItem;
  StretchBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, bm.bmWidth,
             bm.bmHeight, SRCCOPY);
  // The bitmap must be out of the device context before that is deleted; it remains the caller's.
  SelectObject(mem, old);
  DeleteDC(mem);
}
