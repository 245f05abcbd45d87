// The bitmap library: BITMAP records of the user base (a 32 x 32 and a 16 x 16 picture of 16
// colours each), the per-user icon display list (which bitmaps are drawn, in which order) with its
// address-sorted lookup copy, and the drawing of one icon picture.
//
// The display list lives from File > Open (or the first Graphic menu popup) to File > Close; it is
// module state of one open user base (UserDb).
#pragma once

#include <windows.h>

// One entry of the icon display list, also the stored form in SAVED_LIST_CHUNK records.
#pragma pack(push, 1)
struct TIconDisplayEntry {
  DWORD address;  // the BITMAP record
  DWORD stamp;    // its time stamp when created (to see it was deleted since)
  BYTE flags;
};
#pragma pack(pop)
static_assert(sizeof(TIconDisplayEntry) == 9);
enum : BYTE { IE_SHOWN = 0x80 };

// The BITMAP record (802 bytes).
#pragma pack(push, 1)
struct TBitmapRecord {
  char name[18];
  BITMAPINFOHEADER header32;
  RGBQUAD colors[16];
  BITMAPINFOHEADER header16;
  BYTE bits32[512];
  BYTE bits16[128];
};
#pragma pack(pop)
static_assert(sizeof(TBitmapRecord) == 802);
static_assert(offsetof(TBitmapRecord, header32) == 18 && offsetof(TBitmapRecord, header16) == 122);
static_assert(offsetof(TBitmapRecord, bits32) == 162 && offsetof(TBitmapRecord, bits16) == 674);
enum { BITMAP_NAMEMAX = 17 };

// What LoadBitmapRecord fills: both pictures with their own BITMAPINFO.
#pragma pack(push, 1)
struct TBitmapData {
  BITMAPINFOHEADER header32;
  RGBQUAD colors32[16];
  BITMAPINFOHEADER header16;
  RGBQUAD colors16[16];  // a copy of the 32 x 32 picture's colours
  BYTE bits32[512];
  BYTE bits16[128];
};
#pragma pack(pop)
static_assert(sizeof(TBitmapData) == 848);

// Drawing state bits of the display list.
enum {
  ID_LOADED = 1,       // the list was loaded for this user
  ID_ANYSHOWN = 2,     // at least one entry is shown
  ID_SAMEADDRESS = 4,  // linear search compares addresses
  ID_SAMEFLAGS = 8,    // linear search compares flag bits
  ID_MEMORYDC = 16,    // drawing into a memory bitmap (frame grab, print)
  ID_INVERTED = 32,    // drawing the highlighted icon
};
// Icon size modes.
enum { ISM_32 = 0, ISM_16 = 1, ISM_POINT = 2 };

// The owner of one bitmap buffer (first base of the bitmap and icon dialogs). Not copyable.
class TBitmapBuffer {
 public:
  TBitmapBuffer();
  virtual ~TBitmapBuffer();
  TBitmapBuffer(const TBitmapBuffer&) = delete;
  TBitmapBuffer& operator=(const TBitmapBuffer&) = delete;
  // Asked by DeleteBitmap before the record at address goes: 1 may delete.
  virtual short CanDelete(DWORD address);
  // The buffer, nullptr when memory was short.
  TBitmapData* Buffer() const { return data; }

 private:
  HLOCAL block = 0;
  TBitmapData* data = nullptr;
};

// Drawing.
// Draws the picture of buffer centred at *point in mode (0 32 x 32, 1 16 x 16, 2 point marker,
// coloured with the DC's current pen, black without one): 1.
short DrawBitmapIcon(HDC hdc, const POINT* point, short mode, const TBitmapData* buffer);
// The rectangle an icon drawn at *point covers in mode (capped at 2).
void IconRect(short mode, const POINT* point, RECT* rect);
// A device bitmap of the picture of size 32 (mode 0) or 16 (mode 1) for the DC's device; the
// caller deletes it. 0 when it cannot be made.
HBITMAP CreateIconBitmap(HDC hdc, short mode, const TBitmapData* buffer);

// Records.
// Reads the BITMAP record at address into buffer: 1 when read, 0 otherwise.
short LoadBitmapRecord(TBitmapData* buffer, DWORD address);
// The lock state of the BITMAP type before the call ('f', 'r', 'w', 'x'); when it was 'f' the read
// lock is taken (the caller frees it). 0 when refused (message 79 shown) or on an engine error.
char ReadLockBitmaps();

