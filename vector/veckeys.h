// The index entries of the vector tables and their orders (compare rules of the sorted arrays:
// -1 when elem sorts before item).
#pragma once

#include <windows.h>

#include "hugearr.h"

// One inner vertex, or one chain end at a node (node set), keyed by screen position.
struct TVertexKey {
  short node;   // -1 for an inner vertex
  short x, y;
  // Index in the chain table. The key holds no layer, so a search limited to one layer has to look
  // the chain up through this.
  short chain;
};
struct TChainRef {
  WORD chain;
  WORD layer;
};
struct TPolygonRef {
  WORD polygon;
  WORD layer;
};
struct TDbaRef {
  short index;
  DWORD address;
};
// The values rise in this order, so pick items sort nodes first, then chains, then polygons.
enum { PK_NODE = 256, PK_CHAIN = 512, PK_POLYGON = 1024 };
struct TPickItem {
  WORD kind;
  WORD index;
};

namespace vecorder {
// The sign is that of elem against item: Cmp(5, 3) is -1 because the element 3 sorts before the
// item 5.
template <class A>
inline int Cmp(A item, A elem) { return elem < item ? -1 : (item < elem ? 1 : 0); }
}

template <>
struct THugeTraits<TVertexKey> {
  static void Copy(TVertexKey* s, const TVertexKey& v) { *s = v; }
  // Despite the name, 0 means equal here and in the other traits, as with a compare function.
  static int Equal(const TVertexKey& a, const TVertexKey& b) {
    return !(a.node == b.node && a.x == b.x && a.y == b.y && a.chain == b.chain);
  }
  // Identity modes (replace and remove of one entry): 0 only for the same node, chain and point.
  static int Compare(const TVertexKey& item, int mode, const TVertexKey& elem) {
    // Chains meeting at a node have keys at the same point, which the position order below cannot
    // tell apart, so replacing or removing by position could hit another chain's key. The result 1
    // only says "different" and gives no direction to search in.
    if (mode & (HA_REPLACE_SAME | HA_REMOVE_SAME))
      return (item.node == elem.node && item.chain == elem.chain && item.x == elem.x &&
              item.y == elem.y) ? 0 : 1;
    int c = vecorder::Cmp(item.y, elem.y);
    return c ? c : vecorder::Cmp(item.x, elem.x);
  }
  static TVertexKey Blank() { return TVertexKey{-1, 0, 0, -1}; }
};
template <>
struct THugeTraits<TChainRef> {
  static void Copy(TChainRef* s, const TChainRef& v) { *s = v; }
  static int Equal(const TChainRef& a, const TChainRef& b) { return !(a.chain == b.chain && a.layer == b.layer); }
  // The layer comes first, so the chains of one layer lie side by side. The binary search and the
  // layer walks in vecpick.cpp depend on this.
  static int Compare(const TChainRef& item, int, const TChainRef& elem) {
    int c = vecorder::Cmp(item.layer, elem.layer);
    return c ? c : vecorder::Cmp(item.chain, elem.chain);
  }
  static TChainRef Blank() { return TChainRef{0xFFFF, 0xFFFF}; }
};
template <>
struct THugeTraits<TPolygonRef> {
  static void Copy(TPolygonRef* s, const TPolygonRef& v) { *s = v; }
  static int Equal(const TPolygonRef& a, const TPolygonRef& b) { return !(a.polygon == b.polygon && a.layer == b.layer); }
  static int Compare(const TPolygonRef& item, int, const TPolygonRef& elem) {
    int c = vecorder::Cmp(item.layer, elem.layer);
    return c ? c : vecorder::Cmp(item.polygon, elem.polygon);
  }
  static TPolygonRef Blank() { return TPolygonRef{0xFFFF, 0xFFFF}; }
};
template <>
struct THugeTraits<TDbaRef> {
  static void Copy(TDbaRef* s, const TDbaRef& v) { *s = v; }
  // Only the address counts: entries with different indexes but the same address are equal.
  static int Equal(const TDbaRef& a, const TDbaRef& b) { return a.address != b.address; }
  static int Compare(const TDbaRef& item, int, const TDbaRef& elem) {
    // Addresses are ordered as signed numbers, so 0x80000000 sorts before 0. A search written by
    // hand over this index must use the same signed order.
    return vecorder::Cmp(LONG(item.address), LONG(elem.address));
  }
  static TDbaRef Blank() { return TDbaRef{-1, 0}; }
};
template <>
struct THugeTraits<TPickItem> {
  static void Copy(TPickItem* s, const TPickItem& v) { *s = v; }
  static int Equal(const TPickItem& a, const TPickItem& b) { return !(a.kind == b.kind && a.index == b.index); }
  static int Compare(const TPickItem& item, int, const TPickItem& elem) {
    int c = vecorder::Cmp(item.kind, elem.kind);
    return c ? c : vecorder::Cmp(item.index, elem.index);
  }
  static TPickItem Blank() { return TPickItem{0, 0}; }
};
