// The position of the map: before a move the key is a scale code (up to 0x7FFF), after it the cell
// key, scale code * 100000 + cell number (compared and divided unsigned).
#pragma once

#include <windows.h>

#pragma pack(push, 1)
struct TNavPosition {
  DWORD key;
  float format;
  BYTE theme;
};
#pragma pack(pop)
static_assert(sizeof(TNavPosition) == 9, "TNavPosition");
