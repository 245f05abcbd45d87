/*
 * Stores bitmaps as records of the open user database, draws them as map icons and offers them in
 * dialog lists. Two file-wide structures carry the state: list, the display list with its sorted
 * lookup copy, and entries, the addresses behind the rows of a dialog's list. Database calls work
 * on a current record that other calls move, so addresses are remembered and set again before a
 * read or write. Changes run inside a transaction; only after it succeeds are the display list,
 * its lookup copy and the windows brought up to date, in that order.
 */
#include "bitmaps.h"

#include <cstdlib>
#include <cstring>

#include "appwnd.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "dbsvc.h"
#include "framewk.h"
#include "numtext.h"
#include "vokmsg.h"
#include "vokres.h"
#include "icons.h"
#include "iconsres.h"
#include "vista/vista.h"

namespace {

// The icon display list of the open user base.
struct TIconList {
  // Zero stands for an empty list; HasIconList and IconIndexReady test the handle, not the count.
  HLOCAL entries = 0;
  WORD count = 0;
  DWORD header = 0;      // the user's SAVED_LIST record, 0 when not yet known
  // Exists only between AcquireIconIndex and the last ReleaseIconIndex; FindIconListEntry finds
  // nothing without it.
  HLOCAL index = 0;      // the lookup copy, sorted by address
  WORD indexCount = 0;
  WORD indexUsers = 0;
  // One word holds both the list's condition (ID_LOADED, ID_ANYSHOWN) and the drawing switches
  // (ID_INVERTED, ID_MEMORYDC), so single bits must be changed by masking.
  WORD state = 0;
};
TIconList list;
void (*changeHook)(WPARAM) = OnIconListChanged;

// The list state of the dialog that filled a list last.
struct TListState {
  // Slot k belongs to row k of the list box, so rows and slots must be inserted and removed
  // together.
  HLOCAL addresses = 0;
  WORD count = 0;
  // Slots allocated; count may reach room, and the next insertion then enlarges the block.
  WORD room = 0;
  short selected = -1;
};
TListState entries;

VS_TASK* Task() { return UserDb.Area(); }
short Db() { return UserDb.DbNumber(); }

// Each lock is matched by Unlock. With no block this gives null and Unlock does nothing, so the
// pair also works on an empty list.
TIconDisplayEntry* Entries() { return list.entries ? (TIconDisplayEntry*)LocalLock(list.entries) : nullptr; }
void Unlock() { if (list.entries) LocalUnlock(list.entries); }

void RefreshGraphicMenus() {
  if (TAppWindow* w = GetMainWnd()) w->EnableMenus(3);
}

// Signed comparison of the addresses, as the stored order wants.
int CompareAddress(const void* a, const void* b) {
  // An address with the top bit set counts as negative and sorts before small ones.
  // FindIconListEntry must compare the same way or its search would go astray.
  LONG x = LONG(static_cast<const TIconDisplayEntry*>(a)->address);
  LONG y = LONG(static_cast<const TIconDisplayEntry*>(b)->address);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Rebuilds the copy from the list (keeping the users): FALSE when memory is short (no copy).
BOOL BuildIndex() {
  // The old copy goes first, so pointers from FindIconListEntry or IconIndexEntries are dead after
  // a rebuild, even a failed one.
  if (list.index) LocalFree(list.index);
  list.index = 0;
  list.indexCount = 0;
  WORD n = list.count;
  // An empty list still gets a one-byte block, because a zero handle means that there is no copy.
  list.index = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, n ? n * sizeof(TIconDisplayEntry) : 1);
  if (!list.index) return FALSE;
  if (n) {
    auto* dst = (TIconDisplayEntry*)LocalLock(list.index);
    std::memcpy(dst, Entries(), n * sizeof(TIconDisplayEntry));
    Unlock();
    std::qsort(dst, n, sizeof(TIconDisplayEntry), CompareAddress);
    LocalUnlock(list.index);
  }
  list.indexCount = n;
  return TRUE;
}

// Resizes the list block to n entries (freed at 0): FALSE when memory is short.
BOOL ResizeList(WORD n) {
  if (n == 0) {
    if (list.entries) LocalFree(list.entries);
    list.entries = 0;
    list.count = 0;
    return TRUE;
  }
  // On failure the old block and its contents remain in the list's ownership. Except at n = 0 the
  // count is left alone, so callers set it themselves once the entries are in place.
  HLOCAL h = list.entries ? LocalReAlloc(list.entries, n * sizeof(TIconDisplayEntry), LMEM_MOVEABLE)
                          : LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, n * sizeof(TIconDisplayEntry));
  if (!h) return FALSE;
  list.entries = h;
  return TRUE;
}

// The header key {10017, user identifier}.
#pragma pack(push, 1)
struct TListHeader {
  // Packed so that the size is 2 + 10 + 4 = 16 bytes. LoadIconList searches with the first 12,
  // kind and name, leaving value out of the comparison.
  short kind;
  char name[10];
  LONG value;
};
#pragma pack(pop)
static_assert(sizeof(TListHeader) == 16);

TListHeader HeaderKey() {
  TListHeader h;
  // Clears the bytes behind a short name too, since they take part in the key.
  std::memset(&h, 0, sizeof h);
  h.kind = BITMAP_RECORD;
  lstrcpyn(h.name, UserDb.UserId(), sizeof h.name);
  return h;
}

}  // namespace

// --- the bitmap buffer ---

TBitmapBuffer::TBitmapBuffer() {
  // When memory is short data stays null, which LoadBitmapRecord and the drawing functions check
  // for.
  block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(TBitmapData));
  data = block ? (TBitmapData*)LocalLock(block) : nullptr;
}

