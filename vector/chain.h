// Chains and polygons of the vector layer. Elements name each other by table index (-1 none).
#pragma once

#include <windows.h>

#include <new>

#include "dbitem.h"
#include "hugearr.h"
#include "vertex.h"

enum { NODE_NONE = -1, NODE_SELF = -2 };  // NODE_SELF: the work chain begins at its first vertex

class TChain : public TLayerItem {
 public:
  TChain() : vertices(10) {}
  // The head into an empty chain, then the rest.
  TChain(const TChain& other) : vertices(10) {
    CopyHead(other);
    layer = other.layer;
    Copy(other);
  }
  TChain& operator=(const TChain& other) {
    if (this != &other) Copy(other);
    return *this;
  }
  // Frees the vertex array.
  ~TChain() = default;

  // The head fields, then the vertex array.
  void Copy(const TChain& other);
  // Box of the end nodes and every vertex, widened by 0.0001 (nodes from the node table).
  void ComputeBox();
  BOOL IsHidden() const { return (flags & DI_HIDDEN) != 0; }
  // Number of inner vertices.
  WORD VertexCount() const { return vertices.IsEmpty() ? 0 : WORD(vertices.LastIndex() + 1); }
  TVertex* Vertex(WORD i) { return vertices.At(i); }
  const TVertex* Vertex(WORD i) const { return const_cast<TChain*>(this)->vertices.At(i); }
  // A side of some polygon.
  BOOL IsPolygonSide() const { return sideA != -1 || sideB != -1; }

  short begin = NODE_NONE, end = NODE_NONE;
  short sideA = -1, sideB = -1;
  float minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;
  THugeArray<TVertex> vertices;
};

class TPolygon : public TLayerItem {
 public:
  enum : BYTE { PO_FORWARD = 1 };  // the first side runs from its begin node
  TPolygon() : sides(10) {}
  TPolygon(const TPolygon& other) : sides(10) { Copy(other); }
  TPolygon& operator=(const TPolygon& other) {
    if (this != &other) Copy(other);
    return *this;
  }
  void Copy(const TPolygon& other);
  // Box of the sides' boxes (chains from the chain table), widened by 0.0001.
  void ComputeBox();
  WORD SideCount() const { return sides.IsEmpty() ? 0 : WORD(sides.LastIndex() + 1); }
  WORD Side(WORD i) { WORD* p = sides.At(i); return p ? *p : WORD(-1); }
  BOOL IsHidden() const { return (flags & DI_HIDDEN) != 0; }

  THugeArray<WORD> sides;
  float minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;
  BYTE orientation = 0;
};

// Chains and polygons are copied with their arrays, never as bytes.
template <>
struct THugeTraits<TChain> {
  static void Copy(TChain* slot, const TChain& src) {
    new (slot) TChain();
    slot->Copy(src);
  }
  static int Equal(const TChain& a, const TChain& b) { return a.address != b.address; }
  static int Compare(const TChain&, int, const TChain&) { return 0; }
  static TChain Blank() { return TChain(); }
};
template <>
struct THugeTraits<TPolygon> {
  static void Copy(TPolygon* slot, const TPolygon& src) {
    new (slot) TPolygon();
    slot->Copy(src);
  }
  static int Equal(const TPolygon& a, const TPolygon& b) { return a.address != b.address; }
  static int Compare(const TPolygon&, int, const TPolygon&) { return 0; }
  static TPolygon Blank() { return TPolygon(); }
};
template <>
struct THugeTraits<TVertex> {
  static void Copy(TVertex* slot, const TVertex& src) { std::memcpy((void*)slot, (const void*)&src, sizeof src); }
  static int Equal(const TVertex& elem, const TVertex& item) { return elem.SamePosition(item); }
  static int Compare(const TVertex&, int, const TVertex&) { return 0; }
  static TVertex Blank() { return TVertex(); }
};
template <>
struct THugeTraits<TNode> {
  static void Copy(TNode* slot, const TNode& src) { std::memcpy((void*)slot, (const void*)&src, sizeof src); }
  static int Equal(const TNode&, const TNode&) { return 1; }  // the node table is never searched
  static int Compare(const TNode&, int, const TNode&) { return 0; }
  static TNode Blank() { return TNode(); }
};
