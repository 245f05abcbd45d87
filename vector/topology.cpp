/*
 * Edits the network of chains and nodes: it grows a polyline point by point, turns it into a chain
 * between two nodes, splits and fuses chains, moves points and finds where a polyline crosses
 * itself. Chains, nodes, the chain index and the vertex keys are separate tables that must change
 * together. An inner vertex has a key with node -1, an end has a key naming its node, and a node's
 * slot counts the chain ends on it. Tables may move when they grow, so pointers are fetched again
 * after an append.
 */
#include "topology.h"

#include <algorithm>
#include <cmath>

#include "cartownd.h"
#include "chain.h"
#include "chaindrw.h"
#include "vecpick.h"
#include "vecstore.h"
#include "vectoctl.h"

namespace {

constexpr COLORREF kNewMarker = RGB(0, 255, 0);
constexpr COLORREF kNodeMarker = RGB(255, 0, 0);

// Gives 0 when there is no map window; the edits go on regardless and pass that value to the
// marker drawing.
HDC MapDC() { return CartoWnd ? CartoWnd->GetOwnDC() : 0; }

// Acts once per polyline: begin goes from NODE_NONE to NODE_SELF with the first marker, and
// ResetChain sets it back.
void FirstPointMarker(TChain& chain) {
  if (chain.begin != NODE_NONE || chain.VertexCount() != 1) return;
  TNode marker(*chain.Vertex(0));
  DrawNodeMarker(MapDC(), kNewMarker, marker);
  chain.begin = NODE_SELF;
}

void RemoveKey(const TVertexKey& key) { VertexKeys().RemoveItem(key); }

// The key {node, point, from} now names chain to.
void RekeyChain(short node, short x, short y, short from, short to) {
  VertexKeys().Replace(TVertexKey{node, x, y, from}, TVertexKey{node, x, y, to});
}

// A new node from a vertex, appended: its index, -1 when the table cannot grow.
short NewNode(const TVertex& v) {
  TNode node(v);
  node.flags = TDbItem::DI_NEW;
  // The count starts at 1 for the chain end the node is made for, so callers must not count that
  // end again.
  node.slot = 1;
  WORD before = NodeCount();
  WORD last = NodeTable().Append(node);
  // A successful append returns the new last index, which equals the former count. Any other
  // answer means that nothing usable was added.
  if (last == 0xFFFF || last != before) return -1;
  return short(last);
}

}  // namespace

// Adds the chain to the table and to the index by layer, or to neither: when the index refuses,
// the entry's vertices are freed while it can still be reached, and the entry is removed.
short AppendChainEntry(const TChain& chain) {
  WORD before = ChainCount();
  WORD last = ChainTable().Append(chain);
  if (last == 0xFFFF || last != before) return -1;
  if (ChainIndex().Add(TChainRef{last, WORD(chain.layer)}) == 0xFFFF) {
    ChainTable().At(last)->vertices.Free();
    ChainTable().RemoveAt(last);
    return -1;
  }
  return short(last);
}

namespace {

void RemoveChainRef(short chain, short layer) { ChainIndex().RemoveItem(TChainRef{WORD(chain), WORD(layer)}); }

}  // namespace

BOOL AppendScreenPoint(TChain& chain, POINT point) {
  TVertex v(point, -1);
  // A pixel without a ground position could not be stored in the chain, so it is refused before
  // anything is appended.
  if (v.TestState(VS_NOGROUND)) return FALSE;
  WORD before = chain.VertexCount();
  if (chain.vertices.Append(v) != before) return FALSE;
  FirstPointMarker(chain);
  return TRUE;
}

BOOL AppendGroundPoint(TChain& chain, const double* ground) {
  TVertex v;
  v.flags = TDbItem::DI_NEW;
  v.ProjectPoint(ground);
  v.state |= VS_DRAWABLE;
  WORD before = chain.VertexCount();
  if (chain.vertices.Append(v) != before) return FALSE;
  FirstPointMarker(chain);
  return TRUE;
}

void ResetChain(TChain& chain) {
  chain.begin = chain.end = NODE_NONE;
  chain.sideA = chain.sideB = -1;
  chain.vertices.Free();
  chain.layer = -1;
  chain.flags = 0;
  chain.address = 0;
}

// Hands out a copy of the key, so it stays usable while the index is changed; *key is left
// untouched when nothing is found.
BOOL KeyAt(POINT point, short layer, TVertexKey* key) {
  LONG i = FindKeyAt(point, layer);
  if (i < 0) return FALSE;
  *key = VertexKeys().First()[i];
  return TRUE;
}