TBitmapBuffer::~TBitmapBuffer() {
  if (block) {
    LocalUnlock(block);
    LocalFree(block);
  }
}

// The plain buffer permits every deletion; a zero here would make DeleteBitmap stop with 2.
short TBitmapBuffer::CanDelete(DWORD) { return 1; }

// --- drawing ---

void IconRect(short mode, const POINT* p, RECT* r) {
  if (mode > 2) mode = 2;
  if (mode == ISM_POINT) {
    SetRect(r, p->x - 4, p->y - 4, p->x + 5, p->y + 5);
    return;
  }
  // Mode 0 gives d = 16 and the span x - 15 to x + 17, 32 pixels as the right edge is exclusive;
  // mode 1 gives d = 8 and x - 7 to x + 9, 16 pixels. The offsets 15 and 7 in DrawBitmapIcon must
  // agree with this.
  int d = 16 >> mode;
  SetRect(r, p->x - (d - 1), p->y - (d - 1), p->x + d + 1, p->y + d + 1);
}

// The caller owns the bitmap and must delete it. Both pictures are 4-bit DIBs whose colour table
// directly follows the header, which is why the header's address serves as the BITMAPINFO.
HBITMAP CreateIconBitmap(HDC hdc, short mode, const TBitmapData* b) {
  if (!b || mode < 0 || mode > 1) return 0;
  if (mode == ISM_32)
    return CreateDIBitmap(hdc, &b->header32, CBM_INIT, b->bits32, (const BITMAPINFO*)&b->header32,
                          DIB_RGB_COLORS);
  return CreateDIBitmap(hdc, &b->header16, CBM_INIT, b->bits16, (const BITMAPINFO*)&b->header16,
                        DIB_RGB_COLORS);
}

short DrawBitmapIcon(HDC hdc, const POINT* p, short mode, const TBitmapData* b) {
  if (mode == ISM_POINT) {
    // The pen of the layer being drawn is the DC's current pen.
    HPEN pen = (HPEN)SelectObject(hdc, GetStockObject(BLACK_PEN));
    // GDI hands out the current pen only when another is selected, so a stock pen is swapped in
    // and the real one put back at once. Black remains if the pen can't be read as a plain LOGPEN.
    COLORREF color = RGB(0, 0, 0);
    LOGPEN lp;
    if (pen) {
      if (GetObject(pen, sizeof lp, &lp) == sizeof lp) color = lp.lopnColor;
      SelectObject(hdc, pen);
    }
    // Inverting also flips the top byte of the COLORREF, so it is masked off below to leave a
    // plain RGB value.
    if (list.state & ID_INVERTED) color = ~color;
    HBRUSH brush = CreateSolidBrush(color & 0x00FFFFFF);
    HBRUSH old = (HBRUSH)SelectObject(hdc, brush);
    // Builds the point mark in three steps: a 9 x 9 square in the pen's colour, its inner 5 x 5
    // inverted against what is there, and the centre pixel set back to the colour.
    PatBlt(hdc, p->x - 4, p->y - 4, 9, 9, PATCOPY);
    PatBlt(hdc, p->x - 2, p->y - 2, 5, 5, DSTINVERT);
    SetPixel(hdc, p->x, p->y, color & 0x00FFFFFF);
    SelectObject(hdc, old);
    DeleteObject(brush);
    return 1;
  }
  if (!b) return 1;
  // SetDIBitsToDevice takes no raster operation, so inverted drawing has to go through a bitmap
  // and StretchBlt. The same route serves memory DCs, devices that are not raster displays and
  // drivers without RC_DIBTODEV.
  BOOL device = (list.state & (ID_MEMORYDC | ID_INVERTED)) ||
                GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASDISPLAY ||
                !(GetDeviceCaps(hdc, RASTERCAPS) & RC_DIBTODEV);
  int size = mode == ISM_32 ? 32 : 16;
  int offset = mode == ISM_32 ? 15 : 7;
  if (device) {
    // The bitmap is made compatible with the map window's DC where there is one, and with the
    // target only as a fallback.
    HDC ref = CartoWnd && CartoWnd->GetHandle() ? GetDC(CartoWnd->GetHandle()) : 0;
    HDC base = ref ? ref : hdc;
    HBITMAP bm = CreateIconBitmap(base, mode, b);
    HDC mem = CreateCompatibleDC(base);
    if (bm && mem) {
      HBITMAP oldBm = (HBITMAP)SelectObject(mem, bm);
      StretchBlt(hdc, p->x - offset, p->y - offset, size, size, mem, 0, 0, size, size,
                 (list.state & ID_INVERTED) ? NOTSRCCOPY : SRCCOPY);
      // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
      SelectObject(mem, oldBm);
    }
    if (mem) DeleteDC(mem);
    if (bm) DeleteObject(bm);
    if (ref) ReleaseDC(CartoWnd->GetHandle(), ref);
    return 1;
  }
  if (mode == ISM_32)
    SetDIBitsToDevice(hdc, p->x - 15, p->y - 15, 32, 32, 0, 0, 0, 32, b->bits32,
                      (const BITMAPINFO*)&b->header32, DIB_RGB_COLORS);
  else
    SetDIBitsToDevice(hdc, p->x - 7, p->y - 7, 16, 16, 0, 0, 0, 16, b->bits16,
                      (const BITMAPINFO*)&b->header16, DIB_RGB_COLORS);
  return 1;
}

// --- records ---