class TNotes;
// Stores the two pictures (the dialog's 32 x 32 and 16 x 16 memory bitmaps, read through the DC
// of control) as the bitmap name, creating it or, after the overwrite question, rewriting it;
// notes written when changed. 1 when a record was written, 0 otherwise.
short StoreBitmap(LPCSTR name, TNotes* notes, HWND control, HBITMAP bitmap32, HBITMAP bitmap16);
// 0x8001 renamed, 1 only the notes written, 2 the name exists (message shown), 0 failed.
WORD RenameBitmap(HWND dialog, TNotes* notes, LPCSTR name, DWORD address);
// 0x8001 deleted and others remain, 1 deleted and it was the last, 2 refused by the check, 0 failed.
WORD DeleteBitmap(TBitmapBuffer& checker, LPCSTR name, DWORD address);
// The check of the edit dialog: 1 when no icon is drawn with the bitmap, else message 88 + 89
// and 0 (0 without a message when the icons cannot be counted).
short CheckBitmapUnused(HWND owner, DWORD address);

// List controls of the dialogs.
enum {
  FB_ALL = 0, FB_LIST = 1, FB_SHOWN = 2, FB_NOTLISTED = 4, FB_SOURCE = 7,
  FB_WITHCARTO = 0x10, FB_WITHAUX = 0x20,
};
// Fills control id of dialog from the source of flags: 1 filled, 0 an entry refused or the lock
// refused, -1 nothing to list, -2 no lookup copy, -3 an order box with source 0, -4 list unusable.
short FillBitmapList(WORD flags, short id, HWND dialog);
// The list state of the dialog being filled: addresses parallel to the entries (list box or
// combo box 480 only), the selected index.
short SelectBitmapEntry(short index);
DWORD SelectedBitmapAddress();
WORD BitmapEntryCount();
DWORD BitmapEntryAddress(WORD index);
// Reads the selected entry's record into buffer (the BITMAP read lock taken when free): 1 read.
short LoadSelectedBitmap(TBitmapData* buffer);
// The entry renamed to name moves to its sorted place in the list control: its new index.
short MoveBitmapEntry(HWND list, short index, LPCSTR name);
// Removes entry index from the control and the array.
void RemoveBitmapEntry(HWND list, short index);
void FreeBitmapEntries();

// The icon display list.
// Puts entry first (its flags as given): FALSE when memory is short (the whole list is freed).
BOOL AddToIconList(const TIconDisplayEntry& entry);
// Drops the entries whose bitmap was deleted since (loads the list first when not loaded): 1, or
// 0 when the BITMAP lock was refused (nothing changed).
short PurgeIconList(WPARAM code);
void IconListChanged(WPARAM code);
// File > Open: reads the user's saved list: 1 read (or none stored), 0 refused or failed.
short LoadIconList();
// File > Close: stores the list when it was loaded; with freeList the list is freed. 0 or the
// engine status.
int SaveIconList(BOOL freeList);
void FreeIconList();
void UpdateAnyShown();
void RefreshIconIndex();
// The entries in display order and their count (nullptr when there is no list). The pointer is
// good until the list changes.
TIconDisplayEntry* IconListEntries();
WORD IconListCount();
// Replaces the list with n entries (0 frees it): FALSE when memory is short (list freed).
BOOL SetIconList(const TIconDisplayEntry* entries, WORD n);

// The lookup copy: Acquire answers IconIndexReady.
BOOL AcquireIconIndex();
void ReleaseIconIndex(BOOL force);
// The entry of address in the lookup copy, nullptr when absent.
TIconDisplayEntry* FindIconListEntry(DWORD address);
// The lookup copy's entries (sorted by address) and count; nullptr without one.
TIconDisplayEntry* IconIndexEntries();
WORD IconIndexCount();

BOOL HasIconList();
BOOL IconListLoaded();
BOOL AnyIconShown();
BOOL IconIndexReady();
WORD IconDrawFlags();
void SetIconDrawFlags(WORD bits, BOOL on);
BOOL BitmapsAvailable();
// The change hook, called after every change of the display list.
void SetIconListHook(void (*hook)(WPARAM code));
// Back to power-on (tests; the base closed).
void ResetBitmapLibrary();