// Splits chain at the inner vertex named by key. With vertices 100, 150, 200 and a split at 150,
// the old chain keeps 100, the new one gets 200, and 150 becomes the node between them. The node
// is made when -1 is passed. Returns the node, or -1 with nothing changed. The new chain's box is
// left to the caller.
short SplitChainAt(TChain& newChain, const TVertexKey& key, short newIndex, short node, TChain& chain) {
  WORD split = 0xFFFF;
  for (WORD i = 0; i < chain.VertexCount(); ++i) {
    if (chain.Vertex(i)->x == key.x && chain.Vertex(i)->y == key.y) {
      split = i;
      break;
    }
  }
  if (split == 0xFFFF || (node != -1 && !NodeAt(node))) return -1;
  // Copied because the vertex itself is removed from the chain further down.
  const TVertex at = *chain.Vertex(split);
  short chainIndex = key.chain;

  if (node == -1) {
    node = NewNode(at);
    if (node < 0) return -1;
    DrawNodeMarker(MapDC(), kNodeMarker, *NodeAt(node));
  } else {
    // One of two increments: this one for the first half's end, the one below for the second
    // half's begin. A new node already starts at 1 and so gets the second alone.
    ++NodeAt(node)->slot;
  }
  chain.flags |= TDbItem::DI_RESHAPED;
  newChain.end = chain.end;
  // A closed chain counted once on its node. Once split, two different chains end there, so one
  // more is added. The test must come before chain.end is overwritten.
  if (chain.begin == chain.end)
    if (TNode* n = NodeAt(chain.end)) ++n->slot;
  chain.end = node;

  // Fetched after NewNode, whose append may have moved the node table.
  TNode* splitNode = NodeAt(node);
  RemoveKey(key);
  ++splitNode->slot;
  // The keys take the node's own position, which for a node passed in is what later lookups by
  // node will use.
  VertexKeys().Add(TVertexKey{node, splitNode->x, splitNode->y, chainIndex});
  VertexKeys().Add(TVertexKey{node, splitNode->x, splitNode->y, newIndex});
  newChain.begin = node;

  // The vertices after the split vertex go to the new chain, their keys with them.
  newChain.vertices.Free();
  // Hidden vertices are copied too, but no key is changed for them. The loop after this one cuts
  // the old chain from its tail, down to and including the split vertex.
  for (WORD i = WORD(split + 1); i < chain.VertexCount(); ++i) {
    const TVertex* v = chain.Vertex(i);
    newChain.vertices.Append(*v);
    if (!v->IsHidden()) RekeyChain(-1, v->x, v->y, chainIndex, newIndex);
  }
  while (chain.VertexCount() > split) chain.vertices.RemoveAt(WORD(chain.VertexCount() - 1));
  if (const TNode* end = NodeAt(newChain.end); end && !end->IsHidden())
    RekeyChain(newChain.end, end->x, end->y, chainIndex, newIndex);
  chain.ComputeBox();
  return node;
}

short SplitChainAtKey(const TVertexKey& key, short node) {
  // A key that names a node is already a chain end, so there is nothing to split.
  if (key.node >= 0 || !ChainAt(key.chain)) return -1;
  // The new chain's slot first, so that a full table refuses before anything is split.
  TChain blank;
  blank.flags = TDbItem::DI_NEW;
  blank.layer = ActiveVectorLayer();
  short newIndex = AppendChainEntry(blank);
  if (newIndex < 0) return -1;
  TChain* chain = ChainAt(key.chain);
  TChain* added = ChainAt(newIndex);
  short split = SplitChainAt(*added, key, newIndex, node, *chain);
  if (split < 0) {
    // The entry was the last one added, so removing it shifts no other chain's index.
    ChainIndex().RemoveItem(TChainRef{WORD(newIndex), WORD(blank.layer)});
    ChainTable().RemoveAt(WORD(newIndex));
    return -1;
  }
  added->ComputeBox();
  SaveNewChain(newIndex);
  if (chain->IsPolygonSide()) RelinkSplitChain(newIndex, key.chain);
  return split;
}