short LoadBitmapRecord(TBitmapData* b, DWORD address) {
  // Moves the current record to address and leaves it there. The type is checked because an
  // address alone doesn't tell which kind of record it leads to.
  if (!b || !UserDb.IsOpen()) return 0;
  if (VsSetCur(address, Task(), Db()) != 0) return 0;
  uint16_t type = 0;
  if (VsCurType(&type, Task(), Db()) != 0 || type != BITMAP_RECORD) return 0;
  // 104 bytes are the 40-byte header plus 16 colours of 4 bytes, read in one go into header32 and
  // the colours behind it.
  if (VsFieldRead(BITMAP_INFO32, &b->header32, 104, Task(), Db()) != 0) return 0;
  VsFieldRead(BITMAP_INFO16, &b->header16, 40, Task(), Db());
  // The record holds a single colour table, so the small picture borrows the one of the large
  // picture. The bit sizes follow from 4 bits a pixel: 32 x 32 / 2 = 512 and 16 x 16 / 2 = 128.
  std::memcpy(b->colors16, b->colors32, sizeof b->colors16);
  VsFieldRead(BITMAP_BITS32, b->bits32, 512, Task(), Db());
  VsFieldRead(BITMAP_BITS16, b->bits16, 128, Task(), Db());
  return 1;
}

// Returns 'f' when the lock was free and has been taken here, another letter when a lock already
// stood, and 0 on failure. A caller can thus tell whether the lock is its own to release.
char ReadLockBitmaps() {
  char kind = 0;
  if (VsRecLockStatus(BITMAP_RECORD, &kind, Task(), Db()) != 0) return 0;
  if (kind != 'f') return kind;
  if (VsRecLock(BITMAP_RECORD, 'r', Task(), Db()) != 0) {
    LockFailedMessage(IDS_KIND_BITMAPS, 'r');
    return 0;
  }
  return 'f';
}

// Adds a bitmap or, after a confirmation, overwrites the one of the same name. Returns 1 when
// written and 0 when refused or failed. The read lock on the name key is held from the search to
// the end, so every exit after it frees the key.
short StoreBitmap(LPCSTR typed, TNotes* notes, HWND control, HBITMAP bitmap32, HBITMAP bitmap16) {
  TUserDb& db = UserDb;
  if (!db.IsOpen()) return 0;
  if (VsKeyLock(BITMAP_NAME, 'r', Task(), Db()) != 0) {
    LockFailedMessage(IDS_KIND_BITMAPS, 'w');
    return 0;
  }
  char name[BITMAP_NAMEMAX + 1];
  lstrcpyn(name, typed, sizeof name);
  TrimBlanks(name);
  // All 18 bytes are compared, so those behind the name must be zero.
  char key[18] = {};
  lstrcpyn(key, name, sizeof key);
  BOOL overwrite = VsKeyFind(BITMAP_NAME, key, sizeof key, Task(), Db()) == 0;
  uint32_t found = 0;
  if (overwrite) {
    // Remembered because the dialog and the transaction come between the search and the write,
    // which needs this record to be current.
    VsCurAddr(&found, Task(), Db());
    if (!ConfirmOverwrite(IDS_BITMAPWORD, name)) {
      VsKeyFree(BITMAP_NAME, Task(), Db());
      return 0;
    }
  }
  // The record: the 16 x 16 picture read with its header in the colour area first, then the
  // 32 x 32 one, which also leaves the colours.
  TBitmapRecord rec;
  std::memset(&rec, 0, sizeof rec);
  auto header = [](BITMAPINFOHEADER& h, int size) {
    std::memset(&h, 0, sizeof h);
    h.biSize = 40;
    h.biWidth = size;
    h.biHeight = size;
    h.biPlanes = 1;
    h.biBitCount = 4;
  };
  HDC dc = GetDC(control);
  header(rec.header32, 16);
  // GetDIBits returns the number of scan lines copied; anything short of the full height counts as
  // failure.
  BOOL pictures = GetDIBits(dc, bitmap16, 0, 16, rec.bits16, (BITMAPINFO*)&rec.header32,
                            DIB_RGB_COLORS) == 16;
  rec.header16 = rec.header32;
  // Clears header and colours together, so nothing of the small picture's table mixes into that of
  // the large one.
  std::memset(&rec.header32, 0, 104);
  header(rec.header32, 32);
  pictures = pictures && GetDIBits(dc, bitmap32, 0, 32, rec.bits32, (BITMAPINFO*)&rec.header32,
                                   DIB_RGB_COLORS) == 32;
  ReleaseDC(control, dc);
  lstrcpyn(rec.name, name, sizeof rec.name);
  if (!pictures) {
    VsKeyFree(BITMAP_NAME, Task(), Db());
    return 0;
  }

  int r = BeginTransaction(db, TR_ADD_BITMAP);
  BOOL written = FALSE;
  TIconDisplayEntry entry = {0, 0, IE_SHOWN};
  if (r == 0) {
    // The key's read lock is raised to a write lock only inside the transaction. A refusal undoes
    // the transaction before the message box opens, so no locks of the transaction wait on the
    // user.
    BOOL refused = VsSetLock(INFO_BITMAP, 'w', Task(), Db()) != 0 ||
                   VsKeyLock(BITMAP_NAME, 'w', Task(), Db()) != 0;
    if (refused) {
      EndTransaction(db, TRUE);
      VsKeyFree(BITMAP_NAME, Task(), Db());
      LockFailedMessage(IDS_KIND_BITMAPS, 'w');
      return 0;
    }
    if (overwrite) {
      // Writing over the existing record keeps its address, so display list entries that refer to
      // it still hold.
      r = VsSetCur(found, Task(), Db());
      if (r == 0) r = VsRecWrite(&rec, sizeof rec, Task(), Db());
    } else {
      r = DbWrite.create(BITMAP_RECORD, &rec, sizeof rec, Task(), Db());
      // The address and stamp of the new record are what PurgeIconList later uses to notice its
      // deletion.
      if (r == 0) r = VsCurAddr(&entry.address, Task(), Db());
      if (r == 0) r = VsRecStamp(&entry.stamp, Task(), Db());
    }
    if (r == 0 && notes && (notes->Flags() & TNotes::Changed)) r = notes->Write(INFO_BITMAP);
    written = r == 0;
    EndTransaction(db, !written);
  }
  VsKeyFree(BITMAP_NAME, Task(), Db());
  if (!written) return 0;
  if (overwrite) {
    // Code 1 makes IconListChanged redraw the map, since a picture already in use may look
    // different. A new bitmap goes to the front of the display list instead, marked as shown.
    IconListChanged(1);
  } else {
    db.SetKindEmpty(BITMAP_RECORD, FALSE);
    AddToIconList(entry);
  }
  return 1;
}

