// Storage of the vector layer in the user base: the NODE, CHAIN, POLYGON and vertex-block records,
// the vector locks, saving the loaded elements by their flags, the single-operation transactions,
// and reading the chains and polygons the spatial queries find.
//
// Every write runs in its named transaction; a failing engine step aborts the transaction and the
// call answers that engine status (the elements then keep their flags, so nothing is lost).
#pragma once

#include <windows.h>

#include "hugearr.h"
#include "veckeys.h"

class TDatabase;
class TChainQuery;
class TPolygonQuery;

#pragma pack(push, 1)
struct TNodeRecord {
  double lat, lon;
  LONG reserved1;  // 0 when created
  LONG reserved2;  // -1 when created
  WORD reserved3;  // 0 when created
};
// CHAIN and POLYGON.
struct TVectorRecord {
  short level;
  DWORD code;
  float minLat, minLon, maxLat, maxLon;
  DWORD layer;     // address of the LAYER record
  LONG reserved1;  // 0
  LONG reserved2;  // -1
  BYTE reserved3;  // 0
};
#pragma pack(pop)
static_assert(sizeof(TNodeRecord) == 26);
static_assert(sizeof(TVectorRecord) == 35);
static_assert(offsetof(TVectorRecord, code) == 2);
static_assert(offsetof(TVectorRecord, minLat) == 6);
static_assert(offsetof(TVectorRecord, layer) == 22);
static_assert(offsetof(TVectorRecord, reserved2) == 30);
static_assert(offsetof(TVectorRecord, reserved3) == 34);

// The latitude that ends the points of a vertex block that is not full.
constexpr double VERTEX_END_MARK = -1000.0;
// Points of a vertex-block record type (VERTICES_2 ... VERTICES_62), 0 for another type.
WORD VertexBlockSize(WORD type);
// The block type for r vertices still to write.
WORD VertexBlockType(WORD remaining);

// The two tables of one load: node and chain table indexes by database address.
struct TVectorLoadCache {
  TSortedHugeArray<TDbaRef> nodes{100};
  TSortedHugeArray<TDbaRef> chains{100};
  void Empty() {
    nodes.Free();
    chains.Free();
  }
};
TVectorLoadCache& VectorLoadCache();

// The group lock of the nine vector record types ('r' or 'x'), tried once: TRUE when granted or
// already held exclusively. A granted 'x' sets the exclusive lock state.
BOOL LockVectorRecords(char mode);
// Frees the nine locks and clears the exclusive lock state.
void FreeVectorRecords();
// Some chain of the layer is stored. Also TRUE when the read lock is refused, so that a caller
// deleting the layer does not lose its chains.
BOOL LayerHasVectors(DWORD layer);

// "030" then "029" for every changed node and chain; with release, then FreeVectorLayers. 0, or
// the engine status of the failing transaction.
int SaveVectorLayers(BOOL release);
int SaveNodes();   // "030"
int SaveChains();  // "029"
// The single operations; 0 or the failing engine status.
int SaveNewNode(short node);                      // "023"
int SaveNewChain(short chain);                    // "024"
int AddPolygonRecord(short polygon);              // "025"
int DeleteChainRecord(short chain);               // "026"
int DeletePolygonRecord(short polygon);           // "027"
int RewritePolygon(short polygon);                // "028"
// After a split: the new chain joins the old chain's polygons (before it as side A, after it as
// side B), whose boxes are recomputed and records rewritten.
int RelinkSplitChain(short newChain, short oldChain);

// The spatial queries' callbacks, for the current CHAIN / POLYGON record. The chain's or
// polygon's table index, -1 when it was skipped (layer not shown) or could not be read.
short LoadFoundChain(TDatabase& document);
short LoadFoundPolygon(TDatabase& document);
// The chain at address, through the load cache.
short LoadChainByAddress(TDatabase& document, DWORD address);
// The cache's node table from the whole node table.
void RebuildNodeCache(TDatabase& document);
// The module's chain and polygon queries (their callbacks load what they find).
TChainQuery& VectorChainQuery();
TPolygonQuery& VectorPolygonQuery();