// Turns a polyline into a chain: the first and last vertices become nodes and leave the vertex
// list. A begin or end of -1 asks for a new node. The chain is not stored here; index is the
// number its keys will carry. When it returns FALSE, the polyline and the tables are as before.
BOOL FinishNewChain(short index, short begin, short end, TChain& chain) {
  WORD count = chain.VertexCount();
  if (count < 2) return FALSE;
  if ((begin != -1 && !NodeAt(begin)) || (end != -1 && !NodeAt(end))) return FALSE;
  const TVertex first = *chain.Vertex(0);
  const TVertex last = *chain.Vertex(WORD(count - 1));
  BOOL madeBegin = begin == -1;
  if (madeBegin) {
    begin = NewNode(first);
    if (begin < 0) return FALSE;
  }
  // A polyline that returns to its first point uses one node for both ends, whatever end was
  // passed.
  if (first.x == last.x && first.y == last.y) {
    end = begin;
  } else if (end == -1) {
    end = NewNode(last);
    if (end < 0) {
      // Takes back the begin node just made, so that a failure at the second end leaves no stray
      // node behind.
      if (madeBegin) NodeTable().RemoveAt(WORD(begin));
      return FALSE;
    }
  } else if (end != begin) {
    ++NodeAt(end)->slot;
  }
  // A node made above already counts this end. A closed chain passes here once, and so adds a
  // single end.
  if (!madeBegin) ++NodeAt(begin)->slot;
  chain.begin = begin;
  chain.end = end;
  // The last vertex goes first, while count - 1 is still its position.
  chain.vertices.RemoveAt(WORD(count - 1));
  chain.vertices.RemoveAt(0);
  DrawNodeMarker(MapDC(), kNodeMarker, *NodeAt(begin));
  DrawNodeMarker(MapDC(), kNodeMarker, *NodeAt(end));
  for (WORD i = 0; i < chain.VertexCount(); ++i) {
    const TVertex* v = chain.Vertex(i);
    VertexKeys().Add(TVertexKey{-1, v->x, v->y, index});
  }
  for (short n : {begin, end}) {
    const TNode* node = NodeAt(n);
    VertexKeys().Add(TVertexKey{n, node->x, node->y, index});
  }
  return TRUE;
}

// Changes the node alone: the vertex keys, which store x and y, and the boxes of its chains are
// not touched here.
void MoveNodeTo(short index, POINT point) {
  TNode* node = NodeAt(index);
  if (!node) return;
  node->flags |= TDbItem::DI_MOVED;
  node->SetScreenPoint(point);
  DrawNodeMarker(MapDC(), kNodeMarker, *node);
}

void MoveNodeToGround(short index, const double* ground) {
  TNode* node = NodeAt(index);
  if (!node) return;
  node->flags |= TDbItem::DI_MOVED;
  // The slot holds the number of chain ends, so it is saved across the projection, which may
  // overwrite it.
  BYTE count = node->slot;
  node->ProjectPoint(ground);
  node->slot = count;
  node->state |= VS_DRAWABLE;
  DrawNodeMarker(MapDC(), kNodeMarker, *node);
}

void MoveVertexTo(TChain& chain, WORD index, POINT point) {
  TVertex* v = chain.Vertex(index);
  if (!v) return;
  // Both the vertex and its chain are marked, so the change can be seen from the chain without
  // going through its vertices.
  v->flags |= TDbItem::DI_MOVED;
  chain.flags |= TDbItem::DI_MOVED;
  v->SetScreenPoint(point);
}

void MoveVertexToGround(TChain& chain, WORD index, const double* ground) {
  TVertex* v = chain.Vertex(index);
  if (!v) return;
  v->flags |= TDbItem::DI_MOVED;
  chain.flags |= TDbItem::DI_MOVED;
  BYTE slot = v->slot;
  v->ProjectPoint(ground);
  v->slot = slot;
  v->state |= VS_DRAWABLE;
}

namespace {

// u x + v y = w through two points.
struct TLineEq {
  double u, v, w;
};

// Vertical and horizontal lines get exact coefficients, which also avoids a division by zero.
// Otherwise v is 1 and u is the negated slope: (0, 0) to (3, 1) gives u = -1/3, w = 0.
TLineEq LineOf(POINT a, POINT b) {
  if (a.x == b.x) return {1.0, 0.0, double(a.x)};
  if (a.y == b.y) return {0.0, 1.0, double(a.y)};
  double m = -double(b.y - a.y) / double(b.x - a.x);
  return {m, 1.0, a.y + m * a.x};
}

bool Within(double c, LONG a, LONG b) { return c >= double(std::min(a, b)) && c <= double(std::max(a, b)); }

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

}  // namespace