// Returns 0x8001 when the name changed, with or without notes, 1 when only the notes were written,
// 2 when the name is taken, and 0 when nothing changed or a step failed.
WORD RenameBitmap(HWND, TNotes* notes, LPCSTR typed, DWORD address) {
  TUserDb& db = UserDb;
  if (!db.IsOpen() || VsSetCur(address, Task(), Db()) != 0) return 0;
  char name[BITMAP_NAMEMAX + 1];
  lstrcpyn(name, typed, sizeof name);
  TrimBlanks(name);
  if (BeginTransaction(db, TR_RENAME_BITMAP) != 0) return 0;
  char stored[18] = {};
  BOOL failed = VsFieldRead(BITMAP_NAME, stored, sizeof stored, Task(), Db()) != 0;
  BOOL renamed = FALSE;
  if (!failed && std::strcmp(stored, name) != 0) {
    char key[18] = {};
    lstrcpyn(key, name, sizeof key);
    // A change of letter case alone, such as Tree to TREE, skips the search for a conflicting name
    // and goes straight to the write.
    if (lstrcmpi(stored, name) != 0) {
      if (VsKeyFind(BITMAP_NAME, key, sizeof key, Task(), Db()) == 0) {
        EndTransaction(db, TRUE);
        FileExistsMessage(IDS_BITMAPWORD, name);
        return 2;
      }
      // The search may have moved the current record, and the field write below acts on whichever
      // is current.
      VsSetCur(address, Task(), Db());
    }
    failed = DbWrite.fieldWrite(BITMAP_NAME, key, sizeof key, Task(), Db()) != 0;
    renamed = !failed;
  }
  BOOL notesWritten = FALSE;
  if (!failed && notes && (notes->Flags() & TNotes::Changed)) {
    failed = LockWait(db, LS_SET, INFO_BITMAP, 'w') != 0;
    if (!failed) {
      VsSetCur(address, Task(), Db());
      failed = notes->Write(INFO_BITMAP) != 0;
    }
    notesWritten = !failed;
  }
  if (EndTransaction(db, failed) != 0 || failed) return 0;
  if (renamed) {
    // The record's address is unchanged, so the display list needs no edit, only a notice.
    IconListChanged(0);
    return 0x8001;
  }
  return notesWritten ? 1 : 0;
}

// Returns 1 only when both counts are known to be zero. A failed count gives 0 as well, so an
// unknown state is treated as in use.
short CheckBitmapUnused(HWND owner, DWORD address) {
  LONG carto = CountSetMembers(BITMAP_CARTO_ICONS, address);
  LONG aux = CountSetMembers(BITMAP_AUX_ICONS, address);
  if (carto == COUNT_FAILED || aux == COUNT_FAILED) return 0;
  if (carto == 0 && aux == 0) return 1;
  char format[200], word[40], name[18] = {}, kind[80], one[16], two[16], text[400];
  LoadString(hInst, IDS_BITMAPUSED, format, sizeof format);
  LoadString(hInst, IDS_BITMAPWORD, word, sizeof word);
  VsSetCur(address, Task(), Db());
  VsFieldRead(BITMAP_NAME, name, sizeof name, Task(), Db());
  wsprintf(one, "%ld", carto ? carto : aux);
  FormatNumberIntl(one, 0);
  if (carto && aux) {
    // String 92 takes the place of the closing "%s icon(s)."
    char* tail = std::strstr(format, "%s icon(s).");
    LoadString(hInst, IDS_BOTHKINDS, kind, sizeof kind);
    // The limit is the room left from the tail to the end of the buffer: a tail at offset 60
    // leaves 200 - 60 = 140 bytes.
    if (tail) lstrcpyn(tail, kind, int(sizeof format - (tail - format)));
    wsprintf(two, "%ld", aux);
    FormatNumberIntl(two, 0);
    wsprintf(text, format, (LPCSTR)word, (LPCSTR)name, (LPCSTR)one, (LPCSTR)two);
  } else {
    LoadString(hInst, carto ? IDS_CARTOKIND : IDS_AUXKIND, kind, sizeof kind);
    wsprintf(text, format, (LPCSTR)word, (LPCSTR)name, (LPCSTR)one, (LPCSTR)kind);
  }
  char more[120];
  LoadString(hInst, IDS_PENDINGFEATURES, more, sizeof more);
  lstrcat(text, more);
  char caption[32];
  LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
  DbMessageBox(owner, text, caption, 0x4030);
  return 0;
}

