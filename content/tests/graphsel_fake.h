// A graphic type of the tests: logs its loads, draws and flushes in calls; items[layer] lie under
// the pick point.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "graphsel.h"

// Stands in for a real graphic type so that tests can check the order of loads and draws as text.
// Tests set what lies in each layer, what is visible and how many loads a layer takes through
// static members, one set per type number. Objects of one type share these, while the pick
// position, load count and flags belong to each object.
inline std::vector<std::string> calls;

template <short K>
class FakeType : public TGraphicSelect {
 public:
  // The links are static because NextLink and PrevLink hand out their addresses: a whole type is
  // one node of the list.
  static inline TGraphicSelect* next = nullptr;
  static inline TGraphicSelect* prev = nullptr;
  static inline FakeType* array = nullptr;
  static inline BOOL visible = TRUE;
  static inline BOOL all = FALSE;
  static inline short portions = 1;  // loads needed per layer
  static inline std::map<DWORD, std::vector<DWORD>> items;

  void Paint(HDC) override {}
  void Reset() override {}
  short Pick(DWORD layer) override {
    at = 0;
    auto it = items.find(layer);
    if (it == items.end() || it->second.empty()) return TGraphicSelect::Pick(layer);
    SetCurrentItem(it->second[0]);
    return 1;
  }
  short PickNext(DWORD layer) override {
    auto& v = items[layer];
    // Moves on from the item Pick left current; past the last one it returns 0 and leaves the
    // current item alone.
    if (++at >= v.size()) return 0;
    SetCurrentItem(v[at]);
    return 1;
  }
  short DeleteCurrent() override { return 0; }
  void Flush(BOOL) override { calls.push_back("F" + std::to_string(K)); }
  void DrawLayer(DWORD layer, HDC) override {
    // Layers count from 1, so type 2 in layer 3 logs "2C".
    calls.push_back(std::to_string(K) + char('A' + layer - 1));
  }
  short TypeId() override { return K; }
  TGraphicSelect* First() override { return array; }
  TGraphicSelect** NextLink() override { return &next; }
  TGraphicSelect** PrevLink() override { return &prev; }
  WORD ElementSize() override { return sizeof(FakeType); }
  BOOL IsVisible(BOOL) override { return visible; }
  BOOL LoadsAllLayers() override { return all; }
  short LoadLayer(DWORD layer) override {
    // Layer 0 stands for all layers at once and is logged as a star, as in "L1*".
    calls.push_back("L" + std::to_string(K) + (layer ? char('A' + layer - 1) : '*'));
    // True once the layer is complete. With portions at 2 the first call returns false and the
    // second true; the count runs on across layers.
    return ++loads % portions == 0;
  }
  DWORD DisplayFlags() override { return flags; }
  void ClearResults() override {}
  // -1 restores the starting value, 1.
  void SetDisplayFlags(LONG f) override { flags = f == -1 ? 1 : DWORD(f); }

  size_t at = 0;
  short loads = 0;
  DWORD flags = 1;
};
using Vectors = FakeType<GT_VECTOR>;
using Icons = FakeType<GT_ICON>;
