// Cartographic icons: pictures of the bitmap library placed at points of a layer (CARTO_ICON
// records), their flag word and size modes, and the display snapshot the icon objects draw from.
#pragma once

#include <windows.h>

// The icon flag word (initial value 4).
enum {
  IF_SIZEMODE = 3,   // 0 32 x 32, 1 16 x 16, 2 point marker
  IF_SHOWN = 4,
  IF_MOVETOOL = 8,   // picking collects hits without changing the current item
  IF_NEXTHIT = 16,   // a further hit is being highlighted
  IF_ERASE = 32,     // an icon is deleted or lifted: invalidated rectangles are erased
};

short IconSizeMode();
// Replaces the size mode; with notify the main window is told (WM_COMMAND 0x410 + mode, lParam
// -1). The map window is repainted when the user base is open and icons are shown.
void SetIconSizeMode(short mode, BOOL notify);
WORD IconFlags();
// Sets or clears bits: the previous bits.
WORD SetIconFlags(WORD bits, BOOL on);

// The display snapshot: a copy of the display list's lookup copy taken by the icon objects.
// Frees the old snapshot and copies the lookup copy of the display list: TRUE when taken; with
// restart the icons of the layers are reloaded.
BOOL TakeIconSnapshot(BOOL restart);
// 0 no snapshot; 1 no list, no lookup copy or another count; 2 an address differs; 3 only stamps
// or flags differ; 4 identical. The lookup copy is compared as it is.
short CompareIconSnapshot();
BOOL IconObjectsExist();
void FreeIconSnapshot();
BOOL HasIconListCopy();
// The bitmap's position in the snapshot, -1 when absent.
short IconSnapshotIndex(DWORD bitmap);
// The change hook of the display list: the snapshot follows the list.
void OnIconListChanged(WPARAM code);
void ResetIcons();

// The number of members of set under owner; COUNT_FAILED when the set lock is refused (message 79
// shown) or the owner cannot be made current.
enum : LONG { COUNT_FAILED = 0x7FFFFFFF };
LONG CountSetMembers(WORD set, DWORD owner);