// Returns 0 on failure, 2 when the checker refuses, 1 when the last bitmap is gone and 0x8001 when
// others remain.
WORD DeleteBitmap(TBitmapBuffer& checker, LPCSTR, DWORD address) {
  TUserDb& db = UserDb;
  if (!db.IsOpen() || VsSetCur(address, Task(), Db()) != 0) return 0;
  if (!checker.CanDelete(address)) return 2;
  if (BeginTransaction(db, TR_DELETE_BITMAP) != 0) return 0;
  BOOL failed = LockWait(db, LS_SET, INFO_BITMAP, 'w') != 0;
  // The notes hang on the record as a set, so they are emptied while their owner still exists.
  // That moves the position, hence the second VsSetCur before the deletion.
  if (!failed) failed = VsOwnerFromAddr(INFO_BITMAP, address, Task(), Db()) != 0;
  if (!failed) failed = WriteNotesText(INFO_BITMAP, "") != 0;
  if (!failed) failed = VsSetCur(address, Task(), Db()) != 0;
  if (!failed) failed = DbWrite.disDelete(Task(), Db()) != 0;
  // Asked after the deletion and inside the transaction, so the deleted record no longer counts.
  BOOL others = !failed && VsKeyFirst(BITMAP_NAME, Task(), Db()) == 0;
  if (EndTransaction(db, failed) != 0 || failed) return 0;
  // The entry is not removed by address: the purge finds it because its stamp now reports a
  // deleted record.
  PurgeIconList(2);
  if (!others) {
    db.SetKindEmpty(BITMAP_RECORD, TRUE);
    return 1;
  }
  return 0x8001;
}

// --- list controls ---

namespace {

// Inserts address at index of the array (grown 15 at a time): FALSE when memory is short.
BOOL InsertAddress(WORD index, DWORD address) {
  if (entries.count == entries.room) {
    WORD room = WORD(entries.room + 15);
    HLOCAL h = entries.addresses ? LocalReAlloc(entries.addresses, room * sizeof(DWORD), LMEM_MOVEABLE)
                                 : LocalAlloc(LMEM_MOVEABLE, room * sizeof(DWORD));
    // The old array is still valid here, and room is raised only once the larger block exists.
    if (!h) return FALSE;
    entries.addresses = h;
    entries.room = room;
  }
  auto* a = (DWORD*)LocalLock(entries.addresses);
  if (index > entries.count) index = entries.count;
  // With 5 addresses and index 2, the three in slots 2 to 4 move to 3 to 5 and slot 2 becomes
  // free.
  std::memmove(a + index + 1, a + index, (entries.count - index) * sizeof(DWORD));
  a[index] = address;
  ++entries.count;
  LocalUnlock(entries.addresses);
  return TRUE;
}

}  // namespace

void FreeBitmapEntries() {
  if (entries.addresses) LocalFree(entries.addresses);
  entries = TListState{};
}

// Returns 1 when filled, -1 when nothing qualified, 0 when a lock, the control or memory failed,
// -2 when the lookup copy is needed but absent, -3 for a source the order box can't take and -4
// without a control or an open user base.
short FillBitmapList(WORD flags, short id, HWND dialog) {
  short kind = GetListKind(dialog, id);
  HWND control = GetDlgItem(dialog, id);
  if (!control) return -4;
  UINT add = kind == 2 ? CB_ADDSTRING : LB_ADDSTRING;
  UINT reset = kind == 2 ? CB_RESETCONTENT : LB_RESETCONTENT;
  LRESULT errAdd = kind == 2 ? CB_ERR : LB_ERR;
  LRESULT errSpace = kind == 2 ? CB_ERRSPACE : LB_ERRSPACE;
  BOOL orderBox = kind == 0;
  // Only list box 480 gets the address array; the order box carries each address in its item.
  BOOL withArray = !orderBox && id == 480;
  WORD source = flags & FB_SOURCE;
  // Without the copy FindIconListEntry would answer null for every address, and listed bitmaps
  // would pass as not listed.
  if (source == FB_NOTLISTED && !IconIndexReady()) return -2;
  if (orderBox && source == FB_ALL) return -3;
  if (!UserDb.IsOpen()) return -4;
  BOOL taken = FALSE;
  // taken tells whether the lock was obtained here; one that already stood is left in place at the
  // end.
  if (ReadLockIfFree(UserDb, LS_RECORD, BITMAP_RECORD, &taken) != 0) return 0;
  SendMessage(control, reset, 0, 0);
  // From here on the earlier addresses are gone, whereas the returns above leave them and the
  // control untouched.
  FreeBitmapEntries();

  short result = 1;
  WORD added = 0;
  // Candidates: the display list's entries, or BITMAP by name.
  BOOL fromList = source == FB_LIST || source == FB_SHOWN;
  WORD n = fromList ? list.count : 0;
  TIconDisplayEntry* e = fromList ? Entries() : nullptr;
  int r = 0;
  if (fromList && !e) result = -1;
  uint32_t next = 0;
  if (!fromList) {
    r = VsKeyFirst(BITMAP_NAME, Task(), Db());
    if (r != 0) result = -1;
    else VsCurAddr(&next, Task(), Db());
  }
  WORD i = 0;
  while (result == 1) {
    DWORD address = 0;
    BYTE entryFlags = 0;
    if (fromList) {
      if (i >= n) break;
      address = e[i].address;
      entryFlags = e[i].flags;
      ++i;
      if (source == FB_SHOWN && !(entryFlags & IE_SHOWN)) continue;
    } else {
      if (r != 0) break;
      address = next;
      // The key keeps its own position while the records are read.
      r = VsKeyNext(BITMAP_NAME, Task(), Db());
      if (r == 0) VsCurAddr(&next, Task(), Db());
      if (source == FB_NOTLISTED && FindIconListEntry(address)) continue;
    }
    if ((flags & FB_WITHCARTO) && CountSetMembers(BITMAP_CARTO_ICONS, address) == 0) continue;
    if ((flags & FB_WITHAUX) && CountSetMembers(BITMAP_AUX_ICONS, address) == 0) continue;
    char name[18] = {};
    // A record that can't be read is passed over and doesn't end the filling.
    if (VsSetCur(address, Task(), Db()) != 0 ||
        VsFieldRead(BITMAP_NAME, name, sizeof name, Task(), Db()) != 0)
      continue;
    LRESULT index;
    if (orderBox) {
      // The order box takes 24 bytes rather than plain text: the shown mark at offset 0, the
      // address at 2 and the name at 6.
      BYTE item[6 + 18];
      WORD mark = (entryFlags & IE_SHOWN) ? 0x8000 : 0;
      std::memcpy(item, &mark, 2);
      std::memcpy(item + 2, &address, 4);
      std::memcpy(item + 6, name, sizeof name);
      index = SendMessage(control, LB_ADDSTRING, 0, (LPARAM)item);
    } else {
      index = SendMessage(control, add, 0, (LPARAM)name);
    }
    if (index == errAdd || index == errSpace) {
      result = 0;
      break;
    }
    // A sorted box reports the row where the name landed, and the address goes into that same
    // slot. A name that lands on row 0 thus pushes all the earlier addresses up by one.
    if (withArray && !InsertAddress(WORD(index), address)) {
      result = 0;
      break;
    }
    ++added;
  }
  Unlock();
  if (taken) FreeLock(UserDb, LS_RECORD, BITMAP_RECORD);
  if (result == 1 && added == 0) result = -1;
  // The array survives only a successful filling, so the selection functions never work on a
  // partial one.
  if (result != 1) FreeBitmapEntries();
  return result;
}