BOOL SegmentsCross(POINT p1, POINT p2, POINT p3, POINT p4, POINT* crossing) {
  // Segments that share an end point do not cross. This also keeps the pieces made by an inserted
  // vertex from being found again at that same vertex.
  if (Same(p1, p3) || Same(p1, p4) || Same(p2, p3) || Same(p2, p4)) return FALSE;
  TLineEq a = LineOf(p1, p2), b = LineOf(p3, p4);
  double det = a.u * b.v - b.u * a.v;
  if (det == 0.0) return FALSE;
  // Solves the two equations by determinants. For (0, 0)-(10, 10) and (0, 10)-(10, 0), det is -2
  // and both x and y come to -10 / -2 = 5.
  double x = (a.w * b.v - b.w * a.v) / det;
  double y = (a.u * b.w - b.u * a.w) / det;
  if (!Within(x, p1.x, p2.x) || !Within(y, p1.y, p2.y) || !Within(x, p3.x, p4.x) || !Within(y, p3.y, p4.y))
    return FALSE;
  // The bounds were tested on the exact values; the fraction is dropped afterwards, so the stored
  // point may lie slightly off both lines.
  crossing->x = LONG(std::trunc(x));
  crossing->y = LONG(std::trunc(y));
  return TRUE;
}

namespace {

// The search of the self-crossings. Its depth is bounded as its 64 KB stack would bound it.
class TCrossingSearch {
 public:
  TCrossingSearch(TChain& chain, short datum) : chain(chain), datum(datum) {}

  // Segment a against the segments from b on: the vertices inserted.
  int Search(int a, int b, int depth) {
    if (depth > kMaxDepth) return 0;
    for (; b <= Last() - 1; ++b) {
      POINT p;
      if (!SegmentsCross(At(a), At(a + 1), At(b), At(b + 1), &p)) continue;
      TVertex v(p, datum);
      int added = 0;
      if (!Same(p, At(b + 1))) {
        // The later segment is split first, so that position a + 1 is still right for the second
        // insertion.
        if (!chain.vertices.InsertAt(v, WORD(b + 1))) return added;
        ++added;
      }
      if (!chain.vertices.InsertAt(v, WORD(a + 1))) return added;
      ++added;
      // After the two insertions the old segment b occupies b + 1 and b + 2, so the first half of
      // a goes on from b + 3.
      added += Search(a, b + 3, depth + 1);
      // The second half of a has moved on by half of what was inserted so far, because a pair puts
      // one vertex into a and one behind it. With 4 inserted, a = 0 and b = 2, it is segment 2
      // against those from 6.
      added += Search(a + added / 2, b + added / 2 + 2, depth + 1);
      return added;
    }
    return 0;
  }
  int Last() const { return int(chain.VertexCount()) - 1; }

 private:
  // 0xFF00 / 64 allows 1020 levels; a deeper call finds nothing, while the vertices already
  // inserted stay counted.
  static constexpr int kMaxDepth = 0xFF00 / 64;
  POINT At(int i) const { return chain.Vertex(WORD(i))->Point(); }

  TChain& chain;
  short datum;
};

}  // namespace

