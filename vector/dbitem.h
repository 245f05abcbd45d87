// The head of every in-memory copy of a database record (layers, nodes, vertices, chains,
// polygons): what saving must do with it, and the record's address.
#pragma once

#include <windows.h>

class TDbItem {
 public:
  enum : BYTE {
    DI_NEW = 0x01,        // not in the database yet
    DI_DELETED = 0x02,    // always with DI_HIDDEN
    DI_MOVED = 0x04,      // geometry changed: coordinates rewritten in place
    DI_HIDDEN = 0x08,     // not drawn, not picked
    DI_RESHAPED = 0x20,   // structure changed: record, links and vertex blocks rewritten
  };
  TDbItem() = default;
  // 2 deleted, 1 new, 32 structure changed, 4 geometry changed, else 0 (tested in that order).
  BYTE SaveState() const {
    if (flags & DI_DELETED) return 2;
    if (flags & DI_NEW) return 1;
    if (flags & DI_RESHAPED) return 32;
    if (flags & DI_MOVED) return 4;
    return 0;
  }
  void CopyHead(const TDbItem& other) {
    flags = other.flags;
    address = other.address;
  }
  // Sets (on) or clears the bits; their previous state.
  BYTE SetFlags(BYTE bits, BOOL on) {
    BYTE was = BYTE(flags & bits);
    flags = on ? BYTE(flags | bits) : BYTE(flags & ~bits);
    return was;
  }

  BYTE flags = 0;
  DWORD address = 0;
};

// The head of chains and polygons: the index of the element's layer in the layer table (0, the
// first layer, for a new element).
class TLayerItem : public TDbItem {
 public:
  short layer = 0;
};