// Returns the former selection, so the caller can compare or restore it. An index out of range
// clears the selection.
short SelectBitmapEntry(short index) {
  short was = entries.selected;
  entries.selected = index >= 0 && WORD(index) < entries.count ? index : -1;
  return was;
}

// Zero means that there is no such entry; callers rely on it not being a record address.
DWORD BitmapEntryAddress(WORD index) {
  if (!entries.addresses || index >= entries.count) return 0;
  DWORD a = ((DWORD*)LocalLock(entries.addresses))[index];
  LocalUnlock(entries.addresses);
  return a;
}

DWORD SelectedBitmapAddress() {
  return entries.selected < 0 ? 0 : BitmapEntryAddress(WORD(entries.selected));
}

WORD BitmapEntryCount() { return entries.count; }

short LoadSelectedBitmap(TBitmapData* buffer) {
  DWORD a = SelectedBitmapAddress();
  if (!a || !UserDb.IsOpen()) return 0;
  BOOL taken = FALSE;
  if (ReadLockIfFree(UserDb, LS_RECORD, BITMAP_RECORD, &taken) != 0) return 0;
  short r = LoadBitmapRecord(buffer, a);
  if (taken) FreeLock(UserDb, LS_RECORD, BITMAP_RECORD);
  return r;
}

short MoveBitmapEntry(HWND control, short index, LPCSTR name) {
  // Fetched first, because RemoveBitmapEntry drops the slot that holds it. Removing and adding
  // again lets a sorted box choose the row for the new name.
  DWORD a = BitmapEntryAddress(WORD(index));
  if (!a) return -1;
  RemoveBitmapEntry(control, index);
  char text[18];
  lstrcpyn(text, name, sizeof text);
  TrimBlanks(text);
  LRESULT at = SendMessage(control, LB_ADDSTRING, 0, (LPARAM)text);
  if (at < 0 || !InsertAddress(WORD(at), a)) return -1;
  SendMessage(control, LB_SETCURSEL, WPARAM(at), 0);
  entries.selected = short(at);
  return short(at);
}

void RemoveBitmapEntry(HWND control, short index) {
  if (index < 0 || WORD(index) >= entries.count) return;
  SendMessage(control, LB_DELETESTRING, WPARAM(index), 0);
  auto* a = (DWORD*)LocalLock(entries.addresses);
  // With 5 addresses and index 1, 5 - 1 - 1 = 3 addresses move down one slot.
  std::memmove(a + index, a + index + 1, (entries.count - index - 1) * sizeof(DWORD));
  LocalUnlock(entries.addresses);
  --entries.count;
  // The selection follows its bitmap: it is cleared if that row went, and lowered by one if an
  // earlier row did.
  if (entries.selected == index) entries.selected = -1;
  else if (entries.selected > index) --entries.selected;
}

// --- the icon display list ---

TIconDisplayEntry* IconListEntries() {
  // The pointer holds only until the list is next resized or freed.
  TIconDisplayEntry* e = Entries();
  Unlock();  // moveable blocks of the local heap stay put here
  return e;
}
WORD IconListCount() { return list.count; }

// src must not point into the list's own block, which the resize can move or free. The lookup
// copy, the ID_ANYSHOWN bit and the windows are not updated here. On failure the whole list is
// given up.
BOOL SetIconList(const TIconDisplayEntry* src, WORD n) {
  if (!ResizeList(n)) {
    FreeIconList();
    return FALSE;
  }
  if (n) {
    std::memcpy(Entries(), src, n * sizeof(TIconDisplayEntry));
    Unlock();
  }
  list.count = n;
  return TRUE;
}

// Leaves the lookup copy, the header address and ID_LOADED alone; callers that want those reset do
// it themselves.
void FreeIconList() {
  if (list.entries) LocalFree(list.entries);
  list.entries = 0;
  list.count = 0;
  list.state &= WORD(~ID_ANYSHOWN);
}

