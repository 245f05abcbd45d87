// Finding vector elements under a map-window point: vertex keys near or at a point, the nearest
// chain and the polygon holding a point, and the runs of one layer in the sorted indexes. Results
// are indexes (vertex key index, chain or polygon table), -1 when nothing is found. The pick box
// of a point (x, y) is (x - 7, y - 7)-(x + 8, y + 8).
#pragma once

#include <windows.h>

class TChain;

enum { PICK_LOW = 7, PICK_HIGH = 8, PICK_FAR = 32000, SEGMENT_NONE = 0x7FFF };

// The key nearest to the point within its pick box; the point moves onto it and, with beep, a
// beep sounds. Nothing while the snap option is off.
LONG FindKeyNear(POINT* point, BOOL beep);
// The first key exactly at the point whose chain lies on the layer (-1: the active layer).
LONG FindKeyAt(POINT point, short layer);
LONG FirstKeyAt(POINT point, short layer);
LONG NextKeyAt(POINT point, short layer);
// The ground position {lat, long} of the node or chain vertex FindKeyNear finds near the point
// (the point is not moved): 1, or 0 when none.
int GroundAtKey(POINT point, double* ground);
// The vertex or end node of the chain nearest to the point within its pick box: its index (the
// node's when *nodeWon is set), -1 when none.
short NearestChainVertex(POINT point, BOOL* nodeWon, TChain& chain);
// The least squared distance from the point to a drawable segment: SEGMENT_NONE when none.
short ChainSegmentDistance(POINT point, TChain& chain);
short PickChain(short layer, POINT point);
short PickPolygon(POINT point, short layer);
// The chain of the active layer with the address.
short FindChainRef(DWORD address);

// One layer's run of the chain (polygon) index: the table indexes in order, -1 at the end.
short FirstChainOfLayer(short layer);
short NextChainOfLayer(short layer);
short FirstPolygonOfLayer(short layer);
short NextPolygonOfLayer(short layer);
