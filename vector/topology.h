// The editing operations on the vector network: points added to the polyline being digitized,
// chains split at a vertex, new polylines made into chains, self-crossings cut, two chains fused
// at a node, nodes and vertices moved, and the side references of a new polygon. Every operation
// keeps the vertex key index in step with the screen positions: every inner vertex of a chain that
// is not hidden has a key {-1, point, chain}, every chain end at a node that is not hidden a key
// {node, point, chain}. Removing a chain from the display and forgetting a polygon are in
// vecremove.h.
#pragma once

#include <windows.h>

#include "veckeys.h"

class TChain;
class TPolygon;

// Appends a vertex made from the screen point (conversion datum). FALSE, nothing appended, when
// there is no ground position there. The first point of a chain whose begin is NODE_NONE gets the
// green marker and sets the begin to NODE_SELF.
BOOL AppendScreenPoint(TChain& chain, POINT point);
// Appends a new drawable vertex projected from ground {lat, long}; FALSE when the array cannot
// grow. First point as above.
BOOL AppendGroundPoint(TChain& chain, const double* ground);
// Begin, end and both side references -1, no vertex, layer -1, flags 0, address 0.
void ResetChain(TChain& chain);

// Splits chain (table index key.chain) at its inner vertex at the key's point: the chain ends at
// the split node, newChain (to be appended at newIndex by the caller) takes the vertices after it
// and the chain's old end. node: the split node, or -1 for a new node made from the vertex. The
// split node's index; -1 when no vertex of the chain lies at the key's point or the node table
// cannot grow (nothing changed then).
short SplitChainAt(TChain& newChain, const TVertexKey& key, short newIndex, short node, TChain& chain);
// SplitChainAt with the caller's part: the new chain (new flag, active layer, box) appended to the
// chain table and index, stored ("024") and relinked to the old chain's polygons. The split node,
// or -1 (nothing changed) when the key is no chain vertex or the tables cannot grow.
short SplitChainAtKey(const TVertexKey& key, short node);
// Appends a chain to the chain table and chain index, without keys or end counts: its index, -1
// when they cannot grow.
short AppendChainEntry(const TChain& chain);
// The vertex key index of the first key exactly at the point on the layer, as a copy. FALSE when
// none.
BOOL KeyAt(POINT point, short layer, TVertexKey* key);

// Makes the first and last vertex of a new polyline its end nodes (the given ones, or new nodes;
// a polyline ending where it began closes on its begin node) and adds its keys under index.
// FALSE, nothing changed, with fewer than two vertices or when the node table cannot grow.
BOOL FinishNewChain(short index, short begin, short end, TChain& chain);

// New screen point (MoveNodeTo, ground from the screen) or ground position (projected) for a node
// or a chain vertex, with its geometry flag (and the chain's); the node's marker in red.
void MoveNodeTo(short node, POINT point);
void MoveNodeToGround(short node, const double* ground);
void MoveVertexTo(TChain& chain, WORD vertex, POINT point);
void MoveVertexToGround(TChain& chain, WORD vertex, const double* ground);

// The crossing of two segments of integer screen points, truncated toward zero. FALSE when they
// share an end point, are parallel (collinear overlaps included) or do not meet.
BOOL SegmentsCross(POINT p1, POINT p2, POINT p3, POINT p4, POINT* crossing);
// Inserts a vertex at every crossing of the polyline with itself (both passes of the crossing get
// one, unless a vertex already lies there). The number of vertices inserted; -1, nothing done,
// when the 64 KB work block cannot be had.
int SplitSelfCrossings(TChain& chain);
// The vertex where the polyline repeats an earlier point: the earlier vertex, or the later one
// when the polyline came back to its first point; -1 when there is none, with fewer than four
// vertices, or when it only ends where it began.
short FirstRepeatedVertex(const TChain& chain);

// Replaces chains a and b meeting at node by one new chain on the active layer, stored ("024"),
// while a and b are deleted ("026") and node is marked deleted in memory. The new chain's index;
// -1, nothing changed, when a and b do not meet at node or the tables cannot grow.
short FuseChains(short a, short b, short node);

// The side references of the chains of a new polygon at index: a side followed forward gets the
// polygon as side B, one followed backward as side A. firstForward: the first side is followed
// from its begin node.
void SetRingReferences(short polygon, BOOL firstForward);