BOOL AddToIconList(const TIconDisplayEntry& entry) {
  if (!ResizeList(WORD(list.count + 1))) {
    FreeIconList();
    RefreshGraphicMenus();
    return FALSE;
  }
  TIconDisplayEntry* e = Entries();
  // The block already has one slot more than count, so the old entries can all move up by one.
  std::memmove(e + 1, e, list.count * sizeof(TIconDisplayEntry));
  e[0] = entry;
  Unlock();
  ++list.count;
  // The shown bit and the lookup copy come before the notice, so windows that react to it see the
  // new state.
  UpdateAnyShown();
  RefreshIconIndex();
  IconListChanged(0);
  RefreshGraphicMenus();
  return TRUE;
}

void UpdateAnyShown() {
  list.state |= ID_SAMEFLAGS;
  BOOL any = FALSE;
  if (TIconDisplayEntry* e = Entries()) {
    // Stops at the first shown entry; an empty list leaves any at FALSE and so clears the bit.
    for (WORD i = 0; i < list.count && !any; ++i) any = (e[i].flags & IE_SHOWN) != 0;
  }
  Unlock();
  list.state &= WORD(~ID_SAMEFLAGS);
  list.state = any ? WORD(list.state | ID_ANYSHOWN) : WORD(list.state & ~ID_ANYSHOWN);
}

void IconListChanged(WPARAM code) {
  if (TAppWindow* w = GetMainWnd()) w->NotifyWindows(UM_ICONLISTCHANGED, code, 0);
  if (code == 1 && CartoWnd && CartoWnd->GetHandle()) {
    // Points are drawn from the pen and not from the picture, so a changed picture matters only in
    // the two bitmap sizes.
    if (IconSizeMode() <= ISM_16) CartoWnd->Redraw(nullptr, 0);
  }
  if (changeHook) changeHook(code);
}

// Drops entries whose records have been deleted. code goes to the windows only if something was
// removed, while the menus are refreshed either way.
short PurgeIconList(WPARAM code) {
  if (!(list.state & ID_LOADED)) return LoadIconList();
  if (!UserDb.IsOpen()) return 0;
  BOOL taken = FALSE;
  if (ReadLockIfFree(UserDb, LS_RECORD, BITMAP_RECORD, &taken) != 0) return 0;
  WORD removed = 0;
  if (TIconDisplayEntry* e = Entries()) {
    WORD k = 0;
    for (WORD i = 0; i < list.count; ++i) {
      // Only a definite VS_DELETED removes an entry; other results keep it.
      if (VsCheckStamp(e[i].address, e[i].stamp, Task(), Db()) == VS_DELETED) {
        ++removed;
        continue;
      }
      // Closes the gaps in place, which works because k never passes i. Of A, B, C with B deleted,
      // C moves to slot 1 and k ends at 2.
      e[k++] = e[i];
    }
    Unlock();
    list.count = k;
    if (k == 0) ResizeList(0);
    else ResizeList(k);
  }
  if (taken) FreeLock(UserDb, LS_RECORD, BITMAP_RECORD);
  if (removed) {
    UpdateAnyShown();
    RefreshIconIndex();
    IconListChanged(code);
  }
  RefreshGraphicMenus();
  return 1;
}

// Replaces the list in memory with the user's saved one. A user without a saved list gets an empty
// list that still counts as loaded.
short LoadIconList() {
  FreeIconList();
  list.header = 0;
  list.state &= WORD(~ID_LOADED);
  if (!UserDb.IsOpen()) return 0;
  TUserDb& db = UserDb;
  if (LockWait(db, LS_KEY, SAVED_LIST_KEY, 'r') != 0) return 0;
  TListHeader h = HeaderKey();
  short result = 1;
  if (VsKeyFind(SAVED_LIST_KEY, &h, 12, Task(), Db()) == 0) {
    uint32_t header = 0;
    VsCurAddr(&header, Task(), Db());
    list.header = header;
    BOOL taken = FALSE;
    if (ReadLockIfFree(db, LS_RECORD, BITMAP_RECORD, &taken) != 0) {
      result = 0;
    } else {
      uint32_t chunks = 0;
      if (LockWait(db, LS_SET, SAVED_LIST_CHUNKS, 'r') == 0 &&
          VsOwnerFromAddr(SAVED_LIST_CHUNKS, header, Task(), Db()) == 0)
        VsMemberCount(SAVED_LIST_CHUNKS, &chunks, Task(), Db());
      // An upper bound of 14 entries a chunk: 3 chunks reserve 42 slots, and the block is cut down
      // once the true count is known.
      WORD room = WORD(chunks * 14);
      if (room && ResizeList(room)) {
        WORD count = 0;
        // The entries are read straight into the list block, so TSavedEntry and TIconDisplayEntry
        // must have the same layout.
        int r = ReadSavedList(header, room, (TSavedEntry*)Entries(), &count);
        Unlock();
        if (r != 0 && r != -1000) count = 0;
        list.count = count;
        ResizeList(count);
      } else if (room) {
        result = 0;
      }
      FreeLock(db, LS_SET, SAVED_LIST_CHUNKS);
      if (taken) FreeLock(db, LS_RECORD, BITMAP_RECORD);
    }
  }
  FreeLock(db, LS_KEY, SAVED_LIST_KEY);
  // Has to be set before the purge below, which would otherwise call this function again and never
  // finish.
  if (result) list.state |= ID_LOADED;
  if (list.entries) {
    PurgeIconList(0);
    // The purge renews the lookup copy only when it removed something, so holders of a copy need
    // this refresh for the newly read list.
    if (list.indexUsers) RefreshIconIndex();
    UpdateAnyShown();
  } else {
    RefreshGraphicMenus();
  }
  return result;
}