// Returns the number of vertices inserted, 0 when nothing crosses, or -1 when the memory block
// cannot be had. Below four vertices there are no two segments without a common point.
int SplitSelfCrossings(TChain& chain) {
  if (chain.VertexCount() < 4) return 0;
  HGLOBAL block = GlobalAlloc(GHND, 0x10000);
  if (!block) return -1;
  WORD* stack = static_cast<WORD*>(GlobalLock(block));
  if (!stack) {
    GlobalFree(block);
    return -1;
  }
  // The datum is read once, and all vertices inserted by the search use it.
  stack[0x7FFF] = WORD(ConversionDatum());
  TCrossingSearch search(chain, short(stack[0x7FFF]));
  int total = 0;
  for (int a = 0; a <= search.Last() - 3;) {
    int added = search.Search(a, a + 2, 0);
    total += added;
    // Skips the pieces segment a was cut into: with one crossing, 2 vertices were added and a
    // moves by 2, onto the next original segment.
    a += 1 + added / 2;
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return total;
}

// Finds where a polyline must be cut because it returns to one of its own points. Points less than
// three apart are not compared, as they enclose no loop. An inner point met again is returned by
// its first position; a return to point 0 gives the later position, or -1 if it is the end.
short FirstRepeatedVertex(const TChain& chain) {
  int last = int(chain.VertexCount()) - 1;
  for (int j = 3; j <= last; ++j) {
    POINT pj = chain.Vertex(WORD(j))->Point();
    for (int i = 0; i <= j - 3; ++i) {
      if (!Same(pj, chain.Vertex(WORD(i))->Point())) continue;
      if (i > 0) return short(i);
      return j == last ? short(-1) : short(j);
    }
  }
  return -1;
}

short FuseChains(short ia, short ib, short in) {
  TChain* a = ChainAt(ia);
  TChain* b = ChainAt(ib);
  TNode* n = NodeAt(in);
  if (!a || !b || !n || ia == ib) return -1;
  BOOL aBegins = a->begin == in, bBegins = b->begin == in;
  if ((!aBegins && a->end != in) || (!bBegins && b->end != in)) return -1;

  TChain fused;
  fused.flags = TDbItem::DI_NEW;
  fused.layer = ActiveVectorLayer();
  // The result runs from the far end of a, through the node, to the far end of b. A chain that
  // begins at the node is therefore reversed when it comes first, and one that ends there when it
  // comes second.
  fused.begin = aBegins ? a->end : a->begin;
  fused.end = bBegins ? b->end : b->begin;
  WORD na = a->VertexCount(), nb = b->VertexCount();
  for (WORD i = 0; i < na; ++i) fused.vertices.Append(*a->Vertex(aBegins ? WORD(na - 1 - i) : i));
  // The node's own position, ground included, becomes the middle vertex.
  TVertex middle(*n);
  middle.flags = TDbItem::DI_NEW;
  middle.slot = 0;
  fused.vertices.Append(middle);
  for (WORD i = 0; i < nb; ++i) fused.vertices.Append(*b->Vertex(bBegins ? i : WORD(nb - 1 - i)));
  // A short count means an append failed; no table has been changed yet.
  if (fused.VertexCount() != WORD(na + nb + 1)) return -1;
  fused.ComputeBox();

  short index = short(ChainCount());
  if (AppendChainEntry(fused) != index) return -1;
  SaveNewChain(index);
  a = ChainAt(ia);
  b = ChainAt(ib);
  n = NodeAt(in);
  for (short old : {ia, ib}) {
    TChain* c = ChainAt(old);
    // Read before the deletion, since the index entry is found by chain and layer together. The
    // old entries stay in the table so that other chain numbers hold, and their vertices are still
    // needed below.
    short layer = c->layer;
    if (DeleteChainRecord(old) != 0) c->flags = TDbItem::DI_DELETED | TDbItem::DI_HIDDEN;
    RemoveChainRef(old, layer);
  }

  // Keys: the node becomes an inner vertex of the new chain.
  RemoveKey(TVertexKey{in, n->x, n->y, ia});
  RemoveKey(TVertexKey{in, n->x, n->y, ib});
  // The two node keys become a single inner key at the same point.
  VertexKeys().Add(TVertexKey{-1, n->x, n->y, index});
  EraseNodeMarker(MapDC(), *n);
  n->flags |= TDbItem::DI_DELETED | TDbItem::DI_HIDDEN;
  for (short old : {ia, ib}) {
    TChain* c = ChainAt(old);
    for (WORD i = 0; i < c->VertexCount(); ++i) {
      const TVertex* v = c->Vertex(i);
      if (!v->IsHidden()) RekeyChain(-1, v->x, v->y, old, index);
    }
  }
  TChain* made = ChainAt(index);
  // The begin came from the first chain and the end from the second. The far nodes keep their end
  // counts, as one chain end takes the place of another.
  for (int end = 0; end < 2; ++end) {
    short node = end ? made->end : made->begin;
    short from = end ? ib : ia;
    const TNode* e = NodeAt(node);
    if (e && !e->IsHidden()) RekeyChain(node, e->x, e->y, from, index);
  }
  return index;
}

void SetRingReferences(short index, BOOL firstForward) {
  TPolygon* polygon = PolygonAt(index);
  if (!polygon) return;
  BOOL forward = firstForward;
  short at = NODE_NONE;  // the node the ring reached
  for (WORD s = 0; s < polygon->SideCount(); ++s) {
    TChain* side = ChainAt(short(polygon->Side(s)));
    if (!side) continue;
    // A side is walked forward if it begins at the node just reached. The first side has no node
    // before it, so its direction comes from the caller.
    if (s > 0) forward = side->begin == at;
    if (forward) side->sideB = index;
    else side->sideA = index;
    at = forward ? side->end : side->begin;
  }
}