int SaveIconList(BOOL freeList) {
  // A list that never loaded is not saved: its count of 0 would look like an emptied selection and
  // delete the stored one.
  if (!(list.state & ID_LOADED) || !UserDb.IsOpen()) {
    if (freeList) FreeIconList();
    return 0;
  }
  TUserDb& db = UserDb;
  int r = 0;
  if (list.count) {
    r = BeginTransaction(db, TR_SAVE_ICON_SELECTION);
    if (r == 0) {
      // A user's first save creates the header record that owns the chunks, and its address is
      // needed to find them as a set.
      if (!list.header) {
        r = LockWait(db, LS_RECORD, SAVED_LIST, 'w');
        TListHeader h = HeaderKey();
        if (r == 0) r = DbWrite.create(SAVED_LIST, &h, sizeof h, Task(), Db());
        uint32_t a = 0;
        if (r == 0) r = VsCurAddr(&a, Task(), Db());
        if (r == 0) list.header = a;
      }
      if (r == 0) r = LockWait(db, LS_SET, SAVED_LIST_CHUNKS, 'w');
      if (r == 0) r = VsOwnerFromAddr(SAVED_LIST_CHUNKS, list.header, Task(), Db());
      if (r == 0) r = LockWait(db, LS_RECORD, SAVED_LIST_CHUNK, 'w');
      if (r == 0) {
        r = WriteSavedList((const TSavedEntry*)Entries(), list.count);
        Unlock();
      }
      if (r != 0) {
        EndTransaction(db, TRUE);
        // The undone transaction may have taken a newly created header with it, so the address
        // can't be kept.
        list.header = 0;
      } else {
        r = EndTransaction(db, FALSE);
      }
    }
  } else if (list.header) {
    r = BeginTransaction(db, TR_CLEAR_ICON_SELECTION);
    if (r == 0) {
      r = LockWait(db, LS_SET, SAVED_LIST_CHUNKS, 'w');
      if (r == 0) r = VsOwnerFromAddr(SAVED_LIST_CHUNKS, list.header, Task(), Db());
      if (r == 0) r = LockWait(db, LS_RECORD, SAVED_LIST_CHUNK, 'w');
      // An emptied selection removes the chunks first and their owner, the header record, after
      // them.
      if (r == 0) r = DeleteSetMembers(SAVED_LIST_CHUNKS, FALSE);
      if (r == 0) r = LockWait(db, LS_RECORD, SAVED_LIST, 'w');
      if (r == 0) r = VsSetCur(list.header, Task(), Db());
      if (r == 0) r = DbWrite.disDelete(Task(), Db());
      // The comma keeps the first error as the result instead of what the undo returns.
      r = r != 0 ? (EndTransaction(db, TRUE), r) : EndTransaction(db, FALSE);
    }
  }
  list.header = 0;
  if (freeList) FreeIconList();
  return r;
}

// --- the lookup copy ---

BOOL AcquireIconIndex() {
  if (list.index) {
    ++list.indexUsers;
  } else if (BuildIndex()) {
    list.indexUsers = 1;
  }
  return IconIndexReady();
}

void ReleaseIconIndex(BOOL force) {
  if (!list.index) return;
  // The last user frees the copy; force frees it whatever the count, after which the remaining
  // releases return at once.
  if (force || list.indexUsers <= 1) {
    LocalFree(list.index);
    list.index = 0;
    list.indexCount = 0;
    list.indexUsers = 0;
  } else {
    --list.indexUsers;
  }
}

void RefreshIconIndex() {
  // With no copy held there is nothing to renew; the next AcquireIconIndex builds it from the
  // current list.
  if (!list.index) return;
  WORD users = list.indexUsers;
  if (BuildIndex()) list.indexUsers = users;
  else list.indexUsers = 0;
}

TIconDisplayEntry* IconIndexEntries() {
  if (!list.index) return nullptr;
  auto* e = (TIconDisplayEntry*)LocalLock(list.index);
  LocalUnlock(list.index);
  return e;
}
WORD IconIndexCount() { return list.indexCount; }

// Binary search in the sorted copy. The result points into that copy, so a flag changed through it
// doesn't reach the display list itself.
TIconDisplayEntry* FindIconListEntry(DWORD address) {
  TIconDisplayEntry* e = IconIndexEntries();
  if (!e) return nullptr;
  // For 8 among -5, 3, 8, 12, mid is first 1, where 3 is too small, so lo becomes 2 and mid 2
  // matches. An empty copy gives hi = -1 and the loop is skipped.
  int lo = 0, hi = int(list.indexCount) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    LONG a = LONG(e[mid].address);
    if (a == LONG(address)) return &e[mid];
    if (a < LONG(address)) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

// --- accessors ---

BOOL HasIconList() { return list.entries != 0; }
BOOL IconListLoaded() { return (list.state & ID_LOADED) != 0; }
BOOL AnyIconShown() { return (list.state & ID_ANYSHOWN) != 0; }
// An empty list counts as ready without a copy, since a lookup that finds nothing is then the
// right answer.
BOOL IconIndexReady() { return !list.entries || list.index != 0; }
WORD IconDrawFlags() { return list.state; }
void SetIconDrawFlags(WORD bits, BOOL on) { SetFlagBits(bits, on, &list.state); }
BOOL BitmapsAvailable() { return UserDb.IsOpen() && UserDb.IsKindEmpty(BITMAP_RECORD) == 0; }
void SetIconListHook(void (*hook)(WPARAM)) { changeHook = hook; }

void ResetBitmapLibrary() {
  FreeIconList();
  ReleaseIconIndex(TRUE);
  FreeBitmapEntries();
  // Comes last, because it wipes the handles that the calls above need to free their blocks. The
  // change hook lives outside the structure and stays set.
  list = TIconList{};
}
